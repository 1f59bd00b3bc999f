#!/usr/bin/env bash
# Memory stays bounded whatever the image or collection: each run below is made under an
# address-space limit of 16 MiB (which bounds the resident size too) and must give what it
# gives with no limit, byte for byte: a 32 MB ProDOS volume deflated and stored in a zip,
# in a NuFX record (where nulib2 is here) and gzipped; a WOZ file whose tracks all claim
# the whole file, and its gzip; a folder of them all, translated in one run; the volume
# on standard input. Unpacked bytes past what memory keeps go to scratch files that no
# name leads to: the scratch folder stays empty, also after a run killed halfway; with no
# scratch folder at all, the run still gives the same listings from memory.
# Usage: memory_bounds.sh VERDANIX_DISK MAKE_TEST_IMAGES
set -euo pipefail
disk=$1 make_images=$2
for tool in prlimit zip gzip; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool here"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-disk-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
limit=$((16 * 1024 * 1024))
cd "$work"
mkdir images hostile scratch collection
"$make_images" images
"$make_images" --many 200 images
"$make_images" --hostile hostile
export TMPDIR=$work/scratch

cp images/many.po big.po
zip -q -9 collection/deflated.zip big.po
zip -q -0 collection/stored.zip big.po
gzip -c big.po >collection/big.po.gz
if command -v nulib2 >/dev/null; then
  cp images/many.po MANY.PO
  nulib2 -ak collection/many.shk MANY.PO >/dev/null 2>&1
fi
cp hostile/claims-everything.woz collection/
gzip -c hostile/claims-everything.woz >collection/claims-everything.woz.gz
cp images/dos.dsk images/pro.woz collection/

# same_under_limit ARGS...: the run's status, output and messages are the same under the
# limit as without one.
same_under_limit() {
  local free=0 bounded=0
  "$disk" "$@" >free.out 2>free.err || free=$?
  prlimit --as=$limit "$disk" "$@" >bounded.out 2>bounded.err || bounded=$?
  ((free == bounded)) || fail "$*: status $bounded under the limit, $free without: $(head -c 300 bounded.err)"
  cmp -s free.out bounded.out || fail "$*: other output under the limit"
  cmp -s free.err bounded.err || fail "$*: other messages under the limit: $(head -c 300 bounded.err)"
}

for input in collection/*; do
  same_under_limit catalog "$input"
done
same_under_limit catalog --json collection
rm -rf listings
prlimit --as=$limit "$disk" translate collection -o listings >/dev/null 2>err ||
  fail "translate of the collection under the limit: $(head -c 300 err)"
"$disk" translate images/many.po -o alone >/dev/null 2>&1
for member in listings/deflated.zip/big.po listings/stored.zip/big.po listings/big.po.gz; do
  diff -r alone "$member" >/dev/null || fail "$member: other listings than the volume alone gives"
done
[[ ! -e MANY.PO ]] || diff -r alone listings/many.shk/MANY.PO >/dev/null ||
  fail "the NuFX record: other listings than the volume alone gives"
prlimit --as=$limit "$disk" translate - -o from-input <big.po >/dev/null 2>err ||
  fail "translate of standard input under the limit: $(head -c 300 err)"
diff -r alone from-input >/dev/null || fail "standard input: other listings than the volume alone gives"
[[ -z "$(ls -A scratch)" ]] || fail "scratch files left behind: $(ls -A scratch)"

# Killed while a member is unpacked into its scratch file: nothing is left behind.
"$disk" translate collection -o killed >/dev/null 2>&1 &
sleep 0.05
kill -KILL $! 2>/dev/null || true
wait $! 2>/dev/null || true
[[ -z "$(ls -A scratch)" ]] || fail "scratch files left behind by a killed run: $(ls -A scratch)"

# No scratch folder: memory instead, the same listings.
rm -rf from-memory
TMPDIR=$work/missing "$disk" translate collection/deflated.zip -o from-memory >/dev/null 2>err ||
  fail "translate with no scratch folder: $(head -c 300 err)"
diff -r alone from-memory >/dev/null || fail "with no scratch folder: other listings"
echo "ok: every run within $((limit / 1024 / 1024)) MiB of address space"
