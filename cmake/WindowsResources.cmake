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

# tambrix_windows_resources(target description comments [DPI_AWARE])
# DPI_AWARE: the program draws windows, sharp at each monitor's scale (per-monitor awareness v2,
# with the older per-monitor form for systems that do not know v2).
function(tambrix_windows_resources target description comments)
    cmake_parse_arguments(ARG "DPI_AWARE" "" "" ${ARGN})
    set(RC_NAME ${target})
    set(RC_DESCRIPTION "${description}")
    set(RC_COMMENTS "${comments}")
    set(RC_ICON "")
    if(TAMBRIX_ICON_FILE)
        set(RC_ICON "1 ICON \"${TAMBRIX_ICON_FILE}\"")
    endif()
    set(RC_DPI_SETTINGS "")
    if(ARG_DPI_AWARE)
        set(RC_DPI_SETTINGS [=[      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>]=])
    endif()
    set(RC_MANIFEST ${CMAKE_BINARY_DIR}/resources/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${RC_MANIFEST} @ONLY)
    set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    # windres does not see that the resource script reads the manifest.
    set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${RC_MANIFEST})
    if(TAMBRIX_ICON_FILE)
        set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND
                     PROPERTY OBJECT_DEPENDS ${TAMBRIX_ICON_FILE})
        add_dependencies(${target} tambrix_icon_file)
    endif()
endfunction()

tambrix_windows_resources(tambrix-cli "Tambrix command line: ${PROJECT_DESCRIPTION}"
    "Free software under the GNU General Public License, version 3 or later.")
if(TARGET tambrix)
    tambrix_windows_resources(tambrix "Tambrix: ${PROJECT_DESCRIPTION}"
        "Free software under the GNU General Public License, version 3 or later. Uses Qt under the GNU Lesser General Public License, version 3."
        DPI_AWARE)
endif()
