#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "disk/fs/program_writer.h"

namespace verdanix::disk {

/// Adds the program to the ProDOS volume directory as BAS ($FC, aux $0801) (`put_program`
/// has checked the name).
PutResult put_prodos(WritableDisk disk, const std::string& name, std::string_view program,
                     const PutRules& rules);

/// A date and time as a ProDOS entry keeps them: the date word (day, month and the year's
/// last two digits, in 5, 4 and 7 bits), then the minute and the hour.
std::array<std::uint8_t, 4> prodos_date_time(int year, int month, int day, int hour, int minute);

}  // namespace verdanix::disk
