#include "emulated_terminal.h"

#include <algorithm>
#include <charconv>

namespace verdanix {
namespace {

constexpr char kEscape = '\x1b';

// The length of the UTF-8 character a lead byte starts; 0 for a byte that starts none.
std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 0;
}

std::string byte_name(unsigned char byte) {
  return "byte " + std::to_string(int{byte});
}

}  // namespace

EmulatedTerminal::EmulatedTerminal(TerminalSize size, std::string_view fill)
    : size_(size),
      cells_(static_cast<std::size_t>(size.rows),
             std::vector<std::string>(static_cast<std::size_t>(size.columns), std::string(fill))) {}

const std::string& EmulatedTerminal::cell(int row, int column) const {
  return cells_.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

void EmulatedTerminal::feed(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == kEscape) {
      at += 1 + take_escape(bytes, at + 1);
    } else if (byte < 0x20 || byte == 0x7F) {
      fault("control " + byte_name(byte));
      ++at;
    } else {
      at += take_character(bytes, at);
    }
  }
}

std::size_t EmulatedTerminal::take_escape(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) {
    fault("ESC at the end of the output");
    return 0;
  }
  if (bytes[at] == 'D') {  // index
    wrap_pending_ = false;
    line_down();
    return 1;
  }
  if (bytes[at] == '[') {
    return 1 + take_control_sequence(bytes, at + 1);
  }
  fault("ESC followed by " + byte_name(static_cast<unsigned char>(bytes[at])));
  return 0;
}

// Parameters and intermediates up to the final byte (0x40 to 0x7E).
std::size_t EmulatedTerminal::take_control_sequence(std::string_view bytes, std::size_t at) {
  std::size_t end = at;
  while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) {
    ++end;
  }
  if (end == bytes.size()) {
    fault("unfinished control sequence");
    return end - at;
  }
  const std::string_view sequence = bytes.substr(at, end + 1 - at);
  int row = 0;
  int column = 0;
  const char* const first = sequence.data();
  const char* const last = sequence.data() + sequence.size() - 1;
  const auto [row_end, row_error] = std::from_chars(first, last, row);
  if (sequence == "?25l" || sequence == "?25h") {
    cursor_visible_ = sequence.back() == 'h';
  } else if (sequence == "H") {
    move_to(1, 1);
  } else if (sequence == "2J") {
    for (auto& cells : cells_) {
      std::fill(cells.begin(), cells.end(), " ");
    }
  } else if (sequence == "0m") {
    // normal attributes: every cell is drawn in them anyway
  } else if (sequence.back() == 'H' && row_error == std::errc{} && *row_end == ';' &&
             std::from_chars(row_end + 1, last, column).ptr == last) {
    move_to(row, column);
  } else {
    fault("control sequence ESC [" + std::string(sequence));
  }
  return sequence.size();
}

std::size_t EmulatedTerminal::take_character(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  const std::size_t length = utf8_length(lead);
  if (length == 0 || at + length > bytes.size()) {
    fault("broken UTF-8 at " + byte_name(lead));
    return 1;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(bytes[at + k]) & 0xC0) != 0x80) {
      fault("broken UTF-8 at " + byte_name(lead));
      return 1;
    }
  }
  // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
  if (lead == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) <= 0x9F) {
    fault("C1 control");
  }
  draw(std::string(bytes.substr(at, length)));
  return length;
}

void EmulatedTerminal::draw(std::string character) {
  if (cursor_visible_) {
    fault("drawn with the cursor shown: " + character);
  }
  if (wrap_pending_) {
    column_ = 1;
    line_down();
    wrap_pending_ = false;
  }
  cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] =
      std::move(character);
  if (column_ < size_.columns) {
    ++column_;
  } else {
    wrap_pending_ = true;
  }
}

// As terminals do, a move past the edge stops at it.
void EmulatedTerminal::move_to(int row, int column) {
  row_ = std::clamp(row, 1, size_.rows);
  column_ = std::clamp(column, 1, size_.columns);
  wrap_pending_ = false;
}

void EmulatedTerminal::line_down() {
  if (row_ < size_.rows) {
    ++row_;
    return;
  }
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<std::size_t>(size_.columns), " ");
  ++scrolls_;
}

void EmulatedTerminal::fault(std::string what) {
  faults_.push_back(std::move(what));
}

}  // namespace verdanix
