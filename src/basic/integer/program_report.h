#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace verdanix::integer_basic {

/// Lines that share one kind of damage: how many, and the numbers of the first few.
struct LineNote {
  static constexpr std::size_t kFirstKept = 5;
  std::size_t count = 0;
  std::vector<std::uint16_t> first;  ///< at most kFirstKept, in program order

  void add(std::uint16_t number);
  bool any() const { return count > 0; }
};

/// What a collector wants to know of an Integer BASIC program before trusting its
/// listing. Damage is told here; the listing still shows what the walk finds.
struct ProgramReport {
  std::size_t lines = 0;  ///< the lines listed, a cut one included
  /// The bytes from a zero length byte on: they end the program and are never listed.
  std::size_t bytes_after_end = 0;
  /// The program ends inside its last line, before the $01: listed as far as it goes.
  bool cut_line = false;
  bool cut_line_has_number = false;  ///< false when the cut falls inside the line's header
  std::uint16_t cut_line_number = 0;
  LineNote length_misses;    ///< length bytes that do not lead to the line's $01
  LineNote out_of_order;     ///< a number not above the one before
  LineNote above_32767;      ///< a number the machine would not take typed
  LineNote direct_commands;  ///< lines holding a direct-command token (HIMEM:, RUN, ...)
};

/// Walks the program's lines as LIST does and tells what it finds.
ProgramReport report_on(std::string_view program);

/// A DOS 3.3 or 3.2 type I file's program: the length word first, then the program.
struct DosProgram {
  std::string_view program;  ///< what the file holds of it, at most the length word's count
  std::size_t claimed = 0;   ///< the length word's count (0 when the file lacks the word)
  /// The length word claims more than the file holds (or the file is too short to hold the
  /// word): the program is what there is.
  bool short_of_claim = false;
};

/// The program inside a type I file's data; sector slack after it is left out.
DosProgram dos_program(std::string_view file_data);

}  // namespace verdanix::integer_basic
