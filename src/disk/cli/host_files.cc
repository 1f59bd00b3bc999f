#include "disk/cli/host_files.h"

#include <array>
#include <cstring>
#include <optional>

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

// A listing is at most a few hundred kilobytes and a program 64 KB: a file that shows no NUL
// in this many bytes is taken for text.
constexpr std::size_t kLongestLookedAt = std::size_t{4} << 20;

// Whether the file holds a NUL byte; nullopt when it cannot be read.
std::optional<bool> holds_nul(FileSystem& file_system, const std::string& path, bool& empty) {
  FileSystem::Handle handle = -1;
  if (file_system.open_for_reading(path, handle) != kFsOk) {
    return std::nullopt;
  }
  std::array<std::uint8_t, 16384> buffer{};
  std::optional<bool> found = false;
  std::size_t seen = 0;
  for (;;) {
    std::size_t received = 0;
    if (file_system.read(handle, buffer.data(), buffer.size(), received) != kFsOk) {
      found = std::nullopt;
      break;
    }
    if (received == 0 || std::memchr(buffer.data(), 0, received) != nullptr) {
      found = received != 0;
      break;
    }
    seen += received;
    if (seen >= kLongestLookedAt) {
      break;
    }
  }
  empty = seen == 0 && found == false;
  file_system.close(handle);
  return found;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    return "";
  }
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

std::string status_text(FsStatus status) {
  switch (status) {
    case failure::kPathNotFound:
      return "no such file or folder";
    case failure::kAccessDenied:
      return "access denied (or not a regular file)";
    case failure::kDiskFull:
      return "the disk is full (or the file is over the size limit)";
    case failure::kWriteProtected:
      return "write protected or locked";
    default:
      return "the system refused it (" + std::to_string(status) + ")";
  }
}

std::string HostFileWriter::refusal_of(const std::string& path, OutputKind kind, bool& replacing) {
  NameInfo name;
  const FsStatus status = file_system_.inspect_name(path, name);
  replacing = name.kind == NameKind::file;
  if (status != kFsOk) {
    return status_text(status);
  }
  if (name.kind == NameKind::directory || name.kind == NameKind::other) {
    return status_text(failure::kAccessDenied);
  }
  if (name.kind != NameKind::file) {
    return "";  // missing, or a link: the name is taken, never followed
  }
  if (name.identity == image_ || !name.writable) {
    return status_text(failure::kAccessDenied);
  }
  if (written_.count(name.identity) != 0) {
    return "this run wrote that file already; kept";
  }
  if (kind == OutputKind::file) {
    return "";
  }
  bool empty = false;
  const std::optional<bool> nul = holds_nul(file_system_, path, empty);
  if (!nul) {
    return status_text(failure::kAccessDenied);
  }
  if (kind == OutputKind::program && !*nul && !empty) {
    return "it holds text (a listing?), not a program image; kept";
  }
  if (kind == OutputKind::listing && *nul) {
    return "it holds a program image, not a listing; kept";
  }
  return "";
}

std::string HostFileWriter::write_temporary(const std::string& path, std::string_view bytes,
                                            bool replacing) {
  FileSystem::Handle handle = -1;
  std::string temporary;
  FsStatus status = file_system_.create_temporary(directory_of(path), handle, temporary);
  if (status != kFsOk) {
    return status_text(status);
  }
  status = write_all(file_system_, handle, bytes);
  // A file that replaces another reaches the disk before it takes the name, so that no
  // crash can leave the name with neither.
  if (status == kFsOk && replacing) {
    status = file_system_.flush(handle);
  }
  FileIdentity identity;
  if (status == kFsOk) {
    status = file_system_.identity(handle, identity);
  }
  const FsStatus closed = file_system_.close(handle);
  status = status != kFsOk ? status : closed;
  if (status == kFsOk) {
    status = file_system_.rename_temporary(temporary, path);
  }
  if (status != kFsOk) {
    file_system_.remove_temporary(temporary);
    return status_text(status);
  }
  written_.insert(identity);
  return "";
}

std::string HostFileWriter::write(const std::string& path, OutputKind kind,
                                  std::string_view bytes) {
  FileIdentity identity;
  const FsStatus one_step = file_system_.write_new_file(path, bytes, identity);
  return finish_write(path, kind, bytes, one_step, identity);
}

std::string HostFileWriter::finish_write(const std::string& path, OutputKind kind,
                                         std::string_view bytes, FsStatus one_step,
                                         const FileIdentity& identity) {
  if (one_step == kFsOk) {
    written_.insert(identity);
    return "";
  }
  if (one_step != kFsNameTaken && one_step != kFsNotOffered) {
    return status_text(one_step);
  }
  bool replacing = false;
  const std::string refusal = refusal_of(path, kind, replacing);
  if (!refusal.empty()) {
    return refusal;
  }
  return write_temporary(path, bytes, replacing);
}

bool read_host_file(FileSystem& file_system, const std::string& path, std::size_t limit,
                    std::string& bytes, std::string& why, FileIdentity* identity) {
  FileSystem::Handle handle = -1;
  if (const FsStatus status = file_system.open_for_reading(path, handle); status != kFsOk) {
    why = "cannot open it: " + status_text(status);
    return false;
  }
  if (identity != nullptr) {
    file_system.identity(handle, *identity);
  }
  bytes.clear();
  std::string buffer(65536, '\0');
  for (;;) {
    std::size_t received = 0;
    if (const FsStatus status = file_system.read(
            handle, reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size(), received);
        status != kFsOk) {
      file_system.close(handle);
      why = "cannot read it: " + status_text(status);
      return false;
    }
    bytes.append(buffer, 0, received);
    if (received == 0 || bytes.size() > limit) {
      break;
    }
  }
  file_system.close(handle);
  return true;
}

}  // namespace verdanix::disk
