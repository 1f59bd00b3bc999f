#pragma once

// Made Integer BASIC lines, stored as the machine's tokeniser stores them: each piece is
// the bytes of one or more items, and line() frames them with the length byte, the number
// and the final $01.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace verdanix::integer_basic::made {

// Tokens by what they print, one of each where several share a text.
inline constexpr unsigned char kHimem = 0x10, kLomem = 0x11, kColon = 0x03, kPlus = 0x12,
                               kMinus = 0x13, kTimes = 0x14, kDivide = 0x15, kComma = 0x3E,
                               kMod = 0x1F, kPower = 0x20, kOpen = 0x3F, kClose = 0x72,
                               kThen = 0x24, kPeek = 0x2E, kRnd = 0x2F, kSgn = 0x30, kAbs = 0x31,
                               kPdl = 0x32, kUnaryPlus = 0x35, kUnaryMinus = 0x36, kNot = 0x37,
                               kLen = 0x3B, kAsc = 0x3C, kScrn = 0x3D, kDollar = 0x40, kText = 0x4B,
                               kGr = 0x4C, kCall = 0x4D, kTab = 0x50, kEnd = 0x51, kGoto = 0x5F,
                               kIf = 0x60, kPrint = 0x61, kPoke = 0x64, kVtab = 0x6F, kLet = 0x71,
                               kNodsp = 0x79, kNotrace = 0x7A, kDsp = 0x7C, kTrace = 0x7D,
                               kPrNumber = 0x7E, kRun = 0x07, kAnd = 0x1D;

/// Token bytes as they stand.
inline std::string tokens(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

/// Characters with their high bit set, as names, strings and remarks hold them.
inline std::string high(std::string_view characters) {
  std::string bytes;
  for (const char character : characters) {
    bytes += static_cast<char>(character | 0x80);
  }
  return bytes;
}

/// A variable name (a string variable's $ is the token after it).
inline std::string name(std::string_view characters) {
  return high(characters);
}

/// A number: the lead byte the tokeniser writes ($B0 and the first digit) unless one is given.
inline std::string number(unsigned value, int lead = -1) {
  const char first = std::to_string(value)[0];
  const auto lead_byte = static_cast<char>(lead >= 0 ? lead : 0xB0 + (first - '0'));
  return {lead_byte, static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

/// A quoted string: the opening quote, the characters, the closing quote.
inline std::string quoted(std::string_view characters) {
  return '\x28' + high(characters) + '\x29';
}

/// REM and what was typed after it.
inline std::string remark(std::string_view characters) {
  return '\x5D' + high(characters);
}

/// A whole line: its length byte counts itself, the number, the items and the $01.
inline std::string line(unsigned number, std::string_view items) {
  const std::size_t length = 1 + 2 + items.size() + 1;
  std::string bytes{static_cast<char>(length & 0xFF), static_cast<char>(number & 0xFF),
                    static_cast<char>((number >> 8) & 0xFF)};
  bytes += items;
  bytes += '\x01';
  return bytes;
}

}  // namespace verdanix::integer_basic::made
