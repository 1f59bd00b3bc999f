#include "disk/image/two_img.h"

#include <algorithm>

#include "disk/image/formats.h"

namespace verdanix::disk {
namespace {

constexpr std::size_t kTwoImgHeader = 64;

// True when the chunk of `length` bytes at `offset` shares a byte with the disk data.
bool overlaps_data(const TwoImgHeader& header, std::uint64_t offset, std::uint64_t length) {
  return length != 0 && offset < header.data_offset + header.data_length &&
         header.data_offset < offset + length;
}

void put_le(std::string& bytes, std::size_t at, std::uint32_t value, int length) {
  for (int i = 0; i < length; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

}  // namespace

std::string two_img_file(std::string_view data, std::uint32_t format, int volume_number) {
  constexpr std::uint32_t kVolumeNumberGiven = 0x100;
  std::string header(kTwoImgHeader, '\0');
  header.replace(0, 8, "2IMGVDNX");  // the signature, then this program's creator code
  put_le(header, 8, kTwoImgHeader, 2);
  put_le(header, 10, 1, 2);  // version 1
  put_le(header, 12, format, 4);
  const bool prodos_order = format == TwoImgHeader::kProdosOrder;
  put_le(header, 16,
         prodos_order ? 0 : kVolumeNumberGiven | static_cast<std::uint32_t>(volume_number & 0xFF),
         4);
  put_le(header, 20, prodos_order ? static_cast<std::uint32_t>(data.size() / kBlockSize) : 0, 4);
  put_le(header, 24, kTwoImgHeader, 4);
  put_le(header, 28, static_cast<std::uint32_t>(data.size()), 4);
  return header + std::string(data);
}

bool read_two_img_header(ByteSource& source, TwoImgHeader& header, std::string& why) {
  const std::string bytes = source.read_up_to(0, kTwoImgHeader);
  if (bytes.size() < kTwoImgHeader) {
    why = "2IMG header cut short";
    return false;
  }
  header.header_length = little_endian(bytes, 8, 2);
  header.format = little_endian(bytes, 12, 4);
  header.flags = little_endian(bytes, 16, 4);
  header.data_offset = little_endian(bytes, 24, 4);
  header.data_length = little_endian(bytes, 28, 4);
  if (header.data_length == 0 && header.format == TwoImgHeader::kProdosOrder) {
    header.data_length = std::uint64_t{little_endian(bytes, 20, 4)} * kBlockSize;
  }
  header.comment_offset = little_endian(bytes, 32, 4);
  header.comment_length = little_endian(bytes, 36, 4);
  header.creator_offset = little_endian(bytes, 40, 4);
  header.creator_length = little_endian(bytes, 44, 4);
  if (header.data_offset > source.size() ||
      header.data_length > source.size() - header.data_offset) {
    why = "2IMG data reaches past the end of the file";
    return false;
  }
  return true;
}

WindowProblem two_img_write_problem(const TwoImgHeader& header) {
  if (header.locked()) {
    return WindowProblem::locked;
  }
  if (header.format == TwoImgHeader::kNibbles) {
    return WindowProblem::two_img_nibbles;
  }
  if (header.data_offset < std::max<std::uint64_t>(header.header_length, kTwoImgHeader)) {
    return WindowProblem::data_in_header;
  }
  if (overlaps_data(header, header.comment_offset, header.comment_length) ||
      overlaps_data(header, header.creator_offset, header.creator_length)) {
    return WindowProblem::chunk_in_data;
  }
  return WindowProblem::none;
}

bool open_two_img(ByteSource& source, OpenedImage& image, ImageProblem& why) {
  TwoImgHeader header;
  if (!read_two_img_header(source, header, why.fact)) {
    return false;
  }
  image.kind = ContainerKind::two_img;
  bool opened = false;
  if (header.format == TwoImgHeader::kNibbles) {
    opened = open_nibbles(source, header.data_offset, header.data_length, image);
  } else if (header.format == TwoImgHeader::kDosOrder ||
             header.format == TwoImgHeader::kProdosOrder) {
    // The header's order first; the content may still show the other.
    opened = open_sectors(source, header.data_offset, header.data_length,
                          both_orders(header.format == TwoImgHeader::kProdosOrder), image);
  }
  if (!opened) {
    why.unread = {Unread::two_img_data, header.format, header.data_length};
  }
  return opened;
}

}  // namespace verdanix::disk
