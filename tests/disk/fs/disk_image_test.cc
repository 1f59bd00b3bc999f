// Which file system and which sector order an image is read in: ProDOS where its volume
// directory reads right, else DOS 3.3 in the order in which the whole disk reads best, the
// name deciding only a tie.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fs_support.h"
#include "support/sample_volumes.h"

namespace verdanix::doubles {
namespace {

Bytes dos_with_files(int count) {
  Dos33Writer writer;
  for (int number = 1; number <= count; ++number) {
    writer.add({"F" + std::to_string(number), 0x02, false,
                with_length_prefix(program_of_lines(1, std::to_string(number)))});
  }
  return writer.image();
}

// Eight files in DOS order, the eighth entry (the first of catalog sector 14) changed.
Bytes dos_with_eighth_entry(const std::function<void(std::uint8_t*)>& change) {
  Dos33Writer writer;
  for (int number = 1; number <= 8; ++number) {
    writer.add({"F" + std::to_string(number), 0x02, false,
                with_length_prefix(program_of_lines(1, std::to_string(number)))});
  }
  change(writer.catalog_entry(7));
  return writer.image();
}

// A ProDOS volume whose track 17 also holds a DOS 3.3 VTOC and catalog.
Bytes prodos_with_a_vtoc() {
  ProdosWriter prodos("BOTH", 280);
  prodos.add_file("HELLO", 0xFC, program_of_lines(2));
  Bytes image = prodos.image();
  const Bytes dos = dos_to_prodos_order(dos_with_files(1));
  image.replace(17 * 16 * 256, 16 * 256, dos.substr(17 * 16 * 256, 16 * 256));
  return image;
}

struct ChoiceCase {
  const char* label;
  Bytes image;
  const char* name;
  const char* file_system;  ///< null: none
  const char* description;  ///< or the reason there is none
};

std::vector<ChoiceCase> choices() {
  const Bytes dos = dos_with_files(10);
  // A catalog of one sector and no file, which reads the same in both orders.
  Dos33Writer one_sector;
  one_sector.sector(17, 15)[1] = 0;
  const Bytes tie = one_sector.image();
  const Bytes prodos = prodos_volume(280);
  return {
      {"DOS 3.3 in DOS order named .po", dos, "d.po", "DOS 3.3", "140 KB image, DOS order"},
      {"DOS 3.3 in ProDOS order named .dsk", dos_to_prodos_order(dos), "d.dsk", "DOS 3.3",
       "140 KB image, ProDOS order"},
      {"a tie named .po", tie, "d.po", "DOS 3.3", "140 KB image, ProDOS order"},
      {"a tie named .dsk", tie, "d.dsk", "DOS 3.3", "140 KB image, DOS order"},
      {"a locked Applesoft entry", dos_with_eighth_entry([](std::uint8_t* e) { e[2] = 0x82; }),
       "d.po", "DOS 3.3", "140 KB image, DOS order"},
      {"a deleted entry of no type DOS writes", dos_with_eighth_entry([](std::uint8_t* e) {
         e[0] = 0xFF;
         e[2] = 0x03;
       }),
       "d.po", "DOS 3.3", "140 KB image, DOS order"},
      {"an entry of type $40 at track 34, sector 15", dos_with_eighth_entry([](std::uint8_t* e) {
         e[0] = 34;
         e[1] = 15;
         e[2] = 0x40;
       }),
       "d.po", "DOS 3.3", "140 KB image, DOS order"},
      // Each of these makes catalog sector 14 look wrong in DOS order, so that the catalog
      // chain alone reads better in ProDOS order; the files read right only in DOS order.
      {"an entry of type 3", dos_with_eighth_entry([](std::uint8_t* e) { e[2] = 0x03; }), "d.po",
       "DOS 3.3", "140 KB image, DOS order"},
      {"a locked entry of type 3", dos_with_eighth_entry([](std::uint8_t* e) { e[2] = 0x83; }),
       "d.po", "DOS 3.3", "140 KB image, DOS order"},
      {"an entry at track 35", dos_with_eighth_entry([](std::uint8_t* e) { e[0] = 35; }), "d.po",
       "DOS 3.3", "140 KB image, DOS order"},
      {"an entry at sector 16", dos_with_eighth_entry([](std::uint8_t* e) { e[1] = 16; }), "d.po",
       "DOS 3.3", "140 KB image, DOS order"},
      {"ProDOS in ProDOS order named .dsk", prodos, "p.dsk", "ProDOS",
       "140 KB image, ProDOS order"},
      {"ProDOS in DOS order named .po", prodos_to_dos_order(prodos), "p.po", "ProDOS",
       "140 KB image, DOS order"},
      {"ProDOS with a VTOC too", prodos_with_a_vtoc(), "b.dsk", "ProDOS",
       "140 KB image, ProDOS order"},
      {"13 sectors", dos32_volume(), "old.d13", "DOS 3.2", "13-sector image, DOS order"},
      {"nibbles", nibble_image(dos), "d.nib", "DOS 3.3",
       "nibble image, sectors decoded from the tracks"},
      {"WOZ 2", woz_image(prodos_to_dos_order(prodos), 2), "p.woz", "ProDOS",
       "WOZ 2, sectors decoded from the tracks"},
      {"2IMG", two_img(prodos, 1), "p.2mg", "ProDOS", "2IMG, ProDOS order"},
      {"800 KB", prodos_volume(1600), "p.po", "ProDOS", "block image, ProDOS order"},
      {"no file system", Bytes(143360, '\0'), "z.dsk", nullptr,
       "140 KB image with no DOS 3.3, DOS 3.2 or ProDOS file system on it"},
      {"a VTOC on a larger volume", dos + Bytes(143360, '\0'), "z.po", nullptr,
       "block image with no DOS 3.3, DOS 3.2 or ProDOS file system on it"},
  };
}

TEST(DiskImage, ReadsTheFileSystemInTheOrderItsCatalogReadsBest) {
  for (const ChoiceCase& choice : choices()) {
    SCOPED_TRACE(choice.label);
    OpenedDisk disk(choice.image, choice.name);
    ASSERT_EQ(disk.opened(), choice.file_system != nullptr) << disk.why();
    if (!disk.opened()) {
      EXPECT_EQ(disk.why(), choice.description);
      continue;
    }
    EXPECT_EQ(disk.description(), choice.description);
    EXPECT_EQ(disk::describe(disk.volume().read_catalog().kind), choice.file_system);
  }
}

}  // namespace
}  // namespace verdanix::doubles
