#pragma once

#include <string>
#include <string_view>

namespace verdanix {

/// The command line. Abstract so tests can hand in any argument text.
class CommandLine {
 public:
  virtual ~CommandLine() = default;
  /// The raw text after the program's name, as this platform forms it (on POSIX the
  /// words joined with one blank each). Leading blanks are not removed here.
  virtual std::string argument_text() const = 0;
};

/// A standard stream of the process. verdanix writes only its usage and version texts to
/// standard output (everything a run shows goes to the screen); verdanix-disk writes its
/// results and messages to standard output and standard error.
class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  virtual void write(std::string_view text) = 0;
};

}  // namespace verdanix
