// How a file already at an output's name is told to be a program image or a listing (by
// a NUL byte, looked for in its first 4 MB), and how names are matched ignoring case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ascii.h"
#include "disk/cli/host_files.h"
#include "disk/cli/host_names.h"
#include "doubles/memory_file_system.h"

namespace verdanix::disk {
namespace {

constexpr std::size_t kLookedAt = std::size_t{4} << 20;

struct KindCase {
  const char* label;
  std::size_t length;
  std::size_t nul_at;  ///< past the end: no NUL
  bool program;        ///< taken for a program image
};

// The file is read in pieces; a NUL in any of them within the first 4 MB makes it a
// program image, and a file with none there is taken for text.
const KindCase kKinds[] = {
    {"a NUL in the first piece", 100, 5, true},
    {"a NUL after the first piece", 20000, 19999, true},
    {"a NUL in the last byte looked at", kLookedAt + 10, kLookedAt - 1, true},
    {"a NUL just past the bytes looked at", kLookedAt + 10, kLookedAt, false},
    {"no NUL", 20000, 20000, false},
};

TEST(ExistingOutput, IsAProgramImageWhenItHoldsANulInItsFirst4Mb) {
  for (const KindCase& kind : kKinds) {
    SCOPED_TRACE(kind.label);
    std::string bytes(kind.length, 'x');
    if (kind.nul_at < kind.length) {
      bytes[kind.nul_at] = '\0';
    }
    doubles::MemoryFileSystem files;
    files.add_file("OUT/P", bytes);
    files.add_file("OUT/P.axl", bytes);
    HostFileWriter writer(files, FileIdentity{});
    const std::string program(" \x08\x0A\x00\x00\x00", 6);
    const std::string listing = " 10  END \r\n";
    EXPECT_EQ(writer.write("OUT/P", OutputKind::program, program),
              kind.program ? "" : "it holds text (a listing?), not a program image; kept");
    EXPECT_EQ(writer.write("OUT/P.axl", OutputKind::listing, listing),
              kind.program ? "it holds a program image, not a listing; kept" : "");
    EXPECT_EQ(files.file_bytes("OUT/P"), kind.program ? program : bytes);
    EXPECT_EQ(files.file_bytes("OUT/P.axl"), kind.program ? bytes : listing);
    EXPECT_EQ(files.open_count(), 0U);
  }
}

TEST(FoldCase, FoldsOnlyAsciiCapitals) {
  EXPECT_EQ(ascii_lower("AZaz09"), "azaz09");
  EXPECT_EQ(ascii_lower("@[`{"), "@[`{");  // the bytes either side of A-Z and a-z
  EXPECT_EQ(ascii_lower("\xC1\xDA"), "\xC1\xDA");
  // Names equal but for case are one name on the host.
  EXPECT_EQ(unique_host_names({"ZAP", "zap", "Zap"}),
            (std::vector<std::string>{"ZAP", "zap~2", "Zap~3"}));
}

}  // namespace
}  // namespace verdanix::disk
