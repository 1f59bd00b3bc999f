#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "disk/fs/disk_usage.h"

// What the file systems' usage walks share: the record of who uses each unit.
namespace verdanix::disk {

/// A usage of `units` units that no one uses yet, and that the map calls all in use.
DiskUsage empty_usage(bool prodos, std::uint32_t units);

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
  static constexpr std::size_t kLinesTold = 8;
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

}  // namespace verdanix::disk
