#pragma once

#include <string>
#include <utility>

namespace verdanix {

/// The end of the process. Abstract so tests can see the exit status instead of exiting.
class ProcessExit {
 public:
  virtual ~ProcessExit() = default;
  [[noreturn]] virtual void exit(int status) = 0;
  /// Lines for standard error (each ending in LF) written as the process ends, once the
  /// screen is given back: what a failure number means, in words.
  void tell_at_exit(std::string lines) { told_at_exit_ = std::move(lines); }
  const std::string& told_at_exit() const { return told_at_exit_; }

 private:
  std::string told_at_exit_;
};

}  // namespace verdanix
