#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verdanix {

// How the program reads a file name: pure rules, no file-system access, so they can be
// tested as tables and fuzzed.

/// A name cut into directory components and a last component.
struct NameParts {
  bool absolute = false;                 ///< the name began with "/" or "\"
  std::vector<std::string> directories;  ///< empty components left out
  std::string last;                      ///< empty when the name ends in a separator
};

/// A name as the file system is asked about it: its parts, and the directory they start
/// from ("" the current one, "/" the root; on a drive "C:." and "C:/").
struct PlacedName {
  NameParts parts;
  std::string start;
};

/// True for "/" and "\", which both separate directories.
bool is_separator(char byte);
/// Cuts the name at every "/" and "\".
NameParts split_name(std::string_view name);
/// The name as the existence test searches it: "*.*" appended when it ends in "/", "\"
/// or ":" (a directory or drive stands for every file in it).
std::string search_name(std::string_view name);
/// True when the name starts with a letter and ":" (a drive, which this machine lacks).
bool has_drive_prefix(std::string_view name);
/// Cuts the name as split_name does; with `drives`, a drive prefix is taken off first and
/// the parts start on that drive.
PlacedName place_name(std::string_view name, bool drives);
/// The part of an input name its listing name keeps: everything up to the first "." of the
/// last component, so that the listing lands beside the input ("./DEMO.BAS" keeps "./DEMO",
/// "old.disk/PROG.BAS" keeps "old.disk/PROG").
std::string_view listing_stem(std::string_view input_name);
/// True when the text holds "*" or "?".
bool has_wildcard(std::string_view text);
/// True when the name holds a NUL byte, so it names no file.
bool has_nul(std::string_view name);
/// Wildcard match ignoring ASCII case: "?" one character, "*" any run (dots included),
/// "*.*" every name, a pattern ending in "." only names without a dot.
bool matches_pattern(std::string_view pattern, std::string_view name);
/// True for a name starting with "." (hidden; "." and ".." included).
bool is_hidden_name(std::string_view name);
/// True when the two texts are equal ignoring ASCII letter case.
bool equal_ignoring_case(std::string_view a, std::string_view b);
/// The entry a component names: the exact entry when there is one, else the first entry in
/// byte order that equals it ignoring ASCII case; none when no entry does.
std::optional<std::string> resolve_component(std::string_view component,
                                             const std::vector<std::string>& entries);
/// The path of an entry inside a directory path ("" is the current directory).
std::string join_path(std::string_view directory, std::string_view entry);

}  // namespace verdanix
