#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace verdanix {

/// A FileSystem held wholly in memory: folders and files (bytes and a read-only flag), for a
/// machine with no files of its own to give (a browser page) and for tests. Every call first
/// asks `refusal`, which a subclass may answer with a refusal of its own, and notes its
/// outcome through `outcome`; here neither does anything.
///
/// Paths use "/" between folders; "" is the current folder, which is also the root, so "A",
/// "./A" and "/A" name the same entry. Handles start at 3.
class InMemoryFileSystem : public FileSystem {
 public:
  /// The calls, as `refusal` is told them.
  enum class Op {
    list_directory,
    inspect,
    open_for_reading,
    open_for_replacing,
    cut_to_empty,
    read,
    write,
    close,
    identity,
    inspect_name,
    create_temporary,
    flush,
    rename_temporary,
    remove_temporary,
    make_directory,
    read_at,
    open_scratch,
    rename_temporary_over,
    give_facts_of,
    overwrite
  };

  /// Adds a file, replacing what the path held; its folders are made.
  void add_file(const std::string& path, std::string bytes, bool read_only = false);
  /// Gives the file at `existing` a second name, `path` (a hard link).
  void add_link(const std::string& existing, const std::string& path);
  /// Adds a folder and the folders above it.
  void add_directory(const std::string& path);
  /// Removes the entry at the path and, for a folder, everything in it; open handles keep
  /// their files.
  void remove(const std::string& path);

  bool exists(const std::string& path) const { return entries_.count(normal(path)) > 0; }
  /// The bytes of the file at the path; empty when there is none.
  std::string file_bytes(const std::string& path) const;
  /// Every file in the folder and the folders below it, as paths from the folder, in name
  /// order.
  std::vector<std::string> files_under(const std::string& folder) const;
  /// Handles opened and not yet closed.
  std::size_t open_count() const { return handles_.size(); }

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
  /// The names a file has are the entries that hold it; it has no mode or owner.
  FsStatus facts(Handle handle, FileFacts& facts) override;
  FsStatus give_facts_of(Handle file, Handle model) override;
  FsStatus overwrite(Handle handle, std::string_view bytes, std::string_view before,
                     bool& restored) override;
  FsStatus make_directory(const std::string& path) override;
  /// A positioned read of any open file; the size of any open file.
  FsStatus read_at(Handle handle, std::uint64_t offset, std::uint8_t* buffer, std::size_t size,
                   std::size_t& received) override;
  FsStatus size(Handle handle, std::uint64_t& bytes) override;
  /// A file of no name (its path for `refusal` is kScratchPath), gone when its handle closes.
  FsStatus open_scratch(Handle& handle) override;
  /// Scratch files opened and not yet closed.
  std::size_t scratch_count() const;

  static constexpr std::string_view kScratchPath = "(scratch)";

 protected:
  /// Told of every call first, with the path it names (for a handle, the path it was opened
  /// with) and, for a read or a write, its size; a status refuses the call, and `accepted`
  /// may be lowered to the bytes a read or write still lets through first. None here.
  virtual std::optional<FsStatus> refusal(Op op, const std::string& path, std::size_t size,
                                          std::size_t* accepted);
  /// Told of a refusal the file system makes itself, after `refusal`; returns it.
  virtual FsStatus outcome(FsStatus status) { return status; }
  /// Told of the bytes a write or an overwrite took.
  virtual void took(std::string_view /*bytes*/) {}

  static std::string normal(const std::string& path);

 private:
  /// A folder when `file` is null.
  struct Entry {
    struct File {
      std::string bytes;
      bool read_only = false;
      std::uint64_t number = 0;  ///< its identity
    };
    std::shared_ptr<File> file;
  };
  struct Open {
    std::shared_ptr<Entry::File> file;
    std::string path;
    bool writing = false;
    std::size_t position = 0;
  };

  static std::string parent_of(const std::string& path);
  bool is_folder(const std::string& path) const;
  std::optional<FsStatus> refusal_of(Op op, const std::string& path) {
    return refusal(op, path, 0, nullptr);
  }
  Open* find(Handle handle);
  /// rename_temporary's move, once the call is told.
  FsStatus move_entry(const std::string& temporary, const std::string& path);
  Handle open(std::shared_ptr<Entry::File> file, const std::string& path, bool writing);
  std::string path_of(Handle handle) { return find(handle) ? find(handle)->path : ""; }

  std::map<std::string, Entry> entries_ = {{"", Entry{}}};
  std::map<Handle, Open> handles_;
  Handle next_handle_ = 3;
  std::uint64_t next_number_ = 1;
  int next_temporary_ = 1;
};

}  // namespace verdanix
