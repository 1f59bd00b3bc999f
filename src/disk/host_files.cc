#include "disk/host_files.h"

#include "common/failure.h"

namespace verdanix::disk {
namespace {

FsStatus write_all(FileSystem& file_system, FileSystem::Handle handle, std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t accepted = 0;
    const FsStatus status = file_system.write(handle, data + done, bytes.size() - done, accepted);
    if (status != kFsOk) {
      return status;
    }
    if (accepted == 0) {
      return failure::kDiskFull;
    }
    done += accepted;
  }
  return kFsOk;
}

}  // namespace

FsStatus write_host_file(FileSystem& file_system, const std::string& path,
                         const FileIdentity& image, std::string_view bytes) {
  // The platform's replacing open holds the policy: a regular file its owner may write,
  // not the image, no link planted by someone else; it is cut only once it is ours.
  FileSystem::Handle handle = -1;
  const FsStatus opened = file_system.open_for_replacing(path, image, handle);
  if (opened != kFsOk) {
    return opened;
  }
  FsStatus written = file_system.cut_to_empty(handle);
  if (written == kFsOk) {
    written = write_all(file_system, handle, bytes);
  }
  const FsStatus closed = file_system.close(handle);
  return written != kFsOk ? written : closed;
}

}  // namespace verdanix::disk
