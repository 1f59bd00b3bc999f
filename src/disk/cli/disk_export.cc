#include "disk/cli/disk_export.h"

#include <algorithm>

namespace verdanix::disk {
namespace {

constexpr std::string_view kDiskEndings[] = {".dsk", ".do",   ".po",  ".d13", ".hdv",
                                             ".2mg", ".2img", ".nib", ".woz", ".dc"};
constexpr std::string_view kArchiveEndings[] = {".gz",  ".zip", ".shk", ".sdk", ".bxy",
                                                ".bny", ".bqy", ".sea", ".bse"};

char folded(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// The length of the ending of `endings` the name has, or 0.
template <std::size_t N>
std::size_t ending_of(std::string_view name, const std::string_view (&endings)[N]) {
  for (std::string_view ending : endings) {
    if (name.size() > ending.size() &&
        std::equal(ending.begin(), ending.end(), name.end() - static_cast<long>(ending.size()),
                   [](char a, char b) { return a == folded(b); })) {
      return ending.size();
    }
  }
  return 0;
}

}  // namespace

bool has_disk_image_ending(std::string_view name) {
  return ending_of(name, kDiskEndings) > 0;
}

bool has_archive_ending(std::string_view name) {
  return ending_of(name, kArchiveEndings) > 0;
}

std::string exported_disk_name(const std::string& name, bool block_order_record) {
  if (!block_order_record) {
    return name;
  }
  return name.substr(0, name.size() - ending_of(name, kDiskEndings)) + ".po";
}

}  // namespace verdanix::disk
