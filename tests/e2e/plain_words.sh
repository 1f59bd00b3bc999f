#!/usr/bin/env bash
# A numbered failure of a file step is also told in words on standard error, naming the
# file and why, after the ending line; a program file that still begins with the DOS
# length word gets a note after a run that otherwise goes as ever.
# Usage: plain_words.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
set -euo pipefail
WORK=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-e2e.XXXXXX")
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$WORK"
mkdir locked
cp "$SOURCE_DIR/examples/DEMO.BAS" locked/GAME.BAS
# A folder the user may not write: root runs the program as another user in it.
as_user=()
if [[ $(id -u) == 0 ]]; then
  chmod 0755 "$WORK"
  as_user=(setpriv --reuid=4242 --regid=4242 --clear-groups --)
else
  chmod 0555 locked
fi
skipped=0
if ((${#as_user[@]})) && ! "${as_user[@]}" "$VERDANIX" --version >/dev/null 2>&1; then
  echo "skipped: user 4242 cannot run $VERDANIX here (a folder on its path is closed)"
  skipped=1
else
  status=0
  (cd locked && timeout 30 setsid -w ${as_user[@]+"${as_user[@]}"} "$VERDANIX" GAME.BAS \
    </dev/null >../stdout.txt 2>../stderr.txt) || status=$?
  [[ $status == 75 ]] || fail "status $status: $(cat stderr.txt)"
  [[ ! -s stdout.txt && ! -e locked/GAME.axl ]] || fail "output where none belongs"
  [[ "$(cat stderr.txt)" == "verdanix: Error 75 at pgm-ctr: 72
verdanix: GAME.BAS: cannot write GAME.axl: access denied (or not a regular file)" ]] ||
    fail "standard error: $(cat -A stderr.txt)"
  echo "ok: a listing that cannot be written is told in words after the failure's number"
fi

# The length word DOS keeps before a program, as some tools save it.
size=$(wc -c <"$SOURCE_DIR/examples/DEMO.BAS")
printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size >> 8)))" >SAVED.BAS
cat "$SOURCE_DIR/examples/DEMO.BAS" >>SAVED.BAS
status=0
timeout 30 setsid -w "$VERDANIX" SAVED.BAS </dev/null >stdout.txt 2>stderr.txt || status=$?
[[ $status == 0 && -s SAVED.axl && ! -s stdout.txt ]] || fail "SAVED.BAS: status $status"
[[ "$(cat stderr.txt)" == "verdanix: SAVED.BAS: begins with what looks like a DOS length word ($size, the bytes after it), which the listing reads as part of the program" ]] ||
  fail "SAVED.BAS: standard error: $(cat -A stderr.txt)"
echo "ok: a program saved with its DOS length word gets a note; the listing is made as ever"
((skipped == 0)) || exit 77
