#include "support/disk_check.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace verdanix::doubles {
namespace {

constexpr std::size_t kSector = 256;
constexpr std::size_t kBlock = 512;

std::uint8_t byte_at(const Bytes& image, std::size_t at) {
  return at < image.size() ? static_cast<std::uint8_t>(image[at]) : 0;
}

std::uint32_t word_at(const Bytes& image, std::size_t at) {
  return byte_at(image, at) | (byte_at(image, at + 1) << 8);
}

// Who uses each unit; a second user (not a file naming a sector of its own twice) is a
// fault. A unit off the disk is none.
struct Units {
  explicit Units(std::size_t count) : users(count) {}
  void use(std::size_t unit, const std::string& who, std::string& problem) {
    if (unit >= users.size()) {
      return;
    }
    if (!users[unit]) {
      users[unit] = who;
    } else if (*users[unit] != who && problem.empty()) {
      problem = "'" + who + "' uses unit " + std::to_string(unit) + ", which '" + *users[unit] +
                "' uses too";
    }
  }
  bool used(std::size_t unit) const { return unit < users.size() && users[unit].has_value(); }
  std::vector<std::optional<std::string>> users;  ///< a file's name may be empty
};

DiskCheck check_dos(const Bytes& image) {
  DiskCheck check;
  Units units(35 * 16);
  const std::size_t vtoc = 17 * 16 * kSector;
  auto sector_of = [](int track, int sector) {
    return static_cast<std::size_t>(track * 16 + sector);
  };
  units.use(sector_of(17, 0), "the VTOC", check.problem);
  int track = byte_at(image, vtoc + 1);
  int sector = byte_at(image, vtoc + 2);
  bool more_entries = true;
  for (int hops = 0; track != 0 && hops < 560; ++hops) {
    const std::size_t catalog = sector_of(track, sector) * kSector;
    units.use(sector_of(track, sector), "the catalog", check.problem);
    for (std::size_t entry = catalog + 0x0B; entry < catalog + 0x0B + 7 * 35 && more_entries;
         entry += 35) {
      more_entries = byte_at(image, entry) != 0;
      if (!more_entries || byte_at(image, entry) == 0xFF) {
        continue;
      }
      std::string name;
      for (std::size_t i = 0; i < 30; ++i) {
        name.push_back(static_cast<char>(byte_at(image, entry + 3 + i) & 0x7F));
      }
      name.erase(name.find_last_not_of(' ') + 1);
      Bytes& bytes = check.files[name];
      const std::string who = name + " (its entry at byte " + std::to_string(entry) + ")";
      int list_track = byte_at(image, entry);
      int list_sector = byte_at(image, entry + 1);
      for (int lists = 0; list_track != 0 && lists < 560; ++lists) {
        const std::size_t list = sector_of(list_track, list_sector) * kSector;
        units.use(sector_of(list_track, list_sector), who, check.problem);
        for (std::size_t pair = 0; pair < 122; ++pair) {
          const int data_track = byte_at(image, list + 0x0C + pair * 2);
          const int data_sector = byte_at(image, list + 0x0D + pair * 2);
          if (data_track != 0) {
            units.use(sector_of(data_track, data_sector), who, check.problem);
            bytes += image.substr(sector_of(data_track, data_sector) * kSector, kSector);
          }
        }
        list_track = byte_at(image, list + 1);
        list_sector = byte_at(image, list + 2);
      }
    }
    track = byte_at(image, catalog + 1);
    sector = byte_at(image, catalog + 2);
  }
  // Track 0 is never given out; a disk that boots holds DOS on tracks 1 and 2 where no
  // file lies.
  for (int boot_track = 0; boot_track < 3; ++boot_track) {
    for (int boot_sector = 0; boot_sector < 16; ++boot_sector) {
      const std::size_t unit = sector_of(boot_track, boot_sector);
      if ((boot_track == 0 || byte_at(image, 0) == 0x01) && !units.used(unit)) {
        units.use(unit, "DOS", check.problem);
      }
    }
  }
  // DOS never gives out track 0, whatever the map says of it.
  for (int t = 1; t < 35; ++t) {
    for (int s = 0; s < 16; ++s) {
      const std::uint8_t bits =
          byte_at(image, vtoc + 0x38 + static_cast<std::size_t>(t) * 4 + (s >= 8 ? 0 : 1));
      const bool free = ((bits >> (s % 8)) & 1) != 0;
      const bool unused = !units.used(sector_of(t, s));
      check.leaked += !free && unused ? 1 : 0;
      if (free && !unused && check.problem.empty()) {
        check.problem = "the VTOC calls track " + std::to_string(t) + ", sector " +
                        std::to_string(s) + " free, but it is used";
      }
    }
  }
  return check;
}

DiskCheck check_prodos(const Bytes& image) {
  DiskCheck check;
  const std::uint32_t total = word_at(image, 2 * kBlock + 4 + 0x25);
  const std::uint32_t bitmap = word_at(image, 2 * kBlock + 4 + 0x23);
  Units units(total);
  units.use(0, "the boot blocks", check.problem);
  units.use(1, "the boot blocks", check.problem);
  for (std::uint32_t block = 0; block < (total + 4095) / 4096; ++block) {
    units.use(bitmap + block, "the bitmap", check.problem);
  }
  auto pointer = [&](std::uint32_t index, std::size_t slot) {
    return byte_at(image, index * kBlock + slot) |
           (byte_at(image, index * kBlock + 256 + slot) << 8);
  };
  // A file's blocks: every block its index blocks name is in use, its bytes to its end.
  auto add_file = [&](int storage, std::uint32_t key, std::uint32_t length,
                      const std::string& name) {
    if (storage < 1 || storage > 3) {
      return;
    }
    units.use(key, name, check.problem);
    std::vector<std::uint32_t> data;
    if (storage == 1) {
      data.push_back(key);
    }
    auto index_block = [&](std::uint32_t index) {
      for (std::size_t i = 0; i < 256; ++i) {
        data.push_back(pointer(index, i));
        if (data.back() != 0) {
          units.use(data.back(), name, check.problem);
        }
      }
    };
    if (storage == 2) {
      index_block(key);
    }
    for (std::size_t i = 0; storage == 3 && i < 128; ++i) {
      const std::uint32_t index = pointer(key, i);
      if (index != 0) {
        units.use(index, name, check.problem);
        index_block(index);
      } else {
        data.resize(data.size() + 256, 0);
      }
    }
    Bytes& bytes = check.files[name];
    for (std::size_t i = 0; i < data.size() && bytes.size() < length; ++i) {
      bytes += data[i] == 0 || data[i] >= total ? Bytes(kBlock, '\0')
                                                : image.substr(data[i] * kBlock, kBlock);
    }
    bytes.resize(length, '\0');
  };
  std::function<void(std::uint32_t, const std::string&)> directory = [&](std::uint32_t key,
                                                                         const std::string& path) {
    const std::size_t length = byte_at(image, key * kBlock + 4 + 0x1F);
    const std::size_t count = byte_at(image, key * kBlock + 4 + 0x20);
    bool header = true;
    for (std::uint32_t block = key; block != 0 && block < total && !units.used(block);) {
      units.use(block, "directory " + path, check.problem);
      for (std::size_t slot = header ? 1 : 0; slot < count && 4 + (slot + 1) * length <= kBlock;
           ++slot) {
        const std::size_t entry = block * kBlock + 4 + slot * length;
        const int storage = byte_at(image, entry) >> 4;
        const std::string name = path + image.substr(entry + 1, byte_at(image, entry) & 0x0F);
        const std::uint32_t file_key = word_at(image, entry + 0x11);
        if (storage == 0xD) {
          directory(file_key, name + "/");
        } else if (storage == 4) {  // a Pascal area: its blocks one after another
          for (std::uint32_t i = 0; i < word_at(image, entry + 0x13); ++i) {
            units.use(file_key + i, name, check.problem);
          }
        } else if (storage == 5) {  // a data and a resource fork, placed in the key block
          units.use(file_key, name, check.problem);
          for (const std::size_t fork : {std::size_t{0}, std::size_t{256}}) {
            const std::size_t at = file_key * kBlock + fork;
            add_file(byte_at(image, at) & 0x0F, word_at(image, at + 1),
                     word_at(image, at + 5) | (std::uint32_t{byte_at(image, at + 7)} << 16),
                     name + (fork == 0 ? "" : "/resource"));
          }
        } else {
          add_file(
              storage, file_key,
              word_at(image, entry + 0x15) | (std::uint32_t{byte_at(image, entry + 0x17)} << 16),
              name);
        }
      }
      header = false;
      block = word_at(image, block * kBlock + 2);
    }
  };
  directory(2, "");
  for (std::uint32_t block = 0; block < total; ++block) {
    const bool free = ((byte_at(image, bitmap * kBlock + block / 8) >> (7 - block % 8)) & 1) != 0;
    const bool unused = !units.used(block);
    check.leaked += !free && unused ? 1 : 0;
    if (free && !unused && check.problem.empty()) {
      check.problem = "the bitmap calls block " + std::to_string(block) + " free, but it is used";
    }
  }
  return check;
}

}  // namespace

DiskCheck check_disk(const Bytes& natural_order, bool prodos) {
  return prodos ? check_prodos(natural_order) : check_dos(natural_order);
}

std::string kept_all_but(const Bytes& before, const Bytes& after, bool prodos,
                         const std::string& except) {
  const DiskCheck old_disk = check_disk(before, prodos);
  const DiskCheck new_disk = check_disk(after, prodos);
  if (!new_disk.problem.empty()) {
    return new_disk.problem;
  }
  if (new_disk.leaked > old_disk.leaked) {
    return std::to_string(new_disk.leaked - old_disk.leaked) +
           " more units the map keeps though nothing uses them";
  }
  for (const auto& [name, bytes] : old_disk.files) {
    if (name == except) {
      continue;
    }
    const auto kept = new_disk.files.find(name);
    if (kept == new_disk.files.end() || kept->second != bytes) {
      return name + " is not as it was";
    }
  }
  return "";
}

}  // namespace verdanix::doubles
