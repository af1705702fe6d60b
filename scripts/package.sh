#!/usr/bin/env bash
# Builds the "package" preset (optimised, installed under /usr) and makes of the installed tree
#   build/package/tambrix_<version>_<arch>.deb   for Debian 12, dependencies from the shared
#                                                libraries (dpkg-shlibdeps)
#   build/package/tambrix-<version>-Linux.tar.gz the same tree (bin/, share/), to unpack anywhere
# Prints the two paths.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset package >/dev/null
cmake --build --preset package
cd build/package
rm -f tambrix_*.deb tambrix-*.tar.gz
cpack -G DEB >/dev/null
cpack -G TGZ -D CPACK_PACKAGING_INSTALL_PREFIX=/ >/dev/null
ls -1 "$PWD"/tambrix_*.deb "$PWD"/tambrix-*.tar.gz
