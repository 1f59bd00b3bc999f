#!/usr/bin/env bash
# A terminal narrower than 80 columns gets the 40-column screen: in a
# 60-column pane the example's last page wraps at column 40 (the header's
# " to " no longer fits and moves to the next row; long lines take more rows,
# so the pages break elsewhere), and nothing is drawn right of column 40 (the
# golden screen has no longer row). A terminal smaller than the screen shows
# its top-left part: the columns and rows it lacks are kept but not drawn.
# The listing file is the same byte for byte whatever the size.
# Usage: forty_columns.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"

golden="$SOURCE_DIR/tests/e2e/golden"
cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"
# pane columns and rows, the whole screen expected, the cursor's row there
cases=(
  "60 25 demo_40_final 19"
  "30 25 demo_40_final 19"
  "80 15 demo_final 12"
)
for c in "${cases[@]}"; do
  read -r columns rows screen_file cursor_row <<<"$c"
  # What the pane can show of the expected screen.
  cut -c "1-$columns" "$golden/$screen_file.screen" | head -n "$rows" | sed 's/ *$//' \
    >"$BASE/visible.screen"
  PANE_COLUMNS=$columns PANE_ROWS=$rows start_pane DEMO.BAS
  expect_status 0
  expect_screen "$BASE/visible.screen"
  expect_cursor "$((cursor_row < rows ? cursor_row : rows))" 1
  expect_terminal_restored
  expect_same_file "$WORK/DEMO.axl" "$SOURCE_DIR/examples/DEMO.expected.axl"
  expect_quiet
  stop_pane
  rm "$WORK/DEMO.axl"
  echo "ok: the example in a ${columns}x$rows terminal"
done
