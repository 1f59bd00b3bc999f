#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"

namespace verdanix {

/// Outcome of a file-system call: kFsOk, or the failure number of the refusal
/// (76 path not found, 75 access denied, 61 disk full, ...), mapped by the platform.
using FsStatus = int;
inline constexpr FsStatus kFsOk = 0;
/// write_new_file: the name is taken (by a file, a link or a folder).
inline constexpr FsStatus kFsNameTaken = 58;
/// write_new_file: this system cannot make a file whole before it has a name.
inline constexpr FsStatus kFsNotOffered = -1;
/// A symbolic link on the way that neither the user nor root owns: never followed.
inline constexpr FsStatus kFsForeignLink = 59;
/// rename_temporary_over: the name no longer leads to the file it was expected to.
inline constexpr FsStatus kFsNameMoved = 60;

/// What a path leads to, symbolic links followed.
enum class EntryKind { missing, regular, directory, other };

struct EntryInfo {
  EntryKind kind = EntryKind::missing;
  bool read_only = false;  ///< the owner may not write it
};

/// What a name itself stands for, a symbolic link not followed.
enum class NameKind { missing, file, link, directory, other };

/// Identity of a file, equal for two names of the same file (links included).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

/// What a file is beside its bytes: whose it is, who may do what with it, how many names it has.
struct FileFacts {
  FileIdentity identity;
  std::uint32_t mode = 0;  ///< the permission bits, set-id and sticky bits included
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t names = 1;  ///< hard links to it
};

struct NameInfo {
  NameKind kind = NameKind::missing;
  bool writable = false;  ///< a file its owner may write and the user may write too
  FileIdentity identity;  ///< of a file
};

/// The part of the machine's file system every user needs: names looked at, directories
/// listed, files opened for reading and read. Names are those the platform understands
/// ("/" between directories; never a NUL byte, which the file services refuse first).
class FileReading {
 public:
  using Handle = int;

  virtual ~FileReading() = default;

  /// True where a name may start with a drive letter and ":" ("C:\DIR\X.BAS", "C:X.BAS")
  /// that the system resolves itself; false where there are no drives, and such a name is
  /// then an invalid drive (68).
  virtual bool has_drives() const { return false; }
  /// The names in a directory, "." and ".." left out, in no particular order.
  virtual FsStatus list_directory(const std::string& path, std::vector<std::string>& names) = 0;
  /// What the path leads to; a missing or dangling name is kind missing with kFsOk.
  virtual FsStatus inspect(const std::string& path, EntryInfo& info) = 0;
  /// Opens the input for reading only, never creating it: a missing name is 76, anything
  /// but a regular file 75. No read of it ever waits: one that would is refused (70).
  virtual FsStatus open_for_reading(const std::string& path, Handle& handle) = 0;
  /// One read of up to `size` bytes; fewer (down to 0) at the end of the file.
  virtual FsStatus read(Handle handle, std::uint8_t* buffer, std::size_t size,
                        std::size_t& received) = 0;
  /// One read of up to `size` bytes at `offset` from the file's start; fewer (down to 0)
  /// at the end. Where read() goes on from afterwards is not said. Refused (75) where a
  /// platform has no positioned read.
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

  /// What the name itself is; a missing name is kind missing with kFsOk.
  virtual FsStatus inspect_name(const std::string& /*path*/, NameInfo& info) {
    info = NameInfo{};
    return failure::kAccessDenied;
  }
  /// Mode, owner, group and hard links of an open file.
  virtual FsStatus facts(Handle handle, FileFacts& facts) {
    facts = FileFacts{};
    return identity(handle, facts.identity);
  }
  /// The name at the end of the symbolic links `path` leads through (`path` itself when it
  /// is no link): a link of the user's own or of root's is followed, any other is
  /// kFsForeignLink. The end may be missing.
  virtual FsStatus follow_links(const std::string& path, std::string& target) {
    target = path;
    return kFsOk;
  }
};

}  // namespace verdanix
