#!/usr/bin/env bash
# Stop and resume under a real job-control shell (bash, interactive): the
# program stopped at the prompt (kill -TSTP) and mid-listing (its job's
# SIGTSTP, as Ctrl+Z sends) gives
# the terminal back, so the shell's own prompt and typing work while it is
# stopped, whatever the shell then sets; after fg it takes its modes back,
# draws the whole screen again and goes on: the reply, the listing and the
# final screen are exact, and the settings at the end are the shell's.
# Usage: stop_resume.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"

prompt="APPLE ][ BASIC file to translate: ?"
golden="$SOURCE_DIR/tests/e2e/golden"
cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"
make_long_program
q() { printf '%q' "$1"; }

# A pane with an interactive bash and the prompt "$ ", in $WORK.
start_shell() {
  tmx start-server \; set-option -g status off \; \
    new-session -d -x 80 -y 25 -s e2e -c "$WORK" \
    "env -i PATH=$(q "$PATH") HOME=$(q "$BASE") TERM=xterm-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"
  wait_for_row 1 '$'
}
# run_program ARG...: types the command that runs the program with ARGs,
# after recording the settings. (Nothing may follow it on the line: bash goes
# on with the rest of a line when its job stops.)
run_program() {
  rm -f "$BASE"/{status,stty.before,stty.after}
  send_keys -l "stty -g >$(q "$BASE/stty.before"); $(q "$VERDANIX") $*"
  send_keys Enter
}
program_in_pane() {
  pgrep -P "$(tmx display-message -p -t e2e '#{pane_pid}')" -x verdanix
}
stopped_program() {
  local pid
  pid=$(program_in_pane) && held "$pid"
}
screen_has_row() { # screen_has_row TEXT: some row reads exactly TEXT
  screen | grep -qx -- "$1"
}
shell_prompt_back() { # the last non-empty row is the shell's prompt, "$ "
  [[ "$(screen | grep -v '^$' | tail -n 1)" == '$' ]]
}
# expect_ended STATUS: once the program has ended and the shell's prompt is
# back, keeps the screen in $BASE/final.screen, then has the shell record the
# status and the settings the program left (bash keeps those of a job that
# ended normally) and checks the status.
expect_ended() {
  wait_until "the program did not end" eval '! program_in_pane >/dev/null'
  wait_until "the shell's prompt did not come back" shell_prompt_back
  screen >"$BASE/final.screen"
  send_keys -l "echo \$? >$(q "$BASE/status.now"); stty -g >$(q "$BASE/stty.after"); mv $(q "$BASE/status.now") $(q "$BASE/status")"
  send_keys Enter
  wait_until "the shell did not record the status" test -s "$BASE/status"
  [[ "$(cat "$BASE/status")" == "$1" ]] || fail "exit status $(cat "$BASE/status"), expected $1"
}
# While the program is stopped the shell types and runs a command (so the
# terminal echoes and reads lines again), and changes a setting, then fg.
use_shell_then_fg() {
  wait_until "the shell's prompt did not come back" shell_prompt_back
  [[ "$(tmx display-message -p -t e2e '#{cursor_flag}')" == 1 ]] || fail "the cursor is hidden while stopped"
  send_keys -l "stty -g >$(q "$BASE/stty.stopped"); stty -ixany; echo STOPPED-OK"
  send_keys Enter
  wait_until "the shell could not run a command" screen_has_row STOPPED-OK
  cmp -s "$BASE/stty.before" "$BASE/stty.stopped" ||
    fail "settings while stopped: $(cat "$BASE/stty.stopped"), not $(cat "$BASE/stty.before")"
  send_keys -l fg
  send_keys Enter
}

# Stopped at the prompt with DEM typed; the rest typed after fg.
start_shell
run_program
wait_for_typing 4 "$prompt"
send_keys -l DEM
wait_for_row 4 "$prompt DEM"
screen >"$BASE/prompt.screen"
kill -TSTP "$(program_in_pane)"
wait_until "the program did not stop" stopped_program
use_shell_then_fg
wait_for_screen "not drawn again after fg" "$BASE/prompt.screen"
send_keys -l O.BAS
send_keys Enter
expect_ended 0
[[ "$(head -n 13 "$BASE/final.screen")" == "$(head -n 13 "$golden/demo_prompt_final.screen")" ]] ||
  { cat -n "$BASE/final.screen" >&2; fail "the final screen differs"; }
expect_same_file "$WORK/DEMO.axl" "$SOURCE_DIR/examples/DEMO.expected.axl"
expect_terminal_restored
stop_pane
echo "ok: stopped at the prompt, resumed with fg"

# Stopped as by Ctrl+Z in the middle of the listing, while the terminal is
# stalled (the stop then waits for the cursor to be shown); then fg. The
# final screen is that of an undisturbed run.
start_shell
run_program LONG.BAS
wait_until "the program did not start" program_in_pane
expect_ended 0
head -n 24 "$BASE/final.screen" >"$BASE/long.screen"
stop_pane
rm "$WORK/LONG.axl"

start_shell
shell_pid=$(tmx display-message -p -t e2e '#{pane_pid}')
server_pid=$(tmx display-message -p '#{pid}')
run_program LONG.BAS
# The server stops reading the pane at once, or the listing is done before
# anything could stop it; the program then blocks once the terminal's buffers
# are full, in the middle of the listing.
kill -STOP "$server_pid"
SERVER_PID=$server_pid
started() { pgrep -P "$shell_pid" -x verdanix >/dev/null; }
wait_until "the program did not start" started
pid=$(pgrep -P "$shell_pid" -x verdanix)
wait_until "the program did not block in its listing" blocked_writing "$pid" "$WORK/LONG.axl"
# What Ctrl+Z does: SIGTSTP to the job's process group. Sent while the
# program is blocked, as a key would arrive too late once the terminal reads
# again: the rest of the listing then takes a few milliseconds.
kill -TSTP -- "-$(cut -d' ' -f5 "/proc/$pid/stat")"
resume_server
wait_until "the program did not stop" held "$pid"
[[ -s "$WORK/LONG.axl" ]] || fail "stopped before the listing"
use_shell_then_fg
expect_ended 0
[[ "$(head -n 24 "$BASE/final.screen")" == "$(cat "$BASE/long.screen")" ]] ||
  { diff "$BASE/long.screen" <(head -n 24 "$BASE/final.screen") >&2; fail "the final screen differs"; }
expect_same_file "$WORK/LONG.axl" "$BASE/LONG.expected.axl"
expect_terminal_restored
stop_pane
echo "ok: stopped mid-listing by Ctrl+Z, resumed with fg"
