#!/usr/bin/env bash
# The image put changes stays the file it was: its mode, owner and group (or
# the put is refused where a new file could not have them), its other hard
# links, and the link that leads to it; a name given to another file or a
# link during the run is never renamed over. Owners need root: without it
# those cases are skipped, the rest still run.
# Usage: put_identity.sh VERDANIX_DISK MAKE_TEST_IMAGES SHIM
set -euo pipefail
disk=$1 make_images=$2 shim=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-disk-identity.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
# The sanitizers' runtime need not come first when the shim is loaded too.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
user_id=4242     # runs put where another user is needed
stranger_id=4243 # owns what the user does not
umask 022

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir "$work/images"
"$make_images" "$work/images"
printf '10 PRINT "NEW"\n' >"$work/new.txt"
chmod 0644 "$work/new.txt"

# fresh NAME [IMAGE]: a folder of its own holding a copy of IMAGE (dos.dsk) as
# disk.dsk, and the untouched copy as before.dsk; the folder in $dir.
fresh() {
  dir="$work/$1"
  mkdir -p "$dir"
  chmod 0777 "$dir"
  cp "$work/images/${2:-dos.dsk}" "$dir/disk.dsk"
  cp "$work/images/${2:-dos.dsk}" "$dir/before.dsk"
}

# put_on IMAGE [COMMAND PREFIX...]: put new.txt onto IMAGE; status in $status,
# standard error in $said.
put_on() {
  local image=$1
  shift
  status=0
  said=$("$@" "$disk" put "$image" "$work/new.txt" 2>&1 >/dev/null) || status=$?
}

holds_new() {
  "$disk" list "$1" NEW --lf 2>/dev/null | grep -q 'PRINT "NEW"'
}

expect_unchanged() {
  cmp -s "$1" "$dir/before.dsk" || fail "$2: the image changed"
  [[ -z $(find "$dir" -name '.verdanix-*') ]] || fail "$2: a temporary file was left"
}

# The mode is the old one's, not the umask's.
for mode in 0600 0640 0666; do
  fresh "mode-$mode"
  chmod "$mode" "$dir/disk.dsk"
  put_on "$dir/disk.dsk"
  [[ $status == 0 ]] || fail "mode $mode: status $status: $said"
  holds_new "$dir/disk.dsk" || fail "mode $mode: the program is not on the disk"
  [[ $(stat -c %a "$dir/disk.dsk") == "${mode#0}" ]] ||
    fail "mode $mode became $(stat -c %a "$dir/disk.dsk") under umask 022"
done
echo "ok: the image keeps its mode (0600, 0640, 0666) under umask 022"

# A hard link's other name sees the change: the file is written in place.
fresh hard-link
ln "$dir/disk.dsk" "$dir/other.dsk"
inode=$(stat -c %i "$dir/disk.dsk")
put_on "$dir/disk.dsk"
[[ $status == 0 ]] || fail "hard link: status $status: $said"
holds_new "$dir/other.dsk" || fail "hard link: the other name still holds the old disk"
[[ $(stat -c %i "$dir/disk.dsk") == "$inode" && $(stat -c %h "$dir/disk.dsk") == 2 ]] ||
  fail "hard link: the image is no longer the same file of two names"
[[ -z $(find "$dir" -name '.verdanix-*') ]] || fail "hard link: the copy beside it was left"
echo "ok: a hard-linked image is written in place, both names see the change"

# A link to the image: the user's own is followed and kept; a dangling one is
# told as what it is.
fresh own-link pro.po
ln -s disk.dsk "$dir/link.po"
status=0
out=$("$disk" put "$dir/link.po" "$work/new.txt" 2>&1) || status=$?
[[ $status == 0 && -L "$dir/link.po" ]] || fail "own link: status $status, or the link went: $out"
holds_new "$dir/disk.dsk" || fail "own link: the image it leads to did not change"
grep -q 'is a link: the image it leads to, .*disk.dsk, is changed, the link kept' <<<"$out" ||
  fail "own link: not told: $out"
ln -s nowhere.dsk "$dir/dangling.dsk"
put_on "$dir/dangling.dsk"
[[ $status == 2 && $said == *"a link to "*"nowhere.dsk, which is missing"* ]] ||
  fail "dangling link: status $status: $said"
[[ ! -e "$dir/nowhere.dsk" ]] || fail "dangling link: an image was made through it"
echo "ok: a link of the user's to the image is followed and kept; a dangling one is told"

# The name given to another file, or to a link to one, at the worst moments:
# between the lock and the read (its second open), and after the new image is
# written, right before the rename. That other file stays as it was.
for moment in read rename; do
  for kind in file link; do
    what="the name swapped for a $kind before the $moment"
    fresh "swap-$moment-$kind"
    printf 'precious' >"$dir/other"
    swap=(VERDANIX_SHIM_SWAP="disk.dsk:$dir/other" VERDANIX_SHIM_SWAP_OPEN=2)
    [[ $moment == read ]] || swap=(VERDANIX_SHIM_SWAP_FSYNC="$dir/disk.dsk:$dir/other")
    [[ $kind == link ]] || swap+=(VERDANIX_SHIM_SWAP_AS_FILE=1)
    put_on "$dir/disk.dsk" env LD_PRELOAD="$shim" "${swap[@]}"
    expected=1 why="its name leads to another file now"
    [[ $moment == rename ]] || expected=2 why="another run changed it meanwhile"
    [[ $status == "$expected" && $said == *"$why"* ]] ||
      fail "$what: status $status, expected $expected: $said"
    cmp -s "$dir/disk.dsk" <(printf 'precious') || fail "$what: the other file was replaced"
    [[ $kind == file || -L "$dir/disk.dsk" ]] || fail "$what: the link was replaced"
    [[ -z $(find "$dir" -name '.verdanix-*') ]] || fail "$what: a temporary file was left"
  done
done
echo "ok: a name given to another file or a link during the run is never renamed over"

if [[ $(id -u) != 0 ]]; then
  echo "skipped: owners and other users need root"
  exit 0
fi

# Root's put keeps a user's image the user's.
fresh root-put
chown "$user_id:$user_id" "$dir/disk.dsk"
chmod 0640 "$dir/disk.dsk"
put_on "$dir/disk.dsk"
[[ $status == 0 ]] || fail "root on a user's image: status $status: $said"
[[ $(stat -c '%u:%g %a' "$dir/disk.dsk") == "$user_id:$user_id 640" ]] ||
  fail "root's put made the user's 0640 image $(stat -c '%u:%g %a' "$dir/disk.dsk")"
echo "ok: root's put keeps a user's image user:group 0640"

as_user() {
  setpriv --reuid="$user_id" --regid="$user_id" --clear-groups -- "$@"
}
if ! as_user "$disk" --version >/dev/null 2>&1; then
  echo "skipped: user $user_id cannot run $disk here (a folder on its path is closed)"
  exit 0
fi

# A user who may write an image but could not give a new file its owner or
# group: refused, the image as it was, the reason said.
for owner in "$user_id:$stranger_id 0660" "$stranger_id:$stranger_id 0666"; do
  what="user $user_id on an image of $owner"
  fresh "foreign-${owner%% *}"
  chown "${owner%% *}" "$dir/disk.dsk"
  chmod "${owner##* }" "$dir/disk.dsk"
  put_on "$dir/disk.dsk" as_user
  [[ $status == 1 && $said == *"could not have its owner and group (${owner%% *})"* ]] ||
    fail "$what: status $status: $said"
  expect_unchanged "$dir/disk.dsk" "$what"
  [[ $(stat -c '%u:%g' "$dir/disk.dsk") == "${owner%% *}" ]] || fail "$what: given away"
done
echo "ok: a user's put that could not keep the owner and group is refused, the image as it was"

# A link of another user's to the image is never followed.
fresh foreign-link
ln -s disk.dsk "$dir/link.dsk"
chown -h "$stranger_id:$stranger_id" "$dir/link.dsk"
put_on "$dir/link.dsk"
[[ $status == 2 && $said == *"a symbolic link of another user's, never followed"* ]] ||
  fail "a stranger's link: status $status: $said"
expect_unchanged "$dir/disk.dsk" "a stranger's link"
echo "ok: a stranger's link to an image is refused, the image as it was"

# Nor is one on the way to the image's folder, whether the image is renamed over
# or, with a second name, written in place.
for names in 1 2; do
  what="a stranger's link to the folder of an image of $names names"
  fresh "through-link-$names"
  [[ $names == 1 ]] || ln "$dir/disk.dsk" "$dir/second.dsk"
  ln -s "$dir" "$work/link-$names"
  chown -h "$stranger_id:$stranger_id" "$work/link-$names"
  put_on "$work/link-$names/disk.dsk"
  [[ $status != 0 && $said == *"a symbolic link of another user's"* ]] ||
    fail "$what: status $status: $said"
  expect_unchanged "$dir/disk.dsk" "$what"
done
echo "ok: an image reached through a stranger's folder link is refused, as it was"
