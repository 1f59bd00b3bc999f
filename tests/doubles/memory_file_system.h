#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace verdanix::doubles {

/// An in-memory FileSystem for tests: directories, regular files (bytes and a read-only
/// flag), "other" entries such as FIFOs, hard and symbolic links.
/// Any single call can be made to refuse on demand, the files can be changed right before
/// any call, and every call is recorded so tests can assert on it.
///
/// Paths use "/" between components; "" and "." are the root, which is also the current
/// directory, so "/A" and "A" name the same entry. Handles start at 3.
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
    identity
  };

  /// A refusal made on demand. It applies to the nth call of `op` (from 1, counted since
  /// construction over all paths), or to every call when nth is 0; when `path` is set, only
  /// to calls naming that path (for read, write, close: the path the handle was opened with).
  struct Fault {
    /// Positional, so that {Op::write, 61, 3, "", 5} reads as "the 3rd write takes 5 bytes
    /// and then refuses with 61".
    Fault(Op op, FsStatus status, int nth = 0, std::string path = {}, std::size_t accepted = 0)
        : op(op), status(status), nth(nth), path(std::move(path)), accepted(accepted) {}

    Op op;
    FsStatus status = kFsOk;  ///< may stay kFsOk: a write that silently takes less
    int nth = 0;
    std::string path;
    std::size_t accepted = 0;  ///< write: bytes taken first; read: bytes delivered first
  };

  /// One call as it was made.
  struct Call {
    Op op;
    std::string path;  ///< as given, or the handle's path
    Access access = Access::read_only;
    Handle handle = -1;
    std::size_t size = 0;
    FsStatus status = kFsOk;
  };

  MemoryFileSystem();

  /// Adds a regular file, replacing whatever the path held; parent directories are made.
  void add_file(const std::string& path, std::string bytes, bool read_only = false);
  /// Adds a directory (and its parents).
  void add_directory(const std::string& path);
  /// Adds an entry that is neither a file nor a directory (a FIFO, a device).
  void add_other(const std::string& path);
  /// A second name for an existing entry: same identity, same bytes.
  void add_hard_link(const std::string& existing, const std::string& path);
  /// A symbolic link; a target that is missing makes it dangling.
  void add_symlink(const std::string& path, const std::string& target);
  void remove(const std::string& path);

  /// Queues a refusal; faults are checked in the order they were added.
  void add_fault(Fault fault);
  /// Runs the action right before the nth call of `op` (from 1) is carried out, as another
  /// process could.
  void before_call(Op op, int nth, std::function<void()> action);

  bool exists(const std::string& path) const;
  /// The bytes of the regular file the path leads to (empty when there is none).
  std::string file_bytes(const std::string& path) const;
  /// Handles opened and not yet closed.
  std::size_t open_count() const { return handles_.size(); }
  /// Every call made, in order.
  const std::vector<Call>& calls() const { return calls_; }
  /// The calls of one kind, in order.
  std::vector<Call> calls_of(Op op) const;
  /// The byte pieces handed to write, in order (including the refused ones' accepted part).
  const std::vector<std::string>& writes() const { return writes_; }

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

 private:
  enum class Kind { directory, regular, other, symlink };
  struct Node {
    Kind kind;
    std::string bytes;
    bool read_only = false;
    std::string target;  ///< of a symbolic link
    std::uint64_t inode = 0;
  };
  struct OpenHandle {
    std::shared_ptr<Node> node;
    std::string path;
    Access access;
    std::size_t position = 0;
  };
  using NodePtr = std::shared_ptr<Node>;

  static std::vector<std::string> components(const std::string& path);
  static std::string normal(const std::string& path);
  NodePtr make_node(Kind kind);
  void make_parents(const std::string& path);
  /// The link-free path that `path` leads to (it may be missing); 76 for a missing parent
  /// directory or too many links.
  FsStatus resolve(const std::string& path, int depth, std::string& real) const;
  /// The node the path leads to (null when missing), links followed.
  FsStatus follow(const std::string& path, NodePtr& node) const;
  /// Records the call; true when a fault applies, with its status and accepted count.
  bool faulted(Call call, FsStatus& status, std::size_t& accepted);
  /// Notes the status in the last recorded call and returns it.
  FsStatus done(FsStatus status);
  Handle open_handle(NodePtr node, const std::string& path, Access access);
  const OpenHandle* find(Handle handle) const;
  std::string path_of(Handle handle) const;
  /// The regular file a new listing gets at the path, or a refusal (a dangling link).
  FsStatus create_listing(const std::string& path, NodePtr& node);

  std::map<std::string, NodePtr> entries_;  ///< by normalised path; "" is the root
  std::map<Handle, OpenHandle> handles_;
  std::vector<Fault> faults_;
  std::map<std::pair<Op, int>, std::function<void()>> actions_;
  std::map<Op, int> counts_;
  std::vector<Call> calls_;
  std::vector<std::string> writes_;
  Handle next_handle_ = 3;
  std::uint64_t next_inode_ = 1;
};

}  // namespace verdanix::doubles
