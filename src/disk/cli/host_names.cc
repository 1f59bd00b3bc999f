#include "disk/cli/host_names.h"
#include "common/ascii.h"
#include "common/hex.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

namespace verdanix::disk {
namespace {

constexpr std::string_view kKeptPunctuation = " !#$&'()+,-.;=@[]^_`{}~";
constexpr std::array<std::string_view, 27> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM0", "COM1", "COM2",   "COM3",    "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT0", "LPT1",   "LPT2",    "LPT3",
    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$", "CLOCK$"};

bool kept(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  const bool alphanumeric = (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z') ||
                            (value >= '0' && value <= '9');
  return alphanumeric || (value != 0 && kKeptPunctuation.find(byte) != std::string_view::npos);
}

std::string escaped(char byte) {
  return "%" + hex_byte(static_cast<unsigned char>(byte));
}

bool is_device_name(std::string_view name) {
  // The system ignores blanks after a device name too ("NUL .BAS").
  std::string stem = ascii_lower(name.substr(0, name.find('.')));
  stem.erase(stem.find_last_not_of(' ') + 1);
  for (std::string_view device : kDeviceNames) {
    if (stem == ascii_lower(device)) {
      return true;
    }
  }
  return false;
}

bool blank_or_dot(char byte) {
  return byte == ' ' || byte == '.';
}

}  // namespace

std::string host_name(std::string_view apple_name) {
  if (apple_name.empty()) {
    return escaped(' ');
  }
  const bool device = is_device_name(apple_name);
  std::string name;
  for (std::size_t i = 0; i < apple_name.size(); ++i) {
    const char byte = apple_name[i];
    const bool escape = !kept(byte) || (i == 0 && (device || blank_or_dot(byte))) ||
                        (i + 1 == apple_name.size() && blank_or_dot(byte));
    const std::string piece = escape ? escaped(byte) : std::string(1, byte);
    if (name.size() + piece.size() > kLongestHostName) {
      break;
    }
    name += piece;
  }
  // A name cut short must not end in a blank or dot either (an escape ends in a digit).
  while (!name.empty() && blank_or_dot(name.back())) {
    const std::string piece = escaped(name.back());
    name.pop_back();
    if (name.size() + piece.size() <= kLongestHostName) {
      name += piece;
      break;
    }
  }
  return name;
}

std::vector<std::string> unique_host_names(const std::vector<std::string>& apple_names) {
  std::vector<std::string> names;
  names.reserve(apple_names.size());
  std::unordered_set<std::string> own_names;
  for (const std::string& apple_name : apple_names) {
    names.push_back(host_name(apple_name));
    own_names.insert(ascii_lower(names.back()));
  }
  std::unordered_set<std::string> given;
  // Per name, the suffix to try next: every smaller one is given or some file's own name
  // already, so each duplicate costs a step or two, not a count from 2 again.
  std::unordered_map<std::string, std::size_t> next_suffix;
  for (std::string& name : names) {
    const std::string folded = ascii_lower(name);
    if (given.insert(folded).second) {
      continue;
    }
    std::size_t& suffix = next_suffix.try_emplace(folded, 2).first->second;
    for (;; ++suffix) {
      std::string candidate = name + "~" + std::to_string(suffix);
      const std::string key = ascii_lower(candidate);
      if (own_names.count(key) == 0 && given.insert(key).second) {
        name = std::move(candidate);
        break;
      }
    }
    ++suffix;
  }
  return names;
}

}  // namespace verdanix::disk
