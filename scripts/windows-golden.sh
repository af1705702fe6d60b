#!/usr/bin/env bash
# Runs every golden case (tests/data/golden) through the Linux tambrix-cli and, under Wine,
# through the cross-built tambrix-cli.exe, and fails unless both give the same bytes: standard
# output, standard error, exit code, and for a loadout the file written with -o.
# Needs build/default and build/mingw built (scripts/test.sh builds both); TAMBRIX_LINUX_CLI and
# TAMBRIX_WINDOWS_CLI name other programs to compare (scripts/windows.sh: the zip's).
set -euo pipefail
cd "$(dirname "$0")/.."

linux=${TAMBRIX_LINUX_CLI:-build/default/bin/tambrix-cli}
windows=${TAMBRIX_WINDOWS_CLI:-build/mingw/bin/tambrix-cli.exe}
cache=${TAMBRIX_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tambrix-mingw}
export WINEPREFIX="$cache/wine"
for program in "$linux" "$windows"; do
    if [[ ! -x $program && ! -f $program ]]; then
        echo "windows-golden.sh: $program is not built" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME PROGRAM... : runs one side of a case, keeping its streams and exit code under $work.
run() {
    local side=$1
    shift
    local code=0
    "$@" >"$work/$side.out" 2>"$work/$side.err" || code=$?
    echo "$code" >"$work/$side.code"
}

failed=0
cases=0
for folder in tests/data/golden/*/; do
    name=$(basename "$folder")
    map="$folder/map.vmf"
    [[ -f "$folder/map.bsp" ]] && map="$folder/map.bsp"
    mapfile -t lines <"$folder/args.txt"
    lines=("${lines[@]//\{case\}/${folder%/}}") # "{case}" stands for the case's folder
    args=("${lines[0]}" "$map" --settings "$folder/appinfo.ini" "${lines[@]:1}")
    variants=(plain)
    [[ ${lines[0]} == loadout ]] && variants+=(file)
    for variant in "${variants[@]}"; do
        extra=()
        if [[ $variant == file ]]; then
            extra=(-o "$work/linux.file")
        fi
        run linux "$linux" "${args[@]}" "${extra[@]}"
        if [[ $variant == file ]]; then
            extra=(-o "$work/windows.file")
        fi
        run windows cmake/toolchains/wine-run.sh "$windows" "${args[@]}" "${extra[@]}"
        cases=$((cases + 1))
        for part in out err code $([[ $variant == file ]] && echo file); do
            if ! cmp -s "$work/linux.$part" "$work/windows.$part"; then
                echo "golden case $name ($variant): tambrix-cli.exe differs from Linux in $part" >&2
                diff <(od -c "$work/linux.$part") <(od -c "$work/windows.$part") | head -n 20 >&2 || true
                failed=1
            fi
        done
        rm -f "$work"/linux.* "$work"/windows.*
    done
done
if ((failed)); then
    exit 1
fi
echo "golden cases: tambrix-cli.exe under Wine gives the Linux bytes in all $cases runs"
