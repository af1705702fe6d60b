#!/usr/bin/env bash
# Stages what a MinGW-w64 cross-build of Tambrix needs besides the compilers: liblzma built from
# Debian's own xz-utils source, GoogleTest built from /usr/src/googletest with the same toolchain,
# and the header-only CLI11 and nlohmann/json copied into a folder of their own, so that
# /usr/include never reaches a MinGW compile line. Also readies a Wine prefix for running the
# tests.
#
# Everything lands in a cache outside the clone, by default
#   ${XDG_CACHE_HOME:-$HOME/.cache}/tambrix-mingw
# (TAMBRIX_MINGW_CACHE overrides it; the toolchain file cmake/toolchains/mingw-w64-x86_64.cmake
# looks in the same place). A second run finds everything built and returns at once; a stamp per
# part names the versions it was built from, so a new package version rebuilds that part.
# Prints nothing but progress; the staged prefix is "$cache/prefix".
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${TAMBRIX_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tambrix-mingw}
prefix="$cache/prefix"
host=x86_64-w64-mingw32
jobs=${TAMBRIX_JOBS:-4}

bash scripts/install-deps.sh

mkdir -p "$cache"
# One stager at a time: two builds started together (or two helpers' scripts) share the cache.
exec 9>"$cache/.lock"
flock 9

version_of() {
    dpkg-query -W -f='${Version}' "$1"
}
compiler_version=$("$host-g++-posix" -dumpfullversion)

# stage PART STAMP: true when PART must be (re)built because its stamp differs.
needs() {
    [[ "$(cat "$prefix/.stamp-$1" 2>/dev/null || true)" != "$2" ]]
}
done_with() {
    printf '%s\n' "$2" >"$prefix/.stamp-$1"
}
mkdir -p "$prefix/include" "$prefix/lib"

# Header-only libraries: copies of Debian's headers and CMake package files.
headers_stamp="cli11 $(version_of libcli11-dev) json $(version_of nlohmann-json3-dev)"
if needs headers "$headers_stamp"; then
    echo "== staging CLI11 and nlohmann/json headers"
    rm -rf "$prefix/include/CLI" "$prefix/include/nlohmann" "$prefix/share/cmake/CLI11" \
        "$prefix/share/cmake/nlohmann_json"
    cp -r /usr/include/CLI /usr/include/nlohmann "$prefix/include/"
    mkdir -p "$prefix/share/cmake"
    cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
    # CLI11's package file refers to /usr/include; a small one of our own points at the copy.
    mkdir -p "$prefix/share/cmake/CLI11"
    cat >"$prefix/share/cmake/CLI11/CLI11Config.cmake" <<'CMAKE'
get_filename_component(_cli11_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(CLI11::CLI11 PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${_cli11_prefix}/include")
endif()
set(CLI11_FOUND TRUE)
CMAKE
    done_with headers "$headers_stamp"
fi

# liblzma from the xz-utils source of the installed Debian release.
xz_version=$(apt-cache policy xz-utils | sed -n 's/^ *Candidate: *//p')
lzma_stamp="xz-utils $xz_version gcc $compiler_version"
if needs lzma "$lzma_stamp"; then
    echo "== building liblzma $xz_version for $host"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # The source comes through a private apt state of its own, as in scripts/windows-qt.sh: a
    # deb-src copy of the machine's Debian sources in the scratch folder, with its own lists and
    # cache there, so the machine's /etc/apt and /var/lib/apt are never written (and no root is
    # needed). The deb822 file of Debian 12, or the one-line entries of an older sources.list.
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        sources=$work/apt/debian-src.sources
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$sources"
    elif grep -q '^deb ' /etc/apt/sources.list 2>/dev/null; then
        sources=$work/apt/debian-src.list
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$sources"
    else
        echo "windows-deps.sh: no Debian apt sources found to fetch xz-utils' source from" >&2
        exit 1
    fi
    apt_options=(
        -o "Dir::Etc::SourceList=$sources" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
        -o APT::Sandbox::User=root
    )
    (apt-get "${apt_options[@]}" -qq update &&
        cd "$work/src" && apt-get "${apt_options[@]}" -qq source --download-only "xz-utils=$xz_version") \
        >"$work/source.log" 2>&1 || {
        cat "$work/source.log" >&2
        echo "windows-deps.sh: could not fetch Debian's xz-utils $xz_version source" >&2
        exit 1
    }
    # Only the upstream archive: next to it apt may also fetch its signature
    # (xz-utils_VERSION.orig.tar.xz.asc), which the same pattern would match.
    archive=
    for candidate in "$work/src"/xz-utils_*.orig.tar.*; do
        case $candidate in
        *.asc | *.sig | *.sign) ;;
        *) archive=$candidate ;;
        esac
    done
    if [[ -z $archive ]]; then
        echo "windows-deps.sh: apt-get source fetched no xz-utils archive into $work/src" >&2
        exit 1
    fi
    tar -xf "$archive" -C "$work/src"
    src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'xz-*' | head -n 1)
    (
        cd "$src"
        ./configure --host="$host" --prefix="$prefix" CC="$host-gcc-posix" \
            --enable-static --disable-shared --disable-xz --disable-xzdec --disable-lzmadec \
            --disable-lzmainfo --disable-lzma-links --disable-scripts --disable-doc --disable-nls \
            >"$work/configure.log" 2>&1 || { tail -n 30 "$work/configure.log" >&2; exit 1; }
        make -j"$jobs" -C src/liblzma install >"$work/make.log" 2>&1 ||
            { tail -n 30 "$work/make.log" >&2; exit 1; }
    )
    rm -rf "$work"
    trap - EXIT
    done_with lzma "$lzma_stamp"
fi

# GoogleTest and GoogleMock from Debian's source, with the project's own toolchain file.
gtest_stamp="googletest $(version_of googletest) gcc $compiler_version"
if needs gtest "$gtest_stamp"; then
    echo "== building GoogleTest $(version_of googletest) for $host"
    work=$(mktemp -d)
    cmake -S /usr/src/googletest -B "$work" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -Dgtest_disable_pthreads=OFF >"$work.log" 2>&1 || { tail -n 30 "$work.log" >&2; exit 1; }
    cmake --build "$work" -j"$jobs" >>"$work.log" 2>&1 || { tail -n 30 "$work.log" >&2; exit 1; }
    cmake --install "$work" >>"$work.log" 2>&1
    rm -rf "$work" "$work.log"
    done_with gtest "$gtest_stamp"
fi

# A Wine prefix of our own, made once, so that tests started in parallel do not race to make it.
export WINEPREFIX="$cache/wine" WINEDEBUG=-all
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "== making a Wine prefix in $WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi
