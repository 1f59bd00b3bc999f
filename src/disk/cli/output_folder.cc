#include "disk/cli/output_folder.h"

#include "common/shown_text.h"
#include "disk/cli/host_files.h"

namespace verdanix::disk {
namespace {

// Why a folder on the way to `directory` stands in the way; `folder` is the part so far.
std::string in_the_way(const std::string& directory, const std::string& folder, FsStatus looked,
                       EntryKind kind) {
  const std::string what = looked != kFsOk ? "cannot be looked at (" + status_text(looked) + ")"
                           : kind == EntryKind::regular ? "is a file, not a folder"
                                                        : "is not a folder";
  return shown_host(directory) + ": " + (folder == directory ? "it" : shown_host(folder)) + " " +
         what;
}

}  // namespace

std::string make_folders(OutputFiles& files, const std::string& directory) {
  const std::size_t first = directory.find_first_not_of("/\\");
  for (std::size_t end = first; end != std::string::npos;) {
    end = directory.find_first_of("/\\", end);
    const std::string folder = directory.substr(0, end);
    EntryInfo info;
    const FsStatus looked = files.inspect(folder, info);
    const bool there = looked == kFsOk && info.kind == EntryKind::directory;
    if (!there && (looked != kFsOk || info.kind != EntryKind::missing)) {
      return in_the_way(directory, folder, looked, info.kind);
    }
    // Made, or one there looked at again: a link on the way must be one a stranger cannot
    // have planted, whatever it leads to.
    if (const FsStatus made = files.make_directory(folder); made != kFsOk) {
      return shown_host(directory) + ": " + (there ? "cannot use " : "cannot make ") +
             (folder == directory ? "it" : shown_host(folder)) + " (" + status_text(made) + ")";
    }
    end = end == std::string::npos ? end : directory.find_first_not_of("/\\", end);
  }
  return "";
}

}  // namespace verdanix::disk
