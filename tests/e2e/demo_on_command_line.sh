#!/usr/bin/env bash
# The bundled example named on the command line, in a real 80x25 terminal:
# the final screen row by row, the listing byte for byte, exit status 0, and
# nothing on the standard streams.
# Usage: demo_on_command_line.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"

cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"
start_pane DEMO.BAS
expect_status 0
expect_screen "$SOURCE_DIR/tests/e2e/golden/demo_final.screen"
# The shell prompt follows on the row after "DONE".
expect_cursor 12 1
expect_same_file "$WORK/DEMO.axl" "$SOURCE_DIR/examples/DEMO.expected.axl"
expect_quiet
echo "ok: demo on the command line"
