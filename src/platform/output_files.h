#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_reading.h"

namespace verdanix {

/// What verdanix-disk's outputs need beyond reading: temporary files, renames, new files
/// made whole, the facts a changed file keeps, held files overwritten, and scratch files.
class OutputFiles : public virtual FileReading {
 public:
  /// True where a file may take a name whose file another handle holds open (POSIX); false
  /// where that name must be let go first (Windows).
  virtual bool renames_over_open_files() const { return true; }

  /// One write handed straight to the system; `accepted` tells how much it took,
  /// also when it refused the rest.
  virtual FsStatus write(Handle handle, const std::uint8_t* bytes, std::size_t size,
                         std::size_t& accepted) = 0;
  // A file written whole or not at all: its bytes go to a temporary file beside the name,
  // which then takes the name in one step. Refused (75) where a platform has none of it.
  // Every folder on the way to a name these calls make, write or rename (not inspect_name)
  // is reached without following a symbolic link that another user could have planted: one
  // that neither the user nor root owns is kFsForeignLink, wherever it stands in the path.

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
  /// Opens a new empty file, for writing and then for reading back with read_at, that no
  /// name leads to and that goes when it is closed or however the run ends: room for bytes
  /// too many to keep in memory. Its bytes are all written before any is read (a positioned
  /// read may move where a write goes). Refused (75) where a platform has none.
  virtual FsStatus open_scratch(Handle& /*handle*/) { return failure::kAccessDenied; }
};

}  // namespace verdanix
