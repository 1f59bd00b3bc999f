#!/usr/bin/env bash
# Makes what the browser test opens, every file with this tree's own programs or Debian's
# nulib2, zip and gzip (never a disk from elsewhere):
#   games.dsk        DOS 3.3: DEMO, HELLO, CTRL (control bytes, 31 and 127 in strings), LONG (pages of
#                    listing), BROKEN (its track/sector list off the disk)
#   work.po          ProDOS: DEMO, HELLO, LONG
#   progs.shk        NuFX by nulib2: two Applesoft programs, an Integer BASIC one, a disk
#   disks.zip        zip of both disks and the Integer BASIC program
#   games.dsk.gz     gzip of games.dsk
#   DEMO.BAS         a bare program file
#   collection.zip   590 small DOS 3.3 disks, each with a byte of a program changed (deflated;
#                    collection-stored.zip the same stored)
#   collection/      the same disks as a folder, for the native reference
#   hostile/         the fuzz corpora's disk and archive seeds, 4 MB of random bytes, bombs
# Usage: make_material.sh VERDANIX_DISK SOURCE_DIR OUT
set -euo pipefail
disk=$1 source_dir=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$out"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-web-material.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Program texts, typed as a user would type them (tokenised by put).
printf '10 PRINT "HELLO FROM THE DISK"\n20 GOTO 10\n' >"$scratch/hello.txt"
# Ctrl-D before a DOS command and a bell in a string (left out of the listing), and bytes 31
# and 127 (kept, drawn as code page 437's glyphs), as the lossless escapes write them.
printf '10 PRINT "\xe2\x90\x84CATALOG"\n20 PRINT "RING\xe2\x90\x87BELL \xe2\x90\x9f \xe2\x90\xa1": END\n' \
  >"$scratch/ctrl.txt"
python3 - "$scratch/long.txt" <<'PY'
import sys
with open(sys.argv[1], "w") as text:
    for n in range(1, 131):
        if n % 10 == 0:  # longer than a row, so it continues on the next one
            text.write('%d PRINT "%s": GOTO %d\n' % (n * 10, "WRAPPED LINE %d " % n * 6, n * 10))
        else:
            text.write('%d PRINT "LINE %d OF THE LONG PROGRAM"\n' % (n * 10, n))
PY
printf '10 PRINT "SOON DAMAGED"\n' >"$scratch/broken.txt"
cp "$source_dir/examples/DEMO.BAS" DEMO.BAS

rm -f games.dsk work.po
"$disk" new games.dsk --dos33 >/dev/null
"$disk" put games.dsk DEMO.BAS "$scratch/hello.txt" "$scratch/ctrl.txt" "$scratch/long.txt" \
  "$scratch/broken.txt" >/dev/null
"$disk" new work.po --prodos WORK >/dev/null
"$disk" put work.po DEMO.BAS "$scratch/hello.txt" "$scratch/long.txt" >/dev/null

# BROKEN's catalog entry is pointed at track 64, past the disk's 35 tracks.
python3 - games.dsk BROKEN <<'PY'
import sys
path, name = sys.argv[1], sys.argv[2].encode()
image = bytearray(open(path, "rb").read())
sector = lambda track, number: (track * 16 + number) * 256
track, number = image[sector(17, 0) + 1], image[sector(17, 0) + 2]
while track:
    start = sector(track, number)
    for entry in range(start + 0x0B, start + 0x0B + 7 * 35, 35):
        if bytes(b & 0x7F for b in image[entry + 3:entry + 3 + len(name)]) == name:
            image[entry] = 64
            open(path, "wb").write(image)
            sys.exit(0)
    track, number = image[start + 1], image[start + 2]
sys.exit("no catalog entry " + name.decode())
PY

# 10 PRINT "HI": GOTO 10, then 20 END, as Integer BASIC stores them.
printf '\x0e\x0a\x00\x61\x28\xc8\xc9\x29\x03\x5f\xb1\x0a\x00\x01\x05\x14\x00\x51\x01' \
  >"$scratch/INTPROG#fa0000"
"$disk" tokenise "$scratch/hello.txt" >"$scratch/HELLO#fc0801"
cp DEMO.BAS "$scratch/DEMO#fc0801"
cp work.po "$scratch/inner.po"
rm -f progs.shk disks.zip collection.zip collection-stored.zip
(cd "$scratch" && nulib2 -ae "$out/progs.shk" 'DEMO#fc0801' 'HELLO#fc0801' 'INTPROG#fa0000' >/dev/null &&
  nulib2 -a "$out/progs.shk" inner.po >/dev/null)
cp "$scratch/INTPROG#fa0000" .
zip -q disks.zip games.dsk work.po 'INTPROG#fa0000'
rm 'INTPROG#fa0000'
gzip -c games.dsk >games.dsk.gz

# The collection: one disk made here, then copies each with its program's text changed.
printf '10 PRINT "COPY 000"\n' >"$scratch/copy.txt"
"$disk" new "$scratch/one.dsk" --dos33 >/dev/null
"$disk" put "$scratch/one.dsk" "$scratch/copy.txt" DEMO.BAS >/dev/null
rm -rf collection
mkdir collection
python3 - "$scratch/one.dsk" collection <<'PY'
import sys
image = open(sys.argv[1], "rb").read()
at = image.index(b"COPY 000")
for n in range(590):
    copy = bytearray(image)
    copy[at:at + 8] = b"COPY %03d" % n
    open("%s/disk%03d.dsk" % (sys.argv[2], n), "wb").write(copy)
PY
zip -q -r collection.zip collection
zip -q -0 -r collection-stored.zip collection

# The fuzz seeds as the fuzzers read them: an archive seed is the file; a disk image seed's
# first byte says how the rest is used (0: the whole file; 2: over track 17 of a DOS 3.3 disk;
# 3: over the blocks from 2 on of a ProDOS disk; the others need the fuzzer's own writer).
rm -rf hostile
mkdir hostile
cp "$source_dir"/fuzz/corpus/fuzz_archives/* hostile/
"$disk" new "$scratch/seed.dsk" --dos33 >/dev/null
"$disk" put "$scratch/seed.dsk" "$scratch/hello.txt" >/dev/null
"$disk" new "$scratch/seed.po" --prodos SEED >/dev/null
"$disk" put "$scratch/seed.po" "$scratch/hello.txt" >/dev/null
python3 - "$source_dir/fuzz/corpus/fuzz_disk_image" "$scratch/seed.dsk" "$scratch/seed.po" hostile <<'PY'
import os, sys
corpus, dos, prodos, out = sys.argv[1:]
for name in sorted(os.listdir(corpus)):
    seed = open(os.path.join(corpus, name), "rb").read()
    mode, rest = seed[0], seed[1:]
    if mode == 0:
        image = rest
    elif mode in (2, 3):
        image = bytearray(open(dos if mode == 2 else prodos, "rb").read())
        at = 17 * 16 * 256 if mode == 2 else 2 * 512
        rest = rest[:len(image) - at]
        image[at:at + len(rest)] = rest
    else:
        continue
    open(os.path.join(out, "seed-" + name), "wb").write(image)
PY
python3 - hostile/random.bin <<'PY'
import random, sys
open(sys.argv[1], "wb").write(random.Random(33).randbytes(4 * 1024 * 1024))
PY
python3 "$source_dir/tests/disk/work_bombs.py" hostile
