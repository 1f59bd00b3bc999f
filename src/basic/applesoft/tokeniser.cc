#include "basic/applesoft/tokeniser.h"

#include <map>
#include <optional>
#include <utility>

#include "basic/applesoft/listing.h"
#include "basic/applesoft/program_text.h"
#include "common/ascii.h"

namespace verdanix {
namespace {

constexpr std::uint32_t kHighestLine = 65535;
constexpr std::uint32_t kHighestTypedLine = 63999;
constexpr std::size_t kLongestTypedLine = 239;
constexpr std::uint32_t kProgramStart = 0x0801;
constexpr int kFirstCode = 0x80;
constexpr int kCodes = 128;
constexpr unsigned char kPrintCode = 0xBA;
constexpr unsigned char kAtCode = 0xC5;
constexpr unsigned char kAtnCode = 0xE1;
constexpr unsigned char kFirstUnusedCode = 0xEB;  // 235 to 255 name no keyword

struct Keyword {
  std::string text;  ///< as the listing shows it, blanks and all
  std::string name;  ///< as it is typed: the text without its blanks
  unsigned char code;
};

const std::vector<Keyword>& keywords() {
  static const std::vector<Keyword> all = [] {
    std::vector<Keyword> list;
    for (int code = kFirstCode; code < kFirstCode + kCodes; ++code) {
      const std::string text(keyword_table().text(static_cast<std::uint8_t>(code)));
      list.push_back({text, typed_name(text), static_cast<unsigned char>(code)});
    }
    return list;
  }();
  return all;
}

std::vector<std::string_view> rows_of(std::string_view text) {
  std::vector<std::string_view> rows;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view row = text.substr(start, end - start);
    if (!row.empty() && row.back() == '\r') {
      row.remove_suffix(1);
    }
    rows.push_back(row);
    start = end + 1;
  }
  return rows;
}

bool digit(char byte) {
  return byte >= '0' && byte <= '9';
}

// " 10 ..." as a listing writes every row.
bool listing_row(std::string_view row) {
  if (row.size() < 3 || row[0] != ' ' || !digit(row[1])) {
    return false;
  }
  std::size_t at = 1;
  while (at < row.size() && digit(row[at])) {
    ++at;
  }
  return at < row.size() && row[at] == ' ';
}

bool blank_row(std::string_view row) {
  return row.find_first_not_of(" \t") == std::string_view::npos;
}

// How many bytes of the line from `at` spell `form`: exactly (a listing) or in capitals,
// blanks between its letters passed over (typed, as Applesoft reads it); 0 for none.
std::size_t spelled(std::string_view line, std::size_t at, const std::string& form, bool listing) {
  std::size_t taken = 0;
  for (char wanted : form) {
    while (!listing && at + taken < line.size() && line[at + taken] == ' ' && taken > 0) {
      ++taken;
    }
    if (at + taken >= line.size() ||
        (listing ? line[at + taken] : ascii_upper(line[at + taken])) != wanted) {
      return 0;
    }
    ++taken;
  }
  return taken;
}

struct Match {
  const Keyword* keyword = nullptr;
  std::size_t length = 0;  ///< bytes of the line it takes
};

// The longest keyword whose text (a listing) or name (typed) starts at `at`.
Match keyword_at(std::string_view line, std::size_t at, bool listing) {
  Match best;
  if (listing && line[at] != ' ') {
    return best;  // every keyword's text starts with a blank
  }
  for (const Keyword& keyword : keywords()) {
    const std::string& form = listing ? keyword.text : keyword.name;
    if (form.empty() ||
        (best.keyword != nullptr &&
         form.size() <= (listing ? best.keyword->text : best.keyword->name).size())) {
      continue;
    }
    if (const std::size_t length = spelled(line, at, form, listing); length > 0) {
      best = {&keyword, length};
    }
  }
  return best;
}

// Typed AT: Applesoft looks at the very next byte, a blank not passed over: N makes it ATN,
// O makes it A and then TO (no keyword here), anything else leaves AT.
Match at_or_atn(std::string_view line, std::size_t at) {
  const std::size_t length = spelled(line, at, "AT", false);
  const char next = at + length < line.size() ? ascii_upper(line[at + length]) : '\0';
  if (next == 'O') {
    return {};
  }
  const Keyword& keyword = keywords()[(next == 'N' ? kAtnCode : kAtCode) - kFirstCode];
  return {&keyword, length + (next == 'N' ? 1 : 0)};
}

// A statement read: its bytes, and whether code holds what only typed text holds.
struct Crunched {
  std::string stored;
  bool typed_only = false;  ///< listing: a keyword, blank, lower case or ? stored as letters
};

// Whether literal characters in code hold what no listing keeps there: a listing shows
// every keyword with its spacing and stores no blank, lower-case letter or ? in code, where
// the machine would have made them tokens or dropped them.
bool only_typed_text_holds(std::string_view run) {
  if (run.find_first_of(" ?abcdefghijklmnopqrstuvwxyz") != std::string_view::npos) {
    return true;
  }
  for (const Keyword& keyword : keywords()) {
    if (keyword.code < kFirstUnusedCode && run.find(keyword.name) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The statement bytes of one line, after its number. A lossless escape stands for its
// byte anywhere; a character outside 0-127 that is none was refused before.
Crunched crunch(std::string_view line, bool listing) {
  Crunched result;
  StatementState state;
  std::string run;  // literal characters in code since the last token, escape or quote
  const auto push = [&](unsigned char byte) {
    result.stored.push_back(static_cast<char>(byte));
    state.after(byte);
  };
  const auto end_run = [&] {
    result.typed_only = result.typed_only || (listing && only_typed_text_holds(run));
    run.clear();
  };
  for (std::size_t at = 0; at < line.size();) {
    const char byte = line[at];
    if (beyond_ascii(byte)) {
      const TextCharacter character = read_text_character(line, at);
      end_run();
      push(character.byte);
      at += character.length;
      continue;
    }
    if (!state.in_code() || byte == '"') {
      end_run();
      push(static_cast<unsigned char>(byte));
      ++at;
      continue;
    }
    if (!listing && byte == ' ') {
      ++at;
      continue;
    }
    if (!listing && byte == '?') {
      push(kPrintCode);
      ++at;
      continue;
    }
    Match match = keyword_at(line, at, listing);
    if (!listing && match.keyword != nullptr &&
        (match.keyword->code == kAtCode || match.keyword->code == kAtnCode)) {
      match = at_or_atn(line, at);
    }
    if (match.keyword == nullptr) {
      run.push_back(byte);
      push(static_cast<unsigned char>(listing ? byte : ascii_upper(byte)));
      ++at;
      continue;
    }
    end_run();
    push(match.keyword->code);
    at += match.length;
  }
  end_run();
  return result;
}

// The image of the lines, in the order given, linked for where the machine keeps a program.
std::string image_of(const std::vector<std::pair<std::uint32_t, std::string>>& lines) {
  std::string image;
  for (const auto& [number, statement] : lines) {
    const std::size_t next = image.size() + 4 + statement.size() + 1;
    const std::uint32_t link = kProgramStart + static_cast<std::uint32_t>(next);
    image += {static_cast<char>(link & 0xFF), static_cast<char>(link >> 8),
              static_cast<char>(number & 0xFF), static_cast<char>(number >> 8)};
    image += statement;
    image.push_back('\0');
  }
  return image + std::string(2, '\0');
}

// Why the row holds no text a program is made of: a NUL byte, or a character outside 0-127
// that is no lossless escape; "" when it holds none.
std::string row_problem(std::string_view row) {
  for (std::size_t at = 0; at < row.size();) {
    if (row[at] == '\0') {
      return "a NUL byte";
    }
    if (!beyond_ascii(row[at])) {
      ++at;
      continue;
    }
    const TextCharacter character = read_text_character(row, at);
    if (!character.escape) {
      return character.problem;
    }
    at += character.length;
  }
  return "";
}

// Where a listing row's statement starts: after the blank, the number and one blank.
std::string_view listed_statement(std::string_view row) {
  std::size_t at = 1;
  while (at < row.size() && digit(row[at])) {
    ++at;
  }
  return row.substr(at + 1);
}

// A listing: every row that is not empty starts as a listing row does, and none holds in
// code what only typed text holds there (a keyword without its spacing, a blank, lower
// case): ` 10 PRINT "HI"` is typed, ` 10  PRINT "HI"` listed. Then each row's statement
// as stored (none for an empty row); else nothing.
std::optional<std::vector<std::string>> read_as_listing(const std::vector<std::string_view>& rows) {
  std::vector<std::string> statements(rows.size());
  bool any = false;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const std::string_view row = rows[index];
    if (blank_row(row)) {
      continue;
    }
    if (!listing_row(row)) {
      return std::nullopt;
    }
    Crunched crunched = crunch(listed_statement(row), true);
    if (crunched.typed_only) {
      return std::nullopt;
    }
    statements[index] = std::move(crunched.stored);
    any = true;
  }
  return any ? std::optional(std::move(statements)) : std::nullopt;
}

// The lines as read: a listing keeps its lines as listed, a number again included (its
// exact inverse, with a note); typed lines keep the last of a number, as Applesoft does.
class ReadLines {
 public:
  explicit ReadLines(bool listing) : listing_(listing) {}
  void add(std::uint32_t number, std::string statement, std::size_t row,
           std::vector<std::string>& warnings) {
    const auto [seen, first] = rows_.try_emplace(number, row);
    if (listing_) {
      if (!first) {
        warnings.push_back("line " + std::to_string(row) + ": line number " +
                           std::to_string(number) +
                           " again, as the listing has it: both kept, in the order listed");
      }
      lines_.emplace_back(number, std::move(statement));
      return;
    }
    if (!first) {
      warnings.push_back("line " + std::to_string(row) + ": line number " + std::to_string(number) +
                         " again: it replaces line " + std::to_string(seen->second) +
                         ", as Applesoft does");
      seen->second = row;
    }
    typed_[number] = std::move(statement);
  }
  std::vector<std::pair<std::uint32_t, std::string>> lines() const {
    return listing_
               ? lines_
               : std::vector<std::pair<std::uint32_t, std::string>>(typed_.begin(), typed_.end());
  }

 private:
  bool listing_;
  std::map<std::uint32_t, std::size_t> rows_;  ///< the row each number was last read on
  std::vector<std::pair<std::uint32_t, std::string>> lines_;
  std::map<std::uint32_t, std::string> typed_;
};

}  // namespace

ListedKeyword listed_keyword_at(std::string_view text, std::size_t at) {
  const Match match = keyword_at(text, at, true);
  return match.keyword == nullptr ? ListedKeyword{}
                                  : ListedKeyword{match.keyword->code, match.length};
}

TokenisedProgram tokenise(std::string_view text) {
  TokenisedProgram program;
  const std::vector<std::string_view> rows = rows_of(text);
  auto fail = [&](std::size_t row, std::string why) {
    program.error = std::move(why);
    program.error_row = row;
    program.image.clear();
    program.warnings.clear();
    return program;
  };
  for (std::size_t index = 0; index < rows.size(); ++index) {
    if (std::string problem = row_problem(rows[index]); !problem.empty()) {
      return fail(index + 1, std::move(problem));
    }
  }
  std::optional<std::vector<std::string>> listed = read_as_listing(rows);
  program.was_listing = listed.has_value();
  ReadLines lines(program.was_listing);
  for (std::size_t index = 0; index < rows.size(); ++index) {
    std::string_view row = rows[index];
    const std::size_t number_row = index + 1;
    if (blank_row(row)) {
      continue;
    }
    std::size_t at = program.was_listing ? 1 : row.find_first_not_of(' ');
    if (!digit(row[at])) {
      return fail(number_row, "no line number");
    }
    std::uint64_t number = 0;
    while (at < row.size() && digit(row[at])) {
      number = std::min<std::uint64_t>(number * 10 + static_cast<unsigned>(row[at] - '0'),
                                       kHighestLine + 1);
      ++at;
    }
    if (number > kHighestLine) {
      return fail(number_row, "a line number above 65535");
    }
    if (program.was_listing) {
      ++at;  // the blank after the number
    }
    const std::string_view statement = row.substr(at);
    if (number > kHighestTypedLine) {
      program.warnings.push_back("line " + std::to_string(number_row) + ": line number " +
                                 std::to_string(number) +
                                 " is above 63999, which Applesoft takes only from a file");
    }
    if (!program.was_listing && row.size() > kLongestTypedLine) {
      program.warnings.push_back("line " + std::to_string(number_row) +
                                 ": longer than the 239 characters Applesoft takes typed");
    }
    lines.add(static_cast<std::uint32_t>(number),
              listed ? std::move((*listed)[index]) : crunch(statement, false).stored, number_row,
              program.warnings);
  }
  program.image = image_of(lines.lines());
  if (const std::size_t size = program.image.size(); size > kReadLimit) {
    fail(rows.size(), "the program would be " + std::to_string(size) + " bytes");
    program.past_read_limit = size;
    return program;
  }
  return program;
}

}  // namespace verdanix
