#pragma once

#include "basic/dialect.h"

namespace verdanix {

/// Applesoft as a dialect: type A on DOS 3.3, BAS on ProDOS; listed and reported on with
/// the keyword table and the line decoder.
const Dialect& applesoft_dialect();

/// The check the file systems weigh a reading by (a ProgramCheck): an Applesoft program's
/// line links hold; a program of any other dialect does not count.
bool applesoft_program_holds(BasicDialect dialect, std::string_view program);

}  // namespace verdanix
