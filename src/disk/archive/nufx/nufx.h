#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disk/archive/file_archive.h"
#include "disk/image/byte_source.h"

namespace verdanix::disk {

/// True when the bytes start as a NuFX (ShrinkIt) archive does: "NuFile" with the high
/// bit set on every other letter.
bool is_nufx(std::string_view start);

/// Where a GS/ShrinkIt self-extracting file (.sea; the file inside a .bse) keeps its
/// archive: after the program that unpacks it.
inline constexpr std::uint64_t kSelfExtractingArchiveAt = 12005;

/// True when a NuFX archive begins where a self-extracting file keeps it.
bool is_self_extracting(ByteSource& source);

/// A NuFX archive: its records, each a file's data fork or a disk image, stored,
/// compressed with ShrinkIt's LZW/1 or LZW/2 (run-length coding under LZW, 4 KB at a time)
/// or with deflate. Each record header's CRC is checked, and each thread's CRC where the
/// record keeps one of the unpacked bytes.
class NufxArchive final : public FileArchive {
 public:
  static std::unique_ptr<NufxArchive> open(std::shared_ptr<ByteSource> source, UnpackRoom room,
                                           std::string& why);

  std::shared_ptr<ByteSource> open_member(std::size_t member, std::string& why) override;

 private:
  struct Place {
    std::uint64_t data = 0;
    std::uint64_t compressed = 0;
    std::uint64_t length = 0;
    int format = 0;
    std::uint16_t crc = 0;
    bool crc_of_data = false;  ///< records from version 3 on keep the unpacked bytes' CRC
  };
  NufxArchive(std::shared_ptr<ByteSource> source, UnpackRoom room)
      : whole_(std::move(source)), source_(*whole_), room_(room) {}
  void read_records(std::uint32_t count);
  bool read_record(std::uint64_t& at, std::size_t index);
  std::shared_ptr<ByteSource> unpacked(const Place& place, std::string& why);

  std::shared_ptr<ByteSource> whole_;
  ByteSource& source_;
  UnpackRoom room_;
  std::vector<Place> places_;
};

/// The bytes a ShrinkIt LZW thread holds (`packed_length` bytes of `source` from `offset`),
/// read and unpacked a chunk at a time into `out`: `version` 1 or 2, `length` the unpacked
/// size. False with the reason in `why`.
bool unpack_shrinkit(ByteSource& source, std::uint64_t offset, std::uint64_t packed_length,
                     int version, std::uint64_t length, UnpackedBytes& out, std::string& why);
/// The same for a thread in memory, unpacked whole.
bool unpack_shrinkit(std::string_view packed, int version, std::uint64_t length, std::string& out,
                     std::string& why);

/// CRC-16 with polynomial $1021, as NuFX computes it from `initial`.
std::uint16_t crc16(std::string_view bytes, std::uint16_t initial);

}  // namespace verdanix::disk
