#pragma once

#include <cstddef>
#include <cstdint>

// Where DOS 3.3 (and DOS 3.2, laid out the same way with 13 sectors a track) keeps its
// volume: every number the reading, the writing, the blank disk and the usage share.
namespace verdanix::disk::dos33 {

/// The VTOC is sector 0 of this track; the catalog chain starts there too.
inline constexpr int kCatalogTrack = 17;

// Offsets in the VTOC.
inline constexpr std::size_t kVtocCatalogTrack = 0x01;  ///< then the catalog's first sector
inline constexpr std::size_t kVtocVersion = 0x03;
inline constexpr std::size_t kVtocVolume = 0x06;
inline constexpr std::size_t kVtocPairsPerList = 0x27;
inline constexpr std::size_t kVtocLastTrackGiven = 0x30;  ///< then the way to go from it
inline constexpr std::size_t kVtocTracks = 0x34;
inline constexpr std::size_t kVtocSectors = 0x35;
inline constexpr std::size_t kVtocBytesPerSector = 0x36;
/// Each track's four bytes of the map of free space: sectors 15 to 8, then 7 to 0.
inline constexpr std::size_t kVtocBitmap = 0x38;

// A catalog sector: the next one's track and sector at 1 and 2, then its entries.
inline constexpr std::size_t kFirstEntry = 0x0B;
inline constexpr std::size_t kEntryLength = 35;
inline constexpr int kEntriesPerSector = 7;
// Offsets in an entry: the first list's track and sector at 0 and 1.
inline constexpr std::size_t kEntryType = 2;
inline constexpr std::size_t kEntryName = 3;
inline constexpr std::size_t kNameLength = 30;
inline constexpr std::size_t kEntrySectors = 33;
/// An entry's first byte: never used (the catalog ends), or deleted.
inline constexpr std::uint8_t kNeverUsed = 0x00;
inline constexpr std::uint8_t kDeleted = 0xFF;
/// The type byte's high bit: the file is locked.
inline constexpr std::uint8_t kLockBit = 0x80;

// A track/sector list: the next list at 1 and 2, then its pairs.
inline constexpr std::size_t kFirstPair = 0x0C;
inline constexpr int kPairsPerList = 122;

}  // namespace verdanix::disk::dos33
