#include "disk/image/inflate.h"

#include <algorithm>
#include <cstring>

#include "disk/image/checksum.h"
#include "disk/image/deflate_format.h"

namespace verdanix::disk {

using namespace deflate_format;

namespace {

// The window slides only once this much is made past it, so it slides seldom.
constexpr std::size_t kWindowRoom = kWindow + 2 * Inflater::kPiece + kLongestCopy;

// The order the lengths of the code-length code come in.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr int kShort = -1;   // the input ends inside the code
constexpr int kNoCode = -2;  // the bits are no code of it

constexpr std::uint8_t kGzipExtra = 0x04;
constexpr std::uint8_t kGzipName = 0x08;
constexpr std::uint8_t kGzipComment = 0x10;
constexpr std::uint8_t kGzipHeaderCrc = 0x02;
constexpr std::uint8_t kGzipReserved = 0xE0;

unsigned reversed(unsigned code, unsigned length) {
  unsigned result = 0;
  for (unsigned bit = 0; bit < length; ++bit) {
    result = result << 1 | ((code >> bit) & 1);
  }
  return result;
}

// Counts the codes of each length; false where they are more than the lengths allow, or
// fewer, which only a code of one symbol of one bit may be (as makers write a single
// distance), and never the code-length code.
bool count_codes(PrefixCode& code, const std::uint8_t* lengths, std::size_t symbols,
                 bool lengths_code) {
  for (std::size_t symbol = 0; symbol < symbols; ++symbol) {
    ++code.count[lengths[symbol]];
  }
  code.count[0] = 0;
  int left = 1;
  unsigned longest = 0;
  for (unsigned length = 1; length <= PrefixCode::kLongest; ++length) {
    left = 2 * left - code.count[length];
    if (left < 0) {
      return false;
    }
    longest = code.count[length] != 0 ? length : longest;
  }
  return left == 0 || longest == 0 || (longest == 1 && !lengths_code);
}

// The canonical code of the lengths (RFC 1951, 3.2.2), false where they make none.
bool build_code(PrefixCode& code, const std::uint8_t* lengths, std::size_t symbols,
                bool lengths_code = false) {
  code = PrefixCode{};
  if (!count_codes(code, lengths, symbols, lengths_code)) {
    return false;
  }
  std::array<unsigned, PrefixCode::kLongest + 1> offset{};
  std::array<unsigned, PrefixCode::kLongest + 1> next{};
  for (unsigned length = 1; length <= PrefixCode::kLongest; ++length) {
    offset[length] = offset[length - 1] + code.count[length - 1];
    next[length] = (next[length - 1] + code.count[length - 1]) << 1;
  }
  for (std::size_t symbol = 0; symbol < symbols; ++symbol) {
    const unsigned length = lengths[symbol];
    if (length == 0) {
      continue;
    }
    code.symbols[offset[length]++] = static_cast<std::uint16_t>(symbol);
    const unsigned value = next[length]++;
    if (length > PrefixCode::kTableBits) {
      continue;
    }
    for (unsigned at = reversed(value, length); at < code.table.size(); at += 1U << length) {
      code.table[at] = static_cast<std::uint16_t>(symbol << 4 | length);
    }
  }
  return true;
}

struct FixedCodes {
  PrefixCode literals;
  PrefixCode distances;
};

// The codes of a block with fixed codes (RFC 1951, 3.2.6); the two distance symbols
// past the last one are codes too, and refused where they are met.
const FixedCodes& fixed_codes() {
  static const FixedCodes codes = [] {
    FixedCodes built;
    std::array<std::uint8_t, 288> lengths{};
    for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
      lengths[symbol] = static_cast<std::uint8_t>(fixed_literal_length(symbol));
    }
    build_code(built.literals, lengths.data(), lengths.size());
    lengths.fill(5);
    build_code(built.distances, lengths.data(), 32);
    return built;
  }();
  return codes;
}

std::uint32_t little_endian(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t at = count; at-- > 0;) {
    value = value << 8 | bytes[at];
  }
  return value;
}

}  // namespace

Inflater::Inflater(Deflated wrapping)
    : wrapping_(wrapping), window_(kWindowRoom, '\0'), check_(wrapping == Deflated::zlib ? 1 : 0) {}

void Inflater::give(std::string_view input) {
  // The bytes loaded into the bit buffer stay, so that a byte-aligned read may take them
  // back.
  const std::size_t used = cursor_.at - cursor_.count / 8;
  input_.erase(0, used);
  cursor_.at -= used;
  input_.append(input);
}

Inflater::Step Inflater::inflate() {
  slide_window();
  for (;;) {
    switch (run_state()) {
      case Progress::goes_on:
        break;
      case Progress::wants_input:
        return Step::wants_input;
      case Progress::full:
        return Step::output;
      case Progress::stops:
        return state_ == State::end ? Step::end : Step::damaged;
    }
  }
}

Inflater::Progress Inflater::run_state() {
  switch (state_) {
    case State::wrapping_header:
      if (wrapping_ == Deflated::raw) {
        state_ = State::block_header;
        return Progress::goes_on;
      }
      return wrapping_ == Deflated::gzip ? gzip_header() : zlib_header();
    case State::gzip_extra_length:
      return gzip_extra_length();
    case State::gzip_extra:
    case State::gzip_name:
    case State::gzip_comment:
      return gzip_field();
    case State::gzip_header_check:
      return gzip_header_check();
    case State::block_header:
      return block_header();
    case State::stored_lengths:
      return stored_lengths();
    case State::stored:
      return stored();
    case State::codes:
      return codes();
    case State::trailer:
      return trailer();
    case State::end:
    case State::damaged:
      break;
  }
  return Progress::stops;
}

Inflater::Progress Inflater::damage(const char* why) {
  why_ = why;
  state_ = State::damaged;
  return Progress::stops;
}

Inflater::Progress Inflater::back_to(const Cursor& saved) {
  cursor_ = saved;
  return Progress::wants_input;
}

// --- The wrappings ---

Inflater::Progress Inflater::gzip_header() {
  std::array<std::uint8_t, 10> header{};
  if (!take_bytes(header.data(), header.size())) {
    return Progress::wants_input;
  }
  if (header[0] != 0x1F || header[1] != 0x8B) {
    return damage("not a gzip file");
  }
  if (header[2] != 8) {
    return damage("unknown compression method");
  }
  flags_ = header[3];
  if ((flags_ & kGzipReserved) != 0) {
    return damage("unknown header flags");
  }
  header_crc_ = crc32_update(0, {reinterpret_cast<const char*>(header.data()), header.size()});
  state_ = after_gzip_field(State::wrapping_header);
  return Progress::goes_on;
}

// The optional fields of a gzip header come in this order, each where its flag is set.
Inflater::State Inflater::after_gzip_field(State field) const {
  if (field < State::gzip_extra_length && (flags_ & kGzipExtra) != 0) {
    return State::gzip_extra_length;
  }
  if (field < State::gzip_name && (flags_ & kGzipName) != 0) {
    return State::gzip_name;
  }
  if (field < State::gzip_comment && (flags_ & kGzipComment) != 0) {
    return State::gzip_comment;
  }
  if (field < State::gzip_header_check && (flags_ & kGzipHeaderCrc) != 0) {
    return State::gzip_header_check;
  }
  return State::block_header;
}

Inflater::Progress Inflater::gzip_extra_length() {
  std::array<std::uint8_t, 2> length{};
  if (!take_bytes(length.data(), length.size())) {
    return Progress::wants_input;
  }
  header_crc_ = crc32_update(header_crc_, {reinterpret_cast<const char*>(length.data()), 2});
  extra_left_ = little_endian(length.data(), length.size());
  state_ = State::gzip_extra;
  return Progress::goes_on;
}

// The extra field (its length known), or the name or the comment (each up to a zero
// byte), passed over straight from the input, however long.
Inflater::Progress Inflater::gzip_field() {
  to_byte_boundary();
  const std::string_view rest = std::string_view(input_).substr(cursor_.at);
  std::size_t length = rest.size();
  bool whole = false;
  if (state_ == State::gzip_extra) {
    length = std::min<std::size_t>(length, extra_left_);
    extra_left_ -= static_cast<std::uint32_t>(length);
    whole = extra_left_ == 0;
  } else if (const std::size_t zero = rest.find('\0'); zero != std::string_view::npos) {
    length = zero + 1;
    whole = true;
  }
  header_crc_ = crc32_update(header_crc_, rest.substr(0, length));
  cursor_.at += length;
  if (!whole) {
    return Progress::wants_input;
  }
  state_ = after_gzip_field(state_);
  return Progress::goes_on;
}

Inflater::Progress Inflater::gzip_header_check() {
  std::array<std::uint8_t, 2> check{};
  if (!take_bytes(check.data(), check.size())) {
    return Progress::wants_input;
  }
  if (little_endian(check.data(), check.size()) != (header_crc_ & 0xFFFF)) {
    return damage("the header's CRC is wrong");
  }
  state_ = State::block_header;
  return Progress::goes_on;
}

Inflater::Progress Inflater::zlib_header() {
  std::array<std::uint8_t, 2> header{};
  if (!take_bytes(header.data(), header.size())) {
    return Progress::wants_input;
  }
  if ((header[0] << 8 | header[1]) % 31 != 0) {
    return damage("the header's check is wrong");
  }
  if ((header[0] & 0x0F) != 8) {
    return damage("unknown compression method");
  }
  if ((header[0] >> 4) > 7) {
    return damage("a window larger than 32 KB");
  }
  if ((header[1] & 0x20) != 0) {
    return damage("needs a preset dictionary");
  }
  state_ = State::block_header;
  return Progress::goes_on;
}

Inflater::Progress Inflater::trailer() {
  if (wrapping_ == Deflated::raw) {
    state_ = State::end;
    return Progress::stops;
  }
  std::array<std::uint8_t, 8> trailer{};
  const std::size_t size = wrapping_ == Deflated::gzip ? 8 : 4;
  if (!take_bytes(trailer.data(), size)) {
    return Progress::wants_input;
  }
  check_output();
  if (wrapping_ == Deflated::zlib) {
    const std::uint32_t adler = static_cast<std::uint32_t>(trailer[0]) << 24 |
                                static_cast<std::uint32_t>(trailer[1]) << 16 |
                                static_cast<std::uint32_t>(trailer[2]) << 8 | trailer[3];
    if (adler != check_) {
      return damage("the Adler-32 is wrong");
    }
  } else if (little_endian(trailer.data(), 4) != check_) {
    return damage("the CRC-32 is wrong");
  } else if (little_endian(trailer.data() + 4, 4) != static_cast<std::uint32_t>(slid_ + filled_)) {
    return damage("the length is wrong");
  }
  state_ = State::end;
  return Progress::stops;
}

// --- The blocks ---

Inflater::Progress Inflater::block_header() {
  const Cursor saved = cursor_;
  if (!has(3)) {
    return Progress::wants_input;
  }
  last_block_ = take(1) == 1;
  switch (take(2)) {
    case 0:
      state_ = State::stored_lengths;
      return Progress::goes_on;
    case 1:
      literals_ = fixed_codes().literals;
      distances_ = fixed_codes().distances;
      state_ = State::codes;
      return Progress::goes_on;
    case 2:
      return dynamic_codes(saved);
    default:
      return damage("a block of an unknown type");
  }
}

Inflater::Progress Inflater::dynamic_codes(const Cursor& saved) {
  if (!has(14)) {
    return back_to(saved);
  }
  const unsigned literal_count = take(5) + 257;
  const unsigned distance_count = take(5) + 1;
  const unsigned length_codes = take(4) + 4;
  if (literal_count > 286 || distance_count > 30) {
    return damage("too many length or distance codes");
  }
  std::array<std::uint8_t, 19> code_lengths{};
  for (unsigned at = 0; at < length_codes; ++at) {
    if (!has(3)) {
      return back_to(saved);
    }
    code_lengths[kCodeLengthOrder[at]] = static_cast<std::uint8_t>(take(3));
  }
  PrefixCode lengths_code;
  if (!build_code(lengths_code, code_lengths.data(), code_lengths.size(), true)) {
    return damage("the code lengths' code is wrong");
  }
  CodeLengths lengths{};
  const Progress read =
      read_code_lengths(saved, lengths_code, literal_count + distance_count, lengths);
  if (read != Progress::goes_on) {
    return read;
  }
  if (lengths[kEndOfBlock] == 0) {
    return damage("no code ends the block");
  }
  if (!build_code(literals_, lengths.data(), literal_count)) {
    return damage("the literal and length code is wrong");
  }
  if (!build_code(distances_, lengths.data() + literal_count, distance_count)) {
    return damage("the distance code is wrong");
  }
  state_ = State::codes;
  return Progress::goes_on;
}

Inflater::Progress Inflater::read_code_lengths(const Cursor& saved, const PrefixCode& lengths_code,
                                               unsigned total, CodeLengths& lengths) {
  for (unsigned at = 0; at < total;) {
    const int symbol = decode(lengths_code);
    if (symbol < 0) {
      return symbol == kShort ? back_to(saved) : damage("a code length that is no code");
    }
    if (symbol < 16) {
      lengths[at++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    if (symbol == 16 && at == 0) {
      return damage("a repeat with no length before it");
    }
    const unsigned extra = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
    if (!has(extra)) {
      return back_to(saved);
    }
    const unsigned repeat = take(extra) + (symbol == 18 ? 11 : 3);
    if (repeat > total - at) {
      return damage("a repeat past the last length");
    }
    const std::uint8_t length = symbol == 16 ? lengths[at - 1] : 0;
    std::fill_n(lengths.begin() + at, repeat, length);
    at += repeat;
  }
  return Progress::goes_on;
}

Inflater::Progress Inflater::stored_lengths() {
  std::array<std::uint8_t, 4> lengths{};
  if (!take_bytes(lengths.data(), lengths.size())) {
    return Progress::wants_input;
  }
  const std::uint32_t length = little_endian(lengths.data(), 2);
  if ((length ^ 0xFFFF) != little_endian(lengths.data() + 2, 2)) {
    return damage("a stored block's length and its complement differ");
  }
  stored_left_ = length;
  state_ = State::stored;
  return Progress::goes_on;
}

Inflater::Progress Inflater::stored() {
  to_byte_boundary();
  while (stored_left_ > 0) {
    const std::size_t room = Inflater::kPiece - std::min(filled_ - handed_, Inflater::kPiece);
    if (room == 0) {
      return Progress::full;
    }
    const std::size_t count =
        std::min({room, input_.size() - cursor_.at, static_cast<std::size_t>(stored_left_)});
    if (count == 0) {
      return Progress::wants_input;
    }
    std::memcpy(window_.data() + filled_, input_.data() + cursor_.at, count);
    filled_ += count;
    cursor_.at += count;
    stored_left_ -= static_cast<std::uint32_t>(count);
  }
  state_ = last_block_ ? State::trailer : State::block_header;
  return Progress::goes_on;
}

Inflater::Progress Inflater::codes() {
  while (filled_ - handed_ < kPiece) {
    const Cursor saved = cursor_;
    const int symbol = decode(literals_);
    if (symbol < 0) {
      return symbol == kShort ? back_to(saved) : damage("a literal or length that is no code");
    }
    if (symbol < static_cast<int>(kEndOfBlock)) {
      window_[filled_++] = static_cast<char>(symbol);
      continue;
    }
    if (symbol == static_cast<int>(kEndOfBlock)) {
      state_ = last_block_ ? State::trailer : State::block_header;
      return Progress::goes_on;
    }
    const Progress copied = copy(static_cast<unsigned>(symbol) - kEndOfBlock - 1);
    if (copied != Progress::goes_on) {
      return copied == Progress::wants_input ? back_to(saved) : copied;
    }
  }
  return Progress::full;
}

// A length symbol, its extra bits, the distance and its extra bits, and the copy they ask.
Inflater::Progress Inflater::copy(unsigned length_symbol) {
  if (length_symbol >= kLengthBase.size()) {
    return damage("a length symbol past the last one");
  }
  if (!has(kLengthExtra[length_symbol])) {
    return Progress::wants_input;
  }
  const std::size_t length = kLengthBase[length_symbol] + take(kLengthExtra[length_symbol]);
  const int symbol = decode(distances_);
  if (symbol < 0) {
    return symbol == kShort ? Progress::wants_input : damage("a distance that is no code");
  }
  if (symbol >= static_cast<int>(kDistanceBase.size())) {
    return damage("a distance symbol past the last one");
  }
  if (!has(kDistanceExtra[symbol])) {
    return Progress::wants_input;
  }
  const std::size_t distance = kDistanceBase[symbol] + take(kDistanceExtra[symbol]);
  if (distance > slid_ + filled_) {
    return damage("a distance too far back");
  }
  // Byte by byte, so that a copy overlapping what it makes repeats it.
  char* to = window_.data() + filled_;
  const char* from = to - distance;
  for (std::size_t at = 0; at < length; ++at) {
    to[at] = from[at];
  }
  filled_ += length;
  return Progress::goes_on;
}

// --- The bits ---

void Inflater::fill() {
  while (cursor_.count <= 56 && cursor_.at < input_.size()) {
    cursor_.bits |= std::uint64_t{static_cast<unsigned char>(input_[cursor_.at++])}
                    << cursor_.count;
    cursor_.count += 8;
  }
}

bool Inflater::has(unsigned count) {
  if (cursor_.count < count) {
    fill();
  }
  return cursor_.count >= count;
}

std::uint32_t Inflater::take(unsigned count) {
  const auto value = static_cast<std::uint32_t>(cursor_.bits & ((std::uint64_t{1} << count) - 1));
  cursor_.bits >>= count;
  cursor_.count -= count;
  return value;
}

// Passes over the bits left of the byte, and gives the whole bytes loaded back to the
// input, for the parts of the stream that are bytes.
void Inflater::to_byte_boundary() {
  cursor_.at -= cursor_.count / 8;
  cursor_.bits = 0;
  cursor_.count = 0;
}

bool Inflater::take_bytes(std::uint8_t* out, std::size_t count) {
  to_byte_boundary();
  if (input_.size() - cursor_.at < count) {
    return false;
  }
  std::memcpy(out, input_.data() + cursor_.at, count);
  cursor_.at += count;
  return true;
}

int Inflater::decode(const PrefixCode& code) {
  if (cursor_.count < PrefixCode::kLongest) {
    fill();
  }
  const unsigned entry = code.table[cursor_.bits & (code.table.size() - 1)];
  const unsigned length = entry & 0x0F;
  if (entry == 0 || length > cursor_.count) {
    return decode_long(code);
  }
  cursor_.bits >>= length;
  cursor_.count -= length;
  return static_cast<int>(entry >> 4);
}

// A bit at a time through the canonical code, for the codes longer than the table.
int Inflater::decode_long(const PrefixCode& code) {
  int value = 0;
  int first = 0;
  int index = 0;
  for (unsigned length = 1; length <= PrefixCode::kLongest; ++length) {
    if (length > cursor_.count) {
      return kShort;
    }
    value |= static_cast<int>((cursor_.bits >> (length - 1)) & 1);
    const int count = code.count[length];
    if (value - count < first) {
      take(length);
      return code.symbols[static_cast<std::size_t>(index + value - first)];
    }
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return kNoCode;
}

// --- The output ---

void Inflater::check_output() {
  const std::string_view fresh(window_.data() + checked_, filled_ - checked_);
  check_ =
      wrapping_ == Deflated::zlib ? adler32_update(check_, fresh) : crc32_update(check_, fresh);
  checked_ = filled_;
}

// Hands nothing of what was made before again, keeping the last 32 KB of it for copies.
void Inflater::slide_window() {
  if (wrapping_ != Deflated::raw) {
    check_output();
  }
  if (filled_ > kWindow + kPiece) {
    std::memmove(window_.data(), window_.data() + filled_ - kWindow, kWindow);
    slid_ += filled_ - kWindow;
    filled_ = kWindow;
  }
  handed_ = checked_ = filled_;
}

}  // namespace verdanix::disk
