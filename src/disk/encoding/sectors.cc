#include "disk/encoding/sectors.h"

#include <algorithm>

namespace verdanix::disk {
namespace {

// The physical sector that holds each DOS 3.3 sector number, and each ProDOS sector
// number (block n of a track is ProDOS sectors 2n and 2n + 1).
constexpr std::array<int, kSectorsPerTrack> kDosToPhysical = {0,  13, 11, 9, 7, 5, 3, 1,
                                                              14, 12, 10, 8, 6, 4, 2, 15};
constexpr std::array<int, kSectorsPerTrack> kProdosToPhysical = {0, 2, 4, 6, 8, 10, 12, 14,
                                                                 1, 3, 5, 7, 9, 11, 13, 15};

constexpr int kBlocksPerTrack = 8;

int position_of(const std::array<int, kSectorsPerTrack>& table, int physical) {
  return static_cast<int>(std::find(table.begin(), table.end(), physical) - table.begin());
}

}  // namespace

std::string_view describe(ReadResult result) {
  switch (result) {
    case ReadResult::ok:
      return "read";
    case ReadResult::outside:
      return "outside the image";
    case ReadResult::missing_sector:
      return "not found on its track";
    case ReadResult::bad_checksum:
      return "has a bad checksum";
    case ReadResult::read_error:
      break;
  }
  return "could not be read from the image file";
}

DecodedStore::DecodedStore()
    : bytes_(kFloppySectors * kSectorSize, 0),
      results_(kFloppySectors, ReadResult::missing_sector) {}

std::uint32_t DecodedStore::sector_count() const {
  return thirteen_sectors() ? kOldFloppySectors : kFloppySectors;
}

ReadResult DecodedStore::read(std::uint32_t index, std::uint32_t count, std::uint8_t* out) {
  if (index >= sector_count() || count > sector_count() - index) {
    return ReadResult::outside;
  }
  const std::uint32_t per_track = thirteen_sectors() ? kOldSectorsPerTrack : kSectorsPerTrack;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t stored = index + i;
    const std::size_t slot = stored / per_track * kSectorsPerTrack + stored % per_track;
    if (results_[slot] != ReadResult::ok) {
      return results_[slot];
    }
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(slot * kSectorSize), kSectorSize,
                out + i * kSectorSize);
  }
  return ReadResult::ok;
}

void DecodedStore::store(int track, int sector, const Sector& bytes, bool checksum_good,
                         int sectors_per_track) {
  if (track < 0 || track >= kTracks || sector < 0 || sector >= sectors_per_track) {
    return;
  }
  ++(sectors_per_track == kOldSectorsPerTrack ? old_fields_ : new_fields_);
  const std::size_t index = static_cast<std::size_t>(track * kSectorsPerTrack + sector);
  if (results_[index] == ReadResult::ok) {
    return;
  }
  results_[index] = checksum_good ? ReadResult::ok : ReadResult::bad_checksum;
  std::copy(bytes.begin(), bytes.end(),
            bytes_.begin() + static_cast<std::ptrdiff_t>(index * kSectorSize));
}

bool DecodedStore::holds_good(int track, int sector) const {
  if (track < 0 || track >= kTracks || sector < 0 || sector >= kSectorsPerTrack) {
    return false;
  }
  return results_[static_cast<std::size_t>(track * kSectorsPerTrack + sector)] == ReadResult::ok;
}

int Disk::sectors_per_track() const {
  if (is_floppy()) {
    return kSectorsPerTrack;
  }
  return store_.sector_count() == kOldFloppySectors ? kOldSectorsPerTrack : 0;
}

std::uint32_t Disk::stored_index(int track, int physical_sector) const {
  int position = physical_sector;
  if (order_ == SectorOrder::dos) {
    position = position_of(kDosToPhysical, physical_sector);
  } else if (order_ == SectorOrder::prodos) {
    position = position_of(kProdosToPhysical, physical_sector);
  }
  return static_cast<std::uint32_t>(track * kSectorsPerTrack + position);
}

ReadResult Disk::read_sector(int track, int sector, Sector& out) {
  const int per_track = sectors_per_track();
  if (track < 0 || track >= kTracks || sector < 0 || sector >= per_track) {
    return ReadResult::outside;
  }
  if (per_track == kOldSectorsPerTrack) {
    // The sector numbers on a 13-sector disk are the ones DOS uses: no interleave to undo.
    const auto index = static_cast<std::uint32_t>(track * kOldSectorsPerTrack + sector);
    return store_.read(index, 1, out.data());
  }
  return store_.read(stored_index(track, kDosToPhysical[sector]), 1, out.data());
}

std::uint32_t Disk::block_of_sector(int track, int sector) {
  const int prodos_sector = position_of(kProdosToPhysical, kDosToPhysical[sector]);
  return static_cast<std::uint32_t>(track * kBlocksPerTrack + prodos_sector / 2);
}

namespace {

std::uint32_t stored_physical(SectorOrder order, int track, int physical) {
  int position = physical;
  if (order == SectorOrder::dos) {
    position = position_of(kDosToPhysical, physical);
  } else if (order == SectorOrder::prodos) {
    position = position_of(kProdosToPhysical, physical);
  }
  return static_cast<std::uint32_t>(track * kSectorsPerTrack + position);
}

}  // namespace

std::uint32_t Disk::stored_sector(SectorOrder order, int track, int sector) {
  return stored_physical(order, track, kDosToPhysical[sector]);
}

std::array<std::uint32_t, 2> Disk::stored_block(SectorOrder order, std::uint32_t block) {
  const int track = static_cast<int>(block / kBlocksPerTrack);
  const int first = static_cast<int>(block % kBlocksPerTrack) * 2;
  return {stored_physical(order, track, kProdosToPhysical[first]),
          stored_physical(order, track, kProdosToPhysical[first + 1])};
}

ReadResult Disk::read_block(std::uint32_t block, Block& out) {
  // ProDOS never used 13-sector disks.
  if (block >= block_count() || sectors_per_track() == kOldSectorsPerTrack) {
    return ReadResult::outside;
  }
  if (!is_floppy()) {
    return store_.read(block * 2, 2, out.data());
  }
  const int track = static_cast<int>(block / kBlocksPerTrack);
  const int first = static_cast<int>(block % kBlocksPerTrack) * 2;
  for (int half = 0; half < 2; ++half) {
    const std::uint32_t index = stored_index(track, kProdosToPhysical[first + half]);
    const ReadResult result = store_.read(index, 1, out.data() + half * kSectorSize);
    if (result != ReadResult::ok) {
      return result;
    }
  }
  return ReadResult::ok;
}

}  // namespace verdanix::disk
