#!/usr/bin/env bash
# fuzz.sh [SECONDS] [BIN]: runs every fuzz target of the fuzz build for SECONDS (default 20) each,
# on a scratch copy of its seed corpus (scripts/fuzz-seeds.sh) with its dictionary
# (fuzz/<target>/*.dict). BIN is the folder of the fuzz executables (default build/fuzz/bin).
# Prints each target's executions; fails, showing the report and the input, when a target finds
# a crash. Crashing inputs are kept in build/fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
bin=${2:-build/fuzz/bin}
shopt -s nullglob
targets=("$bin"/fuzz_*)
if ((${#targets[@]} == 0)); then
    echo "no fuzz targets built"
    exit 0
fi

findings=build/fuzz-findings
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
    name=$(basename "$target")
    short=${name#fuzz_}
    corpus="$work/$name"
    mkdir -p "$corpus"
    bash scripts/fuzz-seeds.sh "$name" "$corpus" || { echo "fuzz.sh: no seeds for $name" >&2; exit 1; }
    options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/$name-")
    for dict in fuzz/"$short"/*.dict; do
        options+=(-dict="$dict")
    done
    case $short in
    # Real maps run to megabytes; mutating a few hundred kilobytes of them still reaches every
    # path (positions past 32,767 included) at many more executions per second.
    vmf_reader | bsp_reader | map_geometry) options+=(-max_len=262144) ;;
    # Long enough for a loadout text past 32,767 characters.
    colour_runs) options+=(-max_len=40000) ;;
    # Loadouts of a few dozen spawn blocks, hand edits and broken ones.
    loadout_reader) options+=(-max_len=16384) ;;
    esac
    echo "-- $name"
    if ! "$target" "${options[@]}" "$corpus" 2>"$work/$name.log"; then
        tail -n 60 "$work/$name.log"
        echo "$name found a crash; the input is in $findings/"
        exit 1
    fi
    grep -E 'stat::number_of_executed_units|^Done' "$work/$name.log" || true
done
