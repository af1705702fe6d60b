#!/usr/bin/env bash
# Counts the instructions that one call of each figure whose work must grow linearly takes, at
# sizes ten times apart, and judges the growth: at most 10.5 × for each 10 × step of spawn points.
# Instructions are the program's own work, whatever the machine's memory and its other load do
# to the clock, so the verdicts are the same in every run.
#
#   bash scripts/callgrind.sh [--no-build] [FIGURE...]
#
# FIGURE is one of LoadoutColourRuns, BuildLoadoutText, ImportLoadout, OpenVmf, OpenBsp (all of
# them when none is given). Each size of each figure runs tambrix-bench under
# `valgrind --tool=callgrind`, filtered to that one benchmark, with collection switched on only
# inside the function measured; the instructions collected, divided by the calls of that function,
# give the instructions per call. The readers are measured on the editor and compiled maps of 20
# and 200 MB (500 and 5,000 spawn points).
# Environment: TAMBRIX_BENCH_BUILD (build folder, default build/release), TAMBRIX_BENCH_MAPS (map
# folder), TAMBRIX_BENCH_CORES (CPU list for taskset), TAMBRIX_BENCH_STRICT=1 (exit with 1 when a
# figure misses its goal).
# Prints a Markdown table; keeps it in instructions-report.md in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TAMBRIX_BENCH_BUILD:-build/release}
if [[ "${1:-}" == "--no-build" ]]; then
    shift
else
    cmake --preset release -B "$build" >/dev/null
    cmake --build "$build" --target tambrix-mapgen tambrix-bench
fi
if ! command -v valgrind >/dev/null; then
    echo "callgrind.sh: valgrind is not installed (see scripts/install-deps.sh)" >&2
    exit 2
fi
maps=${TAMBRIX_BENCH_MAPS:-$build/bench-maps}
pin=()
if [[ -n "${TAMBRIX_BENCH_CORES:-}" ]]; then
    pin=(taskset -c "$TAMBRIX_BENCH_CORES")
fi
limit=10.5

# name | benchmark prefix | function measured (its name up to the parameters) | sizes
figures=(
    "LoadoutColourRuns|BM_LoadoutColourRuns_|tambrix::loadout::LoadoutColourRuns(|1000 10000 100000"
    "BuildLoadoutText|BM_BuildLoadoutText_|tambrix::loadout::BuildLoadoutText[abi:cxx11](|1000 10000 100000"
    "ImportLoadout|BM_ImportLoadout_|tambrix::loadout::ImportLoadoutText(|1000 10000 100000"
    "OpenVmf|BM_OpenVmf_|tambrix::readers::OpenVmf(|20MB 200MB"
    "OpenBsp|BM_OpenBsp_|tambrix::readers::OpenBsp(|20MB 200MB"
)
wanted=("$@")

"${pin[@]}" "$build/bin/tambrix-mapgen" --folder "$maps" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions per call of the function whose name starts with $2 in callgrind's output file $1.
per_call() {
    awk -v prefix="$2" '
        function id_of(text) { return substr(text, 2, index(text, ")") - 2) }
        /^c?fn=\(/ {
            spec = substr($0, index($0, "=") + 1)
            id = id_of(spec)
            name = substr(spec, index(spec, ")") + 2)
            if (name != "") names[id] = name
            if (substr($0, 1, 3) == "cfn") callee = id
            next
        }
        /^calls=/ {
            split(substr($0, 7), count, " ")
            if (index(names[callee], prefix) == 1) calls += count[1]
            next
        }
        /^totals:/ { total = $2 }
        END {
            if (calls == 0) { print "none"; exit }
            printf "%.0f\n", total / calls
        }' "$1"
}

report="$build/instructions-report.md"
status=0
{
    echo "| Figure | Sizes | Instructions per call | Growth per 10 × step | Goal | Met |"
    echo "|---|---|---:|---:|---|---|"
} >"$report"
for entry in "${figures[@]}"; do
    IFS='|' read -r name prefix function sizes <<<"$entry"
    if ((${#wanted[@]} > 0)) && [[ ! " ${wanted[*]} " == *" $name "* ]]; then
        continue
    fi
    counts=()
    labels=()
    for size in $sizes; do
        out="$work/$name-$size.out"
        sizeArgs=()
        [[ "$size" == *MB ]] && sizeArgs=(--sizes="${size%MB}")
        if ! "${pin[@]}" valgrind --tool=callgrind --callgrind-out-file="$out" \
            --toggle-collect="${function}*" \
            "$build/bin/tambrix-bench" --maps="$maps" "${sizeArgs[@]}" \
            --benchmark_filter="^$prefix$size/" >"$work/$name-$size.log" 2>&1; then
            echo "callgrind.sh: $prefix$size failed; its output:" >&2
            cat "$work/$name-$size.log" >&2
            exit 2
        fi
        if grep -q "ERROR OCCURRED" "$work/$name-$size.log"; then
            echo "callgrind.sh: $prefix$size reported an error:" >&2
            grep "ERROR OCCURRED" "$work/$name-$size.log" >&2
            exit 2
        fi
        count=$(per_call "$out" "$function")
        if [[ "$count" == none ]]; then
            echo "callgrind.sh: $prefix$size never called $function" >&2
            exit 2
        fi
        counts+=("$count")
        labels+=("$(awk -v n="$count" 'BEGIN { printf "%.3g M", n / 1e6 }')")
    done
    steps=()
    met=yes
    for ((i = 1; i < ${#counts[@]}; ++i)); do
        growth=$(awk -v a="${counts[i]}" -v b="${counts[i - 1]}" 'BEGIN { printf "%.2f", a / b }')
        steps+=("$growth ×")
        if awk -v g="$growth" -v l="$limit" 'BEGIN { exit !(g > l) }'; then
            met="**no**"
            status=1
        fi
    done
    joined_sizes=$(printf '%s → ' $sizes)
    joined_labels=$(printf '%s → ' "${labels[@]}")
    joined_steps=$(printf '%s, ' "${steps[@]}")
    echo "| \`$name\` | ${joined_sizes% → } | ${joined_labels% → } | ${joined_steps%, } |" \
        "≤ $limit × | $met |" >>"$report"
done
cat "$report"
echo
if ((status != 0)); then
    echo "Some figures grow faster than their size."
    [[ "${TAMBRIX_BENCH_STRICT:-0}" == 1 ]] || status=0
else
    echo "Every figure grows at most $limit × per 10 × step."
fi
exit "$status"
