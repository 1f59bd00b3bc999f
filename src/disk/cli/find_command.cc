#include "disk/cli/find_command.h"

#include "common/shown_text.h"
#include "common/wildcard.h"
#include "disk/cli/arguments.h"
#include "disk/cli/catalog_output.h"

namespace verdanix::disk {

FoundFile found_file(const std::string& disk_place, const CatalogEntry& entry) {
  return FoundFile{disk_place + "/" + entry.name, entry.type,
                   entry.length ? std::to_string(*entry.length) : ""};
}

bool names_last_part(const std::string& wanted, const CatalogEntry& entry) {
  const std::size_t slash = entry.name.find_last_of('/');
  return wildcard_match(wanted,
                        slash == std::string::npos ? entry.name : entry.name.substr(slash + 1));
}

std::string found_line(const FoundFile& file) {
  return shown_host(file.place) + "\n";
}

std::string found_json(const std::vector<FoundFile>& files, const std::string& passed_over) {
  std::string json = "{\"found\": [";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FoundFile& file = files[i];
    json += (i == 0 ? "\n  " : ",\n  ") + std::string("{\"place\": ") + json_string(file.place) +
            ", \"type\": " + json_string(file.type) +
            ", \"length\": " + (file.length.empty() ? "null" : file.length) + "}";
  }
  return json + (files.empty() ? "]" : "\n]") + ",\n" + passed_over + "}\n";
}

}  // namespace verdanix::disk
