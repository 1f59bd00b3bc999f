// The line decoder against the least work its job allows: writing its output once to
// memory, a memcpy of the same number of bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "basic/applesoft/keyword_table.h"
#include "basic/applesoft/line_decoder.h"
#include "bench/bench_image.h"

namespace verdanix::bench {
namespace {

// The listing of an image, lines joined without line ends: what the decoder produces.
std::string listing_of(const std::string& image) {
  const KeywordTable keywords;
  const ProgramImage program(image);
  LineDecoder decoder(keywords, program);
  ListingLine line;
  std::string listing;
  while (decoder.next_line(line)) {
    listing += line;
  }
  return listing;
}

// A whole image decoded per iteration, each line handed on as a view as the run does.
void decode(benchmark::State& state, const std::string& image) {
  const KeywordTable keywords;
  const ProgramImage program(image);
  const std::size_t listing_bytes = listing_of(image).size();
  ListingLine line;
  for (auto _ : state) {
    LineDecoder decoder(keywords, program);
    while (decoder.next_line(line)) {
      benchmark::DoNotOptimize(line.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing_bytes));
}

void copy(benchmark::State& state, const std::string& image) {
  const std::string listing = listing_of(image);
  std::string target(listing.size(), '\0');
  for (auto _ : state) {
    std::memcpy(target.data(), listing.data(), listing.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing.size()));
}

void BM_Decoder_Synthetic(benchmark::State& state) {
  decode(state, synthetic_image());
}
void BM_Memcpy_Synthetic(benchmark::State& state) {
  copy(state, synthetic_image());
}
void BM_Decoder_Applesoft(benchmark::State& state) {
  decode(state, applesoft_image());
}
void BM_Memcpy_Applesoft(benchmark::State& state) {
  copy(state, applesoft_image());
}
void BM_Decoder_WorstCase(benchmark::State& state) {
  decode(state, worst_case_image());
}
void BM_Memcpy_WorstCase(benchmark::State& state) {
  copy(state, worst_case_image());
}

BENCHMARK(BM_Decoder_Synthetic);
BENCHMARK(BM_Memcpy_Synthetic);
BENCHMARK(BM_Decoder_Applesoft);
BENCHMARK(BM_Memcpy_Applesoft);
BENCHMARK(BM_Decoder_WorstCase);
BENCHMARK(BM_Memcpy_WorstCase);

}  // namespace
}  // namespace verdanix::bench
