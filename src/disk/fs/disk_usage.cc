#include "disk/fs/disk_usage.h"

#include "disk/fs/dos33/dos33_usage.h"
#include "disk/fs/prodos/prodos_usage.h"

namespace verdanix::disk {

DiskUsage usage_of(Disk& disk, bool prodos, bool dos_beside) {
  if (!prodos) {
    return dos33_usage(disk);
  }
  if (!dos_beside) {
    return prodos_usage(disk, nullptr);
  }
  const DiskUsage dos_area = dos33_usage(disk);
  return prodos_usage(disk, &dos_area);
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
    rebuild_dos33_map(disk, usage);
  } else {
    rebuild_prodos_map(disk, usage);
  }
  return "";
}

}  // namespace verdanix::disk
