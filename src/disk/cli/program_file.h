#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"

namespace verdanix::disk {

/// What a FILE given to put holds as a program, or why it holds none.
struct FileProgram {
  std::string program;
  std::vector<std::string> warnings;  ///< "line N: ..." from reading a text
  std::string why;                    ///< empty when `program` was made
};

/// A program image (bytes holding a NUL, as no text does) when its line links hold, else
/// refused with the reason (an Integer BASIC program image as one); a text tokenised (tokenise's
/// rules, lossless escapes read back).
FileProgram program_from_file(std::string bytes);

/// Why a put or tokenise of an Integer BASIC program stops: it makes Applesoft only.
inline constexpr std::string_view kIntegerRefusal =
    "an Integer BASIC program, which put and tokenise do not make (they make Applesoft)";

/// The refusal of a FILE or TEXT whose name says it is an Integer BASIC listing (.ixl),
/// which tokenising as Applesoft would turn into another program; "" for any other name.
std::string integer_listing_refusal(std::string_view path);

/// A text tokenised, as tokenise and put both read one: the image, the warnings, or why
/// it holds no program ("line N: ...").
FileProgram program_of_text(std::string_view text);

/// Writes each of the file's warnings to `err`, said of the host file `path`.
void tell_warnings(StandardOutput& err, const std::string& path, const FileProgram& file);

/// What putting `program` over `old_program` would lose that the user may never have seen:
/// bytes a plain listing cannot show (control bytes, keyword bytes in a string, REM or
/// DATA) that the new line of the same number lacks, and bytes after the old program's end
/// (when not all zero) that the new one does not hold. "" for nothing; else the reason,
/// naming lines and bytes. A line number the new program leaves out was deleted on purpose
/// and is no loss here.
std::string what_replacing_drops(std::string_view old_program, std::string_view program);

/// Why replacing the program `name` (in capitals) on the disk `image` by `program` would lose
/// what the old file holds: an Integer BASIC program an Applesoft one would replace, or what
/// `what_replacing_drops` tells of an Applesoft one. "" when nothing is lost or there is no
/// such program to read.
std::string replacing_loses(const std::string& image, const std::string& name,
                            std::string_view program);

}  // namespace verdanix::disk
