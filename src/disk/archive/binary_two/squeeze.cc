// Squeeze, the Huffman coding of the early 1980s that Binary II files (.bqy) use: bytes
// run-length coded with $90, then Huffman coded over the whole file with a stop symbol.
#include "disk/archive/binary_two/squeeze.h"

#include <algorithm>
#include <array>
#include <vector>

namespace verdanix::disk {
namespace {

constexpr std::uint32_t kSignature = 0xFF76;
constexpr std::size_t kLongestName = 256;
constexpr std::size_t kMostNodes = 256;
constexpr int kStop = 256;
constexpr std::uint8_t kRunMark = 0x90;
constexpr std::size_t kPiece = 65536;

// The stream's bytes a piece at a time, then its bits low bit first.
class BitSource {
 public:
  BitSource(ByteSource& source, std::uint64_t offset, std::uint64_t length)
      : source_(source), at_(offset), end_(offset + length) {}
  /// False at the end of the stream (or where it cannot be read).
  bool byte(std::uint8_t& out) {
    if (next_ == piece_.size()) {
      if (at_ >= end_) {
        return false;
      }
      piece_ = source_.read_up_to(
          at_, static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, end_ - at_)));
      next_ = 0;
      if (piece_.empty()) {
        at_ = end_;
        return false;
      }
      at_ += piece_.size();
    }
    out = static_cast<std::uint8_t>(piece_[next_++]);
    return true;
  }
  bool bit(int& out) {
    if (bits_left_ == 0) {
      if (!byte(current_)) {
        return false;
      }
      bits_left_ = 8;
    }
    out = current_ & 1;
    current_ = static_cast<std::uint8_t>(current_ >> 1);
    --bits_left_;
    return true;
  }

 private:
  ByteSource& source_;
  std::uint64_t at_;
  std::uint64_t end_;
  std::string piece_;
  std::size_t next_ = 0;
  std::uint8_t current_ = 0;
  int bits_left_ = 0;
};

// The run-length coding undone into `out`, with the sum of every byte it gives.
class RunDecoder {
 public:
  explicit RunDecoder(UnpackedBytes& out) : out_(out) {}
  bool take(std::uint8_t byte) {
    if (marked_) {
      marked_ = false;
      if (byte == 0) {
        return give(kRunMark, 1);
      }
      return give(last_, byte - 1);  // the byte before it, `byte` times in all
    }
    if (byte == kRunMark) {
      marked_ = true;
      return true;
    }
    return give(byte, 1);
  }
  bool finish() { return flush(); }
  std::uint16_t sum() const { return sum_; }

 private:
  bool give(std::uint8_t byte, int count) {
    last_ = byte;
    for (int i = 0; i < count; ++i) {
      buffer_.push_back(static_cast<char>(byte));
      sum_ = static_cast<std::uint16_t>(sum_ + byte);
    }
    return buffer_.size() < kPiece || flush();
  }
  bool flush() {
    const bool taken = out_.append(buffer_);
    buffer_.clear();
    return taken;
  }

  UnpackedBytes& out_;
  std::string buffer_;
  std::uint8_t last_ = 0;
  bool marked_ = false;
  std::uint16_t sum_ = 0;
};

struct Header {
  std::uint16_t sum = 0;
  std::vector<std::array<int, 2>> nodes;  ///< 0 and up a node; -1 to -257 a symbol
};

std::int16_t signed16(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// The signature, the sum, the name (passed over) and the tree.
bool read_header(BitSource& bits, Header& header, std::string& why) {
  why = "squeezed: damaged";
  std::array<std::uint8_t, 4> start{};
  for (std::uint8_t& byte : start) {
    if (!bits.byte(byte)) {
      return false;
    }
  }
  if ((start[0] | (start[1] << 8)) != kSignature) {
    why = "squeezed: no squeeze header";
    return false;
  }
  header.sum = static_cast<std::uint16_t>(start[2] | (start[3] << 8));
  std::uint8_t byte = 1;
  for (std::size_t length = 0; byte != 0; ++length) {
    if (length > kLongestName || !bits.byte(byte)) {
      return false;
    }
  }
  std::uint8_t low = 0;
  std::uint8_t high = 0;
  if (!bits.byte(low) || !bits.byte(high)) {
    return false;
  }
  const std::size_t count = static_cast<std::size_t>(low | (high << 8));
  if (count > kMostNodes) {
    return false;
  }
  header.nodes.resize(count);
  for (auto& node : header.nodes) {
    for (int& child : node) {
      if (!bits.byte(low) || !bits.byte(high)) {
        return false;
      }
      child = signed16(low, high);
      if (child < -(kStop + 1) || child >= static_cast<int>(count)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool unsqueeze(ByteSource& source, std::uint64_t offset, std::uint64_t length, UnpackedBytes& out,
               std::string& why) {
  BitSource bits(source, offset, length);
  Header header;
  if (!read_header(bits, header, why)) {
    return false;
  }
  RunDecoder runs(out);
  // Codes until the stop (or the stream's end, which some squeezers leave it at).
  for (std::size_t node = 0; !header.nodes.empty();) {
    int bit = 0;
    if (!bits.bit(bit)) {
      break;
    }
    const int child = header.nodes[node][static_cast<std::size_t>(bit)];
    if (child >= 0) {
      node = static_cast<std::size_t>(child);
      continue;
    }
    const int symbol = -(child + 1);
    if (symbol == kStop) {
      break;
    }
    if (!runs.take(static_cast<std::uint8_t>(symbol))) {
      why = "squeezed: " + out.problem();
      return false;
    }
    node = 0;
  }
  if (!runs.finish()) {
    why = "squeezed: " + out.problem();
    return false;
  }
  if (runs.sum() != header.sum) {
    why = "squeezed: its checksum does not match: damaged";
    return false;
  }
  why.clear();
  return true;
}

}  // namespace verdanix::disk
