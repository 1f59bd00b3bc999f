#!/usr/bin/env bash
# Where the listing lands and what the header calls it: the input name up to
# the first "." of its last part, then ".axl", always beside the input.
# Usage: listing_names.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
source "$SOURCE_DIR/tests/e2e/tmux_lib.sh"

ROOT=$WORK
# input as named, listing it gives, folder the program runs in (under $ROOT)
cases=(
  "GAME.BAS GAME.axl ."
  "A.B.C A.axl ."
  "GAMES/PROG.BAS GAMES/PROG.axl ."
  "./DEMO.BAS ./DEMO.axl ."
  "old.disk/PROG.BAS old.disk/PROG.axl ."
  "disk.d/KEYS disk.d/KEYS.axl ."
  "../x/GAME.BAS ../x/GAME.axl sub"
  "www.example/GAME.BAS www.example/GAME.axl ."
)
for c in "${cases[@]}"; do
  read -r input listing folder <<<"$c"
  rm -rf "$ROOT" && mkdir -p "$ROOT/$folder"
  WORK="$ROOT/$folder"
  mkdir -p "$(dirname "$WORK/$input")"
  printf '\x01\x08\x0a\x00\xab\x31\x30\x00\x00\x00' >"$WORK/$input"
  start_pane "$input"
  expect_status 0
  header="Processing  10  bytes from $input to $listing"
  [[ "$(row 3)" == "$header" ]] || fail "$input: row 3 reads '$(row 3)', expected '$header'"
  cmp -s "$WORK/$listing" <(printf ' 10  GOTO 10\r\n') || fail "$input: no listing at $listing"
  files=$(cd "$ROOT" && find . -type f | sort | tr '\n' ' ')
  want=$(cd "$WORK" && realpath --relative-to="$ROOT" "$input" "$listing" | sed 's|^|./|' | sort | tr '\n' ' ')
  [[ "$files" == "$want" ]] || fail "$input: files after the run: $files, expected $want"
  expect_quiet
  stop_pane
  echo "ok: $input gives $listing"
done
WORK=$ROOT
