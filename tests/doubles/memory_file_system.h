#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace verdanix::doubles {

/// A FileSystem in memory for the refusals real files cannot give on demand: folders and
/// files (bytes and a read-only flag), any call refused at its nth time, and a log of every
/// call. What real files in a temporary folder test well (links, permissions, the race of a
/// name swapped) is left to them.
///
/// Paths use "/" between folders; "" is the current folder, which is also the root, so "A",
/// "./A" and "/A" name the same entry. Handles start at 3.
class MemoryFileSystem : public FileSystem {
 public:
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

  /// A refusal made on demand: of the nth call of `op` (from 1), or of every one when nth
  /// is 0; with a `path`, only of calls naming it (for a handle, the path it was opened
  /// with). Positional, so {Op::write, 61, 3, "", 5} reads "the 3rd write takes 5 bytes,
  /// then refuses with 61".
  struct Fault {
    Fault(Op op, FsStatus status, int nth = 0, std::string path = {}, std::size_t accepted = 0)
        : op(op), status(status), nth(nth), path(std::move(path)), accepted(accepted) {}

    Op op;
    FsStatus status;  ///< may be kFsOk: a write that silently takes less
    int nth;
    std::string path;
    std::size_t accepted;  ///< write: bytes taken first; read: bytes delivered first
  };

  /// One call as it was made.
  struct Call {
    Op op;
    std::string path;  ///< as given, or the handle's path
    std::size_t size = 0;
    FsStatus status = kFsOk;
    std::string written;  ///< the bytes a write took
  };

  /// Adds a file, replacing what the path held; its folders are made.
  void add_file(const std::string& path, std::string bytes, bool read_only = false);
  /// Gives the file at `existing` a second name, `path` (a hard link).
  void add_link(const std::string& existing, const std::string& path);
  /// Adds a folder and the folders above it.
  void add_directory(const std::string& path);
  void add_fault(Fault fault) { faults_.push_back(std::move(fault)); }

  bool exists(const std::string& path) const { return entries_.count(normal(path)) > 0; }
  /// The bytes of the file at the path; empty when there is none.
  std::string file_bytes(const std::string& path) const;
  /// Handles opened and not yet closed.
  std::size_t open_count() const { return handles_.size(); }
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> calls_of(Op op) const;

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
  /// A file of no name (its path in calls is "(scratch)"), gone when its handle closes.
  FsStatus open_scratch(Handle& handle) override;
  /// Scratch files opened and not yet closed.
  std::size_t scratch_count() const;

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

  static std::string normal(const std::string& path);
  static std::string parent_of(const std::string& path);
  bool is_folder(const std::string& path) const;
  /// Logs the call; the status of the fault that applies, if one does, with the bytes it
  /// lets through in `accepted`.
  std::optional<FsStatus> refusal(Op op, const std::string& path, std::size_t size = 0,
                                  std::size_t* accepted = nullptr);
  /// Notes the outcome in the call last logged.
  FsStatus outcome(FsStatus status);
  Open* find(Handle handle);
  /// rename_temporary's move, once the call is logged.
  FsStatus move_entry(const std::string& temporary, const std::string& path);
  Handle open(std::shared_ptr<Entry::File> file, const std::string& path, bool writing);
  std::string path_of(Handle handle) { return find(handle) ? find(handle)->path : ""; }

  std::map<std::string, Entry> entries_ = {{"", Entry{}}};
  std::map<Handle, Open> handles_;
  std::vector<Fault> faults_;
  std::map<Op, int> counts_;
  std::vector<Call> calls_;
  Handle next_handle_ = 3;
  std::uint64_t next_number_ = 1;
  int next_temporary_ = 1;
};

}  // namespace verdanix::doubles
