#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build for the given number of seconds (default 20), each on
# a scratch copy of its seed corpus. Fails when a target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
bin=build/fuzz/bin
shopt -s nullglob
targets=("$bin"/fuzz_*)
if ((${#targets[@]} == 0)); then
    echo "no fuzz targets built"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
    name=$(basename "$target")
    corpus="$work/$name"
    mkdir -p "$corpus"
    bash scripts/fuzz-seeds.sh "$name" "$corpus"
    echo "-- $name"
    "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
        "$corpus" 2>"$work/$name.log" || { tail -n 60 "$work/$name.log"; exit 1; }
    grep -E 'stat::number_of_executed_units|Done' "$work/$name.log" || true
done
