#!/usr/bin/env bash
# A disk that fills up in the middle of the listing, made real with a file-size
# limit on the program (it ignores SIGXFSZ, so the limit shows up as a short
# write): the failing line is shown, then "Error 61 at pgm-ctr: P" at column
# 1 of a fresh row (P is 103 when a line's text was cut, 104 when its CR LF
# was), with an empty row between and no line end after it (the
# terminal's cursor is left at the start of the next row, for the shell); the
# exit status is 61, and the listing holds every byte that fitted: the lines
# before the failing one and whatever part of the failing line fitted.
# Usage: full_disk.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"

expected="$SOURCE_DIR/examples/DEMO.expected.axl"
cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"
# The example's first lines start at byte 0, 44, 126, 148, 187 of the listing
# and are 42, 80, 20, 37, 19 characters long; line 2 fills a whole row, so an
# empty row follows it before the next line end.
# limit in bytes, failing line, its screen row, the report's row, its place
cases=(
  "0 1 4 6 103"      # nothing fits: the first text write is refused
  "100 2 5 8 103"    # the limit cuts line 2's text
  "146 3 7 9 104"    # line 3's text fits, its CR LF does not
  "147 3 7 9 104"    # the limit falls between CR and LF
  "148 4 8 10 103"   # line 3 complete; line 4 gets nothing
  "200 5 9 11 103"   # the limit cuts line 5's text
)
for c in "${cases[@]}"; do
  read -r limit line line_row report_row place <<<"$c"
  PANE_PREFIX=(prlimit "--fsize=$limit")
  start_pane DEMO.BAS
  expect_status 61
  head -c "$limit" "$expected" >"$BASE/fitted.axl"
  expect_same_file "$WORK/DEMO.axl" "$BASE/fitted.axl"
  want=$(sed -n "${line}p" "$expected" | tr -d '\r')
  [[ "$(row "$line_row")" == "$want" ]] || fail "limit $limit: row $line_row reads '$(row "$line_row")'"
  for ((r = line_row + 1; r < report_row; r++)); do
    [[ -z "$(row "$r")" ]] || fail "limit $limit: row $r is not empty: '$(row "$r")'"
  done
  report=$(row "$report_row")
  [[ "$report" == "Error 61 at pgm-ctr: $place" ]] ||
    fail "limit $limit: row $report_row reads '$report'"
  [[ -z "$(screen | sed -n "$((report_row + 1)),\$p" | tr -d '\n')" ]] ||
    fail "limit $limit: output after the report"
  expect_cursor "$((report_row + 1))" 1
  expect_terminal_restored
  # The screen as the system shows it; what the number means only on standard error (a
  # file here, under the same size limit as the listing).
  words="verdanix: DEMO.BAS: cannot write DEMO.axl: the disk is full (or the file is over the size limit)"
  [[ ! -s "$BASE/stdout.txt" ]] && cmp -s "$BASE/stderr.txt" <(printf '%s\n' "$words" | head -c "$limit") ||
    fail "limit $limit: standard streams: $(cat -A "$BASE/stdout.txt" "$BASE/stderr.txt")"
  stop_pane
  rm "$WORK/DEMO.axl"
  echo "ok: disk full after $limit bytes: $report"
done
