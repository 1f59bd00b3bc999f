#!/usr/bin/env bash
# The listing and the input against another process that acts at the worst
# moment, played by a shim loaded into the program (file_race_shim.cc), and
# against real read errors: every run that cannot go safely ends with its
# failure number and leaves every file as it was.
# Usage: file_races.sh VERDANIX SOURCE_DIR SHIM
VERDANIX=$1 SHIM=$3
set -euo pipefail
BASE=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-e2e.XXXXXX")
WORK="$BASE/run"
trap 'rm -rf "$BASE"' EXIT
# The sanitizers' runtime need not come first when the shim is loaded too.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Two one-line programs and their listings.
GOTO_IMAGE='\x01\x08\x0a\x00\xab\x31\x30\x00\x00\x00'
GOTO_LISTING=' 10  GOTO 10\r\n'
LET_IMAGE='\x01\x08\x14\x00\x41\xd0\x35\x00\x00\x00'
LET_LISTING=' 20 A = 5\r\n'

fresh_work() {
  rm -rf "$WORK"
  mkdir "$WORK"
}

# run NAME [VARIABLE=VALUE...]: runs the program headless on NAME in $WORK
# with the shim and the variables; its exit status lands in $status.
run() {
  local name=$1
  shift
  status=0
  (cd "$WORK" && timeout "${LIMIT:-20}" setsid -w env LD_PRELOAD="$SHIM" "$@" "$VERDANIX" "$name" \
    </dev/null >"$BASE/stdout.txt" 2>"$BASE/stderr.txt") || status=$?
  # Headless, a failed run says why in one line on standard error, and in words on a
  # second where a file was at fault; nothing else.
  local said=""
  [[ $status == 0 ]] || said="verdanix: Error $status at pgm-ctr: "
  if [[ -s "$BASE/stdout.txt" || "$(head -n 1 "$BASE/stderr.txt")" != "$said"* ||
    ($status == 0 && -s "$BASE/stderr.txt") || "$(wc -l <"$BASE/stderr.txt")" -gt 2 ||
    ("$(wc -l <"$BASE/stderr.txt")" == 2 && "$(tail -n 1 "$BASE/stderr.txt")" != "verdanix: $name: cannot "*) ]]; then
    cat -A "$BASE/stdout.txt" "$BASE/stderr.txt" >&2
    fail "$name: output on the standard streams"
  fi
}

expect_bytes() {
  local file=$1 want=$2
  cmp -s "$WORK/$file" <(printf "$want") ||
    fail "$file holds '$(cat -A "$WORK/$file" 2>&1)', expected '$want'"
}

# The listing name swapped for a link between the program's look at it and
# its open, whether the listing existed or not.
for before in existing missing; do
  for target in P.BAS RO.TXT NOWHERE; do
    what="$before listing swapped for a link to $target"
    fresh_work
    printf "$GOTO_IMAGE" >"$WORK/P.BAS"
    printf 'read-only' >"$WORK/RO.TXT"
    chmod 0444 "$WORK/RO.TXT"
    [[ $before == missing ]] || printf 'old listing\r\n' >"$WORK/P.axl"
    run P.BAS VERDANIX_SHIM_SWAP="P.axl:$target"
    [[ $status == 75 ]] || fail "$what: exit status $status, expected 75"
    expect_bytes P.BAS "$GOTO_IMAGE"
    expect_bytes RO.TXT 'read-only'
    [[ ! -e "$WORK/NOWHERE" ]] || fail "$what: a file was created through the link"
    [[ -L "$WORK/P.axl" ]] || fail "$what: the link was replaced"
    echo "ok: $what: 75, nothing changed"
  done
done

# A regular file whose read would wait: refused at once, the old listing kept.
fresh_work
printf "$GOTO_IMAGE" >"$WORK/P.BAS"
printf 'old listing\r\n' >"$WORK/P.axl"
LIMIT=5 run P.BAS VERDANIX_SHIM_NO_DATA=P.BAS
[[ $status == 70 ]] || fail "a read that would wait: exit status $status, expected 70"
expect_bytes P.axl 'old listing\r\n'
echo "ok: a read that would wait gives 70 at once"

# A real read error after both opens: /proc/self/mem cannot be read at 0.
fresh_work
ln -s /proc/self/mem "$WORK/MEM.BAS"
printf 'old listing\r\n' >"$WORK/MEM.axl"
run MEM.BAS
[[ $status == 72 ]] || fail "a failing read: exit status $status, expected 72"
expect_bytes MEM.axl 'old listing\r\n'
echo "ok: a failing read gives 72 and keeps the old listing"

# The input is opened for reading only, even when its owner may write it.
fresh_work
printf "$GOTO_IMAGE" >"$WORK/P.BAS"
run P.BAS VERDANIX_SHIM_LOG_OPENS="$BASE/opens.log"
[[ $status == 0 ]] || fail "an ordinary run: exit status $status"
expect_bytes P.axl "$GOTO_LISTING"
opens=$(grep ' P\.BAS$' "$BASE/opens.log" | sort -u)
[[ "$opens" == "read P.BAS" ]] || fail "the input was opened as: $opens"
echo "ok: the input is opened for reading only"

# Two runs on one listing: the first is held in its first write, with the
# listing open; the second must not touch it, and the first then writes it
# whole.
fresh_work
printf "$GOTO_IMAGE" >"$WORK/A.BAS"
printf "$LET_IMAGE" >"$WORK/A.OLD"
(cd "$WORK" && timeout 20 setsid -w env LD_PRELOAD="$SHIM" VERDANIX_SHIM_PAUSE="A.axl:$BASE/paused" \
  "$VERDANIX" A.BAS </dev/null >/dev/null 2>&1; echo $? >"$BASE/first.status") &
for ((i = 0; i < 500; i++)); do
  [[ ! -e "$BASE/paused" ]] || break
  sleep 0.02
done
[[ -e "$BASE/paused" ]] || fail "the first run never reached its first write"
cp "$WORK/A.axl" "$BASE/held.axl"
run A.OLD
[[ $status == 70 ]] || fail "the second run: exit status $status, expected 70"
cmp -s "$WORK/A.axl" "$BASE/held.axl" || fail "the second run changed the listing the first held"
rm "$BASE/paused"
wait
[[ "$(cat "$BASE/first.status")" == 0 ]] || fail "the first run: exit status $(cat "$BASE/first.status")"
expect_bytes A.axl "$GOTO_LISTING"
run A.OLD
[[ $status == 0 ]] || fail "the second run, once alone: exit status $status"
expect_bytes A.axl "$LET_LISTING"
echo "ok: two runs on one listing: one writes it whole, the other gives 70"
