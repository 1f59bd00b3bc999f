#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ (outside the tree) and runs each for a bounded time
# from its seed corpus (copied, so the tree stays as it is). Any crash, sanitizer report or
# broken property fails the stage. Prints the executions each target made.
set -euo pipefail
source .ci/lib.sh
ensure_commands cmake:cmake make:make clang++:clang
ensure_packages libclang-rt-dev

seconds=${VERDANIX_FUZZ_SECONDS:-15}
build="$VERDANIX_BUILD_ROOT/fuzz"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVERDANIX_FUZZ=ON -DVERDANIX_TESTS=OFF -DVERDANIX_WERROR=ON
cmake --build "$build" -j "$(nproc)" --target fuzz_line_decoder fuzz_key_decoder \
  fuzz_line_editor fuzz_name_rules fuzz_disk_image fuzz_disk_arguments fuzz_archives fuzz_tokeniser \
  fuzz_lossless_listing fuzz_put fuzz_integer_basic fuzz_inflate

work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# A disk image input may hold a whole 140 KB image and more (a WOZ or gzip file of up to
# 256 KB, which may claim far more); any input slower than its time limit is a finding. A put
# recipe makes its disk from at most 64 changes.
# An Integer BASIC input is at most a DOS file's 64 KB and its length word; each must end
# in well under a second, and its walk is simple enough for a short run. A deflate stream
# of 64 KB covers every block kind, and any bytes inflate in well under five seconds.
declare -A max_len=([fuzz_line_decoder]=32750 [fuzz_disk_image]=262144 [fuzz_archives]=262144
  [fuzz_put]=258 [fuzz_integer_basic]=65538 [fuzz_inflate]=65536)
declare -A time_limit=([fuzz_disk_image]=5 [fuzz_archives]=5 [fuzz_integer_basic]=2
  [fuzz_inflate]=5)
declare -A total_time=([fuzz_integer_basic]=$((seconds < 10 ? seconds : 10)))
failed=0
summary=()
for target in fuzz_line_decoder fuzz_key_decoder fuzz_line_editor fuzz_name_rules fuzz_disk_image \
  fuzz_disk_arguments fuzz_archives fuzz_tokeniser fuzz_lossless_listing fuzz_put \
  fuzz_integer_basic fuzz_inflate; do
  corpus=$work/$target/corpus
  mkdir -p "$corpus" "$work/$target/artifacts"
  cp fuzz/corpus/$target/* "$corpus/"
  options=(-max_total_time="${total_time[$target]:-$seconds}" -print_final_stats=1 -timeout="${time_limit[$target]:-10}"
    -rss_limit_mb=2048
    -artifact_prefix="$work/$target/artifacts/")
  if [[ -n "${max_len[$target]:-}" ]]; then
    options+=(-max_len="${max_len[$target]}")
  fi
  status=0
  "$build/fuzz/$target" "${options[@]}" "$corpus" >"$work/$target/log" 2>&1 </dev/null || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target/log")
  if ((status != 0)); then
    tail -n 60 "$work/$target/log" >&2
    shopt -s nullglob
    for artifact in "$work/$target/artifacts"/*; do
      echo "input that failed ($artifact):" >&2
      od -A d -t x1 "$artifact" | head -n 40 >&2
    done
    echo "FAIL: $target (status $status)" >&2
    failed=1
  fi
  summary+=("$(printf '%-18s %10s executions in %ss' "$target" "${runs:-?}" \
    "${total_time[$target]:-$seconds}")")
done
printf '%s\n' "${summary[@]}"
exit "$failed"
