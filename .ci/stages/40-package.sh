#!/usr/bin/env bash
# Install and package Verdanix as a user would, and check what comes out:
# `cmake --install` into a temporary prefix and the unpacked Debian package
# from `cpack -G DEB` must each translate the bundled example headless;
# the manual pages must lint clean; verdanix-disk must translate the
# example off a ProDOS disk written here; and the README's picture of a real run
# must still be made by scripts/screenshot.sh (checked, not replaced).
set -euo pipefail
source .ci/lib.sh

ensure_commands cmake:cmake make:make g++:g++ file:file dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev \
  mandoc:mandoc groff:groff-base man:man-db lintian:lintian gzip:gzip tmux:tmux python3:python3 \
  setsid:util-linux

build=${VERDANIX_PACKAGE_BUILD:-$VERDANIX_BUILD_ROOT/package}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# run_headless PROGRAM WHAT: the example translated with no terminal at all,
# in a directory of its own: exit status 0, the expected listing byte for
# byte, and nothing on the standard streams.
run_headless() {
  local work status=0
  work=$(mktemp -d "$scratch/run.XXXXXX")
  cp examples/DEMO.BAS "$work/"
  (cd "$work" && timeout 30 setsid -w "$1" DEMO.BAS </dev/null >stdout.txt 2>stderr.txt) ||
    status=$?
  ((status == 0)) || fail "$2: exit status $status"
  cmp "$work/DEMO.axl" examples/DEMO.expected.axl || fail "$2: DEMO.axl differs"
  [[ ! -s "$work/stdout.txt" && ! -s "$work/stderr.txt" ]] ||
    fail "$2: output on the standard streams"
  echo "ok: $2 translates the example"
}

# run_disk PROGRAM WHAT: verdanix-disk on a ProDOS disk holding the example,
# written here from the format facts: its catalog, and its translation equal
# to the expected listing byte for byte.
run_disk() {
  local work status=0
  work=$(mktemp -d "$scratch/disk.XXXXXX")
  python3 - examples/DEMO.BAS "$work/demo.po" <<'PYTHON'
import sys
program = open(sys.argv[1], "rb").read()
image = bytearray(280 * 512)
def word(at, value):
    image[at:at + 2] = bytes([value & 0xFF, value >> 8])
for i, block in enumerate([2, 3, 4, 5]):  # the volume directory
    word(block * 512, 0 if i == 0 else block - 1)
    word(block * 512 + 2, 0 if i == 3 else block + 1)
header = 2 * 512 + 4
image[header] = 0xF0 | 3
image[header + 1:header + 4] = b"PKG"
image[header + 0x1F:header + 0x21] = bytes([0x27, 0x0D])
word(header + 0x21, 1)
word(header + 0x23, 6)
word(header + 0x25, 280)
data = [8 + i for i in range((len(program) + 511) // 512)]
for i, block in enumerate(data):  # a sapling: index block 7
    image[block * 512:block * 512 + 512] = program[i * 512:(i + 1) * 512].ljust(512, b"\0")
    image[7 * 512 + i] = block
entry = header + 0x27
image[entry] = 0x20 | 4
image[entry + 1:entry + 5] = b"DEMO"
image[entry + 0x10] = 0xFC
word(entry + 0x11, 7)
word(entry + 0x13, len(data) + 1)
word(entry + 0x15, len(program))
image[entry + 0x1E] = 0xE3
open(sys.argv[2], "wb").write(image)
PYTHON
  "$1" catalog "$work/demo.po" >"$work/catalog.txt" || status=$?
  ((status == 0)) || fail "$2: catalog exit status $status"
  grep -q "^BAS .* DEMO$" "$work/catalog.txt" || fail "$2: the catalog lacks DEMO"
  "$1" translate "$work/demo.po" -o "$work" >/dev/null || status=$?
  ((status == 0)) || fail "$2: translate exit status $status"
  cmp "$work/DEMO.axl" examples/DEMO.expected.axl || fail "$2: DEMO.axl differs"
  # The one version both programs and the package carry: MAJOR.MINOR.PATCH.
  [[ "$("$1" --version)" == "verdanix-disk ${version}" ]] || fail "$2: --version"
  echo "ok: $2 translates the example off a disk image"
}

# expect_silent WHAT COMMAND...: the command succeeds and prints nothing.
expect_silent() {
  local what=$1 out
  shift
  out=$("$@" 2>&1) || { echo "$out" >&2; fail "$what failed"; }
  [[ -z "$out" ]] || { echo "$out" >&2; fail "$what reports problems"; }
  echo "ok: $what"
}

echo "-- release build in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVERDANIX_WERROR=ON -DVERDANIX_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

echo "-- cmake --install"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix"
version=$(sed -n 's/^project(verdanix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for file in bin/verdanix bin/verdanix-disk share/man/man1/verdanix.1.gz \
  share/man/man1/verdanix-disk.1.gz share/doc/verdanix/copyright \
  share/doc/verdanix/changelog.gz share/doc/verdanix/changelog.Debian.gz \
  share/bash-completion/completions/verdanix share/bash-completion/completions/verdanix-disk; do
  [[ -f "$prefix/$file" ]] || fail "cmake --install did not install $file"
done
run_headless "$prefix/bin/verdanix" "the installed program"
run_disk "$prefix/bin/verdanix-disk" "the installed verdanix-disk"

echo "-- cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$scratch/package")
debs=("$scratch"/package/verdanix_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f "${debs[0]}" ]]; then
  fail "cpack made no single verdanix_*.deb"
fi
deb=${debs[0]}
dpkg-deb -I "$deb"
contents=$(dpkg-deb -c "$deb")
echo "$contents"
for file in ./usr/bin/verdanix ./usr/bin/verdanix-disk ./usr/share/man/man1/verdanix.1.gz \
  ./usr/share/man/man1/verdanix-disk.1.gz ./usr/share/doc/verdanix/copyright \
  ./usr/share/bash-completion/completions/verdanix-disk; do
  awk '{print $6}' <<<"$contents" | grep -qx -- "$file" || fail "the package lacks $file"
done
[[ -n "$(dpkg-deb -f "$deb" Depends)" ]] || fail "the package names no dependencies"
echo "-- lintian"
lintian --fail-on error,warning "$deb" || fail "lintian finds errors or warnings in the package"
echo "ok: lintian passes the package"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for page in verdanix.1 verdanix-disk.1; do
  cmp <(gzip -dc "$root/usr/share/man/man1/$page.gz") "docs/$page" ||
    fail "the packaged $page differs"
done
run_headless "$root/usr/bin/verdanix" "the packaged program"
run_disk "$root/usr/bin/verdanix-disk" "the packaged verdanix-disk"

echo "-- manual pages"
for page in verdanix.1 verdanix-disk.1; do
  expect_silent "mandoc -T lint $page" mandoc -T lint "docs/$page"
  expect_silent "groff -ww -z -man $page" groff -ww -z -man "docs/$page"
  shown=$(LANG=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.gz" 2>"$scratch/man.err") ||
    fail "man -l $page failed"
  [[ ! -s "$scratch/man.err" ]] || { cat "$scratch/man.err" >&2; fail "man -l $page warns"; }
  grep -q '^EXIT STATUS' <<<"$shown" || fail "man -l $page shows no EXIT STATUS section"
  echo "ok: man -l shows the packaged $page"
done

echo "-- the README's picture"
bash scripts/screenshot.sh --check "$build/verdanix"
