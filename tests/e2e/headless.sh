#!/usr/bin/env bash
# No controlling terminal at all (as under cron or a CI runner): the listing
# is still written in full and a successful run writes nothing anywhere else;
# a run that does not succeed says why in one line on standard error. Also:
# --help, -h and --version answer on standard output unless a file of that
# name exists, and closed standard descriptors never receive a file.
# Usage: headless.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
set -euo pipefail
WORK=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-e2e.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expected="$SOURCE_DIR/examples/DEMO.expected.axl"
cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"
cd "$WORK"

# headless [PREFIX...] -- ARG...: runs the program without a controlling
# terminal (setsid puts it in a new session, so opening /dev/tty fails);
# leaves its exit status in $status and its streams in stdout.txt, stderr.txt.
headless() {
  local prefix=()
  while [[ $1 != -- ]]; do prefix+=("$1"); shift; done
  shift
  status=0
  timeout 30 setsid -w ${prefix[@]+"${prefix[@]}"} "$VERDANIX" "$@" </dev/null >stdout.txt 2>stderr.txt ||
    status=$?
}
expect_run() { # STATUS STDOUT STDERR
  [[ $status -eq $1 ]] || { cat -A stdout.txt stderr.txt >&2; fail "exit status $status, expected $1"; }
  [[ "$(cat stdout.txt)" == "$2" ]] || { cat -A stdout.txt >&2; fail "standard output differs"; }
  [[ "$(cat stderr.txt)" == "$3" ]] || { cat -A stderr.txt >&2; fail "standard error differs"; }
  [[ ! -s stderr.txt || "$(tail -c 1 stderr.txt | od -An -c | tr -d ' ')" == '\n' ]] ||
    fail "the line on standard error does not end in LF"
}

headless -- DEMO.BAS
expect_run 0 "" ""
cmp DEMO.axl "$expected" || fail "DEMO.axl differs"
echo "ok: headless, nothing on the standard streams"

headless -- NOPE.BAS
expect_run 1 "" "verdanix: NOPE.BAS not found"
headless --
expect_run 68 "" "verdanix: Error 68 at pgm-ctr: 42"
headless prlimit --fsize=100 -- DEMO.BAS
# What the number means follows in words; standard error is a file under the same size
# limit here, so the line is cut at its 100th byte.
[[ $status -eq 61 && ! -s stdout.txt && "$(head -n 1 stderr.txt)" == "verdanix: Error 61 at pgm-ctr: 103" &&
  "$(sed -n 2p stderr.txt)" == "verdanix: DEMO.BAS: cannot write DEMO.axl: the disk "* ]] ||
  fail "a full disk headless: status $status: $(cat -A stderr.txt)"
headless -- "$(printf 'N%.0s' {1..32751})"
expect_run 15 "" "verdanix: Error 15 at pgm-ctr: 41"
echo "ok: the line that ends a failed headless run, on standard error"

# Closed standard descriptors are opened on /dev/null first, so the listing
# can never be one of them (where the line above would land in it); the
# terminal's case is in terminal_manners.sh.
rm DEMO.axl
headless prlimit --fsize=100 sh -c 'exec "$0" "$@" 0<&- 1>&- 2>&-' -- DEMO.BAS
[[ $status -eq 61 ]] || fail "with 0-2 closed: status $status"
cmp DEMO.axl <(head -c 100 "$expected") || fail "with 0-2 closed the listing holds more than its lines"
headless sh -c 'exec "$0" "$@" 0<&- 1>&- 2>&-' -- DEMO.BAS
[[ $status -eq 0 ]] || fail "with 0-2 closed: status $status"
cmp DEMO.axl "$expected" || fail "with 0-2 closed DEMO.axl differs"
echo "ok: descriptors 0-2 closed"

version=$(sed -n 's/^project(verdanix VERSION \([0-9.]*\) .*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
for word in --help -h --version; do
  headless -- "$word"
  if [[ $word == --version ]]; then
    expect_run 0 "verdanix $version" ""
  else
    [[ $status -eq 0 ]] || fail "$word: status $status"
    grep -q '^Usage: verdanix \[FILE\]$' stdout.txt || fail "$word: no usage line"
    grep -q 'man verdanix' stdout.txt || fail "$word: no pointer to the manual"
    [[ ! -s stderr.txt ]] || fail "$word: standard error used"
  fi
  # A file of that name is translated as any other.
  cp DEMO.BAS "./$word"
  headless -- "$word"
  expect_run 0 "" ""
  cmp -- "$word.axl" "$expected" || fail "$word as a file name was not translated"
  rm -f -- "./$word" ./*.axl
done
headless -- --help
usage=$(cat stdout.txt)
headless -- " --help"
expect_run 0 "$usage" ""
headless -- --help extra
expect_run 1 "" "verdanix: --help extra not found"
echo "ok: --help, -h, --version, and files of those names"
