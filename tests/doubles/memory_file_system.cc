#include "doubles/memory_file_system.h"

#include <algorithm>
#include <iterator>

namespace verdanix::doubles {

std::vector<MemoryFileSystem::Call> MemoryFileSystem::calls_of(Op op) const {
  std::vector<Call> found;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(found),
               [op](const Call& call) { return call.op == op; });
  return found;
}

std::optional<FsStatus> MemoryFileSystem::refusal(Op op, const std::string& path, std::size_t size,
                                                  std::size_t* accepted) {
  const int nth = ++counts_[op];
  calls_.push_back(Call{.op = op, .path = path, .size = size, .status = kFsOk, .written = {}});
  for (const Fault& fault : faults_) {
    if (fault.op == op && (fault.nth == 0 || fault.nth == nth) &&
        (fault.path.empty() || normal(fault.path) == normal(path))) {
      if (accepted != nullptr) {
        *accepted = std::min(*accepted, fault.accepted);
      }
      return outcome(fault.status);
    }
  }
  return std::nullopt;
}

FsStatus MemoryFileSystem::outcome(FsStatus status) {
  calls_.back().status = status;
  return status;
}

}  // namespace verdanix::doubles
