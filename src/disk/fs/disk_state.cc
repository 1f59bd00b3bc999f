#include "disk/fs/disk_state.h"

#include <algorithm>

#include "common/ascii.h"

namespace verdanix::disk {
namespace {

// FNV-1a, 64 bits: enough to tell that a file's bytes changed.
std::uint64_t digest(const StoredFile& file) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  auto add = [&](std::string_view bytes) {
    for (char c : bytes) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
  };
  add(file.bytes);
  add(std::to_string(file.file_type) + "/" + std::to_string(file.aux) + "/" + file.problem);
  return hash;
}

void add_files(AppleVolume& volume, const std::string& mark, std::vector<DiskState::File>& files) {
  const VolumeCatalog catalog = volume.read_catalog();
  for (const CatalogEntry& entry : catalog.entries) {
    if (!entry.directory) {
      files.push_back({mark + ascii_upper(entry.name), digest(volume.read_file(entry))});
    }
  }
}

// The unit's owner's name as put compares it: upper case, "" for none.
std::string owner_name(const DiskUsage& usage, std::uint32_t unit) {
  const std::int32_t owner = usage.owner_of[unit];
  return owner < 0 ? "" : ascii_upper(usage.owners[static_cast<std::size_t>(owner)]);
}

// Why the unit's change is not the put's, or empty when it is.
std::string unit_change(const DiskState& before, const DiskState& after, std::uint32_t unit,
                        const std::string& name) {
  const std::string was = owner_name(before.usage, unit);
  const std::string now = owner_name(after.usage, unit);
  const std::string where = unit_text(after.usage, unit);
  if (now == name) {
    return was == name || (was.empty() && before.usage.map_free[unit])
               ? ""
               : (was.empty() ? "a unit the old map kept" : was) + " lost " + where + " to " + name;
  }
  if (!was.empty() && was != name && now != was) {
    return was + " lost " + where;
  }
  if (now.empty()) {
    const bool should_be_free = was == name || before.usage.map_free[unit];
    return after.usage.map_free[unit] == should_be_free
               ? ""
               : where + (should_be_free ? " is no longer free" : " became free");
  }
  return now == was ? "" : now + " took " + where;
}

}  // namespace

DiskUsage usage_of(DiskImage& image) {
  if (image.disk() == nullptr) {
    return {};
  }
  const bool prodos = image.volume().read_catalog().kind == FileSystemKind::prodos;
  return usage_of(*image.disk(), prodos, image.second_volume() != nullptr);
}

DiskState state_of(DiskImage& image) {
  DiskState state;
  state.usage = usage_of(image);
  add_files(image.volume(), "", state.files);
  if (AppleVolume* second = image.second_volume()) {
    add_files(*second, "DOS 3.3: ", state.files);
  }
  std::sort(state.files.begin(), state.files.end());
  return state;
}

std::string unintended_change(const DiskState& before, const DiskState& after,
                              const std::string& name) {
  const std::vector<std::string> problems = after.usage.problems();
  if (!problems.empty()) {
    return problems.front();
  }
  if (before.usage.units != after.usage.units || before.usage.prodos != after.usage.prodos) {
    return "the disk's size or file system changed";
  }
  auto others = [&](const std::vector<DiskState::File>& files) {
    std::vector<DiskState::File> kept;
    std::copy_if(files.begin(), files.end(), std::back_inserter(kept),
                 [&](const DiskState::File& file) { return file.name != name; });
    return kept;
  };
  if (others(before.files) != others(after.files)) {
    return "another file's bytes changed";
  }
  for (std::uint32_t unit = 0; unit < after.usage.units; ++unit) {
    if (std::string change = unit_change(before, after, unit, name); !change.empty()) {
      return change;
    }
  }
  return "";
}

}  // namespace verdanix::disk
