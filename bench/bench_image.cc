#include "bench/bench_image.h"

#include <cstdint>
#include <string_view>

#include "common/byte_text.h"
#include "translate/keyword_table.h"

namespace verdanix::bench {
namespace {

constexpr int kLoadAddress = 0x0801;        // where a program image starts in memory
constexpr int kKeywordCount = 107;          // codes 128 to 234 are keywords, the rest unused
constexpr std::size_t kRecordOverhead = 5;  // link, line number, terminator

// A fixed linear congruential sequence: the image must not depend on the library.
class Sequence {
 public:
  std::uint32_t next(std::uint32_t bound) {
    state_ = state_ * 1664525U + 1013904223U;
    return (state_ >> 8) % bound;
  }

 private:
  std::uint32_t state_ = 20240601U;
};

void put_word(std::string& image, unsigned value) {
  image += static_cast<char>(value & 0xFF);
  image += static_cast<char>((value >> 8) & 0xFF);
}

// A link, a line number, the statement bytes and the terminator.
void put_record(std::string& image, unsigned line_number, std::string_view statements) {
  const std::size_t next = image.size() + kRecordOverhead + statements.size();
  put_word(image, static_cast<unsigned>(kLoadAddress + next));
  put_word(image, line_number);
  image += statements;
  image += '\0';
}

// A byte as statements are made of: mostly plain characters, a third keywords, and now
// and then an unused code or a control byte.
char statement_byte(Sequence& sequence) {
  const std::uint32_t kind = sequence.next(100);
  if (kind < 30) {
    return static_cast<char>(128 + sequence.next(kKeywordCount));
  }
  if (kind < 31) {
    return static_cast<char>(128 + kKeywordCount + sequence.next(256 - 128 - kKeywordCount));
  }
  if (kind < 33) {
    return static_cast<char>(1 + sequence.next(31));
  }
  return static_cast<char>(32 + sequence.next(95));
}

}  // namespace

std::string realistic_image() {
  std::string image;
  Sequence sequence;
  unsigned line_number = 10;
  // Every byte value first, twenty to a line, so each kind of token is decoded.
  for (int first = 1; first < 256; first += 20, line_number += 10) {
    std::string statements;
    for (int value = first; value < first + 20 && value < 256; ++value) {
      statements += static_cast<char>(value);
    }
    put_record(image, line_number, statements);
  }
  for (;; line_number += 10) {
    std::string statements(4 + sequence.next(33), ' ');
    for (char& byte : statements) {
      byte = statement_byte(sequence);
    }
    if (image.size() + kRecordOverhead + statements.size() + 2 > kImageSize) {
      break;
    }
    put_record(image, line_number, statements);
  }
  put_word(image, 0);  // the end of the program; what follows is filler
  image.resize(kImageSize, '\0');
  return image;
}

std::string worst_case_image() {
  const KeywordTable keywords;
  int longest = KeywordTable::kFirstCode;
  for (int code = KeywordTable::kFirstCode; code < 256; ++code) {
    if (keywords.text(code).size() > keywords.text(longest).size()) {
      longest = code;
    }
  }
  const std::size_t keyword_length = keywords.text(longest).size();
  std::size_t length = number_text(0, 5).size() + 1;  // " 0 " starts the line
  std::string statements;
  for (; length + keyword_length <= ByteText::kMaxLength; length += keyword_length) {
    statements += static_cast<char>(longest);
  }
  statements.append(ByteText::kMaxLength - length, 'A');
  std::string image;
  put_record(image, 0, statements);
  put_word(image, 0);
  return image;
}

}  // namespace verdanix::bench
