#pragma once

// How each kind of image file is opened; container.cc tells them apart and calls these.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/little_endian.h"
#include "disk/image/container.h"

namespace verdanix::disk {

/// A 140 KB floppy of 16-sector tracks; a 13-sector DOS 3.2 one.
inline constexpr std::uint64_t kFloppyBytes = std::uint64_t{kFloppySectors} * kSectorSize;
inline constexpr std::uint64_t kOldFloppyBytes = std::uint64_t{kOldFloppySectors} * kSectorSize;
/// A WOZ file's header: its signature and a CRC.
inline constexpr std::size_t kWozHeader = 12;

/// Both orders of a 140 KB image, the likelier first.
std::vector<SectorOrder> both_orders(bool prodos_first);

/// A raw image of sectors or blocks, `length` bytes from `offset`: false for a size no disk has.
bool open_sectors(ByteSource& source, std::uint64_t offset, std::uint64_t length,
                  std::vector<SectorOrder> orders, OpenedImage& image);
/// 35 tracks of nibbles (6,656 or 6,384 bytes each), `length` bytes from `offset`.
bool open_nibbles(ByteSource& source, std::uint64_t offset, std::uint64_t length,
                  OpenedImage& image);
/// A 2IMG file: its header, then sectors, blocks or nibbles.
bool open_two_img(ByteSource& source, OpenedImage& image, ImageProblem& why);
/// True when the bytes start as a WOZ 1 or WOZ 2 file does.
bool has_woz_signature(std::string_view start);
/// A WOZ 1 or WOZ 2 file of a 5.25-inch disk.
bool open_woz(ByteSource& source, OpenedImage& image, ImageProblem& why);

}  // namespace verdanix::disk
