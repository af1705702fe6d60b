#!/usr/bin/env bash
# Draws the README's pictures under a virtual display: the main window with the example map open,
# its Map Overview, and the output window with its loadout, into docs/images/.
#
#   bash scripts/screenshots.sh [map]        (BUILD_DIR picks the build folder, default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build/default}
map=${1:-examples/quillmere_example.vmf}

if [[ ! -x "$build_dir/bin/tambrix-screenshots" ]]; then
    cmake --preset default -B "$build_dir"
    cmake --build "$build_dir" --target tambrix-screenshots
fi
mkdir -p docs/images
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build_dir/bin/tambrix-screenshots" "$map" examples/appinfo.ini docs/images
