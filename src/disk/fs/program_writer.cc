#include "disk/fs/program_writer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/ascii.h"
#include "disk/fs/blank_disk.h"

namespace verdanix::disk {
namespace {

constexpr int kCatalogTrack = 17;
constexpr std::size_t kEntries = 7;
constexpr std::size_t kFirstEntry = 0x0B;
constexpr std::size_t kEntryLength = 35;
constexpr std::size_t kNameLength = 30;
constexpr std::size_t kPairsPerList = 122;
constexpr std::size_t kFirstPair = 0x0C;
constexpr std::uint8_t kDeleted = 0xFF;
constexpr std::uint8_t kLockBit = 0x80;

constexpr std::size_t kProdosEntry = 0x27;
constexpr std::size_t kProdosEntriesPerBlock = 13;
constexpr int kApplesoftType = 0xFC;
constexpr std::uint32_t kApplesoftAux = 0x0801;

void put_word(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::uint32_t word(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0] | (at[1] << 8));
}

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

std::string put_dos(WritableDisk disk, const std::string& name, std::string_view program,
                    const PutRules& rules) {
  DosSectors sectors(disk);
  std::vector<std::uint8_t*> entries = dos_entries(sectors);
  std::uint8_t* slot = nullptr;
  bool locked = false;
  for (std::uint8_t* entry : entries) {
    if (entry[0] != 0 && entry[0] != kDeleted && dos_name_of(entry) == name) {
      if (!rules.replace) {
        return name + " is on the disk already (--replace replaces it)";
      }
      locked = locked || (entry[2] & kLockBit) != 0;
      if (locked && !rules.force) {
        return name + " is locked (--force replaces it, and keeps it locked)";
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
  put_word(slot + 33, static_cast<std::uint32_t>(data_sectors + lists));
  return "";
}

constexpr std::size_t kCreated = 0x18;
constexpr std::size_t kAccess = 0x1E;
constexpr std::size_t kModified = 0x21;
constexpr std::uint8_t kChangeable = 0xC2;  // destroy, rename, write: a file lacking one is locked
constexpr std::uint8_t kBackup = 0x20;

// What a replaced ProDOS file hands on to the one that takes its place.
struct Kept {
  std::uint8_t access = 0;
  std::array<std::uint8_t, 4> created{};
};

struct ProdosVolumeFacts {
  std::uint32_t bitmap = 0;
  std::uint32_t total = 0;
};

bool block_free(ProdosBlocks& blocks, const ProdosVolumeFacts& facts, std::uint32_t block) {
  Block bits{};
  blocks.read(facts.bitmap + block / 4096, bits);
  return (bits[(block % 4096) / 8] >> (7 - block % 8)) & 1;
}

void set_block_free(ProdosBlocks& blocks, const ProdosVolumeFacts& facts, std::uint32_t block,
                    bool free) {
  Block bits{};
  blocks.read(facts.bitmap + block / 4096, bits);
  const auto bit = static_cast<std::uint8_t>(0x80 >> (block % 8));
  std::uint8_t& byte = bits[(block % 4096) / 8];
  byte = static_cast<std::uint8_t>(free ? byte | bit : byte & ~bit);
  blocks.write(facts.bitmap + block / 4096, bits);
}

// Frees a file's blocks (seedling, sapling or tree) and clears its entry.
void delete_prodos_file(ProdosBlocks& blocks, const ProdosVolumeFacts& facts, Block& directory,
                        std::size_t entry_at) {
  std::uint8_t* entry = directory.data() + entry_at;
  const int storage = entry[0] >> 4;
  const std::uint32_t key = word(entry + 0x11);
  auto free_block = [&](std::uint32_t block) {
    if (block != 0 && block < facts.total) {
      set_block_free(blocks, facts, block, true);
    }
  };
  auto free_index = [&](std::uint32_t index) {
    if (index == 0 || index >= facts.total) {
      return;
    }
    Block pointers{};
    blocks.read(index, pointers);
    for (std::size_t i = 0; i < 256; ++i) {
      free_block(pointers[i] | (pointers[i + 256] << 8));
    }
    free_block(index);
  };
  if (storage == 1) {
    free_block(key);
  } else if (storage == 2) {
    free_index(key);
  } else if (storage == 3 && key != 0 && key < facts.total) {
    Block master{};
    blocks.read(key, master);
    for (std::size_t i = 0; i < 128; ++i) {
      free_index(master[i] | (master[i + 256] << 8));
    }
    free_block(key);
  }
  std::fill(entry, entry + kProdosEntry, 0);
}

std::string put_prodos(WritableDisk disk, const std::string& name, std::string_view program,
                       const PutRules& rules) {
  ProdosBlocks blocks(disk);
  Block header_block{};
  blocks.read(2, header_block);
  ProdosVolumeFacts facts{word(header_block.data() + 4 + 0x23),
                          word(header_block.data() + 4 + 0x25)};
  if (facts.total == 0 || facts.total > blocks.count() || facts.bitmap == 0 ||
      facts.bitmap >= facts.total) {
    return "the volume directory's header is damaged";
  }
  if (facts.bitmap + (facts.total + 4095) / 4096 > facts.total) {
    return "the volume bitmap runs past the end of the volume";
  }
  // The volume directory's blocks, and a free entry in them.
  std::vector<std::uint32_t> chain;
  for (std::uint32_t block = 2; block != 0 && block < facts.total && chain.size() < 64;) {
    chain.push_back(block);
    Block bytes{};
    blocks.read(block, bytes);
    block = word(bytes.data() + 2);
  }
  std::uint32_t slot_block = 0;
  std::size_t slot_at = 0;
  int removed = 0;
  std::optional<Kept> kept;  // what a replaced file's entry hands on
  for (std::uint32_t block : chain) {
    Block bytes{};
    blocks.read(block, bytes);
    for (std::size_t i = block == 2 ? 1 : 0; i < kProdosEntriesPerBlock; ++i) {
      const std::size_t at = 4 + i * kProdosEntry;
      const int storage = bytes[at] >> 4;
      const std::string entry_name(reinterpret_cast<const char*>(bytes.data() + at + 1),
                                   bytes[at] & 0x0F);
      if (storage != 0 && ascii_upper(entry_name) == name) {
        if (!rules.replace) {
          return name + " is on the disk already (--replace replaces it)";
        }
        if (storage > 3) {
          return name + " is a directory, not replaced";
        }
        if ((bytes[at + kAccess] & kChangeable) != kChangeable && !rules.force) {
          return name + " is locked (--force replaces it, and keeps it locked)";
        }
        kept = Kept{bytes[at + kAccess], {}};
        std::copy_n(bytes.data() + at + kCreated, kept->created.size(), kept->created.begin());
        delete_prodos_file(blocks, facts, bytes, at);
        blocks.write(block, bytes);
        ++removed;
      }
      if ((bytes[at] >> 4) == 0 && slot_block == 0) {
        slot_block = block;
        slot_at = at;
      }
    }
  }
  if (slot_block == 0) {
    return "the volume directory is full";
  }
  const std::size_t data_blocks =
      std::max<std::size_t>(1, (program.size() + kBlockSize - 1) / kBlockSize);
  const bool sapling = data_blocks > 1;
  const std::size_t needed = data_blocks + (sapling ? 1 : 0);
  std::vector<std::uint32_t> free;
  for (std::uint32_t block = 2; block < facts.total && free.size() < needed; ++block) {
    if (block_free(blocks, facts, block)) {
      free.push_back(block);
    }
  }
  if (free.size() < needed) {
    return "the disk is full (" + std::to_string(needed) + " blocks needed)";
  }
  for (std::uint32_t block : free) {
    set_block_free(blocks, facts, block, false);
  }
  Block index{};
  for (std::size_t i = 0; i < data_blocks; ++i) {
    const std::uint32_t block = free[(sapling ? 1 : 0) + i];
    Block bytes{};
    const std::string_view piece =
        program.substr(std::min(program.size(), i * kBlockSize), kBlockSize);
    std::copy(piece.begin(), piece.end(), bytes.begin());
    blocks.write(block, bytes);
    index[i] = static_cast<std::uint8_t>(block & 0xFF);
    index[i + 256] = static_cast<std::uint8_t>(block >> 8);
  }
  if (sapling) {
    blocks.write(free[0], index);
  }
  Block directory{};
  blocks.read(slot_block, directory);
  std::uint8_t* entry = directory.data() + slot_at;
  std::fill(entry, entry + kProdosEntry, 0);
  entry[0] = static_cast<std::uint8_t>(((sapling ? 2 : 1) << 4) | name.size());
  std::copy(name.begin(), name.end(), entry + 1);
  entry[0x10] = kApplesoftType;
  put_word(entry + 0x11, free[0]);
  put_word(entry + 0x13, static_cast<std::uint32_t>(needed));
  put_word(entry + 0x15, static_cast<std::uint32_t>(program.size() & 0xFFFF));
  entry[0x17] = static_cast<std::uint8_t>(program.size() >> 16);
  // Destroy, rename, backup, write, read; a replaced file's own (locked stays locked), with
  // the backup bit set: the file has changed.
  entry[kAccess] = kept ? static_cast<std::uint8_t>(kept->access | kBackup) : 0xE3;
  if (rules.now) {
    std::copy(rules.now->begin(), rules.now->end(), entry + kModified);
    std::copy(rules.now->begin(), rules.now->end(), entry + kCreated);
  }
  if (kept) {
    std::copy(kept->created.begin(), kept->created.end(), entry + kCreated);
  }
  put_word(entry + 0x1F, kApplesoftAux);
  put_word(entry + 0x25, 2);  // the directory's key block
  blocks.write(slot_block, directory);
  blocks.read(2, header_block);
  std::uint8_t* header = header_block.data() + 4;
  put_word(header + 0x21, word(header + 0x21) + 1 - static_cast<std::uint32_t>(removed));
  blocks.write(2, header_block);
  return blocks.strayed() ? "a block number on the disk lies past the image's end" : "";
}

}  // namespace

std::array<std::uint8_t, 4> prodos_date_time(int year, int month, int day, int hour, int minute) {
  const auto date = static_cast<std::uint32_t>(((year % 100) << 9) | (month << 5) | day);
  return {static_cast<std::uint8_t>(date & 0xFF), static_cast<std::uint8_t>(date >> 8),
          static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(hour)};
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

std::string put_program(WritableDisk disk, const std::string& name, std::string_view program,
                        const PutRules& rules) {
  const std::string upper = ascii_upper(name);
  if (disk.prodos) {
    if (const std::string problem = prodos_name_problem(upper); !problem.empty()) {
      return problem;
    }
    return put_prodos(disk, upper, program, rules);
  }
  if (const std::string problem = dos33_name_problem(upper); !problem.empty()) {
    return problem;
  }
  if (disk.bytes.size() != std::size_t{kFloppySectors} * kSectorSize) {
    return "a DOS 3.3 disk is written only as a 140 KB image";
  }
  if (constexpr std::size_t kLongestDosProgram = 0xFFFF; program.size() > kLongestDosProgram) {
    return std::to_string(program.size()) +
           " bytes: a DOS 3.3 program's two-byte length holds at most 65535";
  }
  return put_dos(disk, upper, program, rules);
}

}  // namespace verdanix::disk
