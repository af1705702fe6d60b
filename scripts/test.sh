#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the developer build, the package (.deb and
# portable Linux archive) with its checks, the Windows cross-build of the parts without Qt with its tests under
# Wine (and tambrix-cli.exe against the Linux program on the golden cases), the same tests under
# the address and undefined-behaviour sanitizers, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

export QT_QPA_PLATFORM=offscreen
fuzz_seconds=${TAMBRIX_FUZZ_SECONDS:-20}

bash scripts/install-deps.sh

echo "== formatting"
bash scripts/check-format.sh

passed=0
skipped=0
# run_ctest PRESET: runs the preset's tests and adds its counts to the summary at the end.
run_ctest() {
    local log="build/$1/ctest-output.log"
    ctest --preset "$1" | tee "$log"
    local total
    total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    local skips
    skips=$(grep -c '(Skipped)$' "$log" || true)
    passed=$((passed + total - skips))
    skipped=$((skipped + skips))
}

echo "== developer build"
cmake --preset default
cmake --build --preset default
run_ctest default

echo "== package: .deb and portable archive, lintian, desktop entry, metainfo, programs unpacked"
bash scripts/package.sh
bash scripts/check-package.sh

echo "== Windows cross-build without Qt (MinGW-w64), its tests under Wine"
bash scripts/windows-deps.sh
cmake --preset mingw
cmake --build --preset mingw
run_ctest mingw
bash scripts/windows-golden.sh

echo "== sanitizer build"
cmake --preset asan
cmake --build --preset asan
run_ctest asan

echo "== fuzz targets, ${fuzz_seconds} s each"
cmake --preset fuzz
cmake --build --preset fuzz
bash scripts/fuzz.sh "$fuzz_seconds"

echo "== all tests of the three builds"
echo "tests: ${passed} passed, 0 failed, ${skipped} skipped"
