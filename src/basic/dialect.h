#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

// What every BASIC dialect the tools know fills in, and which files hold its programs. No
// dialect's own code is here: the file systems use these facts without knowing a dialect.
namespace verdanix {

/// Which BASIC a stored program is written in; none for a file that is no program.
enum class BasicDialect { none, applesoft };

/// The file types a dialect's programs are stored as.
struct ProgramFileTypes {
  BasicDialect dialect = BasicDialect::none;
  int dos_code = 0;              ///< DOS 3.3's type byte, without the lock bit
  char dos_letter = ' ';         ///< the letter a DOS catalog shows for it
  int prodos_code = 0;           ///< the ProDOS file type
  std::uint32_t prodos_aux = 0;  ///< the aux type a ProDOS entry keeps: the load address
};

inline constexpr ProgramFileTypes kApplesoftFiles{BasicDialect::applesoft, 0x02, 'A', 0xFC, 0x0801};
/// Every dialect's program files, one row a dialect.
inline constexpr std::array<ProgramFileTypes, 1> kProgramFiles{kApplesoftFiles};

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

struct Listing;
struct ProgramReport;

/// One BASIC dialect: its program files, and how a program of it is checked, listed and
/// reported on.
class Dialect {
 public:
  virtual ~Dialect() = default;
  virtual const ProgramFileTypes& file_types() const = 0;
  /// Whether the program's line records hold together as the machine keeps them.
  virtual bool plausible(std::string_view program) const = 0;
  /// The whole program's listing, each line and CR LF.
  virtual Listing listing(std::string_view program) const = 0;
  /// What a collector wants to know of the program before trusting its listing.
  virtual ProgramReport report(std::string_view program) const = 0;
};

}  // namespace verdanix
