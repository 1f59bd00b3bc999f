#!/usr/bin/env bash
# The tree has one .clang-format; every C++ file follows it.
set -euo pipefail
source_dir=$1
cd "$source_dir"
mapfile -t files < <(find src tests fuzz bench -name '*.cc' -o -name '*.h' | sort)
clang-format --dry-run -Werror "${files[@]}"
echo "${#files[@]} files formatted"
