#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tambrix on the bundled appinfo.ini.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
exec ./build/default/bin/tambrix "$@"
