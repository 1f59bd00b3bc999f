#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace verdanix::disk {

/// Creates the file at `path`, or replaces what it holds, with `bytes`: the one place a
/// host file is opened for writing. An existing file is replaced only when it is a regular
/// file its owner may write and not the image itself (`image`); kFsOk or the refusal.
FsStatus write_host_file(FileSystem& file_system, const std::string& path,
                         const FileIdentity& image, std::string_view bytes);

}  // namespace verdanix::disk
