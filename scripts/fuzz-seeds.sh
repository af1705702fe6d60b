#!/usr/bin/env bash
# fuzz-seeds.sh TARGET DIR: copies the seed inputs of a fuzz target into DIR.
set -euo pipefail
target=$1
dir=$2
mkdir -p "$dir"
