#include "files/name_rules.h"

#include "common/ascii.h"
#include "common/wildcard.h"

namespace verdanix {
bool is_separator(char byte) {
  return byte == '/' || byte == '\\';
}

NameParts split_name(std::string_view name) {
  NameParts parts;
  parts.absolute = !name.empty() && is_separator(name.front());
  std::string current;
  for (char byte : name) {
    if (!is_separator(byte)) {
      current.push_back(byte);
    } else if (!current.empty()) {
      parts.directories.push_back(std::move(current));
      current.clear();
    }
  }
  parts.last = std::move(current);
  return parts;
}

std::string search_name(std::string_view name) {
  std::string text(name);
  if (!text.empty() && (is_separator(text.back()) || text.back() == ':')) {
    text += "*.*";
  }
  return text;
}

bool has_drive_prefix(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') {
    return false;
  }
  const char first = ascii_lower(name[0]);
  return first >= 'a' && first <= 'z';
}

PlacedName place_name(std::string_view name, bool drives) {
  PlacedName placed;
  if (drives && has_drive_prefix(name)) {
    placed.start.assign(name.substr(0, 2));
    name.remove_prefix(2);
  }
  const bool on_drive = !placed.start.empty();
  placed.parts = split_name(name);
  if (placed.parts.absolute) {
    placed.start += '/';
  } else if (on_drive) {
    placed.start += '.';  // the drive's current directory, which "C:" alone would not name
  }
  return placed;
}

std::string_view listing_stem(std::string_view input_name) {
  // A drive prefix ("C:") holds no ".", so it needs no place of its own here.
  const std::size_t last_separator = input_name.find_last_of("/\\");
  const std::size_t last_start = last_separator == std::string_view::npos ? 0 : last_separator + 1;
  return input_name.substr(0, input_name.find('.', last_start));
}

bool has_wildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool has_nul(std::string_view name) {
  return name.find('\0') != std::string_view::npos;
}

bool matches_pattern(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") {
    return true;
  }
  if (!pattern.empty() && pattern.back() == '.') {
    return name.find('.') == std::string_view::npos &&
           wildcard_match(pattern.substr(0, pattern.size() - 1), name);
  }
  return wildcard_match(pattern, name);
}

bool is_hidden_name(std::string_view name) {
  return !name.empty() && name.front() == '.';
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> resolve_component(std::string_view component,
                                             const std::vector<std::string>& entries) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    if (entry == component) {
      return entry;
    }
    // std::string compares bytes as unsigned values, which is the byte order wanted here.
    if (equal_ignoring_case(entry, component) && (best == nullptr || entry < *best)) {
      best = &entry;
    }
  }
  if (best == nullptr) {
    return std::nullopt;
  }
  return *best;
}

std::string join_path(std::string_view directory, std::string_view entry) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') {
    path.push_back('/');
  }
  path += entry;
  return path;
}

}  // namespace verdanix
