#!/usr/bin/env bash
# No argument: the name is typed at the prompt in a real terminal, with a
# Backspace on the way; then an empty reply, which ends the run at once.
# Usage: prompt_reply.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"

prompt="APPLE ][ BASIC file to translate: ?"
cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"

# Banner on rows 1 and 2, an empty row, then the prompt on row 4.
start_pane
wait_for_typing 4 "$prompt"
[[ -z "$(row 3)" ]] || fail "row 3 is not empty: '$(row 3)'"
send_keys -l DEMX
wait_for_row 4 "$prompt DEMX"
send_keys BSpace
wait_for_row 4 "$prompt DEM"
send_keys -l O.BAS
wait_for_row 4 "$prompt DEMO.BAS"
send_keys Enter
expect_status 0
# The prompt's row shortens the first page by two lines: a different last page.
expect_screen "$SOURCE_DIR/tests/e2e/golden/demo_prompt_final.screen"
expect_cursor 14 1
expect_same_file "$WORK/DEMO.axl" "$SOURCE_DIR/examples/DEMO.expected.axl"
expect_quiet
echo "ok: name typed at the prompt"

# Enter alone: the run ends with nothing more shown and no file touched.
stop_pane
rm "$WORK/DEMO.axl"
start_pane
wait_for_typing 4 "$prompt"
send_keys Enter
expect_status 0
[[ -z "$(screen | sed -n '5,$p' | tr -d '\n')" ]] || { screen | cat -n >&2; fail "output after the empty reply"; }
files=$(cd "$WORK" && ls -A)
[[ "$files" == "DEMO.BAS" ]] || fail "the empty reply left: $files"
expect_quiet
echo "ok: empty reply"
