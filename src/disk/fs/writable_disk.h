#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "disk/encoding/sectors.h"

namespace verdanix::disk {

/// Where a program goes: the image's bytes in memory, how they are stored, and its volume.
struct WritableDisk {
  std::string& bytes;  ///< a raw 140 KB image, or a ProDOS volume of whole blocks
  SectorOrder order = SectorOrder::dos;
  bool prodos = false;  ///< else DOS 3.3
};

/// DOS 3.3 sectors of a 140 KB image, wherever its order keeps them.
class DosSectors {
 public:
  explicit DosSectors(WritableDisk disk) : disk_(disk) {}
  std::uint8_t* at(int track, int sector) {
    return reinterpret_cast<std::uint8_t*>(disk_.bytes.data()) +
           std::size_t{Disk::stored_sector(disk_.order, track, sector)} * kSectorSize;
  }
  std::uint8_t* vtoc() { return at(17, 0); }
  /// The VTOC's bit for the sector: set when the sector is free.
  bool is_free(int track, int sector) {
    return (vtoc()[map_byte(track, sector)] >> (sector % 8)) & 1;
  }
  void set_free(int track, int sector, bool free) {
    const std::size_t byte = map_byte(track, sector);
    const auto bit = static_cast<std::uint8_t>(1 << (sector % 8));
    vtoc()[byte] = static_cast<std::uint8_t>(free ? vtoc()[byte] | bit : vtoc()[byte] & ~bit);
  }

 private:
  // Each track's four bytes: sectors 15 to 8, then 7 to 0.
  static std::size_t map_byte(int track, int sector) {
    return 0x38 + static_cast<std::size_t>(track) * 4 + (sector >= 8 ? 0 : 1);
  }
  WritableDisk disk_;
};

/// ProDOS blocks of the image, wherever its order keeps them. A block past the image's end
/// reads as zeros and is never written; `strayed` tells that one was asked for.
class ProdosBlocks {
 public:
  explicit ProdosBlocks(WritableDisk disk)
      : disk_(disk), floppy_(disk.bytes.size() == std::size_t{kFloppySectors} * kSectorSize) {}
  std::uint32_t count() const {
    return static_cast<std::uint32_t>(disk_.bytes.size() / kBlockSize);
  }
  void read(std::uint32_t block, Block& out) {
    out.fill(0);
    if (!within(block)) {
      return;
    }
    for (int half = 0; half < 2; ++half) {
      std::copy_n(half_at(block, half), kSectorSize, out.data() + half * kSectorSize);
    }
  }
  void write(std::uint32_t block, const Block& in) {
    if (!within(block)) {
      return;
    }
    for (int half = 0; half < 2; ++half) {
      std::copy_n(in.data() + half * kSectorSize, kSectorSize, half_at(block, half));
    }
  }
  bool strayed() const { return strayed_; }

 private:
  bool within(std::uint32_t block) {
    strayed_ = strayed_ || block >= count();
    return block < count();
  }
  std::uint8_t* half_at(std::uint32_t block, int half) {
    const std::uint32_t sector = floppy_ ? Disk::stored_block(disk_.order, block)[half]
                                         : block * 2 + static_cast<std::uint32_t>(half);
    return reinterpret_cast<std::uint8_t*>(disk_.bytes.data()) + std::size_t{sector} * kSectorSize;
  }
  WritableDisk disk_;
  bool floppy_;
  bool strayed_ = false;
};

}  // namespace verdanix::disk
