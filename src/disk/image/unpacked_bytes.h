#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "disk/image/byte_source.h"
#include "platform/output_files.h"

namespace verdanix::disk {

/// How much a compressed stream may unpack to, and where many bytes may go.
struct UnpackRoom {
  std::uint64_t limit = 0;               ///< refused past this many bytes
  OutputFiles* scratch_files = nullptr;  ///< null: memory only, up to the limit
  /// Where every byte unpacked is counted, kept or not, so the work spent is known;
  /// null: not counted.
  std::uint64_t* unpacked_count = nullptr;
};

/// Bytes as they come out of a compressed stream: in memory while they are few (every
/// floppy and 800 KB disk), past that in a scratch file that no name leads to, so that a
/// 32 MB volume costs no memory. Where no scratch file can be had, or it takes no more
/// (its folder full), memory up to the limit.
class UnpackedBytes {
 public:
  static constexpr std::size_t kKeptInMemory = std::size_t{1} << 20;

  explicit UnpackedBytes(UnpackRoom room) : room_(room) {}
  ~UnpackedBytes();
  UnpackedBytes(const UnpackedBytes&) = delete;
  UnpackedBytes& operator=(const UnpackedBytes&) = delete;

  /// False, and every later call too, once the bytes would pass the limit or the scratch
  /// file refuses them; problem() then says which.
  bool append(std::string_view piece);
  /// Room made for the `length` bytes a stream says it holds, as far as memory keeps them
  /// (a length that lies costs no more than that).
  void expect(std::uint64_t length) {
    memory_.reserve(
        static_cast<std::size_t>(std::min({length, room_.limit, std::uint64_t{kKeptInMemory}})));
  }
  std::uint64_t size() const { return size_; }
  bool over_limit() const { return over_limit_; }
  const std::string& problem() const { return problem_; }
  /// The bytes appended, to be read; nothing is appended after.
  std::shared_ptr<ByteSource> finish();

 private:
  bool spill();
  bool write_out(std::string_view piece);
  bool back_to_memory(std::string_view rest, FsStatus refusal);

  UnpackRoom room_;
  std::string memory_;
  OutputFiles::Handle scratch_ = -1;
  bool scratch_refused_ = false;
  bool over_limit_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t written_ = 0;  ///< of them, in the scratch file
  std::string problem_;
};

/// The bytes of a source whole, for one known to be small; empty when the read fails.
std::string whole_of(ByteSource& source);

}  // namespace verdanix::disk
