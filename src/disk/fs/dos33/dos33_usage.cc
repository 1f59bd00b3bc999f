#include "disk/fs/dos33/dos33_usage.h"

#include "common/little_endian.h"
#include "common/shown_text.h"
#include "disk/fs/dos33/layout.h"
#include "disk/fs/usage_claims.h"

namespace verdanix::disk {
namespace {

using dos33::kCatalogTrack;
using dos33::kDeleted;
using dos33::kEntriesPerSector;
using dos33::kEntryLength;
using dos33::kEntryName;
using dos33::kFirstEntry;
using dos33::kFirstPair;
using dos33::kNameLength;
using dos33::kPairsPerList;
using dos33::kVtocBitmap;
constexpr int kBootTracks = 3;
constexpr std::uint8_t kBootSectorCount = 0x01;  // the first byte of a DOS boot sector

bool on_floppy(int track, int sector) {
  return track >= 0 && track < kTracks && sector >= 0 && sector < kSectorsPerTrack;
}

std::uint32_t sector_unit(int track, int sector) {
  return static_cast<std::uint32_t>(track * kSectorsPerTrack + sector);
}

std::string dos_name(const std::uint8_t* entry) {
  std::string name;
  for (std::size_t i = 0; i < kNameLength; ++i) {
    name.push_back(static_cast<char>(entry[kEntryName + i] & 0x7F));
  }
  name.erase(name.find_last_not_of(' ') + 1);
  return shown(name);
}

// A file's track/sector lists and every sector they name (holes and all, as DOS frees
// them when the file is deleted).
void claim_dos_file(Disk& disk, Claims& claims, int owner, int track, int sector,
                    const std::string& name) {
  std::vector<bool> seen(kFloppySectors, false);
  Sector list{};
  while (track != 0) {
    if (!on_floppy(track, sector) || seen[sector_unit(track, sector)]) {
      return claims.unfollowed(name + ": its chain of track/sector lists leaves the disk or loops");
    }
    seen[sector_unit(track, sector)] = true;
    claims.claim(sector_unit(track, sector), owner);
    if (disk.read_sector(track, sector, list) != ReadResult::ok) {
      return claims.unfollowed(name + ": a track/sector list cannot be read");
    }
    for (int pair = 0; pair < kPairsPerList; ++pair) {
      const int data_track = list[kFirstPair + pair * 2];
      const int data_sector = list[kFirstPair + pair * 2 + 1];
      if (data_track == 0) {
        continue;  // a hole, or past the end
      }
      if (!on_floppy(data_track, data_sector)) {
        claims.unfollowed(name + ": its track/sector list names a sector off the disk");
        continue;
      }
      claims.claim(sector_unit(data_track, data_sector), owner);
    }
    track = list[1];
    sector = list[2];
  }
}

// The files of one catalog sector; false at the catalog's end (an entry never used).
bool claim_dos_entries(Disk& disk, Claims& claims, const Sector& catalog) {
  for (int i = 0; i < kEntriesPerSector; ++i) {
    const std::uint8_t* entry = &catalog[kFirstEntry + static_cast<std::size_t>(i) * kEntryLength];
    if (entry[0] == 0) {
      return false;
    }
    if (entry[0] != kDeleted) {
      const std::string name = dos_name(entry);
      claim_dos_file(disk, claims, claims.owner(name), entry[0], entry[1], name);
    }
  }
  return true;
}

void claim_dos_catalog(Disk& disk, Claims& claims, const Sector& vtoc) {
  const int catalog = claims.owner("the catalog");
  std::vector<bool> seen(kFloppySectors, false);
  bool entries = true;
  Sector sector{};
  for (int track = vtoc[1], number = vtoc[2]; track != 0;) {
    if (!on_floppy(track, number) || seen[sector_unit(track, number)]) {
      return claims.unfollowed("the catalog chain leaves the disk or loops");
    }
    seen[sector_unit(track, number)] = true;
    claims.claim(sector_unit(track, number), catalog);
    if (disk.read_sector(track, number, sector) != ReadResult::ok) {
      return claims.unfollowed("a catalog sector cannot be read");
    }
    entries = entries && claim_dos_entries(disk, claims, sector);
    track = sector[1];
    number = sector[2];
  }
}

// A disk that boots holds DOS itself on tracks 0 to 2, wherever no file lies.
void claim_dos_boot(Disk& disk, Claims& claims) {
  Sector boot{};
  if (disk.read_sector(0, 0, boot) != ReadResult::ok || boot[0] != kBootSectorCount) {
    return;
  }
  const int dos = claims.owner("DOS (tracks 0 to 2)");
  for (int track = 0; track < kBootTracks; ++track) {
    for (int sector = 0; sector < kSectorsPerTrack; ++sector) {
      if (!claims.owned(sector_unit(track, sector))) {
        claims.claim(sector_unit(track, sector), dos);
      }
    }
  }
}

}  // namespace

DiskUsage dos33_usage(Disk& disk) {
  if (!disk.is_floppy() || disk.sectors_per_track() != kSectorsPerTrack) {
    return empty_usage(false, 0);
  }
  DiskUsage usage = empty_usage(false, kFloppySectors);
  Sector vtoc{};
  if (disk.read_sector(kCatalogTrack, 0, vtoc) != ReadResult::ok) {
    usage.unreadable = "the VTOC cannot be read";
    return usage;
  }
  for (int track = 0; track < kTracks; ++track) {
    for (int sector = 0; sector < kSectorsPerTrack; ++sector) {
      const std::uint8_t byte =
          vtoc[kVtocBitmap + static_cast<std::size_t>(track) * 4 + (sector >= 8 ? 0 : 1)];
      usage.map_free[sector_unit(track, sector)] = ((byte >> (sector % 8)) & 1) != 0;
    }
  }
  Claims claims(usage);
  claims.claim(sector_unit(kCatalogTrack, 0), claims.owner("the VTOC"));
  claim_dos_catalog(disk, claims, vtoc);
  claim_dos_boot(disk, claims);
  claims.tell();
  return usage;
}

void rebuild_dos33_map(WritableDisk disk, const DiskUsage& usage) {
  DosSectors sectors(disk);
  for (std::uint32_t unit = 0; unit < usage.units; ++unit) {
    const int track = static_cast<int>(unit) / kSectorsPerTrack;
    sectors.set_free(track, static_cast<int>(unit) % kSectorsPerTrack,
                     track != 0 && usage.owner_of[unit] < 0);
  }
}

}  // namespace verdanix::disk
