#!/usr/bin/env bash
# Builds both programs for 64-bit Windows on this Debian machine (MinGW-w64 and a static Qt built
# from Debian's own source), runs every test under Wine, and packs the portable zip
#   build/windows/tambrix-VERSION-windows-x64.zip
# with tambrix.exe, tambrix-cli.exe and appinfo.ini side by side, the README and the licence texts
# of everything linked into the programs. Then it proves the zip: unpacked into a folder whose
# name is not ASCII, tambrix.exe must open the example map there and tambrix-cli.exe must give
# the bytes of the Linux build.
#
# The libraries and Qt are built once into a cache outside the clone (scripts/windows-deps.sh,
# scripts/windows-qt.sh); Qt takes about 45 minutes of one core the first time. TAMBRIX_JOBS sets
# the parallel jobs of the build and the tests (4).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${TAMBRIX_JOBS:-4}

bash scripts/windows-deps.sh
qt_prefix=$(bash scripts/windows-qt.sh)

echo "== Windows build, preset windows"
cmake --preset windows -DTAMBRIX_QT_MINGW_PREFIX="$qt_prefix" >/dev/null
cmake --build --preset windows -j"$jobs"

echo "== every test under Wine"
ctest --preset windows -j"$jobs"

build=$root/build/windows
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=tambrix-$version-windows-x64
zip=$build/$name.zip
echo "== $name.zip"
stage=$build/package/$name
rm -rf "$build/package" "$zip"
mkdir -p "$stage/licenses"
cp "$build/bin/tambrix.exe" "$build/bin/tambrix-cli.exe" "$stage/"
cp examples/appinfo.ini README.md "$stage/"
# What the programs hold besides their own code, all linked statically: Qt with the libraries
# bundled into it, liblzma, CLI11 and nlohmann/json (header-only, in tambrix-cli.exe), and the
# runtime of MinGW-w64 with its threads library and GCC's C++ library.
cp -r "$qt_prefix/licenses" "$stage/licenses/qt"
copy_copyright() { # DEBIAN-PACKAGE NAME
    cp "/usr/share/doc/$1/copyright" "$stage/licenses/$2.txt"
}
copy_copyright liblzma5 xz-liblzma
copy_copyright libcli11-dev CLI11
copy_copyright nlohmann-json3-dev nlohmann-json
copy_copyright mingw-w64-x86-64-dev mingw-w64-runtime
copy_copyright gcc-mingw-w64-base gcc-runtime
qt_version=$(sed -n 's/^qt6-base \([^;]*\);.*/\1/p' "$qt_prefix/tambrix-qt-build.txt")
cat >"$stage/licenses/README.txt" <<EOF
Tambrix $version for 64-bit Windows links these libraries statically:

- Qt's base modules (Core, Gui, Widgets), built from Debian's qt6-base $qt_version source,
  under the GNU LGPL version 3 (qt/LGPL-3.0-only.txt); qt/ also holds the licences of the
  libraries bundled into Qt and Debian's record of that source
  (qt/qt6-base-debian-copyright.txt).
- liblzma of XZ Utils (xz-liblzma.txt), in both programs.
- CLI11 (CLI11.txt) and nlohmann/json (nlohmann-json.txt), in tambrix-cli.exe.
- The MinGW-w64 runtime and its threads library (mingw-w64-runtime.txt) and GCC's runtime
  libraries (gcc-runtime.txt).
EOF
(cd "$build/package" && cmake -E tar cf "$zip" --format=zip "$name")
echo "wrote $zip ($(du -k "$zip" | cut -f1) KiB)"

echo "== the zip, unpacked into a folder whose name is not ASCII"
check=$(mktemp -d "${TMPDIR:-/tmp}/tambrix-zip.XXXXXX")
trap 'rm -rf "$check"' EXIT
folder="$check/Карты Zoë"
mkdir -p "$folder"
(cd "$folder" && cmake -E tar xf "$zip")
unpacked=$folder/$name
export WINEPREFIX=${TAMBRIX_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tambrix-mingw}/wine
wine_run=$root/cmake/toolchains/wine-run.sh

# The Linux companion of the same source, with the same settings beside it, for the bytes.
cmake -S . -B "$build/linux-cli" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBRIX_BUILD_UI=OFF \
    -DTAMBRIX_BUILD_TESTS=OFF -DTAMBRIX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build/linux-cli" -j"$jobs" --target tambrix-cli >/dev/null
linux_cli=$build/linux-cli/bin/tambrix-cli

maps=$folder/Карта
mkdir -p "$maps"
cp examples/quillmere_example.vmf "$maps/пример.vmf"
cp examples/quillmere_example.bsp "$maps/Zoë.bsp"
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# The window program, started from the unpacked folder on its own settings file, opens the
# example map there and says what its window shows.
if shown=$(cd "$maps" && "$wine_run" "$unpacked/tambrix.exe" --check пример.vmf 2>&1) &&
    [[ $shown == *"WeaponSpawns - 3"*"ItemSpawns - 2"*"пример.vmf"* ]]; then
    echo "tambrix.exe opened the example map: $(echo "$shown" | tr '\n' ' ')"
else
    fail "tambrix.exe --check on the example map printed: $shown"
fi

# compare LABEL ARGS...: the same command in the maps folder from the zip and from the Linux build.
compare() {
    local label=$1
    shift
    local windows_out linux_out windows_code=0 linux_code=0
    windows_out=$(cd "$maps" && "$wine_run" "$unpacked/tambrix-cli.exe" "$@" | od -An -tx1 -v) ||
        windows_code=$?
    linux_out=$(cd "$maps" && "$linux_cli" "$@" | od -An -tx1 -v) || linux_code=$?
    if [[ -n $linux_out && $windows_out == "$linux_out" && $windows_code == "$linux_code" ]]; then
        echo "same bytes as Linux: tambrix-cli $label"
    else
        fail "tambrix-cli.exe $label differs from Linux"
    fi
}
compare "scan of an editor map" scan пример.vmf
compare "scan --json of a compiled map" scan Zoë.bsp --json
compare "loadout" loadout пример.vmf --set weapon_spawn_hall=weapon_beta@5 --color=never
(cd "$maps" && "$wine_run" "$unpacked/tambrix-cli.exe" loadout Zoë.bsp -o "Выход Zoë.txt")
(cd "$maps" && "$linux_cli" loadout Zoë.bsp -o linux.txt)
if cmp -s "$maps/Выход Zoë.txt" "$maps/linux.txt"; then
    echo "same bytes as Linux: tambrix-cli loadout -o into a file named outside ASCII"
else
    fail "tambrix-cli.exe loadout -o into a file named outside ASCII differs from Linux"
fi
TAMBRIX_LINUX_CLI=$linux_cli TAMBRIX_WINDOWS_CLI=$unpacked/tambrix-cli.exe \
    bash scripts/windows-golden.sh || fail "the golden cases with the zip's tambrix-cli.exe"

if ((failures > 0)); then
    echo "windows.sh: $failures checks of the unpacked zip failed" >&2
    exit 1
fi
echo "windows.sh: $zip is ready"
