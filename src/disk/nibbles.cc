#include "disk/nibbles.h"

#include <array>

namespace verdanix::disk {
namespace {

// The 64 disk bytes of 6-and-2 encoding, in the order of the 6-bit values they stand for.
constexpr std::array<std::uint8_t, 64> kSixAndTwo = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

constexpr int kInvalid = -1;
constexpr std::size_t kAuxCount = 86;
constexpr std::size_t kDataNibbles = kAuxCount + kSectorSize;  // then one checksum nibble
// How far past an address field its data field may start.
constexpr std::size_t kDataSearchWindow = 64;
constexpr std::size_t kAddressFieldLength = 3 + 8;

constexpr std::array<int, 256> build_reverse_table() {
  std::array<int, 256> table{};
  for (int& value : table) {
    value = kInvalid;
  }
  for (std::size_t value = 0; value < kSixAndTwo.size(); ++value) {
    table[kSixAndTwo[value]] = static_cast<int>(value);
  }
  return table;
}

constexpr std::array<int, 256> kSixAndTwoValue = build_reverse_table();

// The track's bytes twice over, so a field that crosses the seam reads straight.
class Ring {
 public:
  explicit Ring(std::string_view bytes) : bytes_(bytes) {}
  std::size_t size() const { return bytes_.size(); }
  std::uint8_t at(std::size_t position) const {
    return static_cast<std::uint8_t>(bytes_[position % bytes_.size()]);
  }
  bool has_prologue(std::size_t position, std::uint8_t third) const {
    return at(position) == 0xD5 && at(position + 1) == 0xAA && at(position + 2) == third;
  }
  int four_and_four(std::size_t position) const {
    return ((at(position) << 1) | 1) & at(position + 1);
  }

 private:
  std::string_view bytes_;
};

// The 256 bytes of the data field whose 343 disk bytes start at `position`; `good` is
// false when a disk byte is not a 6-and-2 one or the checksum does not match.
void assemble_sector(const Ring& ring, std::size_t position, Sector& out, bool& good) {
  std::array<std::uint8_t, kDataNibbles> values{};
  int running = 0;
  good = true;
  for (std::size_t i = 0; i < kDataNibbles; ++i) {
    const int value = kSixAndTwoValue[ring.at(position + i)];
    if (value == kInvalid) {
      good = false;
    }
    running ^= value == kInvalid ? 0 : value;
    values[i] = static_cast<std::uint8_t>(running);
  }
  const int checksum = kSixAndTwoValue[ring.at(position + kDataNibbles)];
  good = good && checksum == running;
  // Each byte's top six bits come in order; its low two, bit-swapped, from the aux values.
  for (std::size_t i = 0; i < kSectorSize; ++i) {
    const int aux = values[i % kAuxCount] >> (2 * (i / kAuxCount));
    out[i] = static_cast<std::uint8_t>((values[kAuxCount + i] << 2) | ((aux & 1) << 1) |
                                       ((aux & 2) >> 1));
  }
}

}  // namespace

void decode_track(std::string_view nibbles, int track, DecodedStore& sectors) {
  const Ring ring(nibbles);
  if (ring.size() < kAddressFieldLength) {
    return;
  }
  for (std::size_t position = 0; position < ring.size(); ++position) {
    if (!ring.has_prologue(position, 0x96)) {
      continue;
    }
    const int volume = ring.four_and_four(position + 3);
    const int found_track = ring.four_and_four(position + 5);
    const int sector = ring.four_and_four(position + 7);
    const int checksum = ring.four_and_four(position + 9);
    if ((volume ^ found_track ^ sector) != checksum || found_track != track) {
      continue;
    }
    const std::size_t search_from = position + kAddressFieldLength;
    for (std::size_t data = search_from; data < search_from + kDataSearchWindow; ++data) {
      if (ring.has_prologue(data, 0x96)) {
        break;  // the next sector's address: this one has no data field
      }
      if (ring.has_prologue(data, 0xAD)) {
        Sector bytes{};
        bool good = false;
        assemble_sector(ring, data + 3, bytes, good);
        sectors.store(track, sector, bytes, good);
        break;
      }
    }
  }
}

std::vector<std::uint8_t> nibbles_from_bits(std::string_view bits, std::uint32_t bit_count) {
  const std::uint64_t available = std::uint64_t{bits.size()} * 8;
  const std::uint64_t count = bit_count < available ? bit_count : available;
  std::vector<std::uint8_t> nibbles;
  nibbles.reserve(static_cast<std::size_t>(count / 4 + 1));
  unsigned shift_register = 0;
  for (std::uint64_t step = 0; step < count * 2; ++step) {
    const std::uint64_t bit = step % count;
    const unsigned value = (static_cast<std::uint8_t>(bits[bit / 8]) >> (7 - bit % 8)) & 1U;
    shift_register = ((shift_register << 1) | value) & 0xFFU;
    if ((shift_register & 0x80U) != 0) {
      nibbles.push_back(static_cast<std::uint8_t>(shift_register));
      shift_register = 0;
    }
  }
  return nibbles;
}

}  // namespace verdanix::disk
