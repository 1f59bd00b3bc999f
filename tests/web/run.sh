#!/usr/bin/env bash
# The page in a real browser: builds it from this tree (scripts/build-web.sh, or takes the
# built page in VERDANIX_WEB_DIST), installs puppeteer-core from tests/web/package-lock.json
# into a cache folder outside the tree (no browser download: Debian's chromium is driven),
# makes the disks and archives it opens with this build's own programs, and runs
# browser_test.cjs, which prints the figures.
# Usage: run.sh VERDANIX VERDANIX_DISK SOURCE_DIR [CACHE_DIR]
# Exit status 77 (skipped) where chromium, node or npm is missing.
set -euo pipefail
verdanix=$(realpath "$1") disk=$(realpath "$2") source_dir=$(realpath "$3")
cache=${4:-${VERDANIX_WEB_CACHE:-${TMPDIR:-/tmp}/verdanix-web-cache}}
here=$(cd "$(dirname "$0")" && pwd)
chromium=${VERDANIX_CHROMIUM:-/usr/bin/chromium}
for command in node npm tmux zip unzip nulib2 gzip python3; do
  command -v "$command" >/dev/null || { echo "skipped: no $command here"; exit 77; }
done
[[ -x $chromium ]] || { echo "skipped: no chromium at $chromium"; exit 77; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-web.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [[ -n "${VERDANIX_WEB_DIST:-}" ]]; then
  page=$(realpath "$VERDANIX_WEB_DIST")
else
  page=$work/page
  bash "$source_dir/scripts/build-web.sh" "$page" >"$work/build-web.log" 2>&1 ||
    { cat "$work/build-web.log" >&2; echo "FAIL: scripts/build-web.sh" >&2; exit 1; }
  tail -n 3 "$work/build-web.log"
fi
[[ -f $page/index.html ]] || { echo "FAIL: no index.html in $page" >&2; exit 1; }

# The packages the lock file names, installed again only when it changes.
modules=$cache/npm
mkdir -p "$modules"
if ! cmp -s "$here/package-lock.json" "$modules/package-lock.json" || [[ ! -d $modules/node_modules ]]; then
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  (cd "$modules" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) ||
    { echo "FAIL: npm ci of puppeteer-core" >&2; exit 1; }
fi

bash "$here/make_material.sh" "$disk" "$source_dir" "$work/material"
VERDANIX_WEB_MODULES=$modules/node_modules VERDANIX_CHROMIUM=$chromium \
  node "$here/browser_test.cjs" "$page" "$work/material" "$verdanix" "$disk" "$work"
