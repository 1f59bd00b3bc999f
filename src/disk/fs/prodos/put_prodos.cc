#include "disk/fs/prodos/put_prodos.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "basic/dialect.h"
#include "common/ascii.h"
#include "common/little_endian.h"
#include "disk/fs/prodos/layout.h"

namespace verdanix::disk {
namespace {

constexpr std::size_t kProdosEntry = prodos::kStandardEntryLength;
constexpr std::size_t kProdosEntriesPerBlock = prodos::kStandardEntriesPerBlock;
constexpr int kApplesoftType = kApplesoftFiles.prodos_code;
constexpr std::uint32_t kApplesoftAux = kApplesoftFiles.prodos_aux;
using prodos::kAccess;
using prodos::kCreated;
using prodos::kModified;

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
  const std::uint32_t key = word_at(entry + 0x11);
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
    for (std::uint32_t i = 0; i < prodos::kPointersPerIndex; ++i) {
      free_block(prodos::index_pointer(pointers.data(), i));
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
    for (std::uint32_t i = 0; i < prodos::kPointersPerMaster; ++i) {
      free_index(prodos::index_pointer(master.data(), i));
    }
    free_block(key);
  }
  std::fill(entry, entry + kProdosEntry, 0);
}

}  // namespace

PutResult put_prodos(WritableDisk disk, const std::string& name, std::string_view program,
                     const PutRules& rules) {
  ProdosBlocks blocks(disk);
  Block header_block{};
  blocks.read(2, header_block);
  ProdosVolumeFacts facts{word_at(header_block.data() + 4 + 0x23),
                          word_at(header_block.data() + 4 + 0x25)};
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
    block = word_at(bytes.data() + 2);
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
          return {PutResult::Code::name_taken, name};
        }
        if (storage > 3) {
          return name + " is a directory, not replaced";
        }
        if ((bytes[at + kAccess] & kChangeable) != kChangeable && !rules.force) {
          return {PutResult::Code::locked, name};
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
    prodos::put_index_pointer(index.data(), static_cast<std::uint32_t>(i), block);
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
  entry[prodos::kFileType] = kApplesoftType;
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
  put_word(header + 0x21, word_at(header + 0x21) + 1 - static_cast<std::uint32_t>(removed));
  blocks.write(2, header_block);
  return blocks.strayed() ? "a block number on the disk lies past the image's end" : "";
}

std::array<std::uint8_t, 4> prodos_date_time(int year, int month, int day, int hour, int minute) {
  const auto date = static_cast<std::uint32_t>(((year % 100) << 9) | (month << 5) | day);
  return {static_cast<std::uint8_t>(date & 0xFF), static_cast<std::uint8_t>(date >> 8),
          static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(hour)};
}

}  // namespace verdanix::disk
