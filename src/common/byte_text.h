#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace verdanix {

/// A text of 0 to 32,750 bytes: names, replies, the program image and listing lines.
/// Bytes are 8-bit characters with no terminator.
/// Growing past the limit is failure 15.
class ByteText {
 public:
  static constexpr std::size_t kMaxLength = 32750;

  ByteText() = default;
  /// Failure 15 when the bytes are longer than kMaxLength.
  ByteText(std::string_view bytes);  // NOLINT(google-explicit-constructor): texts read naturally
  ByteText(const char* bytes) : ByteText(std::string_view(bytes)) {}
  ByteText(const std::string& bytes) : ByteText(std::string_view(bytes)) {}
  ByteText(const ByteText& other) : ByteText(other.view()) {}
  ByteText(ByteText&& other) noexcept;
  ByteText& operator=(const ByteText& other);
  ByteText& operator=(ByteText&& other) noexcept;
  ~ByteText() = default;

  std::size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  std::string_view view() const { return {data_.get(), length_}; }
  /// Wherever a text is only read, a ByteText serves as its view.
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)

  /// Appends; failure 15 (at the given place) when the result would pass the limit.
  void append(std::string_view more, int place = 0);
  void append(char byte, int place = 0);
  /// Reserves room for the longest text, so appends never reallocate.
  void reserve_full();
  /// Replaces the text, keeping its room; failure 15 (at the place) when too long.
  void assign(std::string_view bytes, int place = 0);
  /// Makes the text empty, keeping its room.
  void clear() { length_ = 0; }
  /// Makes room for `size` bytes (at most kMaxLength) that are not set beforehand, lets
  /// fill(room, size) put bytes there and return how many it put, and keeps that many:
  /// bytes read from a file land in the text itself.
  template <typename Fill>
  void overwrite(std::size_t size, Fill fill) {
    clear();
    make_room(size, 0);
    length_ = std::min(fill(data_.get(), size), size);
  }

  friend bool operator==(const ByteText& one, const ByteText& other) {
    return one.view() == other.view();
  }

 private:
  /// Room for `size` bytes, the text kept; failure 15 (at the place) past kMaxLength.
  void make_room(std::size_t size, int place);

  std::unique_ptr<char[]> data_;
  std::size_t length_ = 0;
  std::size_t room_ = 0;
};

/// One blank for a value of 0 or more, "-" for a negative one, then the decimal digits
/// without leading zeros.
std::string number_text(long value);

/// Writes number_text(value) at `out` (at most 21 bytes) and returns the end.
char* write_number_text(long value, char* out);

}  // namespace verdanix
