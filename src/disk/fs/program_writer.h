#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "disk/fs/writable_disk.h"

namespace verdanix::disk {

/// How a program is put: what it may replace, and when it is put.
struct PutRules {
  bool replace = false;  ///< a file of the name on the disk already is replaced
  bool force = false;    ///< even when that file is locked (the new one stays locked)
  /// ProDOS: the date and time the entry keeps (the date word, then the minute and the
  /// hour), none when no clock tells them.
  std::optional<std::array<std::uint8_t, 4>> now;
};

/// What putting a program came to. The refusals the rules could lift are codes, worded by
/// the front end that knows its options; any other problem is told in `detail`.
struct PutResult {
  enum class Code {
    done,
    name_taken,  ///< a file of the name is there; `rules.replace` replaces it
    locked,      ///< that file is locked; `rules.force` replaces it, and keeps it locked
    other,       ///< `detail` says why
  };
  PutResult() = default;
  PutResult(std::string why)  // NOLINT(google-explicit-constructor): a problem, or none
      : code(why.empty() ? Code::done : Code::other), detail(std::move(why)) {}
  PutResult(const char* why) : PutResult(std::string(why)) {}  // NOLINT
  PutResult(Code code, std::string name) : code(code), detail(std::move(name)) {}
  bool done() const { return code == Code::done; }

  Code code = Code::done;
  std::string detail;  ///< the problem told, or for a code the file's name
};

/// Adds an Applesoft program to the disk in memory: DOS 3.3 as type A with its length
/// first, ProDOS as BAS ($FC, aux $0801) in the volume directory. A file of the name there
/// already is refused unless `rules.replace`, which frees it first (and a locked one unless
/// `rules.force`). Done, else why not (and then the bytes may be half changed: the caller
/// works on a copy).
PutResult put_program(WritableDisk disk, const std::string& name, std::string_view program,
                      const PutRules& rules);

}  // namespace verdanix::disk
