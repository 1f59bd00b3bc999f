#include "disk/cli/passed_over.h"

#include "disk/cli/catalog_output.h"

namespace verdanix::disk {

std::string passed_over_json(const std::vector<PassedOver>& files) {
  std::string json = "\"passed_over\": [";
  for (std::size_t i = 0; i < files.size(); ++i) {
    json += (i == 0 ? "\n  " : ",\n  ") + std::string("{\"place\": ") +
            json_string(files[i].place) + ", \"reason\": " + json_string(files[i].reason) + "}";
  }
  return json + (files.empty() ? "]" : "\n]");
}

std::string not_walked_because(const std::string& name, const NameInfo& what,
                               const FileIdentity& output_folder) {
  if (what.kind != NameKind::directory) {
    return "";
  }
  if (!name.empty() && name[0] == '.') {
    return "a hidden folder, not read";
  }
  const bool is_output = output_folder != FileIdentity{} && what.identity == output_folder;
  return is_output ? "the output folder, not read" : "";
}

}  // namespace verdanix::disk
