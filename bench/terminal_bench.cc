// The terminal renderer over a whole run: bytes sent against characters shown.
#include <benchmark/benchmark.h>

#include "bench/bench_image.h"
#include "bench/bench_rig.h"

namespace verdanix::bench {
namespace {

void report(benchmark::State& state, const RunFigures& figures) {
  const auto count = [](std::size_t value) { return static_cast<double>(value); };
  state.counters["bytes_sent"] = count(figures.terminal_bytes);
  state.counters["chars_shown"] = count(figures.characters_shown);
  state.counters["bytes/char"] = count(figures.terminal_bytes) / count(figures.characters_shown);
  state.counters["writes"] = count(figures.terminal_writes);
  state.counters["operations"] = count(figures.operations);
  state.counters["listing_writes/line"] =
      count(figures.listing_writes) / count(figures.listing_lines);
}

// Each iteration is one whole run; the counters are the same for every one of them.
void terminal_run(benchmark::State& state, const std::string& image) {
  RunFigures figures;
  for (auto _ : state) {
    figures = run_into_null_terminal(image);
    benchmark::DoNotOptimize(figures.terminal_bytes);
  }
  report(state, figures);
}

void BM_TerminalRun_Synthetic(benchmark::State& state) {
  terminal_run(state, synthetic_image());
}
void BM_TerminalRun_Applesoft(benchmark::State& state) {
  terminal_run(state, applesoft_image());
}

BENCHMARK(BM_TerminalRun_Synthetic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerminalRun_Applesoft)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace verdanix::bench
