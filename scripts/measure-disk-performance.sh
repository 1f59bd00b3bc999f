#!/usr/bin/env bash
# Measures verdanix-disk (docs/performance.md, "Disk images"):
#  - catalog plus extract of every program on a 140 KB DOS 3.3 image, beside cp of the
#    image: user-space instructions (callgrind) and wall time (hyperfine, median);
#  - a 32 MB ProDOS volume of 1,000 small programs in 20 folders: time and peak resident
#    size (/usr/bin/time -v) of catalog, extract and translate of all of them, and of one
#    program taken off it beside the same program off the 140 KB image;
#  - catalog of the hostile images (65,536 entries of one name, 31 nested folders of long
#    names, a WOZ file whose tracks all claim the whole file), plain and gzipped;
#  - catalog of the 32 MB volume in a zip (deflated, stored), gzipped and in NuFX.
# Usage: scripts/measure-disk-performance.sh BUILD_DIR   (a Release build with the tests,
# so that BUILD_DIR/tests/disk/make_test_images exists). Needs valgrind, hyperfine, time.
set -euo pipefail
build=$(cd "${1:?usage: measure-disk-performance.sh BUILD_DIR}" && pwd)
disk=$build/verdanix-disk
make_images=$build/tests/disk/make_test_images
runs=${VERDANIX_BENCH_RUNS:-50}
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-disk-perf.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir images out
"$make_images" images
"$make_images" --many 1000 images

# instructions CMD...: user-space instructions of one run, from callgrind.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" </dev/null >/dev/null \
    2>callgrind.log
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' callgrind.log
}

# median_ms CMD: the median wall time of CMD (no shell) in milliseconds.
median_ms() {
  hyperfine -N --style none --warmup 5 --runs "$runs" --export-json wall.json "$1" \
    >/dev/null 2>&1
  python3 -c 'import json; print("%.2f" % (json.load(open("wall.json"))["results"][0]["median"] * 1000))'
}

# peak CMD...: "seconds peak-KiB" of one run.
peak() {
  /usr/bin/time -f "%e %M" -o time.log "$@" </dev/null >/dev/null 2>&1
  tail -n 1 time.log
}

small=images/dos.dsk
ir_catalog=$(instructions "$disk" catalog "$small")
ir_extract=$(instructions "$disk" extract "$small" -o out)
ir_cp=$(instructions cp "$small" copy.dsk)
wall_catalog=$(median_ms "$disk catalog $small")
wall_extract=$(median_ms "$disk extract $small -o out")
wall_cp=$(median_ms "cp $small copy.dsk")
programs=$(ls out | wc -l)
program_bytes=$(cat out/* | wc -c)

echo "140 KB DOS 3.3 image, $programs programs ($program_bytes bytes), $runs timed runs"
printf '%-24s %14s %10s\n' "" instructions "wall ms"
printf '%-24s %14s %10s\n' catalog "$ir_catalog" "$wall_catalog"
printf '%-24s %14s %10s\n' "extract (all)" "$ir_extract" "$wall_extract"
printf '%-24s %14s %10s\n' "catalog + extract" "$((ir_catalog + ir_extract))" \
  "$(awk -v a="$wall_catalog" -v b="$wall_extract" 'BEGIN { printf "%.2f", a + b }')"
printf '%-24s %14s %10s\n' "cp of the image" "$ir_cp" "$wall_cp"

many=images/many.po
rm -rf out && mkdir out
echo
echo "32 MB ProDOS volume ($(stat -c %s "$many") bytes), 1,000 programs: seconds, peak KiB"
echo "catalog            $(peak "$disk" catalog "$many")"
echo "extract (all)      $(peak "$disk" extract "$many" -o out)"
echo "  (files written: $(ls out | wc -l))"
echo "translate (all)    $(peak "$disk" translate "$many" -o out)"
echo "extract D19/P999   $(peak "$disk" extract "$many" -o out D19/P999)"
echo "140 KB: extract DEMO $(peak "$disk" extract "$small" -o out DEMO)"
echo "cp of the volume   $(peak cp "$many" copy.po)"

# The bound on work per image: images that once took minutes, each at most 32 MB, read
# by catalog (and the first gzipped) in well under a second.
mkdir hostile
"$make_images" --hostile hostile
gzip -k hostile/same-names.po hostile/claims-everything.woz
echo
echo "Hostile images, catalog: seconds, peak KiB"
for image in same-names.po same-names.po.gz nested-names.po claims-everything.woz \
  claims-everything.woz.gz; do
  printf '%-26s %10s bytes  %s\n' "$image" "$(stat -c %s "hostile/$image")" \
    "$(peak "$disk" catalog "hostile/$image")"
done

# Archives of a 32 MB volume: deflated and stored in a zip, gzipped, and in a NuFX record
# (ShrinkIt's LZW/2) where nulib2 is here; each unpacked into a scratch file, so that peak
# memory stays that of a floppy.
mkdir archives
cp "$many" big.po
zip -q -9 archives/deflated.zip big.po
zip -q -0 archives/stored.zip big.po
gzip -c big.po >archives/big.po.gz
if command -v nulib2 >/dev/null; then
  nulib2 -ak archives/many.shk big.po >/dev/null 2>&1
fi
echo
echo "A 32 MB volume in archives, catalog: seconds, peak KiB"
for archive in archives/*; do
  printf '%-26s %10s bytes  %s\n' "${archive##*/}" "$(stat -c %s "$archive")" \
    "$(peak "$disk" catalog "$archive")"
done

# A collection: a folder of 313 images (60 folders of five 140 KB and 13-sector disks, five
# nibble and five WOZ images, three 32 MB volumes), translated in one run beside a cat of
# the same files; time and peak resident size.
mkdir -p collection
for group in $(seq 1 60); do
  mkdir -p "collection/g$group"
  for image in dos.dsk dos.po pro.po pro.dsk old.d13; do
    cp "images/$image" "collection/g$group/$image"
  done
done
for copy in 1 2 3 4 5; do
  cp images/dos.nib "collection/n$copy.nib"
  cp images/pro.woz "collection/w$copy.woz"
done
for copy in 1 2 3; do
  cp images/many.po "collection/big$copy.po"
done
cat collection/*/* collection/*.* >/dev/null  # both start from a warm cache
echo
echo "A folder of $(find collection -type f | wc -l) images ($(du -sh collection | cut -f1)): seconds, peak KiB"
rm -rf listings
echo "translate          $(peak "$disk" translate collection -o listings)"
echo "  (listings written: $(find listings -type f | wc -l))"
echo "catalog            $(peak "$disk" catalog collection)"
echo "cat to /dev/null   $(peak sh -c 'find collection -type f -exec cat {} + >/dev/null')"
# The floor of the writes alone: the same files made again, one after another, by cp.
echo "cp -r of listings  $(peak cp -r listings listings-copy)"
