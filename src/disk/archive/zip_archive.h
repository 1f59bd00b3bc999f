#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disk/archive/file_archive.h"
#include "disk/image/byte_source.h"

namespace verdanix::disk {

/// True when the bytes start as a zip file does (a local file header).
bool is_zip(std::string_view start);

/// A zip file read through its central directory: members stored (read where they lie) or
/// deflated (each unpacked on its own, at most the room's limit), checked against their
/// CRC-32, zip64's sizes and offsets taken where the classic fields overflow. Encrypted
/// members are refused with a reason; a directory or member that points outside the file
/// is damage, told by name, and the rest is still read.
class ZipArchive final : public FileArchive {
 public:
  /// Null, with the reason in `why`, when the zip's directory cannot be read at all.
  static std::unique_ptr<ZipArchive> open(std::shared_ptr<ByteSource> source, UnpackRoom room,
                                          std::string& why);

  std::shared_ptr<ByteSource> open_member(std::size_t member, std::string& why) override;
  /// What the directory walk met that is wrong, each with the member's name.

 private:
  struct Place {
    std::uint64_t header = 0;  ///< the local header's offset
    std::uint64_t compressed = 0;
    int method = 0;
    std::uint32_t crc = 0;
    bool encrypted = false;
  };
  ZipArchive(std::shared_ptr<ByteSource> source, UnpackRoom room)
      : whole_(std::move(source)), source_(*whole_), room_(room) {}
  bool read_directory(std::string& why);
  bool read_zip64_end(std::uint64_t at, std::uint64_t& count, std::uint64_t& length,
                      std::uint64_t& offset, std::uint64_t& directory_end, std::string& why);
  /// Where the member's data starts; false with the reason in `why`.
  bool find_data(const Place& place, std::uint64_t& data, std::string& why);

  std::shared_ptr<ByteSource> whole_;
  ByteSource& source_;
  UnpackRoom room_;
  std::vector<Place> places_;
};

}  // namespace verdanix::disk
