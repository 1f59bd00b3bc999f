#pragma once

#include <cstddef>
#include <cstdint>

// Where ProDOS keeps its volume: every number the reading, the writing, the blank disk and
// the usage share.
namespace verdanix::disk::prodos {

/// The volume directory's key block; its header is its first entry.
inline constexpr std::uint32_t kVolumeDirectoryBlock = 2;
/// A directory block: the previous and next block's numbers, then the entries.
inline constexpr std::size_t kFirstEntry = 4;

// Storage kinds, the high nibble of an entry's first byte (the low one its name's length).
inline constexpr int kSeedling = 1;
inline constexpr int kSapling = 2;
inline constexpr int kTree = 3;
inline constexpr int kSubdirectory = 0xD;
inline constexpr int kSubdirectoryHeader = 0xE;
inline constexpr int kVolumeHeader = 0xF;

// Offsets in a file entry.
inline constexpr std::size_t kName = 1;
inline constexpr std::size_t kFileType = 0x10;
inline constexpr std::size_t kKeyPointer = 0x11;
inline constexpr std::size_t kBlocksUsed = 0x13;
inline constexpr std::size_t kEndOfFile = 0x15;  ///< three bytes
inline constexpr std::size_t kCreated = 0x18;
inline constexpr std::size_t kAccess = 0x1E;
inline constexpr std::size_t kAuxType = 0x1F;
inline constexpr std::size_t kModified = 0x21;
inline constexpr std::size_t kHeaderPointer = 0x25;

// Offsets in a directory header.
inline constexpr std::size_t kEntryLength = 0x1F;
inline constexpr std::size_t kEntriesPerBlock = 0x20;
inline constexpr std::size_t kFileCount = 0x21;
inline constexpr std::size_t kBitmapPointer = 0x23;  ///< the volume header's
inline constexpr std::size_t kTotalBlocks = 0x25;    ///< the volume header's

/// The entry length and count a block of every directory ProDOS makes holds.
inline constexpr std::size_t kStandardEntryLength = 0x27;
inline constexpr std::size_t kStandardEntriesPerBlock = 13;
inline constexpr std::size_t kLongestName = 15;

inline constexpr std::uint32_t kPointersPerIndex = 256;   ///< low bytes, then high bytes
inline constexpr std::uint32_t kPointersPerMaster = 128;  // 128 index blocks reach 16 MB
inline constexpr std::uint32_t kBitsPerBitmapBlock = 512 * 8;

/// The block number in `slot` of an index or master index block: its low byte there, its
/// high byte 256 bytes on.
inline std::uint32_t index_pointer(const std::uint8_t* index, std::uint32_t slot) {
  return static_cast<std::uint32_t>(index[slot] | (index[slot + kPointersPerIndex] << 8));
}

inline void put_index_pointer(std::uint8_t* index, std::uint32_t slot, std::uint32_t block) {
  index[slot] = static_cast<std::uint8_t>(block & 0xFF);
  index[slot + kPointersPerIndex] = static_cast<std::uint8_t>((block >> 8) & 0xFF);
}

}  // namespace verdanix::disk::prodos
