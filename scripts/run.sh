#!/usr/bin/env bash
# Installs what is missing, builds the program, and starts Tambrix on the bundled appinfo.ini.
# Only the program and what it links are built, so the window comes up without waiting for the
# tests and benchmarks; scripts/test.sh builds those.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default --target tambrix
exec ./build/default/bin/tambrix "$@"
