#include "bench/bench_image.h"

#include <cstdint>
#include <string_view>

#include "basic/applesoft/keyword_table.h"
#include "common/byte_text.h"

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

// Statement patterns as an APPLE ][ BASIC program is written: {WORD} is the keyword WORD,
// # a small number, @ a line number, ~ a variable's name. Quoted text and remarks keep
// their blanks; nothing else has any, as the APPLE ][ drops them when it tokenises.
// A remark or data ends its line.
constexpr std::string_view kStatements[] = {
    "~{=}{INT}({RND}(1){*}#){+}1",
    "~{=}~{+}#",
    "~{=}~{*}#{-}~",
    "{FOR}I{=}1{TO}#",
    "{FOR}J{=}#{TO}1{STEP}{-}1",
    "{NEXT}I",
    "{PRINT}\"SCORE: \";S",
    "{PRINT}\"PRESS ANY KEY TO CONTINUE\"",
    "{PRINT}{TAB(}#);~;\" \";~",
    "{IF}~{>}#{THEN}@",
    "{IF}~{=}#{AND}~{<}#{THEN}{GOSUB}@",
    "{GOSUB}@",
    "{GOTO}@",
    "{RETURN}",
    "{HOME}",
    "{VTAB}#:{HTAB}#",
    "{HGR}:{HCOLOR=}3",
    "{HPLOT}#,#{TO}#,#",
    "{POKE}{-}16368,0",
    "~{=}{PEEK}({-}16384)",
    "{GET}A$",
    "{INPUT}\"YOUR NAME? \";N$",
    "A${=}{LEFT$}(N$,#)",
    "B${=}{MID$}(A$,I,1)",
    "L{=}{LEN}(A$)",
    "{DIM}A(#),B$(#)",
    "{READ}~,~",
    "{DATA}12,34,56,78,90",
    "{REM} DRAW THE PLAYFIELD",
    "{REM} *** MAIN LOOP ***",
    "{ON}~{GOTO}@,@,@",
    "{CALL}{-}936",
    "{TEXT}",
    "{END}",
};

constexpr std::string_view kNames[] = {"X", "Y", "S", "A", "B", "DX", "DY", "N", "T", "K"};

// The code of the keyword whose text, blanks removed, is `word`.
char keyword_code(const KeywordTable& keywords, std::string_view word) {
  for (int code = KeywordTable::kFirstCode; code < 256; ++code) {
    std::string_view text = keywords.text(static_cast<std::uint8_t>(code));
    text.remove_prefix(text.find_first_not_of(' '));
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    if (text == word) {
      return static_cast<char>(code);
    }
  }
  return '?';
}

// One statement of a pattern, its keywords as codes and its blanks, numbers and names
// filled in.
std::string statement(const KeywordTable& keywords, std::string_view pattern, Sequence& sequence) {
  std::string bytes;
  bool quoted = false;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    const char c = pattern[at];
    if (c == '{' && !quoted) {
      const std::size_t close = pattern.find('}', at);
      bytes += keyword_code(keywords, pattern.substr(at + 1, close - at - 1));
      at = close;
    } else if (c == '#' && !quoted) {
      bytes += std::to_string(1 + sequence.next(99));
    } else if (c == '@' && !quoted) {
      bytes += std::to_string(10 * (1 + sequence.next(300)));
    } else if (c == '~' && !quoted) {
      bytes += kNames[sequence.next(std::size(kNames))];
    } else {
      quoted = quoted != (c == '"');
      bytes += c;
    }
  }
  return bytes;
}

}  // namespace

std::string applesoft_image() {
  const KeywordTable keywords;
  Sequence sequence;
  std::string image;
  for (unsigned line_number = 10;; line_number += 10) {
    // One to three statements a line, joined by colons.
    std::string statements;
    const std::uint32_t count = 1 + sequence.next(3);
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::string_view pattern = kStatements[sequence.next(std::size(kStatements))];
      statements += k == 0 ? "" : ":";
      statements += statement(keywords, pattern, sequence);
      if (pattern.starts_with("{REM}") || pattern.starts_with("{DATA}")) {
        break;
      }
    }
    if (image.size() + kRecordOverhead + statements.size() + 2 > kImageSize) {
      break;
    }
    put_record(image, line_number, statements);
  }
  put_word(image, 0);
  return image;
}

std::string synthetic_image() {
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
  std::size_t length = number_text(0).size() + 1;  // " 0 " starts the line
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
