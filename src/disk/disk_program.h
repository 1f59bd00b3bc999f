#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace verdanix::disk {

/// Where the program's results and messages go.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void write(std::string_view bytes) = 0;
};

/// Exit statuses of verdanix-disk.
namespace disk_status {
inline constexpr int kDone = 0;
inline constexpr int kSomeFilesNotDone = 1;
inline constexpr int kCannotRun = 2;
}  // namespace disk_status

/// What the program works with; it owns none of them.
struct DiskProgramServices {
  FileSystem& file_system;
  OutputStream& out;
  OutputStream& err;
};

/// The whole of verdanix-disk: `arguments` are the words after the program's name.
/// Returns the exit status.
int run_disk_program(const std::vector<std::string>& arguments,
                     const DiskProgramServices& services);

}  // namespace verdanix::disk
