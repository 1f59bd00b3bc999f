#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace verdanix {

/// The listing text of each keyword code from 128 to 255. Each text carries its own
/// spacing, which the decoder copies unchanged.
class KeywordTable {
 public:
  static constexpr int kFirstCode = 128;
  static constexpr int kCodeCount = 128;

  /// Builds the fixed texts once.
  KeywordTable();

  /// The text for a code from 128 to 255.
  std::string_view text(std::uint8_t code) const { return texts_[code - kFirstCode]; }

 private:
  std::array<std::string_view, kCodeCount> texts_;
};

/// A keyword's name as it is typed: its listing text without the blanks.
std::string typed_name(std::string_view text);

}  // namespace verdanix
