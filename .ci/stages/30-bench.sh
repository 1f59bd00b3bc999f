#!/usr/bin/env bash
# The benchmarks are built so they cannot rot, and run briefly; then the whole-program
# measurement runs in its quick mode. Figures are printed, never judged: this machine is
# shared and noisy. Only hard facts fail the stage (checked by the measurement script):
# two listing writes per line, at most one terminal write per console operation.
set -euo pipefail

source .ci/lib.sh
ensure_commands cmake:cmake make:make valgrind:valgrind hyperfine:hyperfine strace:strace script:bsdutils
ensure_packages libbenchmark-dev time

build=build-ci-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVERDANIX_WERROR=ON -DVERDANIX_BENCH=ON \
  -DVERDANIX_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target verdanix verdanix_bench make_bench_image

"$build/bench/verdanix_bench" --benchmark_min_time=0.05
bash scripts/measure-performance.sh --quick "$build"
