#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/file_system.h"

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
  HostFileWriter(FileSystem& file_system, const FileIdentity& image)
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

  FileSystem& file_system_;
  FileIdentity image_;
  std::set<FileIdentity> written_;
};

/// A host file's bytes, up to one byte past `limit` (so that a longer one shows), through
/// the platform's reading open; false with the reason in `why`. `identity`, when given,
/// receives the file's.
bool read_host_file(FileSystem& file_system, const std::string& path, std::size_t limit,
                    std::string& bytes, std::string& why, FileIdentity* identity = nullptr);

/// Why a file-system call was refused, as a message tells it.
std::string status_text(FsStatus status);

}  // namespace verdanix::disk
