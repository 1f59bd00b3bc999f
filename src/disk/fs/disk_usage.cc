#include "disk/fs/disk_usage.h"

#include <map>
#include <set>
#include <utility>

#include "common/shown_text.h"

namespace verdanix::disk {
namespace {

constexpr int kCatalogTrack = 17;
constexpr int kEntriesPerSector = 7;
constexpr std::size_t kFirstEntry = 0x0B;
constexpr std::size_t kEntryLength = 35;
constexpr std::size_t kNameLength = 30;
constexpr std::size_t kFirstPair = 0x0C;
constexpr int kPairsPerList = 122;
constexpr std::uint8_t kDeleted = 0xFF;
constexpr int kBootTracks = 3;
constexpr std::uint8_t kBootSectorCount = 0x01;  // the first byte of a DOS boot sector

constexpr std::uint32_t kVolumeDirectory = 2;
constexpr std::uint32_t kBitsPerBitmapBlock = kBlockSize * 8;
constexpr std::uint32_t kPointersPerIndex = 256;
constexpr std::uint32_t kPointersPerMaster = 128;  // 128 index blocks reach 16 MB
constexpr int kDeepestDirectory = 32;
constexpr std::size_t kMostEntries = 65536;
constexpr std::size_t kLinesTold = 8;

std::uint32_t word(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0] | (at[1] << 8));
}

// Records who uses each unit, and every unit two owners use.
class Claims {
 public:
  explicit Claims(DiskUsage& usage) : usage_(usage) {}
  int owner(std::string name) {
    usage_.owners.push_back(std::move(name));
    return static_cast<int>(usage_.owners.size() - 1);
  }
  void claim(std::uint32_t unit, int owner) {
    if (unit >= usage_.units) {
      return;
    }
    std::int32_t& first = usage_.owner_of[unit];
    if (first < 0) {
      first = owner;
    } else if (first != owner) {
      Tally& pair = shared_[{first, owner}];
      pair.first_unit = pair.count++ == 0 ? unit : pair.first_unit;
    }
  }
  const std::string& name(int owner) const {
    return usage_.owners[static_cast<std::size_t>(owner)];
  }
  bool owned(std::uint32_t unit) const { return unit < usage_.units && usage_.owner_of[unit] >= 0; }
  void unfollowed(const std::string& why) {
    if (usage_.unfollowed.empty()) {
      usage_.unfollowed = why;
    }
  }
  // The lines that tell the lies and the shared units.
  void tell() {
    std::map<int, Tally> lies;
    for (std::uint32_t unit = 0; unit < usage_.units; ++unit) {
      const std::int32_t owner = usage_.owner_of[unit];
      if (owner >= 0 && usage_.map_free[unit]) {
        Tally& lie = lies[owner];
        lie.first_unit = lie.count++ == 0 ? unit : lie.first_unit;
      }
      const bool dos_track_0 = !usage_.prodos && unit < kSectorsPerTrack;
      usage_.kept_unused += owner < 0 && !usage_.map_free[unit] && !dos_track_0 ? 1 : 0;
    }
    const std::string map = usage_.prodos ? "the volume bitmap" : "the VTOC";
    const std::string units = usage_.prodos ? " blocks" : " sectors";
    std::vector<std::string> lines;
    for (const auto& [owner, lie] : lies) {
      lines.push_back(lie.count == 1 ? map + " calls " + unit_text(usage_, lie.first_unit) +
                                           " free, but it belongs to " + usage_.owners[owner]
                                     : map + " calls " + std::to_string(lie.count) + units +
                                           " free that belong to " + usage_.owners[owner] + " (" +
                                           unit_text(usage_, lie.first_unit) + " first)");
    }
    told(lines, usage_.lies);
    lines.clear();
    for (const auto& [owners, pair] : shared_) {
      lines.push_back(usage_.owners[owners.first] + " and " + usage_.owners[owners.second] +
                      " both use " +
                      (pair.count == 1 ? unit_text(usage_, pair.first_unit)
                                       : std::to_string(pair.count) + units + " (" +
                                             unit_text(usage_, pair.first_unit) + " first)"));
    }
    told(lines, usage_.shared);
  }

 private:
  struct Tally {
    std::uint32_t count = 0;
    std::uint32_t first_unit = 0;
  };
  // The lines to tell, each once (files of one name give the same line), the first few, then
  // one line for all the rest.
  static void told(const std::vector<std::string>& lines, std::vector<std::string>& out) {
    std::set<std::string> seen;
    for (const std::string& line : lines) {
      if (seen.insert(line).second && out.size() < kLinesTold) {
        out.push_back(line);
      }
    }
    if (const std::size_t more = seen.size() - out.size(); more > 0) {
      out.push_back("and " + std::to_string(more) + " more like it");
    }
  }
  DiskUsage& usage_;
  std::map<std::pair<int, int>, Tally> shared_;
};

DiskUsage empty_usage(bool prodos, std::uint32_t units) {
  DiskUsage usage;
  usage.prodos = prodos;
  usage.units = units;
  usage.owner_of.assign(units, -1);
  usage.map_free.assign(units, false);
  return usage;
}

// ---- DOS 3.3 ----

bool on_floppy(int track, int sector) {
  return track >= 0 && track < kTracks && sector >= 0 && sector < kSectorsPerTrack;
}

std::uint32_t sector_unit(int track, int sector) {
  return static_cast<std::uint32_t>(track * kSectorsPerTrack + sector);
}

std::string dos_name(const std::uint8_t* entry) {
  std::string name;
  for (std::size_t i = 0; i < kNameLength; ++i) {
    name.push_back(static_cast<char>(entry[3 + i] & 0x7F));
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

DiskUsage dos_usage(Disk& disk) {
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
          vtoc[0x38 + static_cast<std::size_t>(track) * 4 + (sector >= 8 ? 0 : 1)];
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

// ---- ProDOS ----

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
    const int header = path.empty() ? 0xF : 0xE;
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
      number = word(&block[2]);
    }
  }

 private:
  static bool layout(const Block& block, int storage, std::size_t& length, std::size_t& count) {
    const std::uint8_t* header = &block[4];
    length = header[0x1F];
    count = header[0x20];
    return (header[0] >> 4) == storage && length >= 0x27 && count >= 1 &&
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
        shown(std::string(reinterpret_cast<const char*>(raw + 1), raw[0] & 0x0F));
    const std::uint32_t key = word(raw + 0x11);
    if (storage == 0xD) {
      if (depth >= kDeepestDirectory) {
        return claims_.unfollowed(name + ": directories nest too deep");
      }
      return directory(key, name, depth + 1);
    }
    const int owner = claims_.owner(name);
    if (storage == 4) {
      // A Pascal area: its blocks one after the other.
      for (std::uint32_t block = key; block < key + word(raw + 0x13) && block < total_; ++block) {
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
      fork(forks[at] & 0x0F, word(&forks[at + 1]), owner, name);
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
      const std::uint32_t pointed =
          pointers_held[slot] | (pointers_held[slot + kPointersPerIndex] << 8);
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

void add_dos_area(Claims& claims, DiskUsage& usage, const DiskUsage& dos);

DiskUsage prodos_usage(Disk& disk, bool dos_beside) {
  Block block{};
  if (disk.read_block(kVolumeDirectory, block) != ReadResult::ok) {
    DiskUsage usage = empty_usage(true, 0);
    usage.unreadable = "the volume directory cannot be read";
    return usage;
  }
  const std::uint32_t total = word(&block[4 + 0x25]);
  const std::uint32_t bitmap = word(&block[4 + 0x23]);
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
  if (dos_beside) {
    add_dos_area(claims, usage, dos_usage(disk));
  }
  claims.tell();
  return usage;
}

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

}  // namespace

DiskUsage usage_of(Disk& disk, bool prodos, bool dos_beside) {
  return prodos ? prodos_usage(disk, dos_beside) : dos_usage(disk);
}

std::vector<std::string> DiskUsage::problems() const {
  std::vector<std::string> all;
  if (!unreadable.empty()) {
    all.push_back(unreadable);
  }
  all.insert(all.end(), lies.begin(), lies.end());
  all.insert(all.end(), shared.begin(), shared.end());
  return all;
}

std::string unit_text(const DiskUsage& usage, std::uint32_t unit) {
  if (usage.prodos) {
    return "block " + std::to_string(unit);
  }
  return "track " + std::to_string(unit / kSectorsPerTrack) + ", sector " +
         std::to_string(unit % kSectorsPerTrack);
}

std::string rebuild_map(WritableDisk disk, const DiskUsage& usage) {
  if (usage.units == 0 || !usage.unreadable.empty()) {
    return "the map of free space cannot be rebuilt" +
           (usage.unreadable.empty() ? std::string() : ": " + usage.unreadable);
  }
  if (!usage.shared.empty()) {
    return "the map of free space is not rebuilt where files share space";
  }
  if (!usage.unfollowed.empty()) {
    return "the map of free space is not rebuilt, for not all the disk uses is known (" +
           usage.unfollowed + ")";
  }
  if (usage.two_volumes) {
    return "the maps of a disk with two file systems are not rebuilt";
  }
  if (!disk.prodos) {
    DosSectors sectors(disk);
    for (std::uint32_t unit = 0; unit < usage.units; ++unit) {
      const int track = static_cast<int>(unit) / kSectorsPerTrack;
      sectors.set_free(track, static_cast<int>(unit) % kSectorsPerTrack,
                       track != 0 && usage.owner_of[unit] < 0);
    }
    return "";
  }
  ProdosBlocks blocks(disk);
  Block directory{};
  blocks.read(kVolumeDirectory, directory);
  const std::uint32_t bitmap = word(&directory[4 + 0x23]);
  for (std::uint32_t first = 0; first < usage.units; first += kBitsPerBitmapBlock) {
    Block bits{};  // the bits past the volume's last block: in use, as ProDOS leaves them
    for (std::uint32_t bit = 0; bit < kBitsPerBitmapBlock && first + bit < usage.units; ++bit) {
      if (usage.owner_of[first + bit] < 0) {
        bits[bit / 8] = static_cast<std::uint8_t>(bits[bit / 8] | (0x80 >> (bit % 8)));
      }
    }
    blocks.write(bitmap + first / kBitsPerBitmapBlock, bits);
  }
  return "";
}

}  // namespace verdanix::disk
