// Any file name through the name rules: the listing name, wildcard matching, splitting and
// case-blind resolution against a small fixed directory listing. The input is cut at its
// first byte 0x01 into a pattern and a name for the matching checks; the whole input is the
// name everywhere else. A fault shows as a crash, a sanitizer report, or a broken property.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "files/name_rules.h"
#include "reference_glob.h"
#include "translate/translation_run.h"

namespace verdanix {
namespace {

using fuzzing::reference_glob;
using fuzzing::require;

bool reference_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") {
    return true;
  }
  if (!pattern.empty() && pattern.back() == '.') {
    return name.find('.') == std::string_view::npos &&
           reference_glob(pattern.substr(0, pattern.size() - 1), name);
  }
  return reference_glob(pattern, name);
}

void check_listing_name(std::string_view name) {
  try {
    const std::string listing(derive_listing_name(ByteText(name)).view());
    require(listing.size() >= 4 && listing.ends_with(".axl"));
    const std::string_view stem = std::string_view(listing).substr(0, listing.size() - 4);
    const std::size_t separator = name.find_last_of("/\\");
    const std::size_t last_start = separator == std::string_view::npos ? 0 : separator + 1;
    // The stem keeps the whole directory part and the last component up to its first ".".
    require(stem.size() >= last_start);
    require(stem.substr(last_start).find('.') == std::string_view::npos);
    require(name.substr(0, stem.size()) == stem);
    require(stem.size() == name.size() || name[stem.size()] == '.');
  } catch (const Failure& failure) {
    // Only a name so long that ".axl" does not fit behind its stem.
    require(failure.number == failure::kTooLong && failure.place == place::kListingName);
    require(listing_stem(name).size() + 4 > ByteText::kMaxLength);
  }
}

void check_matching(std::string_view pattern, std::string_view name) {
  require(matches_pattern("*", name) && matches_pattern("*.*", name));
  const bool matched = matches_pattern(pattern, name);
  if (pattern.size() <= 64 && name.size() <= 64) {
    require(matched == reference_match(pattern, name));
  }
  if (!has_wildcard(name) && !name.ends_with('.')) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char byte) { return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte; });
    require(matches_pattern(upper, name) && matches_pattern(name, upper));
  }
  // Widening a pattern with "*" keeps every match ("*.*" and a final "." are special).
  if (matched && !pattern.ends_with('.') && pattern != "*.*") {
    require(matches_pattern(std::string(pattern) + "*", name));
    require(matches_pattern("*" + std::string(pattern), name));
  }
}

void check_split(std::string_view name) {
  const NameParts parts = split_name(name);
  require(parts.absolute == (!name.empty() && is_separator(name.front())));
  std::string joined;
  for (const std::string& directory : parts.directories) {
    require(!directory.empty() && std::none_of(directory.begin(), directory.end(), is_separator));
    joined += directory;
  }
  require(std::none_of(parts.last.begin(), parts.last.end(), is_separator));
  require(parts.last.empty() == (name.empty() || is_separator(name.back())));
  joined += parts.last;
  std::string without_separators(name);
  std::erase_if(without_separators, is_separator);
  require(joined == without_separators);
  const std::string searched = search_name(name);
  const bool names_a_place = !name.empty() && (is_separator(name.back()) || name.back() == ':');
  require(searched == (names_a_place ? std::string(name) + "*.*" : std::string(name)));
}

bool same_parts(const NameParts& a, const NameParts& b) {
  return a.absolute == b.absolute && a.directories == b.directories && a.last == b.last;
}

// With and without drives: a drive is taken off the front, and the rest splits as ever.
void check_placing(std::string_view name) {
  const PlacedName plain = place_name(name, false);
  require(same_parts(plain.parts, split_name(name)));
  require(plain.start == (plain.parts.absolute ? "/" : ""));
  const PlacedName on_drive = place_name(name, true);
  if (!has_drive_prefix(name)) {
    require(same_parts(on_drive.parts, plain.parts) && on_drive.start == plain.start);
    return;
  }
  const std::string_view rest = name.substr(2);
  require(same_parts(on_drive.parts, split_name(rest)));
  require(on_drive.start == std::string(name.substr(0, 2)) + (on_drive.parts.absolute ? "/" : "."));
}

// Against the fixed listing, and against it with the name itself added.
void check_resolution(std::string_view name) {
  std::vector<std::string> entries = {"PROG.BAS", "prog.bas", "Prog.Bas", "DEMO.BAS", "a",
                                      "A",        ".hidden",  "x.axl",    "X.AXL",    ""};
  for (int round = 0; round < 2; ++round) {
    const std::optional<std::string> found = resolve_component(name, entries);
    const bool exact = std::find(entries.begin(), entries.end(), name) != entries.end();
    const bool by_case = std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
      return equal_ignoring_case(entry, name);
    });
    require(found.has_value() == by_case);
    if (found) {
      require(equal_ignoring_case(*found, name));
      require(!exact || *found == name);
      require(std::find(entries.begin(), entries.end(), *found) != entries.end());
    }
    entries.emplace_back(name);
  }
}

}  // namespace
}  // namespace verdanix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace verdanix;
  if (size > ByteText::kMaxLength) {
    return -1;
  }
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\x01');
  const std::string_view pattern = input.substr(0, cut);
  const std::string_view name = cut == std::string_view::npos ? input : input.substr(cut + 1);
  check_listing_name(input);
  check_matching(pattern, name);
  check_split(input);
  check_placing(input);
  check_resolution(input);
  has_drive_prefix(input);
  has_nul(input);
  is_hidden_name(input);
  return 0;
}
