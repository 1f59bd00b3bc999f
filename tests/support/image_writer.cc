#include "support/image_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace verdanix::doubles {

void put_word(Bytes& bytes, std::size_t offset, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) {
    bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}
namespace {

constexpr int kTracks = 35;
constexpr int kSectors = 16;
constexpr std::size_t kSector = 256;
constexpr std::size_t kBlock = 512;

// The sector each physical sector of a track holds, in DOS 3.3 order and in ProDOS order,
// as the format references list them: each 7 (or 8) on from the one before, modulo 15,
// with sector 15 last.
constexpr std::array<int, 16> kDosSectorAt = {0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};
constexpr std::array<int, 16> kProdosSectorAt = {0, 8,  1, 9,  2, 10, 3, 11,
                                                 4, 12, 5, 13, 6, 14, 7, 15};

constexpr bool steps_by(const std::array<int, 16>& sector_at, int step) {
  for (int physical = 1; physical < 15; ++physical) {
    if (sector_at[physical] != (sector_at[physical - 1] + step) % 15) {
      return false;
    }
  }
  return sector_at[0] == 0 && sector_at[15] == 15;
}
static_assert(steps_by(kDosSectorAt, 7) && steps_by(kProdosSectorAt, 8));

// The disk bytes stand for the values 0, 1, 2 ... in ascending order. They are the bytes
// the drive can read back: the high bit set and not too many zero bits in a row, less the
// two reserved for the field marks.

// How many pairs of neighbouring bits, among bits `top` down to 0, are both `bit`.
constexpr int neighbour_pairs(int byte, int bit, int top) {
  int pairs = 0;
  for (int low = 0; low < top; ++low) {
    pairs += ((byte >> low) & 3) == (bit != 0 ? 3 : 0) ? 1 : 0;
  }
  return pairs;
}

constexpr bool reserved(int byte) {
  return byte == 0xAA || byte == 0xD5;
}

// 6-and-2: at most one pair of zero bits in a row, and two one bits side by side
// somewhere below bit 7.
constexpr bool six_and_two_byte(int byte) {
  return byte >= 0x80 && neighbour_pairs(byte, 0, 7) <= 1 && neighbour_pairs(byte, 1, 6) >= 1 &&
         !reserved(byte);
}

// 5-and-3, the 13-sector encoding of DOS 3.2: never two zero bits in a row.
constexpr bool five_and_three_byte(int byte) {
  return byte >= 0x80 && neighbour_pairs(byte, 0, 7) == 0 && !reserved(byte);
}

// Evaluated at compile time: too many or too few bytes for the rule fail the build.
template <std::size_t Count>
constexpr std::array<std::uint8_t, Count> disk_bytes(bool (*valid)(int)) {
  std::array<std::uint8_t, Count> table{};
  std::size_t next = 0;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (valid(byte)) {
      table.at(next++) = static_cast<std::uint8_t>(byte);
    }
  }
  if (next != Count) {
    throw std::logic_error("wrong number of disk bytes");
  }
  return table;
}

constexpr std::array<std::uint8_t, 64> kDiskBytes = disk_bytes<64>(six_and_two_byte);
constexpr std::array<std::uint8_t, 32> kOldDiskBytes = disk_bytes<32>(five_and_three_byte);

// The order DOS 3.2 writes a track's sectors in.
constexpr std::array<int, 13> kOldTrackOrder = {0, 10, 7, 4, 1, 11, 8, 5, 2, 12, 9, 6, 3};
constexpr int kOldSectors = 13;

constexpr std::uint8_t kVolume = 254;

std::uint8_t* at(Bytes& bytes, std::size_t offset) {
  return reinterpret_cast<std::uint8_t*>(bytes.data()) + offset;
}

// A 140 KB image in another sector order: each physical sector's contents move from the
// place `in_sector_at` gives to the place `out_sector_at` gives.
Bytes reorder(const Bytes& in, const std::array<int, 16>& in_sector_at,
              const std::array<int, 16>& out_sector_at) {
  Bytes out(in.size(), '\0');
  for (int track = 0; track < kTracks; ++track) {
    for (int physical = 0; physical < kSectors; ++physical) {
      std::copy_n(in.begin() + (track * kSectors + in_sector_at[physical]) * kSector, kSector,
                  out.begin() + (track * kSectors + out_sector_at[physical]) * kSector);
    }
  }
  return out;
}

void four_and_four(Bytes& out, int value) {
  out.push_back(static_cast<char>(((value >> 1) & 0x55) | 0xAA));
  out.push_back(static_cast<char>((value & 0x55) | 0xAA));
}

// A data field's values as disk bytes: each the exclusive or with the value before, then
// the last value as the checksum.
template <typename Values, std::size_t Count>
Bytes chained(const Values& values, const std::array<std::uint8_t, Count>& disk_bytes) {
  Bytes out;
  std::uint8_t previous = 0;
  for (std::uint8_t value : values) {
    out.push_back(static_cast<char>(disk_bytes[value ^ previous]));
    previous = value;
  }
  out.push_back(static_cast<char>(disk_bytes[previous]));
  return out;
}

// The 343 disk bytes of a sector's data field: 86 bytes of paired low bits, 256 of high
// six bits, each the exclusive or with the one before, then the last value.
Bytes six_and_two(const std::uint8_t* data) {
  std::array<std::uint8_t, 342> values{};
  for (int i = 0; i < 86; ++i) {
    int value = ((data[i] & 1) << 1) | ((data[i] & 2) >> 1);
    value |= ((data[i + 86] & 1) << 3) | ((data[i + 86] & 2) << 1);
    if (i + 172 < 256) {
      value |= ((data[i + 172] & 1) << 5) | ((data[i + 172] & 2) << 3);
    }
    values[i] = static_cast<std::uint8_t>(value);
  }
  for (int i = 0; i < 256; ++i) {
    values[86 + i] = static_cast<std::uint8_t>(data[i] >> 2);
  }
  return chained(values, kDiskBytes);
}

// One track's fields in order with the number of sync bytes before each piece.
struct TrackPiece {
  int sync_before;
  Bytes bytes;
};

Bytes address_field(char mark, int track, int sector) {
  Bytes address = "\xD5\xAA";
  address += mark;
  four_and_four(address, kVolume);
  four_and_four(address, track);
  four_and_four(address, sector);
  four_and_four(address, kVolume ^ track ^ sector);
  return address + "\xDE\xAA\xEB";
}

std::vector<TrackPiece> old_track_pieces(const Bytes& image, int track) {
  std::vector<TrackPiece> pieces;
  for (int sector : kOldTrackOrder) {
    Bytes data = "\xD5\xAA\xAD";
    data += five_and_three(reinterpret_cast<const std::uint8_t*>(image.data()) +
                           (track * kOldSectors + sector) * kSector);
    data += "\xDE\xAA\xEB";
    pieces.push_back({sector == 0 ? 40 : 14, address_field('\xB5', track, sector)});
    pieces.push_back({6, data});
  }
  return pieces;
}

std::vector<TrackPiece> track_pieces(const Bytes& dos_order, int track) {
  if (dos_order.size() == kOldFloppyBytes) {
    return old_track_pieces(dos_order, track);
  }
  std::vector<TrackPiece> pieces;
  for (int physical = 0; physical < kSectors; ++physical) {
    const int dos_sector = kDosSectorAt[physical];
    const Bytes address = address_field('\x96', track, physical);
    Bytes data = "\xD5\xAA\xAD";
    data += six_and_two(reinterpret_cast<const std::uint8_t*>(dos_order.data()) +
                        (track * kSectors + dos_sector) * kSector);
    data += "\xDE\xAA\xEB";
    pieces.push_back({physical == 0 ? 40 : 14, address});
    pieces.push_back({6, data});
  }
  return pieces;
}

// Bits packed into bytes from the high bit down, as a WOZ track holds them.
class BitStream {
 public:
  void add_byte(std::uint8_t byte) {
    const unsigned shift = count_ % 8;
    if (shift == 0) {
      packed_.push_back(static_cast<char>(byte));
    } else {
      packed_.back() = static_cast<char>(static_cast<std::uint8_t>(packed_.back()) | byte >> shift);
      packed_.push_back(static_cast<char>(byte << (8 - shift)));
    }
    count_ += 8;
  }
  void add_zeros(unsigned count) {
    count_ += count;
    packed_.resize((count_ + 7) / 8, '\0');
  }
  std::uint32_t count() const { return count_; }
  const Bytes& packed() const { return packed_; }

 private:
  Bytes packed_;
  std::uint32_t count_ = 0;
};

// The bits of a track: each disk byte's eight bits, each sync byte ten (two zero bits after).
Bytes track_bits(const Bytes& dos_order, int track, std::uint32_t& bit_count) {
  BitStream bits;
  for (const TrackPiece& piece : track_pieces(dos_order, track)) {
    for (int i = 0; i < piece.sync_before; ++i) {
      bits.add_byte(0xFF);
      bits.add_zeros(2);
    }
    for (char byte : piece.bytes) {
      bits.add_byte(static_cast<std::uint8_t>(byte));
    }
  }
  bit_count = bits.count();
  return bits.packed();
}

Bytes chunk(const std::string& name, const Bytes& data) {
  Bytes out = name;
  out.resize(8);
  put_word(out, 4, static_cast<std::uint32_t>(data.size()), 4);
  return out + data;
}

Bytes woz_info(int version, bool thirteen_sectors) {
  Bytes info(60, '\0');
  info[0] = static_cast<char>(version);
  info[1] = 1;  // a 5.25-inch disk
  info[3] = 0;
  info[4] = 1;
  const std::string creator = "verdanix tests";
  Bytes padded = creator + std::string(32 - creator.size(), ' ');
  std::copy(padded.begin(), padded.end(), info.begin() + 5);
  if (version >= 2) {
    info[37] = 1;                         // sides
    info[38] = thirteen_sectors ? 2 : 1;  // boot sector format: 13 or 16 sectors
    info[39] = 32;                        // bit timing
  }
  return info;
}

Bytes woz_map() {
  Bytes map(160, '\xFF');
  for (int track = 0; track < kTracks; ++track) {
    map[static_cast<std::size_t>(track) * 4] = static_cast<char>(track);
  }
  return map;
}

std::uint32_t crc32(const Bytes& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char byte : data) {
    crc ^= static_cast<std::uint8_t>(byte);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

// CRC-16 with polynomial $1021, from `crc`, as NuFX computes its CRCs.
std::uint16_t nufx_crc(std::string_view bytes, std::uint16_t crc) {
  for (const char byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<std::uint8_t>(byte) << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

// A thread record: its class, format, kind, CRC, length and the room it takes.
Bytes nufx_thread(std::uint16_t thread_class, std::uint16_t format, std::uint16_t kind,
                  std::uint16_t crc, std::size_t length, std::size_t room) {
  Bytes thread(16, '\0');
  put_word(thread, 0, thread_class, 2);
  put_word(thread, 2, format, 2);
  put_word(thread, 4, kind, 2);
  put_word(thread, 6, crc, 2);
  put_word(thread, 8, static_cast<std::uint32_t>(length), 4);
  put_word(thread, 12, static_cast<std::uint32_t>(room), 4);
  return thread;
}

// One record: its header (attributes, an old-style name, the thread records), then the
// threads' bytes.
Bytes nufx_record(const NufxRecord& record) {
  constexpr std::size_t kAttributes = 58;
  constexpr std::uint16_t kMessage = 0;
  constexpr std::uint16_t kFileName = 3;
  constexpr std::uint16_t kData = 2;
  constexpr std::uint32_t kBlock = 512;
  Bytes header(kAttributes, '\0');
  header.replace(0, 4, "\x4E\xF5\x46\xD8");
  put_word(header, 6, kAttributes, 2);
  put_word(header, 8, record.version, 2);
  put_word(header, 10, (record.name_thread ? 2 : 1) + record.messages, 4);
  header[16] = record.separator;
  const bool disk = record.thread_kind == 1;
  put_word(header, 22, record.file_type, 4);
  put_word(header, 26, disk ? static_cast<std::uint32_t>(record.data.size() / kBlock) : record.aux,
           4);
  put_word(header, 30, disk ? record.block_size : 0, 2);
  const Bytes old_name = record.name_thread ? "" : record.name;
  put_word(header, kAttributes - 2, static_cast<std::uint32_t>(old_name.size()), 2);
  header += old_name;
  Bytes threads;
  if (record.name_thread) {
    const Bytes room = record.name + Bytes(record.name_room, '\0');
    header += nufx_thread(kFileName, 0, 0, 0, record.name.size(), room.size());
    threads += room;
  }
  for (std::uint32_t message = 0; message < record.messages; ++message) {
    header += nufx_thread(kMessage, 0, 0, 0, 0, 0);
  }
  const std::uint16_t crc = record.version >= 3 ? nufx_crc(record.data, 0xFFFF) : 0;
  header += nufx_thread(kData, record.format, record.thread_kind, crc,
                        record.unpacked_length.value_or(record.data.size()), record.data.size());
  threads += record.data;
  put_word(header, 4, nufx_crc(std::string_view(header).substr(6), 0), 2);
  return header + threads;
}

}  // namespace

Bytes five_and_three(const std::uint8_t* data) {
  // Five bytes at a time, the last group first: each byte's top five bits in one of five
  // buffers of 51; the low three bits of the first three bytes whole in three buffers of
  // threes, those of the other two spread a bit into each; the 256th byte on its own.
  std::array<std::uint8_t, 256> top{};
  std::array<std::uint8_t, 154> threes{};
  for (int group = 0; group < 51; ++group) {
    const int i = 50 - group;
    const std::uint8_t* bytes = data + group * 5;
    for (int k = 0; k < 5; ++k) {
      top[static_cast<std::size_t>(k * 51 + i)] = static_cast<std::uint8_t>(bytes[k] >> 3);
    }
    for (int k = 0; k < 3; ++k) {
      const int shift = 2 - k;
      threes[static_cast<std::size_t>(k * 51 + i)] = static_cast<std::uint8_t>(
          ((bytes[k] & 7) << 2) | (((bytes[3] >> shift) & 1) << 1) | ((bytes[4] >> shift) & 1));
    }
  }
  top[255] = static_cast<std::uint8_t>(data[255] >> 3);
  threes[153] = static_cast<std::uint8_t>(data[255] & 7);
  // On the disk the threes go from the last to the first, then the tops in order.
  std::vector<std::uint8_t> values(threes.rbegin(), threes.rend());
  values.insert(values.end(), top.begin(), top.end());
  return chained(values, kOldDiskBytes);
}

Bytes with_length_prefix(const Bytes& program) {
  Bytes file(2, '\0');
  put_word(file, 0, static_cast<std::uint32_t>(program.size()), 2);
  return file + program;
}

Bytes program_of_lines(int lines, const std::string& text) {
  Bytes program;
  std::uint32_t address = 0x0801;
  for (int line = 1; line <= lines; ++line) {
    Bytes record(4, '\0');
    record += '\xBA';  // PRINT
    record += '"' + text + '"';
    record += '\0';
    address += static_cast<std::uint32_t>(record.size());
    put_word(record, 0, address, 2);
    put_word(record, 2, static_cast<std::uint32_t>(line * 10), 2);
    program += record;
  }
  return program + Bytes(2, '\0');
}

Dos33Writer::Dos33Writer(int sectors_per_track)
    : sectors_per_track_(sectors_per_track),
      image_(static_cast<std::size_t>(kTracks * sectors_per_track) * kSector, '\0') {
  const int last_sector = sectors_per_track - 1;
  std::uint8_t* vtoc = sector(17, 0);
  vtoc[1] = 17;
  vtoc[2] = static_cast<std::uint8_t>(last_sector);
  vtoc[3] = sectors_per_track == kOldSectors ? 2 : 3;
  vtoc[6] = kVolume;
  vtoc[0x27] = 122;
  vtoc[0x30] = 18;
  vtoc[0x31] = 1;
  vtoc[0x34] = kTracks;
  vtoc[0x35] = static_cast<std::uint8_t>(sectors_per_track);
  vtoc[0x36] = 0x00;
  vtoc[0x37] = 0x01;
  for (int track = 1; track < kTracks; ++track) {
    if (track != 17) {
      // A free sector's bit is set: sector 15 (12) in the top bit of the first byte on.
      const unsigned free = (1U << sectors_per_track) - 1U;
      const unsigned bits = free << (16 - sectors_per_track);
      vtoc[0x38 + track * 4] = static_cast<std::uint8_t>(bits >> 8);
      vtoc[0x39 + track * 4] = static_cast<std::uint8_t>(bits & 0xFF);
    }
  }
  for (int number = last_sector; number >= 1; --number) {
    std::uint8_t* catalog = sector(17, number);
    catalog[1] = number > 1 ? 17 : 0;
    catalog[2] = static_cast<std::uint8_t>(number > 1 ? number - 1 : 0);
  }
}

std::uint8_t* Dos33Writer::sector(int track, int number) {
  return at(image_, static_cast<std::size_t>(track * sectors_per_track_ + number) * kSector);
}

std::uint8_t* Dos33Writer::catalog_entry(int index) {
  return sector(17, sectors_per_track_ - 1 - index / 7) + 0x0B + (index % 7) * 35;
}

std::pair<int, int> Dos33Writer::allocate() {
  if (next_track_ >= kTracks) {
    throw std::runtime_error("test disk full");
  }
  const std::pair<int, int> place{next_track_, next_sector_};
  std::uint8_t* vtoc = sector(17, 0);
  const int bit = next_sector_ + (16 - sectors_per_track_);
  vtoc[0x38 + next_track_ * 4 + (bit < 8 ? 1 : 0)] &= static_cast<std::uint8_t>(~(1 << (bit % 8)));
  if (++next_sector_ == sectors_per_track_) {
    next_sector_ = 0;
    ++next_track_;
  }
  return place;
}

std::pair<int, int> Dos33Writer::add(const DosFile& file) {
  const std::size_t data_sectors =
      std::max<std::size_t>(1, (file.data.size() + kSector - 1) / kSector);
  const std::size_t lists = (data_sectors + 121) / 122;
  std::vector<std::pair<int, int>> list_places;
  for (std::size_t i = 0; i < lists; ++i) {
    list_places.push_back(allocate());
  }
  for (std::size_t i = 0; i < data_sectors; ++i) {
    const std::pair<int, int> place = allocate();
    std::uint8_t* list = sector(list_places[i / 122].first, list_places[i / 122].second);
    list[0x0C + (i % 122) * 2] = static_cast<std::uint8_t>(place.first);
    list[0x0D + (i % 122) * 2] = static_cast<std::uint8_t>(place.second);
    const std::size_t start = i * kSector;
    const std::size_t count =
        start < file.data.size() ? std::min(kSector, file.data.size() - start) : 0;
    std::copy_n(file.data.begin() + static_cast<std::ptrdiff_t>(std::min(start, file.data.size())),
                count, reinterpret_cast<char*>(sector(place.first, place.second)));
  }
  for (std::size_t i = 0; i + 1 < lists; ++i) {
    std::uint8_t* list = sector(list_places[i].first, list_places[i].second);
    list[1] = static_cast<std::uint8_t>(list_places[i + 1].first);
    list[2] = static_cast<std::uint8_t>(list_places[i + 1].second);
    list[5] = static_cast<std::uint8_t>((i + 1) * 122 & 0xFF);
    list[6] = static_cast<std::uint8_t>((i + 1) * 122 >> 8);
  }
  std::uint8_t* entry = catalog_entry(entries_++);
  entry[0] = static_cast<std::uint8_t>(list_places[0].first);
  entry[1] = static_cast<std::uint8_t>(list_places[0].second);
  entry[2] = static_cast<std::uint8_t>(file.type | (file.locked ? 0x80 : 0));
  for (std::size_t i = 0; i < 30; ++i) {
    const auto byte = static_cast<std::uint8_t>(i < file.name.size() ? file.name[i] : ' ');
    entry[3 + i] =
        i < file.name.size() && file.raw_name ? byte : static_cast<std::uint8_t>(byte | 0x80);
  }
  const std::size_t used = lists + data_sectors;
  entry[33] = static_cast<std::uint8_t>(used & 0xFF);
  entry[34] = static_cast<std::uint8_t>(used >> 8);
  return list_places[0];
}

ProdosWriter::ProdosWriter(const std::string& volume, std::uint32_t blocks)
    : image_(std::size_t{blocks} * kBlock, '\0'), blocks_(blocks) {
  const std::uint32_t bitmap_blocks = (blocks + 4095) / 4096;
  next_free_ = 6 + bitmap_blocks;
  Directory root{"", {2, 3, 4, 5}, 1};
  for (std::size_t i = 0; i < root.blocks.size(); ++i) {
    std::uint8_t* data = block(root.blocks[i]);
    set_word(data, i == 0 ? 0 : root.blocks[i - 1]);
    set_word(data + 2, i + 1 < root.blocks.size() ? root.blocks[i + 1] : 0);
  }
  std::uint8_t* header = block(2) + 4;
  header[0] = static_cast<std::uint8_t>(0xF0 | volume.size());
  std::copy(volume.begin(), volume.end(), header + 1);
  header[0x1E] = 0xC3;
  header[0x1F] = 0x27;
  header[0x20] = 0x0D;
  set_word(header + 0x23, 6);
  set_word(header + 0x25, blocks);
  directories_.push_back(root);
  // Every block past the used ones is free in the bitmap.
  for (std::uint32_t number = 0; number < blocks; ++number) {
    block(6 + number / 4096)[(number % 4096) / 8] |=
        static_cast<std::uint8_t>(0x80 >> (number % 8));
  }
  for (std::uint32_t number = 0; number < next_free_; ++number) {
    block(6 + number / 4096)[(number % 4096) / 8] &=
        static_cast<std::uint8_t>(~(0x80 >> (number % 8)));
  }
}

std::uint8_t* ProdosWriter::block(std::uint32_t number) {
  return at(image_, std::size_t{number} * kBlock);
}

void ProdosWriter::set_word(std::uint8_t* where, std::uint32_t value) {
  where[0] = static_cast<std::uint8_t>(value & 0xFF);
  where[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::uint32_t ProdosWriter::allocate() {
  if (next_free_ >= blocks_) {
    throw std::runtime_error("test volume full");
  }
  const std::uint32_t number = next_free_++;
  block(6 + number / 4096)[(number % 4096) / 8] &=
      static_cast<std::uint8_t>(~(0x80 >> (number % 8)));
  return number;
}

std::uint8_t* ProdosWriter::new_entry(Directory& directory) {
  const std::size_t index = static_cast<std::size_t>(directory.entries++);
  const std::size_t block_index = index / 13;
  while (block_index >= directory.blocks.size()) {
    const std::uint32_t added = allocate();
    set_word(block(directory.blocks.back()) + 2, added);
    set_word(block(added), directory.blocks.back());
    directory.blocks.push_back(added);
  }
  std::uint8_t* header = block(directory.blocks[0]) + 4;
  set_word(header + 0x21, static_cast<std::uint32_t>(directory.entries - 1));
  return block(directory.blocks[block_index]) + 4 + (index % 13) * 0x27;
}

ProdosWriter::Directory& ProdosWriter::directory_of(const std::string& path, std::string& name) {
  const std::size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (Directory& directory : directories_) {
    if (directory.path == parent) {
      return directory;
    }
  }
  throw std::runtime_error("no directory " + parent);
}

void ProdosWriter::add_directory(const std::string& path) {
  std::string name;
  std::uint8_t* entry = new_entry(directory_of(path, name));
  const std::uint32_t key = allocate();
  entry[0] = static_cast<std::uint8_t>(0xD0 | name.size());
  std::copy(name.begin(), name.end(), entry + 1);
  entry[0x10] = 0x0F;
  set_word(entry + 0x11, key);
  set_word(entry + 0x13, 1);
  set_word(entry + 0x15, 512);
  entry[0x1E] = 0xE3;
  std::uint8_t* header = block(key) + 4;
  header[0] = static_cast<std::uint8_t>(0xE0 | name.size());
  std::copy(name.begin(), name.end(), header + 1);
  header[0x10] = 0x75;
  header[0x1E] = 0xC3;
  header[0x1F] = 0x27;
  header[0x20] = 0x0D;
  directories_.push_back(Directory{path, {key}, 1});
}

std::uint32_t ProdosWriter::add_file(const std::string& path, int type, const Bytes& data,
                                     Storage storage, bool locked) {
  std::string name;
  std::uint8_t* entry = new_entry(directory_of(path, name));
  const std::size_t data_blocks = std::max<std::size_t>(1, (data.size() + kBlock - 1) / kBlock);
  std::vector<std::uint32_t> numbers;
  for (std::size_t i = 0; i < data_blocks; ++i) {
    numbers.push_back(allocate());
    const std::size_t start = i * kBlock;
    const std::size_t count = start < data.size() ? std::min(kBlock, data.size() - start) : 0;
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(std::min(start, data.size())), count,
                reinterpret_cast<char*>(block(numbers.back())));
  }
  int kind = 1;
  std::uint32_t key = numbers[0];
  std::size_t used = data_blocks;
  auto index_block = [&](std::size_t first) {
    const std::uint32_t number = allocate();
    for (std::size_t i = 0; i < 256 && first + i < numbers.size(); ++i) {
      block(number)[i] = static_cast<std::uint8_t>(numbers[first + i] & 0xFF);
      block(number)[256 + i] = static_cast<std::uint8_t>(numbers[first + i] >> 8);
    }
    ++used;
    return number;
  };
  if (storage == Storage::tree || data_blocks > 256) {
    kind = 3;
    key = allocate();
    ++used;
    for (std::size_t first = 0, slot = 0; first < numbers.size(); first += 256, ++slot) {
      const std::uint32_t number = index_block(first);
      block(key)[slot] = static_cast<std::uint8_t>(number & 0xFF);
      block(key)[256 + slot] = static_cast<std::uint8_t>(number >> 8);
    }
  } else if (storage == Storage::sapling || data_blocks > 1) {
    kind = 2;
    key = index_block(0);
  }
  entry[0] = static_cast<std::uint8_t>((kind << 4) | static_cast<int>(name.size()));
  std::copy(name.begin(), name.end(), entry + 1);
  entry[0x10] = static_cast<std::uint8_t>(type);
  set_word(entry + 0x11, key);
  set_word(entry + 0x13, static_cast<std::uint32_t>(used));
  set_word(entry + 0x15, static_cast<std::uint32_t>(data.size() & 0xFFFF));
  entry[0x17] = static_cast<std::uint8_t>(data.size() >> 16);
  entry[0x1E] = locked ? 0x21 : 0xE3;
  set_word(entry + 0x1F, 0x0801);
  return key;
}

Bytes dos_to_prodos_order(const Bytes& dos_order) {
  return reorder(dos_order, kDosSectorAt, kProdosSectorAt);
}

Bytes prodos_to_dos_order(const Bytes& prodos_order) {
  return reorder(prodos_order, kProdosSectorAt, kDosSectorAt);
}

Bytes two_img(const Bytes& data, int format) {
  Bytes header(64, '\0');
  std::copy_n("2IMGVDXT", 8, header.begin());
  put_word(header, 8, 64, 2);
  put_word(header, 10, 1, 2);
  put_word(header, 12, static_cast<std::uint32_t>(format), 4);
  put_word(header, 20, format == 1 ? static_cast<std::uint32_t>(data.size() / kBlock) : 0, 4);
  put_word(header, 24, 64, 4);
  put_word(header, 28, static_cast<std::uint32_t>(data.size()), 4);
  return header + data;
}

Bytes nibble_track(const Bytes& dos_order, int track) {
  Bytes out;
  for (const TrackPiece& piece : track_pieces(dos_order, track)) {
    out += Bytes(static_cast<std::size_t>(piece.sync_before), '\xFF') + piece.bytes;
  }
  out.resize(6656, '\xFF');
  return out;
}

Bytes nibble_image(const Bytes& dos_order) {
  Bytes out;
  for (int track = 0; track < kTracks; ++track) {
    out += nibble_track(dos_order, track);
  }
  return out;
}

Bytes woz_image(const Bytes& dos_order, int version) {
  Bytes tracks;
  if (version == 1) {
    for (int track = 0; track < kTracks; ++track) {
      std::uint32_t bit_count = 0;
      Bytes entry = track_bits(dos_order, track, bit_count);
      const auto used = static_cast<std::uint32_t>(entry.size());
      entry.resize(6656, '\0');
      put_word(entry, 6646, used, 2);
      put_word(entry, 6648, bit_count, 2);
      put_word(entry, 6650, 0xFFFF, 2);
      tracks += entry;
    }
  } else {
    // The track table, then each track's bits from a 512-byte block of the file on.
    Bytes table(160 * 8, '\0');
    Bytes data;
    const std::uint32_t first_block = 3;
    for (int track = 0; track < kTracks; ++track) {
      std::uint32_t bit_count = 0;
      Bytes bits = track_bits(dos_order, track, bit_count);
      bits.resize((bits.size() + kBlock - 1) / kBlock * kBlock, '\0');
      const std::size_t entry = static_cast<std::size_t>(track) * 8;
      put_word(table, entry, first_block + static_cast<std::uint32_t>(data.size() / kBlock), 2);
      put_word(table, entry + 2, static_cast<std::uint32_t>(bits.size() / kBlock), 2);
      put_word(table, entry + 4, bit_count, 4);
      data += bits;
    }
    tracks = table + data;
  }
  Bytes file = version == 1 ? Bytes("WOZ1\xFF\x0A\x0D\x0A", 8) : Bytes("WOZ2\xFF\x0A\x0D\x0A", 8);
  file += Bytes(4, '\0');  // no CRC
  file += chunk("INFO", woz_info(version, dos_order.size() == kOldFloppyBytes)) +
          chunk("TMAP", woz_map()) + chunk("TRKS", tracks);
  return file;
}

Bytes gzip_stored(const Bytes& data) {
  Bytes file("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10);
  std::size_t at = 0;
  do {
    const std::size_t count = std::min<std::size_t>(65535, data.size() - at);
    const bool last = at + count == data.size();
    Bytes header(5, '\0');
    header[0] = last ? 1 : 0;
    put_word(header, 1, static_cast<std::uint32_t>(count), 2);
    put_word(header, 3, static_cast<std::uint32_t>(~count & 0xFFFF), 2);
    file += header + data.substr(at, count);
    at += count;
  } while (at < data.size());
  Bytes trailer(8, '\0');
  put_word(trailer, 0, crc32(data), 4);
  put_word(trailer, 4, static_cast<std::uint32_t>(data.size()), 4);
  return file + trailer;
}

// A local header and the data of each member, then the central directory and its end.
Bytes zip_stored(const std::vector<ZipMember>& members, const Bytes& comment) {
  constexpr std::size_t kLocal = 30;
  constexpr std::size_t kCentral = 46;
  constexpr std::size_t kEnd = 22;
  Bytes file;
  Bytes directory;
  for (const ZipMember& member : members) {
    const auto length = static_cast<std::uint32_t>(member.data.size());
    Bytes local(kLocal, '\0');
    put_word(local, 0, 0x04034B50, 4);
    put_word(local, 4, 20, 2);
    put_word(local, 14, crc32(member.data), 4);
    put_word(local, 18, length, 4);
    put_word(local, 22, length, 4);
    put_word(local, 26, static_cast<std::uint32_t>(member.name.size()), 2);
    Bytes central(kCentral, '\0');
    put_word(central, 0, 0x02014B50, 4);
    central.replace(6, 24, local.substr(4, 24));  // the same version, flags to name length
    put_word(central, 30, static_cast<std::uint32_t>(member.central_extra.size()), 2);
    put_word(central, 32, static_cast<std::uint32_t>(member.comment.size()), 2);
    put_word(central, 42, static_cast<std::uint32_t>(file.size()), 4);
    directory += central + member.name + member.central_extra + member.comment;
    file += local + member.name + member.data;
  }
  Bytes end(kEnd, '\0');
  put_word(end, 0, 0x06054B50, 4);
  put_word(end, 8, static_cast<std::uint32_t>(members.size()), 2);
  put_word(end, 10, static_cast<std::uint32_t>(members.size()), 2);
  put_word(end, 12, static_cast<std::uint32_t>(directory.size()), 4);
  put_word(end, 16, static_cast<std::uint32_t>(file.size()), 4);
  put_word(end, 20, static_cast<std::uint32_t>(comment.size()), 2);
  return file + directory + end + comment;
}

Bytes nufx_archive(const std::vector<NufxRecord>& records) {
  constexpr std::size_t kMaster = 48;
  Bytes body;
  for (const NufxRecord& record : records) {
    body += nufx_record(record);
  }
  Bytes master(kMaster, '\0');
  master.replace(0, 6, "\x4E\xF5\x46\xE9\x6C\xE5");
  put_word(master, 8, static_cast<std::uint32_t>(records.size()), 4);
  put_word(master, 38, static_cast<std::uint32_t>(kMaster + body.size()), 4);
  put_word(master, 6, nufx_crc(std::string_view(master).substr(8), 0), 2);
  return master + body;
}

}  // namespace verdanix::doubles
