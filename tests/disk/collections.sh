#!/usr/bin/env bash
# Whole collections in one command: a folder walked in name order (links not
# followed, other files passed over), zips made by Debian's zip (stored and
# deflated, zips inside zips, gzip of a zip), each disk's outputs in a folder
# named from its place, every program byte for byte what the disk alone gives;
# zip64; and hostile archives: a zip bomb, a nest too deep, names that climb
# out, a CRC that does not match.
# Usage: collections.sh VERDANIX_DISK MAKE_TEST_IMAGES
set -euo pipefail
disk=$1 make_images=$2
here=$(cd "$(dirname "$0")" && pwd)
command -v zip >/dev/null || { echo "skipped: no zip here"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-disk-collections.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$work"
mkdir images
"$make_images" images
# What each disk gives alone: the reference.
for image in dos.dsk pro.po old.d13; do
  "$disk" extract "images/$image" -o "alone/$image" >/dev/null 2>&1
done

# same_as_alone DIR IMAGE: DIR holds exactly the programs IMAGE gives alone.
same_as_alone() {
  diff -r "$1" "alone/$2" >/dev/null || fail "$1 differs from what $2 gives alone"
}

mkdir -p collection/games collection/work
cp images/dos.dsk collection/games/side1.dsk
cp images/pro.po collection/work/pro.po
echo "not a disk" >collection/readme.txt
ln -s ../images/old.d13 collection/games/link.d13
status=0
"$disk" extract collection -o out >/dev/null 2>err || status=$?
((status == 0)) || fail "extract of a folder: status $status: $(cat err)"
same_as_alone out/games/side1.dsk dos.dsk
same_as_alone out/work/pro.po pro.po
[[ ! -e out/games/link.d13 ]] || fail "a symbolic link was followed"
grep -q '^verdanix-disk: 2 disk images, 12 programs, 12 files written, 0 problems, 1 file passed over' err ||
  fail "the summary: $(cat err)"
echo "ok: a folder is walked, each disk's programs in a folder of its own"

# Every file passed over is named once with why, on stderr and in the JSON; a hidden
# folder and the run's own output folder are never read as input.
mkdir -p named/.git named/listings
head -c 143360 /dev/zero >named/protected.dsk
echo "not a disk" >named/readme.txt
cp images/dos.dsk named/game.dsk
cp images/dos.dsk named/.git/hidden.dsk
cp images/pro.po named/listings/earlier.po
"$disk" catalog named --json >named.json 2>/dev/null
python3 - <<'PY' || fail "the JSON of what was passed over"
import json
report = json.load(open("named.json"))
assert [disk["image"] for disk in report["disks"]] == ["named/game.dsk", "named/listings/earlier.po"], report["disks"]
passed = {entry["place"]: entry["reason"] for entry in report["passed_over"]}
assert sorted(passed) == ["named/protected.dsk", "named/readme.txt"], passed
assert "no DOS 3.3, DOS 3.2 or ProDOS file system" in passed["named/protected.dsk"], passed
PY
(cd named && "$disk" translate . -o listings >/dev/null 2>../err) || fail "translate . -o listings: $(cat err)"
[[ "$(grep -c ': passed over: ' err)" == 2 ]] || fail "passed over: $(cat err)"
grep -q '^verdanix-disk: ./protected.dsk: passed over: 140 KB .* with no DOS 3.3, DOS 3.2 or ProDOS file system on it$' err ||
  fail "the disk without a file system: $(cat err)"
grep -q '^verdanix-disk: ./readme.txt: passed over: 11 bytes: not a disk image' err || fail "readme.txt: $(cat err)"
grep -q '^verdanix-disk: 1 disk image, .*, 0 problems, 2 files passed over (each named above)$' err ||
  fail "summary of a folder with its output folder and .git in it: $(cat err)"
[[ "$(ls named/listings | tr '\n' ' ')" == "earlier.po game.dsk " ]] || fail "outputs: $(ls named/listings)"
echo "ok: every file passed over is named with why; .git and the output folder are not input"

mkdir -p bundle/disks inner
cp images/dos.dsk bundle/disks/a.dsk
cp images/old.d13 inner/c.d13
(cd inner && zip -q -0 ../bundle/inner.zip c.d13)  # stored
(cd bundle && zip -q -r ../bundle.zip disks inner.zip)  # deflated
"$disk" extract bundle.zip -o zipped >/dev/null 2>err || fail "extract of a zip: $(cat err)"
same_as_alone zipped/bundle.zip/disks/a.dsk dos.dsk
same_as_alone zipped/bundle.zip/inner.zip/c.d13 old.d13
gzip -c bundle.zip >bundle.zip.gz
"$disk" extract bundle.zip.gz -o gzipped >/dev/null 2>err || fail "extract of a gzipped zip: $(cat err)"
same_as_alone gzipped/bundle.zip.gz/disks/a.dsk dos.dsk
"$disk" catalog bundle.zip --json >catalog.json 2>/dev/null
python3 - <<'PY' || fail "the JSON catalog of a zip"
import json
places = [disk["image"] for disk in json.load(open("catalog.json"))["disks"]]
assert places == ["bundle.zip/disks/a.dsk", "bundle.zip/inner.zip/c.d13"], places
PY
# One zip of a gzipped zip of one disk is that disk: its outputs straight in the folder;
# one of a disk and an archive that cannot be read keeps a folder for the disk.
gzip -c bundle/inner.zip >inner.zip.gz
zip -q only-inner.zip inner.zip.gz
"$disk" extract only-inner.zip -o only-inner >/dev/null 2>err || fail "only-inner.zip: $(cat err)"
same_as_alone only-inner old.d13
cp images/dos.dsk a.dsk && head -c 100 bundle.zip >broken.zip
zip -q -0 with-broken.zip broken.zip a.dsk
"$disk" extract with-broken.zip -o with-broken >/dev/null 2>&1 || true
same_as_alone with-broken/with-broken.zip/a.dsk dos.dsk
echo "ok: zips (stored, deflated, nested, gzipped) give what their disks give alone"

# list by place, as the catalog names a disk among many, from any part of it on; bare for
# one file named by its place, headed by its place for a pattern or a name on many disks.
"$disk" list images/dos.dsk DEMO >demo.alone
for place in bundle.zip/disks/a.dsk/DEMO disks/a.dsk/DEMO a.dsk/DEMO 'disks/*/DEMO'; do
  "$disk" list bundle.zip "$place" >listed 2>err || fail "list bundle.zip $place: $(cat err)"
  [[ "$place" == *'*'* ]] && { head -n 1 listed | grep -qx '==> bundle.zip/disks/a.dsk/DEMO <==' ||
    fail "list $place: heading $(head -n 1 listed)"; sed -i 1d listed; }
  cmp -s listed demo.alone || fail "list bundle.zip $place lists otherwise"
done
"$disk" list collection DEMO >listed 2>err || fail "list collection DEMO: $(cat err)"
[[ "$(grep '^==> ' listed | tr '\n' ' ')" == "==> collection/games/side1.dsk/DEMO <== ==> collection/work/pro.po/DEMO <== " ]] ||
  fail "list of a name on two disks: $(grep '^==> ' listed)"
status=0
"$disk" list collection NOWHERE >/dev/null 2>err || status=$?
((status == 1)) && [[ "$(grep -v ': passed over: ' err)" == "verdanix-disk: NOWHERE: no such file on any image" ]] ||
  fail "list of a name on no disk: status $status: $(cat err)"
"$disk" list collection games/side1.dsk/TRAILING >/dev/null 2>err &&
  [[ "$(cat err)" == "verdanix-disk: collection/readme.txt: passed over: "* ]] ||
  fail "a name on one disk of many: $(cat err)"
echo "ok: list takes a place or a pattern among many disks"

# Binary II (made here by its published layout; nulib2, where installed, must read it as
# the same three files) and a zip of program files named as the archive tools name them.
python3 - "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from binary_two import binary_two
demo = open("images/dos.dsk", "rb").read()
files = [("DEMO", 0xFC, 0x0801, open("alone/dos.dsk/DEMO", "rb").read(), False),
         ("NOTE", 0x04, 0, b"HELLO\r", False), ("DISK.DSK", 0x00, 0, demo, False)]
open("files.bny", "wb").write(binary_two(files))
PY
if command -v nulib2 >/dev/null; then
  [[ "$(nulib2 -tb files.bny | tr '\n' ' ')" == "DEMO NOTE DISK.DSK " ]] || fail "nulib2 reads files.bny otherwise"
fi
"$disk" translate files.bny -o bny >/dev/null 2>err || fail "translate of Binary II: $(cat err)"
"$disk" translate images/dos.dsk -o bny-alone -n DEMO >/dev/null 2>&1
cmp -s bny/files.bny/DEMO.axl bny-alone/DEMO.axl || fail "the Binary II program's listing"
[[ -f bny/files.bny/DISK.DSK/DEMO.axl ]] || fail "the disk inside Binary II was not read"
"$disk" catalog files.bny 2>&1 | grep -q '^Binary II archive volume files' || fail "the catalog of files.bny"
cp alone/dos.dsk/DEMO 'DEMO#fc0801'
zip -q programs.zip 'DEMO#fc0801'
"$disk" translate programs.zip -o progs >/dev/null 2>err || fail "translate of a zip of programs: $(cat err)"
cmp -s progs/DEMO.axl bny-alone/DEMO.axl || fail "the zipped program's listing"
echo "ok: Binary II and zipped program files are read as the archive's own files"

# Squeezed Binary II (.bqy), squeezed here by the published format; nulib2, where
# installed, must unsqueeze it to the same bytes.
python3 - "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from binary_two import binary_two
from squeeze import squeeze
demo = open("alone/dos.dsk/DEMO", "rb").read()
blob = open("images/pro.po", "rb").read()[:30000] + bytes([0x90, 0x90, 0x41, 0x90]) * 3
for name, wrong in (("squeezed.bqy", False), ("wrong.bqy", True)):
    files = [("DEMO", 0xFC, 0x0801, squeeze(demo, "DEMO"), True),
             ("BLOB", 0x06, 0, squeeze(blob, "BLOB", wrong), True)]
    open(name, "wb").write(binary_two(files))
open("blob.bin", "wb").write(blob)
PY
if command -v nulib2 >/dev/null; then
  mkdir bqy-nulib2 && (cd bqy-nulib2 && nulib2 -xb ../squeezed.bqy >/dev/null) ||
    fail "nulib2 does not read squeezed.bqy"
  cmp -s bqy-nulib2/BLOB blob.bin || fail "nulib2 unsqueezes squeezed.bqy otherwise"
fi
"$disk" extract squeezed.bqy --all -o bqy >/dev/null 2>err || fail "squeezed.bqy: $(cat err)"
cmp -s 'bqy/BLOB#060000' blob.bin || fail "squeezed.bqy: BLOB differs"
cmp -s 'bqy/DEMO#fc0801' alone/dos.dsk/DEMO || fail "squeezed.bqy: DEMO differs"
"$disk" translate squeezed.bqy -o bqy-listed >/dev/null 2>&1
cmp -s bqy-listed/DEMO.axl bny-alone/DEMO.axl || fail "the squeezed program's listing"
status=0
"$disk" extract wrong.bqy --all -o bqy-wrong >/dev/null 2>err || status=$?
((status == 1)) && grep -q "BLOB: squeezed: its checksum does not match: damaged" err ||
  fail "wrong.bqy: status $status: $(cat err)"
echo "ok: squeezed Binary II files are unsqueezed, their sums checked"

# NuFX made by Debian's nulib2 (LZW/2 by default, -0 stored, -z deflate, -k a disk image),
# and NuFX inside Binary II (.bxy): each program byte for byte, each disk as it is alone.
if command -v nulib2 >/dev/null; then
  mkdir nufx
  cp alone/dos.dsk/DEMO 'nufx/DEMO#fc0801'
  # Disk bytes around 6 KB that no coding makes smaller: a chunk stored, then more.
  python3 -c 'import random, sys
random.seed(25)
disk = open("images/pro.po", "rb").read()
sys.stdout.buffer.write(disk[:9000] + bytes(random.getrandbits(8) for _ in range(6000)) + disk[9000:14000])' >'nufx/BLOB#060000'
  (cd nufx && nulib2 -ae ../lzw2.shk 'DEMO#fc0801' 'BLOB#060000' >/dev/null &&
    nulib2 -ae0 ../stored.shk 'DEMO#fc0801' >/dev/null &&
    nulib2 -aez ../deflated.shk 'DEMO#fc0801' >/dev/null)
  cp images/dos.dsk side.dsk
  nulib2 -ak disk.sdk side.dsk >/dev/null
  for archive in lzw2.shk stored.shk deflated.shk; do
    "$disk" extract "$archive" --all -o "nu-$archive" >/dev/null 2>err || fail "$archive: $(cat err)"
    cmp -s "nu-$archive/DEMO#fc0801" 'nufx/DEMO#fc0801' || fail "$archive: DEMO differs"
  done
  cmp -s nu-lzw2.shk/BLOB#060000 'nufx/BLOB#060000' || fail "lzw2.shk: BLOB differs"
  "$disk" extract disk.sdk -o nu-disk >/dev/null 2>err || fail "disk.sdk: $(cat err)"
  same_as_alone nu-disk dos.dsk
  python3 - "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from binary_two import binary_two
nufx = open("lzw2.shk", "rb").read()
open("wrapped.bxy", "wb").write(binary_two([("LZW2.SHK", 0xE0, 0x8002, nufx, False)]))
PY
  "$disk" translate wrapped.bxy -o bxy >/dev/null 2>err || fail "wrapped.bxy: $(cat err)"
  cmp -s bxy/DEMO.axl bny-alone/DEMO.axl || fail "the .bxy program's listing"
  # Self-extracting (.sea, and .bse in Binary II): the archive after 12,005 bytes of
  # program, made here as zeros with the archive's length where the program keeps it.
  python3 - "$here" <<'PY'
import struct, sys
sys.path.insert(0, sys.argv[1])
from binary_two import binary_two
nufx = open("lzw2.shk", "rb").read()
program = bytearray(12005)
for at, length in ((0x2EA2, len(nufx) + 68), (0x2EAA, len(nufx)), (0x2EE1, len(nufx))):
    struct.pack_into("<I", program, at, length)
sea = bytes(program) + nufx + b"\0"
open("self.sea", "wb").write(sea)
open("self.bse", "wb").write(binary_two([("SELF.SEA", 0xB3, 0xDB07, sea, False)]))
PY
  for archive in self.sea self.bse; do
    "$disk" translate "$archive" -o "sea-$archive" >/dev/null 2>err || fail "$archive: $(cat err)"
    cmp -s "sea-$archive/DEMO.axl" bny-alone/DEMO.axl || fail "the $archive program's listing"
  done
  echo "ok: NuFX archives (LZW/2, stored, deflate, a disk, in Binary II, self-extracting) read right"
  # A record's path parted with GS/ShrinkIt's ':' reads as a ProDOS path; one archive of
  # programs alone, and one of one disk, has its outputs straight in the output folder.
  mkdir -p nufx/GAMES && cp alone/dos.dsk/DEMO 'nufx/GAMES/HELLO#fc0801'
  (cd nufx && nulib2 -ae ../games.shk 'GAMES/HELLO#fc0801' >/dev/null)
  nulib2 -v games.shk | grep -q ' GAMES:HELLO ' || fail "nulib2 no longer parts names with ':'"
  "$disk" catalog games.shk | grep -qx 'NuFX archive volume files (the archive.s own files)' ||
    fail "the catalog of games.shk: $("$disk" catalog games.shk 2>&1 | head -n 2)"
  "$disk" list games.shk GAMES/HELLO >games.listing 2>err || fail "list games.shk: $(cat err)"
  cmp -s games.listing bny-alone/DEMO.axl || fail "games.shk: GAMES/HELLO is listed otherwise"
  # Disk records as early ShrinkIt wrote them: a thread length of 133 blocks and a storage
  # type for the block size; a block size of 256 (an early GS/ShrinkIt). And one with no
  # block count, whose thread length then tells.
  python3 - "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from lzw1_archive import seal_record, thread_records
def rewritten(name, blocks, block_size, thread_length):
    data = bytearray(open("disk.sdk", "rb").read())
    record = 48
    first_thread, threads = thread_records(data, record)
    if blocks is not None:
        data[record + 26:record + 30] = blocks.to_bytes(4, "little")
    data[record + 30:record + 32] = block_size.to_bytes(2, "little")
    for at in range(first_thread, first_thread + 16 * threads, 16):
        if data[at:at + 2] == b"\x02\x00" and data[at + 4:at + 6] == b"\x01\x00":
            data[at + 8:at + 12] = thread_length.to_bytes(4, "little")
    seal_record(data, record)
    open(name, "wb").write(bytes(data))
rewritten("early.sdk", None, 2, 133 * 512)
rewritten("early-gs.sdk", None, 256, 143360)
rewritten("no-count.sdk", 0, 512, 143360)
PY
  for archive in early.sdk early-gs.sdk no-count.sdk; do
    "$disk" extract "$archive" -o "x-$archive" >/dev/null 2>err || fail "$archive: $(cat err)"
    same_as_alone "x-$archive" dos.dsk
  done
  "$disk" extract - -o from-input <disk.sdk >/dev/null 2>err || fail "disk.sdk on standard input: $(cat err)"
  same_as_alone from-input dos.dsk
  echo "ok: ':' paths, and disk records as early ShrinkIt sized them, read right"
  # LZW/1, which nulib2 no longer writes but reads: made here, checked by nulib2 itself.
  (cd nufx && nulib2 -ae0 ../stored2.shk 'DEMO#fc0801' 'BLOB#060000' >/dev/null)
  python3 "$here/lzw1_archive.py" stored2.shk lzw1.shk
  nulib2 -v lzw1.shk | grep -q ' lz1 ' || fail "lzw1.shk is not LZW/1 to nulib2"
  mkdir nulib2-x && (cd nulib2-x && nulib2 -xe ../lzw1.shk >/dev/null) ||
    fail "nulib2 does not read lzw1.shk"
  cmp -s 'nulib2-x/BLOB#060000' 'nufx/BLOB#060000' || fail "nulib2 reads lzw1.shk otherwise"
  "$disk" extract lzw1.shk --all -o nu-lzw1 >/dev/null 2>err || fail "lzw1.shk: $(cat err)"
  for file in 'DEMO#fc0801' 'BLOB#060000'; do
    cmp -s "nu-lzw1/$file" "nufx/$file" || fail "lzw1.shk: $file differs"
  done
  python3 "$here/lzw1_archive.py" stored2.shk lzw1-bad.shk --wrong-crc
  status=0
  "$disk" extract lzw1-bad.shk --all -o nu-lzw1-bad >/dev/null 2>err || status=$?
  ((status == 1)) && grep -q "BLOB: LZW/1: its CRC does not match: damaged" err ||
    fail "lzw1-bad.shk: status $status: $(cat err)"
  echo "ok: LZW/1 made by its published rules reads as nulib2 reads it, its CRC checked"
  python3 - "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from lzw1_archive import crc16
data = bytearray(open("lzw2.shk", "rb").read())
lying = bytearray(data)
lying[8] = 5  # five records claimed, two there, the master header's CRC made to fit
lying[6:8] = crc16(lying[8:48]).to_bytes(2, "little")
open("lying.shk", "wb").write(bytes(lying))
garbage = bytearray(data)
for at in range(len(garbage) - 600, len(garbage) - 100):
    garbage[at] ^= 0x5A  # the second record's LZW codes
open("garbage.shk", "wb").write(bytes(garbage))
PY
  status=0
  "$disk" extract lying.shk --all -o lying >/dev/null 2>err || status=$?
  ((status == 1)) && grep -q "NuFX record 3: missing or damaged" err ||
    fail "lying.shk: status $status: $(cat err)"
  cmp -s 'lying/DEMO#fc0801' 'nufx/DEMO#fc0801' || fail "lying.shk: the records there were not read"
  status=0
  "$disk" extract garbage.shk --all -o garbage >/dev/null 2>err || status=$?
  ((status == 1)) && grep -Eq "BLOB: (LZW: damaged|its CRC does not match)" err ||
    fail "garbage.shk: status $status: $(cat err)"
  echo "ok: a NuFX record count that lies and LZW codes of garbage are told, the rest read"
else
  echo "skipped: no nulib2 here to make NuFX archives"
fi

python3 - <<'PY'
import zipfile, zlib
with zipfile.ZipFile("bomb.zip", "w", zipfile.ZIP_DEFLATED) as z:
    with z.open("zeros.dsk", "w") as member:
        chunk = bytes(1 << 20)
        for _ in range(1024):
            member.write(chunk)
disk = open("images/dos.dsk", "rb").read()
nest = disk
name = "deep.dsk"
for level in range(40):
    with zipfile.ZipFile("level.zip", "w") as z:
        z.writestr(name, nest)
    nest, name = open("level.zip", "rb").read(), "level%d.zip" % level
open("nest.zip", "wb").write(nest)
with zipfile.ZipFile("climb.zip", "w") as z:
    z.writestr("../../climbed.dsk", disk)
    z.writestr("/absolute.dsk", disk)
    z.writestr("C:\\\\windows.dsk", disk)
with zipfile.ZipFile("crc.zip", "w") as z:
    z.writestr("bad.dsk", disk)
data = bytearray(open("crc.zip", "rb").read())
data[200] ^= 0xFF  # a byte of the stored disk
open("crc.zip", "wb").write(bytes(data))
PY
# Zip64 as a zip over 4 GB has it: the end record's fields all $FF (the zip64 end record
# and its locator hold them), and the member's sizes and offset in its zip64 extra field;
# made from a small zip, and checked by unzip and Python's reader.
python3 - <<'PY'
import struct, zipfile
with zipfile.ZipFile("small.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("a.dsk", open("images/dos.dsk", "rb").read())
data = open("small.zip", "rb").read()
end = data.rindex(b"PK\x05\x06")
directory = struct.unpack_from("<I", data, end + 16)[0]
entry = bytearray(data[directory:end])
name_length, extra_length, comment_length = struct.unpack_from("<HHH", entry, 28)
compressed, length = struct.unpack_from("<II", entry, 20)
header = struct.unpack_from("<I", entry, 42)[0]
struct.pack_into("<II", entry, 20, 0xFFFFFFFF, 0xFFFFFFFF)
struct.pack_into("<I", entry, 42, 0xFFFFFFFF)
struct.pack_into("<H", entry, 30, extra_length + 28)
at = 46 + name_length + extra_length
entry[at:at] = struct.pack("<HHQQQ", 1, 24, length, compressed, header)
zip64_end = directory + len(entry)
record = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 1, 1, len(entry), directory)
locator = struct.pack("<IIQI", 0x07064B50, 0, zip64_end, 1)
classic = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
open("zip64.zip", "wb").write(data[:directory] + bytes(entry) + record + locator + classic)
assert zipfile.ZipFile("zip64.zip").testzip() is None
lying = struct.pack("<IIQI", 0x07064B50, 0, 7, 1)  # the zip64 end record is not there
open("zip64-lie.zip", "wb").write(data[:directory] + bytes(entry) + record + lying + classic)
PY
unzip -tq zip64.zip >/dev/null || fail "unzip does not read zip64.zip"
"$disk" extract zip64.zip -o zip64 >/dev/null 2>err || fail "zip64.zip: $(cat err)"
same_as_alone zip64 dos.dsk
cat images/dos.dsk | zip -q - - >streamed.zip  # Info-ZIP adds zip64's records to a stream
"$disk" extract streamed.zip -o streamed >/dev/null 2>err || fail "streamed.zip: $(cat err)"
same_as_alone streamed dos.dsk
status=0
"$disk" extract zip64-lie.zip -o zip64-lie >/dev/null 2>err || status=$?
((status == 1)) && grep -q "zip64 end record is not where its locator says" err ||
  fail "zip64-lie.zip: status $status: $(cat err)"
echo "ok: zip64 (a directory's end, a member's extra field, a zip made from a stream) is read"
# run_hostile ZIP MESSAGE: extract ends 1 within a few seconds, says MESSAGE, writes nothing outside.
run_hostile() {
  local status=0
  timeout 20 "$disk" extract "$1" -o "hostile/${1%.zip}" >/dev/null 2>err || status=$?
  ((status == 1)) || fail "$1: status $status: $(cat err)"
  grep -q -- "$2" err || fail "$1: no '$2' in: $(cat err)"
}
run_hostile bomb.zip "zeros.dsk: deflate: holds more than 33554432 bytes"
run_hostile nest.zip "archives nest deeper than 8"
run_hostile crc.zip "bad.dsk: its CRC-32 does not match"
"$disk" extract climb.zip -o hostile/climb >/dev/null 2>err || fail "climb.zip: $(cat err)"
[[ ! -e climbed.dsk && ! -e hostile/climbed.dsk && ! -e /absolute.dsk ]] || fail "a member climbed out"
[[ $(find hostile/climb -name DEMO | wc -l) == 3 ]] || fail "climb.zip: $(find hostile/climb)"
echo "ok: a zip bomb, a 40-deep nest and a bad CRC are refused; no name climbs out"

# extract --disks gives each disk an archive holds back as a disk image: the stored bytes
# of a zip member (a disk with no file system too), a NuFX disk record as a .po; byte for
# byte what unzip and nulib2 -x give.
mkdir -p give/disks
cp images/dos.dsk give/disks/a.dsk
cp images/old.woz give/disks/b.woz
head -c 143360 /dev/zero >give/disks/protected.dsk
echo "not a disk" >give/readme.txt
(cd give && zip -q -r ../give.zip disks readme.txt)
"$disk" extract --disks give.zip -o given >/dev/null 2>err || fail "extract --disks give.zip: $(cat err)"
unzip -q give.zip -d unzipped
for name in a.dsk b.woz protected.dsk; do
  cmp -s "given/give.zip/disks/$name" "unzipped/disks/$name" || fail "give.zip: $name differs"
done
[[ $(find given -type f | wc -l) == 3 ]] || fail "extract --disks give.zip wrote $(find given -type f)"
if command -v nulib2 >/dev/null; then
  mkdir records && cp images/pro.po records/side.po && cp give/disks/protected.dsk records/blank.dsk
  (cd records && nulib2 -ak ../records.sdk side.po blank.dsk >/dev/null)
  mkdir records-nulib2 && (cd records-nulib2 && nulib2 -x ../records.sdk >/dev/null)
  "$disk" extract records.sdk --disks -o records-given >/dev/null 2>err || fail "records.sdk: $(cat err)"
  cmp -s records-given/records.sdk/side.po records-nulib2/side.po || fail "records.sdk: side.po differs"
  cmp -s records-given/records.sdk/blank.po records-nulib2/blank.dsk || fail "records.sdk: blank differs"
fi
echo "ok: extract --disks gives back each disk of an archive byte for byte"
