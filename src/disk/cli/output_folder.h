#pragma once

#include <string>

#include "platform/output_files.h"

namespace verdanix::disk {

/// Makes the folder and those above it that are missing, as mkdir -p does: empty when it
/// is there now, else why not (a file in the way, a folder that cannot be made, a symbolic
/// link on the way that another user owns).
std::string make_folders(OutputFiles& files, const std::string& directory);

}  // namespace verdanix::disk
