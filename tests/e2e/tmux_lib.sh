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
  tmx kill-server >/dev/null 2>&1 || true
  rm -rf "$BASE"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# start_pane ARG...: runs the program with ARGs in $WORK inside a fresh 80x25
# pane, with stdin from /dev/null and stdout/stderr into files, so it can
# reach the screen and the keyboard only through the pane's terminal. Its
# exit status lands in $BASE/status; the pane stays open afterwards so the
# final screen can be read.
start_pane() {
  local q="" a
  for a in "$VERDANIX" "$@"; do q+=" $(printf '%q' "$a")"; done
  local base
  base=$(printf '%q' "$BASE")
  local script="cd $(printf '%q' "$WORK") && TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8"
  script+="$q </dev/null >$base/stdout.txt 2>$base/stderr.txt; echo \$? >$base/status;"
  script+=" exec sleep 600"
  rm -f "$BASE/status" "$BASE/stdout.txt" "$BASE/stderr.txt"
  tmx start-server \; set-option -g status off \; \
    new-session -d -x 80 -y 25 -s e2e "sh -c $(printf '%q' "$script")"
}

stop_pane() {
  tmx kill-server >/dev/null 2>&1 || true
}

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
