#pragma once

#include <span>
#include <string>

#include "platform/command_line.h"

namespace verdanix {

/// The words joined with one blank between each two, each word unchanged.
std::string join_words(std::span<const char* const> words);

/// The command line as POSIX hands it over: the words after the program's name.
class PosixCommandLine final : public CommandLine {
 public:
  /// Keeps argv[1] to argv[argc - 1], joined with one blank each.
  PosixCommandLine(int argc, const char* const* argv);
  std::string argument_text() const override { return text_; }

 private:
  std::string text_;
};

/// Ends the process: the terminal is put back first (modes and cursor), then exit(3).
class PosixExit final : public ProcessExit {
 public:
  [[noreturn]] void exit(int status) override;
};

}  // namespace verdanix
