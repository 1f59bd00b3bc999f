#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/failure.h"

namespace verdanix {

/// Outcome of a file-system call: kFsOk, or the failure number of the refusal
/// (76 path not found, 75 access denied, 61 disk full, ...), mapped by the platform.
using FsStatus = int;
inline constexpr FsStatus kFsOk = 0;

/// What a path leads to, symbolic links followed.
enum class EntryKind { missing, regular, directory, other };

struct EntryInfo {
  EntryKind kind = EntryKind::missing;
  bool read_only = false;  ///< the owner may not write it
};

/// Identity of a file, equal for two names of the same file (links included).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class Access { read_write, write_only, read_only };

/// The machine's file system, reached with names the platform understands ("/" between
/// directories). Abstract so tests can refuse any call on demand; the real one is thin and
/// takes no decision of the file services' own.
class FileSystem {
 public:
  using Handle = int;

  virtual ~FileSystem() = default;

  /// True where a name may start with a drive letter and ":" ("C:\DIR\X.BAS", "C:X.BAS")
  /// that the system resolves itself; false where there are no drives, and such a name is
  /// then an invalid drive (68).
  virtual bool has_drives() const { return false; }

  /// The names in a directory, "." and ".." left out, in no particular order.
  virtual FsStatus list_directory(const std::string& path, std::vector<std::string>& names) = 0;
  /// What the path leads to; a missing or dangling name is kind missing with kFsOk.
  virtual FsStatus inspect(const std::string& path, EntryInfo& info) = 0;
  /// Opens an existing regular file; anything else is refused (75). Write access to a
  /// read-only file is refused (75) even where the system would allow it.
  virtual FsStatus open_existing(const std::string& path, Access access, Handle& handle) = 0;
  /// Opens for writing only, creating the file when missing and cutting it to length 0.
  virtual FsStatus create_or_truncate(const std::string& path, Handle& handle) = 0;
  /// One read of up to `size` bytes; fewer (down to 0) at the end of the file.
  virtual FsStatus read(Handle handle, std::uint8_t* buffer, std::size_t size,
                        std::size_t& received) = 0;
  /// One write handed straight to the system; `accepted` tells how much it took,
  /// also when it refused the rest.
  virtual FsStatus write(Handle handle, const std::uint8_t* bytes, std::size_t size,
                         std::size_t& accepted) = 0;
  /// One read of up to `size` bytes at `offset` from the file's start, leaving the
  /// position of read() alone; fewer (down to 0) at the end. Refused (75) where a platform
  /// has no positioned read.
  virtual FsStatus read_at(Handle /*handle*/, std::uint64_t /*offset*/, std::uint8_t* /*buffer*/,
                           std::size_t /*size*/, std::size_t& received) {
    received = 0;
    return failure::kAccessDenied;
  }
  /// The length of the open file in bytes; refused (75) where a platform cannot tell.
  virtual FsStatus size(Handle /*handle*/, std::uint64_t& bytes) {
    bytes = 0;
    return failure::kAccessDenied;
  }
  virtual FsStatus close(Handle handle) = 0;
  virtual FsStatus identity(Handle handle, FileIdentity& identity) = 0;
  virtual FsStatus identity(const std::string& path, FileIdentity& identity) = 0;
};

}  // namespace verdanix
