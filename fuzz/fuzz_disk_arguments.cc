// Any command line through verdanix-disk's argument parser, and any pattern and name through
// its matcher. The input is split at byte 0x00 into words; words that end in '!' stand for
// names the host has. The first two words are also a pattern and a name for the matcher,
// held to a plain table-driven one. A fault shows as a crash, a sanitizer report, a
// time-out (patterns of many stars) or a broken property.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/wildcard.h"
#include "disk/cli/arguments.h"
#include "reference_glob.h"

namespace verdanix {
namespace {

using fuzzing::reference_glob;
using fuzzing::require;

std::vector<std::string> words_of(std::string_view input) {
  std::vector<std::string> words;
  for (std::size_t start = 0; start <= input.size() && words.size() < 64;) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    words.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace
}  // namespace verdanix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace verdanix;
  const std::vector<std::string> words =
      words_of(std::string_view(reinterpret_cast<const char*>(data), size));
  if (words.size() >= 2 && words[0].size() <= 64 && words[1].size() <= 256) {
    require(wildcard_match(words[0], words[1]) == reference_glob(words[0], words[1]));
  }
  std::string error;
  std::vector<std::string> notes;
  const auto host_has = [](const std::string& word) { return !word.empty() && word.back() == '!'; };
  const auto request = disk::parse_arguments(words, host_has, error, notes);
  if (!request) {
    require(!error.empty());
    return 0;
  }
  require(error.empty() && !request->images.empty());
  require(request->command != disk::Command::list || request->names.size() == 1);
  require(request->command != disk::Command::catalog || request->names.empty());
  return 0;
}
