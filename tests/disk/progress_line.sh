#!/usr/bin/env bash
# The progress line in a real terminal: a catalog of a folder of many disks, standard
# output to a file and standard error to a tmux pane, shows "N disk images so far..."
# once it is past its first second, and at its end only the summary is left on that row;
# with standard error a file, no progress line at all.
# Usage: progress_line.sh VERDANIX_DISK MAKE_TEST_IMAGES
set -euo pipefail
disk=$1 make_images=$2
command -v tmux >/dev/null || { echo "skipped: no tmux here"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/verdanix-disk-progress.XXXXXX")
socket=$work/tmux.sock
tmx() { tmux -S "$socket" -f /dev/null "$@"; }
trap 'for socket in "$work"/*.sock; do tmx kill-server 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$work"
mkdir images disks
"$make_images" --many 1000 images >/dev/null
# As many names of one 32 MB volume (hard links: each a disk of its own to the walk) as
# this build catalogs in about three seconds.
for i in $(seq 1 20); do ln images/many.po "disks/v$i.po"; done
start=$(date +%s%N)
"$disk" catalog disks >/dev/null 2>&1
per_disk=$((($(date +%s%N) - start) / 20))
count=$((3000000000 / (per_disk > 0 ? per_disk : 1)))
count=$((count < 40 ? 40 : count > 3000 ? 3000 : count))
for i in $(seq 21 "$count"); do ln images/many.po "disks/v$i.po"; done

tmx new-session -d -x 80 -y 5 "exec bash --norc --noprofile"
tmx send-keys "clear; $(printf '%q' "$disk") catalog disks >catalog.txt; echo \$? >status" Enter
# Once it has come, the line stays on the screen until the run ends (not flashed and taken
# away again by every catalog written to the file).
seen=0 looks=0
for _ in $(seq 1 600); do
  screen=$(tmx capture-pane -p)
  [[ -f status ]] && break
  if grep -Eq "^verdanix-disk: [0-9]+ disk images so far\.\.\.$" <<<"$screen"; then
    seen=$((seen + 1))
  fi
  ((seen == 0)) || looks=$((looks + 1))
  sleep 0.1
done
[[ -f status ]] || fail "the catalog of $count disks did not end"
[[ "$(cat status)" == 0 ]] || fail "status $(cat status)"
((seen > 0)) || fail "no progress line was seen in $count disks"
((seen * 10 >= looks * 8)) || fail "the progress line was there at $seen of $looks looks"
screen=$(tmx capture-pane -p)
[[ "$(sed -n 1p <<<"$screen")" == "verdanix-disk: $count disk images, 0 problems" ]] ||
  fail "the last screen: $screen"
grep -q "so far" <<<"$screen" && fail "the progress line was left: $screen"
grep -q $'\r' catalog.txt && fail "a carriage return in standard output"
echo "ok: the progress line shows in a terminal and leaves only the summary"

# A terminal of 30 columns: the line is cut to its width and never wraps, so no row is
# left behind it; at the end only the summary is there (wrapped as any long line is).
# A server of its own: a client can still meet the first one while it is going away
# ("server exited unexpectedly").
tmx kill-server
socket=$work/tmux30.sock
rm -f status
tmx new-session -d -x 30 -y 12 "exec bash --norc --noprofile"
tmx send-keys "clear; $(printf '%q' "$disk") catalog disks >catalog.txt; echo \$? >status" Enter
seen=0
for _ in $(seq 1 600); do
  screen=$(tmx capture-pane -p)
  [[ -f status ]] && break
  if grep -Eq "^verdanix-disk: [0-9]+ disk im" <<<"$screen"; then
    seen=$((seen + 1))
    # The command row, then the progress line: nothing more.
    rows=$(grep -c . <<<"$screen")
    ((rows <= 3)) || fail "30 columns: $rows rows filled: $screen"
  fi
  sleep 0.1
done
[[ -f status && "$(cat status)" == 0 ]] || fail "30 columns: the catalog did not end well"
((seen > 0)) || fail "30 columns: no progress line was seen"
screen=$(tmx capture-pane -p)
summary="verdanix-disk: $count disk images, 0 problems"
[[ "$(grep . <<<"$screen" | tr -d '\n')" == *"$summary"* ]] || fail "30 columns: the last screen: $screen"
grep -q "so far\|disk im$" <<<"$screen" && fail "30 columns: a progress line was left: $screen"
echo "ok: on 30 columns the line is cut to the width and leaves no row behind"

"$disk" catalog disks >/dev/null 2>err.txt
[[ "$(cat err.txt)" == "verdanix-disk: $count disk images, 0 problems" ]] ||
  fail "standard error to a file: $(cat -A err.txt | head -3)"
echo "ok: no progress line when standard error is a file"
