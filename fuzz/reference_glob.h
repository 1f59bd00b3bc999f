#pragma once

// The fuzzers' plain matcher of "*" and "?" patterns, held to the fast ones the programs
// use: a table of which prefixes of the name the pattern so far matches, ASCII case
// ignored.
#include <cstdlib>
#include <string_view>
#include <vector>

namespace verdanix::fuzzing {

/// Ends the run as a crash, so the fuzzer keeps the input.
inline void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

inline char lower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

inline bool reference_glob(std::string_view pattern, std::string_view name) {
  // matched[j]: the pattern so far matches the first j characters of the name.
  std::vector<bool> matched(name.size() + 1, false);
  matched[0] = true;
  for (char p : pattern) {
    std::vector<bool> next(name.size() + 1, false);
    for (std::size_t j = 0; j <= name.size(); ++j) {
      if (p == '*') {
        next[j] = matched[j] || (j > 0 && next[j - 1]);
      } else if (j > 0 && matched[j - 1]) {
        next[j] = p == '?' || lower(p) == lower(name[j - 1]);
      }
    }
    matched = std::move(next);
  }
  return matched[name.size()];
}

}  // namespace verdanix::fuzzing
