// Runs every benchmark, then prints the ratios the goals are stated in, each measured
// against its baseline in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace verdanix::bench {
namespace {

// The console report, keeping the seconds per iteration of every plain run by name.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  /// Coloured only on a terminal, so logs stay plain text.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  /// Prints time(slower) / time(baseline) when both ran.
  void print_ratio(const char* label, const std::string& slower, const std::string& baseline) {
    if (seconds_.count(slower) == 0 || seconds_.count(baseline) == 0) {
      return;
    }
    std::printf("%-44s %8.2f\n", label, seconds_[slower] / seconds_[baseline]);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace verdanix::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  verdanix::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio("ratio decoder/memcpy, synthetic (goal <= 20)", "BM_Decoder_Synthetic",
                       "BM_Memcpy_Synthetic");
  reporter.print_ratio("ratio decoder/memcpy, Applesoft (goal <= 15)", "BM_Decoder_Applesoft",
                       "BM_Memcpy_Applesoft");
  reporter.print_ratio("ratio decoder/memcpy, worst case", "BM_Decoder_WorstCase",
                       "BM_Memcpy_WorstCase");
  benchmark::Shutdown();
  return 0;
}
