#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace verdanix {

/// The failure number for an errno value: the one table every file-system call uses.
FsStatus status_from_errno(int error);

/// The file system through open(2), read(2), write(2), close(2), opendir(3), stat(2) and
/// flock(2). Interrupted calls are made again, nothing is buffered, and every refusal is
/// numbered by status_from_errno.
class PosixFileSystem : public FileSystem {
 public:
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
  FsStatus names_file(const std::string& path, const FileIdentity& expected) override;
  FsStatus rename_temporary_over(const std::string& temporary, const std::string& path,
                                 const FileIdentity& expected) override;
  FsStatus remove_temporary(const std::string& temporary) override;
  FsStatus make_directory(const std::string& path) override;
  FsStatus write_new_file(const std::string& path, std::string_view bytes,
                          FileIdentity& identity) override;
  FsStatus facts(Handle handle, FileFacts& facts) override;
  FsStatus give_facts_of(Handle file, Handle model) override;
  FsStatus overwrite(Handle handle, std::string_view bytes, std::string_view before,
                     bool& restored) override;
  FsStatus follow_links(const std::string& path, std::string& target) override;
  FsStatus open_scratch(Handle& handle) override;
};

}  // namespace verdanix
