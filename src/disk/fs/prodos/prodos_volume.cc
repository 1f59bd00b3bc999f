#include "disk/fs/prodos/prodos_volume.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "common/hex.h"
#include "common/little_endian.h"
#include "common/shown_text.h"
#include "disk/fs/prodos/layout.h"

namespace verdanix::disk {
namespace {

using prodos::kAccess;
using prodos::kAuxType;
using prodos::kBitmapPointer;
using prodos::kBitsPerBitmapBlock;
using prodos::kBlocksUsed;
using prodos::kCreated;
using prodos::kEndOfFile;
using prodos::kEntriesPerBlock;
using prodos::kEntryLength;
using prodos::kFileType;
using prodos::kFirstEntry;
using prodos::kKeyPointer;
using prodos::kModified;
using prodos::kName;
using prodos::kPointersPerIndex;
using prodos::kSapling;
using prodos::kSeedling;
using prodos::kSubdirectory;
using prodos::kSubdirectoryHeader;
using prodos::kTotalBlocks;
using prodos::kTree;
using prodos::kVolumeDirectoryBlock;
using prodos::kVolumeHeader;
constexpr std::size_t kMinimumEntryLength = prodos::kStandardEntryLength;

constexpr int kDirectoryType = 0x0F;
constexpr int kDeepestDirectory = 32;
constexpr std::size_t kMostEntries = 65536;

// Destroy, rename, backup, invisible, write, read: a letter each, "-" when not allowed.
std::string access_letters(int access) {
  static constexpr std::array<std::pair<int, char>, 6> kFlags = {
      {{0x80, 'D'}, {0x40, 'N'}, {0x20, 'B'}, {0x04, 'I'}, {0x02, 'W'}, {0x01, 'R'}}};
  std::string letters;
  for (const auto& [bit, letter] : kFlags) {
    letters.push_back((access & bit) != 0 ? letter : '-');
  }
  return letters;
}

// Entry length and count of a directory header, when they fit in a block.
bool header_layout(const Block& block, int storage, std::size_t& length, std::size_t& count) {
  const std::uint8_t* header = &block[kFirstEntry];
  length = header[kEntryLength];
  count = header[kEntriesPerBlock];
  return (header[0] >> 4) == storage && (header[0] & 0x0F) != 0 && length >= kMinimumEntryLength &&
         count >= 1 && kFirstEntry + length * count <= kBlockSize;
}

// A date and time as the entry keeps them: the date word (day, month, year in 5, 4 and 7
// bits), then the minute and the hour. Years 0 to 39 are 2000 to 2039, as ProDOS 2 reads
// them; a zero date is none.
std::string date_text(const std::uint8_t* at) {
  const std::uint32_t date = word_at(at);
  if (date == 0) {
    return "";
  }
  const std::uint32_t day = date & 0x1F;
  const std::uint32_t month = (date >> 5) & 0x0F;
  const std::uint32_t year = date >> 9;
  const std::uint32_t full_year = year < 40 ? 2000 + year : 1900 + year;
  auto two = [](std::uint32_t value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
  };
  return std::to_string(full_year) + "-" + two(month) + "-" + two(day) + " " + two(at[3] & 0x1F) +
         ":" + two(at[2] & 0x3F);
}

std::string block_text(std::uint32_t block) {
  return "block " + std::to_string(block);
}

}  // namespace

std::string prodos_type_name(int code) {
  static constexpr std::array<std::pair<int, const char*>, 16> kNames = {{
      {0x00, "NON"},
      {0x01, "BAD"},
      {0x04, "TXT"},
      {0x06, "BIN"},
      {0x0F, "DIR"},
      {0x19, "ADB"},
      {0x1A, "AWP"},
      {0x1B, "ASP"},
      {0xEF, "PAS"},
      {0xF0, "CMD"},
      {0xFA, "INT"},
      {0xFB, "IVR"},
      {0xFC, "BAS"},
      {0xFD, "VAR"},
      {0xFE, "REL"},
      {0xFF, "SYS"},
  }};
  for (const auto& [value, name] : kNames) {
    if (value == code) {
      return name;
    }
  }
  return "$" + hex_byte(static_cast<unsigned char>(code));
}

struct ProdosVolume::Walk {
  VolumeCatalog& catalog;
  std::vector<bool> seen;
};

ProdosVolume::ProdosVolume(Disk& disk) : disk_(disk) {
  Block block{};
  if (disk_.read_block(kVolumeDirectoryBlock, block) == ReadResult::ok) {
    total_blocks_ = word_at(&block[kFirstEntry + kTotalBlocks]);
  }
}

bool ProdosVolume::recognises(Disk& disk) {
  Block block{};
  std::size_t length = 0;
  std::size_t count = 0;
  return disk.read_block(kVolumeDirectoryBlock, block) == ReadResult::ok &&
         word_at(&block[0]) == 0 && header_layout(block, kVolumeHeader, length, count) &&
         word_at(&block[kFirstEntry + kTotalBlocks]) > kVolumeDirectoryBlock;
}

VolumeCatalog ProdosVolume::read_catalog() {
  places_.clear();
  VolumeCatalog catalog;
  catalog.kind = FileSystemKind::prodos;
  catalog.unit = "blocks";
  catalog.has_dates = true;
  catalog.total = total_blocks_;
  Block block{};
  if (disk_.read_block(kVolumeDirectoryBlock, block) == ReadResult::ok) {
    const std::uint8_t* header = &block[kFirstEntry];
    catalog.volume =
        "/" + std::string(reinterpret_cast<const char*>(header + kName), header[0] & 0x0F);
    bitmap_ = word_at(header + kBitmapPointer);
    catalog.free = count_free(bitmap_);
  }
  Walk walk{catalog, std::vector<bool>(total_blocks_, false)};
  walk_directory(kVolumeDirectoryBlock, "", 0, walk);
  directory_blocks_ = std::move(walk.seen);
  return catalog;
}

std::optional<std::uint32_t> ProdosVolume::count_free(std::uint32_t bitmap) {
  std::uint32_t free = 0;
  Block block{};
  for (std::uint32_t first = 0; first < total_blocks_; first += kBitsPerBitmapBlock) {
    if (disk_.read_block(bitmap + first / kBitsPerBitmapBlock, block) != ReadResult::ok) {
      return std::nullopt;
    }
    const std::uint32_t bits = std::min(kBitsPerBitmapBlock, total_blocks_ - first);
    for (std::uint32_t bit = 0; bit < bits; ++bit) {
      free += (block[bit / 8] >> (7 - bit % 8)) & 1U;
    }
  }
  return free;
}

void ProdosVolume::walk_directory(std::uint32_t key, const std::string& prefix, int depth,
                                  Walk& walk) {
  const std::string where = prefix.empty() ? "the volume directory" : "directory " + shown(prefix);
  auto stop = [&](const std::string& why) { walk.catalog.problems.push_back(where + ": " + why); };
  std::size_t length = 0;
  std::size_t count = 0;
  bool first = true;
  for (std::uint32_t number = key; number != 0;) {
    if (number >= total_blocks_) {
      return stop("its chain points outside the volume (" + block_text(number) + ")");
    }
    if (walk.seen[number]) {
      return stop("its chain loops back to " + block_text(number));
    }
    walk.seen[number] = true;
    Block block{};
    const ReadResult result = disk_.read_block(number, block);
    if (result != ReadResult::ok) {
      return stop(block_text(number) + " " + std::string(describe(result)));
    }
    if (first && !header_layout(block, prefix.empty() ? kVolumeHeader : kSubdirectoryHeader, length,
                                count)) {
      return stop(block_text(number) + " holds no directory header");
    }
    for (std::size_t slot = first ? 1 : 0; slot < count; ++slot) {
      const std::uint8_t* raw = &block[kFirstEntry + slot * length];
      const int storage = raw[0] >> 4;
      if (storage == 0) {
        continue;  // a deleted entry
      }
      if (walk.catalog.entries.size() >= kMostEntries) {
        return stop("more than " + std::to_string(kMostEntries) +
                    " entries; the rest are not read");
      }
      CatalogEntry entry;
      const std::string name(reinterpret_cast<const char*>(raw + kName), raw[0] & 0x0F);
      entry.name = prefix.empty() ? name : prefix + "/" + name;

      entry.directory = storage == kSubdirectory;
      entry.type_code = entry.directory ? kDirectoryType : raw[kFileType];
      entry.type = prodos_type_name(entry.type_code);
      entry.id = places_.size();
      places_.push_back(Place{word_at(raw + kKeyPointer), storage});
      entry.used = word_at(raw + kBlocksUsed);
      entry.length = word_at(raw + kEndOfFile) | (std::uint64_t{raw[kEndOfFile + 2]} << 16);
      entry.locked = (raw[kAccess] & 0xC2) == 0;
      entry.access = access_letters(raw[kAccess]);
      entry.aux = word_at(raw + kAuxType);
      entry.created = date_text(raw + kCreated);
      entry.modified = date_text(raw + kModified);
      entry.dialect = storage >= kSeedling && storage <= kTree
                          ? dialect_of_prodos_type(entry.type_code)
                          : BasicDialect::none;
      const std::string path = entry.name;
      const std::uint32_t subdirectory = places_.back().key;
      walk.catalog.entries.push_back(std::move(entry));
      if (storage == kSubdirectory) {
        if (depth >= kDeepestDirectory) {
          stop("directories nest deeper than " + std::to_string(kDeepestDirectory) + " levels");
          continue;
        }
        walk_directory(subdirectory, path, depth + 1, walk);
      }
    }
    first = false;
    number = word_at(&block[2]);
  }
}

bool ProdosVolume::pointer_in(std::uint32_t holder, const char* what, std::uint32_t slot,
                              std::uint32_t& block, std::string& problem) {
  if (holder == 0 || holder >= total_blocks_) {
    problem = std::string("its ") + what + " lies outside the volume (" + block_text(holder) + ")";
    return false;
  }
  if (cached_number_ != holder) {
    const ReadResult result = disk_.read_block(holder, cached_);
    if (result != ReadResult::ok) {
      cached_number_ = 0;
      problem = std::string("its ") + what + " (" + block_text(holder) + ") " +
                std::string(describe(result));
      return false;
    }
    cached_number_ = holder;
  }
  // Low bytes in the first half of the block, high bytes in the second.
  block = prodos::index_pointer(cached_.data(), slot);
  return true;
}

bool ProdosVolume::data_block_number(const Place& place, std::uint32_t index, std::uint32_t& block,
                                     std::string& problem) {
  switch (place.storage) {
    case kSeedling:
      block = index == 0 ? place.key : 0;
      return true;
    case kSapling:
      if (index >= kPointersPerIndex) {
        block = 0;
        return true;
      }
      return pointer_in(place.key, "index block", index, block, problem);
    case kTree: {
      std::uint32_t index_block = 0;
      if (!pointer_in(place.key, "master index block", index / kPointersPerIndex, index_block,
                      problem)) {
        return false;
      }
      block = 0;
      return index_block == 0 ||
             pointer_in(index_block, "index block", index % kPointersPerIndex, block, problem);
    }
    default:
      problem = "its storage type " + std::to_string(place.storage) + " holds no plain file";
      return false;
  }
}

ProgramBytes ProdosVolume::read_program(const CatalogEntry& entry) {
  return read_fork(entry, kLongestProgram, "an Applesoft program");
}

StoredFile ProdosVolume::read_file(const CatalogEntry& entry) {
  StoredFile file;
  if (entry.directory) {
    file.problem = "it is a directory";
    return file;
  }
  ProgramBytes data = read_fork(entry, kLongestFile, "a ProDOS file");
  file.bytes = std::move(data.bytes);
  file.problem = std::move(data.problem);
  file.file_type = entry.type_code;
  file.aux = entry.aux.value_or(0);
  return file;
}

ProgramBytes ProdosVolume::read_fork(const CatalogEntry& entry, std::uint64_t longest,
                                     const char* what) {
  ProgramBytes program;
  const std::uint64_t length = entry.length.value_or(0);
  if (length > longest) {
    program.problem = "its length of " + std::to_string(length) + " bytes is more than " +
                      std::string(what) + " can be";
    return program;
  }
  if (entry.id >= places_.size()) {
    program.problem = "it is not in this volume's catalog";
    return program;
  }
  const Place& place = places_[entry.id];
  if (place.key == 0) {
    // Block 0 holds the boot code, never a file's data or index: the entry is damaged.
    program.problem = place.storage == kSeedling ? "its data block is block 0 (the boot block)"
                                                 : "its index block is block 0 (the boot block)";
    return program;
  }
  cached_number_ = 0;
  const auto blocks = static_cast<std::uint32_t>((length + kBlockSize - 1) / kBlockSize);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(length));
  Block block{};
  for (std::uint32_t index = 0; index < blocks; ++index) {
    std::uint32_t number = 0;
    if (!data_block_number(place, index, number, program.problem)) {
      return program;
    }
    block.fill(0);  // a hole reads as zeros
    if (number != 0) {
      if (number >= total_blocks_) {
        program.problem =
            place.storage == kSeedling
                ? "its data block lies outside the volume (" + block_text(number) + ")"
                : "its index block points outside the volume (" + block_text(number) + ")";
        return program;
      }
      const ReadResult result = disk_.read_block(number, block);
      if (result != ReadResult::ok) {
        program.problem = "its data " + block_text(number) + " " + std::string(describe(result));
        return program;
      }
    }
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, length - bytes.size()));
    bytes.append(reinterpret_cast<const char*>(block.data()), take);
  }
  program.bytes = std::move(bytes);
  return program;
}

bool ProdosVolume::footprint(std::vector<bool>& used) {
  const VolumeCatalog catalog = read_catalog();
  auto mark = [&](std::uint32_t block) {
    if (block < used.size()) {
      used[block] = true;
    }
  };
  mark(0);  // the boot blocks
  mark(1);
  for (std::uint32_t block = 0; block < directory_blocks_.size(); ++block) {
    if (directory_blocks_[block]) {
      mark(block);
    }
  }
  for (std::uint32_t block = 0; block * kBitsPerBitmapBlock < total_blocks_; ++block) {
    mark(bitmap_ + block);
  }
  bool whole = catalog.problems.empty();
  // Each index block's pointers are marked once, however many pointers lead to it.
  std::vector<bool> index_read(total_blocks_, false);
  auto mark_index = [&](std::uint32_t index_block, bool master) {
    Block pointers{};
    if (index_block == 0 || index_block >= total_blocks_ || index_read[index_block] ||
        disk_.read_block(index_block, pointers) != ReadResult::ok) {
      whole = whole && index_block != 0 && index_block < total_blocks_;
      return;
    }
    index_read[index_block] = true;
    mark(index_block);
    for (std::uint32_t slot = 0; slot < kPointersPerIndex; ++slot) {
      const std::uint32_t block = prodos::index_pointer(pointers.data(), slot);
      if (block != 0) {
        mark(block);
        whole = whole && block < total_blocks_;
      }
      if (master && block != 0 && block < total_blocks_ && !index_read[block]) {
        Block inner{};
        if (disk_.read_block(block, inner) == ReadResult::ok) {
          index_read[block] = true;
          for (std::uint32_t inner_slot = 0; inner_slot < kPointersPerIndex; ++inner_slot) {
            mark(prodos::index_pointer(inner.data(), inner_slot));
          }
        }
      }
    }
  };
  for (const Place& place : places_) {
    if (place.storage == kSeedling) {
      mark(place.key);
    } else if (place.storage == kSapling || place.storage == kTree) {
      mark_index(place.key, place.storage == kTree);
    }
  }
  return whole;
}

bool ProdosVolume::marks_used(std::uint32_t block) {
  Block bits{};
  if (block >= total_blocks_ ||
      disk_.read_block(bitmap_ + block / kBitsPerBitmapBlock, bits) != ReadResult::ok) {
    return false;
  }
  const std::uint32_t bit = block % kBitsPerBitmapBlock;
  return ((bits[bit / 8] >> (7 - bit % 8)) & 1U) == 0;
}

}  // namespace verdanix::disk
