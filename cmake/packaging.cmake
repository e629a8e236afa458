# Installation of the desktop integration and the Debian package.
#
#   cmake --install build                        # into CMAKE_INSTALL_PREFIX
#   (cd build && cpack -G DEB)                   # nibbler_<version>_<arch>.deb
#
# Configure the prefix (-DCMAKE_INSTALL_PREFIX=~/.local for a user's own
# copy) rather than giving --prefix to the install: the program knows it, and
# keeps its settings in the user's config folder only when it runs from there.
# The executable goes to bin/ (src/CMakeLists.txt); the launcher and the icons
# go to their XDG places under share/, so that desktops list Nibbler in their
# menus and offer it in "Open with" for any file. Software centres read the
# AppStream metainfo file, whose id the launcher's file name repeats; man reads
# the manual page. The Debian copyright file (with the licence) and the
# changelog go to share/doc/nibbler/.

set(NIBBLER_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

install(FILES ${NIBBLER_DATA_DIR}/${NIBBLER_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${NIBBLER_DATA_DIR}/${NIBBLER_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${NIBBLER_DATA_DIR}/icons/nibbler.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
    install(FILES ${NIBBLER_DATA_DIR}/icons/nibbler-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME nibbler.png)
endforeach()

# Compressed the way Debian wants: gzip -9, without the name and time stamp of
# the source, so that the bytes do not change from build to build.
find_program(NIBBLER_GZIP gzip REQUIRED)
function(nibbler_gzip source output)
    add_custom_command(OUTPUT ${output}
                       COMMAND ${NIBBLER_GZIP} -9 -n -c ${source} > ${output}
                       DEPENDS ${source}
                       COMMENT "Compressing ${source}")
endfunction()
set(NIBBLER_MAN_PAGE ${PROJECT_BINARY_DIR}/nibbler.1.gz)
# The package is made from Nibbler's own tree, with no Debian revision of its
# own (a native package, in Debian's words): its changelog is changelog.gz.
set(NIBBLER_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
# The manual page names the project's version.
configure_file(${NIBBLER_DATA_DIR}/nibbler.1.in ${PROJECT_BINARY_DIR}/nibbler.1 @ONLY)
nibbler_gzip(${PROJECT_BINARY_DIR}/nibbler.1 ${NIBBLER_MAN_PAGE})
nibbler_gzip(${NIBBLER_DATA_DIR}/debian/changelog ${NIBBLER_CHANGELOG})
add_custom_target(nibbler_docs ALL DEPENDS ${NIBBLER_MAN_PAGE} ${NIBBLER_CHANGELOG})

install(FILES ${NIBBLER_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(NIBBLER_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/nibbler)
# The copyright file carries the licence's text.
install(FILES ${NIBBLER_DATA_DIR}/debian/copyright ${NIBBLER_CHANGELOG}
        DESTINATION ${NIBBLER_DOC_DIR})

# The Debian package. It depends on Debian's Qt 6 runtime packages (named as in
# Debian 12): dpkg-shlibdeps, where it is at hand, names them with the exact
# versions the executable needs; else the list below does.
set(CPACK_PACKAGE_NAME nibbler)
set(CPACK_PACKAGE_VENDOR "The Nibbler developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read-only hex viewer for any file")
# The extended description, in lines of at most 80 columns as dpkg shows them;
# the summary above comes first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Nibbler shows the bytes of any file as a hexadecimal dump, 16 bytes to a
line, in a window of its own. It opens files of any size, goes to an offset,
searches for text or hexadecimal byte strings and prints ranges of the file.
It never writes to the file it shows.")
# The project has no mailing address of its own: the reserved top-level domain
# says so, and no mail can reach anyone by mistake.
set(CPACK_PACKAGE_CONTACT "The Nibbler developers <nibbler@users.noreply.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(NIBBLER_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NIBBLER_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libqt6widgets6 (>= 6.2), libqt6printsupport6 (>= 6.2), libqt6gui6 (>= 6.2), \
libqt6core6 (>= 6.2), libstdc++6, libc6")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX ${NIBBLER_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/;/build[^/]*/")
include(CPack)
