#!/usr/bin/env bash
# Checks the portable Linux archive that scripts/package.sh makes (scripts/check-package.sh runs
# it): unpacked into a new folder, it must hold
#   - both programs, stripped, whose run paths, like those of every library and plugin in it,
#     are relative to the file ($ORIGIN) and lead to its lib/ folder, so that ldd finds every Qt
#     library inside the archive and none of the system's;
#   - qt.conf naming the lib/ and plugins/ folders, and the plugins of the X11, Wayland and
#     offscreen platforms;
#   - appinfo.ini beside the programs (the shipped default), the README, the icon and a valid
#     desktop entry;
#   - the licence texts: the program's, the source archive, the LGPL, and for every library and
#     plugin the Debian package and source package it comes from, with its copyright file;
# and the programs must run from there with an empty home folder, keeping their settings beside
# themselves: tambrix-cli scan, tambrix --check on the offscreen platform with its plugins
# loaded from the archive.
#
#   bash tests/packaging/check-portable.sh ARCHIVE
set -euo pipefail
cd "$(dirname "$0")/../.."

archive=$(realpath "$1")
name=$(basename "$archive" .tar.gz)
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "check-portable.sh: $*" >&2
    failures=$((failures + 1))
}

if [[ $name != tambrix-*-linux-x86_64 ]]; then
    fail "the archive's name $name is not tambrix-VERSION-linux-x86_64.tar.gz"
fi
version=${name#tambrix-}
version=${version%-linux-x86_64}
if tar -tzf "$archive" | grep -v "^$name/"; then
    fail "files outside the folder $name/"
fi
tar -xzf "$archive" -C "$work"
tree=$work/$name

for file in tambrix tambrix-cli appinfo.ini qt.conf README.txt LICENSE.txt \
    "tambrix-$version-source.tar.gz" org.tambrix.Tambrix.desktop org.tambrix.Tambrix.png \
    licenses/README.txt licenses/LGPL-3.0-only.txt licenses/GPL-3.0-only.txt \
    licenses/debian-packages.txt plugins/platforms/libqxcb.so \
    plugins/platforms/libqwayland-generic.so plugins/platforms/libqoffscreen.so \
    plugins/xcbglintegrations/libqxcb-glx-integration.so \
    plugins/wayland-shell-integration/libxdg-shell.so lib/libQt6Core.so.6 lib/libQt6Widgets.so.6; do
    [[ -s $tree/$file ]] || fail "no $file"
done
cmp -s "$tree/appinfo.ini" examples/appinfo.ini || fail "appinfo.ini is not the shipped default"
cmp -s "$tree/LICENSE.txt" LICENSE || fail "LICENSE.txt is not the program's licence"
grep -q "GNU LESSER GENERAL PUBLIC LICENSE" "$tree/licenses/LGPL-3.0-only.txt" ||
    fail "licenses/LGPL-3.0-only.txt is not the LGPL"
grep -q "glibc 2.36" "$tree/README.txt" || fail "README.txt does not say which glibc it needs"
desktop-file-validate "$tree/org.tambrix.Tambrix.desktop" || fail "the desktop entry is not valid"
source_files=$(tar -tzf "$tree/tambrix-$version-source.tar.gz")
for file in scripts/package.sh LICENSE CMakeLists.txt; do
    grep -qx "tambrix-$version/$file" <<<"$source_files" || fail "the source archive lacks $file"
done

# Qt reads the folders from qt.conf beside the program, relative to that folder.
declare -A conf=()
if [[ -f $tree/qt.conf ]]; then
    while IFS='=' read -r key value; do
        key=${key// /}
        value=${value// /}
        if [[ -n $key && $key != \[* ]]; then
            conf[$key]=$value
        fi
    done <"$tree/qt.conf"
fi
[[ ${conf[Prefix]:-} == . && ${conf[Libraries]:-} == lib && ${conf[Plugins]:-} == plugins ]] ||
    fail "qt.conf does not name ./lib and ./plugins"

# Every program, library and plugin: a run path relative to itself that leads to lib/, and no
# RPATH (which would come before LD_LIBRARY_PATH and keep a user from putting another build first).
elves=0
while IFS= read -r file; do
    file -b "$file" | grep -q '^ELF 64-bit' || continue
    elves=$((elves + 1))
    relative=${file#"$tree/"}
    dynamic=$(readelf -d "$file")
    if grep -q '(RPATH)' <<<"$dynamic"; then
        fail "$relative has an RPATH"
    fi
    runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dynamic")
    if [[ $runpath != '$ORIGIN'* || $runpath == *:* ]]; then
        fail "$relative: run path '$runpath' is not one relative to the file"
        continue
    fi
    folder=$(dirname "$file")${runpath#'$ORIGIN'}
    [[ $(realpath "$folder") == "$tree/lib" ]] || fail "$relative: run path '$runpath' does not lead to lib/"
    while read -r soname arrow path rest; do
        [[ $arrow == "=>" ]] || continue
        if [[ $path == not ]]; then
            fail "$relative needs $soname, found nowhere"
            continue
        fi
        path=$(realpath "$path")
        if [[ -e $tree/lib/$soname && $path != "$tree/lib/$soname" ]]; then
            fail "$relative loads $soname from $path instead of the archive's"
        elif [[ $soname == libQt6* && $path != "$tree/lib/"* ]]; then
            fail "$relative loads Qt from $path"
        fi
    done < <(ldd "$file")
done < <(find "$tree" -type f)
((elves >= 30)) || fail "only $elves programs, libraries and plugins"
for program in tambrix tambrix-cli; do
    [[ -z $(nm "$tree/$program" 2>/dev/null | head -n 1) ]] || fail "$program is not stripped"
done

# The licences name the origin of everything bundled.
while IFS= read -r file; do
    relative=${file#"$tree/"}
    line=$(grep "^$relative " "$tree/licenses/debian-packages.txt" || true)
    read -r _ package source source_version <<<"$line"
    if [[ -z $line || -z ${source_version:-} ]]; then
        fail "licenses/debian-packages.txt names no Debian source package for $relative"
    elif [[ ! -s $tree/licenses/debian/$package.txt ]]; then
        fail "no copyright file licenses/debian/$package.txt for $relative"
    fi
done < <(find "$tree/lib" "$tree/plugins" -type f)
grep -q '^lib/libQt6Core.so.6 *libqt6core6 *qt6-base [0-9]' "$tree/licenses/debian-packages.txt" ||
    fail "licenses/debian-packages.txt does not name qt6-base for libQt6Core"

# Run from the unpacked folder, with an empty home: the settings beside the programs are used in
# place, and nothing is made in the home folder.
home=$work/home
mkdir -p "$home"
run() { env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$@"; }
run "$tree/tambrix-cli" --help | grep -qF "$tree/appinfo.ini (beside the program)" ||
    fail "tambrix-cli does not use the appinfo.ini beside it"
run "$tree/tambrix-cli" scan examples/quillmere_example.bsp | grep -q '^WeaponSpawns - ' ||
    fail "tambrix-cli scan lists no spawn points"
out=$(run QT_QPA_PLATFORM=offscreen QT_DEBUG_PLUGINS=1 timeout 60 "$tree/tambrix" --check \
    "$PWD/examples/quillmere_example.vmf" 2>&1) || fail "tambrix --check failed: $out"
grep -q '^WeaponSpawns - 3$' <<<"$out" || fail "tambrix --check opened the map wrongly: $out"
loaded=$(sed -n 's/^qt\.core\.library: "\(.*\)" loaded library$/\1/p' <<<"$out")
grep -qx "$tree/plugins/platforms/libqoffscreen.so" <<<"$loaded" ||
    fail "the offscreen plugin was not loaded from the archive: $loaded"
if grep -v "^$tree/plugins/" <<<"$loaded" | grep .; then
    fail "plugins loaded from outside the archive"
fi
[[ -z $(ls -A "$home") ]] || fail "the programs wrote into the home folder: $(ls -A "$home")"

if ((failures)); then
    echo "check-portable.sh: $failures failed" >&2
    exit 1
fi
echo "$name.tar.gz: $elves programs, libraries and plugins with run paths to lib/, qt.conf," \
    "licences, appinfo.ini; tambrix-cli and tambrix --check run from it"
