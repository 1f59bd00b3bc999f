#!/usr/bin/env bash
# The benchmarks are built so they cannot rot, and run briefly; then the whole-program
# measurement runs in its quick mode. Times are printed, never judged: this machine is
# shared and noisy. Only facts that do not depend on the machine fail the stage (checked
# by the measurement script): one listing write per line, at most one terminal write per
# console operation, the exact terminal byte count of the benchmark run, and callgrind
# instruction counts within the script's stated margin of the recorded ones.
set -euo pipefail

source .ci/lib.sh
ensure_commands cmake:cmake make:make valgrind:valgrind strace:strace script:bsdutils \
  python3:python3
ensure_packages libbenchmark-dev time

build="$VERDANIX_BUILD_ROOT/bench"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVERDANIX_WERROR=ON -DVERDANIX_BENCH=ON \
  -DVERDANIX_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target verdanix verdanix_bench make_bench_image

"$build/bench/verdanix_bench" --benchmark_min_time=0.05
bash scripts/measure-performance.sh --quick --check "$build"
