#pragma once

#include <string>

namespace verdanix {

/// What a failure number of a file operation means, in words a message can end with.
std::string failure_text(int number);

}  // namespace verdanix
