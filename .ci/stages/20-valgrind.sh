#!/usr/bin/env bash
# The real program, headless, translating the example under valgrind memcheck: any memory
# error or leaked block fails the stage, and the listing must be the expected one.
set -euo pipefail
source .ci/lib.sh
ensure_commands valgrind:valgrind setsid:util-linux

program=$(realpath "${VERDANIX_BUILD:-$VERDANIX_BUILD_ROOT/g++}/verdanix")
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-valgrind.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp examples/DEMO.BAS "$work/"

status=0
(cd "$work" && timeout 300 setsid -w valgrind --tool=memcheck --error-exitcode=99 \
  --leak-check=full --errors-for-leak-kinds=definite,indirect --log-file=valgrind.log \
  "$program" DEMO.BAS </dev/null >stdout.txt 2>stderr.txt) || status=$?
if ((status != 0)); then
  cat "$work/valgrind.log" "$work/stderr.txt" >&2
  echo "FAIL: exit status $status under valgrind" >&2
  exit 1
fi
cmp "$work/DEMO.axl" examples/DEMO.expected.axl || { echo "FAIL: DEMO.axl differs" >&2; exit 1; }
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|still reachable' "$work/valgrind.log" || true
echo "ok: valgrind memcheck"

# verdanix-disk on the tests' own images (a WOZ disk, a ProDOS volume with subdirectories,
# a gzip file): catalog and translate of every program, no memory error, nothing leaked.
disk=$(realpath "${VERDANIX_BUILD:-$VERDANIX_BUILD_ROOT/g++}/verdanix-disk")
make_images=$(realpath "${VERDANIX_BUILD:-$VERDANIX_BUILD_ROOT/g++}/tests/disk/make_test_images")
mkdir "$work/images" "$work/out"
"$make_images" "$work/images"
gzip -c "$work/images/pro.po" >"$work/images/pro.po.gz"
for image in dos2.woz pro.po pro.po.gz; do
  for command in catalog translate; do
    arguments=("$command" "$work/images/$image")
    [[ $command == translate ]] && arguments+=(-o "$work/out")
    status=0
    timeout 300 valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
      --errors-for-leak-kinds=definite,indirect --log-file="$work/disk.log" \
      "$disk" "${arguments[@]}" </dev/null >/dev/null 2>"$work/disk.err" || status=$?
    if ((status != 0)); then
      cat "$work/disk.log" "$work/disk.err" >&2
      echo "FAIL: verdanix-disk $command $image: exit status $status under valgrind" >&2
      exit 1
    fi
  done
done
echo "ok: valgrind memcheck of verdanix-disk"
