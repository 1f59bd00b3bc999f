# Shared helpers for the end-to-end tests: a private tmux server with one
# 80x25 pane, a scratch directory, and checks that print what differs.
# Source it after setting VERDANIX (the built program) and SOURCE_DIR.

set -euo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX

# BASE holds the tmux socket and what the harness records; the program runs
# in WORK, which holds only the test's files and the program's.
BASE=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-e2e.XXXXXX")
WORK="$BASE/run"
mkdir "$WORK"
TIMEOUT_S=${VERDANIX_E2E_TIMEOUT:-30}

# A private server on a socket of its own, without any user configuration.
tmx() { tmux -S "$BASE/tmux.sock" -f /dev/null "$@"; }

cleanup() {
  stop_pane
  rm -rf "$BASE"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# start_pane ARG...: runs the program with ARGs in $WORK inside a fresh pane
# (80x25, or PANE_COLUMNS by PANE_ROWS), with stdin from /dev/null and
# stdout/stderr into files, so it can reach the screen and the keyboard only
# through the pane's terminal. The locale is PANE_LOCALE (C.UTF-8 unless set);
# the words of the array PANE_PREFIX (e.g. prlimit ...) run the program; the
# shell text PANE_SETUP runs first in the launching shell (e.g. trap '' HUP),
# PANE_AFTER after the program (e.g. a prompt of its own), before the status
# is written.
# The program's pid lands in $BASE/program.pid, the terminal's settings before
# and after in $BASE/stty.before and stty.after, and its exit status in
# $BASE/status, last; the pane stays open afterwards so the final screen can
# be read. The launching shell catches SIGINT, so a Ctrl+C ends only the
# program, whose handling of it starts from the default.
start_pane() {
  local q="" a
  for a in ${PANE_PREFIX[@]+"${PANE_PREFIX[@]}"} "$VERDANIX" "$@"; do
    q+=" $(printf '%q' "$a")"
  done
  local base locale=${PANE_LOCALE:-C.UTF-8}
  base=$(printf '%q' "$BASE")
  # The launching shell's own messages (such as "Terminated") go nowhere; the
  # program's streams are redirected where it is started, so none of them
  # can land in the program's files either.
  local script="exec 2>/dev/null; echo \$\$ >$base/shell.pid; trap : INT; ${PANE_SETUP:-}"
  script+=$'\n'"cd $(printf '%q' "$WORK") && stty -g >$base/stty.before &&"
  script+=" TERM=xterm-256color LANG=$locale LC_ALL=$locale sh -c"
  script+=" 'echo \$\$ >\"\$0\"; o=\$1 e=\$2; shift 2; exec \"\$@\" </dev/null >\"\$o\" 2>\"\$e\"'"
  script+=" $base/program.pid $base/stdout.txt $base/stderr.txt$q; s=\$?;"
  script+=" stty -g >$base/stty.after; ${PANE_AFTER:-}"$'\n'"echo \$s >$base/status; exec sleep 600"
  rm -f "$BASE"/{status,stdout.txt,stderr.txt,program.pid,shell.pid,stty.before,stty.after}
  tmx start-server \; set-option -g status off \; \
    new-session -d -x "${PANE_COLUMNS:-80}" -y "${PANE_ROWS:-25}" -s e2e "sh -c $(printf '%q' "$script")"
}

stop_pane() {
  resume_server
  tmx kill-server >/dev/null 2>&1 || true
  # A launching shell that ignores SIGHUP outlives its pane, waiting as
  # "sleep 600": end it by its own id, if that is still what the id is.
  local pid
  pid=$(cat "$BASE/shell.pid" 2>/dev/null || true)
  if [[ -n "$pid" && "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" == "sleep 600 " ]]; then
    kill "$pid" 2>/dev/null || true
  fi
  rm -f "$BASE/shell.pid"
}

# program_pid: the running program's process id, once it has started.
program_pid() {
  local deadline=$((SECONDS + TIMEOUT_S))
  until [[ -s "$BASE/program.pid" ]]; do
    ((SECONDS < deadline)) || fail "the program did not start"
    sleep 0.05
  done
  cat "$BASE/program.pid"
}

# stop_server / resume_server: the tmux server stops reading the pane, so the
# program blocks once the terminal's buffers are full (tmux commands would
# wait too: only resume_server may follow stop_server).
SERVER_PID=""
stop_server() {
  SERVER_PID=$(tmx display-message -p '#{pid}')
  kill -STOP "$SERVER_PID"
}
resume_server() {
  if [[ -n "$SERVER_PID" ]]; then
    kill -CONT "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
  fi
}

# wait_until MESSAGE COMMAND...: polls COMMAND until it succeeds; fails with
# MESSAGE after the timeout.
wait_until() {
  local message=$1 deadline=$((SECONDS + TIMEOUT_S))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || fail "$message"
    sleep 0.02
  done
}

# blocked_writing PID FILE: the program has written part of FILE and sleeps
# (it is not running or waiting to run) with FILE unchanged between two looks:
# in the middle of its listing the only wait is for a stalled terminal to take
# its output. For wait_until.
blocked_writing() {
  local size
  [[ -s "$2" ]] && sleeping "$1" || return 1
  size=$(stat -c %s "$2")
  sleep 0.05
  sleeping "$1" && [[ "$(stat -c %s "$2")" == "$size" ]]
}
sleeping() { [[ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" == S ]]; }

# screen: the pane's 25 rows, trailing blanks removed.
screen() {
  tmx capture-pane -p -t e2e | sed 's/ *$//'
}

row() {
  screen | sed -n "$1p"
}

send_keys() {
  tmx send-keys -t e2e "$@"
}

# wait_for_row N TEXT: waits until screen row N reads TEXT (trailing blanks
# ignored); fails with the screen shown after the timeout.
wait_for_row() {
  local deadline=$((SECONDS + TIMEOUT_S))
  while [[ "$(row "$1")" != "$2" ]]; do
    if ((SECONDS >= deadline)); then
      screen | cat -n >&2
      fail "row $1 never read '$2'"
    fi
    sleep 0.1
  done
}

# expect_status N: waits until the program has ended, then checks its status.
expect_status() {
  local deadline=$((SECONDS + TIMEOUT_S)) got
  while [[ ! -s "$BASE/status" ]]; do
    if ((SECONDS >= deadline)); then
      screen | cat -n >&2
      fail "the program did not end within ${TIMEOUT_S}s"
    fi
    sleep 0.1
  done
  got=$(cat "$BASE/status")
  [[ "$got" == "$1" ]] || fail "exit status $got, expected $1"
}

# expect_quiet: nothing reached the standard output or error streams.
expect_quiet() {
  local f
  for f in stdout stderr; do
    if [[ -s "$BASE/$f.txt" ]]; then
      cat -A "$BASE/$f.txt" >&2
      fail "the program wrote to $f"
    fi
  done
}

# expect_same_file GOT WANT: byte for byte, with the differences shown.
expect_same_file() {
  [[ -f "$1" ]] || fail "$1 was not created"
  if ! cmp "$1" "$2"; then
    diff <(cat -A "$2") <(cat -A "$1") >&2 || true
    fail "$1 differs from $2"
  fi
}

# expect_screen GOLDEN: the whole screen, all 25 rows, row by row.
expect_screen() {
  screen >"$BASE/screen.txt"
  if ! cmp -s "$1" "$BASE/screen.txt"; then
    echo "--- expected screen ($1):" >&2
    cat -n "$1" >&2
    echo "--- actual screen:" >&2
    cat -n "$BASE/screen.txt" >&2
    echo "--- differences (< expected, > actual):" >&2
    diff "$1" "$BASE/screen.txt" >&2 || true
    fail "the screen differs from $1"
  fi
}

# expect_cursor ROW COL: the terminal's cursor is shown and stands there (from 1, 1).
expect_cursor() {
  local y x
  read -r y x < <(tmx display-message -p -t e2e '#{cursor_y} #{cursor_x}')
  [[ "$((y + 1)) $((x + 1))" == "$1 $2" ]] ||
    fail "cursor at row $((y + 1)), column $((x + 1)); expected row $1, column $2"
  [[ "$(tmx display-message -p -t e2e '#{cursor_flag}')" == 1 ]] ||
    fail "the cursor was not shown again at the end"
}

# wait_for_typing ROW TEXT: waits until row ROW reads TEXT and the display
# cursor is shown, which the program does only once keys are read raw:
# keys sent before that could be echoed by the terminal's own line editing.
wait_for_typing() {
  wait_for_row "$1" "$2"
  local deadline=$((SECONDS + TIMEOUT_S))
  until [[ "$(tmx display-message -p -t e2e '#{cursor_flag}')" == 1 ]]; do
    ((SECONDS < deadline)) || fail "the cursor is not shown at the prompt"
    sleep 0.05
  done
}

# expect_terminal_restored: after the program has ended, the terminal's
# settings are what they were before it started and its cursor is shown.
expect_terminal_restored() {
  [[ -s "$BASE/stty.after" ]] || fail "the terminal's settings were not read after the run"
  cmp -s "$BASE/stty.before" "$BASE/stty.after" ||
    fail "terminal settings changed: $(cat "$BASE/stty.before") -> $(cat "$BASE/stty.after")"
  [[ "$(tmx display-message -p -t e2e '#{cursor_flag}')" == 1 ]] ||
    fail "the cursor is hidden after the run"
}

signal_status() { echo $((128 + $(kill -l "$1"))); }

# make_long_program: $WORK/LONG.BAS, 1000 lines of 24 keyword codes each:
# about 128 KB of listing, far more screen output than a terminal buffers, so
# a stalled terminal stops the program in the middle of its listing; and its
# listing as it should be in $BASE/LONG.expected.axl.
make_long_program() {
  python3 - "$WORK/LONG.BAS" <<'PY'
import sys
image, link = bytearray(), 0x0801
for number in range(10, 10001, 10):
    body = bytes([0xB2]) * 24
    link += 5 + len(body)
    image += link.to_bytes(2, "little") + number.to_bytes(2, "little") + body + b"\0"
open(sys.argv[1], "wb").write(image + b"\0\0")
PY
  python3 "$SOURCE_DIR/examples/tokenise.py" --listing "$WORK/LONG.BAS" "$BASE/LONG.expected.axl"
}

# expect_complete_writes: the listing is a proper, non-empty prefix of the
# full one that ends right after a line's text or right after its CR LF.
expect_complete_writes() {
  python3 - "$WORK/LONG.axl" "$BASE/LONG.expected.axl" <<'PY' || fail "the listing ends in a cut write"
import sys
got, want = (open(p, "rb").read() for p in sys.argv[1:])
n = len(got)
ok = 0 < n < len(want) and want.startswith(got)
ok = ok and (got.endswith(b"\r\n") or want[n:n + 2] == b"\r\n")
if not ok:
    print("listing of %d bytes of %d, ending %r" % (n, len(want), got[-20:]), file=sys.stderr)
sys.exit(0 if ok else 1)
PY
}

held() { [[ "$(cut -d' ' -f3 "/proc/$1/stat")" == T ]]; }

# start_blocked_in_listing [ARG...]: starts the program on LONG.BAS (or ARGs)
# held before it runs, stops the tmux server, then lets the program run until
# the terminal's buffers are full: it is then blocked in the middle of the
# listing, in a console operation's write, with the cursor hidden. Its pid is
# left in $LISTING_PID; the server stays stopped (resume_server).
LISTING_PID=""
start_blocked_in_listing() {
  local prefix=(${PANE_PREFIX[@]+"${PANE_PREFIX[@]}"})
  PANE_PREFIX=(sh -c 'kill -STOP $$; exec "$@"' sh ${prefix[@]+"${prefix[@]}"})
  start_pane "${@:-LONG.BAS}"
  PANE_PREFIX=(${prefix[@]+"${prefix[@]}"})
  LISTING_PID=$(program_pid)
  wait_until "the program was not held" held "$LISTING_PID"
  stop_server
  kill -CONT "$LISTING_PID"
  wait_until "the program did not block in its listing" blocked_writing "$LISTING_PID" "$WORK/LONG.axl"
}

# keys_waiting N: at least N typed bytes wait, unread, in the pane's terminal.
keys_waiting() {
  python3 - "$(tmx display-message -p -t e2e '#{pane_tty}')" "$1" <<'PY'
import array, fcntl, os, sys, termios
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
count = array.array("i", [0])
fcntl.ioctl(fd, termios.FIONREAD, count)
sys.exit(0 if count[0] >= int(sys.argv[2]) else 1)
PY
}

# screen_is FILE: the pane reads exactly as FILE (each row's trailing blanks
# removed); for wait_until.
screen_is() {
  screen >"$BASE/now.screen"
  cmp -s "$1" "$BASE/now.screen"
}

# wait_for_screen MESSAGE FILE: waits until the pane reads as FILE; fails
# with both shown.
wait_for_screen() {
  local deadline=$((SECONDS + TIMEOUT_S))
  until screen_is "$2"; do
    if ((SECONDS >= deadline)); then
      diff "$2" "$BASE/now.screen" >&2 || true
      fail "$1"
    fi
    sleep 0.05
  done
}

# expect_signal_at_prompt SIG: the program, asked for a name and with DEM
# typed, gets SIG: it ends by that signal with the terminal put back.
expect_signal_at_prompt() {
  local prompt="APPLE ][ BASIC file to translate: ?"
  start_pane
  wait_for_typing 4 "$prompt"
  send_keys -l DEM
  wait_for_row 4 "$prompt DEM"
  kill -s "$1" "$(program_pid)"
  expect_status "$(signal_status "$1")"
  expect_terminal_restored
  expect_quiet
  stop_pane
}
