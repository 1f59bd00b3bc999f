// Writes the benchmarks' two program images to files, so whole runs of the program can be
// measured on exactly what the benchmarks decode: the synthetic 32,750-byte image and the
// program of ordinary Applesoft lines. With --figures it also prints, for each, what a
// whole run into an 80x25 terminal makes: its console operations (each may write to the
// terminal at most once), the terminal's bytes and writes, the characters shown, and the
// listing's lines and writes.
#include <cstdio>
#include <cstring>
#include <utility>

#include "bench/bench_image.h"
#include "bench/bench_rig.h"

namespace {

bool write_file(const char* path, const std::string& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

void print_figures(const char* name, const std::string& image) {
  const verdanix::bench::RunFigures figures = verdanix::bench::run_into_null_terminal(image);
  std::printf(
      "%s operations %zu terminal_bytes %zu terminal_writes %zu characters_shown %zu "
      "listing_lines %zu listing_writes %zu\n",
      name, figures.operations, figures.terminal_bytes, figures.terminal_writes,
      figures.characters_shown, figures.listing_lines, figures.listing_writes);
}

}  // namespace

int main(int argc, char** argv) {
  const bool figures = argc == 4 && std::strcmp(argv[1], "--figures") == 0;
  if (argc != 3 && !figures) {
    std::fprintf(stderr, "usage: %s [--figures] SYNTHETIC_OUTPUT APPLESOFT_OUTPUT\n", argv[0]);
    return 2;
  }
  const char* synthetic_path = argv[argc - 2];
  const char* applesoft_path = argv[argc - 1];
  const std::string synthetic = verdanix::bench::synthetic_image();
  const std::string applesoft = verdanix::bench::applesoft_image();
  for (const auto& [path, image] :
       {std::pair{synthetic_path, &synthetic}, std::pair{applesoft_path, &applesoft}}) {
    if (!write_file(path, *image)) {
      std::perror(path);
      return 1;
    }
  }
  if (figures) {
    print_figures("synthetic", synthetic);
    print_figures("applesoft", applesoft);
  }
  return 0;
}
