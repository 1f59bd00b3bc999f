#!/usr/bin/env bash
# Every signal whose default action ends the process leaves the terminal as
# it was: at the prompt (raw modes, cursor shown) and in the middle of a long
# listing (cursor hidden), each ends the program by that signal with the
# settings (stty -g) as before the run and the cursor shown. And a signal
# that lands inside the call putting the start-up modes back still finds
# them pending: a preloaded shim raises SIGINT there.
# Usage: fatal_signals.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"

SHIM="$(dirname "$VERDANIX")/terminal_shim.so"
[[ -f "$SHIM" ]] || fail "the shim $SHIM was not built"
cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"
make_long_program
PANE_SETUP="ulimit -c 0"  # no core files for the signals that would dump one
# A sanitizer's own handlers would end the program by SIGABRT instead.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"

signals=(USR1 USR2 ALRM PIPE XCPU VTALRM PROF ABRT SEGV BUS TRAP SYS ILL FPE IO QUIT RTMIN RTMAX)
for name in PWR STKFLT; do
  if kill -l "$name" >/dev/null 2>&1; then signals+=("$name"); fi
done

for sig in "${signals[@]}"; do
  expect_signal_at_prompt "$sig"
done
echo "ok: at the prompt: ${signals[*]}"

for sig in "${signals[@]}"; do
  start_blocked_in_listing
  kill -s "$sig" "$LISTING_PID"
  resume_server
  expect_status "$(signal_status "$sig")"
  expect_terminal_restored
  expect_complete_writes
  expect_quiet
  stop_pane
  rm -f "$WORK/LONG.axl"
done
echo "ok: in a long listing: ${signals[*]}"

# The shim raises SIGINT inside the last tcsetattr, before it acts: the
# backstop must still see the modes as pending and put them back itself.
PANE_PREFIX=(env "LD_PRELOAD=$SHIM" VERDANIX_SHIM=interrupt-restore
  ASAN_OPTIONS=verify_asan_link_order=0)
start_pane DEMO.BAS
expect_status "$(signal_status INT)"
expect_terminal_restored
expect_quiet
PANE_PREFIX=()
stop_pane
echo "ok: SIGINT inside the call that puts the modes back"
