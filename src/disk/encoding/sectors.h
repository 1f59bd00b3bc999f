#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace verdanix::disk {

inline constexpr int kTracks = 35;
inline constexpr int kSectorsPerTrack = 16;
inline constexpr std::size_t kSectorSize = 256;
inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::uint32_t kFloppySectors = kTracks * kSectorsPerTrack;
/// DOS 3.1 and 3.2 wrote 13 sectors a track (5-and-3 encoding), numbered in track order.
inline constexpr int kOldSectorsPerTrack = 13;
inline constexpr std::uint32_t kOldFloppySectors = kTracks * kOldSectorsPerTrack;

/// The outcome of reading one sector or block.
enum class ReadResult { ok, outside, missing_sector, bad_checksum, read_error };

/// Why a read failed, as a message tells it.
std::string_view describe(ReadResult result);

/// How a 16-sector track's sectors are laid out in the stored bytes: DOS 3.3 numbering,
/// ProDOS numbering (two sectors a block) or the sector numbers recorded on the disk.
enum class SectorOrder { dos, prodos, physical };

using Sector = std::array<std::uint8_t, kSectorSize>;
using Block = std::array<std::uint8_t, kBlockSize>;

/// 256-byte sectors numbered in the order they are stored.
class SectorStore {
 public:
  virtual ~SectorStore() = default;
  virtual std::uint32_t sector_count() const = 0;
  /// Reads `count` consecutive stored sectors from `index` into `out`.
  virtual ReadResult read(std::uint32_t index, std::uint32_t count, std::uint8_t* out) = 0;
};

/// The sectors decoded from a disk's tracks, in physical order, each with its outcome.
/// A disk whose tracks hold more 13-sector fields than 16-sector ones is a 13-sector disk.
class DecodedStore final : public SectorStore {
 public:
  DecodedStore();
  std::uint32_t sector_count() const override;
  ReadResult read(std::uint32_t index, std::uint32_t count, std::uint8_t* out) override;
  /// Records a sector found on a track of `sectors_per_track` sectors (16 or 13); the first
  /// good copy of a sector is kept.
  void store(int track, int sector, const Sector& bytes, bool checksum_good,
             int sectors_per_track = kSectorsPerTrack);
  /// True when a good copy of the sector is kept already.
  bool holds_good(int track, int sector) const;

 private:
  bool thirteen_sectors() const { return old_fields_ > new_fields_; }

  // Room for 16 sectors a track whatever the disk; a 13-sector disk leaves the last 3 empty.
  std::vector<std::uint8_t> bytes_;
  std::vector<ReadResult> results_;
  std::uint32_t new_fields_ = 0;
  std::uint32_t old_fields_ = 0;
};

/// A disk read by DOS 3.3 sector or ProDOS block, whatever the stored order.
class Disk {
 public:
  Disk(SectorStore& store, SectorOrder order) : store_(store), order_(order) {}

  /// A 16-sector 5.25-inch disk: 35 tracks of 16 sectors.
  bool is_floppy() const { return store_.sector_count() == kFloppySectors; }
  /// 16 or 13 on a 5.25-inch disk, 0 on a larger volume.
  int sectors_per_track() const;
  SectorOrder order() const { return order_; }
  std::uint32_t block_count() const { return store_.sector_count() / 2; }
  /// A sector by DOS track and sector number; 5.25-inch disks only.
  ReadResult read_sector(int track, int sector, Sector& out);
  ReadResult read_block(std::uint32_t block, Block& out);
  /// The ProDOS block that holds a DOS 3.3 sector of a 16-sector floppy: the same two
  /// physical sectors whatever the stored order.
  static std::uint32_t block_of_sector(int track, int sector);
  /// Where a DOS 3.3 sector of a 140 KB floppy lies in an image stored in `order` (a sector
  /// number), for writing it.
  static std::uint32_t stored_sector(SectorOrder order, int track, int sector);
  /// Where the two halves of a ProDOS block of a 140 KB floppy lie in an image stored in
  /// `order` (sector numbers).
  static std::array<std::uint32_t, 2> stored_block(SectorOrder order, std::uint32_t block);

 private:
  /// The stored index of a floppy sector given by its physical number.
  std::uint32_t stored_index(int track, int physical_sector) const;

  SectorStore& store_;
  SectorOrder order_;
};

}  // namespace verdanix::disk
