#!/usr/bin/env bash
# Bytes that are control characters elsewhere show as code page 437 glyphs in
# a UTF-8 locale and as "?" otherwise: the statement bytes 31 and 127 of a
# listing line, and a Ctrl+C typed into the reply, which is stored as byte 3
# (so the name it is part of is not found).
# Usage: glyphs.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"

prompt="APPLE ][ BASIC file to translate: ?"
# One program line: link, line number 10, the statement A 31 B 127 C, then
# the zero link.
printf '\x0d\x08\x0a\x00A\x1fB\x7fC\x00\x00\x00' >"$WORK/GLYPHS.BAS"
printf ' 10 A\x1fB\x7fC\r\n' >"$BASE/GLYPHS.expected.axl"

# locale, then the glyphs for 31, 127 and 3.
cases=("C.UTF-8 ▼ ⌂ ♥" "C ? ? ?")
for c in "${cases[@]}"; do
  read -r locale g31 g127 g3 <<<"$c"
  PANE_LOCALE=$locale start_pane GLYPHS.BAS
  expect_status 0
  [[ "$(row 4)" == " 10 A${g31}B${g127}C" ]] || fail "$locale: row 4 reads '$(row 4)'"
  expect_same_file "$WORK/GLYPHS.axl" "$BASE/GLYPHS.expected.axl"
  expect_quiet
  stop_pane

  PANE_LOCALE=$locale start_pane
  wait_for_typing 4 "$prompt"
  send_keys -l GL
  send_keys C-c
  send_keys -l X
  wait_for_row 4 "$prompt GL${g3}X"
  send_keys Enter
  expect_status 1
  [[ "$(row 5)" == "GL${g3}X not found" ]] || fail "$locale: row 5 reads '$(row 5)'"
  expect_terminal_restored
  expect_quiet
  stop_pane
  rm "$WORK/GLYPHS.axl"
  echo "ok: glyphs in $locale"
done
