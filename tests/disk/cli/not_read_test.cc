// What verdanix-disk says of bytes it does not read, run on real files: the rooms below hand
// up codes and facts, and these are the words the command line makes of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/disk_run.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

struct NotRead {
  const char* label;
  const char* file_name;
  Bytes bytes;
  std::string told;  ///< the line on standard error, after the file's path
};

// A zip of a disk beside a member whose directory entry has flags and method made so.
Bytes zip_with(std::uint32_t flags, std::uint32_t method) {
  Bytes zip = zip_stored({{"DISK.DSK", dos_volume(), "", ""}, {"ODD", "DATA", "", ""}});
  const std::size_t entry = zip.find("PK\x01\x02", zip.find("PK\x01\x02") + 1);
  put_word(zip, entry + 8, flags, 2);
  put_word(zip, entry + 10, method, 2);
  return zip;
}

Bytes nufx_with_format(std::uint16_t format) {
  NufxRecord record{"ODD", "DATA"};
  record.format = format;
  return nufx_archive({record});
}

Bytes woz_of_three_and_a_half() {
  Bytes woz = woz_image(dos_volume(), 2);
  woz[20 + 1] = 2;  // the INFO chunk's disk type: 3.5-inch
  return woz;
}

TEST(NotRead, EachIsToldInTheCommandLinesWords) {
  const std::string kNoFileSystem =
      ": 140 KB image with no DOS 3.3, DOS 3.2 or ProDOS file "
      "system on it";
  const std::string kNotAnImage =
      "1000 bytes: not a disk image this program reads (140 KB, 13-sector 113.75 KB, whole "
      "512-byte blocks up to 32 MB, 2IMG, nibble, WOZ or gzip)";
  std::vector<NotRead> cases = {
      {"an encrypted zip member", "a.zip", zip_with(1, 0),
       "/ODD: encrypted, which this program does not read"},
      {"a zip member shrunk", "a.zip", zip_with(0, 1),
       "/ODD: compressed with method 1, which this program does not read"},
      {"a NuFX thread of format 5", "a.shk", nufx_with_format(5),
       "/ODD: compressed with NuFX format 5, which this program does not read"},
      {"a WOZ of a 3.5-inch disk", "a.woz", woz_of_three_and_a_half(),
       ": WOZ image of a 3.5-inch disk, which this program does not read"},
      {"a size no disk has", "a.dsk", Bytes(1000, 'x'), ": " + kNotAnImage},
      {"a 2IMG of format 7", "a.2mg", two_img(dos_volume(), 7),
       ": 2IMG data of format 7 and 143360 bytes is not a disk this program reads"},
      {"a floppy of zeros", "a.dsk", Bytes(143360, '\0'), kNoFileSystem},
  };
  cases.push_back({"a gzip of a size no disk has", "a.dsk.gz", gzip_stored(Bytes(1000, 'x')),
                   ": gzip holding " + kNotAnImage});
  for (const NotRead& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    folder.write(c.file_name, c.bytes);
    const DiskRun run = run_disk({"catalog", folder.file(c.file_name)});
    EXPECT_PRED2(contains, run.err, "verdanix-disk: " + folder.file(c.file_name) + c.told + "\n");
  }
}

}  // namespace
}  // namespace verdanix::doubles
