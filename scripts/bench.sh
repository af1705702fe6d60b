#!/usr/bin/env bash
# Runs every benchmark of Tambrix and writes the figure table:
#   1. builds the release preset (skipped with --no-build, as the bench-all target does),
#   2. makes the synthetic maps once (kept in the build folder and reused),
#   3. runs tambrix-bench (medians of a few repetitions, floors in the same run),
#   4. measures the peak memory of "tambrix-cli scan" on the 20 and 200 MB maps, and of scan and
#      loadout on the damaged 64 MB editor maps,
#   5. writes bench-report.md into the build folder and prints it.
# Environment: TAMBRIX_BENCH_BUILD (build folder, default build/release), TAMBRIX_BENCH_MAPS (map
# folder), TAMBRIX_BENCH_CORES (CPU list for taskset, e.g. "0,1" to check the two-core budget),
# TAMBRIX_BENCH_STRICT=1 (exit with 1 when a figure misses its target).
# Extra arguments go to tambrix-bench, e.g. --benchmark_filter=OpenVmf.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TAMBRIX_BENCH_BUILD:-build/release}
if [[ "${1:-}" == "--no-build" ]]; then
    shift
else
    cmake --preset release -B "$build"
    cmake --build "$build" --target tambrix-mapgen tambrix-bench tambrix-bench-report tambrix-cli
fi
maps=${TAMBRIX_BENCH_MAPS:-$build/bench-maps}
pin=()
if [[ -n "${TAMBRIX_BENCH_CORES:-}" ]]; then
    pin=(taskset -c "$TAMBRIX_BENCH_CORES")
fi

started=$(date +%s)
"${pin[@]}" "$build/bin/tambrix-mapgen" --folder "$maps"

"${pin[@]}" "$build/bin/tambrix-bench" --maps="$maps" \
    --benchmark_out="$build/bench-results.json" --benchmark_out_format=json "$@"

memory="$build/bench-memory.txt"
: >"$memory"
for map in synthetic_vmf_20MB.vmf synthetic_vmf_200MB.vmf synthetic_bsp_20MB.bsp synthetic_bsp_200MB.bsp; do
    log="$build/bench-time-$map.txt"
    if "${pin[@]}" /usr/bin/time -v -o "$log" "$build/bin/tambrix-cli" scan "$maps/$map" \
        --settings examples/appinfo.ini >/dev/null 2>&1; then
        kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
        echo "scan_${map%.*} $kb $(stat -c %s "$maps/$map")" >>"$memory"
    else
        echo "tambrix-cli scan $map failed; see $log" >&2
    fi
done

# The damaged editor maps of 64 MB that tambrix-bench made: at most 4 × the file.
for map in worst_Stretch_64MB.vmf worst_Name_64MB.vmf worst_Words_64MB.vmf; do
    [[ -f "$maps/$map" ]] || continue
    for command in scan loadout; do
        log="$build/bench-time-$command-$map.txt"
        "${pin[@]}" /usr/bin/time -v -o "$log" "$build/bin/tambrix-cli" "$command" "$maps/$map" \
            --settings examples/appinfo.ini >/dev/null 2>&1 || true # refused as damaged: exit 2
        kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
        echo "${command}_${map%.*} $kb $(stat -c %s "$maps/$map") 4" >>"$memory"
    done
done

status=0
"$build/bin/tambrix-bench-report" "$build/bench-results.json" "$memory" >"$build/bench-report.md" || status=$?
cat "$build/bench-report.md"
echo
echo "Whole set: $(($(date +%s) - started)) s. Report: $build/bench-report.md"
if [[ "$status" -ne 0 && "${TAMBRIX_BENCH_STRICT:-0}" != 1 ]]; then
    [[ "$status" -eq 1 ]] && status=0 # a missed target is reported in the table, not as a failure
fi
exit "$status"
