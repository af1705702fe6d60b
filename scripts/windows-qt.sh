#!/usr/bin/env bash
# Builds Qt 6 base (Core, Gui, Widgets, Test, with the windows and offscreen platforms) as static
# libraries for 64-bit Windows with MinGW-w64, from Debian's own source of the Qt that this machine
# has, using that Qt as the host tools (moc, rcc, uic). Debian has no Qt for MinGW.
#
# The result lies outside the clone, beside the other staged libraries of the cross-build (see
# scripts/windows-deps.sh): in ${TAMBRIX_MINGW_CACHE:-${XDG_CACHE_HOME:-~/.cache}/tambrix-mingw}/qt,
# where the toolchain file cmake/toolchains/mingw-w64-x86_64.cmake finds it. A stamp there names
# the Qt version and the options, so a second run only says that it is ready; a new version or
# other options build it anew. TAMBRIX_QT_JOBS sets the build's parallel jobs (8). Over an hour
# of one core (docs/PERFORMANCE.md). Progress goes to standard error; standard output gets only
# the folder of the installed Qt.
set -euo pipefail
exec 3>&1 1>&2

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
if [[ -z $host_version ]]; then
    echo "windows-qt.sh: the machine's Qt (qt6-base-dev) is missing; run scripts/install-deps.sh" >&2
    exit 1
fi
# 6.4.2+dfsg-10 -> 6.4.2: the target Qt must be the host tools' version.
upstream=${host_version%%+*}
upstream=${upstream%%-*}
prefix=${TAMBRIX_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tambrix-mingw}/qt
jobs=${TAMBRIX_QT_JOBS:-8}

# What is left out: the modules and libraries the program does not use. Tablet events need
# wintab.h, which Debian's source does not carry. OpenGL stays on because the windows platform
# needs it, and so does Direct2D, without which Qt leaves out the DirectWrite font database that
# the windows platform still refers to.
features=(
    -static -release -platform win32-g++ -nomake examples -nomake tests
    -no-feature-tabletevent
    -qt-zlib -qt-pcre -qt-libpng -qt-freetype -qt-harfbuzz -qt-doubleconversion -no-libjpeg
    -no-icu -no-dbus -no-zstd -no-pkg-config -no-feature-vulkan
    -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
    -no-feature-xml
)
# Qt's own build needs no more of a toolchain than the compilers; it makes no programs.
toolchain_text='set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)'
compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || echo missing)
stamp_text="qt6-base $host_version; gcc $compiler; ${features[*]}; $toolchain_text"

# One build at a time: a second run started meanwhile waits and then finds Qt ready.
mkdir -p "$(dirname "$prefix")"
exec 8>"$prefix.lock"
flock 8

if [[ -f $prefix/tambrix-qt-build.txt ]] && [[ $(cat "$prefix/tambrix-qt-build.txt") == "$stamp_text" ]]; then
    echo "windows-qt.sh: Qt $upstream for MinGW is ready in $prefix"
    echo "$prefix" >&3
    exit 0
fi

for tool in x86_64-w64-mingw32-g++-posix dpkg-source; do
    if ! command -v "$tool" >/dev/null; then
        echo "windows-qt.sh: $tool is missing; run scripts/install-deps.sh" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tambrix-qt.XXXXXX")
trap 'rm -rf "$work"' EXIT
started=$SECONDS

# The source comes through a private apt state of its own: a deb-src copy of the machine's Debian
# sources in the scratch folder, so the machine's own apt lists are never touched.
echo "== Debian's qt6-base $host_version source"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
debian_sources=/etc/apt/sources.list.d/debian.sources
if [[ -f $debian_sources ]]; then
    sed 's/^Types:.*/Types: deb-src/' "$debian_sources" >"$work/apt/debian-src.sources"
else
    cat >"$work/apt/debian-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
fi
apt_options=(
    -o "Dir::Etc::SourceList=$work/apt/debian-src.sources" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
    -o APT::Sandbox::User=root
)
(apt-get "${apt_options[@]}" -qq update &&
    cd "$work/src" && apt-get "${apt_options[@]}" -qq source "qt6-base=$host_version") \
    >"$work/source.log" 2>&1 || {
    cat "$work/source.log" >&2
    echo "windows-qt.sh: could not fetch Debian's qt6-base $host_version source" >&2
    exit 1
}
source_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)

echo "== configure"
echo "$toolchain_text" >"$work/toolchain.cmake"
mkdir -p "$work/build"
(cd "$work/build" && "$source_dir/configure" -prefix "$prefix" -qt-host-path /usr "${features[@]}" -- \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake") \
    >"$work/configure.log" 2>&1 || {
    tail -n 40 "$work/configure.log" >&2
    echo "windows-qt.sh: configuring Qt failed" >&2
    exit 1
}

echo "== build, $jobs jobs"
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 || {
    grep -B 5 -A 20 -m 3 'FAILED\|error:' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
    echo "windows-qt.sh: building Qt failed" >&2
    exit 1
}
# Installed aside and moved in whole, so that a broken run never leaves a half Qt that looks ready.
DESTDIR="$work/install" cmake --install "$work/build" >/dev/null
staging=$work/install$prefix

# The licence texts of what the static libraries hold, for the package: Qt's own, the libraries
# bundled into them, and Debian's record of the whole source.
licenses=$staging/licenses
mkdir -p "$licenses"
cp "$source_dir"/LICENSES/{LGPL-3.0-only,GPL-2.0-only,GPL-3.0-only,Qt-GPL-exception-1.0}.txt "$licenses/"
cp "$source_dir/debian/copyright" "$licenses/qt6-base-debian-copyright.txt"
bundled=(blake2 double-conversion easing freetype harfbuzz-ng icc libpng md4c pcre2 rfc6234 sha3 tinycbor zlib)
for name in "${bundled[@]}"; do
    dir=$source_dir/src/3rdparty/$name
    sed -n 's/.*"LicenseFile": *"\([^"]*\)".*/\1/p' "$dir/qt_attribution.json" | sort -u |
        while read -r file; do
            cp "$dir/$file" "$licenses/$name-$(basename "$file")"
        done
done

echo "$stamp_text" >"$staging/tambrix-qt-build.txt"
rm -rf "$prefix"
mv "$staging" "$prefix"
echo "windows-qt.sh: Qt $upstream for MinGW built in $((SECONDS - started)) s, in $prefix"
echo "$prefix" >&3
