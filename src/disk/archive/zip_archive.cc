#include "disk/archive/zip_archive.h"

#include <algorithm>

#include "common/little_endian.h"

#include "disk/image/gzip.h"

namespace verdanix::disk {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034B50;
constexpr std::uint32_t kCentralHeader = 0x02014B50;
constexpr std::uint32_t kEndOfDirectory = 0x06054B50;
constexpr std::uint32_t kZip64Locator = 0x07064B50;
constexpr std::uint32_t kZip64End = 0x06064B50;
constexpr std::size_t kZip64LocatorLength = 20;
constexpr std::size_t kZip64EndLength = 56;
constexpr std::uint32_t kZip64Extra = 0x0001;
constexpr std::uint32_t kSaturated32 = 0xFFFFFFFF;
// The directory is read whole: some 150,000 members.
constexpr std::uint64_t kLongestDirectory = std::uint64_t{16} << 20;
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

std::uint64_t little_endian_64(std::string_view bytes, std::size_t at) {
  return little_endian(bytes, at, 4) | (std::uint64_t{little_endian(bytes, at + 4, 4)} << 32);
}

// A central entry's sizes and offset that do not fit 32 bits, from its zip64 extra field:
// each one that reads $FFFFFFFF, in this order, 8 bytes each.
void read_zip64_extra(std::string_view extra, std::uint64_t& length, std::uint64_t& compressed,
                      std::uint64_t& header) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint32_t id = little_endian(extra, at, 2);
    const std::size_t size = little_endian(extra, at + 2, 2);
    if (at + 4 + size > extra.size()) {
      return;
    }
    if (id == kZip64Extra) {
      std::size_t next = at + 4;
      for (std::uint64_t* value : {&length, &compressed, &header}) {
        if (*value == kSaturated32 && next + 8 <= at + 4 + size) {
          *value = little_endian_64(extra, next);
          next += 8;
        }
      }
      return;
    }
    at += 4 + size;
  }
}

// Encryption first: an encrypted member's method says nothing of what it holds.
UnreadFeature unread_in(bool encrypted, int method) {
  if (encrypted) {
    return {Unread::zip_encrypted};
  }
  if (method != kStored && method != kDeflated) {
    return {Unread::zip_method, static_cast<std::uint64_t>(method)};
  }
  return {};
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
  std::uint64_t count = little_endian(tail, end + 10, 2);
  std::uint64_t length = little_endian(tail, end + 12, 4);
  std::uint64_t offset = little_endian(tail, end + 16, 4);
  // Where the directory must end: at the end record, or at zip64's where there is one.
  std::uint64_t directory_end = tail_start + end;
  const bool saturated = count == 0xFFFF || length == kSaturated32 || offset == kSaturated32;
  if (end >= kZip64LocatorLength &&
      little_endian(tail, end - kZip64LocatorLength, 4) == kZip64Locator &&
      !read_zip64_end(little_endian_64(tail, end - kZip64LocatorLength + 8), count, length, offset,
                      directory_end, why) &&
      saturated) {
    return false;  // needed, and not there: the classic record's fields alone do not do
  }
  if (offset > directory_end || length > directory_end - offset) {
    why = "zip: its directory reaches past the end of the file";
    return false;
  }
  if (length > kLongestDirectory) {
    why = "zip: its directory is over " + std::to_string(kLongestDirectory) +
          " bytes (more members than any collection of disks holds)";
    return false;
  }
  const std::string directory = source_.read_up_to(offset, static_cast<std::size_t>(length));
  std::size_t at = 0;
  for (std::uint64_t index = 0; index < count; ++index) {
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
    member.unread = unread_in(place.encrypted, place.method);
    place.crc = little_endian(directory, at + 16, 4);
    place.compressed = little_endian(directory, at + 20, 4);
    place.header = little_endian(directory, at + 42, 4);
    read_zip64_extra(
        std::string_view(directory).substr(
            std::min(directory.size(), at + kCentralLength + name_length), extra_length),
        member.length, place.compressed, place.header);
    at += kCentralLength + name_length + extra_length + comment_length;
    if (!member.name.empty() && member.name.back() == '/') {
      continue;  // a folder: its files are members of their own
    }
    members_.push_back(std::move(member));
    places_.push_back(place);
  }
  return true;
}

// The zip64 end record at `at`: the directory's count, length and offset, which it holds
// whole where the classic record can only say $FFFF.
bool ZipArchive::read_zip64_end(std::uint64_t at, std::uint64_t& count, std::uint64_t& length,
                                std::uint64_t& offset, std::uint64_t& directory_end,
                                std::string& why) {
  const std::string record = source_.read_up_to(at, kZip64EndLength);
  if (record.size() < kZip64EndLength || little_endian(record, 0, 4) != kZip64End ||
      at > directory_end) {
    why = "zip: its zip64 end record is not where its locator says";
    return false;
  }
  count = little_endian_64(record, 32);
  length = little_endian_64(record, 40);
  offset = little_endian_64(record, 48);
  directory_end = at;
  return true;
}

bool ZipArchive::find_data(const Place& place, std::uint64_t& data, std::string& why) {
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
  if (members_.at(member).unread) {
    why = "stored as it is not read here";  // the member's `unread` tells what
    return nullptr;
  }
  std::uint64_t data = 0;
  if (!find_data(place, data, why)) {
    return nullptr;
  }
  std::shared_ptr<ByteSource> bytes;
  std::uint32_t crc = 0;
  if (place.method == kStored) {
    if (place.compressed > room_.limit) {
      why = "more than " + std::to_string(room_.limit) + " bytes, more than any disk or program";
      return nullptr;
    }
    bytes = std::make_shared<WindowByteSource>(whole_, data, place.compressed);
    crc = crc32_of(*bytes);
  } else {
    UnpackedBytes unpacked(room_);
    unpacked.expect(members_[member].length);
    if (!inflate_source(source_, data, place.compressed, Deflated::raw, unpacked, why, &crc)) {
      return nullptr;
    }
    bytes = unpacked.finish();
  }
  if (crc != place.crc) {
    why = "its CRC-32 does not match: damaged";
    return nullptr;
  }
  return bytes;
}

}  // namespace verdanix::disk
