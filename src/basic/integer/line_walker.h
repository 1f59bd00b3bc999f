#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "basic/integer/tokens.h"

namespace verdanix::integer_basic {

/// What an item of a line is, by its first byte.
enum class ItemKind : std::uint8_t {
  token,   ///< $00, $02 to $7F: one byte
  number,  ///< $80 to $BF and two bytes, the value lowest byte first
  name,    ///< $C0 to $FF and every byte from $80 up after it
  text,    ///< a string's or a remark's characters: the bytes from $80 up after $28 or $5D
};

/// One item: its bytes within the line's items. A number cut by the end of the program
/// has fewer than its three bytes.
struct Item {
  ItemKind kind = ItemKind::token;
  std::string_view bytes;
  bool cut() const { return kind == ItemKind::number && bytes.size() < 3; }
};

/// Hands each item of `items` (a line's bytes after its number) to `each` in order, up to
/// the first $01 where a token may stand, and returns where that $01 stands: items.size()
/// when there is none (the line is cut).
template <typename Each>
std::size_t walk_items(std::string_view items, Each&& each) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(items.data());
  const std::size_t size = items.size();
  const auto high_run_end = [bytes, size](std::size_t from) {
    while (from < size && bytes[from] >= kFirstNumber) {
      ++from;
    }
    return from;
  };
  std::size_t position = 0;
  while (position < size && bytes[position] != kEndOfLine) {
    const unsigned char first = bytes[position];
    std::size_t end = position + 1;
    ItemKind kind = ItemKind::token;
    if (first >= kFirstName) {
      kind = ItemKind::name;
      end = high_run_end(end);
    } else if (first >= kFirstNumber) {
      kind = ItemKind::number;
      end = position + 3 < size ? position + 3 : size;
    }
    each(Item{kind, items.substr(position, end - position)});
    if (kind == ItemKind::token && (first == kOpenQuote || first == kRemark)) {
      const std::size_t text_end = high_run_end(end);
      if (text_end > end) {
        each(Item{ItemKind::text, items.substr(end, text_end - end)});
      }
      end = text_end;
    }
    position = end;
  }
  return position;
}

/// One line as LIST finds it.
struct ProgramLine {
  std::size_t start = 0;  ///< where its length byte stands in the program
  std::size_t end = 0;    ///< just past its $01, or the program's end when cut
  unsigned length_byte = 0;
  bool has_number = false;  ///< false when the program ends before the number's two bytes
  std::uint16_t number = 0;
  bool cut = false;                   ///< the program ends before the line's $01
  std::string_view items;             ///< the bytes after the number, the $01 left out
  bool holds_direct_command = false;  ///< a direct-command token stands among its items

  /// The length byte does not lead to where the walk found the line's end.
  bool length_misses() const { return !cut && end - start != length_byte; }
};

/// Walks a program's lines as LIST walks them: it reads each length byte, but finds the
/// line's end by walking its items to the $01, and the next line starts right after it.
/// A zero length byte ends the program: what follows is no line. Every byte is looked at a
/// bounded number of times and never past the program.
class LineWalker {
 public:
  explicit LineWalker(std::string_view program) : program_(program) {}

  /// The next line, or false when the program has ended (at its end or a zero length byte).
  bool next(ProgramLine& line);
  /// Where the lines end so far: at the zero length byte once next() has met it.
  std::size_t position() const { return position_; }
  /// Whether a zero length byte ended the program (the bytes from it on are no lines).
  bool ended_by_zero_length() const { return ended_by_zero_length_; }

 private:
  std::string_view program_;
  std::size_t position_ = 0;
  bool ended_by_zero_length_ = false;
};

}  // namespace verdanix::integer_basic
