#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_reading.h"

namespace verdanix {

/// Throws a file system's refusal as a Failure at the place; nothing for kFsOk.
void fail_on_refusal(FsStatus status, int where);

/// The one walk of a name over the directories it names, and the only part of the file
/// services that asks the file system about a name. From where the name starts, each
/// directory component is found exactly, else ignoring case; then the last component is
/// looked up in the directory found. How a name is read is left to the pure name rules.
/// Every refusal is a Failure at the place the walk was made for.
class NameWalk {
 public:
  NameWalk(FileReading& file_system, int where);

  /// True when an ordinary file that is not hidden matches the name's last component,
  /// which may hold wildcards; false when none does.
  bool finds_ordinary_file(std::string_view name);
  /// The path a name to open leads to; a last component that matches nothing stays as
  /// given, and "DIR/" stays a directory name.
  std::string path_to_open(std::string_view name);

 private:
  /// The directory a name's directory part leads to, and its last component.
  struct Walked {
    std::string directory;
    std::string last;
  };

  /// 76 for a directory component that is missing or holds a wildcard.
  Walked walk_directories(std::string_view name);
  /// The entry a component names in a directory: exact, else by case; none when absent.
  std::optional<std::string> find_entry(const std::string& directory, const std::string& component);
  bool any_ordinary_file_matches(const std::string& directory, const std::string& pattern);
  bool is_ordinary_file(const std::string& directory, const std::string& entry);

  FileReading& file_system_;
  int where_;
};

}  // namespace verdanix
