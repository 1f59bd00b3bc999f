#include "disk/fs/dos33/blank_dos33.h"

#include <cstdint>

#include "common/little_endian.h"
#include "disk/encoding/sectors.h"
#include "disk/fs/dos33/layout.h"

namespace verdanix::disk {
namespace {

using dos33::kCatalogTrack;
using dos33::kVtocBitmap;
constexpr std::size_t kFloppyBytes = std::size_t{kFloppySectors} * kSectorSize;

std::uint8_t* sector_at(std::string& disk, int track, int sector) {
  return reinterpret_cast<std::uint8_t*>(disk.data()) +
         (static_cast<std::size_t>(track) * kSectorsPerTrack + static_cast<std::size_t>(sector)) *
             kSectorSize;
}

}  // namespace

std::string blank_dos33_disk(int volume_number) {
  std::string disk(kFloppyBytes, '\0');
  std::uint8_t* vtoc = sector_at(disk, kCatalogTrack, 0);
  vtoc[0x01] = kCatalogTrack;  // the catalog starts at track 17, sector 15
  vtoc[0x02] = kSectorsPerTrack - 1;
  vtoc[0x03] = 3;  // DOS 3.3
  vtoc[0x06] = static_cast<std::uint8_t>(volume_number);
  vtoc[0x27] = 122;            // track/sector pairs a list
  vtoc[0x30] = kCatalogTrack;  // the last track given out, and the way to go from it
  vtoc[0x31] = 1;
  vtoc[0x34] = kTracks;
  vtoc[0x35] = kSectorsPerTrack;
  put_word(vtoc + 0x36, kSectorSize);
  for (int track = 1; track < kTracks; ++track) {
    if (track != kCatalogTrack) {
      vtoc[kVtocBitmap + track * 4] = 0xFF;  // all 16 sectors free
      vtoc[kVtocBitmap + 1 + track * 4] = 0xFF;
    }
  }
  // The catalog: sectors 15 down to 1, each leading to the next.
  for (int sector = kSectorsPerTrack - 1; sector >= 1; --sector) {
    std::uint8_t* catalog = sector_at(disk, kCatalogTrack, sector);
    catalog[0x01] = sector > 1 ? kCatalogTrack : 0;
    catalog[0x02] = static_cast<std::uint8_t>(sector > 1 ? sector - 1 : 0);
  }
  return disk;
}

void hold_dos33_boot_tracks(std::string& disk) {
  std::uint8_t* vtoc = sector_at(disk, kCatalogTrack, 0);
  for (int track = 1; track <= 2; ++track) {
    vtoc[kVtocBitmap + track * 4] = 0;
    vtoc[kVtocBitmap + 1 + track * 4] = 0;
  }
}

}  // namespace verdanix::disk
