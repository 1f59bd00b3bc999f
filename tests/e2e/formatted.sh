#!/usr/bin/env bash
# The tree has one .clang-format; every C++ file follows it.
set -euo pipefail
source_dir=$1
cd "$source_dir"
# Another formatter version lays some constructs out differently: the check is
# made only with the version the tree was formatted with.
wanted=14
version=$(clang-format --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [[ "$version" != "$wanted" ]]; then
  echo "skipped: clang-format $wanted is needed, found ${version:-none}"
  exit 77
fi
mapfile -t files < <(find src tests fuzz bench -name '*.cc' -o -name '*.h' | sort)
clang-format --dry-run -Werror "${files[@]}"
echo "${#files[@]} files formatted"
