#!/usr/bin/env bash
# The page in a real browser: builds it from this tree (scripts/build-web.sh, or takes the
# built page in VERDANIX_WEB_DIST), makes the disks and archives it opens with this build's
# own programs, and runs browser_test.cjs, which drives Debian's chromium over the DevTools
# protocol with the test's own client (cdp.cjs, over a pipe: nothing is fetched) and prints
# the figures.
# Usage: run.sh VERDANIX VERDANIX_DISK SOURCE_DIR
# Exit status 77 (skipped) where chromium, node or another tool it needs is missing.
set -euo pipefail
verdanix=$(realpath "$1") disk=$(realpath "$2") source_dir=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
chromium=${VERDANIX_CHROMIUM:-/usr/bin/chromium}
for command in node tmux zip unzip nulib2 gzip python3; do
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

bash "$here/make_material.sh" "$disk" "$source_dir" "$work/material"
VERDANIX_CHROMIUM=$chromium node "$here/browser_test.cjs" "$page" "$work/material" "$verdanix" "$disk" "$work"
