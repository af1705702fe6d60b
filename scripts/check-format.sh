#!/usr/bin/env bash
# Fails, listing the files, when a C++ source of the repository differs from what clang-format
# makes of it with the project's .clang-format. Run clang-format -i on the files it names to mend.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "check-format.sh: the files above are not formatted; run clang-format -i on them" >&2
    exit 1
fi
echo "formatting: ${#files[@]} files as clang-format writes them"
