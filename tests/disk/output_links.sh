#!/usr/bin/env bash
# No link another user planted steers an output: a stranger's symbolic link as
# the output folder, deeper in its path, or as a disk's own folder inside it,
# is never followed, whether it stands in a sticky open folder, an open folder
# without the sticky bit or a folder the stranger owns. extract and translate
# refuse it, write nothing where it leads, and end with a status that is not
# 0. The user's own links and root's still lead where they say. Links of other
# users need root to make; without it the test is skipped.
# Usage: output_links.sh VERDANIX_DISK MAKE_TEST_IMAGES
set -euo pipefail
disk=$1 make_images=$2
if [[ $(id -u) != 0 ]]; then
  echo "skipped: planting another user's links needs root"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-disk-links.XXXXXX")
protected=""
cleanup() {
  [[ -z "$protected" ]] || sysctl -qw fs.protected_symlinks="$protected" || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 0755 "$work"
user_id=4242                    # runs the program where root is not wanted
stranger_id=$(id -u nobody 2>/dev/null || echo 4243)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Linux follows no stranger's link in a sticky folder while protected_symlinks
# is on, which would hide whether the program itself refuses it.
if [[ $(sysctl -n fs.protected_symlinks 2>/dev/null || echo 0) != 0 ]]; then
  if sysctl -qw fs.protected_symlinks=0 2>/dev/null; then
    protected=1
  else
    echo "note: fs.protected_symlinks cannot be turned off here; the sticky cases run with it on"
  fi
fi

mkdir "$work/images" "$work/disks"
"$make_images" "$work/images"
cp "$work/images/dos.dsk" "$work/images/pro.po" "$work/disks/"

as() {
  local id=$1
  shift
  setpriv --reuid="$id" --regid="$id" --clear-groups -- "$@"
}
# A machine whose root folders are closed to others (a bare chroot) lets no other user run
# anything, so nothing can be planted as one.
if ! as "$stranger_id" true 2>/dev/null; then
  echo "skipped: user $stranger_id cannot run programs here (a folder on the path is closed)"
  exit 77
fi

# run COMMAND INPUT DIR [PREFIX...]: the command into DIR; status in $status.
run() {
  local command=$1 input=$2 folder=$3
  shift 3
  status=0
  said=$("$@" "$disk" "$command" "$input" -o "$folder" 2>&1 >/dev/null) || status=$?
}

# expect_empty FOLDER WHAT: nothing was written where the link leads.
expect_empty() {
  [[ -z $(ls -A "$1") ]] || fail "$2: written through the link: $(ls -A "$1")"
}

for place in sticky open theirs; do
  parent="$work/$place"
  mkdir "$parent"
  case $place in
  sticky) chmod 1777 "$parent" ;;
  open) chmod 0777 "$parent" ;;
  theirs) chown "$stranger_id:$stranger_id" "$parent" && chmod 0755 "$parent" ;;
  esac
  target="$work/target-$place"
  mkdir "$target"
  as "$stranger_id" ln -s "$target" "$parent/out"
  as "$stranger_id" ln -s "$target" "$parent/dos.dsk"
  for command in extract translate; do
    for folder in "$parent/out" "$parent/out/deeper"; do
      what="$command -o ${folder#"$work"/} (a stranger's link in a $place folder)"
      run "$command" "$work/images/pro.po" "$folder"
      [[ $status != 0 && $said == *"a symbolic link of another user's"* ]] ||
        fail "$what: status $status: $said"
      expect_empty "$target" "$what"
    done
    # A disk's own folder inside the output folder: that disk's files refused, the
    # other disk's written.
    what="$command of a folder of disks into ${place} (a stranger's link as dos.dsk/)"
    run "$command" "$work/disks" "$parent"
    [[ $status != 0 && $said == *"dos.dsk: cannot use it (a symbolic link of another user's"* ]] ||
      fail "$what: status $status: $said"
    expect_empty "$target" "$what"
    [[ -n $(ls -A "$parent/pro.po") ]] || fail "$what: the other disk was not written"
    rm -rf "$parent/pro.po"
  done
done
echo "ok: a stranger's link as -o, deeper in it, or as a disk's folder is refused (sticky, open, theirs)"

# Root's own link, and a link of the user's or of root's for the user, lead on.
mkdir "$work/mine" "$work/theirs-target"
ln -s "$work/mine" "$work/root-link"
run extract "$work/images/pro.po" "$work/root-link"
[[ $status == 0 && -f "$work/mine/DEMO" ]] || fail "root's own link: status $status: $said"
chown "$user_id:$user_id" "$work/theirs-target"
for owner in "$user_id" 0; do
  rm -f "$work/theirs-target/"*
  ln -sfn "$work/theirs-target" "$work/link-$owner"
  chown -h "$owner:$owner" "$work/link-$owner"
  if ! as "$user_id" "$disk" --version >/dev/null 2>&1; then
    echo "skipped: user $user_id cannot run $disk here"
    break
  fi
  run translate "$work/images/pro.po" "$work/link-$owner" as "$user_id"
  [[ $status == 0 && -f "$work/theirs-target/DEMO.axl" ]] ||
    fail "user $user_id through a link of $owner's: status $status: $said"
done
echo "ok: root's link, and the user's own link or root's for the user, are followed"
