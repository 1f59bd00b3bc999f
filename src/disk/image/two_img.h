#pragma once

// A 2IMG file's header: what its disk data is and where it lies. The disk data is followed
// by an optional comment and a creator's chunk, which belong to the file, not the disk.
#include <cstdint>
#include <string>
#include <string_view>

#include "disk/image/byte_source.h"
#include "disk/image/disk_window.h"

namespace verdanix::disk {

/// The header's fields, all little-endian, from its first 64 bytes.
struct TwoImgHeader {
  enum Format : std::uint32_t { kDosOrder = 0, kProdosOrder = 1, kNibbles = 2 };
  std::uint32_t header_length = 0;
  std::uint32_t format = 0;
  std::uint32_t flags = 0;
  std::uint64_t data_offset = 0;
  /// For ProDOS order a length of 0 means the block count's blocks.
  std::uint64_t data_length = 0;
  std::uint64_t comment_offset = 0;
  std::uint64_t comment_length = 0;
  std::uint64_t creator_offset = 0;
  std::uint64_t creator_length = 0;

  /// Bit 31 of the flags: the disk is write-protected.
  bool locked() const { return (flags >> 31) != 0; }
};

/// The header of the 2IMG file, its disk data within the file; false with the reason in
/// `why` for a header cut short or data past the end.
bool read_two_img_header(ByteSource& source, TwoImgHeader& header, std::string& why);

/// A 2IMG file of `data`: the 64-byte header (format 0 for DOS order, with the DOS 3.3
/// `volume_number` in its flags; 1 for ProDOS order, with its block count), the data at
/// offset 64, and no comment or creator's chunk.
std::string two_img_file(std::string_view data, std::uint32_t format, int volume_number);

/// Why the disk data of this 2IMG file cannot be written in place: locked, nibbles, or
/// data that shares bytes with the header or a chunk; none when it can.
WindowProblem two_img_write_problem(const TwoImgHeader& header);

}  // namespace verdanix::disk
