#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace verdanix::disk {

/// A file met in a folder or an archive that was not read as a disk, and why.
struct PassedOver {
  std::string place;
  std::string reason;
};

/// The JSON member that lists them: "passed_over": [{"place": ..., "reason": ...}, ...].
std::string passed_over_json(const std::vector<PassedOver>& files);

/// Why a folder's entry is not walked as input, or "" when it is: a hidden folder (.git)
/// never is, nor the folder the run writes its outputs to (`output_folder`; none when it
/// is all zero).
std::string not_walked_because(const std::string& name, const NameInfo& what,
                               const FileIdentity& output_folder);

}  // namespace verdanix::disk
