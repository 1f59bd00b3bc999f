#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

/// Adds an Applesoft program to the disk in memory: DOS 3.3 as type A with its length
/// first, ProDOS as BAS ($FC, aux $0801) in the volume directory. A file of the name there
/// already is refused unless `rules.replace`, which frees it first (and a locked one unless
/// `rules.force`). Empty when done, else why not (and then the bytes may be half changed:
/// the caller works on a copy).
std::string put_program(WritableDisk disk, const std::string& name, std::string_view program,
                        const PutRules& rules);

}  // namespace verdanix::disk
