// Writes the realistic 32,750-byte program image of the benchmarks to a file, so whole
// runs of the program can be measured on exactly what the benchmarks decode. With
// --operations it also prints how many console operations a run of it makes, each of
// which may write to the terminal at most once.
#include <cstdio>
#include <cstring>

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

}  // namespace

int main(int argc, char** argv) {
  const bool operations = argc == 3 && std::strcmp(argv[1], "--operations") == 0;
  if (argc != 2 && !operations) {
    std::fprintf(stderr, "usage: %s [--operations] OUTPUT\n", argv[0]);
    return 2;
  }
  const char* path = argv[argc - 1];
  const std::string image = verdanix::bench::realistic_image();
  if (!write_file(path, image)) {
    std::perror(path);
    return 1;
  }
  if (operations) {
    std::printf("%zu\n", verdanix::bench::run_into_null_terminal(image).operations);
  }
  return 0;
}
