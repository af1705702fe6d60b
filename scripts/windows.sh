#!/usr/bin/env bash
# Builds both programs for 64-bit Windows on this Debian machine (MinGW-w64 and a static Qt built
# from Debian's own source), runs every test under Wine, and packs the portable zip
#   build/windows/tambrix-VERSION-windows-x64.zip
# with tambrix.exe and tambrix-cli.exe (stripped) and appinfo.ini side by side, the README for
# its user, the program's licence and those of everything linked into the programs, and the
# complete source of the build (tambrix-VERSION-source.tar.gz, which the LGPL of the static Qt
# asks for, so that a user can build against another Qt). Then it proves the zip: unpacked into a
# folder whose name is not ASCII, tambrix.exe must open the example map there and keep its recent
# maps and the copies of its edits beside itself (edited with the keys on a virtual display),
# tambrix-cli.exe must give the bytes of the Linux build, and a run that can write nothing must
# leave the shipped appinfo.ini as it was.
#
# It runs the same from a git clone and from the unpacked source archive of a zip: from a clone
# the archive is made with git from what is checked out, from unpacked files it is made from the
# files its list .source-files names. The check of the zip unpacks that archive into a fresh
# folder and configures it with preset default.
#
# The libraries and Qt are built once into a cache outside the clone (scripts/windows-deps.sh,
# scripts/windows-qt.sh); Qt takes over an hour of one core the first time. TAMBRIX_JOBS sets
# the parallel jobs of the build and the tests (4).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${TAMBRIX_JOBS:-4}

# Where the source archive comes from, known before the long build: a clone whose top is this
# folder, or the files of an unpacked source archive.
if [[ $(git -C "$root" rev-parse --show-toplevel 2>/dev/null || true) == "$root" ]]; then
    source_from=clone
elif [[ -f $root/.source-files ]]; then
    source_from=files
else
    echo "windows.sh: $root is neither a git clone nor an unpacked source archive (it has no" \
        ".source-files), so the zip could not carry its source" >&2
    exit 1
fi

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

bash scripts/windows-deps.sh
qt_prefix=$(bash scripts/windows-qt.sh)

echo "== Windows build, preset windows"
cmake --preset windows -DTAMBRIX_QT_MINGW_PREFIX="$qt_prefix" >/dev/null
cmake --build --preset windows -j"$jobs"

echo "== every test under Wine"
export WINEPREFIX=${TAMBRIX_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tambrix-mingw}/wine
# What lies in the Temp folders of the Wine profile: the tests must take away what they put there.
wine_temp_entries() {
    find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 4 -type d -iname temp \
        -not -path '*/Public/*' -exec find {} -mindepth 1 -maxdepth 1 \; 2>/dev/null | sort
}
temp_before=$(wine_temp_entries)
ctest --preset windows -j"$jobs"
left_in_temp=$(comm -13 <(echo "$temp_before") <(wine_temp_entries))
if [[ -n $left_in_temp ]]; then
    fail "the tests left in the Wine profile's Temp folder: $(echo "$left_in_temp" | tr '\n' ' ')"
else
    echo "the tests left nothing in the Wine profile's Temp folder"
fi

build=$root/build/windows
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=tambrix-$version-windows-x64
zip=$build/$name.zip
echo "== $name.zip"
stage=$build/package/$name
rm -rf "$build/package" "$zip"
mkdir -p "$stage/licenses"
# Stripped: the symbols and debugging sections are half of each program file.
for program in tambrix.exe tambrix-cli.exe; do
    x86_64-w64-mingw32-strip -o "$stage/$program" "$build/bin/$program"
    echo "$program: $(du -k "$build/bin/$program" | cut -f1) KiB built, $(du -k "$stage/$program" | cut -f1) KiB stripped"
done
cp examples/appinfo.ini "$stage/"
sed "s/@VERSION@/$version/g" packaging/windows/README.txt >"$stage/README.txt"
# A command script's lines end in CR LF, as cmd reads them best.
sed 's/$/\r/' packaging/windows/tambrix-check.cmd >"$stage/tambrix-check.cmd"
cp LICENSE "$stage/LICENSE.txt"
# The complete source of what was built, under tambrix-VERSION/, with the list of its files
# (.source-files) that lets an unpacked copy pack it again. From a clone: the commit, with any
# change to its files not yet committed. From unpacked files: the files of that list as they are
# now, in the order of their names, with the time of the newest, so that the same files give the
# same archive.
source_archive=$stage/tambrix-$version-source.tar.gz
source_list=$build/source-list/.source-files
mkdir -p "${source_list%/*}"
if [[ $source_from == clone ]]; then
    source_commit=$(git stash create 2>/dev/null || true)
    source_commit=${source_commit:-HEAD}
    if [[ -n $(git status --porcelain --untracked-files=normal 2>/dev/null | grep '^??' || true) ]]; then
        echo "windows.sh: files that git does not track are not in the source archive" >&2
    fi
    git ls-tree -r --name-only -z "$source_commit" | tr '\0' '\n' | LC_ALL=C sort >"$source_list"
    git archive --format=tar.gz --prefix="tambrix-$version/" --add-file="$source_list" \
        -o "$source_archive" "$source_commit"
else
    LC_ALL=C sort "$root/.source-files" >"$source_list"
    missing=$(while IFS= read -r file; do
        [[ -f $root/$file ]] || echo "$file"
    done <"$source_list")
    if [[ -n $missing ]]; then
        echo "windows.sh: files of the source are missing: $(echo "$missing" | tr '\n' ' ')" >&2
        exit 1
    fi
    extra=$(cd "$root" && find . -path ./build -prune -o -type f -printf '%P\n' | LC_ALL=C sort |
        LC_ALL=C comm -13 "$source_list" - | grep -vxF .source-files || true)
    if [[ -n $extra ]]; then
        echo "windows.sh: files that .source-files does not name are not in the source archive:" \
            "$(echo "$extra" | head -n 5 | tr '\n' ' ')" >&2
    fi
    newest=$(cd "$root" && tr '\n' '\0' <"$source_list" | xargs -0 stat -c %Y | sort -n | tail -n 1)
    { echo .source-files && cat "$source_list"; } |
        tar -C "$root" --create --no-recursion --verbatim-files-from --files-from=- \
            --transform="s,^,tambrix-$version/,S" --owner=0 --group=0 --numeric-owner \
            --mtime="@$newest" --format=pax --pax-option=delete=atime,delete=ctime |
        gzip -n -9 >"$source_archive"
fi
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
Tambrix $version is free software under the GNU General Public License, version 3 or later
(../LICENSE.txt); its complete source is ../tambrix-$version-source.tar.gz.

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
# What the zip holds besides the programs.
for file in appinfo.ini README.txt tambrix-check.cmd LICENSE.txt "tambrix-$version-source.tar.gz" licenses/README.txt \
    licenses/qt/LGPL-3.0-only.txt licenses/qt/GPL-3.0-only.txt; do
    [[ -s $unpacked/$file ]] || fail "the zip holds no $file"
done
source_files=$(tar -tzf "$unpacked/tambrix-$version-source.tar.gz" || true)
if grep -qx "tambrix-$version/scripts/windows.sh" <<<"$source_files" &&
    grep -qx "tambrix-$version/LICENSE" <<<"$source_files"; then
    echo "the zip holds the licence texts and the source archive"
else
    fail "the source archive lacks scripts/windows.sh or LICENSE"
fi
# The source archive holds the files of its list and nothing else, and unpacked into a fresh
# folder it configures as a clone does.
if [[ $(grep -v '/$' <<<"$source_files" | sed "s,^tambrix-$version/,," | LC_ALL=C sort) == \
    "$( (echo .source-files && cat "$source_list") | LC_ALL=C sort)" ]]; then
    echo "the source archive holds the $(wc -l <"$source_list") files of its list"
else
    fail "the source archive's files are not those of its .source-files"
fi
source_check=$check/source
mkdir -p "$source_check"
tar -xzf "$unpacked/tambrix-$version-source.tar.gz" -C "$source_check"
if (cd "$source_check/tambrix-$version" && cmake --preset default) >"$check/source-configure.log" 2>&1; then
    echo "the source archive, unpacked in a fresh folder, configures with preset default"
else
    fail "the unpacked source archive does not configure: $(tail -n 15 "$check/source-configure.log")"
fi
# Stripped: no symbol table and no debugging sections.
for program in tambrix.exe tambrix-cli.exe; do
    if x86_64-w64-mingw32-objdump -h "$unpacked/$program" | grep -q ' \.debug' ||
        [[ -n $(x86_64-w64-mingw32-nm "$unpacked/$program" 2>/dev/null | head -n 1) ]]; then
        fail "$program in the zip is not stripped"
    else
        echo "$program is stripped: $(du -k "$unpacked/$program" | cut -f1) KiB"
    fi
done

# The window program, started from the unpacked folder on its own settings file, opens the
# example map there and says what its window shows. --check only looks: it adds no recent map
# (those of the window land beside it, in tambrix.ini, below), and nothing goes to the profile.
profile_store=$(find "$WINEPREFIX/drive_c/users" -path '*/tambrix/tambrix.ini' 2>/dev/null | head -n 1)
profile_before=$( [[ -n $profile_store ]] && md5sum <"$profile_store" || echo none)
if shown=$(cd "$maps" && "$wine_run" "$unpacked/tambrix.exe" --check пример.vmf 2>&1) &&
    [[ $shown == *"WeaponSpawns - 3"*"ItemSpawns - 2"*"пример.vmf"* ]]; then
    echo "tambrix.exe opened the example map: $(echo "$shown" | tr '\n' ' ')"
else
    fail "tambrix.exe --check on the example map printed: $shown"
fi
if grep -q 'recentMaps=' "$unpacked/tambrix.ini" 2>/dev/null; then
    fail "tambrix.exe --check added a recent map: $(grep 'recentMaps=' "$unpacked/tambrix.ini")"
else
    echo "tambrix.exe --check added no recent map"
fi
profile_store=$(find "$WINEPREFIX/drive_c/users" -path '*/tambrix/tambrix.ini' 2>/dev/null | head -n 1)
profile_after=$( [[ -n $profile_store ]] && md5sum <"$profile_store" || echo none)
[[ $profile_before == "$profile_after" ]] || fail "tambrix.exe wrote $profile_store in the profile"

# On a console (Wine's, on a terminal of its own), as a user types it: cmd waits for the window
# program in a command script, so tambrix-check.cmd and a script's own "tambrix.exe --check"
# print to the console before the script's next line, and ERRORLEVEL is the exit status.
# winpath FILE: FILE as Windows names it.
winpath() { "$wine_run" winepath -w "$1" 2>/dev/null; }
# on_console COMMAND...: runs COMMAND on a terminal of its own and prints what it showed, CR LF
# as LF; with "raw" first, the terminal's escapes kept.
on_console() {
    local raw=
    [[ $1 == raw ]] && { raw=1; shift; }
    local shown
    shown=$(script -qec "$(printf '%q ' "$wine_run" "$@")" /dev/null </dev/null | tr -d '\r') ||
        true
    if [[ -n $raw ]]; then
        printf '%s\n' "$shown"
    else
        sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' <<<"$shown"
    fi
}
printf '@call %%1 %%2\r\n@echo after tambrix-check: %%ERRORLEVEL%%\r\n@%%3 --check %%4\r\n@echo after tambrix.exe: %%ERRORLEVEL%%\r\n' \
    >"$check/checks.cmd"
shown=$(cd "$check" && on_console cmd /c checks.cmd "$(winpath "$unpacked/tambrix-check.cmd")" \
    "$(winpath "$maps/пример.vmf")" "$(winpath "$unpacked/tambrix.exe")" missing.vmf)
if [[ $shown == *"WeaponSpawns - 3"*"ItemSpawns - 2"*"пример.vmf"*"after tambrix-check: 0"*"could not be opened"*"after tambrix.exe: 1"* ]]; then
    echo "on a console, tambrix-check.cmd and a script's tambrix.exe --check print before the script goes on"
else
    fail "on a console, the script running tambrix-check.cmd and tambrix.exe --check showed: $shown"
fi

# A copy that can write nothing beside itself (its settings read-only, a folder where its
# tambrix.ini would go): it still opens the map, and its shipped appinfo.ini stays as it was.
locked="$folder/Только чтение"
cp -r "$unpacked" "$locked"
rm -f "$locked/tambrix.ini"
mkdir "$locked/tambrix.ini"
chmod a-w "$locked/appinfo.ini"
if shown=$(cd "$maps" && "$wine_run" "$locked/tambrix.exe" --check пример.vmf 2>&1) &&
    [[ $shown == *"WeaponSpawns - 3"* ]] && cmp -s "$locked/appinfo.ini" examples/appinfo.ini &&
    [[ -d $locked/tambrix.ini && -z $(ls -A "$locked/tambrix.ini") ]]; then
    echo "a copy that can write nothing opened the map and left appinfo.ini as shipped"
else
    fail "the copy that can write nothing printed: $shown"
fi
chmod -R u+w "$locked"

# The window program as a user has it, on a virtual display of its own: the example map opened
# from the command line, one delay moved with the keys. The copy of that edit lands in recovery
# beside the program within seconds, naming the map by its full path, and nothing of it lands in
# the profile; killed, and started again on the same map, the program offers it back.
# Wine draws the windows of a prefix through the desktop that its first window program started,
# and that of the tests (offscreen, no display) draws nowhere: its Wine server ends here, so
# that the next program starts the desktop again on the virtual display.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
display_file=$check/display
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
window=
trap 'kill -9 $window 2>/dev/null || true; kill $xvfb ${wm:-} 2>/dev/null || true; rm -rf "$check"' EXIT
# wait_for SECONDS COMMAND...: true once COMMAND is, false when the time is up.
wait_for() {
    local tries=$(($1 * 5)) i
    shift
    for ((i = 0; i < tries; i++)); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}
wait_for 20 test -s "$display_file" || fail "Xvfb gave no display"
display=:$(head -n 1 "$display_file")
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
wait_for 20 env DISPLAY="$display" xdotool get_desktop >/dev/null 2>&1 || fail "openbox did not start"
shown_windows() { # at least N windows of the program shown
    (($(DISPLAY=$display xdotool search --onlyvisible --name '^Tambrix Beta$' 2>/dev/null |
        wc -l) >= $1))
}
offer_closed() { ! shown_windows 2; }
start_window() {
    (cd "$maps" && DISPLAY=$display exec "$wine_run" "$unpacked/tambrix.exe" пример.vmf \
        >/dev/null 2>&1) &
    window=$!
}
copies=$unpacked/recovery
start_window
if wait_for 90 shown_windows 1; then
    main=$(DISPLAY=$display xdotool search --onlyvisible --name '^Tambrix Beta$' | head -n 1)
    # The weapon list has the focus: the next entry, then its delay bar, two steps up.
    DISPLAY=$display xdotool windowactivate --sync "$main" key --delay 150 Down Tab Tab Right Right
    if wait_for 30 compgen -G "$copies/*.recovery" >/dev/null; then
        copy=$(compgen -G "$copies/*.recovery" | head -n 1)
        if grep -qa '^//map .*\\Карта\\пример\.vmf' "$copy" && grep -qa 'delay  "3.0"' "$copy"; then
            echo "the edit's copy is kept beside the programs: recovery/${copy##*/}"
        else
            fail "the copy of the edit, $copy, lacks the map's path or the edited delay"
        fi
    else
        fail "tambrix.exe kept no copy of an edit in $copies"
    fi
    if grep -q 'recentMaps=.*vmf' "$unpacked/tambrix.ini" 2>/dev/null; then
        echo "recent maps kept beside the programs: $(grep 'recentMaps=' "$unpacked/tambrix.ini")"
    else
        fail "tambrix.exe kept no recent map in $unpacked/tambrix.ini"
    fi
    in_profile=$(find "$WINEPREFIX/drive_c/users" -ipath '*/tambrix/recovery*' 2>/dev/null)
    [[ -z $in_profile ]] || fail "tambrix.exe kept copies of edits in the profile: $in_profile"
    kill -9 "$window" 2>/dev/null || true
    wait "$window" 2>/dev/null || true
    start_window
    if wait_for 90 shown_windows 2; then
        DISPLAY=$display xdotool key Return # Restore, the offer's default button
        if wait_for 20 offer_closed; then
            echo "killed and started again, tambrix.exe offered the edit back and took Restore"
        else
            fail "the offer of the edit's copy stayed open after Restore"
        fi
    else
        fail "killed and started again, tambrix.exe offered no copy of its edit"
    fi
    kill -9 "$window" 2>/dev/null || true
    wait "$window" 2>/dev/null || true
else
    fail "tambrix.exe showed no window on display $display"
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
# A saved loadout whose name is not ASCII, read back with --from; one of its spawn points is
# gone from the map, so that check has something to report.
(cd "$maps" && "$linux_cli" loadout пример.vmf --set weapon_spawn_hall=weapon_beta@7 \
    --set weapon_spawn_bridge=weapon_alpha@9 --color=never |
    sed 's/weapon_spawn_hall/weapon_spawn_gone/' >"Zoë загрузка 🗺.txt")
compare "loadout --from a loadout named outside ASCII" loadout пример.vmf \
    --from "Zoë загрузка 🗺.txt" --color=never
compare "check --from a loadout named outside ASCII" check пример.vmf --from "Zoë загрузка 🗺.txt"
(cd "$maps" && "$wine_run" "$unpacked/tambrix-cli.exe" loadout Zoë.bsp -o "Выход Zoë.txt")
(cd "$maps" && "$linux_cli" loadout Zoë.bsp -o linux.txt)
if cmp -s "$maps/Выход Zoë.txt" "$maps/linux.txt"; then
    echo "same bytes as Linux: tambrix-cli loadout -o into a file named outside ASCII"
else
    fail "tambrix-cli.exe loadout -o into a file named outside ASCII differs from Linux"
fi
# On a console, a loadout shows its Windows-1252 names as scan does; Wine's console takes the
# flag for escape processing, so auto colours there.
printf 'entity\n{\n"classname" "qm_weaponspawner"\n"uniquename" "wpn_caf\xE9"\neditor\n{\n}\n}\n' \
    >"$maps/café.vmf"
shown=$(cd "$maps" && on_console "$unpacked/tambrix-cli.exe" loadout café.vmf --color=never)
if [[ $shown == *$'\n            wpn_café\n'* ]]; then
    echo "on a console: tambrix-cli loadout shows wpn_café"
else
    fail "on a console, tambrix-cli loadout --color=never showed: $shown"
fi
shown=$(cd "$maps" && on_console raw "$unpacked/tambrix-cli.exe" loadout café.vmf)
if [[ $shown == *$'\e[38;2;'* && $shown == *"wpn_café"* ]]; then
    echo "on a console: tambrix-cli loadout --color=auto colours where escapes are turned on"
else
    fail "on a console, tambrix-cli loadout --color=auto showed: $shown"
fi
TAMBRIX_LINUX_CLI=$linux_cli TAMBRIX_WINDOWS_CLI=$unpacked/tambrix-cli.exe \
    bash scripts/windows-golden.sh || fail "the golden cases with the zip's tambrix-cli.exe"

if ((failures > 0)); then
    echo "windows.sh: $failures checks of the unpacked zip failed" >&2
    exit 1
fi
echo "windows.sh: $zip is ready"
