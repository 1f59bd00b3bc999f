#!/usr/bin/env bash
# The browser page: built with the documented command (scripts/build-web.sh), then driven in
# headless Chromium by tests/web/run.sh against the native programs of a Release build:
# every catalog, listing and screen of disks and archives made here, paging, downloads,
# hostile files. Prints the figures (weight, first screen, a collection's catalog) with their
# goals; the weight over 300 KB fails the stage, times are printed, never judged (this
# machine is shared and noisy).
set -euo pipefail
source .ci/lib.sh
ensure_commands cmake:cmake make:make g++:g++ emcc:emscripten chromium:chromium node:nodejs \
  tmux:tmux zip:zip unzip:unzip nulib2:nulib2 gzip:gzip python3:python3
ensure_packages zlib1g-dev

build="$VERDANIX_BUILD_ROOT/web-native"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVERDANIX_TESTS=OFF -DVERDANIX_WERROR=ON
cmake --build "$build" -j "$(nproc)" --target verdanix verdanix-disk

page="$VERDANIX_BUILD_ROOT/web-page"
rm -rf "$page"
bash scripts/build-web.sh "$page"

status=0
VERDANIX_WEB_DIST="$page" bash tests/web/run.sh "$build/verdanix" "$build/verdanix-disk" . </dev/null || status=$?
if ((status == 77)); then
  echo "skipped: 1"
  exit 0
fi
((status == 0)) || { echo "FAIL: the browser test (status $status)" >&2; exit 1; }
echo "ok: the page in headless Chromium"
