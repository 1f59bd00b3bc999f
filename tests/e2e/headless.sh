#!/usr/bin/env bash
# No controlling terminal at all (as under cron or a CI runner): the
# listing is still written in full and the run ends with status 0.
# Usage: headless.sh VERDANIX SOURCE_DIR
VERDANIX=$1 SOURCE_DIR=$2
set -euo pipefail
WORK=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-e2e.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

cp "$SOURCE_DIR/examples/DEMO.BAS" "$WORK/"
cd "$WORK"
# setsid puts the program in a new session without a controlling terminal,
# so opening /dev/tty fails and the program must run headless.
status=0
timeout 30 setsid -w "$VERDANIX" DEMO.BAS </dev/null >stdout.txt 2>stderr.txt || status=$?
[[ $status -eq 0 ]] || { cat stdout.txt stderr.txt >&2; echo "FAIL: exit status $status" >&2; exit 1; }
cmp DEMO.axl "$SOURCE_DIR/examples/DEMO.expected.axl" || { echo "FAIL: DEMO.axl differs" >&2; exit 1; }
[[ ! -s stdout.txt && ! -s stderr.txt ]] || { cat -A stdout.txt stderr.txt >&2; echo "FAIL: output on the standard streams" >&2; exit 1; }
echo "ok: headless"
