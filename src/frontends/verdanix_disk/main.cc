// The entry point of verdanix-disk: the real file system and standard streams handed to
// the program.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "disk/cli/disk_program.h"
#include "platform/background_work.h"
#include "platform/host_file_system.h"

namespace {

class StandardStream final : public verdanix::StandardOutput {
 public:
  explicit StandardStream(std::FILE* stream) : stream_(stream) {}
  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stream_); }

 private:
  std::FILE* stream_;
};

// Standard input on to its end, or until past the limit, so that a longer one shows.
bool read_standard_input(std::size_t limit, std::string& bytes) {
  bytes.clear();
  char buffer[65536];
  while (bytes.size() <= limit) {
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, stdin);
    bytes.append(buffer, count);
    if (count < sizeof buffer) {
      return std::ferror(stdin) == 0;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace verdanix;
  constexpr int kCannotRun = disk::disk_status::kCannotRun;
  int status = kCannotRun;
  try {
    use_binary_standard_streams();
    const std::unique_ptr<FileSystem> file_system = open_host_file_system();
    StandardStream out(stdout);
    StandardStream err(stderr);
    const std::unique_ptr<BackgroundWork> background = make_background_work();
    const std::unique_ptr<Clock> clock = open_host_clock();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    status = disk::run_disk_program(
        arguments, {*file_system, out, err, read_standard_input, standard_output_is_terminal(),
                    background.get(), clock.get(), standard_error_is_terminal(),
                    standard_error_columns, host_pattern_matches, host_path_separator()});
  } catch (const std::bad_alloc&) {
    std::fputs("verdanix-disk: out of memory\n", stderr);
    return kCannotRun;
  }
  // Results that never reached standard output are things not done.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("verdanix-disk: standard output: the results could not be written\n", stderr);
    status = status == 0 ? disk::disk_status::kSomeFilesNotDone : status;
  }
  return status;
}
