#!/bin/sh
# Measures whole runs of Verdanix against the least work its job allows.
#
#   scripts/measure-performance.sh [--quick] [BUILD_DIR]     (default build-bench)
#
# On the benchmarks' realistic 32,750-byte image, a headless run (setsid -w, stdio
# redirected) is set beside `cp` of the same file: instructions (callgrind), wall time
# (hyperfine, median), peak resident size (/usr/bin/time -v). A 1 GiB sparse input whose
# first 32,750 bytes are that image must cost the same. strace counts the writes to the
# listing file (exactly two per line: text, then CR LF) and, in a pseudo-terminal, the
# writes to the terminal (at most one per console operation). Only those two counts and
# the equal listings are checked; every ratio is only reported.
# Needs: cmake, valgrind, hyperfine, strace, time (/usr/bin/time), script (bsdutils).
set -eu

runs=200
warmup=20
if [ "${1:-}" = "--quick" ]; then
  runs=30
  warmup=5
  shift
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$root" && mkdir -p "${1:-build-bench}" && cd "${1:-build-bench}" && pwd)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DVERDANIX_BENCH=ON >/dev/null
fi
cmake --build "$build" --target verdanix make_bench_image -j "$(nproc)" >/dev/null
program="$build/verdanix"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
operations=$("$build/bench/make_bench_image" --operations BENCH.BAS)
cp BENCH.BAS BIG.BAS
truncate -s 1G BIG.BAS

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# headless NAME: one run with no controlling terminal, so nothing is drawn.
headless() {
  setsid -w "$program" "$1" </dev/null >/dev/null 2>&1
}

# instructions CMD...: user-space instructions of one run, from callgrind.
instructions() {
  setsid -w valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
    </dev/null >/dev/null 2>"$work/callgrind.log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.log"
}

# peak_kib CMD...: the peak resident set size of one run, in KiB.
peak_kib() {
  setsid -w /usr/bin/time -v -o "$work/time.log" "$@" </dev/null >/dev/null 2>&1
  sed -n 's/.*Maximum resident set size (kbytes): *//p' "$work/time.log"
}

# ratio A B: A / B with two decimals.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

echo "== headless run on a 32,750-byte image, beside cp"
headless BENCH.BAS || fail "the headless run ended with status $?"
cp BENCH.axl SMALL.axl
lines=$(grep -c "$(printf '\r')\$" BENCH.axl)
listing_bytes=$(wc -c <BENCH.axl)

ir_program=$(instructions "$program" BENCH.BAS)
ir_cp=$(instructions cp BENCH.BAS COPY.BAS)
ir_big=$(instructions "$program" BIG.BAS)
rss_program=$(peak_kib "$program" BENCH.BAS)
rss_cp=$(peak_kib cp BENCH.BAS COPY.BAS)
rss_big=$(peak_kib "$program" BIG.BAS)
cmp -s BENCH.axl SMALL.axl || fail "the runs on the same image wrote different listings"
headless BIG.BAS
cmp -s BIG.axl SMALL.axl || fail "the 1 GiB input gave another listing"

hyperfine -N --style basic --warmup "$warmup" --runs "$runs" --export-json "$work/wall.json" \
  "setsid -w $program BENCH.BAS" "setsid -w cp BENCH.BAS COPY.BAS" \
  "setsid -w $program BIG.BAS" </dev/null >"$work/hyperfine.log" 2>&1 ||
  fail "hyperfine: $(tail -n 3 "$work/hyperfine.log")"
medians=$(sed -n 's/.*"median": *\([0-9.e-]*\).*/\1/p' "$work/wall.json")
wall_program=$(echo "$medians" | sed -n 1p)
wall_cp=$(echo "$medians" | sed -n 2p)
wall_big=$(echo "$medians" | sed -n 3p)
ms() { awk -v s="$1" 'BEGIN { printf "%.2f", s * 1000 }'; }

echo "== writes to the listing file (strace)"
strace -o "$work/files.trace" -e trace=openat,write setsid -w "$program" BENCH.BAS \
  </dev/null >/dev/null 2>&1
listing_fd=$(sed -n 's/^openat(.*"BENCH\.axl".* = \([0-9]*\)$/\1/p' "$work/files.trace")
[ -n "$listing_fd" ] || fail "strace saw no open of BENCH.axl"
listing_writes=$(grep -c "^write($listing_fd, " "$work/files.trace" || true)
line_ends=$(grep -c "^write($listing_fd, \"\\\\r\\\\n\", 2)" "$work/files.trace" || true)
echo "$listing_writes writes for $lines lines, $line_ends of them CR LF alone"
[ "$listing_writes" -eq $((2 * lines)) ] || fail "not two writes per line"
[ "$line_ends" -eq "$lines" ] || fail "not one CR LF write per line"

echo "== writes to the terminal (strace, in a pseudo-terminal)"
LC_ALL=C.UTF-8 script -q -e -c \
  "strace -o '$work/tty.trace' -e trace=openat,write '$program' BENCH.BAS" /dev/null \
  </dev/null >"$work/tty.out" 2>&1 || fail "the run in a pseudo-terminal failed"
tty_fd=$(sed -n 's|^openat(.*"/dev/tty".* = \([0-9]*\)$|\1|p' "$work/tty.trace")
[ -n "$tty_fd" ] || fail "the run in a pseudo-terminal opened no terminal"
tty_writes=$(grep -c "^write($tty_fd, " "$work/tty.trace" || true)
tty_bytes=$(wc -c <"$work/tty.out")
echo "$tty_writes writes for $operations console operations, $tty_bytes bytes"
[ "$tty_writes" -le "$operations" ] || fail "more than one terminal write per console operation"

cat <<EOF

== figures
what                                  verdanix       cp    ratio
instructions, 32,750-byte image   $(printf '%12s %8s %8s' "$ir_program" "$ir_cp" "$(ratio "$ir_program" "$ir_cp")")
wall time median (ms)             $(printf '%12s %8s %8s' "$(ms "$wall_program")" "$(ms "$wall_cp")" "$(ratio "$wall_program" "$wall_cp")")
peak RSS (KiB)                    $(printf '%12s %8s %8s' "$rss_program" "$rss_cp" "$(ratio "$rss_program" "$rss_cp")")
1 GiB sparse input / 32,750-byte image: instructions $(ratio "$ir_big" "$ir_program"), wall time $(ratio "$wall_big" "$wall_program"), peak RSS $(ratio "$rss_big" "$rss_program")
listing: $lines lines, $listing_bytes bytes; $listing_writes writes ($(ratio "$listing_writes" "$lines") per line)
terminal: $tty_writes writes for $operations console operations; $tty_bytes bytes
wall-time runs: $runs each (hyperfine -N, after $warmup warm-up runs)
EOF
