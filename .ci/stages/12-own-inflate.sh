#!/usr/bin/env bash
# The program's own inflater where zlib is found too (-DVERDANIX_OWN_INFLATE=ON: as a build
# with no zlib, or the browser's, reads deflate): one more build, which must link no zlib,
# running only the tests of what inflates (the inflater, gzip images, zip and NuFX
# archives, the collections of them). Then the inflater's fuzzer, briefly, from its seeds.
set -euo pipefail
source .ci/lib.sh
ensure_commands cmake:cmake make:make g++:g++ clang++:clang gzip:gzip zip:zip unzip:unzip \
  nulib2:nulib2
ensure_packages libgtest-dev libclang-rt-dev

build="$VERDANIX_BUILD_ROOT/own-inflate"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ -DVERDANIX_WERROR=ON \
  -DVERDANIX_OWN_INFLATE=ON
# Only what the tests below run.
cmake --build "$build" -j "$(nproc)" --target verdanix-disk make_test_images disk_image_tests \
  disk_archive_tests disk_cli_tests
if ldd "$build/verdanix-disk" | grep -q 'libz\.'; then
  echo "FAIL: the own-inflate build links zlib" >&2
  exit 1
fi

log=$(mktemp)
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-inflate-fuzz.XXXXXX")
trap 'rm -rf "$log" "$work"' EXIT
status=0
(cd "$build" && ctest -j "$(nproc)" --output-on-failure --timeout 120 \
  -R 'Gzip|gzip|Inflat|Deflate|Checksums|Zip|Nufx|BinaryTwo|OpenArchive|FileVolume|disk\.collections|disk\.integer_archives|disk\.memory_bounds|disk\.standard_input') \
  2>&1 | tee "$log" || status=1
grep -q ' 0 tests failed out of' "$log" || status=1
echo "skipped: $(ctest_skips "$log")"
((status == 0)) || { echo "FAIL: the own-inflate build's tests" >&2; exit 1; }

# The inflater's fuzzer, in the fuzz stage's build (made here if that stage has not run).
seconds=${VERDANIX_FUZZ_SECONDS:-15}
fuzz_build="$VERDANIX_BUILD_ROOT/fuzz"
cmake -S . -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVERDANIX_FUZZ=ON -DVERDANIX_TESTS=OFF -DVERDANIX_WERROR=ON >/dev/null
cmake --build "$fuzz_build" -j "$(nproc)" --target fuzz_inflate
mkdir -p "$work/corpus" "$work/artifacts"
cp fuzz/corpus/fuzz_inflate/* "$work/corpus/"
status=0
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$fuzz_build/fuzz/fuzz_inflate" -max_total_time="$seconds" -print_final_stats=1 -timeout=5 \
  -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$work/artifacts/" "$work/corpus" \
  >"$work/log" 2>&1 </dev/null || status=$?
if ((status != 0)); then
  tail -n 60 "$work/log" >&2
  shopt -s nullglob
  for artifact in "$work/artifacts"/*; do
    echo "input that failed ($artifact):" >&2
    od -A d -t x1 "$artifact" | head -n 40 >&2
  done
  echo "FAIL: fuzz_inflate (status $status)" >&2
  exit 1
fi
printf '%-18s %10s executions in %ss\n' fuzz_inflate \
  "$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")" "$seconds"
