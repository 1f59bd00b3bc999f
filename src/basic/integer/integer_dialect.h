#pragma once

#include "basic/dialect.h"

namespace verdanix {

/// Integer BASIC as a dialect: type I on DOS 3.3 and 3.2, INT on ProDOS; listed as the
/// machine's LIST lists it, into an `.ixl` file.
const Dialect& integer_dialect();

}  // namespace verdanix
