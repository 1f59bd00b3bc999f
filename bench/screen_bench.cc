// The screen model: one page of listing lines printed and ended, as the run pages them.
#include <benchmark/benchmark.h>

#include <vector>

#include "basic/applesoft/keyword_table.h"
#include "basic/applesoft/line_decoder.h"
#include "bench/bench_image.h"
#include "console/console.h"
#include "console/screen.h"
#include "platform/terminal/headless.h"

namespace verdanix::bench {
namespace {

constexpr int kPagingRow = 22;  // the run clears the screen once the cursor passes it

std::vector<std::string> synthetic_lines() {
  const KeywordTable keywords;
  const ProgramImage program(synthetic_image());
  LineDecoder decoder(keywords, program);
  std::vector<std::string> lines;
  ListingLine line;
  while (decoder.next_line(line)) {
    lines.emplace_back(line);
  }
  return lines;
}

// Reported per cell written: the time per iteration over the cells one page takes.
void report_cells(benchmark::State& state, std::size_t cells) {
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["time/cell"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The bare model: every line written and ended.
void BM_Screen_Page(benchmark::State& state) {
  const std::vector<std::string> lines = synthetic_lines();
  Screen screen(kMaxColumns);
  std::size_t cells = 0;
  for (auto _ : state) {
    screen.clear();
    cells = 0;
    for (std::size_t index = 0; screen.row() <= kPagingRow; ++index) {
      screen.write(lines[index]);
      screen.end_line();
      cells += lines[index].length();
    }
    benchmark::DoNotOptimize(screen.frame().storage.data());
  }
  report_cells(state, cells);
}

// The same page through the console operations the run uses, headless.
void BM_ConsoleHeadless_Page(benchmark::State& state) {
  const std::vector<std::string> lines = synthetic_lines();
  HeadlessDisplay display;
  HeadlessKeyboard keyboard;
  SilentSpeaker speaker;
  struct NoClock final : Clock {
    std::int64_t now_ns() override { return 0; }
    void sleep_until_ns(std::int64_t) override {}
  } clock;
  struct NoArgument final : CommandLine {
    std::string argument_text() const override { return {}; }
  } command_line;
  Console console(ConsoleDevices{display, keyboard, speaker, clock, command_line});
  std::size_t cells = 0;
  for (auto _ : state) {
    console.clear();
    cells = 0;
    for (std::size_t index = 0; console.row() <= kPagingRow; ++index) {
      console.print_item(lines[index]);
      console.end_line();
      cells += lines[index].length();
    }
    benchmark::DoNotOptimize(console.screen().frame().storage.data());
  }
  report_cells(state, cells);
}

BENCHMARK(BM_Screen_Page);
BENCHMARK(BM_ConsoleHeadless_Page);

}  // namespace
}  // namespace verdanix::bench
