#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace verdanix::disk {

/// Creates the file at `path`, or replaces what it holds, with `bytes`: the one place a
/// host file is opened for writing, under the same rules as verdanix's listing file (a
/// regular file its owner may write, never the image itself, never through a link planted
/// by someone else, locked while written); kFsOk or the refusal.
FsStatus write_host_file(FileSystem& file_system, const std::string& path,
                         const FileIdentity& image, std::string_view bytes);

}  // namespace verdanix::disk
