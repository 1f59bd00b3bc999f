#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace verdanix {

/// The failure number for a Windows error code: the one table every file-system call uses.
FsStatus status_from_windows_error(DWORD error);

/// From now on, Ctrl+C, Ctrl+Break and closing the console remove the temporary file being
/// written before the run ends.
void install_temporary_cleanup();

/// The file system through FindFirstFileExW, GetFileAttributesW, CreateFileW, ReadFile,
/// WriteFile, SetEndOfFile and GetFileInformationByHandle. Names are code page 437 bytes;
/// drive letters are the system's own. Nothing is buffered, and every refusal is numbered
/// by status_from_windows_error. The listing is kept from other writers by its share mode.
///
/// Hidden and system files and directories are reported by inspect as kind other, so they
/// never pass the existence test; the read-only attribute is read_only. A name whose
/// characters the code page lacks is listed by its short name, or left out without one.
class WindowsFileSystem : public FileSystem {
 public:
  bool has_drives() const override { return true; }
  bool renames_over_open_files() const override { return false; }
  FsStatus list_directory(const std::string& path, std::vector<std::string>& names) override;
  FsStatus inspect(const std::string& path, EntryInfo& info) override;
  FsStatus open_for_reading(const std::string& path, Handle& handle) override;
  FsStatus open_for_replacing(const std::string& path, const FileIdentity& protect,
                              Handle& handle) override;
  FsStatus cut_to_empty(Handle handle) override;
  FsStatus read(Handle handle, std::uint8_t* buffer, std::size_t size,
                std::size_t& received) override;
  FsStatus write(Handle handle, const std::uint8_t* bytes, std::size_t size,
                 std::size_t& accepted) override;
  FsStatus read_at(Handle handle, std::uint64_t offset, std::uint8_t* buffer, std::size_t size,
                   std::size_t& received) override;
  FsStatus size(Handle handle, std::uint64_t& bytes) override;
  FsStatus close(Handle handle) override;
  FsStatus identity(Handle handle, FileIdentity& identity) override;
  FsStatus inspect_name(const std::string& path, NameInfo& info) override;
  FsStatus create_temporary(const std::string& directory, Handle& handle,
                            std::string& path) override;
  FsStatus flush(Handle handle) override;
  FsStatus rename_temporary(const std::string& temporary, const std::string& path) override;
  FsStatus rename_temporary_over(const std::string& temporary, const std::string& path,
                                 const FileIdentity& expected) override;
  FsStatus remove_temporary(const std::string& temporary) override;
  FsStatus facts(Handle handle, FileFacts& facts) override;
  FsStatus overwrite(Handle handle, std::string_view bytes, std::string_view before,
                     bool& restored) override;
  FsStatus make_directory(const std::string& path) override;
  FsStatus open_scratch(Handle& handle) override;
};

}  // namespace verdanix
