#!/usr/bin/env bash
# Install and package Verdanix as a user would, and check what comes out:
# `cmake --install` into a temporary prefix and the unpacked Debian package
# from `cpack -G DEB` must each translate the bundled example headless;
# the manual page must lint clean; and the README's picture of a real run
# must still be made by scripts/screenshot.sh (checked, not replaced).
set -euo pipefail
source .ci/lib.sh

ensure_commands cmake:cmake make:make g++:g++ file:file dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev \
  mandoc:mandoc groff:groff-base man:man-db tmux:tmux python3:python3 setsid:util-linux

build=${VERDANIX_PACKAGE_BUILD:-build-package}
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
for file in bin/verdanix share/man/man1/verdanix.1 share/doc/verdanix/LICENSE; do
  [[ -f "$prefix/$file" ]] || fail "cmake --install did not install $file"
done
run_headless "$prefix/bin/verdanix" "the installed program"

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
for file in ./usr/bin/verdanix ./usr/share/man/man1/verdanix.1; do
  awk '{print $6}' <<<"$contents" | grep -qx -- "$file" || fail "the package lacks $file"
done
[[ -n "$(dpkg-deb -f "$deb" Depends)" ]] || fail "the package names no dependencies"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
cmp "$root/usr/share/man/man1/verdanix.1" docs/verdanix.1 || fail "the packaged manual page differs"
run_headless "$root/usr/bin/verdanix" "the packaged program"

echo "-- manual page"
expect_silent "mandoc -T lint" mandoc -T lint docs/verdanix.1
expect_silent "groff -ww -z -man" groff -ww -z -man docs/verdanix.1
page=$(LANG=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/verdanix.1" 2>"$scratch/man.err") ||
  fail "man -l failed"
[[ ! -s "$scratch/man.err" ]] || { cat "$scratch/man.err" >&2; fail "man -l warns"; }
grep -q '^EXIT STATUS' <<<"$page" || fail "man -l shows no EXIT STATUS section"
echo "ok: man -l shows the packaged page"

echo "-- the README's picture"
bash scripts/screenshot.sh --check "$build/verdanix"
