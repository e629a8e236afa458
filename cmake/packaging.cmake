# Installation of the desktop integration and the Debian package.
