#include "files/failure_words.h"

#include "common/failure_text.h"
#include "common/shown_text.h"

namespace verdanix {
namespace {

constexpr std::string_view kProgram = "verdanix: ";

// What the step was doing, naming the file it worked on when it is not the input.
std::string step_words(int where, const RunNames& names) {
  const std::string listing = shown_host(names.listing);
  switch (where) {
    case place::kExists:
      return "cannot look for it";
    case place::kOpenInput:
      return "cannot open it";
    case place::kReadInput:
      return "cannot read it";
    case place::kCloseInput:
      return "cannot close it";
    case place::kOpenOutput:
    case place::kWriteText:
    case place::kWriteLineEnd:
      return "cannot write " + listing;
    case place::kCloseOutput:
      return "cannot close " + listing;
    default:
      return "";
  }
}

}  // namespace

std::string failure_words(const Failure& failure, const RunNames& names) {
  const std::string step = step_words(failure.place, names);
  if (step.empty() || names.input.empty()) {
    return "";
  }
  return std::string(kProgram) + shown_host(names.input) + ": " + step + ": " +
         failure_text(failure.number) + "\n";
}

std::string length_word_note(std::string_view image, const RunNames& names) {
  if (image.size() < 3) {
    return "";
  }
  const std::size_t word = static_cast<unsigned char>(image[0]) |
                           static_cast<std::size_t>(static_cast<unsigned char>(image[1])) << 8;
  if (word != image.size() - 2) {
    return "";
  }
  return std::string(kProgram) + shown_host(names.input) +
         ": begins with what looks like a DOS length word (" + std::to_string(word) +
         ", the bytes after it), which the listing reads as part of the program\n";
}

}  // namespace verdanix
