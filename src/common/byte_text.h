#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace verdanix {

/// A text of 0 to 32,750 bytes: names, replies, the program image and listing lines.
/// Bytes are 8-bit characters with no terminator; positions count from 1.
/// Growing past the limit is failure 15.
class ByteText {
 public:
  static constexpr std::size_t kMaxLength = 32750;

  ByteText() = default;
  /// Failure 15 when the bytes are longer than kMaxLength.
  ByteText(std::string_view bytes);  // NOLINT(google-explicit-constructor): texts read naturally
  ByteText(const char* bytes) : ByteText(std::string_view(bytes)) {}
  ByteText(const std::string& bytes) : ByteText(std::string_view(bytes)) {}

  std::size_t length() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  /// The byte at a position from 1 to length().
  std::uint8_t at(std::size_t position) const {
    return static_cast<std::uint8_t>(bytes_[position - 1]);
  }
  std::string_view view() const { return bytes_; }
  /// Wherever a text is only read, a ByteText serves as its view.
  operator std::string_view() const { return bytes_; }  // NOLINT(google-explicit-constructor)
  const std::string& bytes() const { return bytes_; }

  /// Appends; failure 15 (at the given place) when the result would pass the limit.
  void append(std::string_view more, int place = 0);
  void append(char byte, int place = 0);
  /// Reserves room for the longest text, so appends never reallocate.
  void reserve_full();
  /// Replaces the text, keeping its room; failure 15 (at the place) when too long.
  void assign(std::string_view bytes, int place = 0);
  /// Makes the text empty, keeping its room.
  void clear() { bytes_.clear(); }

  friend bool operator==(const ByteText&, const ByteText&) = default;

 private:
  std::string bytes_;
};

/// One blank for a value of 0 or more, "-" for a negative one, then the decimal digits
/// without leading zeros. Every value this program shows fits the digit count, which is
/// therefore never used to round.
std::string number_text(long value, int digits);

/// Writes number_text(value, ...) at `out` (at most 21 bytes) and returns the end.
char* write_number_text(long value, char* out);

}  // namespace verdanix
