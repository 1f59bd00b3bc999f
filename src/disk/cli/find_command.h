#pragma once

#include <string>
#include <vector>

#include "disk/fs/volume.h"

namespace verdanix::disk {

/// One file `find` met, by its place (the disk's place, then the file's name on it).
struct FoundFile {
  std::string place;
  std::string type;
  std::string length;  ///< in bytes, "" when it cannot be told
};

FoundFile found_file(const std::string& disk_place, const CatalogEntry& entry);

/// Whether the name (or pattern) is the last part of the file's name: a file is found in
/// whatever directory it is.
bool names_last_part(const std::string& wanted, const CatalogEntry& entry);

/// The line `find` prints for it: its place, shown safely.
std::string found_line(const FoundFile& file);

/// Every file found as one JSON document, with the files passed over after it.
std::string found_json(const std::vector<FoundFile>& files, const std::string& passed_over);

}  // namespace verdanix::disk
