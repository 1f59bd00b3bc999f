#!/usr/bin/env bash
# The work spent on one input is bounded whatever it claims: a small zip listing one
# 32 MB member a thousand times, and a NuFX archive of a hundred LZW records of 32 MB
# each, end quickly with one problem named (status 1). Every folder entry that cannot
# be looked at or entered is told by name as a problem, never dropped, and the summary
# counts each problem told: a path past the system's longest, a folder that may be
# listed but not entered, a file that may not be read.
# Usage: bounded_work.sh VERDANIX_DISK MAKE_TEST_IMAGES
set -euo pipefail
disk=$1 make_images=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-disk-bounded.XXXXXX")
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 0755 "$work"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$work"
mkdir images bombs
"$make_images" images >/dev/null
PYTHONPATH=$here python3 "$here/work_bombs.py" bombs

# expect_bounded NAME: its catalog ends within the time, status 1, with the one problem.
# (Unbounded, each took minutes.)
expect_bounded() {
  local status=0 start took
  start=$(date +%s%N)
  timeout 120 "$disk" catalog "bombs/$1" >out 2>err || status=$?
  took=$((($(date +%s%N) - start) / 1000000))
  ((status == 1)) || fail "$1: status $status: $(head -c 300 err)"
  ((took < 60000)) || fail "$1: took $took ms"
  grep -q "^verdanix-disk: bombs/$1: more work than one input may take (over [0-9]* bytes unpacked" err ||
    fail "$1: no problem named: $(head -c 300 err)"
  [[ "$(grep -c 'more work' err)" == 1 ]] || fail "$1: the bound was told more than once"
  [[ "$(tail -n 1 err)" == "verdanix-disk: 0 disk images, 1 problem" ]] ||
    fail "$1: summary: $(tail -n 1 err)"
  echo "ok: $1 ends in $took ms with the bound named"
}
expect_bounded overlapping.zip
expect_bounded huge-lzw.shk

# Inside a folder, beside real disks, the bound is per input: the disks after it are read.
mkdir mixed
cp bombs/overlapping.zip mixed/a.zip
cp images/pro.po mixed/b.po
cp images/dos.dsk mixed/c.dsk
status=0
"$disk" catalog mixed >out 2>err || status=$?
((status == 1)) || fail "folder with a bomb: status $status"
grep -q '^==> mixed/b.po <==' out || fail "the disk after the bomb was not read"
# The bomb's members read before the bound are each named as passed over.
[[ "$(tail -n 1 err)" =~ ^"verdanix-disk: 2 disk images, 1 problem"(,.* passed over .*)?$ ]] ||
  fail "folder with a bomb: summary: $(tail -n 1 err)"
echo "ok: the bound is per input; the disks after it are read"

# expect_told DIR WHAT PATTERN...: a catalog of DIR has status 1, tells each PATTERN as a
# problem, and its summary counts as many problems as lines were told.
expect_told() {
  local dir=$1 what=$2 status=0 told
  shift 2
  "${run_as[@]}" "$disk" catalog "$dir" >out 2>err || status=$?
  ((status == 1)) || fail "$what: status $status: $(head -c 300 err)"
  for pattern in "$@"; do
    grep -q -- "$pattern" err || fail "$what: not told: $pattern: $(head -c 500 err)"
  done
  told=$(($(wc -l <err) - 1))
  [[ "$(tail -n 1 err)" == *", $told problem"* ]] ||
    fail "$what: $told problems told, the summary says: $(tail -n 1 err)"
  echo "ok: $what: told by name, and counted"
}

# A folder nested past the longest path the system takes, a disk at its bottom.
run_as=()
deep=long
name=$(printf 'd%.0s' $(seq 1 200))
for _ in $(seq 1 24); do deep+="/$name"; done
mkdir -p long
(cd long && for _ in $(seq 1 23); do mkdir "$name" && cd "$name"; done && mkdir "$name" &&
  cp "$work/images/pro.po" "$name/")
cp images/pro.po long/0.po
cp images/dos.dsk long/1.dsk
expect_told long "a path past the longest" "long/$name/.*: cannot be reached: its path is too long"

# As another user: a folder that may be listed but not entered, and a file that may
# not be read.
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then
  run_as=(setpriv --reuid=4242 --regid=4242 --clear-groups --)
  if "${run_as[@]}" "$disk" --version >/dev/null 2>&1; then
    mkdir -p closed/shut closed/open
    cp images/pro.po closed/shut/a.po
    cp images/pro.po closed/open/b.po
    cp images/dos.dsk closed/open/b.dsk
    cp images/pro.po closed/open/c.po
    chmod 0644 closed/shut
    chmod 0600 closed/open/c.po
    expect_told closed "a folder listed but not entered, an unreadable file" \
      "closed/shut/a.po: cannot be looked at: access denied" "closed/open/c.po: cannot open it"
  else
    echo "skipped: user 4242 cannot run $disk here"
  fi
else
  echo "skipped: running as another user needs root and setpriv"
fi
