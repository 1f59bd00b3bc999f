#!/usr/bin/env bash
# verdanix-disk translate gives, byte for byte, the listing verdanix itself writes for
# each program verdanix-disk extract takes off the image, on every sample image.
# Usage: translate_matches_verdanix.sh VERDANIX_DISK VERDANIX MAKE_TEST_IMAGES
set -euo pipefail
disk=$1 verdanix=$2 make_images=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-disk-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/images"
"$make_images" "$work/images"

compared=0
for image in "$work"/images/*; do
  name=${image##*/}
  mkdir "$work/$name.extracted" "$work/$name.translated" "$work/$name.verdanix"
  "$disk" extract "$image" -o "$work/$name.extracted" >/dev/null
  "$disk" translate "$image" -o "$work/$name.translated" >/dev/null 2>"$work/$name.err"
  for program in "$work/$name.extracted"/*; do
    host=${program##*/}
    # verdanix reads only the first 32,750 bytes: longer programs are listed whole by
    # verdanix-disk on purpose.
    (($(wc -c <"$program") <= 32750)) || continue
    # verdanix takes a plain name; its listing is the name before the first dot + .axl.
    cp "$program" "$work/$name.verdanix/PROGRAM.BAS"
    (cd "$work/$name.verdanix" && timeout 30 setsid -w "$verdanix" PROGRAM.BAS \
      </dev/null >/dev/null 2>&1)
    if ! cmp -s "$work/$name.verdanix/PROGRAM.axl" "$work/$name.translated/$host.axl"; then
      echo "FAIL: $name: $host.axl differs from the listing verdanix writes" >&2
      exit 1
    fi
    compared=$((compared + 1))
  done
done
((compared >= 60)) || { echo "FAIL: only $compared listings compared" >&2; exit 1; }
echo "ok: $compared listings equal to verdanix's"
