#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory/memory_file_system.h"

namespace verdanix::doubles {

/// The in-memory file system with the refusals real files cannot give on demand: any call
/// refused at its nth time, and a log of every call. What real files in a temporary folder
/// test well (links, permissions, the race of a name swapped) is left to them.
class MemoryFileSystem : public InMemoryFileSystem {
 public:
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
    std::string path;  ///< as given, or the handle's path; a scratch file's is "(scratch)"
    std::size_t size = 0;
    FsStatus status = kFsOk;
    std::string written;  ///< the bytes a write took
  };

  void add_fault(Fault fault) { faults_.push_back(std::move(fault)); }
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> calls_of(Op op) const;

 protected:
  /// Logs the call; the status of the fault that applies, if one does, with the bytes it
  /// lets through in `accepted`.
  std::optional<FsStatus> refusal(Op op, const std::string& path, std::size_t size,
                                  std::size_t* accepted) override;
  /// Notes the outcome in the call last logged.
  FsStatus outcome(FsStatus status) override;
  void took(std::string_view bytes) override { calls_.back().written = bytes; }

 private:
  std::vector<Fault> faults_;
  std::map<Op, int> counts_;
  std::vector<Call> calls_;
};

}  // namespace verdanix::doubles
