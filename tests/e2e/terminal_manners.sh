#!/usr/bin/env bash
# The program behaves in a terminal as a well-mannered terminal program does:
# - keys typed before it started, or after it took the terminal but before
#   the prompt, are the reply's first keys, decoded as keys typed there;
# - keys typed while it writes never reach the screen and are left for the
#   shell; closed standard descriptors never become one of its files;
# - after a resize, at the prompt or in the middle of the listing, the pane
#   shows exactly what the screen model has in the rows and columns it has;
# - at the end the shell's prompt never covers a drawn cell, in 80x25 and in
#   a terminal of 20 rows, after DONE and after a failure report.
# Usage: terminal_manners.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"

prompt="APPLE ][ BASIC file to translate: ?"
golden="$SOURCE_DIR/tests/e2e/golden"
SHIM="$(dirname "$VERDANIX")/terminal_shim.so"
[[ -f "$SHIM" ]] || fail "the shim $SHIM was not built"
cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"
make_long_program
held_before_start=(sh -c 'kill -STOP $$; exec "$@"' sh)
held_once_taken=(env "LD_PRELOAD=$SHIM" VERDANIX_SHIM=hold-after-taking
  ASAN_OPTIONS=verify_asan_link_order=0)

# The long listing's last screen as it should be, from an undisturbed run.
start_pane LONG.BAS
expect_status 0
screen >"$BASE/long.screen"
stop_pane

expect_reply_typed_ahead() {
  expect_status 0
  expect_screen "$golden/demo_prompt_final.screen"
  expect_cursor 14 1
  expect_same_file "$WORK/DEMO.axl" "$SOURCE_DIR/examples/DEMO.expected.axl"
  expect_terminal_restored
  expect_quiet
  stop_pane
  rm "$WORK/DEMO.axl"
}

# type_ahead ARRIVED...: starts the program held by PANE_PREFIX, types
# DEMO.BAS and Enter, waits until the command ARRIVED says the keys are in
# the terminal, then lets the program go on: they are its reply.
type_ahead() {
  start_pane
  local pid
  pid=$(program_pid)
  wait_until "the program was not held" held "$pid"
  send_keys -l DEMO.BAS
  send_keys Enter
  wait_until "the keys did not reach the terminal" "$@"
  kill -CONT "$pid"
  expect_reply_typed_ahead
}

# Typed while the program has not even started: the shell's settings echo
# the keys (drawn over once the program runs) and turn Enter into a line feed.
PANE_PREFIX=("${held_before_start[@]}")
type_ahead eval '[[ "$(row 1)" == DEMO.BAS ]]'
echo "ok: keys typed before the program started"

# Typed once the program has taken the terminal, before anything is drawn.
PANE_PREFIX=("${held_once_taken[@]}")
type_ahead keys_waiting 9
PANE_PREFIX=()
echo "ok: keys typed between start-up and the prompt"

# Typed in the middle of the listing: not on the screen, read by the shell
# (which, like any line editor, reads them without line mode).
PANE_AFTER="stty -icanon min 1 time 0; timeout --foreground 10 dd bs=64 count=1 of=$(printf '%q' "$BASE/leftover") 2>/dev/null"
start_blocked_in_listing
kill -STOP "$LISTING_PID"
resume_server
send_keys -l 'QQQ x'
wait_until "the keys did not reach the terminal" keys_waiting 5
kill -CONT "$LISTING_PID"
expect_status 0
expect_screen "$BASE/long.screen"
[[ "$(cat "$BASE/leftover")" == "QQQ x" ]] || fail "the shell read '$(cat "$BASE/leftover")'"
expect_same_file "$WORK/LONG.axl" "$BASE/LONG.expected.axl"
expect_terminal_restored
PANE_AFTER=""
stop_pane
echo "ok: keys typed mid-listing are left for the shell"

# Closed standard descriptors: opened on /dev/null before the terminal and
# the files, which therefore never become descriptor 0, 1 or 2.
PANE_PREFIX=(sh -c 'exec "$0" "$@" 0<&- 1>&- 2>&-')
start_blocked_in_listing
for fd in 0 1 2; do
  [[ "$(readlink "/proc/$LISTING_PID/fd/$fd")" == /dev/null ]] ||
    fail "descriptor $fd is $(readlink "/proc/$LISTING_PID/fd/$fd")"
done
resume_server
expect_status 0
expect_same_file "$WORK/LONG.axl" "$BASE/LONG.expected.axl"
PANE_PREFIX=()
stop_pane
echo "ok: descriptors 0-2 closed at start-up"

# cropped FILE COLUMNS ROWS: FILE as a pane of that size shows it.
cropped() {
  cut -c "1-$2" "$1" | sed 's/ *$//' | head -n "$3"
}
resize() {
  tmx resize-window -t e2e -x "$1" -y "$2"
}

# At the prompt: drawn again at once, at each new size.
start_pane
wait_for_typing 4 "$prompt"
send_keys -l DEM
wait_for_row 4 "$prompt DEM"
screen >"$BASE/prompt.screen"
for size in "60 25" "80 25" "80 20" "80 25"; do
  read -r columns rows <<<"$size"
  resize "$columns" "$rows"
  cropped "$BASE/prompt.screen" "$columns" "$rows" >"$BASE/want.screen"
  wait_for_screen "not drawn again at ${columns}x$rows" "$BASE/want.screen"
done
send_keys -l O.BAS
send_keys Enter
expect_status 0
expect_screen "$golden/demo_prompt_final.screen"
stop_pane
echo "ok: resized at the prompt"

# In the middle of the listing, while the program is held: drawn again when
# it goes on. At 20 rows the hand-back scrolls one row for the shell.
for size in "60 25 60 25" "80 25 60 25" "80 20 80 20"; do
  read -r columns rows via_columns via_rows <<<"$size"
  start_blocked_in_listing
  kill -STOP "$LISTING_PID"
  resume_server
  resize "$via_columns" "$via_rows"
  resize "$columns" "$rows"
  kill -CONT "$LISTING_PID"
  expect_status 0
  if ((rows < 25)); then
    { sed -n "2,${rows}p" "$BASE/long.screen"; echo; } >"$BASE/want.screen"
  else
    cropped "$BASE/long.screen" "$columns" "$rows" >"$BASE/want.screen"
  fi
  expect_screen "$BASE/want.screen"
  expect_same_file "$WORK/LONG.axl" "$BASE/LONG.expected.axl"
  stop_pane
  echo "ok: resized mid-listing to ${columns}x$rows (via ${via_columns}x$via_rows)"
done

# The shell's prompt at the end. reference ROWS ARG...: the pane of a run at
# 80x25, the model's rows, for the same run in a shorter terminal.
PANE_AFTER="printf 'PROMPT\$ '"
expect_prompt_after() { # ROW: the prompt alone on that row, nothing after it
  [[ "$(row "$1")" == 'PROMPT$' ]] || { screen | cat -n >&2; fail "the prompt is not alone on row $1"; }
  [[ -z "$(screen | sed -n "$(($1 + 1)),\$p" | tr -d '\n')" ]] || fail "rows after the prompt"
}
chmod a-w "$WORK/LONG.axl"
start_pane LONG.BAS
expect_status 75
[[ "$(row 4)" =~ ^Error\ 75\ at\ pgm-ctr:\ [0-9]+$ ]] || fail "row 4 reads '$(row 4)'"
expect_prompt_after 5
stop_pane
chmod u+w "$WORK/LONG.axl"
echo "ok: 80x25, the prompt after a failure report starts a row of its own"

start_pane DEMO.BAS
expect_status 0
[[ "$(screen | head -n 11)" == "$(head -n 11 "$golden/demo_final.screen")" ]] || fail "DEMO's rows changed"
expect_prompt_after 12
stop_pane
echo "ok: 80x25, the prompt after DONE"

PANE_ROWS=20
start_pane DEMO.BAS
expect_status 0
[[ "$(screen | head -n 11)" == "$(head -n 11 "$golden/demo_final.screen")" ]] || fail "DEMO's rows changed"
expect_prompt_after 12
stop_pane
start_pane LONG.BAS
expect_status 0
[[ "$(screen | head -n 19)" == "$(sed -n 2,20p "$BASE/long.screen")" ]] || fail "a drawn row is lost"
expect_prompt_after 20
stop_pane
PANE_ROWS=25
PANE_PREFIX=(prlimit --fsize=2600)
start_pane LONG.BAS
expect_status 61
screen >"$BASE/full.screen"
stop_pane
PANE_ROWS=20
start_pane LONG.BAS
expect_status 61
[[ "$(screen | head -n 19)" == "$(sed -n 2,20p "$BASE/full.screen")" ]] || fail "a drawn row is lost"
expect_prompt_after 20
stop_pane
PANE_PREFIX=() PANE_ROWS=25 PANE_AFTER=""
echo "ok: 80x20, the prompt after DONE and after a failure report below the last row"
