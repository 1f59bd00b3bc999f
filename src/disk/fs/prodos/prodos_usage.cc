#include "disk/fs/prodos/prodos_usage.h"

#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/shown_text.h"
#include "disk/fs/prodos/layout.h"
#include "disk/fs/usage_claims.h"

namespace verdanix::disk {
namespace {

using prodos::kBitmapPointer;
using prodos::kBitsPerBitmapBlock;
using prodos::kBlocksUsed;
using prodos::kFirstEntry;
using prodos::kKeyPointer;
using prodos::kPointersPerIndex;
using prodos::kPointersPerMaster;
using prodos::kTotalBlocks;
using prodos::kVolumeDirectoryBlock;
constexpr std::uint32_t kVolumeDirectory = kVolumeDirectoryBlock;
constexpr int kDeepestDirectory = 32;
constexpr std::size_t kMostEntries = 65536;

// The DOS 3.3 area's sectors counted in the ProDOS volume's blocks, each of its owners
// named as DOS's; its own map's lies and shared sectors told too.
void add_dos_area(Claims& claims, DiskUsage& usage, const DiskUsage& dos) {
  std::vector<int> owners;
  for (const std::string& owner : dos.owners) {
    owners.push_back(claims.owner(owner + " (DOS 3.3)"));
  }
  // Two DOS owners of one block hold its two sectors: only ProDOS and DOS in one block share.
  const std::int32_t first_dos = owners.empty() ? 0 : owners.front();
  for (std::uint32_t sector = 0; sector < dos.units; ++sector) {
    const std::uint32_t block = Disk::block_of_sector(static_cast<int>(sector) / kSectorsPerTrack,
                                                      static_cast<int>(sector) % kSectorsPerTrack);
    if (dos.owner_of[sector] >= 0 && block < usage.units && usage.owner_of[block] < first_dos) {
      claims.claim(block, owners[static_cast<std::size_t>(dos.owner_of[sector])]);
    }
  }
  usage.lies.insert(usage.lies.end(), dos.lies.begin(), dos.lies.end());
  usage.shared.insert(usage.shared.end(), dos.shared.begin(), dos.shared.end());
  usage.unfollowed = usage.unfollowed.empty() ? dos.unfollowed : usage.unfollowed;
  usage.two_volumes = true;
}

class ProdosWalk {
 public:
  ProdosWalk(Disk& disk, Claims& claims, std::uint32_t total)
      : disk_(disk),
        claims_(claims),
        total_(total),
        walked_(total, false),
        index_read_(total, false) {}

  void directory(std::uint32_t key, const std::string& path, int depth) {
    const int owner = claims_.owner(path.empty() ? "the volume directory" : "directory " + path);
    const int header = path.empty() ? prodos::kVolumeHeader : prodos::kSubdirectoryHeader;
    std::size_t length = 0;
    std::size_t count = 0;
    for (std::uint32_t number = key, first = 1; number != 0; first = 0) {
      if (number >= total_ || walked_[number]) {
        return claims_.unfollowed(claims_.name(owner) + ": its chain leaves the volume or loops");
      }
      walked_[number] = true;
      claims_.claim(number, owner);
      Block block{};
      if (disk_.read_block(number, block) != ReadResult::ok) {
        return claims_.unfollowed(claims_.name(owner) + ": a block cannot be read");
      }
      if (first != 0 && !layout(block, header, length, count)) {
        return claims_.unfollowed(claims_.name(owner) + ": no directory header");
      }
      for (std::size_t slot = first; slot < count; ++slot) {
        entry(&block[4 + slot * length], path, depth);
      }
      number = word_at(&block[2]);
    }
  }

 private:
  static bool layout(const Block& block, int storage, std::size_t& length, std::size_t& count) {
    const std::uint8_t* header = &block[4];
    length = header[prodos::kEntryLength];
    count = header[prodos::kEntriesPerBlock];
    return (header[0] >> 4) == storage && length >= prodos::kStandardEntryLength && count >= 1 &&
           4 + length * count <= kBlockSize;
  }

  void entry(const std::uint8_t* raw, const std::string& path, int depth) {
    const int storage = raw[0] >> 4;
    if (storage == 0) {
      return;
    }
    if (++entries_ > kMostEntries) {
      return claims_.unfollowed("more than " + std::to_string(kMostEntries) + " entries");
    }
    const std::string name =
        (path.empty() ? "" : path + "/") +
        shown(std::string(reinterpret_cast<const char*>(raw + prodos::kName), raw[0] & 0x0F));
    const std::uint32_t key = word_at(raw + kKeyPointer);
    if (storage == prodos::kSubdirectory) {
      if (depth >= kDeepestDirectory) {
        return claims_.unfollowed(name + ": directories nest too deep");
      }
      return directory(key, name, depth + 1);
    }
    const int owner = claims_.owner(name);
    if (storage == 4) {
      // A Pascal area: its blocks one after the other.
      for (std::uint32_t block = key; block < key + word_at(raw + kBlocksUsed) && block < total_;
           ++block) {
        claims_.claim(block, owner);
      }
      return;
    }
    if (storage == 5) {
      return extended(key, owner, name);
    }
    fork(storage, key, owner, name);
  }

  // A file with a data and a resource fork: its key block holds the two forks' places.
  void extended(std::uint32_t key, int owner, const std::string& name) {
    Block forks{};
    if (!usable(key, name) || disk_.read_block(key, forks) != ReadResult::ok) {
      return claims_.unfollowed(name + ": its key block cannot be read");
    }
    claims_.claim(key, owner);
    for (std::size_t at : {std::size_t{0}, std::size_t{256}}) {
      fork(forks[at] & 0x0F, word_at(&forks[at + 1]), owner, name);
    }
  }

  void fork(int storage, std::uint32_t key, int owner, const std::string& name) {
    if (storage < 1 || storage > 3) {
      return claims_.unfollowed(name + ": storage type " + std::to_string(storage));
    }
    if (!usable(key, name)) {
      return;
    }
    claims_.claim(key, owner);
    if (storage == 2) {
      index(key, owner, name, kPointersPerIndex, false);
    } else if (storage == 3) {
      index(key, owner, name, kPointersPerMaster, true);
    }
  }

  // Each index block's pointers are followed once, whoever else points to it.
  void index(std::uint32_t block, int owner, const std::string& name, std::uint32_t pointers,
             bool master) {
    if (index_read_[block]) {
      return;
    }
    index_read_[block] = true;
    Block pointers_held{};
    if (disk_.read_block(block, pointers_held) != ReadResult::ok) {
      return claims_.unfollowed(name + ": an index block cannot be read");
    }
    for (std::uint32_t slot = 0; slot < pointers; ++slot) {
      const std::uint32_t pointed = prodos::index_pointer(pointers_held.data(), slot);
      if (pointed != 0 && usable(pointed, name)) {
        claims_.claim(pointed, owner);
        if (master) {
          index(pointed, owner, name, kPointersPerIndex, false);
        }
      }
    }
  }

  bool usable(std::uint32_t block, const std::string& name) {
    if (block == 0 || block >= total_) {
      claims_.unfollowed(name + ": it names block " + std::to_string(block) +
                         ", outside the volume");
      return false;
    }
    return true;
  }

 private:
  Disk& disk_;
  Claims& claims_;
  std::uint32_t total_;
  std::vector<bool> walked_;
  std::vector<bool> index_read_;
  std::size_t entries_ = 0;
};

}  // namespace

DiskUsage prodos_usage(Disk& disk, const DiskUsage* dos_area) {
  Block block{};
  if (disk.read_block(kVolumeDirectory, block) != ReadResult::ok) {
    DiskUsage usage = empty_usage(true, 0);
    usage.unreadable = "the volume directory cannot be read";
    return usage;
  }
  const std::uint32_t total = word_at(&block[kFirstEntry + kTotalBlocks]);
  const std::uint32_t bitmap = word_at(&block[kFirstEntry + kBitmapPointer]);
  const std::uint32_t bitmap_blocks = (total + kBitsPerBitmapBlock - 1) / kBitsPerBitmapBlock;
  if (total > disk.block_count()) {
    DiskUsage usage = empty_usage(true, 0);
    usage.unreadable = "the volume claims " + std::to_string(total) +
                       " blocks, but the image holds " + std::to_string(disk.block_count());
    return usage;
  }
  DiskUsage usage = empty_usage(true, total);
  if (bitmap == 0 || bitmap + bitmap_blocks > total) {
    usage.unreadable = "the volume bitmap (from block " + std::to_string(bitmap) + ", " +
                       std::to_string(bitmap_blocks) + " blocks) runs past the volume's end";
    return usage;
  }
  for (std::uint32_t first = 0; first < total; first += kBitsPerBitmapBlock) {
    Block bits{};
    if (disk.read_block(bitmap + first / kBitsPerBitmapBlock, bits) != ReadResult::ok) {
      usage.unreadable = "the volume bitmap cannot be read";
      return usage;
    }
    for (std::uint32_t bit = 0; bit < kBitsPerBitmapBlock && first + bit < total; ++bit) {
      usage.map_free[first + bit] = ((bits[bit / 8] >> (7 - bit % 8)) & 1U) != 0;
    }
  }
  Claims claims(usage);
  const int boot = claims.owner("the boot blocks");
  claims.claim(0, boot);
  claims.claim(1, boot);
  const int map = claims.owner("the volume bitmap");
  for (std::uint32_t block = 0; block < bitmap_blocks; ++block) {
    claims.claim(bitmap + block, map);
  }
  ProdosWalk(disk, claims, total).directory(kVolumeDirectory, "", 0);
  if (dos_area != nullptr) {
    add_dos_area(claims, usage, *dos_area);
  }
  claims.tell();
  return usage;
}

void rebuild_prodos_map(WritableDisk disk, const DiskUsage& usage) {
  ProdosBlocks blocks(disk);
  Block directory{};
  blocks.read(kVolumeDirectory, directory);
  const std::uint32_t bitmap = word_at(&directory[kFirstEntry + kBitmapPointer]);
  for (std::uint32_t first = 0; first < usage.units; first += kBitsPerBitmapBlock) {
    Block bits{};  // the bits past the volume's last block: in use, as ProDOS leaves them
    for (std::uint32_t bit = 0; bit < kBitsPerBitmapBlock && first + bit < usage.units; ++bit) {
      if (usage.owner_of[first + bit] < 0) {
        bits[bit / 8] = static_cast<std::uint8_t>(bits[bit / 8] | (0x80 >> (bit % 8)));
      }
    }
    blocks.write(bitmap + first / kBitsPerBitmapBlock, bits);
  }
}

}  // namespace verdanix::disk
