#!/usr/bin/env bash
# An Integer BASIC program kept as a file of type INT ($FA) in archives: a Binary II
# record (made here by its published layout) and a NuFX record added by Debian's nulib2
# with its type kept (skipped where nulib2 is not installed), and a zip member named with
# its type (INTPROG#fa0000, as the archive tools name one), each listed byte for byte as
# the machine's LIST lists it.
# Usage: integer_archives.sh VERDANIX_DISK
set -euo pipefail
disk=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-disk-integer.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$work"
# 10 PRINT "HI": GOTO 10, then 20 END, as the machine stores them.
printf '\x0e\x0a\x00\x61\x28\xc8\xc9\x29\x03\x5f\xb1\x0a\x00\x01\x05\x14\x00\x51\x01' >INTPROG
printf '   10 PRINT "HI": GOTO 10\r\n   20 END \r\n' >expected.ixl
python3 - "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from binary_two import binary_two
program = open("INTPROG", "rb").read()
open("int.bny", "wb").write(binary_two([("INTPROG", 0xFA, 0, program, False)]))
PY
"$disk" translate int.bny -o bny >/dev/null 2>err || fail "translate of Binary II: $(cat err)"
cmp -s bny/INTPROG.ixl expected.ixl || fail "the Binary II record's listing"
"$disk" list int.bny INTPROG >listed 2>err || fail "list of Binary II: $(cat err)"
cmp -s listed expected.ixl || fail "the Binary II record listed otherwise"
"$disk" catalog int.bny --json | grep -q '"type": "INT", "type_code": 250' ||
  fail "the Binary II record's type"
echo "ok: a Binary II record of type INT is listed"

if command -v zip >/dev/null; then
  cp INTPROG 'INTPROG#fa0000'
  zip -q int.zip 'INTPROG#fa0000'
  "$disk" translate int.zip -o zipped >/dev/null 2>err || fail "translate of a zip: $(cat err)"
  cmp -s zipped/INTPROG.ixl expected.ixl || fail "the zipped program's listing"
  echo "ok: a zipped file named with type INT is listed"
fi

if ! command -v nulib2 >/dev/null; then
  echo "skipped: no nulib2 here for the NuFX record"
  exit 77
fi
cp INTPROG 'INTPROG#fa0000'
nulib2 -ae int.shk 'INTPROG#fa0000' >/dev/null || fail "nulib2 did not add the program"
nulib2 -v int.shk | grep -q 'INT' || fail "nulib2 kept no INT type: $(nulib2 -v int.shk)"
"$disk" translate int.shk -o shk >/dev/null 2>err || fail "translate of NuFX: $(cat err)"
cmp -s shk/INTPROG.ixl expected.ixl || fail "the NuFX record's listing: $(od -c shk/INTPROG.ixl | head)"
echo "ok: a NuFX record of type INT, added by nulib2, is listed"
