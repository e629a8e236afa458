# Installation of the desktop integration and the Debian package.
#
#   cmake --install build --prefix ~/.local      # or /usr/local, as root
#   (cd build && cpack -G DEB)                   # nibbler_<version>_<arch>.deb
#
# The executable goes to bin/ (src/CMakeLists.txt); the launcher and the icons
# go to their XDG places under share/, so that desktops list Nibbler in their
# menus and offer it in "Open with" for any file.

set(NIBBLER_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

install(FILES ${NIBBLER_DATA_DIR}/nibbler.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${NIBBLER_DATA_DIR}/icons/nibbler.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
    install(FILES ${NIBBLER_DATA_DIR}/icons/nibbler-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME nibbler.png)
endforeach()

# The Debian package. It depends on Debian's Qt 6 runtime packages (named as in
# Debian 12): dpkg-shlibdeps, where it is at hand, names them with the exact
# versions the executable needs; else the list below does.
set(CPACK_PACKAGE_NAME nibbler)
set(CPACK_PACKAGE_VENDOR "Nibbler developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Read-only hex viewer for any file")
set(CPACK_PACKAGE_DESCRIPTION
    "Nibbler shows the bytes of any file as a hexadecimal dump, 16 bytes to a line, \
searches it for text or hexadecimal byte strings and prints ranges of it. It never \
writes to the file it shows.")
set(CPACK_PACKAGE_CONTACT "Nibbler developers <nibbler@localhost>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Nibbler developers <nibbler@localhost>")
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
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/;/build[^/]*/")
include(CPack)
