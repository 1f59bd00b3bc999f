#!/usr/bin/env bash
# A name that matches no file: the name and " not found" under the banner,
# exit status 1, and no file created.
# Usage: not_found.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"

cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"
start_pane NOPE.BAS
expect_status 1
[[ "$(row 3)" == "NOPE.BAS not found" ]] || fail "row 3 reads '$(row 3)'"
expect_cursor 4 1
files=$(cd "$WORK" && ls -A)
[[ "$files" == "DEMO.BAS" ]] || fail "files after the run: $files"
expect_quiet
echo "ok: not found"
