#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_store.h"

namespace verdanix {

/// The text the program writes to standard output instead of a run: its usage when the
/// argument text is exactly "--help" or "-h", its version when it is "--version", and
/// only when no file of that name exists (an existing one is translated as usual).
std::optional<std::string> information_asked(std::string_view argument_text, FileStore& files);

}  // namespace verdanix
