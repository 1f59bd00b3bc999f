#!/usr/bin/env bash
# clang-tidy's checks of .clang-tidy over every source and test file of the g++ build (its
# compile_commands.json): any finding fails the stage.
set -euo pipefail
source .ci/lib.sh
ensure_commands clang-tidy:clang-tidy run-clang-tidy:clang-tidy

build=$(realpath "${VERDANIX_BUILD:-$VERDANIX_BUILD_ROOT/g++}")
[[ -f $build/compile_commands.json ]] || { echo "FAIL: no $build/compile_commands.json" >&2; exit 1; }
jobs=$(nproc)
((jobs > 4)) && jobs=4
log=$(mktemp "${TMPDIR:-/tmp}/verdanix-tidy.XXXXXX")
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy -quiet -j "$jobs" -p "$build" "$PWD/src/" "$PWD/tests/" >"$log" 2>&1; then
  grep -E 'warning:|error:' "$log" >&2 || cat "$log" >&2
  echo "FAIL: clang-tidy" >&2
  exit 1
fi
echo "ok: clang-tidy"
