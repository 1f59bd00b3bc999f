#include "disk/cli/host_files.h"

#include <array>
#include <cstring>
#include <optional>

#include "common/failure.h"
#include "common/failure_text.h"
#include "common/shown_text.h"

namespace verdanix::disk {
namespace {

FsStatus write_all(OutputFiles& file_system, OutputFiles::Handle handle, std::string_view bytes) {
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
std::optional<bool> holds_nul(OutputFiles& file_system, const std::string& path, bool& empty) {
  OutputFiles::Handle handle = -1;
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
    case kFsForeignLink:
      return "a symbolic link of another user's is on the way, never followed";
    case kFsNameMoved:
      return "its name leads to another file now (renamed or replaced meanwhile), which is kept";
    default:
      return failure_text(status);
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
  OutputFiles::Handle handle = -1;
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

bool read_host_file(FileReading& file_system, const std::string& path, std::size_t limit,
                    std::string& bytes, std::string& why, FileIdentity* identity) {
  OutputFiles::Handle handle = -1;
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

namespace verdanix::disk {
namespace {

// Why a new file could not be made like the old one.
std::string facts_refusal(FsStatus status, const FileFacts& old) {
  if (status != failure::kAccessDenied) {
    return "cannot give the new file the old one's mode, owner and group: " + status_text(status);
  }
  return "a new file could not have its owner and group (" + std::to_string(old.owner) + ":" +
         std::to_string(old.group) + "), and it is never given away or made more readable";
}

// A temporary file beside `path` with the mode, owner and group of `model` (given before a
// byte is in it) and `bytes` on the disk, closed; empty, or why there is none.
std::string temporary_like(OutputFiles& files, const std::string& path, OutputFiles::Handle model,
                           const FileFacts& old, std::string_view bytes, std::string& temporary) {
  OutputFiles::Handle handle = -1;
  if (const FsStatus made = files.create_temporary(directory_of(path), handle, temporary);
      made != kFsOk) {
    return status_text(made);
  }
  std::string why;
  if (const FsStatus given = files.give_facts_of(handle, model); given != kFsOk) {
    why = facts_refusal(given, old);
  } else if (FsStatus status = write_all(files, handle, bytes);
             status != kFsOk || (status = files.flush(handle)) != kFsOk) {
    why = status_text(status);
  }
  const FsStatus closed = files.close(handle);
  if (why.empty() && closed != kFsOk) {
    why = status_text(closed);
  }
  if (!why.empty()) {
    files.remove_temporary(temporary);
  }
  return why;
}

// A file of several names, written in place; a kill in the midst leaves the old bytes beside
// it, in the temporary file.
std::string write_in_place(OutputFiles& files, const std::string& path, OutputFiles::Handle held,
                           const FileFacts& old, std::string_view old_bytes,
                           std::string_view bytes) {
  std::string backup;
  if (std::string why = temporary_like(files, path, held, old, old_bytes, backup); !why.empty()) {
    return "cannot keep a copy beside it: " + why;
  }
  // The file held is the one the name leads to, through no link a stranger planted.
  if (const FsStatus still = files.names_file(path, old.identity); still != kFsOk) {
    files.remove_temporary(backup);
    return status_text(still);
  }
  bool restored = true;
  const FsStatus written = files.overwrite(held, bytes, old_bytes, restored);
  if (!restored) {
    return "cannot write it in place (" + status_text(written) +
           ") nor put it back: its old bytes are in " + shown_host(backup);
  }
  files.remove_temporary(backup);
  return written == kFsOk ? "" : "cannot write it in place: " + status_text(written);
}

}  // namespace

bool file_behind(FileReading& file_system, const std::string& path, std::string& file,
                 std::string& why) {
  if (const FsStatus followed = file_system.follow_links(path, file); followed != kFsOk) {
    why = followed == kFsForeignLink ? "a symbolic link of another user's, never followed"
                                     : "cannot follow its link: " + status_text(followed);
    return false;
  }
  const std::string link = file == path ? "" : "a link to " + shown_host(file) + ", ";
  NameInfo there;
  if (const FsStatus looked = file_system.inspect_name(file, there); looked != kFsOk) {
    why = link + "which cannot be looked at: " + status_text(looked);
  } else if (there.kind == NameKind::missing) {
    why = link.empty() ? "no image of that name (new makes one)" : link + "which is missing";
  } else if (there.kind == NameKind::directory) {
    why = link + "a folder, not an image";
  } else if (there.kind != NameKind::file) {
    why = link + "not a regular file";
  }
  return why.empty();
}

std::string replace_held_file(OutputFiles& file_system, const std::string& path,
                              OutputFiles::Handle& held, std::string_view old_bytes,
                              std::string_view bytes) {
  FileFacts old;
  if (const FsStatus known = file_system.facts(held, old); known != kFsOk) {
    return status_text(known);
  }
  if (old.names > 1) {
    return write_in_place(file_system, path, held, old, old_bytes, bytes);
  }
  std::string temporary;
  if (std::string why = temporary_like(file_system, path, held, old, bytes, temporary);
      !why.empty()) {
    return why;
  }
  // The lock is held until the new file has the name: a run that takes it afterwards holds
  // the old file and finds the name leading to another, so it is refused and no update is
  // lost. Windows renames no file over one that is open, so there the lock is let go just
  // before, and a run that takes it in that moment could still read the file as it was.
  if (!file_system.renames_over_open_files()) {
    file_system.close(held);
    held = -1;
  }
  const FsStatus renamed = file_system.rename_temporary_over(temporary, path, old.identity);
  if (renamed != kFsOk) {
    file_system.remove_temporary(temporary);
    return status_text(renamed);
  }
  return "";
}

}  // namespace verdanix::disk
