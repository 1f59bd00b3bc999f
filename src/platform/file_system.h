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

/// The machine's file system, reached with names the platform understands ("/" between
/// directories; never a NUL byte, which the file services refuse first). The two opens carry the
/// whole policy on which files may be read and replaced, decided on the opened file itself, so that
/// nothing can swap the name between a check and its use; the other calls are thin. Abstract so
/// tests can refuse any call on demand.
class FileSystem {
 public:
  using Handle = int;

  virtual ~FileSystem() = default;

  /// True where a name may start with a drive letter and ":" ("C:\DIR\X.BAS", "C:X.BAS")
  /// that the system resolves itself; false where there are no drives, and such a name is
  /// then an invalid drive (68).
  virtual bool has_drives() const { return false; }
  /// True where a file may take a name whose file another handle holds open (POSIX); false
  /// where that name must be let go first (Windows).
  virtual bool renames_over_open_files() const { return true; }

  /// The names in a directory, "." and ".." left out, in no particular order.
  virtual FsStatus list_directory(const std::string& path, std::vector<std::string>& names) = 0;
  /// What the path leads to; a missing or dangling name is kind missing with kFsOk.
  virtual FsStatus inspect(const std::string& path, EntryInfo& info) = 0;
  /// Opens the input for reading only, never creating it: a missing name is 76, anything
  /// but a regular file 75. No read of it ever waits: one that would is refused (70).
  virtual FsStatus open_for_reading(const std::string& path, Handle& handle) = 0;
  /// Opens the listing for writing and locks it against every other run, without cutting
  /// it. An existing file must be a regular file whose owner may write it and not the file
  /// `protect` names, or it is refused (75); a missing name is created exclusively, never
  /// through a symbolic link (a dangling link is 75). A symbolic link owned by neither the user nor
  /// root is never followed (75), wherever it stands. A file another run holds is refused (70). A
  /// refusal changes nothing, except that a file the call created stays as an empty file.
  virtual FsStatus open_for_replacing(const std::string& path, const FileIdentity& protect,
                                      Handle& handle) = 0;
  /// Cuts a file opened for replacing to length 0.
  virtual FsStatus cut_to_empty(Handle handle) = 0;
  /// One read of up to `size` bytes; fewer (down to 0) at the end of the file.
  virtual FsStatus read(Handle handle, std::uint8_t* buffer, std::size_t size,
                        std::size_t& received) = 0;
  /// One write handed straight to the system; `accepted` tells how much it took,
  /// also when it refused the rest.
  virtual FsStatus write(Handle handle, const std::uint8_t* bytes, std::size_t size,
                         std::size_t& accepted) = 0;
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

  // A file written whole or not at all: its bytes go to a temporary file beside the name,
  // which then takes the name in one step. Refused (75) where a platform has none of it.
  // Every folder on the way to a name these calls make, write or rename (not inspect_name)
  // is reached without following a symbolic link that another user could have planted: one
  // that neither the user nor root owns is kFsForeignLink, wherever it stands in the path.

  /// What the name itself is; a missing name is kind missing with kFsOk.
  virtual FsStatus inspect_name(const std::string& /*path*/, NameInfo& info) {
    info = NameInfo{};
    return failure::kAccessDenied;
  }
  /// Creates a new empty file for writing in `directory` ("" for the current one) under a
  /// name no entry has, exclusively and never through a link; `path` tells the name. Until
  /// it is renamed or removed, a signal that ends the run removes it.
  virtual FsStatus create_temporary(const std::string& /*directory*/, Handle& /*handle*/,
                                    std::string& /*path*/) {
    return failure::kAccessDenied;
  }
  /// Sends what was written to the file to the disk itself.
  virtual FsStatus flush(Handle /*handle*/) { return failure::kAccessDenied; }
  /// Gives a closed temporary file the name `path` in one step: whatever entry had the
  /// name (a file, or a link itself, never what it leads to) is replaced; a folder never.
  virtual FsStatus rename_temporary(const std::string& /*temporary*/, const std::string& /*path*/) {
    return failure::kAccessDenied;
  }
  /// Makes one folder (its parent must be there); one that is there already is kFsOk.
  virtual FsStatus make_directory(const std::string& /*path*/) { return failure::kAccessDenied; }
  /// kFsOk while `path` is still the very file `expected` (the name itself, a link not
  /// followed), else kFsNameMoved.
  virtual FsStatus names_file(const std::string& path, const FileIdentity& expected) {
    NameInfo there;
    if (const FsStatus looked = inspect_name(path, there); looked != kFsOk) {
      return looked;
    }
    return there.kind == NameKind::file && there.identity == expected ? kFsOk : kFsNameMoved;
  }
  /// rename_temporary, but only while `path` is still the very file `expected` (checked on
  /// the name itself just before the rename, a link not followed): otherwise nothing is
  /// renamed and it is kFsNameMoved.
  virtual FsStatus rename_temporary_over(const std::string& /*temporary*/,
                                         const std::string& /*path*/,
                                         const FileIdentity& /*expected*/) {
    return failure::kAccessDenied;
  }
  /// Removes a temporary file that will not be renamed.
  virtual FsStatus remove_temporary(const std::string& /*temporary*/) {
    return failure::kAccessDenied;
  }
  /// Writes `bytes` as a new file named `path`, made whole with no name and then named in
  /// one step, so that nothing (a failure, a signal, a kill) can leave a part of it; the
  /// name is never taken from anything (kFsNameTaken). `identity` receives the file's.
  /// kFsNotOffered where the system cannot: the caller writes a temporary file instead.
  /// Safe to call from several threads at once.
  virtual FsStatus write_new_file(const std::string& /*path*/, std::string_view /*bytes*/,
                                  FileIdentity& /*identity*/) {
    return kFsNotOffered;
  }

  // What a changed file keeps of the old one. Where a platform has no owners, modes or
  // links, there is nothing to keep.

  /// Mode, owner, group and hard links of an open file.
  virtual FsStatus facts(Handle handle, FileFacts& facts) {
    facts = FileFacts{};
    return identity(handle, facts.identity);
  }
  /// Gives the open `file` the mode, owner and group of the open `model`, before a byte is
  /// written to it: refused (75) where the system will not give it that owner or group.
  virtual FsStatus give_facts_of(Handle /*file*/, Handle /*model*/) { return kFsOk; }
  /// Writes `bytes` over an open file from its start, cuts it to their length and sends it
  /// to the disk; where that fails, puts `before` back the same way (`restored` tells
  /// whether that worked). A signal that ends the run waits until it is done.
  virtual FsStatus overwrite(Handle /*handle*/, std::string_view /*bytes*/,
                             std::string_view /*before*/, bool& restored) {
    restored = true;
    return failure::kAccessDenied;
  }
  /// The name at the end of the symbolic links `path` leads through (`path` itself when it
  /// is no link): a link of the user's own or of root's is followed, any other is
  /// kFsForeignLink. The end may be missing.
  virtual FsStatus follow_links(const std::string& path, std::string& target) {
    target = path;
    return kFsOk;
  }

  /// Opens a new empty file, for writing and then for reading back with read_at, that no
  /// name leads to and that goes when it is closed or however the run ends: room for bytes
  /// too many to keep in memory. Its bytes are all written before any is read (a positioned
  /// read may move where a write goes). Refused (75) where a platform has none.
  virtual FsStatus open_scratch(Handle& /*handle*/) { return failure::kAccessDenied; }
};

}  // namespace verdanix
