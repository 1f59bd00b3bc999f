#pragma once

#include <cstdint>
#include <optional>

namespace verdanix {

/// A key as the PC keyboard delivers it: a character code, and a scan code that tells
/// keys without a character code (character 0) apart.
struct Key {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

/// Scan codes the line editor needs.
inline constexpr std::uint8_t kScanLeftArrow = 0x4B;
inline constexpr std::uint8_t kScanOther = 0x00;  ///< any other key without a character

/// The keyboard. Abstract so a scripted keyboard can stand in for it in tests.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  /// Prepares for typing a reply (raw mode on a terminal). False when no keyboard can be
  /// used at all (headless).
  virtual bool begin_reply() = 0;
  /// The next key; nullopt when the keyboard went away (hang-up, end of input).
  virtual std::optional<Key> read_key() = 0;
  /// Puts the keyboard back as it was before begin_reply. Safe to call more than once.
  virtual void end_reply() = 0;
};

}  // namespace verdanix
