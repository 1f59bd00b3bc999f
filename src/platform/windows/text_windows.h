#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace verdanix {

// How bytes of code page 437 meet the UTF-16 text of the Windows API. Pure, so it is tested
// as tables.

/// True for either half of a UTF-16 surrogate pair.
inline bool is_surrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}
/// True for the first half of a surrogate pair.
inline bool is_high_surrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

/// The UTF-16 unit a screen cell's byte is drawn with: its code page 437 glyph (1 is ☺,
/// 127 is ⌂); byte 0 draws as a blank.
wchar_t glyph_unit(std::uint8_t byte);

/// The code page 437 character of a byte as text, not as a glyph: 0 to 127 stand for
/// themselves (controls included), 128 to 255 for their letters and line drawings.
wchar_t code_page_unit(std::uint8_t byte);

/// The code page 437 byte of a UTF-16 unit, the inverse of code_page_unit; none for a
/// character the code page does not have.
std::optional<std::uint8_t> code_page_byte(wchar_t unit);

/// A name's bytes as the UTF-16 text the system takes; "/" becomes "\".
std::wstring wide_path(std::string_view bytes);

/// The bytes of a UTF-16 text through code page 437; none when a character of it has no
/// byte (a surrogate pair counts as one such character).
std::optional<std::string> code_page_text(std::wstring_view text);

/// As code_page_text, with "?" for each character the code page does not have.
std::string code_page_text_or_marks(std::wstring_view text);

}  // namespace verdanix
