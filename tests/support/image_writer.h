#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builds disk images for the tests, from the public format facts and independently of the
// reader: DOS 3.3 and ProDOS volumes, both sector orders, 2IMG, nibble and WOZ tracks.
namespace verdanix::doubles {

using Bytes = std::string;

inline constexpr std::size_t kFloppyBytes = 143360;
/// A DOS 3.2 disk: 35 tracks of 13 sectors.
inline constexpr std::size_t kOldFloppyBytes = 116480;

/// A program image as a DOS 3.3 type A file stores it: its length in two bytes first.
Bytes with_length_prefix(const Bytes& program);

/// A program of `lines` lines "N PRINT "TEXT"" numbered from 10 in steps of 10, linked
/// from address 0x0801 as the machine keeps it.
Bytes program_of_lines(int lines, const std::string& text = "HELLO");

struct DosFile {
  Bytes name;       ///< plain text; the writer sets the high bits and pads with blanks
  int type = 0x02;  ///< A
  bool locked = false;
  Bytes data;             ///< the file's bytes as stored (a type A file: with its prefix)
  bool raw_name = false;  ///< name bytes used as they are (still padded with 0xA0)
};

/// A DOS 3.3 disk in DOS order: VTOC at track 17 sector 0, the catalog on track 17 from
/// sector 15 down, files from track 18 on. With 13 sectors a track, a DOS 3.2 disk (the
/// catalog from sector 12 down), its sectors stored in the order of their numbers.
class Dos33Writer {
 public:
  explicit Dos33Writer(int sectors_per_track = 16);
  /// Adds the file; returns the track and sector of its first track/sector list.
  std::pair<int, int> add(const DosFile& file);
  /// The sector's bytes in the image, to damage them.
  std::uint8_t* sector(int track, int sector);
  /// Where catalog entry `index` (0 first) lies.
  std::uint8_t* catalog_entry(int index);
  const Bytes& image() const { return image_; }

 private:
  std::pair<int, int> allocate();
  int sectors_per_track_;
  Bytes image_;
  int next_track_ = 18;
  int next_sector_ = 0;
  int entries_ = 0;
};

/// A ProDOS volume in ProDOS order.
class ProdosWriter {
 public:
  enum class Storage { automatic, sapling, tree };
  ProdosWriter(const std::string& volume, std::uint32_t blocks);
  /// Adds a directory; its parent ("" the volume directory) must have been added before.
  void add_directory(const std::string& path);
  /// Adds a file at the path; returns its key block.
  std::uint32_t add_file(const std::string& path, int type, const Bytes& data,
                         Storage storage = Storage::automatic, bool locked = false);
  std::uint8_t* block(std::uint32_t number);
  const Bytes& image() const { return image_; }

 private:
  struct Directory {
    std::string path;
    std::vector<std::uint32_t> blocks;
    int entries = 0;  ///< the header counts as entry 0
  };
  std::uint32_t allocate();
  std::uint8_t* new_entry(Directory& directory);
  Directory& directory_of(const std::string& path, std::string& name);
  void set_word(std::uint8_t* at, std::uint32_t value);

  Bytes image_;
  std::uint32_t blocks_;
  std::uint32_t next_free_;
  std::vector<Directory> directories_;
};

/// A 140 KB image in the other order.
Bytes dos_to_prodos_order(const Bytes& dos_order);
Bytes prodos_to_dos_order(const Bytes& prodos_order);

/// A 2IMG file around the data: format 0 DOS order, 1 ProDOS order, 2 nibbles.
Bytes two_img(const Bytes& data, int format);

/// A .nib image (35 tracks of 6,656 disk bytes) of a 140 KB image in DOS order, or of a
/// 13-sector image (kOldFloppyBytes) in 5-and-3 encoding.
Bytes nibble_image(const Bytes& dos_order);
/// The disk bytes of one track, as a drive reads them.
Bytes nibble_track(const Bytes& dos_order, int track);
/// A WOZ 1 or WOZ 2 image of a 140 KB image in DOS order or of a 13-sector image.
Bytes woz_image(const Bytes& dos_order, int version);

/// The 411 disk bytes of a 13-sector data field holding these 256 bytes.
Bytes five_and_three(const std::uint8_t* data);

/// A gzip file of the data in stored (uncompressed) deflate blocks, with its CRC-32.
Bytes gzip_stored(const Bytes& data);

/// Writes `value` in `count` bytes from `offset`, lowest byte first.
void put_word(Bytes& bytes, std::size_t offset, std::uint32_t value, int count);

/// One member of a zip made for the tests, and the extra field and comment its directory
/// entry holds.
struct ZipMember {
  Bytes name;
  Bytes data;
  Bytes central_extra;
  Bytes comment;
};

/// A zip of stored members with their CRC-32s, its end record followed by `comment`.
Bytes zip_stored(const std::vector<ZipMember>& members, const Bytes& comment = "");

/// One record of a NuFX archive made for the tests: one data thread, stored.
struct NufxRecord {
  Bytes name;
  Bytes data;
  /// The data thread's kind: 0 a data fork, 1 a disk image (of `data.size()` / 512
  /// blocks), 2 a resource fork ...
  std::uint16_t thread_kind = 0;
  /// The thread's format as the record says it: 0 stored; any other is written as stored
  /// bytes all the same, for a reader to refuse.
  std::uint16_t format = 0;
  std::uint32_t file_type = 0x06;
  std::uint32_t aux = 0x2000;
  char separator = '/';
  /// The name in a filename thread before the data (with `name_room` bytes more kept for
  /// it), rather than after the record's attributes as the first archivers kept it.
  bool name_thread = false;
  std::uint32_t name_room = 0;
  /// From version 3 on a record keeps the CRC of its unpacked data in the thread.
  std::uint16_t version = 0;
  /// A disk record's block size, where its header keeps it (early archivers wrote a
  /// storage type or 256 there).
  std::uint16_t block_size = 512;
  /// Empty message threads before the data thread.
  std::uint32_t messages = 0;
  /// What the data thread unpacks to, where `data` is compressed; none: its own length.
  std::optional<std::size_t> unpacked_length = std::nullopt;
};

/// A NuFX archive of the records, each header's CRC (and from version 3 each data CRC) as
/// the format computes it.
Bytes nufx_archive(const std::vector<NufxRecord>& records);

}  // namespace verdanix::doubles
