#!/usr/bin/env bash
# Times "tambrix-cli scan" as a whole process beside its floors, all in one run of hyperfine, and
# takes the peak memory of each with /usr/bin/time -v. For the 200 MB editor and compiled maps:
#   floor          tambrix-floor MAP: the file read whole into one string, one memchr pass;
#   pieces floor   tambrix-floor --pieces MAP: the same bytes in reads of 1 MiB, the same pass;
#   scan           tambrix-cli scan MAP --settings examples/appinfo.ini.
# Prints a table of medians, their ratios to both floors and the peaks, and keeps hyperfine's
# JSON in the build folder (bench-commands.json).
# Environment: TAMBRIX_BENCH_BUILD (build folder with the release programs, default
# build/release), TAMBRIX_BENCH_MAPS (map folder, default its bench-maps), TAMBRIX_BENCH_CORES
# (CPU list for taskset, e.g. "9"), TAMBRIX_BENCH_RUNS (runs of each command, default 15).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TAMBRIX_BENCH_BUILD:-build/release}
maps=${TAMBRIX_BENCH_MAPS:-$build/bench-maps}
runs=${TAMBRIX_BENCH_RUNS:-15}
pin=()
if [[ -n "${TAMBRIX_BENCH_CORES:-}" ]]; then
    pin=(taskset -c "$TAMBRIX_BENCH_CORES")
fi
for tool in hyperfine /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench-commands.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
for program in tambrix-cli tambrix-floor tambrix-mapgen; do
    [[ -x "$build/bin/$program" ]] || { echo "bench-commands.sh: build $build/bin/$program first" >&2; exit 2; }
done
"${pin[@]}" "$build/bin/tambrix-mapgen" --folder "$maps" vmf:200 bsp:200 >/dev/null

settings=examples/appinfo.ini
list=()
labels=()
for map in synthetic_vmf_200MB.vmf synthetic_bsp_200MB.bsp; do
    list+=("$build/bin/tambrix-floor $maps/$map" "$build/bin/tambrix-floor --pieces $maps/$map"
        "$build/bin/tambrix-cli scan $maps/$map --settings $settings")
    labels+=("floor $map" "pieces floor $map" "scan $map")
done
json="$build/bench-commands.json"
"${pin[@]}" hyperfine -N --warmup 2 --runs "$runs" --style none --export-json "$json" \
    "${list[@]}" >/dev/null

# Peak resident memory of each command, in MiB.
peaks=()
for command in "${list[@]}"; do
    log=$(mktemp)
    # shellcheck disable=SC2086 # the command is words on purpose
    "${pin[@]}" /usr/bin/time -v -o "$log" $command >/dev/null 2>&1 || true
    peaks+=("$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$log")")
    rm -f "$log"
done

# Medians in milliseconds, in the order of the commands.
mapfile -t medians < <(grep -o '"median": [0-9.e+-]*' "$json" | awk '{printf "%.1f\n", $2 * 1000}')
printf '| Command | Median | × floor | × pieces floor | Peak memory |\n|---|---:|---:|---:|---:|\n'
for i in "${!list[@]}"; do
    base=$((i / 3 * 3))
    awk -v label="${labels[$i]}" -v m="${medians[$i]}" -v f="${medians[$base]}" \
        -v p="${medians[$((base + 1))]}" -v peak="${peaks[$i]}" \
        'BEGIN {printf "| %s | %.1f ms | %.2f | %.2f | %s MiB |\n", label, m, m / f, m / p, peak}'
done
