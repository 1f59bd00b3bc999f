#include "files/name_walk.h"

#include <algorithm>
#include <vector>

#include "common/failure.h"
#include "files/name_rules.h"

namespace verdanix {
namespace {

// The current directory is "" in a path but must be named to be listed.
std::string listable(const std::string& directory) {
  return directory.empty() ? "." : directory;
}

}  // namespace

void fail_on_refusal(FsStatus status, int where) {
  if (status != kFsOk) {
    fail(status, where);
  }
}

NameWalk::NameWalk(FileReading& file_system, int where)
    : file_system_(file_system), where_(where) {}

bool NameWalk::finds_ordinary_file(std::string_view name) {
  const Walked walked = walk_directories(name);
  if (has_wildcard(walked.last)) {
    return any_ordinary_file_matches(walked.directory, walked.last);
  }
  const std::optional<std::string> found = find_entry(walked.directory, walked.last);
  return found && is_ordinary_file(walked.directory, *found);
}

std::string NameWalk::path_to_open(std::string_view name) {
  const Walked walked = walk_directories(name);
  if (walked.last.empty()) {
    return join_path(walked.directory, "");
  }
  const std::optional<std::string> found = find_entry(walked.directory, walked.last);
  return join_path(walked.directory, found.value_or(walked.last));
}

NameWalk::Walked NameWalk::walk_directories(std::string_view name) {
  PlacedName placed = place_name(name, file_system_.has_drives());
  std::string directory = std::move(placed.start);
  for (const std::string& component : placed.parts.directories) {
    if (has_wildcard(component)) {
      fail(failure::kPathNotFound, where_);
    }
    const std::optional<std::string> found = find_entry(directory, component);
    if (!found) {
      fail(failure::kPathNotFound, where_);
    }
    directory = join_path(directory, *found);
  }
  return Walked{std::move(directory), std::move(placed.parts.last)};
}

std::optional<std::string> NameWalk::find_entry(const std::string& directory,
                                                const std::string& component) {
  if (component == "." || component == "..") {
    return component;
  }
  // Asking for the exact name first spares a listing and works in directories that may be
  // searched but not listed.
  EntryInfo info;
  fail_on_refusal(file_system_.inspect(join_path(directory, component), info), where_);
  if (info.kind != EntryKind::missing) {
    return component;
  }
  std::vector<std::string> names;
  fail_on_refusal(file_system_.list_directory(listable(directory), names), where_);
  return resolve_component(component, names);
}

bool NameWalk::any_ordinary_file_matches(const std::string& directory, const std::string& pattern) {
  std::vector<std::string> names;
  fail_on_refusal(file_system_.list_directory(listable(directory), names), where_);
  return std::any_of(names.begin(), names.end(), [&](const std::string& entry) {
    return matches_pattern(pattern, entry) && is_ordinary_file(directory, entry);
  });
}

bool NameWalk::is_ordinary_file(const std::string& directory, const std::string& entry) {
  if (is_hidden_name(entry)) {
    return false;
  }
  EntryInfo info;
  fail_on_refusal(file_system_.inspect(join_path(directory, entry), info), where_);
  return info.kind == EntryKind::regular;
}

}  // namespace verdanix
