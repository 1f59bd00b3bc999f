#pragma once

namespace verdanix {

/// The end of the process. Abstract so tests can see the exit status instead of exiting.
class ProcessExit {
 public:
  virtual ~ProcessExit() = default;
  [[noreturn]] virtual void exit(int status) = 0;
};

}  // namespace verdanix
