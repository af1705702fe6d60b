#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the developer build, the same tests under
# the address and undefined-behaviour sanitizers, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

export QT_QPA_PLATFORM=offscreen
fuzz_seconds=${TAMBRIX_FUZZ_SECONDS:-20}

bash scripts/install-deps.sh

echo "== developer build"
cmake --preset default
cmake --build --preset default
ctest --preset default

echo "== sanitizer build"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan

echo "== fuzz targets, ${fuzz_seconds} s each"
cmake --preset fuzz
cmake --build --preset fuzz
bash scripts/fuzz.sh "$fuzz_seconds"
