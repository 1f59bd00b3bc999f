#!/usr/bin/env bash
# examples/tokenise.py refuses a faulty source with one line that names the
# row, exit status 1 and no traceback.
# Usage: tokenise_errors.sh SOURCE_DIR
set -euo pipefail
tokenise="$1/examples/tokenise.py"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-tokenise.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# expect_refused NAME MESSAGE: tokenising $WORK/NAME fails with exactly MESSAGE.
expect_refused() {
  local status=0
  python3 "$tokenise" "$WORK/$1" "$WORK/out.BAS" 2>"$WORK/err" || status=$?
  ((status == 1)) || { echo "FAIL: $1: exit status $status"; exit 1; }
  local want="tokenise.py: $WORK/$1: $2"
  [[ "$(cat "$WORK/err")" == "$want" ]] || {
    echo "FAIL: $1: want '$want', got:"
    cat "$WORK/err"
    exit 1
  }
  echo "ok: $1 refused: $2"
}

printf '10 PRINT\nHELLO\n' >"$WORK/no_number.txt"
expect_refused no_number.txt "row 2: no line number"
printf '10 PRINT\r20 END\n' >"$WORK/cr_inside.txt"
expect_refused cr_inside.txt "row 1: a CR inside the line"
for ((i = 0; i < 2000; i++)); do echo "$i REM XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"; done >"$WORK/too_large.txt"
expect_refused too_large.txt "row 1716: the program is too large for its addresses"

# CR LF row ends are ordinary row ends.
printf '10 PRINT\r\n20 END\r\n' >"$WORK/crlf.txt"
printf '10 PRINT\n20 END\n' >"$WORK/lf.txt"
python3 "$tokenise" "$WORK/crlf.txt" "$WORK/crlf.BAS"
python3 "$tokenise" "$WORK/lf.txt" "$WORK/lf.BAS"
cmp "$WORK/crlf.BAS" "$WORK/lf.BAS"
echo "ok: CR LF ends a row"
