#!/bin/bash
# Builds the page that runs Verdanix in a browser and puts it into DIR:
#
#   bash scripts/build-web.sh DIR
#
# DIR then holds index.html and everything it loads (verdanix.js, style.css and
# verdanix-module.js, the WebAssembly module inside it); open DIR/index.html from any web
# server, or straight from the file where the browser allows it. Installs Emscripten with
# apt-get when emcc is missing (as .ci/run installs what it needs), builds in a folder
# outside the source tree ($VERDANIX_WEB_BUILD, else one under $TMPDIR or /tmp), and ends
# by printing the page's weight: the module and the scripts, gzipped.
set -euo pipefail

if (($# != 1)); then
  echo "usage: bash scripts/build-web.sh DIR" >&2
  exit 2
fi
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dist="$1"
# shellcheck source=../.ci/lib.sh
source "$source_dir/.ci/lib.sh"
ensure_commands emcc:emscripten cmake:cmake make:make gzip:gzip

# Debian's Emscripten finds its JavaScript tools (acorn ...) among Debian's Node modules;
# a Node.js not from Debian does not look there by itself.
if [[ -d /usr/share/nodejs ]]; then
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
fi

build="${VERDANIX_WEB_BUILD:-${TMPDIR:-/tmp}/verdanix-web-$(printf '%s' "$source_dir" | cksum | cut -d' ' -f1)}"
# -Os rather than -Oz: measured in Chromium on a zip of 590 disks, -Oz saves 1% of the
# weight and takes twice as long to catalogue (170 ms against 85 ms); -O2 is 40% heavier.
emcmake cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_CXX_FLAGS_MINSIZEREL="-Os -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS_MINSIZEREL="-Os" \
  -DVERDANIX_TESTS=OFF -DVERDANIX_WERROR=ON >/dev/null
cmake --build "$build" -j "${VERDANIX_JOBS:-4}" --target verdanix_page

mkdir -p "$dist"
cp "$build"/page/index.html "$build"/page/verdanix.js "$build"/page/style.css \
  "$build"/page/verdanix-module.js "$dist"/

weight=0
for file in verdanix-module.js verdanix.js; do
  weight=$((weight + $(gzip -9 -c "$dist/$file" | wc -c)))
done
echo "The page is in $dist: open $dist/index.html"
echo "Weight (module and scripts, gzipped): $((weight / 1024)) KB ($weight bytes)"
