#pragma once

#include <string_view>

namespace verdanix {

/// Whether `name` matches `pattern`: "*" any run of characters (dots included), "?" any
/// one, ASCII case ignored. The cost stays at pattern length times name length.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace verdanix
