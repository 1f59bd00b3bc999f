#!/usr/bin/env bash
# Every file verdanix-disk writes is written whole or not at all: a file-size
# limit, a full file system and an ending signal at any moment leave each
# output either as it was or whole, and no temporary file behind; no output
# is ever written through someone else's link.
# Usage: outputs_whole.sh VERDANIX_DISK MAKE_TEST_IMAGES
set -euo pipefail
disk=$1 make_images=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-disk-whole.XXXXXX")
mounted=""
cleanup() {
  [[ -z "$mounted" ]] || umount "$mounted" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 0755 "$work"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir "$work/images" "$work/whole"
"$make_images" "$work/images"
"$make_images" --many 400 "$work/images"
"$disk" extract "$work/images/pro800.po" -o "$work/whole" >/dev/null

# old/ holds an old program of each name any image here gives, unlike the new one.
mkdir "$work/old"
"$disk" extract "$work/images/many.po" -o "$work/old" >/dev/null
for name in $(ls "$work/old") $(ls "$work/whole"); do
  printf 'OLD\0%s' "$name" >"$work/old/$name"
done

# fill_old DIR: the old version of every file.
fill_old() {
  cp "$work/old/." -a "$1/"
}

# expect_old_or_whole DIR REFERENCE WHAT: each file in DIR is its old version or
# the whole new one, and no temporary file is left.
expect_old_or_whole() {
  python3 - "$1" "$2" "$work/old" "$3" <<'CHECK' || exit 1
import os, sys
folder, reference, old, what = sys.argv[1:]
def bytes_of(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None
for name in os.listdir(folder):
    if name.startswith(".verdanix-"):
        sys.exit(f"FAIL: {what}: a temporary file is left: {name}")
    held = bytes_of(os.path.join(folder, name))
    if held not in (bytes_of(os.path.join(reference, name)), bytes_of(os.path.join(old, name))):
        sys.exit(f"FAIL: {what}: {name} is neither the old file nor the whole new one")
CHECK
}

# A file-size limit: SIGXFSZ is ignored, the refused write is reported, the old
# file stays.
mkdir "$work/limit"
fill_old "$work/limit"
status=0
prlimit --fsize=4096 "$disk" extract "$work/images/pro800.po" -o "$work/limit" \
  >/dev/null 2>"$work/limit.err" || status=$?
[[ $status == 1 ]] || fail "file-size limit: exit status $status, expected 1"
grep -q 'cannot write .*: the disk is full (or the file is over the size limit)' "$work/limit.err" ||
  fail "file-size limit: no message: $(cat "$work/limit.err")"
expect_old_or_whole "$work/limit" "$work/whole" "file-size limit"
cmp -s "$work/limit/TREE" "$work/old/TREE" || fail "file-size limit: TREE was replaced"
echo "ok: a file-size limit leaves each file old or whole, status 1"

# A full file system, where a small one can be mounted: filled up but for a few
# pages, so that the first files fit and the rest do not.
mkdir "$work/many"
"$disk" extract "$work/images/many.po" -o "$work/many" >/dev/null
if [[ $(id -u) == 0 ]] && mkdir "$work/small" &&
  mount -t tmpfs -o size=4m tmpfs "$work/small" 2>/dev/null; then
  mounted="$work/small"
  fill_old "$work/small"
  for name in $(ls "$work/many" | head -n 100); do rm "$work/small/$name"; done
  dd if=/dev/zero of="$work/small/FILLER" bs=4k 2>/dev/null || true
  truncate -s -40k "$work/small/FILLER"
  status=0
  "$disk" extract "$work/images/many.po" -o "$work/small" >/dev/null 2>&1 || status=$?
  [[ $status == 1 ]] || fail "full file system: exit status $status, expected 1"
  rm "$work/small/FILLER"
  expect_old_or_whole "$work/small" "$work/many" "full file system"
  umount "$work/small"
  mounted=""
  echo "ok: a full file system leaves each file old or whole, status 1"
else
  echo "skipped: no small file system can be mounted here"
fi

# wait_for_exec PID: returns once the job PID is the program itself. Until it has
# exec'd, the job is a copy of this shell, traps and all: a signal sent then would make
# it run the EXIT trap, which removes the test's folder.
real_disk=$(realpath "$disk")
wait_for_exec() {
  local state
  for _ in $(seq 1 2000); do
    [[ "$(readlink "/proc/$1/exe" 2>/dev/null)" == "$real_disk" ]] && return
    state=$(sed -E 's/.*\) (.).*/\1/' "/proc/$1/stat" 2>/dev/null) || return 0
    [[ $state != Z ]] || return 0
    sleep 0.001
  done
}

# An ending signal at a random moment of a long extract over old files.
for signal in TERM INT HUP; do
  for round in 1 2 3 4 5 6; do
    dir="$work/signal-$signal-$round"
    mkdir "$dir"
    fill_old "$dir"
    "$disk" extract "$work/images/many.po" -o "$dir" >/dev/null 2>&1 &
    pid=$!
    wait_for_exec "$pid"
    sleep "0.0$((RANDOM % 6))$((RANDOM % 10))"
    kill -s "$signal" "$pid" 2>/dev/null || true
    { wait "$pid" || true; } 2>/dev/null
    expect_old_or_whole "$dir" "$work/many" "SIG$signal, round $round"
    rm -rf "$dir"
  done
done
echo "ok: SIGTERM, SIGINT and SIGHUP at random moments leave each file old or whole"

# Someone else's link in a folder they own, or in an open folder without the
# sticky bit, is replaced itself: the file it leads to stays as it was.
if [[ $(id -u) == 0 ]]; then
  printf 'precious' >"$work/victim"
  for mode in 0755 0777; do
    dir="$work/theirs-$mode"
    mkdir "$dir"
    chown 4243:4243 "$dir"
    chmod "$mode" "$dir"
    ln -s "$work/victim" "$dir/DEMO"
    chown -h 4243:4243 "$dir/DEMO"  # the stranger's link
    "$disk" extract "$work/images/pro.po" -o "$dir" DEMO >/dev/null ||
      fail "a stranger's link in a $mode folder: extract failed"
    cmp -s "$work/victim" <(printf 'precious') ||
      fail "a stranger's link in a $mode folder was followed"
    [[ -f "$dir/DEMO" && ! -L "$dir/DEMO" ]] || fail "the link in a $mode folder was not replaced"
  done
  echo "ok: a stranger's link is replaced itself, never followed"
else
  echo "skipped: giving a link to another user needs root"
fi
