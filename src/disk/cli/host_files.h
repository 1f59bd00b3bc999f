#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/output_files.h"

namespace verdanix::disk {

/// What an output holds: a program image always holds a NUL byte, a listing never does,
/// so either kind is told from the other by its bytes; any other file may hold anything.
enum class OutputKind { program, listing, file };

/// The one place host files are written. Each file is written whole or not at all: a new
/// name gets a file made whole before it is named (where the system can), any other name
/// a temporary file beside it that then takes the name in one step, so a failure (a full
/// disk, a signal, a refusal) leaves what the name held as it was.
/// What the name holds is replaced only when it is missing, a link (the link itself, never
/// what it leads to) or a regular file the user may write that is not the image, not a
/// file of the other kind and not one this run wrote already.
class HostFileWriter {
 public:
  HostFileWriter(OutputFiles& file_system, const FileIdentity& image)
      : file_system_(file_system), image_(image) {}

  /// The image now read, never to be replaced by an output.
  void protect(const FileIdentity& image) { image_ = image; }

  /// Empty when the file was written, else why nothing was.
  std::string write(const std::string& path, OutputKind kind, std::string_view bytes);

  /// What `write` does once the file system's write_new_file(path, bytes) gave
  /// `one_step` (and, when kFsOk, the file's `identity`): for a name that was taken, or a
  /// system without it, the file is written the other way.
  std::string finish_write(const std::string& path, OutputKind kind, std::string_view bytes,
                           FsStatus one_step, const FileIdentity& identity);

 private:
  std::string refusal_of(const std::string& path, OutputKind kind, bool& replacing);
  std::string write_temporary(const std::string& path, std::string_view bytes, bool replacing);

  OutputFiles& file_system_;
  FileIdentity image_;
  std::set<FileIdentity> written_;
};

/// A host file's bytes, up to one byte past `limit` (so that a longer one shows), through
/// the platform's reading open; false with the reason in `why`. `identity`, when given,
/// receives the file's.
bool read_host_file(FileReading& file_system, const std::string& path, std::size_t limit,
                    std::string& bytes, std::string& why, FileIdentity* identity = nullptr);

/// The regular file `path` names, through symbolic links of the user's own or of root's
/// (`file` gets its path); false with why there is none in `why` (missing, a folder, a link
/// of someone else's, which is never followed).
bool file_behind(FileReading& file_system, const std::string& path, std::string& file,
                 std::string& why);

/// Gives the file `path`, which the run holds open (and locked) as `held` and read as
/// `old_bytes`, the bytes `bytes`; empty when it did, else why the file is as it was.
/// The file stays what it was. A new file beside it takes the name, with the old one's
/// mode, owner and group (refused where it cannot be given them, rather than made more
/// readable or given away), and only while the name still leads to the held file. A file
/// with other names (hard links) is written in place instead, so that every name sees the
/// change, its old bytes kept in a file beside it until the new ones are on the disk.
/// Where the platform renames over no open file, `held` is closed first and set to -1.
std::string replace_held_file(OutputFiles& file_system, const std::string& path,
                              OutputFiles::Handle& held, std::string_view old_bytes,
                              std::string_view bytes);

/// Why a file-system call was refused, as a message tells it.
std::string status_text(FsStatus status);

}  // namespace verdanix::disk
