#!/usr/bin/env bash
# The program's own inflater where zlib is found too (-DVERDANIX_OWN_INFLATE=ON: as a build
# with no zlib, or the browser's, reads deflate): one more build, which must link no zlib,
# running only the tests of what inflates (the inflater, gzip images, zip and NuFX
# archives, the collections of them). The inflater's fuzzer runs in the fuzz stage, where
# every build has the inflater.
set -euo pipefail
source .ci/lib.sh
ensure_commands cmake:cmake make:make g++:g++ gzip:gzip zip:zip unzip:unzip nulib2:nulib2
ensure_packages libgtest-dev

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
trap 'rm -f "$log"' EXIT
status=0
(cd "$build" && ctest -j "$(nproc)" --output-on-failure --timeout 120 \
  -R 'Gzip|gzip|Inflat|Deflate|Checksums|Zip|Nufx|BinaryTwo|OpenArchive|FileVolume|disk\.collections|disk\.integer_archives|disk\.memory_bounds|disk\.standard_input') \
  2>&1 | tee "$log" || status=1
grep -q ' 0 tests failed out of' "$log" || status=1
echo "skipped: $(ctest_skips "$log")"
((status == 0)) || { echo "FAIL: the own-inflate build's tests" >&2; exit 1; }
