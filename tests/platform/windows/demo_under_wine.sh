#!/usr/bin/env bash
# verdanix.exe in a real 80x25 terminal under Wine, whose console draws the screen buffer
# there: the bundled example named on the command line (final screen, cursor, listing
# byte for byte, exit status, quiet output), then the name typed at the prompt with
# Backspace and Left arrow on the way, and with no console --version and the line
# a failed run writes to standard error. (Esc is left to the key event tests: Wine's console
# on a terminal holds a lone ESC byte as the start of a sequence and sends no key for it.)
# Usage: demo_under_wine.sh VERDANIX_EXE SOURCE_DIR [WINE]
VERDANIX=$(realpath "$1") SOURCE_DIR=$(realpath "$2") WINE=${3:-/usr/lib/wine/wine64}
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"
# Wine starts slowly the first time in a prefix.
TIMEOUT_S=${VERDANIX_E2E_TIMEOUT:-90}

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ -z "${WINEPREFIX:-}" ]]; then
  export WINEPREFIX="$BASE/wineprefix"
  timeout 120 "$WINE" wineboot --init </dev/null >/dev/null 2>&1 || fail "wineboot failed"
fi
# The program's standard output lands in this file (the pane's stdout.txt and stderr.txt
# get only what Wine itself says); its standard error is the console, seen on the screen.
PANE_PREFIX=(bash "$SOURCE_DIR/tests/platform/windows/in_wine_console.sh" "$WINE"
  "$BASE/program.out")
# expect_program_quiet: the program wrote nothing to its standard output.
expect_program_quiet() {
  [[ -f "$BASE/program.out" ]] || fail "the program was not started through cmd.exe"
  [[ ! -s "$BASE/program.out" ]] || { cat -A "$BASE/program.out" >&2; fail "the program wrote to its output"; }
}
golden="$SOURCE_DIR/tests/e2e/golden"

cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"
start_pane DEMO.BAS
expect_status 0
expect_screen "$golden/demo_final.screen"
expect_cursor 12 1
expect_same_file "$WORK/DEMO.axl" "$SOURCE_DIR/examples/DEMO.expected.axl"
expect_program_quiet
echo "ok: demo on the command line under Wine"

stop_pane
rm "$WORK/DEMO.axl"
prompt="APPLE ][ BASIC file to translate: ?"
start_pane
wait_for_typing 4 "$prompt"
send_keys -l DEMX
wait_for_row 4 "$prompt DEMX"
send_keys BSpace
wait_for_row 4 "$prompt DEM"
send_keys -l Q
wait_for_row 4 "$prompt DEMQ"
send_keys Left
wait_for_row 4 "$prompt DEM"
send_keys -l O.BAS
wait_for_row 4 "$prompt DEMO.BAS"
send_keys Enter
expect_status 0
expect_screen "$golden/demo_prompt_final.screen"
expect_cursor 14 1
expect_same_file "$WORK/DEMO.axl" "$SOURCE_DIR/examples/DEMO.expected.axl"
expect_program_quiet
echo "ok: name typed at the prompt under Wine"

# No console at all (a new session, streams redirected): --version answers on
# standard output, and a failed run says why in one line on standard error.
stop_pane
(cd "$WORK" && timeout 120 setsid -w "$WINE" "$VERDANIX" --version </dev/null >"$BASE/out.txt" 2>/dev/null) ||
  fail "--version failed"
[[ "$(cat "$BASE/out.txt")" == "verdanix $(sed -n 's/^project(verdanix VERSION \([0-9.]*\) .*/\1/p' "$SOURCE_DIR/CMakeLists.txt")" ]] ||
  { cat -A "$BASE/out.txt" >&2; fail "--version wrote something else"; }
status=0
(cd "$WORK" && timeout 120 setsid -w "$WINE" "$VERDANIX" NOPE.BAS </dev/null >"$BASE/out.txt" 2>"$BASE/err.txt") ||
  status=$?
[[ $status -eq 1 && "$(cat "$BASE/err.txt")" == "verdanix: NOPE.BAS not found" ]] ||
  { cat -A "$BASE/err.txt" >&2; fail "headless not found: status $status"; }
echo "ok: --version and the headless line under Wine"
