#!/usr/bin/env bash
# However the program ends, the user's terminal is left as it was: the
# settings (stty -g) are the same as before the run and the cursor is shown.
# Checked after a normal run; after SIGINT, SIGTERM and SIGHUP at the prompt
# and in the middle of a long listing, and after a Ctrl+C typed there; a
# signal in the listing leaves only complete writes in the listing file. When
# the terminal goes away while the prompt waits, the program ends at once:
# with failure 57 when SIGHUP is ignored, by the signal otherwise. Nothing is
# ever written to the standard streams.
# Usage: terminal_restored.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"

prompt="APPLE ][ BASIC file to translate: ?"
cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"
make_long_program

start_pane DEMO.BAS
expect_status 0
expect_terminal_restored
expect_quiet
stop_pane
echo "ok: a normal run"

for sig in INT TERM HUP; do
  expect_signal_at_prompt "$sig"
  echo "ok: SIG$sig at the prompt"
done

sigint_pending() { (("0x$(awk '/^ShdPnd:/ { print $2 }' "/proc/$1/status")" & 2)); }
for sig in INT TERM HUP C-c; do
  start_blocked_in_listing
  pid=$LISTING_PID
  if [[ $sig == C-c ]]; then
    # The program is held where it stands while tmux reads again; the Ctrl+C
    # key then makes the terminal raise SIGINT, delivered once it goes on.
    kill -STOP "$pid"
    resume_server
    send_keys C-c
    wait_until "Ctrl+C did not raise SIGINT" sigint_pending "$pid"
    kill -CONT "$pid"
    expected=$(signal_status INT)
  else
    kill -s "$sig" "$pid"
    resume_server
    expected=$(signal_status "$sig")
  fi
  expect_status "$expected"
  expect_terminal_restored
  expect_complete_writes
  expect_quiet
  stop_pane
  echo "ok: $sig in a long listing"
done

# The terminal closes while the prompt waits, with SIGHUP ignored (as under
# nohup): the read sees the hang-up, which is failure 57, and the program
# ends instead of reading a dead terminal for ever. The launching shell
# ignores the hang-up too, so it can record how the program ended.
PANE_SETUP="trap '' HUP" start_pane
wait_for_typing 4 "$prompt"
start=$EPOCHREALTIME
tmx kill-server
expect_status 57
expect_quiet
took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
echo "ok: terminal closed at the prompt: status 57 after $took s"
