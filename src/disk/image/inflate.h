#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "disk/image/gzip.h"

namespace verdanix::disk {

/// A prefix code of deflate, read a bit at a time from the low end of a byte: a table
/// looked up by the next bits for the short codes, and the counts and symbols of the
/// canonical code for the long ones.
struct PrefixCode {
  static constexpr unsigned kTableBits = 10;
  static constexpr unsigned kLongest = 15;
  static constexpr std::size_t kMostSymbols = 288;
  /// For each value of the next kTableBits bits: symbol << 4 | code length, or 0 where the
  /// code is longer (or there is none).
  std::array<std::uint16_t, 1U << kTableBits> table{};
  std::array<std::uint16_t, kLongest + 1> count{};    ///< codes of each length
  std::array<std::uint16_t, kMostSymbols> symbols{};  ///< in the order of their codes
};

/// A deflate stream (RFC 1951) in its wrapping (RFC 1952 gzip, RFC 1950 zlib, or none),
/// inflated a piece of input at a time: give() hands it the input, inflate() makes what
/// that input allows, a bounded piece of output at a time, so that whoever takes the
/// output can stop it at a limit. Damaged input ends it with the reason in why(); it never
/// reads outside what it was given.
class Inflater {
 public:
  /// One call of inflate() makes at most this many bytes, and one copy (258 bytes) more.
  static constexpr std::size_t kPiece = 64 * 1024;

  enum class Step {
    wants_input,  ///< every byte given is used; give() the next ones
    output,       ///< a piece of output is ready, and more may follow from the input held
    end,          ///< the stream and its wrapping ended, checked
    damaged,      ///< why() says how
  };

  explicit Inflater(Deflated wrapping);

  /// The next bytes of the stream, after those given before.
  void give(std::string_view input);
  /// Inflates what the input given allows, up to a piece; the bytes made are output().
  Step inflate();
  /// What the last inflate() made; valid until the next call.
  std::string_view output() const {
    return std::string_view(window_).substr(handed_, filled_ - handed_);
  }
  const std::string& why() const { return why_; }

 private:
  enum class State {
    wrapping_header,
    gzip_extra_length,
    gzip_extra,
    gzip_name,
    gzip_comment,
    gzip_header_check,
    block_header,
    stored_lengths,
    stored,
    codes,
    trailer,
    end,
    damaged,
  };
  enum class Progress { goes_on, wants_input, full, stops };
  struct Cursor {
    std::size_t at = 0;      ///< the next byte of input_ to load
    std::uint64_t bits = 0;  ///< loaded, not yet used, the next one lowest
    unsigned count = 0;      ///< how many of them
  };

  using CodeLengths = std::array<std::uint8_t, 286 + 30>;

  Progress run_state();
  Progress damage(const char* why);
  Progress back_to(const Cursor& saved);
  Progress gzip_header();
  Progress zlib_header();
  Progress gzip_extra_length();
  Progress gzip_field();
  Progress gzip_header_check();
  State after_gzip_field(State field) const;
  Progress block_header();
  Progress dynamic_codes(const Cursor& saved);
  Progress read_code_lengths(const Cursor& saved, const PrefixCode& lengths_code, unsigned total,
                             CodeLengths& lengths);
  Progress stored_lengths();
  Progress stored();
  Progress codes();
  Progress copy(unsigned length_symbol);
  Progress trailer();

  void fill();
  bool has(unsigned count);
  std::uint32_t take(unsigned count);
  void to_byte_boundary();
  bool take_bytes(std::uint8_t* out, std::size_t count);
  int decode(const PrefixCode& code);
  int decode_long(const PrefixCode& code);
  void check_output();
  void slide_window();

  Deflated wrapping_;
  State state_ = State::wrapping_header;
  std::string input_;
  Cursor cursor_;
  std::string why_;
  // The gzip header: its flags, what is left of its extra field, the CRC of its bytes.
  unsigned flags_ = 0;
  std::uint32_t extra_left_ = 0;
  std::uint32_t header_crc_ = 0;
  bool last_block_ = false;
  std::uint32_t stored_left_ = 0;
  PrefixCode literals_;
  PrefixCode distances_;
  // The output: the last 32 KB made before this call (for the copies), then this call's.
  std::string window_;
  std::size_t filled_ = 0;
  std::size_t handed_ = 0;
  std::size_t checked_ = 0;  ///< of window_, counted into check_
  std::uint64_t slid_ = 0;   ///< bytes made before window_'s start
  std::uint32_t check_ = 0;
};

}  // namespace verdanix::disk
