#pragma once

#include <string>

namespace verdanix {

/// A byte no listing may send as it is, shown visibly: a control byte as its Unicode Control
/// Picture (U+2401 to U+241F, U+2421 for 127), any other as "⟦" two hex digits "⟧" (U+27E6,
/// U+27E7). Each is UTF-8 and outside 0-127, so no BASIC text holds one.
std::string escape_of(unsigned char byte);

/// The code points the escapes are made of.
inline constexpr char32_t kControlPictures = 0x2400;  ///< U+2400 + byte shows a control byte
inline constexpr char32_t kDeletePicture = 0x2421;
inline constexpr char32_t kEscapeOpen = 0x27E6;
inline constexpr char32_t kEscapeClose = 0x27E7;
inline constexpr unsigned char kDeleteByte = 127;
inline constexpr unsigned char kLastControlByte = 31;

}  // namespace verdanix
