# What "cmake --install" puts where, in the GNU folders under the prefix, and the packages CPack
# makes of it (scripts/package.sh): a .deb for Debian 12. The portable archive for other
# distributions is made by scripts/package.sh from the same build.
#   bin/tambrix, bin/tambrix-cli
#   share/tambrix/appinfo.ini                 the default settings each user's copy is made from
#   share/applications/<id>.desktop           the menu entry, which also offers "Open with"
#   share/metainfo/<id>.metainfo.xml          the AppStream description with the screenshots
#   share/icons/hicolor/<n>x<n>/apps/<id>.png the icon at its sizes
#   share/mime/packages/<id>.xml              the .vmf and .bsp file types
#   share/man/man1/tambrix.1.gz, tambrix-cli.1.gz
#   share/doc/tambrix/copyright, changelog.gz
set(TAMBRIX_APP_ID org.tambrix.Tambrix)
set(TAMBRIX_HOMEPAGE "https://example.org/tambrix" CACHE STRING "The project's home page")
set(TAMBRIX_SCREENSHOTS "${TAMBRIX_HOMEPAGE}/images" CACHE STRING
    "Where the screenshots of docs/images are published")
set(TAMBRIX_MAINTAINER "The Tambrix project <tambrix@example.org>" CACHE STRING
    "Name and mail address of the package's maintainer")
# The program's licence, by its SPDX name: the GNU General Public License, version 3 or later, whose
# text is LICENSE. The copyright file names it by Debian's short name, GPL-3+.
set(TAMBRIX_LICENSE "GPL-3.0-or-later")

set(linux_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
set(staged ${CMAKE_BINARY_DIR}/install-staged)

install(TARGETS tambrix-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES examples/appinfo.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/tambrix)

if(TAMBRIX_BUILD_UI)
    install(TARGETS tambrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${linux_dir}/${TAMBRIX_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${linux_dir}/${TAMBRIX_APP_ID}.mime.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${TAMBRIX_APP_ID}.xml)
    configure_file(${linux_dir}/${TAMBRIX_APP_ID}.metainfo.xml.in
                   ${staged}/${TAMBRIX_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${staged}/${TAMBRIX_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    if(NOT CMAKE_CROSSCOMPILING)
        # Drawn from the program's own icon art by the program's own code.
        add_custom_command(
            OUTPUT ${staged}/icons.stamp
            COMMAND ${CMAKE_COMMAND} -E rm -rf ${staged}/hicolor
            COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                    $<TARGET_FILE:tambrix-icons> ${staged}/hicolor ${TAMBRIX_APP_ID}
            COMMAND ${CMAKE_COMMAND} -E touch ${staged}/icons.stamp
            DEPENDS tambrix-icons
            COMMENT "Drawing the icon at its sizes")
        add_custom_target(tambrix_icons ALL DEPENDS ${staged}/icons.stamp)
        install(DIRECTORY ${staged}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
    endif()
endif()

if(UNIX AND NOT APPLE)
    configure_file(${linux_dir}/copyright.in ${staged}/copyright @ONLY)
    configure_file(${linux_dir}/changelog.in ${staged}/changelog @ONLY)
    set(compressed)
    foreach(source IN ITEMS ${linux_dir}/tambrix.1 ${linux_dir}/tambrix-cli.1 ${staged}/changelog)
        get_filename_component(name ${source} NAME)
        add_custom_command(
            OUTPUT ${staged}/${name}.gz
            COMMAND gzip -9 -n -c ${source} > ${staged}/${name}.gz
            DEPENDS ${source}
            COMMENT "Compressing ${name}")
        list(APPEND compressed ${staged}/${name}.gz)
    endforeach()
    add_custom_target(tambrix_compressed_docs ALL DEPENDS ${compressed})
    install(FILES ${staged}/tambrix-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    if(TAMBRIX_BUILD_UI)
        install(FILES ${staged}/tambrix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
    install(FILES ${staged}/copyright ${staged}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tambrix)
endif()

set(CPACK_PACKAGE_NAME tambrix)
set(CPACK_PACKAGE_VENDOR "The Tambrix project")
set(CPACK_PACKAGE_CONTACT "${TAMBRIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "weapon and item loadouts for Quillmere maps")
set(CPACK_PACKAGE_DESCRIPTION
    "Tambrix opens a Quillmere map, an editor map (.vmf) or a compiled map
(.bsp), lists its weapon and item spawn points, gives each a delay and an
entity from the pick lists of its settings, and writes the MapLoadouts text
the game reads. tambrix-cli does the same from the command line.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TAMBRIX_HOMEPAGE}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its window-system plugins (xcb, wayland, offscreen) there; no library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
