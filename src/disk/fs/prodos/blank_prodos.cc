#include "disk/fs/prodos/blank_prodos.h"

#include <algorithm>
#include <cstdint>

#include "common/ascii.h"
#include "common/little_endian.h"
#include "disk/encoding/sectors.h"
#include "disk/fs/prodos/layout.h"

namespace verdanix::disk {
namespace {

constexpr std::size_t kFloppyBytes = std::size_t{kFloppySectors} * kSectorSize;
constexpr std::uint32_t kBlocks = kFloppySectors / 2;
constexpr std::uint32_t kBitmapBlock = 6;
constexpr std::size_t kLongestProdosName = prodos::kLongestName;
constexpr std::size_t kEntryLength = prodos::kStandardEntryLength;
constexpr std::size_t kEntriesPerBlock = prodos::kStandardEntriesPerBlock;
constexpr std::uint8_t kSeedling = prodos::kSeedling;
constexpr std::uint8_t kSapling = prodos::kSapling;
constexpr std::uint32_t kMostSaplingBlocks = prodos::kPointersPerIndex;

std::uint8_t* block_at(std::string& disk, std::uint32_t block) {
  return reinterpret_cast<std::uint8_t*>(disk.data()) + std::size_t{block} * kBlockSize;
}

// The first free block of the bitmap, taken; 0 when none is left.
std::uint32_t take_block(std::string& disk) {
  std::uint8_t* bitmap = block_at(disk, kBitmapBlock);
  for (std::uint32_t block = 0; block < kBlocks; ++block) {
    const auto bit = static_cast<std::uint8_t>(0x80 >> (block % 8));
    if ((bitmap[block / 8] & bit) != 0) {
      bitmap[block / 8] = static_cast<std::uint8_t>(bitmap[block / 8] & ~bit);
      return block;
    }
  }
  return 0;
}

// The first free entry of the volume directory, or null.
std::uint8_t* free_entry(std::string& disk) {
  for (std::uint32_t block = 2; block <= 5; ++block) {
    for (std::size_t index = block == 2 ? 1 : 0; index < kEntriesPerBlock; ++index) {
      std::uint8_t* entry = block_at(disk, block) + 4 + index * kEntryLength;
      if ((entry[0] >> 4) == 0) {
        return entry;
      }
    }
  }
  return nullptr;
}

}  // namespace

std::string prodos_name_problem(const std::string& name) {
  if (name.empty() || name.size() > kLongestProdosName) {
    return "a ProDOS name has 1 to 15 characters";
  }
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(name[0])) {
    return "a ProDOS name starts with a letter";
  }
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '.') {
      return "a ProDOS name holds only letters, digits and dots";
    }
  }
  return "";
}

std::string blank_prodos_disk(const std::string& name) {
  std::string disk(kFloppyBytes, '\0');
  // The volume directory: blocks 2 to 5, each pointing to the one before and after.
  for (std::uint32_t block = 2; block <= 5; ++block) {
    put_word(block_at(disk, block), block == 2 ? 0 : block - 1);
    put_word(block_at(disk, block) + 2, block == 5 ? 0 : block + 1);
  }
  std::uint8_t* header = block_at(disk, 2) + 4;
  header[0] = static_cast<std::uint8_t>(0xF0 | name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    header[1 + i] = static_cast<std::uint8_t>(ascii_upper(name[i]));
  }
  header[0x1E] = 0xC3;  // destroy, rename, write, read
  header[0x1F] = 0x27;  // entry length
  header[0x20] = 0x0D;  // entries a block
  put_word(header + 0x23, kBitmapBlock);
  put_word(header + 0x25, kBlocks);
  // The bitmap: a set bit a free block; blocks 0 to 6 are the volume's own.
  std::uint8_t* bitmap = block_at(disk, kBitmapBlock);
  for (std::uint32_t block = kBitmapBlock + 1; block < kBlocks; ++block) {
    bitmap[block / 8] |= static_cast<std::uint8_t>(0x80 >> (block % 8));
  }
  return disk;
}

std::string add_prodos_file(std::string& disk, const std::string& name, std::string_view bytes,
                            int file_type, std::uint32_t aux) {
  const std::uint32_t data_blocks = std::max<std::uint32_t>(
      1, static_cast<std::uint32_t>((bytes.size() + kBlockSize - 1) / kBlockSize));
  if (data_blocks > kMostSaplingBlocks) {
    return "over 128 KB, more than a system file of a floppy holds";
  }
  std::uint8_t* entry = free_entry(disk);
  if (entry == nullptr) {
    return "the volume directory is full";
  }
  const bool sapling = data_blocks > 1;
  const std::uint32_t key = take_block(disk);
  std::uint32_t used = 1;
  for (std::uint32_t index = 0; index < data_blocks && key != 0; ++index) {
    const std::uint32_t block = sapling ? take_block(disk) : key;
    if (block == 0) {
      return "the volume is full";
    }
    used += sapling ? 1 : 0;
    const std::size_t at = std::size_t{index} * kBlockSize;
    bytes.substr(std::min(at, bytes.size()), kBlockSize)
        .copy(reinterpret_cast<char*>(block_at(disk, block)), kBlockSize);
    if (sapling) {
      prodos::put_index_pointer(block_at(disk, key), index, block);
    }
  }
  if (key == 0) {
    return "the volume is full";
  }
  entry[0] = static_cast<std::uint8_t>((sapling ? kSapling : kSeedling) << 4 | name.size());
  name.copy(reinterpret_cast<char*>(entry + 1), kLongestProdosName);
  entry[0x10] = static_cast<std::uint8_t>(file_type);
  put_word(entry + 0x11, key);
  put_word(entry + 0x13, used);
  put_word(entry + 0x15, static_cast<std::uint32_t>(bytes.size() & 0xFFFF));
  entry[0x17] = static_cast<std::uint8_t>(bytes.size() >> 16);
  entry[0x1E] = 0xE3;  // destroy, rename, backup, write, read
  put_word(entry + 0x1F, aux);
  put_word(entry + 0x25, 2);  // the directory's key block
  std::uint8_t* header = block_at(disk, 2) + 4;
  put_word(header + prodos::kFileCount, word_at(header + prodos::kFileCount) + 1u);
  return "";
}

}  // namespace verdanix::disk
