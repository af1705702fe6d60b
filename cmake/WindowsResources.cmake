# The icon and version information of the Windows program files. The icon file is drawn at build
# time from the program's own art, by a small program of the same build (run under the
# cross-build's emulator when there is one); a build without the desktop program has no such
# program, and its tambrix-cli.exe carries the version information alone.

if(TARGET tambrix-icon-file)
    set(TAMBRIX_ICON_FILE ${CMAKE_BINARY_DIR}/resources/tambrix.ico)
    add_custom_command(OUTPUT ${TAMBRIX_ICON_FILE}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
        COMMAND tambrix-icon-file ${TAMBRIX_ICON_FILE}
        DEPENDS tambrix-icon-file
        COMMENT "Drawing the program's icon file"
        VERBATIM)
    add_custom_target(tambrix_icon_file DEPENDS ${TAMBRIX_ICON_FILE})
endif()

# tambrix_windows_resources(target description comments)
function(tambrix_windows_resources target description comments)
    set(RC_NAME ${target})
    set(RC_DESCRIPTION "${description}")
    set(RC_COMMENTS "${comments}")
    set(RC_ICON "")
    if(TAMBRIX_ICON_FILE)
        set(RC_ICON "1 ICON \"${TAMBRIX_ICON_FILE}\"")
    endif()
    set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    if(TAMBRIX_ICON_FILE)
        set_source_files_properties(${rc} TARGET_DIRECTORY ${target}
                                    PROPERTIES OBJECT_DEPENDS ${TAMBRIX_ICON_FILE})
        add_dependencies(${target} tambrix_icon_file)
    endif()
endfunction()

tambrix_windows_resources(tambrix-cli "Tambrix command line: ${PROJECT_DESCRIPTION}"
    "Free software under the GNU General Public License, version 3 or later.")
if(TARGET tambrix)
    tambrix_windows_resources(tambrix "Tambrix: ${PROJECT_DESCRIPTION}"
        "Free software under the GNU General Public License, version 3 or later. Uses Qt under the GNU Lesser General Public License, version 3.")
endif()
