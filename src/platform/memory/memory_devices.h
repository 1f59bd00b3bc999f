#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/process_exit.h"

namespace verdanix {

/// A command line of a given text.
class GivenCommandLine final : public CommandLine {
 public:
  explicit GivenCommandLine(std::string text) : text_(std::move(text)) {}
  std::string argument_text() const override { return text_; }

 private:
  std::string text_;
};

/// Thrown by UnwindingExit: the run ended with this status.
struct RunEnded {
  int status;
};

/// The end of a run where the process must go on (a page): it unwinds to the caller.
class UnwindingExit final : public ProcessExit {
 public:
  [[noreturn]] void exit(int status) override { throw RunEnded{status}; }
};

/// A clock that stands still: no run that uses it waits (its tone is silent anyway), and
/// it tells no local time.
class StillClock final : public Clock {
 public:
  std::int64_t now_ns() override { return 0; }
  void sleep_until_ns(std::int64_t /*deadline*/) override {}
};

}  // namespace verdanix
