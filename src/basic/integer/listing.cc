#include "basic/integer/listing.h"

#include <iterator>

#include "common/byte_escape.h"
#include "common/little_endian.h"

namespace verdanix::integer_basic {
namespace {

constexpr std::size_t kNumberColumns = 5;
constexpr char kHighBit = '\x80';

// A letter, for LIST's blanks, is any character from @ to _.
bool is_letter(char character) {
  return character >= '@' && character <= '_';
}

// Numbers print in unsigned decimal, no padding.
void append_decimal(std::string& out, std::uint32_t value) {
  char digits[10];
  char* first = std::end(digits);
  do {
    *--first = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.append(first, std::end(digits));
}

// What LIST printed last, which decides the blanks around the next item.
enum class Last : std::uint8_t { line_start, blank, other };

class LinePrinter {
 public:
  explicit LinePrinter(std::string& out) : out_(out) {}

  void print(const Item& item) {
    switch (item.kind) {
      case ItemKind::token:
        token(static_cast<unsigned char>(item.bytes[0]));
        break;
      case ItemKind::number:
        number(item);
        break;
      case ItemKind::name:
        if (last_ == Last::line_start) {
          out_ += ' ';
        }
        characters(item.bytes);
        break;
      case ItemKind::text:
        characters(item.bytes);
        break;
    }
  }

 private:
  void token(unsigned char token) {
    std::string_view text = token_text(token);
    if (token == kBlankDollar && last_ != Last::blank) {
      text.remove_prefix(1);
    } else if (is_letter(text.front()) && last_ != Last::blank) {
      out_ += ' ';
    }
    out_ += text;
    last_ = Last::other;
    if (is_letter(text.back())) {
      out_ += ' ';
      last_ = Last::blank;
    }
  }

  void number(const Item& item) {
    if (item.cut()) {
      return;
    }
    append_decimal(out_, little_endian(item.bytes, 1, 2));
    // The machine takes the lead byte less $80 for what it printed: $80 reads as the line's
    // start, so a name right after it gets the opening blank.
    last_ = item.bytes[0] == kHighBit ? Last::line_start : Last::other;
  }

  void characters(std::string_view bytes) {
    const std::size_t from = out_.size();
    out_ += bytes;
    char* const shown = out_.data() + from;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      shown[i] = static_cast<char>(shown[i] & 0x7F);  // the character is the byte less $80
    }
    last_ = Last::other;
  }

  std::string& out_;
  Last last_ = Last::line_start;
};

}  // namespace

void append_line_text(std::string& out, const ProgramLine& line) {
  const std::size_t start = out.size();
  append_decimal(out, line.number);
  out.insert(start, kNumberColumns - (out.size() - start), ' ');  // 65535 has five digits
  LinePrinter printer(out);
  walk_items(line.items, [&](const Item& item) { printer.print(item); });
}

std::string line_text(const ProgramLine& line) {
  std::string text;
  append_line_text(text, line);
  return text;
}

std::string terminal_text(std::string_view listing_line) {
  std::string shown;
  shown.reserve(listing_line.size());
  for (const char character : listing_line) {
    const auto byte = static_cast<unsigned char>(character);
    // A byte from 128 up is no ASCII and may be a terminal's C1 control: escaped too.
    const bool plain = byte >= ' ' && byte < kDeleteByte;
    shown += plain ? std::string(1, character) : escape_of(byte);
  }
  return shown;
}

std::string listing_text(std::string_view program) {
  std::string text;
  LineWalker walker(program);
  ProgramLine line;
  while (walker.next(line)) {
    if (line.has_number) {
      append_line_text(text, line);
      text += kListingLineEnd;
    }
  }
  return text;
}

}  // namespace verdanix::integer_basic
