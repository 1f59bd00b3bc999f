#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What every BASIC dialect the tools know fills in, and which files hold its programs. No
// dialect's own code is here: the file systems use these facts without knowing a dialect.
namespace verdanix {

/// Which BASIC a stored program is written in; none for a file that is no program.
enum class BasicDialect { none, applesoft, integer };

/// The file types a dialect's programs are stored as.
struct ProgramFileTypes {
  BasicDialect dialect = BasicDialect::none;
  int dos_code = 0;              ///< DOS 3.3's type byte, without the lock bit
  char dos_letter = ' ';         ///< the letter a DOS catalog shows for it
  int prodos_code = 0;           ///< the ProDOS file type
  std::uint32_t prodos_aux = 0;  ///< the aux type a ProDOS entry keeps: the load address
};

inline constexpr ProgramFileTypes kApplesoftFiles{BasicDialect::applesoft, 0x02, 'A', 0xFC, 0x0801};
/// Integer BASIC: type I on DOS (a length word first, as type A), INT on ProDOS (no word).
inline constexpr ProgramFileTypes kIntegerFiles{BasicDialect::integer, 0x01, 'I', 0xFA, 0};
/// Every dialect's program files, one row a dialect.
inline constexpr std::array<ProgramFileTypes, 2> kProgramFiles{kApplesoftFiles, kIntegerFiles};

/// The dialect whose programs DOS 3.3 stores as type `code` (no lock bit); none for others.
constexpr BasicDialect dialect_of_dos_type(int code) {
  for (const ProgramFileTypes& files : kProgramFiles) {
    if (files.dos_code == code) {
      return files.dialect;
    }
  }
  return BasicDialect::none;
}

/// The dialect whose programs ProDOS stores as file type `code`; none for others.
constexpr BasicDialect dialect_of_prodos_type(int code) {
  for (const ProgramFileTypes& files : kProgramFiles) {
    if (files.prodos_code == code) {
      return files.dialect;
    }
  }
  return BasicDialect::none;
}

/// Whether the bytes of a program of `dialect` hold together as one. The file systems weigh
/// a reading of a disk by it; it is handed to them from above, where the dialects are known.
using ProgramCheck = std::function<bool(BasicDialect dialect, std::string_view program)>;

/// A program's listing as its listing file holds it: each line and CR LF.
struct Listing {
  std::string text;
  std::size_t lines = 0;
  /// A line would pass what verdanix reads of a line (Applesoft's failure 15): the text
  /// holds the lines before it.
  bool line_too_long = false;
};

/// One BASIC dialect: its program files, and how a program of it is checked and listed.
/// What is reported on a program is each dialect's own (its `report_on`).
class Dialect {
 public:
  virtual ~Dialect() = default;
  virtual const ProgramFileTypes& file_types() const = 0;
  /// Whether the program's line records hold together as the machine keeps them.
  virtual bool plausible(std::string_view program) const = 0;
  /// The whole program's listing, each line and CR LF.
  virtual Listing listing(std::string_view program) const = 0;
  /// What the listing file's name is: the program's stem and this.
  virtual std::string_view listing_extension() const = 0;
};

}  // namespace verdanix
