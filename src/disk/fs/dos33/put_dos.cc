#include "disk/fs/dos33/put_dos.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/little_endian.h"
#include "disk/fs/dos33/layout.h"

namespace verdanix::disk {
namespace {

using dos33::kCatalogTrack;
using dos33::kDeleted;
using dos33::kEntryLength;
using dos33::kEntryName;
using dos33::kEntrySectors;
using dos33::kFirstEntry;
using dos33::kFirstPair;
using dos33::kLockBit;
using dos33::kNameLength;
using dos33::kPairsPerList;
constexpr std::size_t kEntries = dos33::kEntriesPerSector;

struct Place {
  int track;
  int sector;
};

bool on_disk(int track, int sector) {
  return track > 0 && track < kTracks && sector >= 0 && sector < kSectorsPerTrack;
}

// The catalog entries in chain order, each a pointer into its sector.
std::vector<std::uint8_t*> dos_entries(DosSectors& sectors) {
  std::vector<std::uint8_t*> entries;
  int track = sectors.vtoc()[1];
  int sector = sectors.vtoc()[2];
  for (int hops = 0; on_disk(track, sector) && hops < kTracks * kSectorsPerTrack; ++hops) {
    std::uint8_t* catalog = sectors.at(track, sector);
    for (std::size_t i = 0; i < kEntries; ++i) {
      entries.push_back(catalog + kFirstEntry + i * kEntryLength);
    }
    track = catalog[1];
    sector = catalog[2];
  }
  return entries;
}

std::string dos_name_of(const std::uint8_t* entry) {
  std::string name;
  for (std::size_t i = 0; i < kNameLength; ++i) {
    name.push_back(static_cast<char>(entry[3 + i] & 0x7F));
  }
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// Frees a file's track/sector lists and data sectors and marks its entry deleted.
void delete_dos_file(DosSectors& sectors, std::uint8_t* entry) {
  int track = entry[0];
  int sector = entry[1];
  for (int hops = 0; on_disk(track, sector) && hops < kTracks * kSectorsPerTrack; ++hops) {
    std::uint8_t* list = sectors.at(track, sector);
    for (std::size_t pair = 0; pair < kPairsPerList; ++pair) {
      const int data_track = list[kFirstPair + pair * 2];
      const int data_sector = list[kFirstPair + pair * 2 + 1];
      if (on_disk(data_track, data_sector)) {
        sectors.set_free(data_track, data_sector, true);
      }
    }
    sectors.set_free(track, sector, true);
    track = list[1];
    sector = list[2];
  }
  entry[kEntryLength - 3] = entry[0];  // DOS keeps the first list's track in the last byte
  entry[0] = kDeleted;
}

// Free sectors, as DOS gives them out: from the catalog track outward, high sectors first.
std::vector<Place> free_dos_sectors(DosSectors& sectors, std::size_t count) {
  std::vector<Place> places;
  std::vector<int> tracks;
  for (int step = 1; step < kTracks; ++step) {
    for (int track : {kCatalogTrack + step, kCatalogTrack - step}) {
      if (track > 0 && track < kTracks) {
        tracks.push_back(track);
      }
    }
  }
  for (int track : tracks) {
    for (int sector = kSectorsPerTrack - 1; sector >= 0 && places.size() < count; --sector) {
      if (sectors.is_free(track, sector)) {
        places.push_back({track, sector});
      }
    }
  }
  return places;
}

}  // namespace

PutResult put_dos(WritableDisk disk, const std::string& name, std::string_view program,
                  const PutRules& rules) {
  DosSectors sectors(disk);
  std::vector<std::uint8_t*> entries = dos_entries(sectors);
  std::uint8_t* slot = nullptr;
  bool locked = false;
  for (std::uint8_t* entry : entries) {
    if (entry[0] != 0 && entry[0] != kDeleted && dos_name_of(entry) == name) {
      if (!rules.replace) {
        return {PutResult::Code::name_taken, name};
      }
      locked = locked || (entry[2] & kLockBit) != 0;
      if (locked && !rules.force) {
        return {PutResult::Code::locked, name};
      }
      delete_dos_file(sectors, entry);
    }
  }
  for (std::uint8_t* entry : entries) {
    if (entry[0] == 0 || entry[0] == kDeleted) {
      slot = entry;
      break;
    }
  }
  if (slot == nullptr) {
    return "the catalog is full";
  }
  std::string data;
  data += {static_cast<char>(program.size() & 0xFF), static_cast<char>(program.size() >> 8)};
  data += program;
  const std::size_t data_sectors = (data.size() + kSectorSize - 1) / kSectorSize;
  const std::size_t lists = (data_sectors + kPairsPerList - 1) / kPairsPerList;
  const std::vector<Place> places = free_dos_sectors(sectors, data_sectors + lists);
  if (places.size() < data_sectors + lists) {
    return "the disk is full (" + std::to_string(data_sectors + lists) + " sectors needed)";
  }
  for (const Place& place : places) {
    sectors.set_free(place.track, place.sector, false);
  }
  // The lists first, then the data they name.
  for (std::size_t list = 0; list < lists; ++list) {
    std::uint8_t* bytes = sectors.at(places[list].track, places[list].sector);
    std::fill(bytes, bytes + kSectorSize, 0);
    if (list + 1 < lists) {
      bytes[1] = static_cast<std::uint8_t>(places[list + 1].track);
      bytes[2] = static_cast<std::uint8_t>(places[list + 1].sector);
    }
    put_word(bytes + 5, static_cast<std::uint32_t>(list * kPairsPerList));
    for (std::size_t pair = 0; pair < kPairsPerList; ++pair) {
      const std::size_t index = list * kPairsPerList + pair;
      if (index >= data_sectors) {
        break;
      }
      bytes[kFirstPair + pair * 2] = static_cast<std::uint8_t>(places[lists + index].track);
      bytes[kFirstPair + pair * 2 + 1] = static_cast<std::uint8_t>(places[lists + index].sector);
    }
  }
  for (std::size_t index = 0; index < data_sectors; ++index) {
    std::uint8_t* bytes = sectors.at(places[lists + index].track, places[lists + index].sector);
    std::fill(bytes, bytes + kSectorSize, 0);
    const std::string_view piece = std::string_view(data).substr(index * kSectorSize, kSectorSize);
    std::copy(piece.begin(), piece.end(), bytes);
  }
  std::fill(slot, slot + kEntryLength, 0);
  slot[0] = static_cast<std::uint8_t>(places[0].track);
  slot[1] = static_cast<std::uint8_t>(places[0].sector);
  slot[2] = locked ? 0x02 | kLockBit : 0x02;  // A
  for (std::size_t i = 0; i < kNameLength; ++i) {
    slot[3 + i] = static_cast<std::uint8_t>((i < name.size() ? name[i] : ' ') | 0x80);
  }
  put_word(slot + kEntrySectors, static_cast<std::uint32_t>(data_sectors + lists));
  return "";
}

std::string dos33_name_problem(const std::string& name) {
  if (name.empty() || name.size() > kNameLength) {
    return "a DOS 3.3 name has 1 to 30 characters";
  }
  if (name[0] < 'A' || name[0] > 'Z') {
    return "a DOS 3.3 name starts with a letter";
  }
  for (char c : name) {
    if (c == ',' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
      return "a DOS 3.3 name holds no comma and no control character";
    }
  }
  return "";
}

}  // namespace verdanix::disk
