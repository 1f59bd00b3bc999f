#include "disk/host_files.h"

#include "common/failure.h"

namespace verdanix::disk {
namespace {

FsStatus open_for_writing(FileSystem& file_system, const std::string& path,
                          const FileIdentity& image, FileSystem::Handle& handle) {
  EntryInfo info;
  FsStatus status = file_system.inspect(path, info);
  if (status != kFsOk) {
    return status;
  }
  if (info.kind != EntryKind::missing) {
    if (info.kind != EntryKind::regular || info.read_only) {
      return failure::kAccessDenied;
    }
    FileIdentity existing;
    status = file_system.identity(path, existing);
    if (status != kFsOk) {
      return status;
    }
    if (existing == image) {
      return failure::kAccessDenied;
    }
  }
  return file_system.create_or_truncate(path, handle);
}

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
  FileSystem::Handle handle = -1;
  const FsStatus opened = open_for_writing(file_system, path, image, handle);
  if (opened != kFsOk) {
    return opened;
  }
  const FsStatus written = write_all(file_system, handle, bytes);
  const FsStatus closed = file_system.close(handle);
  return written != kFsOk ? written : closed;
}

}  // namespace verdanix::disk
