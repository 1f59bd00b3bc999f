#!/bin/sh
# Measures whole runs of Verdanix against the least work each job allows, on the two
# benchmark images (the synthetic 32,750-byte one and the program of ordinary Applesoft
# lines), and prints the table of docs/performance.md:
#
#   scripts/measure-performance.sh [--quick] [--check] [BUILD_DIR]     (default build-bench)
#
# - interactive run in an 80x25 pseudo-terminal: user-space instructions (callgrind), and
#   the time from start to the tone's bell (median of runs alternating the two images);
# - headless run (no controlling terminal): instructions beside `cp` of the same file, wall
#   time beside `cp` (medians of runs alternating the program and cp), peak resident size;
# - the line decoder beside memcpy of its output (verdanix_bench);
# - terminal bytes per character shown, listing writes per line and terminal writes per
#   console operation (strace).
# Times are only reported: the machine is shared. With --check the facts that do not
# depend on the machine fail the run: one listing write per line, at most one terminal
# write per console operation, the exact terminal byte count of the synthetic image's run,
# and instruction counts within the margin below of the recorded ones.
# Needs: cmake, valgrind, strace, python3, script (bsdutils), time (/usr/bin/time).
set -eu

# Recorded on the machine of docs/performance.md; --check allows this much more.
recorded_terminal_bytes=88138
recorded_ir_headless=1330000
recorded_ir_interactive=5500000
margin_percent=10

runs=101
bell_runs=21
quick=no
check=no
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) runs=21 bell_runs=5 quick=yes ;;
    --check) check=yes ;;
    *) break ;;
  esac
  shift
done
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$root" && mkdir -p "${1:-build-bench}" && cd "${1:-build-bench}" && pwd)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVERDANIX_BENCH=ON \
    -DVERDANIX_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target verdanix make_bench_image verdanix_bench write_floor \
  -j "$(nproc)" >/dev/null
program="$build/verdanix"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Named as the in-memory runs of make_bench_image name their input, so the headers, and
# with them the terminal's bytes, are the same.
"$build/bench/make_bench_image" --figures BENCH.BAS APPLE.BAS >figures.txt
cp BENCH.BAS BIG.BAS
truncate -s 1G BIG.BAS

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# figure IMAGE NAME: one of make_bench_image's figures for "synthetic" or "applesoft".
figure() {
  awk -v image="$1" -v name="$2" '$1 == image { for (i = 2; i < NF; i += 2) if ($i == name) print $(i + 1) }' figures.txt
}

# instructions CMD...: user-space instructions of one headless run, from callgrind.
instructions() {
  setsid -w valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" \
    </dev/null >/dev/null 2>"$work/callgrind.log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.log"
}

# in_pty COMMAND: runs the shell command in an 80x25 UTF-8 pseudo-terminal; its output is
# what the terminal was sent.
in_pty() {
  LC_ALL=C.UTF-8 script -q -e -c "stty cols 80 rows 25; $1" /dev/null </dev/null
}

# interactive_instructions IMAGE: instructions of one run in the pseudo-terminal.
interactive_instructions() {
  in_pty "valgrind --tool=callgrind --callgrind-out-file=/dev/null '$program' $1 \
    2>'$work/callgrind.log'" >/dev/null 2>&1 || fail "the run of $1 in a pseudo-terminal failed"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.log"
}

# peak_kib IMAGE: the peak resident set size of one headless run, in KiB.
peak_kib() {
  setsid -w /usr/bin/time -v -o "$work/time.log" "$program" "$1" </dev/null >/dev/null 2>&1
  sed -n 's/.*Maximum resident set size (kbytes): *//p' "$work/time.log"
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# within_margin MEASURED RECORDED: true when MEASURED is at most margin_percent above.
within_margin() {
  awk -v m="$1" -v r="$2" -v p="$margin_percent" 'BEGIN { exit !(m <= r * (1 + p / 100)) }'
}

echo "== instructions (callgrind)" >&2
ir_syn=$(instructions "$program" BENCH.BAS)
ir_apl=$(instructions "$program" APPLE.BAS)
ir_cp_syn=$(instructions cp BENCH.BAS COPY.BAS)
ir_cp_apl=$(instructions cp APPLE.BAS COPY.BAS)
ir_big=$(instructions "$program" BIG.BAS)
ir_tty_syn=$(interactive_instructions BENCH.BAS)
ir_tty_apl=$(interactive_instructions APPLE.BAS)

echo "== peak resident size" >&2
rss_syn=$(peak_kib BENCH.BAS)
rss_apl=$(peak_kib APPLE.BAS)

echo "== wall times: headless beside cp, and start to bell in a pseudo-terminal" >&2
# Headless runs through posix_spawn in a new session, so no terminal can be opened; the
# program and cp alternate, and each is timed from spawn to exit. The bell is timed from
# the start of a run in a pseudo-terminal to the first BEL byte the terminal is sent.
# The write floor makes the synthetic run's writes, of the same sizes, and nothing else.
listing_bytes_syn=$(wc -c <BENCH.axl)
python3 - "$program" "$runs" "$bell_runs" "$build/bench/write_floor" \
  "$(figure synthetic terminal_writes)" "$(figure synthetic terminal_bytes)" \
  "$(figure synthetic listing_lines)" "$listing_bytes_syn" >walls.txt <<'EOF'
import fcntl, os, statistics, struct, sys, termios, time

program, runs, bell_runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
write_floor = sys.argv[4:9] + ["FLOOR.axl"]
headless_floor = [sys.argv[4], "0", "0"] + sys.argv[7:9] + ["FLOOR.axl"]
null = os.open(os.devnull, os.O_RDWR)

def headless(argv):
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, setsid=True,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null, fd) for fd in (0, 1, 2)])
    os.waitpid(pid, 0)
    return time.perf_counter() - start

# The program is spawned straight into a new session on the pseudo-terminal, which its
# open makes the controlling one; forking this interpreter instead would add milliseconds
# that are not the program's.
def to_bell(argv):
    master, terminal = os.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    terminal_name = os.ttyname(terminal)
    os.close(terminal)
    environment = dict(os.environ, LC_ALL="C.UTF-8")
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, environment, setsid=True,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 0, terminal_name, os.O_RDWR, 0),
                                       (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2),
                                       (os.POSIX_SPAWN_CLOSE, master)])
    bell = None
    while True:
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        if bell is None and b"\a" in data:
            bell = time.perf_counter() - start
    os.waitpid(pid, 0)
    os.close(master)
    return bell

cp = "/bin/cp" if os.path.exists("/bin/cp") else "/usr/bin/cp"
times = {key: [] for key in ("syn", "cp_syn", "apl", "cp_apl", "floor_syn")}
for _ in range(runs):
    times["syn"].append(headless([program, "BENCH.BAS"]))
    times["cp_syn"].append(headless([cp, "BENCH.BAS", "COPY.BAS"]))
    times["floor_syn"].append(headless(headless_floor))
    times["apl"].append(headless([program, "APPLE.BAS"]))
    times["cp_apl"].append(headless([cp, "APPLE.BAS", "COPY.BAS"]))
# The floor: a program that rings at once, spawned the same way.
printf = "/usr/bin/printf" if os.path.exists("/usr/bin/printf") else "/bin/printf"
bell_commands = {"syn": [program, "BENCH.BAS"], "apl": [program, "APPLE.BAS"],
                 "floor": [printf, "\\a"], "writes": write_floor}
bells = {key: [] for key in bell_commands}
for _ in range(bell_runs):
    for key, argv in bell_commands.items():
        bells[key].append(to_bell(argv))
for key, values in list(times.items()) + [("bell_" + k, v) for k, v in bells.items()]:
    print(key, "%.3f" % (statistics.median(values) * 1000))
EOF
wall() { awk -v key="$1" '$1 == key { print $2 }' walls.txt; }

echo "== the line decoder beside memcpy (verdanix_bench)" >&2
"$build/bench/verdanix_bench" --benchmark_filter='Decoder|Memcpy' \
  --benchmark_min_time="$([ "$quick" = yes ] && echo 0.05 || echo 0.5)" >bench.txt 2>&1
decoder_syn=$(sed -n 's/^ratio decoder\/memcpy, synthetic.* \([0-9.]*\)$/\1/p' bench.txt)
decoder_apl=$(sed -n 's/^ratio decoder\/memcpy, Applesoft.* \([0-9.]*\)$/\1/p' bench.txt)

echo "== writes to the listing file and to the terminal (strace)" >&2
lines_syn=$(figure synthetic listing_lines)
operations_syn=$(figure synthetic operations)
strace -o files.trace -e trace=openat,write setsid -w "$program" BENCH.BAS </dev/null >/dev/null 2>&1
listing_fd=$(sed -n 's/^openat(.*"BENCH\.axl".* = \([0-9]*\)$/\1/p' files.trace)
[ -n "$listing_fd" ] || fail "strace saw no open of BENCH.axl"
listing_writes=$(grep -c "^write($listing_fd, " files.trace || true)
listed=$(grep -c "$(printf '\r')\$" BENCH.axl)
in_pty "strace -o '$work/tty.trace' -e trace=openat,write '$program' BENCH.BAS" >tty.out 2>&1 ||
  fail "the run in a pseudo-terminal failed"
tty_fd=$(sed -n 's|^openat(.*"/dev/tty".* = \([0-9]*\)$|\1|p' tty.trace)
[ -n "$tty_fd" ] || fail "the run in a pseudo-terminal opened no terminal"
tty_writes=$(grep -c "^write($tty_fd, " tty.trace || true)
tty_bytes=$(wc -c <tty.out)
chars_syn=$(figure synthetic characters_shown)

ms() { awk -v v="$1" 'BEGIN { printf "%.2f", v }'; }
mi() { awk -v v="$1" 'BEGIN { printf "%.2f M", v / 1e6 }'; }
cat <<EOF

| what | synthetic image | Applesoft image | goal |
|---|---|---|---|
| interactive run in an 80x25 pty, user-space instructions | $(mi "$ir_tty_syn") | $(mi "$ir_tty_apl") | ≤ 10 M |
| interactive, start to the tone's bell (median of $bell_runs; a program that only rings: $(ms "$(wall bell_floor)") ms; one that makes the synthetic run's writes and nothing else: $(ms "$(wall bell_writes)") ms) | $(ms "$(wall bell_syn)") ms | $(ms "$(wall bell_apl)") ms | ≤ 15 ms |
| headless run, user-space instructions; \`cp\` | $(mi "$ir_syn"); $(mi "$ir_cp_syn") (ratio $(ratio "$ir_syn" "$ir_cp_syn")) | $(mi "$ir_apl"); $(mi "$ir_cp_apl") (ratio $(ratio "$ir_apl" "$ir_cp_apl")) | ≤ \`cp\` |
| headless wall time; \`cp\` (medians of $runs, alternating; a program that makes the synthetic run's listing writes and nothing else: $(ms "$(wall floor_syn)") ms, ratio $(ratio "$(wall floor_syn)" "$(wall cp_syn)")) | $(ms "$(wall syn)") ms; $(ms "$(wall cp_syn)") ms (ratio $(ratio "$(wall syn)" "$(wall cp_syn)")) | $(ms "$(wall apl)") ms; $(ms "$(wall cp_apl)") ms (ratio $(ratio "$(wall apl)" "$(wall cp_apl)")) | ≤ 1.2 x |
| line decoder against \`memcpy\` of its output (time) | $decoder_syn x | $decoder_apl x | ≤ 20 x; ≤ 15 x |
| terminal bytes per character shown | $(ratio "$tty_bytes" "$chars_syn") ($tty_bytes for $chars_syn) | $(ratio "$(figure applesoft terminal_bytes)" "$(figure applesoft characters_shown)") | ≤ 1.15 |
| peak resident size, headless | $rss_syn KiB | $rss_apl KiB | < 2 MiB |

listing writes: $listing_writes for $listed lines; terminal writes: $tty_writes for $operations_syn console operations
1 GiB sparse input against the 32,750-byte image: instructions $(ratio "$ir_big" "$ir_syn")
EOF

if [ "$check" = yes ]; then
  [ "$listed" -eq "$lines_syn" ] || fail "the listing has $listed lines, the run made $lines_syn"
  [ "$listing_writes" -eq "$listed" ] || fail "$listing_writes listing writes for $listed lines"
  [ "$tty_writes" -le "$operations_syn" ] ||
    fail "$tty_writes terminal writes for $operations_syn console operations"
  [ "$tty_bytes" -eq "$recorded_terminal_bytes" ] ||
    fail "the terminal was sent $tty_bytes bytes, not $recorded_terminal_bytes"
  [ "$(figure synthetic terminal_bytes)" -eq "$recorded_terminal_bytes" ] ||
    fail "the renderer made $(figure synthetic terminal_bytes) bytes in memory"
  within_margin "$ir_syn" "$recorded_ir_headless" ||
    fail "headless instructions $ir_syn, more than $margin_percent % over $recorded_ir_headless"
  within_margin "$ir_tty_syn" "$recorded_ir_interactive" ||
    fail "interactive instructions $ir_tty_syn, more than $margin_percent % over $recorded_ir_interactive"
  echo "checked: one listing write per line, at most one terminal write per operation," \
    "$recorded_terminal_bytes terminal bytes, instructions within $margin_percent %"
fi
