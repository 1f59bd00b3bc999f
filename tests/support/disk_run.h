#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/command_line.h"
#include "support/image_writer.h"
#include "support/scratch_folder.h"

namespace verdanix::doubles {

/// A standard stream into a string.
class StringStream final : public StandardOutput {
 public:
  explicit StringStream(std::string& text) : text_(text) {}
  void write(std::string_view text) override { text_ += text; }

 private:
  std::string& text_;
};

/// How one run of verdanix-disk ended, run in this process on the real file system.
struct DiskRun {
  int status = -1;
  std::string out;
  std::string err;
};
/// With a `clock`, its local time is the one the run sees (else none).
DiskRun run_disk(const std::vector<std::string>& arguments, Clock* clock = nullptr);

/// True when `piece` occurs in `text` (for EXPECT_PRED2, which shows both).
inline bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

/// What verdanix writes to its listing file for this program image.
Bytes verdanix_listing(const Bytes& program);

}  // namespace verdanix::doubles
