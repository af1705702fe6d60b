#!/usr/bin/env bash
# Builds the "package" preset (optimised, installed under /usr) and makes of it
#   build/package/tambrix_<version>_<arch>.deb            for Debian 12, dependencies from the
#                                                         shared libraries (dpkg-shlibdeps)
#   build/package/tambrix-<version>-linux-x86_64.tar.gz   the portable archive: both programs with
#                                                         the Qt libraries and plugins they load,
#                                                         to unpack and start on any Linux with
#                                                         glibc 2.36 or newer
# Prints the two paths.
#
# The portable archive holds Debian's own builds of Qt and of the libraries Qt needs that a
# desktop does not have (see "bundled" below), each a separate shared library with a run path
# relative to itself ($ORIGIN), so a user can put another build of any of them in its place. What
# every desktop has (glibc, GCC's C++ runtime, the X and Wayland client libraries, OpenGL,
# fontconfig, FreeType, HarfBuzz, GLib, D-Bus) is left to the system: a second copy of those would
# clash with the system's own graphics drivers and input methods loaded into the same program.
# A library that falls in neither list stops the script, so that a new dependency is a choice.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cmake --preset package >/dev/null
cmake --build --preset package
build=$root/build/package
cd "$build"
rm -f tambrix_*.deb tambrix-*.tar.gz
cpack -G DEB >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt)
name=tambrix-$version-linux-x86_64
archive=$build/$name.tar.gz
stage=$build/portable/$name
rm -rf "$build/portable"
mkdir -p "$stage/lib" "$stage/plugins" "$stage/licenses/debian"

qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null ||
    echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
# The plugins the window program loads: the window systems (X11, Wayland, and offscreen for
# --check and scripts), the X11 OpenGL integrations, what the Wayland plugin needs for a window
# with a frame, the image formats Qt reads icons with, and the input methods (compose keys,
# IBus).
plugins=(
    platforms/libqxcb.so
    platforms/libqwayland-generic.so
    platforms/libqwayland-egl.so
    platforms/libqoffscreen.so
    xcbglintegrations/libqxcb-glx-integration.so
    xcbglintegrations/libqxcb-egl-integration.so
    wayland-shell-integration/libxdg-shell.so
    wayland-decoration-client/libbradient.so
    wayland-graphics-integration-client/libqt-plugin-wayland-egl.so
    imageformats/libqgif.so
    imageformats/libqico.so
    imageformats/libqjpeg.so
    platforminputcontexts/libcomposeplatforminputcontextplugin.so
    platforminputcontexts/libibusplatforminputcontextplugin.so
)
# Libraries copied into lib/, by file name: Qt's own, and those of its dependencies that a
# desktop lacks or names differently from one distribution to the next (ICU's names carry its
# version; the X11 helper libraries of xcb and xkbcommon-x11 come with Qt programs only).
bundled='^(libQt6[A-Za-z]*\.so\.6|libicu(uc|i18n|data)\.so\.[0-9]+|libdouble-conversion\.so\.3'
bundled+='|libb2\.so\.1|libpcre2-16\.so\.0|libmd4c\.so\.0|libjpeg\.so\.62'
bundled+='|libxcb-(icccm|image|keysyms|render-util|util|shape|xkb|xinerama|xinput)\.so\.[0-9]+'
bundled+='|libxkbcommon-x11\.so\.0|libSM\.so\.6|libICE\.so\.6)$'
# Libraries left to the system, which every desktop has.
system='^(linux-vdso\.so\.1|ld-linux-x86-64\.so\.2|lib(c|m|dl|rt|pthread)\.so\.[0-9]+'
system+='|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libgomp\.so\.1|libz\.so\.1|libzstd\.so\.1|liblzma\.so\.5'
system+='|libglib-2\.0\.so\.0|libgobject-2\.0\.so\.0|libpcre2-8\.so\.0|libffi\.so\.8'
system+='|libdbus-1\.so\.3|libsystemd\.so\.0|libcap\.so\.2|libgcrypt\.so\.20|libgpg-error\.so\.0'
system+='|liblz4\.so\.1|libuuid\.so\.1|libbsd\.so\.0|libmd\.so\.0'
system+='|libX11\.so\.6|libX11-xcb\.so\.1|libXau\.so\.6|libXdmcp\.so\.6|libXext\.so\.6'
system+='|libxcb\.so\.1|libxcb-(randr|render|shm|sync|xfixes|glx)\.so\.[0-9]+|libxkbcommon\.so\.0'
system+='|libEGL\.so\.1|libGLX\.so\.0|libGL\.so\.1|libOpenGL\.so\.0|libGLdispatch\.so\.0'
system+='|libfontconfig\.so\.1|libfreetype\.so\.6|libexpat\.so\.1|libpng16\.so\.16'
system+='|libharfbuzz\.so\.0|libgraphite2\.so\.3|libbrotli(dec|common)\.so\.1'
system+='|libwayland-(client|cursor|egl)\.so\.[0-9]+)$'

# The Debian package that holds a file, whether dpkg recorded it under /usr or not.
package_of() { # FILE
    local candidate
    for candidate in "$1" "$(realpath "$1")"; do
        for candidate in "$candidate" "/usr${candidate#/usr}" "${candidate#/usr}"; do
            if dpkg-query -S "$candidate" 2>/dev/null | sed -n '1s/:.*//p' | grep .; then
                return 0
            fi
        done
    done
    echo "package.sh: no Debian package holds $1" >&2
    return 1
}

declare -A copied=()
unclassified=()
# Copies into lib/ each library FILE loads that is bundled and not yet copied.
bundle_dependencies() { # FILE
    local soname arrow path rest
    while read -r soname arrow path rest; do
        if [[ $arrow != "=>" ]]; then
            continue # the kernel's vDSO, and the dynamic loader by its full path
        fi
        if [[ $path == not ]]; then
            echo "package.sh: $1 needs $soname, which is not installed" >&2
            exit 1
        fi
        if [[ $soname =~ $bundled ]]; then
            if [[ -z ${copied[$soname]:-} ]]; then
                copied[$soname]=$(realpath "$path")
                cp "${copied[$soname]}" "$stage/lib/$soname"
                chmod 644 "$stage/lib/$soname"
            fi
        elif ! [[ $soname =~ $system ]]; then
            unclassified+=("$soname (of $(basename "$1"))")
        fi
    done < <(ldd "$1")
}

echo "== $name.tar.gz"
for program in tambrix tambrix-cli; do
    strip -o "$stage/$program" "bin/$program"
    bundle_dependencies "bin/$program"
    patchelf --set-rpath '$ORIGIN/lib' "$stage/$program"
done
for plugin in "${plugins[@]}"; do
    mkdir -p "$stage/plugins/$(dirname "$plugin")"
    cp "$qt_plugins/$plugin" "$stage/plugins/$plugin"
    chmod 644 "$stage/plugins/$plugin"
    bundle_dependencies "$qt_plugins/$plugin"
    patchelf --set-rpath '$ORIGIN/../../lib' "$stage/plugins/$plugin"
done
for soname in "${!copied[@]}"; do
    patchelf --set-rpath '$ORIGIN' "$stage/lib/$soname"
done
if ((${#unclassified[@]})); then
    printf 'package.sh: neither bundled nor left to the system: %s\n' "${unclassified[@]}" >&2
    exit 1
fi

# Qt looks for qt.conf beside the program; it names the folders relative to that one.
cat >"$stage/qt.conf" <<'EOF'
[Paths]
Prefix = .
Libraries = lib
Plugins = plugins
EOF
# appinfo.ini beside the programs makes this a portable copy: they use it in place, and the
# window program keeps tambrix.ini and its copies of unsaved edits beside it too.
cp "$root/examples/appinfo.ini" "$stage/"
sed "s/@VERSION@/$version/g" "$root/packaging/linux/README-portable.txt" >"$stage/README.txt"
cp "$root/packaging/linux/org.tambrix.Tambrix.desktop" "$stage/"
cp install-staged/hicolor/256x256/apps/org.tambrix.Tambrix.png "$stage/"
cp "$root/LICENSE" "$stage/LICENSE.txt"

# The complete source of what was built: from a clone, its commit with any change to its files
# not yet committed; from an unpacked source archive, its files (also where that lies inside
# another repository, such as a home folder kept in git).
source_archive=$stage/tambrix-$version-source.tar.gz
if [[ $(git -C "$root" rev-parse --show-toplevel 2>/dev/null) == "$root" ]]; then
    source_commit=$(git -C "$root" stash create 2>/dev/null || true)
    git -C "$root" archive --format=tar.gz --prefix="tambrix-$version/" -o "$source_archive" \
        "${source_commit:-HEAD}"
else
    tar -czf "$source_archive" -C "$root/.." --exclude="$(basename "$root")/build" \
        --transform="s,^$(basename "$root"),tambrix-$version," "$(basename "$root")"
fi

# For Qt and each library bundled with it: the Debian package it comes from, that package's
# source package and version, and its copyright file.
cp /usr/share/common-licenses/LGPL-3 "$stage/licenses/LGPL-3.0-only.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/licenses/GPL-3.0-only.txt"
{
    printf '%-34s %-24s %s\n' "library" "Debian package" "Debian source package and version"
    for soname in $(printf '%s\n' "${!copied[@]}" | sort); do
        package=$(package_of "${copied[$soname]}")
        source=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$package")
        printf '%-34s %-24s %s\n' "lib/$soname" "$package" "$source"
        cp "/usr/share/doc/$package/copyright" "$stage/licenses/debian/$package.txt"
    done
    for plugin in "${plugins[@]}"; do
        package=$(package_of "$qt_plugins/$plugin")
        source=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$package")
        printf '%-34s %-24s %s\n' "plugins/$plugin" "$package" "$source"
        cp "/usr/share/doc/$package/copyright" "$stage/licenses/debian/$package.txt"
    done
} >"$stage/licenses/debian-packages.txt"
qt_source=$(dpkg-query -W -f='${source:Package} ${source:Version}' libqt6core6)
cat >"$stage/licenses/README.txt" <<EOF
Tambrix $version is free software under the GNU General Public License, version 3 or later
(../LICENSE.txt); its complete source is ../tambrix-$version-source.tar.gz.

Tambrix $version for Linux comes with Debian 12's builds of Qt ($qt_source) and of the
libraries Qt needs that a desktop may lack, each a shared library of its own in ../lib and
../plugins, found through run paths relative to the program ("\$ORIGIN"): replace any of them
by a build of your own of the same version, or of a later one that keeps its interface.

- Qt is under the GNU LGPL version 3 (LGPL-3.0-only.txt, which adds its permissions to the
  GNU GPL version 3, GPL-3.0-only.txt).
- debian-packages.txt names, for every library and plugin in ../lib and ../plugins, the
  Debian package it comes from and the Debian source package and version it is built from;
  their sources are in Debian's archive under those names.
- debian/ holds the copyright file of each of those packages, with the licence of every
  library it holds.
EOF

(cd "$build/portable" && tar --owner=0 --group=0 --numeric-owner -czf "$archive" "$name")
echo "$name.tar.gz: $(du -k "$archive" | cut -f1) KiB, ${#copied[@]} libraries, ${#plugins[@]} plugins" >&2
ls -1 "$build"/tambrix_*.deb "$archive"
