#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace verdanix::doubles {

/// How one run of the real program ended.
struct ProgramRun {
  int status = -1;             ///< exit status; -1 when it did not exit normally
  bool timed_out = false;      ///< killed at the time limit
  long peak_rss_kb = 0;        ///< the program's peak resident memory
  double seconds = 0;          ///< wall-clock time
  std::string standard_error;  ///< all the program wrote there
};

/// What to start and under which limits.
struct ProgramStart {
  std::string directory;                         ///< working directory of the run
  std::vector<std::string> arguments;            ///< after the program's name
  std::optional<std::uint64_t> file_size_limit;  ///< RLIMIT_FSIZE in bytes, when set
  int time_limit_ms = 5000;
};

/// Runs the built program headless (through run_headless): in a session of its own with no
/// controlling terminal, standard input and output on /dev/null. Killed at the time limit.
ProgramRun run_program(const ProgramStart& start);

/// A fresh directory under the system's temporary directory, removed with all it holds.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  /// Writes the bytes to the named file in the directory, replacing it.
  void write(const std::string& name, const std::string& bytes) const;
  /// The bytes of the named file; empty when it is missing.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  void remove(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace verdanix::doubles
