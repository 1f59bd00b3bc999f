#include "disk/fs/dos33/dos33_volume.h"

#include <array>
#include <bitset>

#include "common/hex.h"
#include "common/little_endian.h"
#include "disk/fs/dos33/layout.h"

namespace verdanix::disk {
namespace {

using dos33::kCatalogTrack;
using dos33::kDeleted;
using dos33::kEntriesPerSector;
using dos33::kEntryLength;
using dos33::kEntryName;
using dos33::kEntrySectors;
using dos33::kEntryType;
using dos33::kFirstEntry;
using dos33::kFirstPair;
using dos33::kLockBit;
using dos33::kNameLength;
using dos33::kNeverUsed;
using dos33::kPairsPerList;
using dos33::kVtocBitmap;
using dos33::kVtocBytesPerSector;
using dos33::kVtocCatalogTrack;
using dos33::kVtocPairsPerList;
using dos33::kVtocSectors;
using dos33::kVtocTracks;
using dos33::kVtocVolume;

constexpr int kApplesoftType = kApplesoftFiles.dos_code;
constexpr int kIntegerType = 0x01;
constexpr int kBinaryType = 0x04;

using SectorSet = std::bitset<kFloppySectors>;

bool on_disk(int track, int sector, int sectors_per_track) {
  return track >= 0 && track < kTracks && sector >= 0 && sector < sectors_per_track;
}

// A sector's place in a SectorSet, whichever the disk's sectors a track.
std::size_t set_index(int track, int sector) {
  return static_cast<std::size_t>(track * kSectorsPerTrack + sector);
}

std::string place_text(int track, int sector) {
  return "track " + std::to_string(track) + ", sector " + std::to_string(sector);
}

std::string type_letter(int code) {
  static constexpr std::array<std::pair<int, const char*>, 6> kLetters = {
      {{0x00, "T"}, {0x01, "I"}, {0x02, "A"}, {0x04, "B"}, {0x08, "S"}, {0x10, "R"}}};
  for (const auto& [value, letter] : kLetters) {
    if (value == code) {
      return letter;
    }
  }
  return "$" + hex_byte(static_cast<unsigned char>(code));
}

// The name's 30 bytes without their high bits, the blanks that pad it removed.
std::string entry_name(const std::uint8_t* entry) {
  std::string name;
  for (std::size_t i = 0; i < kNameLength; ++i) {
    name.push_back(static_cast<char>(entry[kEntryName + i] & 0x7F));
  }
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

bool plausible_entry(const std::uint8_t* entry, int sectors_per_track) {
  const int track = entry[0];
  if (track == kNeverUsed || track == kDeleted) {
    return true;
  }
  const int type = entry[kEntryType] & 0x7F;
  return on_disk(track, entry[1], sectors_per_track) && (type == 0 || (type & (type - 1)) == 0);
}

// Walks the catalog chain from the VTOC, calling `visit` with each sector read; stops at
// the end, a loop, a link off the disk or a sector that cannot be read (told in `problem`).
template <typename Visit>
void walk_catalog(Disk& disk, std::string& problem, Visit visit) {
  Sector sector{};
  if (disk.read_sector(kCatalogTrack, 0, sector) != ReadResult::ok) {
    problem = "the VTOC cannot be read";
    return;
  }
  int track = sector[kVtocCatalogTrack];
  int number = sector[kVtocCatalogTrack + 1];
  SectorSet seen;
  while (track != 0) {
    if (!on_disk(track, number, disk.sectors_per_track())) {
      problem = "the catalog chain points off the disk (" + place_text(track, number) + ")";
      return;
    }
    const std::size_t index = set_index(track, number);
    if (seen.test(index)) {
      problem = "the catalog chain loops back to " + place_text(track, number);
      return;
    }
    seen.set(index);
    const ReadResult result = disk.read_sector(track, number, sector);
    if (result != ReadResult::ok) {
      problem = "the catalog sector at " + place_text(track, number) + " " +
                std::string(describe(result));
      return;
    }
    if (!visit(sector, track, number)) {
      return;
    }
    track = sector[1];
    number = sector[2];
  }
}

}  // namespace

namespace {

// A catalog entry DOS wrote for a file: on the disk, of a known type, its name in the
// high-bit characters DOS stores.
bool file_entry(const std::uint8_t* entry, int sectors_per_track) {
  if (entry[0] == kNeverUsed || entry[0] == kDeleted ||
      !plausible_entry(entry, sectors_per_track)) {
    return false;
  }
  for (std::size_t i = 0; i < kNameLength; ++i) {
    if (entry[kEntryName + i] < 0xA0) {
      return false;
    }
  }
  return true;
}

// DOS itself reads nothing of the VTOC but the catalog's place to find the files: a
// catalog there whose first sector holds a file and nothing implausible is a catalog,
// whatever the VTOC's other fields say (copy-protected disks set them oddly).
bool catalog_found(Disk& disk, const Sector& vtoc) {
  Sector first{};
  if (disk.read_sector(vtoc[kVtocCatalogTrack], vtoc[kVtocCatalogTrack + 1], first) !=
      ReadResult::ok) {
    return false;
  }
  bool holds_a_file = false;
  for (int i = 0; i < kEntriesPerSector; ++i) {
    const std::uint8_t* entry = &first[kFirstEntry + i * kEntryLength];
    if (!plausible_entry(entry, disk.sectors_per_track())) {
      return false;
    }
    holds_a_file = holds_a_file || file_entry(entry, disk.sectors_per_track());
  }
  return holds_a_file;
}

}  // namespace

bool Dos33Volume::recognises(Disk& disk) {
  Sector vtoc{};
  const int per_track = disk.sectors_per_track();
  if (per_track == 0 || disk.read_sector(kCatalogTrack, 0, vtoc) != ReadResult::ok ||
      vtoc[kVtocCatalogTrack] == 0 ||
      !on_disk(vtoc[kVtocCatalogTrack], vtoc[kVtocCatalogTrack + 1], per_track)) {
    return false;
  }
  const bool usual_fields = vtoc[kVtocPairsPerList] == kPairsPerList &&
                            vtoc[kVtocTracks] == kTracks && vtoc[kVtocSectors] == per_track &&
                            vtoc[kVtocBytesPerSector] == 0x00 &&
                            vtoc[kVtocBytesPerSector + 1] == 0x01;
  return usual_fields || catalog_found(disk, vtoc);
}

namespace {

// Plausible catalog sectors: the chain read to its end, each sector counted that looks like
// one, two points each.
int catalog_sectors_score(Disk& disk) {
  int score = 0;
  std::string problem;
  walk_catalog(disk, problem, [&](const Sector& sector, int, int) {
    bool all_plausible = true;
    for (int i = 0; i < kEntriesPerSector; ++i) {
      all_plausible = all_plausible && plausible_entry(&sector[kFirstEntry + i * kEntryLength],
                                                       disk.sectors_per_track());
    }
    score += all_plausible ? 2 : 0;
    return true;
  });
  return score;
}

// Enough files to tell two orders apart, without reading every file of a hostile catalog.
constexpr std::size_t kFilesScored = 64;

}  // namespace

int Dos33Volume::reading_score(Disk& disk, const ProgramCheck& program_holds) {
  int score = catalog_sectors_score(disk);
  Dos33Volume volume(disk);
  const VolumeCatalog catalog = volume.read_catalog();
  for (std::size_t i = 0; i < catalog.entries.size() && i < kFilesScored; ++i) {
    const CatalogEntry& entry = catalog.entries[i];
    if (!entry.problem.empty()) {
      continue;
    }
    ++score;
    if (entry.dialect != BasicDialect::none) {
      const ProgramBytes program = volume.read_program(entry);
      score += program.problem.empty() && program_holds(entry.dialect, program.bytes) ? 2 : 0;
    }
  }
  return score;
}

VolumeCatalog Dos33Volume::read_catalog() {
  first_lists_.clear();
  VolumeCatalog catalog;
  const int per_track = disk_.sectors_per_track();
  // 13 sectors a track is DOS 3.1 or 3.2; the catalog itself is laid out as in DOS 3.3.
  const bool old_dos = per_track == kOldSectorsPerTrack;
  catalog.kind = old_dos ? FileSystemKind::dos32 : FileSystemKind::dos33;
  catalog.unit = "sectors";
  catalog.total = static_cast<std::uint32_t>(kTracks * per_track);
  Sector vtoc{};
  if (disk_.read_sector(kCatalogTrack, 0, vtoc) == ReadResult::ok) {
    catalog.volume = std::to_string(vtoc[kVtocVolume]);
    std::uint32_t free = 0;
    for (int track = 0; track < kTracks; ++track) {
      const std::size_t at = kVtocBitmap + static_cast<std::size_t>(track) * 4;
      free += static_cast<std::uint32_t>(std::bitset<8>(vtoc[at]).count() +
                                         std::bitset<8>(vtoc[at + 1]).count());
    }
    catalog.free = free;
  }
  std::string problem;
  walk_catalog(disk_, problem, [&](const Sector& sector, int, int) {
    for (int i = 0; i < kEntriesPerSector; ++i) {
      const std::uint8_t* raw = &sector[kFirstEntry + i * kEntryLength];
      if (raw[0] == kNeverUsed) {
        return false;  // the end of the catalog
      }
      if (raw[0] == kDeleted) {
        continue;
      }
      CatalogEntry entry;
      entry.name = entry_name(raw);
      entry.type_code = raw[kEntryType] & 0x7F;
      entry.type = type_letter(entry.type_code);
      entry.locked = (raw[kEntryType] & kLockBit) != 0;
      entry.access = entry.locked ? "*" : " ";
      entry.used = word_at(raw + kEntrySectors);
      entry.dialect = dialect_of_dos_type(entry.type_code);
      entry.id = first_lists_.size();
      first_lists_.push_back(static_cast<std::uint32_t>((raw[0] << 8) | raw[1]));
      describe_entry(entry);
      catalog.entries.push_back(std::move(entry));
    }
    return true;
  });
  if (!problem.empty()) {
    catalog.problems.push_back(problem);
  }
  return catalog;
}

std::vector<Dos33Volume::TrackSector> Dos33Volume::data_sectors(std::uint32_t first_list,
                                                                std::string& problem,
                                                                std::vector<TrackSector>* lists) {
  std::vector<TrackSector> data;
  SectorSet seen;
  int track = static_cast<int>(first_list >> 8);
  int number = static_cast<int>(first_list & 0xFF);
  Sector list{};
  const int per_track = disk_.sectors_per_track();
  // Track 0 holds DOS itself, never a file's sectors: a list or data sector named there is
  // none, and ends the file as the catalog chain ends.
  while (track != 0) {
    if (!on_disk(track, number, per_track)) {
      problem = "its track/sector list points off the disk (" + place_text(track, number) + ")";
      return data;
    }
    const std::size_t index = set_index(track, number);
    if (seen.test(index)) {
      problem = "its chain of track/sector lists loops back to " + place_text(track, number);
      return data;
    }
    seen.set(index);
    if (lists != nullptr) {
      lists->push_back({track, number});
    }
    const ReadResult result = disk_.read_sector(track, number, list);
    if (result != ReadResult::ok) {
      problem = "its track/sector list at " + place_text(track, number) + " " +
                std::string(describe(result));
      return data;
    }
    for (int pair = 0; pair < kPairsPerList; ++pair) {
      const int data_track = list[kFirstPair + pair * 2];
      const int data_sector = list[kFirstPair + pair * 2 + 1];
      if (data_track == 0) {
        return data;  // the end of the file
      }
      if (!on_disk(data_track, data_sector, per_track) || data.size() >= kFloppySectors) {
        problem = "its track/sector list names a sector off the disk (" +
                  place_text(data_track, data_sector) + ")";
        return data;
      }
      data.push_back({data_track, data_sector});
    }
    track = list[1];
    number = list[2];
  }
  return data;
}

void Dos33Volume::describe_entry(CatalogEntry& entry) {
  const std::vector<TrackSector> data = data_sectors(first_lists_[entry.id], entry.problem);
  if (!entry.problem.empty()) {
    return;
  }
  const bool has_length = entry.type_code == kApplesoftType || entry.type_code == kIntegerType ||
                          entry.type_code == kBinaryType;
  if (!has_length) {
    entry.length = std::uint64_t{data.size()} * kSectorSize;
    return;
  }
  Sector first{};
  const ReadResult result = data.empty() ? ReadResult::missing_sector
                                         : disk_.read_sector(data[0].track, data[0].sector, first);
  if (result != ReadResult::ok) {
    entry.problem = data.empty()
                        ? "it has no data sector"
                        : "its first data sector (" + place_text(data[0].track, data[0].sector) +
                              ") " + std::string(describe(result));
    return;
  }
  // A binary file starts with its load address, then the length; the others with the length.
  const std::size_t at = entry.type_code == kBinaryType ? 2 : 0;
  entry.length = word_at(first.data() + at);
  if (entry.type_code == kBinaryType) {
    entry.aux = word_at(first.data());
  }
}

template <typename Enough>
ProgramBytes Dos33Volume::read_data(const CatalogEntry& entry, Enough enough) {
  ProgramBytes program;
  if (entry.id >= first_lists_.size()) {
    program.problem = "it is not in this volume's catalog";
    return program;
  }
  const std::vector<TrackSector> data = data_sectors(first_lists_[entry.id], program.problem);
  if (program.problem.empty() && data.empty()) {
    program.problem = "it has no data sector";
  }
  if (!program.problem.empty()) {
    return program;
  }
  Sector sector{};
  for (std::size_t i = 0; i < data.size() && !enough(program.bytes); ++i) {
    const ReadResult result = disk_.read_sector(data[i].track, data[i].sector, sector);
    if (result != ReadResult::ok) {
      program.problem = "its data sector at " + place_text(data[i].track, data[i].sector) + " " +
                        std::string(describe(result));
      program.bytes.clear();  // a file is read whole or not at all, never its first sectors
      return program;
    }
    program.bytes.append(reinterpret_cast<const char*>(sector.data()), sector.size());
  }
  return program;
}

namespace {

// A file whose data starts with a header of `header` bytes, its length in the two at
// `length_at`: the bytes after the header, exactly that many.
ProgramBytes cut_to_length(ProgramBytes data, std::size_t header, std::size_t length_at) {
  if (!data.problem.empty()) {
    return data;
  }
  const std::size_t wanted =
      data.bytes.size() < header ? header : header + little_endian(data.bytes, length_at, 2);
  if (data.bytes.size() < wanted) {
    const std::size_t held = data.bytes.size() < header ? 0 : data.bytes.size() - header;
    data.problem = "it ends after " + std::to_string(held) + " bytes, before its length of " +
                   std::to_string(wanted - header);
    data.bytes.clear();
    return data;
  }
  data.bytes = data.bytes.substr(header, wanted - header);
  return data;
}

// The sectors needed to hold a header of `header` bytes and the length it gives.
auto enough_for_length(std::size_t header, std::size_t length_at) {
  return [header, length_at](const std::string& bytes) {
    return bytes.size() >= header && bytes.size() >= header + little_endian(bytes, length_at, 2);
  };
}

// The ProDOS file type each DOS 3.3 type is kept as: T, I, A, B, S, R.
int prodos_type_of(int dos_type) {
  static constexpr std::array<std::pair<int, int>, 6> kTypes = {
      {{0x00, 0x04}, {0x01, 0xFA}, {0x02, 0xFC}, {0x04, 0x06}, {0x08, 0xF2}, {0x10, 0xFE}}};
  for (const auto& [dos, prodos] : kTypes) {
    if (dos == dos_type) {
      return prodos;
    }
  }
  return 0x00;  // a type DOS 3.3 never gave: typeless
}

constexpr std::uint32_t kApplesoftLoadAddress = kApplesoftFiles.prodos_aux;

}  // namespace

ProgramBytes Dos33Volume::read_program(const CatalogEntry& entry) {
  // The two-byte length comes first and is not part of the program.
  return cut_to_length(read_data(entry, enough_for_length(2, 0)), 2, 0);
}

StoredFile Dos33Volume::read_file(const CatalogEntry& entry) {
  StoredFile file;
  file.file_type = prodos_type_of(entry.type_code);
  ProgramBytes data;
  if (entry.type_code == kApplesoftType || entry.type_code == kIntegerType) {
    data = read_program(entry);
    file.aux = entry.type_code == kApplesoftType ? kApplesoftLoadAddress : 0;
  } else if (entry.type_code == kBinaryType) {
    data = read_data(entry, enough_for_length(4, 2));
    file.aux = data.bytes.size() >= 2 ? little_endian(data.bytes, 0, 2) : 0;
    data = cut_to_length(std::move(data), 4, 2);
  } else {
    data = read_data(entry, [](const std::string&) { return false; });  // every sector
  }
  file.bytes = std::move(data.bytes);
  file.problem = std::move(data.problem);
  return file;
}

bool Dos33Volume::footprint(std::vector<bool>& used) {
  auto mark = [&](int track, int sector) {
    const std::uint32_t block = Disk::block_of_sector(track, sector);
    if (block < used.size()) {
      used[block] = true;
    }
  };
  mark(kCatalogTrack, 0);
  std::string problem;
  walk_catalog(disk_, problem, [&](const Sector&, int track, int number) {
    mark(track, number);
    return true;
  });
  const VolumeCatalog catalog = read_catalog();
  bool whole = problem.empty() && catalog.problems.empty();
  for (const CatalogEntry& entry : catalog.entries) {
    std::vector<TrackSector> lists;
    std::string damage;
    for (const TrackSector& place : data_sectors(first_lists_[entry.id], damage, &lists)) {
      mark(place.track, place.sector);
    }
    for (const TrackSector& place : lists) {
      mark(place.track, place.sector);
    }
    whole = whole && damage.empty();
  }
  return whole;
}

bool Dos33Volume::marks_used(std::uint32_t block) {
  Sector vtoc{};
  if (disk_.read_sector(kCatalogTrack, 0, vtoc) != ReadResult::ok || !disk_.is_floppy()) {
    return false;
  }
  // Each track's four bytes: sectors 15 to 8, then 7 to 0, a set bit a free sector.
  const int track = static_cast<int>(block / 8);
  for (int sector = 0; sector < kSectorsPerTrack && track < kTracks; ++sector) {
    if (Disk::block_of_sector(track, sector) != block) {
      continue;
    }
    const std::size_t at = kVtocBitmap + static_cast<std::size_t>(track) * 4;
    const bool free = sector >= 8 ? (vtoc[at] >> (sector - 8)) & 1 : (vtoc[at + 1] >> sector) & 1;
    if (free) {
      return false;
    }
  }
  return true;
}

}  // namespace verdanix::disk
