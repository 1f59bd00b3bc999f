#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disk/archive/file_archive.h"
#include "disk/image/byte_source.h"
#include "disk/image/unpacked_bytes.h"

namespace verdanix::disk {

/// True when the bytes start as a Binary II file does: $0A "GL", and $02 at byte 18.
bool is_binary_two(std::string_view start);

/// A Binary II file: 128-byte headers, each followed by its file's bytes padded to a
/// multiple of 128, squeezed or as they are.
class BinaryTwoArchive final : public FileArchive {
 public:
  static constexpr std::size_t kHeaderBytes = 128;

  /// Null, with the reason in `why`, when not even the first header can be read.
  static std::unique_ptr<BinaryTwoArchive> open(std::shared_ptr<ByteSource> source, UnpackRoom room,
                                                std::string& why);

  /// A window on the archive (nothing is copied), or a squeezed file unsqueezed.
  std::shared_ptr<ByteSource> open_member(std::size_t member, std::string& why) override;
  /// The aux type of each member, by its index.
  std::uint32_t aux_of(std::size_t member) const { return places_.at(member).aux; }

 private:
  struct Place {
    std::uint64_t data = 0;
    std::uint32_t aux = 0;
    bool squeezed = false;
  };
  BinaryTwoArchive(std::shared_ptr<ByteSource> source, UnpackRoom room)
      : whole_(std::move(source)), source_(*whole_), room_(room) {}
  void read_headers();

  std::shared_ptr<ByteSource> whole_;
  ByteSource& source_;
  UnpackRoom room_;
  std::vector<Place> places_;
};

}  // namespace verdanix::disk
