#include "disk/image/formats.h"

#include <algorithm>
#include <map>

#include "disk/encoding/nibbles.h"

namespace verdanix::disk {
namespace {

constexpr std::size_t kWozTrackMap = 160;
constexpr std::size_t kWoz1TrackLength = 6656;
constexpr std::size_t kWoz1BitBytes = 6646;
constexpr std::size_t kWoz2TrackEntry = 8;
constexpr std::uint8_t kNoTrack = 0xFF;
// A 5.25-inch track holds about 51,200 bits a turn; a WOZ track is read up to five times
// that, and what a damaged or hostile file claims past it is left unread, so no track
// costs more than a few milliseconds.
constexpr std::size_t kLongestWozTrack = 64 * kBlockSize;
constexpr int kWozFloppy = 1;

// Real files have a handful of chunks; a walk over more is a damaged or hostile file.
constexpr int kMostWozChunks = 256;

// Where the chunks this reads lie in the file, and the small ones themselves.
struct WozChunks {
  std::string info;
  std::string map;
  std::uint64_t tracks = 0;         ///< TRKS: where its data starts
  std::uint64_t tracks_length = 0;  ///< and how much of it the file holds
  std::string track_entries;        ///< WOZ 2: the TRKS chunk's table of tracks
};

// Chunks: a four-letter name, a 32-bit length, the data; only their headers are read.
WozChunks find_woz_chunks(ByteSource& source) {
  WozChunks chunks;
  const std::uint64_t size = source.size();
  std::uint64_t at = kWozHeader;
  for (int count = 0; count < kMostWozChunks && at + 8 <= size; ++count) {
    const std::string header = source.read_up_to(at, 8);
    if (header.size() < 8) {
      break;
    }
    const std::string_view name = std::string_view(header).substr(0, 4);
    const std::uint64_t length = little_endian(header, 4, 4);
    const std::uint64_t data = at + 8;
    const std::uint64_t held = std::min(length, size - data);
    if (name == "INFO") {
      chunks.info =
          source.read_up_to(data, static_cast<std::size_t>(std::min<std::uint64_t>(held, 64)));
    } else if (name == "TMAP") {
      chunks.map = source.read_up_to(
          data, static_cast<std::size_t>(std::min<std::uint64_t>(held, kWozTrackMap)));
    } else if (name == "TRKS") {
      chunks.tracks = data;
      chunks.tracks_length = held;
      chunks.track_entries = source.read_up_to(
          data,
          static_cast<std::size_t>(std::min<std::uint64_t>(held, kWozTrackMap * kWoz2TrackEntry)));
    }
    if (length > size - data) {
      break;
    }
    at = data + length;
  }
  return chunks;
}

// The bits of WOZ 1 track `index`: fixed-length records in the TRKS chunk.
std::string woz1_track_bits(ByteSource& source, const WozChunks& chunks, std::uint8_t index,
                            std::uint32_t& bit_count) {
  const std::uint64_t start = std::uint64_t{index} * kWoz1TrackLength;
  if (start >= chunks.tracks_length) {
    return {};
  }
  const std::uint64_t held = chunks.tracks_length - start;
  const std::string record =
      source.read_up_to(chunks.tracks + start,
                        static_cast<std::size_t>(std::min<std::uint64_t>(held, kWoz1TrackLength)));
  if (record.size() < kWoz1TrackLength) {
    // A track cut short keeps what is there; its bit count cannot be trusted.
    const std::size_t bits = std::min(record.size(), kWoz1BitBytes);
    bit_count = static_cast<std::uint32_t>(bits * 8);
    return record.substr(0, bits);
  }
  bit_count = little_endian(record, kWoz1BitBytes + 2, 2);
  return record.substr(0, kWoz1BitBytes);
}

// The bits of WOZ track `index`, or empty when the file has none for it.
std::string woz_track_bits(ByteSource& source, const WozChunks& chunks, int version,
                           std::uint8_t index, std::uint32_t& bit_count) {
  bit_count = 0;
  if (version == 1) {
    return woz1_track_bits(source, chunks, index, bit_count);
  }
  const std::string_view entries = chunks.track_entries;
  const std::size_t entry = std::size_t{index} * kWoz2TrackEntry;
  if (entry + kWoz2TrackEntry > entries.size()) {
    return {};
  }
  const std::uint64_t start = std::uint64_t{little_endian(entries, entry, 2)} * kBlockSize;
  const std::uint64_t length = std::uint64_t{little_endian(entries, entry + 2, 2)} * kBlockSize;
  bit_count = little_endian(entries, entry + 4, 4);
  if (start >= source.size()) {
    return {};
  }
  return source.read_up_to(start, static_cast<std::size_t>(std::min<std::uint64_t>(
                                      {length, source.size() - start, kLongestWozTrack})));
}

}  // namespace

bool open_woz(ByteSource& source, OpenedImage& image, ImageProblem& why) {
  if (source.size() > kLargestImage) {
    why.fact = "WOZ file larger than any 5.25-inch disk";
    return false;
  }
  const int version = source.read_up_to(3, 1) == "1" ? 1 : 2;
  const WozChunks chunks = find_woz_chunks(source);
  if (chunks.info.size() < 2 || chunks.map.size() < kWozTrackMap) {
    why.fact = "WOZ file without its INFO or TMAP chunk";
    return false;
  }
  if (static_cast<std::uint8_t>(chunks.info[1]) != kWozFloppy) {
    why.unread = {Unread::woz_three_and_a_half};
    return false;
  }
  auto store = std::make_unique<DecodedStore>();
  // Tracks may share one entry of the track data: its bits are read once.
  std::map<std::uint8_t, std::vector<std::uint8_t>> nibbles_of;
  for (int track = 0; track < kTracks; ++track) {
    const auto index = static_cast<std::uint8_t>(chunks.map[static_cast<std::size_t>(track) * 4]);
    if (index == kNoTrack) {
      continue;
    }
    auto [place, is_new] = nibbles_of.try_emplace(index);
    if (is_new) {
      std::uint32_t bit_count = 0;
      const std::string bits = woz_track_bits(source, chunks, version, index, bit_count);
      place->second = nibbles_from_bits(bits, bit_count);
    }
    const std::vector<std::uint8_t>& nibbles = place->second;
    decode_track(std::string_view(reinterpret_cast<const char*>(nibbles.data()), nibbles.size()),
                 track, *store);
  }
  image.kind = ContainerKind::woz;
  image.woz_version = version;
  image.store = std::move(store);
  image.orders = {SectorOrder::physical};
  return true;
}

bool has_woz_signature(std::string_view start) {
  return start.size() >= 8 && start.substr(0, 3) == "WOZ" && (start[3] == '1' || start[3] == '2') &&
         start.substr(4, 4) == std::string_view("\xFF\x0A\x0D\x0A", 4);
}

}  // namespace verdanix::disk
