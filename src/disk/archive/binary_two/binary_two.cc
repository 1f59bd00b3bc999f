#include "disk/archive/binary_two/binary_two.h"

#include "common/little_endian.h"
#include "disk/archive/binary_two/squeeze.h"

namespace verdanix::disk {
namespace {

// Offsets in a header.
constexpr std::size_t kFileType = 4;
constexpr std::size_t kAuxType = 5;
constexpr std::size_t kIdByte = 18;
constexpr std::size_t kEndOfFile = 20;
constexpr std::size_t kNameLength = 23;
constexpr std::size_t kName = 24;
constexpr std::size_t kLongestName = 64;
constexpr std::size_t kDataFlags = 125;
constexpr std::size_t kFilesToFollow = 127;
constexpr std::uint8_t kSqueezed = 0x80;
constexpr int kDirectoryType = 0x0F;
// A Binary II file lists at most this many files: the count that follows is one byte.
constexpr std::size_t kMostFiles = 256;

std::uint64_t padded(std::uint64_t length) {
  const std::uint64_t block = BinaryTwoArchive::kHeaderBytes;
  return (length + block - 1) / block * block;
}

}  // namespace

bool is_binary_two(std::string_view start) {
  return start.size() > kIdByte && start.substr(0, 3) == "\x0AGL" &&
         static_cast<std::uint8_t>(start[kIdByte]) == 0x02;
}

std::unique_ptr<BinaryTwoArchive> BinaryTwoArchive::open(std::shared_ptr<ByteSource> source,
                                                         UnpackRoom room, std::string& why) {
  if (!is_binary_two(source->read_up_to(0, kHeaderBytes))) {
    why = "Binary II: no header";
    return nullptr;
  }
  std::unique_ptr<BinaryTwoArchive> archive(new BinaryTwoArchive(std::move(source), room));
  archive->read_headers();
  return archive;
}

void BinaryTwoArchive::read_headers() {
  std::uint64_t at = 0;
  for (std::size_t count = 0; count < kMostFiles; ++count) {
    const std::string header = source_.read_up_to(at, kHeaderBytes);
    if (header.size() < kHeaderBytes || !is_binary_two(header)) {
      problems_.push_back("Binary II: header " + std::to_string(count + 1) +
                          " is missing or damaged");
      return;
    }
    ArchivedFile member;
    const std::size_t name_length = std::min<std::size_t>(header[kNameLength] & 0x7F, kLongestName);
    member.name = header.substr(kName, name_length);
    member.file_type = static_cast<std::uint8_t>(header[kFileType]);
    member.length = little_endian(header, kEndOfFile, 3);
    member.aux = little_endian(header, kAuxType, 2);
    Place place{at + kHeaderBytes, little_endian(header, kAuxType, 2),
                (static_cast<std::uint8_t>(header[kDataFlags]) & kSqueezed) != 0};
    if (member.file_type != kDirectoryType) {
      members_.push_back(std::move(member));
      places_.push_back(place);
    }
    const std::uint64_t length = little_endian(header, kEndOfFile, 3);
    at += kHeaderBytes + padded(length);
    if (header[kFilesToFollow] == 0) {
      return;
    }
  }
}

std::shared_ptr<ByteSource> BinaryTwoArchive::open_member(std::size_t member, std::string& why) {
  const Place& place = places_.at(member);
  // A squeezed file's length is that of its squeezed bytes.
  const std::uint64_t length = members_.at(member).length;
  if (!place.squeezed && length > room_.limit) {
    why = "more than " + std::to_string(room_.limit) + " bytes, more than any disk or program";
    return nullptr;
  }
  if (place.data > source_.size() || length > source_.size() - place.data) {
    why = "its data reaches past the end of the file";
    return nullptr;
  }
  if (!place.squeezed) {
    return std::make_shared<WindowByteSource>(whole_, place.data, length);
  }
  UnpackedBytes bytes(room_);
  if (!unsqueeze(source_, place.data, length, bytes, why)) {
    return nullptr;
  }
  return bytes.finish();
}

}  // namespace verdanix::disk
