#!/usr/bin/env bash
# fuzz-seeds.sh TARGET DIR: copies the seed inputs of a fuzz target into DIR.
#
# TARGET is the target's name with or without the "fuzz_" of its executable (vmf_reader,
# bsp_reader, map_geometry, settings, colour_runs, set_argument, loadout_reader). Seeds come from the target's
# own fuzz/<target>/seeds/, from examples/, from the golden cases under tests/data/golden/, and for the
# map readers from the real maps beside the project (../shared/maps/real), which are read where
# they lie and skipped when that folder is absent.
set -euo pipefail
target=${1#fuzz_}
dir=$2
root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel 2>/dev/null || (cd "$(dirname "$0")/.." && pwd))
real="$root/../shared/maps/real"
golden="$root/tests/data/golden"
mkdir -p "$dir"
shopt -s nullglob

# copy PREFIX FILES...: copies each file into DIR under a name that keeps seeds apart.
copy() {
    local prefix=$1
    shift
    local file
    for file in "$@"; do
        cp "$file" "$dir/$prefix$(basename "$(dirname "$file")")-$(basename "$file")"
    done
}

# The entity lump of a compiled map (lump 0 of the table that starts at byte 8), when the table
# entry lies inside the file: the plain entity text, or a compressed lump beginning with "LZMA".
entity_lump() {
    local file=$1 out=$2 offset length size
    read -r offset length < <(od -An -t d4 -j 8 -N 8 "$file")
    size=$(stat -c %s "$file")
    if ((offset > 0 && length > 0 && offset + length <= size)); then
        dd if="$file" of="$out" bs=64K iflag=skip_bytes,count_bytes skip="$offset" \
            count="$length" status=none
    fi
}

case $target in
vmf_reader)
    copy "" "$root"/fuzz/vmf_reader/seeds/*
    copy "" "$root"/examples/*.vmf "$golden"/*/*.vmf
    if [[ -d $real ]]; then
        copy real- "$real"/*.vmf
    fi
    ;;
bsp_reader)
    copy "" "$root"/fuzz/bsp_reader/seeds/*
    maps=("$root"/examples/*.bsp "$golden"/*/*.bsp)
    if [[ -d $real ]]; then
        maps+=("$real"/*.bsp)
    fi
    copy "" "${maps[@]}"
    for map in "${maps[@]}"; do
        entity_lump "$map" "$dir/lump0-$(basename "$(dirname "$map")")-$(basename "$map")"
    done
    ;;
map_geometry)
    # Editor and compiled maps alike: the target reads every input both ways.
    copy "" "$root"/fuzz/map_geometry/seeds/* "$root"/examples/*.vmf "$root"/examples/*.bsp \
        "$golden"/*/map.vmf "$golden"/*/map.bsp
    if [[ -d $real ]]; then
        copy real- "$real"/*.vmf "$real"/*.bsp
    fi
    ;;
settings)
    copy "" "$root"/fuzz/settings/seeds/* "$root"/examples/appinfo.ini "$golden"/*/appinfo.ini
    ;;
colour_runs)
    copy "" "$root"/fuzz/colour_runs/seeds/* "$golden"/*/expected.txt
    # One loadout text of more than 32,767 characters, so runs start far into a long text.
    texts=("$golden"/*/expected.txt)
    if ((${#texts[@]} > 0)); then
        for _ in $(seq 80); do cat "${texts[0]}"; done >"$dir/long-loadout.txt"
    fi
    ;;
loadout_reader)
    # Hand-edited and broken loadouts, and every loadout text the golden cases print.
    copy "" "$root"/fuzz/loadout_reader/seeds/* "$golden"/*/expected.txt
    ;;
set_argument)
    copy "" "$root"/fuzz/set_argument/seeds/*
    # Every --set value of the golden command lines (one argument a line, the value after --set).
    n=0
    for args in "$golden"/*/args.txt; do
        while IFS= read -r value; do
            printf '%s' "$value" >"$dir/golden-$n.txt"
            n=$((n + 1))
        done < <(awk 'previous == "--set" { print } { previous = $0 }' "$args")
    done
    ;;
*)
    echo "fuzz-seeds.sh: no seeds for the target \"$1\"" >&2
    exit 2
    ;;
esac
