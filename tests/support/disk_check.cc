#include "support/disk_check.h"

#include <cstdint>
#include <functional>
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

// Counts the users of each unit; a second user is a fault.
struct Units {
  explicit Units(std::size_t count) : users(count, 0) {}
  void use(std::size_t unit, const std::string& who, std::string& problem) {
    if (unit >= users.size()) {
      problem = who + " uses unit " + std::to_string(unit) + ", off the disk";
    } else if (++users[unit] == 2 && problem.empty()) {
      problem = who + " uses unit " + std::to_string(unit) + ", which another uses too";
    }
  }
  std::vector<int> users;
};

DiskCheck check_dos(const Bytes& image) {
  DiskCheck check;
  Units units(35 * 16);
  const std::size_t vtoc = 17 * 16 * kSector;
  auto sector_of = [](int track, int sector) {
    return static_cast<std::size_t>(track * 16 + sector);
  };
  units.use(sector_of(17, 0), "the VTOC", check.problem);
  for (int sector = 0; sector < 16; ++sector) {
    units.use(sector_of(0, sector), "track 0", check.problem);
    if (byte_at(image, 0) == 0x01) {  // a disk that boots: DOS on tracks 1 and 2
      units.use(sector_of(1, sector), "DOS", check.problem);
      units.use(sector_of(2, sector), "DOS", check.problem);
    }
  }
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
      int list_track = byte_at(image, entry);
      int list_sector = byte_at(image, entry + 1);
      for (int lists = 0; list_track != 0 && lists < 560; ++lists) {
        const std::size_t list = sector_of(list_track, list_sector) * kSector;
        units.use(sector_of(list_track, list_sector), name, check.problem);
        for (std::size_t pair = 0; pair < 122; ++pair) {
          const int data_track = byte_at(image, list + 0x0C + pair * 2);
          const int data_sector = byte_at(image, list + 0x0D + pair * 2);
          if (data_track != 0) {
            units.use(sector_of(data_track, data_sector), name, check.problem);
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
  for (int t = 0; t < 35 && check.problem.empty(); ++t) {
    for (int s = 0; s < 16; ++s) {
      const std::uint8_t bits =
          byte_at(image, vtoc + 0x38 + static_cast<std::size_t>(t) * 4 + (s >= 8 ? 0 : 1));
      const bool free = ((bits >> (s % 8)) & 1) != 0;
      if (free != (units.users[sector_of(t, s)] == 0)) {
        check.problem = "the VTOC calls track " + std::to_string(t) + ", sector " +
                        std::to_string(s) +
                        (free ? " free, but it is used" : " used, but nothing uses it");
        break;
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
  std::function<void(std::uint32_t, const std::string&)> directory = [&](std::uint32_t key,
                                                                         const std::string& path) {
    bool header = true;
    for (std::uint32_t block = key, hops = 0; block != 0 && hops < total; ++hops) {
      units.use(block, "directory " + path, check.problem);
      for (std::size_t slot = header ? 1 : 0; slot < 13; ++slot) {
        const std::size_t entry = block * kBlock + 4 + slot * 0x27;
        const int storage = byte_at(image, entry) >> 4;
        const std::string name = path + image.substr(entry + 1, byte_at(image, entry) & 0x0F);
        const std::uint32_t file_key = word_at(image, entry + 0x11);
        const std::uint32_t length =
            word_at(image, entry + 0x15) | (std::uint32_t{byte_at(image, entry + 0x17)} << 16);
        if (storage == 0xD) {
          directory(file_key, name + "/");
          continue;
        }
        if (storage < 1 || storage > 3) {
          continue;
        }
        units.use(file_key, name, check.problem);
        std::vector<std::uint32_t> data;
        if (storage == 1) {
          data.push_back(file_key);
        }
        for (std::size_t i = 0; storage == 2 && i < 256; ++i) {
          data.push_back(pointer(file_key, i));
        }
        for (std::size_t i = 0; storage == 3 && i < 128; ++i) {
          const std::uint32_t index = pointer(file_key, i);
          if (index != 0) {
            units.use(index, name, check.problem);
            for (std::size_t j = 0; j < 256; ++j) {
              data.push_back(pointer(index, j));
            }
          }
        }
        Bytes& bytes = check.files[name];
        for (std::size_t i = 0; i < data.size() && bytes.size() < length; ++i) {
          if (data[i] != 0 && storage != 1) {
            units.use(data[i], name, check.problem);
          }
          bytes += data[i] == 0 ? Bytes(kBlock, '\0') : image.substr(data[i] * kBlock, kBlock);
        }
        bytes.resize(length, '\0');
      }
      header = false;
      block = word_at(image, block * kBlock + 2);
    }
  };
  directory(2, "");
  for (std::uint32_t block = 0; block < total && check.problem.empty(); ++block) {
    const bool free = ((byte_at(image, bitmap * kBlock + block / 8) >> (7 - block % 8)) & 1) != 0;
    if (free != (units.users[block] == 0)) {
      check.problem = "the bitmap calls block " + std::to_string(block) +
                      (free ? " free, but it is used" : " used, but nothing uses it");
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
