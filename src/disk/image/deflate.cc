#include "disk/image/deflate.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "disk/image/checksum.h"
#include "disk/image/deflate_format.h"

namespace verdanix::disk {

using namespace deflate_format;

namespace {

// Deflate's bits go out from the low end of each byte; a code's own bits from its first.
class BitWriter {
 public:
  void bits(std::uint32_t value, unsigned count) {
    buffer_ |= std::uint64_t{value} << count_;
    count_ += count;
    while (count_ >= 8) {
      out_.push_back(static_cast<char>(buffer_ & 0xFF));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  void code(std::uint32_t value, unsigned length) {
    std::uint32_t reversed = 0;
    for (unsigned bit = 0; bit < length; ++bit) {
      reversed = reversed << 1 | ((value >> bit) & 1);
    }
    bits(reversed, length);
  }
  std::string finish() {
    bits(0, (8 - count_ % 8) % 8);
    return std::move(out_);
  }

 private:
  std::string out_;
  std::uint64_t buffer_ = 0;
  unsigned count_ = 0;
};

// The fixed code of a literal or length symbol (RFC 1951, 3.2.6).
void put_literal(BitWriter& out, unsigned symbol) {
  const unsigned code = symbol < 144   ? 0x30 + symbol
                        : symbol < 256 ? 0x190 + (symbol - 144)
                        : symbol < 280 ? symbol - 256
                                       : 0xC0 + (symbol - 280);
  out.code(code, fixed_literal_length(symbol));
}

// The symbol of a length or distance: the last whose base it reaches.
template <std::size_t kSize>
unsigned symbol_of(const std::array<std::uint16_t, kSize>& bases, std::size_t value) {
  return static_cast<unsigned>(std::upper_bound(bases.begin(), bases.end(), value) - bases.begin() -
                               1);
}

void put_copy(BitWriter& out, std::size_t length, std::size_t distance) {
  const unsigned length_symbol = symbol_of(kLengthBase, length);
  put_literal(out, kEndOfBlock + 1 + length_symbol);
  out.bits(static_cast<std::uint32_t>(length - kLengthBase[length_symbol]),
           kLengthExtra[length_symbol]);
  const unsigned distance_symbol = symbol_of(kDistanceBase, distance);
  out.code(distance_symbol, 5);
  out.bits(static_cast<std::uint32_t>(distance - kDistanceBase[distance_symbol]),
           kDistanceExtra[distance_symbol]);
}

// The earlier places where the same three bytes begin, the latest first: a head per hash
// and, for each place of the last window, the one before it with that hash.
class Matcher {
 public:
  explicit Matcher(std::string_view data) : data_(data), head_(kHashes, -1), before_(kWindow, -1) {}

  // The longest copy found for the bytes at `at`, 0 where there is none.
  std::size_t longest(std::size_t at, std::size_t& distance) const {
    std::size_t best = 0;
    const std::size_t most = std::min<std::size_t>(kLongestCopy, data_.size() - at);
    std::int64_t candidate = head_[hash(at)];
    for (int tries = 0; candidate >= 0 && tries < kTries; ++tries) {
      const auto from = static_cast<std::size_t>(candidate);
      if (at - from > kWindow) {
        break;
      }
      std::size_t length = 0;
      while (length < most && data_[from + length] == data_[at + length]) {
        ++length;
      }
      if (length > best) {
        best = length;
        distance = at - from;
      }
      if (best == most) {
        break;
      }
      candidate = before_[from % kWindow];
    }
    return best >= kShortestCopy ? best : 0;
  }

  void insert(std::size_t at) {
    if (at + kShortestCopy > data_.size()) {
      return;
    }
    const std::size_t slot = hash(at);
    before_[at % kWindow] = head_[slot];
    head_[slot] = static_cast<std::int64_t>(at);
  }

 private:
  static constexpr std::size_t kHashBits = 15;
  static constexpr std::size_t kHashes = std::size_t{1} << kHashBits;
  static constexpr int kTries = 32;

  std::size_t hash(std::size_t at) const {
    if (at + kShortestCopy > data_.size()) {
      return 0;
    }
    const auto byte = [&](std::size_t offset) {
      return std::uint32_t{static_cast<unsigned char>(data_[at + offset])};
    };
    return ((byte(0) << 16 | byte(1) << 8 | byte(2)) * 2654435761U) >> (32 - kHashBits);
  }

  std::string_view data_;
  std::vector<std::int64_t> head_;
  std::vector<std::int64_t> before_;
};

}  // namespace

std::string deflate_fixed(std::string_view data) {
  BitWriter out;
  out.bits(1, 1);  // the last block
  out.bits(1, 2);  // with the fixed codes
  Matcher matcher(data);
  for (std::size_t at = 0; at < data.size();) {
    std::size_t distance = 0;
    const std::size_t length = matcher.longest(at, distance);
    if (length == 0) {
      put_literal(out, static_cast<unsigned char>(data[at]));
      matcher.insert(at++);
      continue;
    }
    put_copy(out, length, distance);
    for (const std::size_t end = at + length; at < end; ++at) {
      matcher.insert(at);
    }
  }
  put_literal(out, kEndOfBlock);
  return out.finish();
}

std::string gzip_fixed(std::string_view data) {
  std::string file("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10);
  file += deflate_fixed(data);
  const std::uint32_t crc = crc32_update(0, data);
  const auto size = static_cast<std::uint32_t>(data.size());
  for (const std::uint32_t word : {crc, size}) {
    for (int shift = 0; shift < 32; shift += 8) {
      file.push_back(static_cast<char>((word >> shift) & 0xFF));
    }
  }
  return file;
}

}  // namespace verdanix::disk
