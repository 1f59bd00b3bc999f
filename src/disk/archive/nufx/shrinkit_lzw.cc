// ShrinkIt's compression, undone: 4 KB chunks, each run-length coded and then (when that
// made it smaller) LZW coded with codes of 9 to 12 bits, low bits first. LZW/1 starts its
// table afresh for every chunk; LZW/2 keeps it until a clear code or a chunk without LZW.
#include <algorithm>
#include <array>

#include "common/little_endian.h"
#include "disk/archive/nufx/nufx.h"

namespace verdanix::disk {
namespace {

constexpr std::size_t kChunk = 4096;
constexpr std::uint32_t kClearCode = 0x100;
constexpr std::uint32_t kFirstFreeCode = 0x101;
constexpr std::uint32_t kTableSize = 0x1000;

class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
  /// Whole bytes the codes read so far took.
  std::size_t bytes_used() const { return (position_ + 7) / 8; }
  bool read(int width, std::uint32_t& code) {
    if (position_ + static_cast<std::size_t>(width) > bytes_.size() * 8) {
      return false;
    }
    code = 0;
    for (int bit = 0; bit < width; ++bit, ++position_) {
      const auto byte = static_cast<std::uint8_t>(bytes_[position_ >> 3]);
      code |= static_cast<std::uint32_t>((byte >> (position_ & 7)) & 1) << bit;
    }
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// The LZW table: each code a prefix code and a last byte.
class LzwTable {
 public:
  void clear() {
    next_ = kFirstFreeCode;
    have_previous_ = false;
  }
  std::uint32_t next() const { return next_; }
  // The width of the next code: one more bit as soon as the next entry would need it.
  int width() const {
    const std::uint32_t reach = next_ + 1;
    return reach > 0x7FF ? 12 : reach > 0x3FF ? 11 : reach > 0x1FF ? 10 : 9;
  }
  // Appends the bytes a code stands for; false for a code the table cannot have.
  bool expand(std::uint32_t code, std::string& out) {
    std::uint32_t first = 0;
    if (code < kClearCode) {
      out.push_back(static_cast<char>(code));
      first = code;
    } else if (code < next_ && code >= kFirstFreeCode) {
      first = spell(code, out);
    } else if (code == next_ && have_previous_) {
      first = spell(previous_, out);
      out.push_back(static_cast<char>(first));  // the one code it could not know yet
    } else {
      return false;
    }
    if (have_previous_ && next_ < kTableSize) {
      prefix_[next_] = previous_;
      last_[next_] = static_cast<std::uint8_t>(first);
      ++next_;
    }
    previous_ = code;
    have_previous_ = true;
    return true;
  }

 private:
  // Writes the code's bytes in order and gives its first byte.
  std::uint32_t spell(std::uint32_t code, std::string& out) {
    std::array<std::uint8_t, kTableSize> reversed{};
    std::size_t length = 0;
    while (code >= kFirstFreeCode && length < kTableSize) {
      reversed[length++] = last_[code];
      code = prefix_[code];
    }
    reversed[length++] = static_cast<std::uint8_t>(code);
    for (std::size_t i = length; i-- > 0;) {
      out.push_back(static_cast<char>(reversed[i]));
    }
    return code;
  }

  std::array<std::uint16_t, kTableSize> prefix_{};
  std::array<std::uint8_t, kTableSize> last_{};
  std::uint32_t next_ = kFirstFreeCode;
  std::uint32_t previous_ = 0;
  bool have_previous_ = false;
};

// `wanted` bytes from LZW codes, the table kept across calls; `used` tells how many bytes
// of codes they took.
bool decode_lzw(std::string_view codes, std::size_t wanted, LzwTable& table, std::string& out,
                std::size_t& used) {
  BitReader bits(codes);
  used = 0;
  out.clear();
  while (out.size() < wanted) {
    std::uint32_t code = 0;
    if (!bits.read(table.width(), code)) {
      return false;
    }
    if (code == kClearCode) {
      table.clear();
      continue;
    }
    if (!table.expand(code, out)) {
      return false;
    }
  }
  out.resize(wanted);
  used = bits.bytes_used();
  return true;
}

// A run is the delimiter, the byte and the count less one.
bool undo_runs(std::string_view packed, char delimiter, std::string& out) {
  out.clear();
  for (std::size_t at = 0; at < packed.size() && out.size() < kChunk;) {
    if (packed[at] != delimiter) {
      out.push_back(packed[at++]);
      continue;
    }
    if (at + 2 >= packed.size()) {
      return false;
    }
    out.append(static_cast<std::size_t>(static_cast<std::uint8_t>(packed[at + 2])) + 1,
               packed[at + 1]);
    at += 3;
  }
  out.resize(kChunk, '\0');
  return true;
}

// A thread's packed bytes, read a stretch at a time: a chunk needs at most its own
// length's worth of them.
class PackedReader {
 public:
  PackedReader(ByteSource& source, std::uint64_t offset, std::uint64_t length)
      : source_(source), offset_(offset), length_(length) {}
  /// Up to `count` bytes from `position` in the thread: fewer at its end or where the
  /// read fails.
  std::string_view at(std::uint64_t position, std::size_t count) {
    if (position >= length_) {
      return {};
    }
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - position));
    if (position < buffer_at_ || position + count > buffer_at_ + buffer_.size()) {
      buffer_at_ = position;
      buffer_ = source_.read_up_to(
          offset_ + position,
          static_cast<std::size_t>(std::min<std::uint64_t>(kBuffered, length_ - position)));
    }
    const std::string_view held(buffer_);
    return held.substr(static_cast<std::size_t>(position - buffer_at_), count);
  }

 private:
  static constexpr std::size_t kBuffered = 256 * 1024;

  ByteSource& source_;
  std::uint64_t offset_;
  std::uint64_t length_;
  std::string buffer_;
  std::uint64_t buffer_at_ = 0;
};

// The most packed bytes one chunk takes: its header and codes, within LZW/2's 16-bit
// length of the chunk.
constexpr std::size_t kLongestPackedChunk = 0x10000 + 8;

// One chunk's bytes after its run-length coding, from the packed bytes at `here`; `used`
// tells how many of them it took. False with the reason in `why`.
bool read_chunk(std::string_view here, int version, LzwTable& table, std::string& runs,
                std::size_t& used, std::string& why) {
  const std::size_t header = version == 1 ? 3 : 2;
  why = "LZW: cut short";
  if (header > here.size()) {
    return false;
  }
  const std::uint32_t word = little_endian(here, 0, 2);
  const std::size_t run_length = version == 1 ? word : (word & 0x1FFF);
  const bool lzw = version == 1 ? here[2] != 0 : (word & 0x8000) != 0;
  std::size_t at = header;
  if (run_length > kChunk) {
    why = "LZW: a chunk longer than 4 KB";
    return false;
  }
  if (!lzw) {
    table.clear();
    if (at + run_length > here.size()) {
      return false;
    }
    runs.assign(here.substr(at, run_length));
    used = at + run_length;
    return true;
  }
  std::size_t end = here.size();
  if (version == 2) {
    // The chunk's whole length, its four header bytes included.
    if (at + 2 > here.size() || little_endian(here, at, 2) < 4) {
      return false;
    }
    end = little_endian(here, at, 2);
    at += 2;
  } else {
    table.clear();  // LZW/1: every chunk afresh
  }
  std::size_t codes_used = 0;
  if (end > here.size() || end < at ||
      !decode_lzw(here.substr(at, end - at), run_length, table, runs, codes_used)) {
    why = "LZW: damaged";
    return false;
  }
  used = version == 2 ? end : at + codes_used;
  return true;
}

}  // namespace

bool unpack_shrinkit(ByteSource& source, std::uint64_t offset, std::uint64_t packed_length,
                     int version, std::uint64_t length, UnpackedBytes& out, std::string& why) {
  PackedReader packed(source, offset, packed_length);
  // LZW/1 begins with the CRC of what it holds (its last chunk's padding too); both then
  // give a volume number and the run-length delimiter.
  const std::string_view crc_bytes = version == 1 ? packed.at(0, 2) : std::string_view();
  const std::uint32_t stored_crc = crc_bytes.size() == 2 ? little_endian(crc_bytes, 0, 2) : 0;
  std::uint16_t crc = 0;
  std::uint64_t at = version == 1 ? 2 : 0;
  const std::string_view start = packed.at(at, 2);
  if (start.size() < 2) {
    why = "LZW: cut short";
    return false;
  }
  const char delimiter = start[1];
  at += 2;
  LzwTable table;
  std::string runs;
  std::string chunk;
  for (std::uint64_t produced = 0; produced < length;) {
    std::size_t used = 0;
    if (!read_chunk(packed.at(at, kLongestPackedChunk), version, table, runs, used, why)) {
      return false;
    }
    at += used;
    if (runs.size() == kChunk) {
      chunk = runs;
    } else if (!undo_runs(runs, delimiter, chunk)) {
      why = "LZW: damaged runs";
      return false;
    }
    crc = crc16(chunk, crc);
    const std::size_t taken =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), length - produced));
    if (!out.append(std::string_view(chunk).substr(0, taken))) {
      why = "LZW: " + out.problem();
      return false;
    }
    produced += taken;
  }
  if (version == 1 && crc != stored_crc) {
    why = "LZW/1: its CRC does not match: damaged";
    return false;
  }
  why.clear();
  return true;
}

bool unpack_shrinkit(std::string_view packed, int version, std::uint64_t length, std::string& out,
                     std::string& why) {
  MemoryByteSource source(packed);
  UnpackedBytes bytes(UnpackRoom{length, nullptr});
  out.clear();
  if (!unpack_shrinkit(source, 0, packed.size(), version, length, bytes, why)) {
    return false;
  }
  out = whole_of(*bytes.finish());
  return true;
}

namespace {

// The CRC-16 (polynomial $1021) of each byte value alone, a byte at a time, so that an
// archive's 32 MB cost a table look-up a byte rather than eight shifts.
constexpr std::array<std::uint16_t, 256> crc16_table() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t value = 0; value < 256; ++value) {
    std::uint32_t crc = value << 8;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    table[value] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCrc16Table = crc16_table();

}  // namespace

std::uint16_t crc16(std::string_view bytes, std::uint16_t initial) {
  std::uint32_t crc = initial;
  for (char byte : bytes) {
    crc =
        ((crc << 8) & 0xFFFF) ^ kCrc16Table[((crc >> 8) ^ static_cast<std::uint8_t>(byte)) & 0xFF];
  }
  return static_cast<std::uint16_t>(crc);
}

}  // namespace verdanix::disk
