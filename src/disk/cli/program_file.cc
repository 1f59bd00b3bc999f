#include "disk/cli/program_file.h"

#include <array>
#include <map>

#include "basic/applesoft/applesoft_dialect.h"
#include "basic/applesoft/line_links.h"
#include "basic/applesoft/listing.h"
#include "basic/applesoft/program_text.h"
#include "basic/applesoft/tokeniser.h"
#include "basic/integer/integer_dialect.h"
#include "basic/integer/listing.h"
#include "common/ascii.h"
#include "common/shown_text.h"
#include "disk/cli/arguments.h"
#include "disk/fs/disk_image.h"
#include "disk/image/byte_source.h"

namespace verdanix::disk {
namespace {

constexpr unsigned char kLastDroppedControl = 30;  // 1 to 30 the listing leaves out
constexpr unsigned char kFirstKeywordCode = 0x80;

// Of each byte value, how many of a line's bytes the plain listing cannot give back.
using UnseenCounts = std::array<std::size_t, 256>;

UnseenCounts unseen_bytes(std::string_view statement) {
  UnseenCounts counts{};
  StatementState state;
  for (char stored : statement) {
    const auto byte = static_cast<unsigned char>(stored);
    if ((byte >= 1 && byte <= kLastDroppedControl) ||
        (byte >= kFirstKeywordCode && !state.in_code())) {
      ++counts[byte];
    }
    state.after(byte);
  }
  return counts;
}

// Each line number's unseen bytes, repeated lines of a number together.
std::map<std::uint32_t, UnseenCounts> unseen_by_line(std::string_view program) {
  std::map<std::uint32_t, UnseenCounts> lines;
  for (const ProgramLine& line : program_lines(program)) {
    const UnseenCounts counts = unseen_bytes(line.statement);
    UnseenCounts& total = lines[line.number];
    for (std::size_t value = 0; value < counts.size(); ++value) {
      total[value] += counts[value];
    }
  }
  return lines;
}

std::string line_list(const std::vector<std::uint32_t>& numbers) {
  std::string text;
  for (std::size_t index = 0; index < numbers.size(); ++index) {
    text += (index == 0                    ? ""
             : index + 1 == numbers.size() ? " and "
                                           : ", ") +
            std::to_string(numbers[index]);
  }
  return text;
}

std::string plural(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

FileProgram program_from_file(std::string bytes) {
  FileProgram file;
  if (bytes.find('\0') != std::string::npos) {
    if (!line_links_hold(bytes) && integer_dialect().plausible(bytes)) {
      file.why = kIntegerRefusal;
      return file;
    }
    if (const std::string problem = line_links_problem(bytes); !problem.empty()) {
      file.why = "it holds a 0 byte, so it is no text, but no program image either: " + problem;
      return file;
    }
    file.program = std::move(bytes);
    return file;
  }
  return program_of_text(bytes);
}

std::string integer_listing_refusal(std::string_view path) {
  const std::string_view extension = integer_basic::kListingExtension;
  const bool ixl = path.size() >= extension.size() &&
                   ascii_lower(path.substr(path.size() - extension.size())) == extension;
  return ixl ? "an Integer BASIC listing (" + std::string(extension) +
                   "): " + std::string(kIntegerRefusal)
             : "";
}

FileProgram program_of_text(std::string_view text) {
  TokenisedProgram tokenised = tokenise(text);
  FileProgram file;
  file.warnings = std::move(tokenised.warnings);
  if (!tokenised.error.empty()) {
    file.why = "line " + std::to_string(tokenised.error_row) + ": " + tokenised.error;
    if (tokenised.past_read_limit != 0) {
      file.why += ", more than the " + std::to_string(kReadLimit) + " verdanix reads";
    }
    return file;
  }
  file.program = std::move(tokenised.image);
  return file;
}

void tell_warnings(StandardOutput& err, const std::string& path, const FileProgram& file) {
  for (const std::string& warning : file.warnings) {
    err.write(std::string(kProgramName) + ": " + shown_host(path) + ": " + shown_host(warning) +
              "\n");
  }
}

std::string what_replacing_drops(std::string_view old_program, std::string_view program) {
  const std::map<std::uint32_t, UnseenCounts> old_lines = unseen_by_line(old_program);
  const std::map<std::uint32_t, UnseenCounts> new_lines = unseen_by_line(program);
  std::vector<std::uint32_t> numbers;
  std::size_t lost = 0;
  for (const auto& [number, old_counts] : old_lines) {
    const auto kept = new_lines.find(number);
    if (kept == new_lines.end()) {
      continue;
    }
    std::size_t lost_here = 0;
    for (std::size_t value = 0; value < old_counts.size(); ++value) {
      lost_here += old_counts[value] - std::min(old_counts[value], kept->second[value]);
    }
    if (lost_here > 0) {
      numbers.push_back(number);
      lost += lost_here;
    }
  }
  const std::string_view old_after = old_program.substr(program_end(old_program));
  // Zero bytes after the end hold nothing to lose (a save may leave some); anything else
  // there, such as machine code, is kept only by a program that keeps it too.
  const bool after_lost = old_after.find_first_not_of('\0') != std::string_view::npos &&
                          old_after != program.substr(program_end(program));
  if (lost == 0 && !after_lost) {
    return "";
  }
  std::string what;
  if (lost > 0) {
    what = plural(lost, "byte") + " of line" + (numbers.size() == 1 ? " " : "s ") +
           line_list(numbers) +
           " that a plain listing cannot show (control bytes, keyword bytes in a string, "
           "REM or DATA)";
  }
  if (after_lost) {
    what += std::string(lost > 0 ? ", and " : "") + "the " + plural(old_after.size(), "byte") +
            " after the program's end";
  }
  return "replacing it would drop " + what +
         (lost > 0 ? "; list it with --lossless to keep the lines' bytes, or put it with --force"
                   : "; put it with --force to drop them");
}

std::string replacing_loses(const std::string& image, const std::string& name,
                            std::string_view program) {
  MemoryByteSource source(image);
  ImageProblem why;
  const std::unique_ptr<DiskImage> disk = DiskImage::open(source, "", why, applesoft_program_holds);
  if (!disk) {
    return "";
  }
  for (const CatalogEntry& entry : disk->volume().read_catalog().entries) {
    if (entry.dialect == BasicDialect::none || ascii_upper(entry.name) != name) {
      continue;
    }
    const ProgramBytes old = disk->volume().read_program(entry);
    if (!old.problem.empty()) {
      return "";
    }
    return entry.dialect == BasicDialect::integer
               ? "the disk's file of that name is an Integer BASIC program, which an Applesoft "
                 "one would replace (--force replaces it)"
               : what_replacing_drops(old.bytes, program);
  }
  return "";
}

}  // namespace verdanix::disk
