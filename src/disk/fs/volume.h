#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "basic/dialect.h"

namespace verdanix::disk {

/// One file (or directory) as the catalog shows it, and where its data starts.
struct CatalogEntry {
  std::string name;     ///< as stored: DOS 3.3 without high bits and padding; ProDOS the path
  std::string type;     ///< "A", "T" ...; "BAS", "DIR", "$2B" ...
  int type_code = 0;    ///< the type byte (DOS 3.3 without the lock bit)
  bool locked = false;  ///< DOS 3.3 lock; ProDOS: neither write, rename nor destroy allowed
  std::string access;   ///< the flags column: "*" or " " on DOS 3.3, "DNB-WR" letters on ProDOS
  std::optional<std::uint64_t> length;  ///< bytes; none when it cannot be told
  std::uint32_t used = 0;               ///< sectors (DOS 3.3) or blocks (ProDOS)
  /// Whose program it is: Applesoft for DOS 3.3 type A and ProDOS BAS; none for others.
  BasicDialect dialect = BasicDialect::none;
  bool directory = false;
  std::string problem;  ///< what is wrong with it, empty when nothing is known to be
  /// ProDOS: the aux type (a BAS file's load address, a TXT file's record length ...);
  /// DOS 3.3: a binary file's load address, from its first data sector.
  std::optional<std::uint32_t> aux;
  /// ProDOS: "YYYY-MM-DD HH:MM", empty where the entry holds no date.
  std::string created;
  std::string modified;
  /// The volume's own number for the file: where its data lies is the volume's business.
  std::size_t id = 0;
};

/// Which file system a volume has, for rooms to compare (the front end names it).
enum class FileSystemKind { dos33, dos32, prodos, archive_files };

/// What the catalog shows: the volume and its files in catalog order.
struct VolumeCatalog {
  FileSystemKind kind = FileSystemKind::dos33;
  std::string volume;  ///< "254" (DOS 3.3 number) or "/NAME"
  std::optional<std::uint32_t> free;
  std::uint32_t total = 0;
  std::string unit;        ///< "sectors" or "blocks"
  bool has_dates = false;  ///< the file system keeps creation and modification dates
  std::vector<CatalogEntry> entries;
  /// Damage met while walking the catalog itself; the entries before it are all there.
  std::vector<std::string> problems;
};

/// The bytes of a program, or why they cannot be had.
struct ProgramBytes {
  std::string bytes;
  std::string problem;  ///< empty when the bytes are all there
};

/// The longest program read: the whole of the machine's memory.
inline constexpr std::uint64_t kLongestProgram = 65536;
/// The longest file read whole: the largest end of file ProDOS allows.
inline constexpr std::uint64_t kLongestFile = std::uint64_t{1} << 24;

/// A file as ProDOS and the archive tools keep one: its bytes, file type and aux type. A
/// DOS 3.3 file loses the headers DOS keeps in its data: the length of a type A or I file,
/// the address and length of a type B file (the address becomes the aux type).
struct StoredFile {
  std::string bytes;
  int file_type = 0;
  std::uint32_t aux = 0;
  std::string problem;  ///< empty when the bytes are all there
};

/// A file system read from a disk.
class AppleVolume {
 public:
  virtual ~AppleVolume() = default;
  virtual VolumeCatalog read_catalog() = 0;
  /// The program image of an Applesoft entry of the catalog, exactly as long as it says.
  virtual ProgramBytes read_program(const CatalogEntry& entry) = 0;
  /// Any plain file of the catalog, as ProDOS would keep it.
  virtual StoredFile read_file(const CatalogEntry& entry) = 0;
  /// Marks in `used` (one flag a ProDOS block of the disk) every block the volume's own
  /// structures and files occupy; false when damage hides some of them.
  virtual bool footprint(std::vector<bool>& used) = 0;
  /// Whether the volume's map of free space marks the block as in use.
  virtual bool marks_used(std::uint32_t block) = 0;
};

}  // namespace verdanix::disk
