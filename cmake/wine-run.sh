#!/usr/bin/env bash
# Runs one Windows test program under Wine, for CTest. Now and then Wine dies while it
# starts, before the program has run: a failed status with nothing at all printed (a
# program that ran prints, and one that crashed gets Wine's report). Such a start is tried
# once more, and said; a program that ran is never run again.
# Usage: wine-run.sh WINE PROGRAM [ARGUMENT...]
set -uo pipefail

wine=$1
shift

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  "$wine" "$@" >"$out" 2>"$err"
  status=$?
  if ((status == 0 || attempt == 2)) || [[ -s "$out" || -s "$err" ]]; then
    break
  fi
  echo "wine-run: Wine ended with status $status before the program ran; starting it again" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
