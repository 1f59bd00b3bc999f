#include "disk/encoding/nibbles.h"

#include <array>
#include <vector>

namespace verdanix::disk {
namespace {

// The 64 disk bytes of 6-and-2 encoding, in the order of the 6-bit values they stand for.
constexpr std::array<std::uint8_t, 64> kSixAndTwo = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

// The 32 disk bytes of 5-and-3 encoding, in the order of the 5-bit values they stand for.
constexpr std::array<std::uint8_t, 32> kFiveAndThree = {
    0xAB, 0xAD, 0xAE, 0xAF, 0xB5, 0xB6, 0xB7, 0xBA, 0xBB, 0xBD, 0xBE, 0xBF, 0xD6, 0xD7, 0xDA, 0xDB,
    0xDD, 0xDE, 0xDF, 0xEA, 0xEB, 0xED, 0xEE, 0xEF, 0xF5, 0xF6, 0xF7, 0xFA, 0xFB, 0xFD, 0xFE, 0xFF};

constexpr int kInvalid = -1;
constexpr std::size_t kAuxCount = 86;
constexpr std::size_t kDataNibbles = kAuxCount + kSectorSize;  // then one checksum nibble
// 5-and-3: 154 values of three low bits each, then 256 of five high bits, then the checksum.
constexpr std::size_t kThreesCount = 154;
constexpr std::size_t kFiveBitNibbles = kThreesCount + kSectorSize;
constexpr std::size_t kThreesGroup = 51;

constexpr std::uint8_t kNewAddressMark = 0x96;
constexpr std::uint8_t kOldAddressMark = 0xB5;
constexpr std::uint8_t kDataMark = 0xAD;
// How far past an address field its data field may start.
constexpr std::size_t kDataSearchWindow = 64;
constexpr std::size_t kAddressFieldLength = 3 + 8;

template <std::size_t Count>
constexpr std::array<int, 256> build_reverse_table(const std::array<std::uint8_t, Count>& bytes) {
  std::array<int, 256> table{};
  for (int& value : table) {
    value = kInvalid;
  }
  for (std::size_t value = 0; value < bytes.size(); ++value) {
    table[bytes[value]] = static_cast<int>(value);
  }
  return table;
}

constexpr std::array<int, 256> kSixAndTwoValue = build_reverse_table(kSixAndTwo);
constexpr std::array<int, 256> kFiveAndThreeValue = build_reverse_table(kFiveAndThree);

// The longest stretch read from one place: an address field, the gap to its data field and
// a 5-and-3 data field with its checksum.
constexpr std::size_t kLongestRead =
    kAddressFieldLength + kDataSearchWindow + 3 + kFiveBitNibbles + 1;

// The track's bytes with its start copied on after its end, so a field that crosses the
// seam reads straight (and no read takes a division).
class Ring {
 public:
  explicit Ring(std::string_view bytes) : size_(bytes.size()), bytes_(bytes.begin(), bytes.end()) {
    bytes_.resize(size_ + kLongestRead);
    for (std::size_t at = size_; at < bytes_.size(); ++at) {
      bytes_[at] = bytes_[at - size_];
    }
  }
  std::size_t size() const { return size_; }
  std::uint8_t at(std::size_t position) const {
    return static_cast<std::uint8_t>(bytes_[position]);
  }
  bool has_prologue(std::size_t position, std::uint8_t third) const {
    return at(position) == 0xD5 && at(position + 1) == 0xAA && at(position + 2) == third;
  }
  int four_and_four(std::size_t position) const {
    return ((at(position) << 1) | 1) & at(position + 1);
  }

 private:
  std::size_t size_;
  std::vector<char> bytes_;
};

// The `Count` values of a data field from `position` on, each disk byte the exclusive or of
// its value with the one before; `good` is false when a disk byte is not one of the
// encoding's or the checksum after them does not match.
template <std::size_t Count>
std::array<std::uint8_t, Count> field_values(const Ring& ring, std::size_t position,
                                             const std::array<int, 256>& value_of, bool& good) {
  std::array<std::uint8_t, Count> values{};
  int running = 0;
  good = true;
  for (std::size_t i = 0; i < Count; ++i) {
    const int value = value_of[ring.at(position + i)];
    if (value == kInvalid) {
      good = false;
    }
    running ^= value == kInvalid ? 0 : value;
    values[i] = static_cast<std::uint8_t>(running);
  }
  good = good && value_of[ring.at(position + Count)] == running;
  return values;
}

// The 256 bytes of the 6-and-2 data field whose 343 disk bytes start at `position`.
void assemble_sector(const Ring& ring, std::size_t position, Sector& out, bool& good) {
  const auto values = field_values<kDataNibbles>(ring, position, kSixAndTwoValue, good);
  // Each byte's top six bits come in order; its low two, bit-swapped, from the aux values.
  for (std::size_t i = 0; i < kSectorSize; ++i) {
    const int aux = values[i % kAuxCount] >> (2 * (i / kAuxCount));
    out[i] = static_cast<std::uint8_t>((values[kAuxCount + i] << 2) | ((aux & 1) << 1) |
                                       ((aux & 2) >> 1));
  }
}

// The 256 bytes of the 5-and-3 data field whose 411 disk bytes start at `position`.
void assemble_old_sector(const Ring& ring, std::size_t position, Sector& out, bool& good) {
  const auto values = field_values<kFiveBitNibbles>(ring, position, kFiveAndThreeValue, good);
  // The three-bit values come last first; the five-bit ones, each byte's top, in order.
  auto threes = [&](std::size_t index) { return values[kThreesCount - 1 - index]; };
  auto top = [&](std::size_t index) { return values[kThreesCount + index] << 3; };
  // Bytes go in groups of five, the last group first in the buffers: three bytes take their
  // low bits whole from a value each, the other two a bit from each of those three values.
  for (std::size_t group = 0; group < kThreesGroup; ++group) {
    const std::size_t i = kThreesGroup - 1 - group;
    const int a = threes(i);
    const int b = threes(kThreesGroup + i);
    const int c = threes(2 * kThreesGroup + i);
    std::uint8_t* bytes = out.data() + group * 5;
    bytes[0] = static_cast<std::uint8_t>(top(i) | (a >> 2));
    bytes[1] = static_cast<std::uint8_t>(top(kThreesGroup + i) | (b >> 2));
    bytes[2] = static_cast<std::uint8_t>(top(2 * kThreesGroup + i) | (c >> 2));
    bytes[3] = static_cast<std::uint8_t>(top(3 * kThreesGroup + i) | ((a & 2) << 1) | (b & 2) |
                                         ((c & 2) >> 1));
    bytes[4] = static_cast<std::uint8_t>(top(4 * kThreesGroup + i) | ((a & 1) << 2) |
                                         ((b & 1) << 1) | (c & 1));
  }
  out[kSectorSize - 1] =
      static_cast<std::uint8_t>(top(kSectorSize - 1) | (threes(kThreesCount - 1) & 7));
}

// The data field after an address field, if one starts before the next address field.
void read_data_field(const Ring& ring, std::size_t search_from, int track, int sector, bool old,
                     DecodedStore& sectors) {
  for (std::size_t data = search_from; data < search_from + kDataSearchWindow; ++data) {
    if (ring.has_prologue(data, kNewAddressMark) || ring.has_prologue(data, kOldAddressMark)) {
      return;  // the next sector's address: this one has no data field
    }
    if (ring.has_prologue(data, kDataMark)) {
      Sector bytes{};
      if (sectors.holds_good(track, sector)) {
        // The second turn round finds every sector again: counted, not decoded twice.
        sectors.store(track, sector, bytes, true, old ? kOldSectorsPerTrack : kSectorsPerTrack);
        return;
      }
      bool good = false;
      (old ? assemble_old_sector : assemble_sector)(ring, data + 3, bytes, good);
      sectors.store(track, sector, bytes, good, old ? kOldSectorsPerTrack : kSectorsPerTrack);
      return;
    }
  }
}

}  // namespace

void decode_track(std::string_view nibbles, int track, DecodedStore& sectors) {
  const Ring ring(nibbles);
  if (ring.size() < kAddressFieldLength) {
    return;
  }
  for (std::size_t position = 0; position < ring.size(); ++position) {
    // 16-sector and 13-sector address fields differ only in the third byte of the mark.
    const bool old = ring.has_prologue(position, kOldAddressMark);
    if (!old && !ring.has_prologue(position, kNewAddressMark)) {
      continue;
    }
    const int volume = ring.four_and_four(position + 3);
    const int found_track = ring.four_and_four(position + 5);
    const int sector = ring.four_and_four(position + 7);
    const int checksum = ring.four_and_four(position + 9);
    if ((volume ^ found_track ^ sector) != checksum || found_track != track) {
      continue;
    }
    read_data_field(ring, position + kAddressFieldLength, track, sector, old, sectors);
  }
}

namespace {

// The drive's shift register: a disk byte is complete when its first 1 reaches the top.
struct ShiftRegister {
  unsigned value = 0;
  // The disk byte this bit completes, or 0.
  std::uint8_t take(unsigned bit) {
    value = (value << 1) | bit;
    if ((value & 0x80U) == 0) {
      return 0;
    }
    const auto done = static_cast<std::uint8_t>(value);
    value = 0;
    return done;
  }
};

// For each register value before a byte of the stream (0 to 127) and each byte: the value
// after its eight bits and the disk byte they complete (eight bits complete at most one).
struct ByteStep {
  std::uint8_t after;
  std::uint8_t completed;
};

const std::array<ByteStep, 128 * 256>& byte_steps() {
  static const auto table = [] {
    std::array<ByteStep, 128 * 256> steps{};
    for (unsigned before = 0; before < 128; ++before) {
      for (unsigned byte = 0; byte < 256; ++byte) {
        ShiftRegister reg{before};
        std::uint8_t completed = 0;
        for (int bit = 7; bit >= 0; --bit) {
          const std::uint8_t done = reg.take((byte >> bit) & 1U);
          completed = done != 0 ? done : completed;
        }
        steps[before * 256 + byte] = {static_cast<std::uint8_t>(reg.value), completed};
      }
    }
    return steps;
  }();
  return table;
}

}  // namespace

std::vector<std::uint8_t> nibbles_from_bits(std::string_view bits, std::uint32_t bit_count) {
  const std::uint64_t available = std::uint64_t{bits.size()} * 8;
  const std::uint64_t count = bit_count < available ? bit_count : available;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bits.data());
  const auto& steps = byte_steps();
  std::vector<std::uint8_t> nibbles;
  nibbles.reserve(static_cast<std::size_t>(count / 4 + 1));
  ShiftRegister reg;
  for (int turn = 0; turn < 2; ++turn) {
    // Whole bytes a step each; the last few bits of a turn one by one.
    const std::uint64_t whole_bytes = count / 8;
    for (std::uint64_t at = 0; at < whole_bytes; ++at) {
      const ByteStep step = steps[reg.value * 256 + data[at]];
      reg.value = step.after;
      if (step.completed != 0) {
        nibbles.push_back(step.completed);
      }
    }
    for (std::uint64_t bit = whole_bytes * 8; bit < count; ++bit) {
      if (const std::uint8_t done = reg.take((data[bit / 8] >> (7 - bit % 8)) & 1U); done != 0) {
        nibbles.push_back(done);
      }
    }
  }
  return nibbles;
}

}  // namespace verdanix::disk
