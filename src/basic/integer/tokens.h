#pragma once

#include <string_view>

namespace verdanix::integer_basic {

/// The byte that ends every line; LIST never prints it.
inline constexpr unsigned char kEndOfLine = 0x01;
/// The opening quote: the bytes from $80 up after it are the string's characters.
inline constexpr unsigned char kOpenQuote = 0x28;
/// REM: the bytes from $80 up after it are the remark's characters.
inline constexpr unsigned char kRemark = 0x5D;
/// The one token whose text is stored with a blank first (" $"); LIST prints that blank
/// only right after a keyword's trailing blank.
inline constexpr unsigned char kBlankDollar = 0x41;
/// Tokens run from $00 to $7F; numbers from $80 to $BF; names from $C0 up.
inline constexpr unsigned char kFirstNumber = 0x80;
inline constexpr unsigned char kFirstName = 0xC0;

/// The text LIST prints for a token ($00 to $7F); $01 has none.
std::string_view token_text(unsigned char token);

/// Whether the token is a direct command ($00, $02, $04 to $11: HIMEM:, LOMEM:, CLR, RUN,
/// NEW, DEL, AUTO, MAN, CON, LOAD, SAVE), which the machine refuses typed into a line.
bool is_direct_command(unsigned char token);

}  // namespace verdanix::integer_basic
