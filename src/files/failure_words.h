#pragma once

#include <string>

#include "common/failure.h"

namespace verdanix {

/// The files of a run, as far as they are known when it fails (empty: not yet).
struct RunNames {
  std::string input;
  std::string listing;
};

/// For a failure of a step on a file, the line that says which file and why in words
/// ("verdanix: GAME.BAS: cannot write GAME.axl: access denied ...", LF at its end); empty
/// for a failure that concerns no file.
std::string failure_words(const Failure& failure, const RunNames& names);

/// For a program image that begins as DOS saves a program, with the length of the bytes
/// after it, the note that says so; empty otherwise.
std::string length_word_note(std::string_view image, const RunNames& names);

}  // namespace verdanix
