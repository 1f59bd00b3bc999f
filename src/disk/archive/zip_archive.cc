#include "disk/archive/zip_archive.h"

#include "common/little_endian.h"

#include "disk/image/gzip.h"

namespace verdanix::disk {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034B50;
constexpr std::uint32_t kCentralHeader = 0x02014B50;
constexpr std::uint32_t kEndOfDirectory = 0x06054B50;
constexpr std::uint32_t kZip64Locator = 0x07064B50;
constexpr std::size_t kEndLength = 22;
constexpr std::size_t kLongestComment = 0xFFFF;
constexpr std::size_t kCentralLength = 46;
constexpr std::size_t kLocalLength = 30;
constexpr int kStored = 0;
constexpr int kDeflated = 8;

// Where the end-of-directory record starts in the file's last bytes, or npos.
std::size_t end_record(std::string_view tail) {
  if (tail.size() < kEndLength) {
    return std::string_view::npos;
  }
  for (std::size_t at = tail.size() - kEndLength + 1; at-- > 0;) {
    if (little_endian(tail, at, 4) == kEndOfDirectory &&
        at + kEndLength + little_endian(tail, at + 20, 2) == tail.size()) {
      return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace

bool is_zip(std::string_view start) {
  return start.size() >= 4 && little_endian(start, 0, 4) == kLocalHeader;
}

std::unique_ptr<ZipArchive> ZipArchive::open(std::shared_ptr<ByteSource> source, UnpackRoom room,
                                             std::string& why) {
  std::unique_ptr<ZipArchive> archive(new ZipArchive(std::move(source), room));
  if (!archive->read_directory(why)) {
    return nullptr;
  }
  return archive;
}

bool ZipArchive::read_directory(std::string& why) {
  const std::uint64_t size = source_.size();
  const std::uint64_t tail_start =
      size > kEndLength + kLongestComment + 20 ? size - (kEndLength + kLongestComment + 20) : 0;
  const std::string tail =
      source_.read_up_to(tail_start, static_cast<std::size_t>(size - tail_start));
  const std::size_t end = end_record(tail);
  if (end == std::string_view::npos) {
    why = "zip: no end of its directory (cut short?)";
    return false;
  }
  const std::uint32_t count = little_endian(tail, end + 10, 2);
  const std::uint32_t length = little_endian(tail, end + 12, 4);
  const std::uint32_t offset = little_endian(tail, end + 16, 4);
  const bool zip64 = (end >= 20 && little_endian(tail, end - 20, 4) == kZip64Locator) ||
                     count == 0xFFFF || offset == 0xFFFFFFFF || length == 0xFFFFFFFF;
  if (zip64) {
    why = "zip64, which this program does not read";
    return false;
  }
  if (std::uint64_t{offset} + length > tail_start + end) {
    why = "zip: its directory reaches past the end of the file";
    return false;
  }
  const std::string directory = source_.read_up_to(offset, length);
  std::size_t at = 0;
  for (std::uint32_t index = 0; index < count; ++index) {
    if (at + kCentralLength > directory.size() ||
        little_endian(directory, at, 4) != kCentralHeader) {
      problems_.push_back("zip: its directory ends after " + std::to_string(index) + " of " +
                          std::to_string(count) + " members");
      break;
    }
    const std::size_t name_length = little_endian(directory, at + 28, 2);
    const std::size_t extra_length = little_endian(directory, at + 30, 2);
    const std::size_t comment_length = little_endian(directory, at + 32, 2);
    if (at + kCentralLength + name_length > directory.size()) {
      problems_.push_back("zip: a member's name reaches past its directory");
      break;
    }
    ArchivedFile member;
    member.name = directory.substr(at + kCentralLength, name_length);
    member.length = little_endian(directory, at + 24, 4);
    Place place;
    place.encrypted = (little_endian(directory, at + 8, 2) & 1) != 0;
    place.method = static_cast<int>(little_endian(directory, at + 10, 2));
    place.crc = little_endian(directory, at + 16, 4);
    place.compressed = little_endian(directory, at + 20, 4);
    place.header = little_endian(directory, at + 42, 4);
    at += kCentralLength + name_length + extra_length + comment_length;
    if (!member.name.empty() && member.name.back() == '/') {
      continue;  // a folder: its files are members of their own
    }
    members_.push_back(std::move(member));
    places_.push_back(place);
  }
  return true;
}

bool ZipArchive::find_data(const Place& place, std::uint64_t& data, std::string& why) {
  if (place.encrypted) {
    why = "encrypted, which this program does not read";
    return false;
  }
  if (place.method != kStored && place.method != kDeflated) {
    why = "compressed with method " + std::to_string(place.method) +
          ", which this program does not read";
    return false;
  }
  const std::string header = source_.read_up_to(place.header, kLocalLength);
  if (header.size() < kLocalLength || little_endian(header, 0, 4) != kLocalHeader) {
    why = "its local header is not where the directory says";
    return false;
  }
  data = place.header + kLocalLength + little_endian(header, 26, 2) + little_endian(header, 28, 2);
  if (data > source_.size() || place.compressed > source_.size() - data) {
    why = "its data reaches past the end of the file";
    return false;
  }
  return true;
}

std::shared_ptr<ByteSource> ZipArchive::open_member(std::size_t member, std::string& why) {
  const Place& place = places_.at(member);
  std::uint64_t data = 0;
  if (!find_data(place, data, why)) {
    return nullptr;
  }
  std::shared_ptr<ByteSource> bytes;
  if (place.method == kStored) {
    if (place.compressed > room_.limit) {
      why = "more than " + std::to_string(room_.limit) + " bytes, more than any disk or program";
      return nullptr;
    }
    bytes = std::make_shared<WindowByteSource>(whole_, data, place.compressed);
  } else {
    UnpackedBytes unpacked(room_);
    if (!inflate_source(source_, data, place.compressed, Deflated::raw, unpacked, why)) {
      return nullptr;
    }
    bytes = unpacked.finish();
  }
  if (reads_deflate() && crc32_of(*bytes) != place.crc) {
    why = "its CRC-32 does not match: damaged";
    return nullptr;
  }
  return bytes;
}

}  // namespace verdanix::disk
