#include "disk/archive/nufx/nufx.h"

#include <algorithm>

#include "common/little_endian.h"

#include "disk/image/gzip.h"

namespace verdanix::disk {
namespace {

constexpr std::string_view kMasterId("\x4E\xF5\x46\xE9\x6C\xE5", 6);
constexpr std::string_view kRecordId("\x4E\xF5\x46\xD8", 4);
constexpr std::size_t kMasterHeader = 48;
constexpr std::size_t kRecordFixed = 58;  // up to the option size, an old file name after
constexpr std::size_t kThreadRecord = 16;
constexpr std::size_t kMostThreads = 64;
constexpr std::uint32_t kMostRecords = 65536;

enum ThreadClass : std::uint32_t { kMessage = 0, kControl = 1, kData = 2, kFileName = 3 };
enum ThreadKind : std::uint32_t { kDataFork = 0, kDiskImage = 1, kResourceFork = 2 };
enum ThreadFormat : int { kStored = 0, kLzw1 = 2, kLzw2 = 3, kDeflate = 6 };

bool reads_format(int format) {
  return format == kStored || format == kLzw1 || format == kLzw2 || format == kDeflate;
}

// The CRC of all a source's bytes, read a piece at a time; false when they cannot be read.
bool crc16_of(ByteSource& source, std::uint16_t initial, std::uint16_t& crc) {
  constexpr std::size_t kPiece = 64 * 1024;
  crc = initial;
  for (std::uint64_t at = 0; at < source.size();) {
    const std::string piece = source.read_up_to(at, kPiece);
    if (piece.empty()) {
      return false;
    }
    crc = crc16(piece, crc);
    at += piece.size();
  }
  return true;
}

// A disk image's length is its block count times its block size, whatever its thread
// says: early ShrinkIt wrote odd thread lengths (68,096 for a 140 KB disk) and left a
// storage type (2) where the block size belongs, and an early GS/ShrinkIt wrote 256 for
// its 512-byte blocks; either is then 512.
std::uint64_t disk_image_length(std::string_view fixed) {
  constexpr std::uint32_t kLargestStorageType = 15;
  constexpr std::uint32_t kBlock = 512;
  const std::uint32_t blocks = little_endian(fixed, 26, 4);
  const std::uint32_t block_size = little_endian(fixed, 30, 2);
  const bool no_size = block_size <= kLargestStorageType || block_size == kBlock / 2;
  return std::uint64_t{blocks} * (no_size ? kBlock : block_size);
}

// A record's name is a path whose parts its own separator parts (GS/ShrinkIt: ':'); here
// paths are parted with '/', as a ProDOS disk's are.
void with_slashes(std::string& name, char separator) {
  if (separator > ' ' && separator < 0x7F) {
    std::replace(name.begin(), name.end(), separator, '/');
  }
}

}  // namespace

bool is_nufx(std::string_view start) {
  return start.substr(0, kMasterId.size()) == kMasterId;
}

bool is_self_extracting(ByteSource& source) {
  return is_nufx(source.read_up_to(kSelfExtractingArchiveAt, kMasterId.size()));
}

std::unique_ptr<NufxArchive> NufxArchive::open(std::shared_ptr<ByteSource> source, UnpackRoom room,
                                               std::string& why) {
  const std::string master = source->read_up_to(0, kMasterHeader);
  if (master.size() < kMasterHeader || !is_nufx(master)) {
    why = "NuFX: no master header";
    return nullptr;
  }
  if (crc16(std::string_view(master).substr(8), 0) != little_endian(master, 6, 2)) {
    why = "NuFX: its master header is damaged (CRC)";
    return nullptr;
  }
  std::unique_ptr<NufxArchive> archive(new NufxArchive(std::move(source), room));
  archive->read_records(std::min(little_endian(master, 8, 4), kMostRecords));
  return archive;
}

void NufxArchive::read_records(std::uint32_t count) {
  std::uint64_t at = kMasterHeader;
  for (std::uint32_t index = 0; index < count; ++index) {
    if (!read_record(at, index)) {
      return;  // a record whose place or length cannot be trusted ends the walk
    }
  }
}

// One record: its header and thread records, then the threads' data in their order.
bool NufxArchive::read_record(std::uint64_t& at, std::size_t index) {
  const std::string fixed = source_.read_up_to(at, kRecordFixed + 2);
  const std::string where = "NuFX record " + std::to_string(index + 1);
  if (fixed.size() < kRecordFixed + 2 || fixed.substr(0, 4) != kRecordId) {
    problems_.push_back(where + ": missing or damaged (the archive claims more)");
    return false;
  }
  const std::size_t attributes = little_endian(fixed, 6, 2);
  const std::uint32_t version = little_endian(fixed, 8, 2);
  const std::uint32_t threads = little_endian(fixed, 10, 4);
  if (attributes < kRecordFixed || threads > kMostThreads) {
    problems_.push_back(where + ": its header is damaged");
    return false;
  }
  const std::string header_and_threads =
      source_.read_up_to(at, attributes + 2 + kThreadRecord * threads + 512);
  if (header_and_threads.size() < attributes) {
    problems_.push_back(where + ": its header reaches past the end of the file");
    return false;
  }
  const std::size_t old_name_length = little_endian(header_and_threads, attributes - 2, 2);
  const std::size_t threads_at = attributes + old_name_length;
  if (header_and_threads.size() < threads_at + kThreadRecord * threads) {
    problems_.push_back(where + ": its threads reach past the end of the file");
    return false;
  }
  ArchivedFile member;
  member.name = header_and_threads.substr(attributes, old_name_length);
  const char separator = fixed[16];
  member.file_type = static_cast<int>(little_endian(fixed, 22, 4) & 0xFF);
  member.aux = little_endian(fixed, 26, 4) & 0xFFFF;
  const std::uint64_t disk_length = disk_image_length(fixed);
  const bool header_good =
      crc16(
          std::string_view(header_and_threads).substr(6, threads_at + kThreadRecord * threads - 6),
          0) == little_endian(fixed, 4, 2);
  std::uint64_t data = at + threads_at + kThreadRecord * threads;
  Place place;
  bool has_data = false;
  for (std::uint32_t thread = 0; thread < threads; ++thread) {
    const std::size_t record = threads_at + kThreadRecord * thread;
    const std::uint32_t thread_class = little_endian(header_and_threads, record, 2);
    const std::uint32_t kind = little_endian(header_and_threads, record + 4, 2);
    const std::uint32_t length = little_endian(header_and_threads, record + 8, 4);
    const std::uint32_t compressed = little_endian(header_and_threads, record + 12, 4);
    if (data > source_.size() || compressed > source_.size() - data) {
      problems_.push_back(where + ": a thread reaches past the end of the file");
      return false;
    }
    if (thread_class == kFileName) {
      member.name = source_.read_up_to(data, std::min<std::uint32_t>(length, 1024));
    } else if (thread_class == kData && (kind == kDataFork || kind == kDiskImage) && !has_data) {
      has_data = true;
      member.holds_disk = kind == kDiskImage;
      place = Place{data,
                    compressed,
                    kind == kDiskImage && disk_length > 0 ? disk_length : length,
                    static_cast<int>(little_endian(header_and_threads, record + 2, 2)),
                    static_cast<std::uint16_t>(little_endian(header_and_threads, record + 6, 2)),
                    version >= 3};
    }
    data += compressed;
  }
  at = data;
  with_slashes(member.name, separator);
  if (!header_good) {
    problems_.push_back(member.name + ": its NuFX record header is damaged (CRC); not read");
    return true;
  }
  if (has_data) {
    member.length = place.length;
    // What open_member meets first: a thread longer than any disk is told as that.
    if (!reads_format(place.format) && place.length <= room_.limit) {
      member.unread = {Unread::nufx_format, static_cast<std::uint64_t>(place.format)};
    }
    members_.push_back(std::move(member));
    places_.push_back(place);
  }
  return true;
}

// A stored thread is read where it lies; a compressed one is unpacked.
std::shared_ptr<ByteSource> NufxArchive::unpacked(const Place& place, std::string& why) {
  UnpackedBytes bytes(room_);
  switch (place.format) {
    case kStored:
      if (place.compressed < place.length) {
        why = "its data is cut short";
        return nullptr;
      }
      return std::make_shared<WindowByteSource>(whole_, place.data, place.length);
    case kLzw1:
    case kLzw2:
      if (!unpack_shrinkit(source_, place.data, place.compressed, place.format == kLzw1 ? 1 : 2,
                           place.length, bytes, why)) {
        return nullptr;
      }
      return bytes.finish();
    case kDeflate:
      if (!inflate_source(source_, place.data, place.compressed, Deflated::zlib, bytes, why)) {
        return nullptr;
      }
      return bytes.finish();
    default:
      why = "compressed with NuFX format " + std::to_string(place.format);  // `unread` tells
      return nullptr;
  }
}

std::shared_ptr<ByteSource> NufxArchive::open_member(std::size_t member, std::string& why) {
  const Place& place = places_.at(member);
  if (place.length > room_.limit) {
    why = "more than " + std::to_string(room_.limit) + " bytes, more than any disk or program";
    return nullptr;
  }
  std::shared_ptr<ByteSource> bytes = unpacked(place, why);
  std::uint16_t crc = 0;
  if (bytes && place.crc_of_data && (!crc16_of(*bytes, 0xFFFF, crc) || crc != place.crc)) {
    why = "its CRC does not match: damaged";
    return nullptr;
  }
  return bytes;
}

}  // namespace verdanix::disk
