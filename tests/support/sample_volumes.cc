#include "support/sample_volumes.h"

#include <fstream>
#include <iterator>

namespace verdanix::doubles {
namespace {

// A program whose zero link is followed by bytes that are not part of it.
Bytes program_with_trailing_bytes() {
  return program_of_lines(3, "TRAIL") + Bytes("\x12\x34GARBAGE\xFF", 10);
}

}  // namespace

Bytes demo_program() {
  std::ifstream in(VERDANIX_SOURCE_DIR "/examples/DEMO.BAS", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Program> dos_programs() {
  return {{"DEMO", "DEMO", demo_program()},
          {"MANY LINES", "MANY LINES", program_of_lines(900)},
          {"TRAILING", "TRAILING", program_with_trailing_bytes()},
          {"LOCKED", "LOCKED", program_of_lines(2, "LOCKED")},
          {"A/B\x07"
           "C",
           "A%2FB%07C", program_of_lines(1, "SLASH")},
          {"CON", "%43ON", program_of_lines(1, "DEVICE")}};
}

namespace {

Bytes dos_volume_of(int sectors_per_track) {
  Dos33Writer writer(sectors_per_track);
  for (const Program& program : dos_programs()) {
    writer.add({program.apple_name, 0x02, program.apple_name == "LOCKED",
                with_length_prefix(program.bytes)});
  }
  writer.add({"BINARY", 0x04, false, Bytes("\x00\x08\x03\x00\x60\x60\x60", 7)});
  return writer.image();
}

}  // namespace

Bytes dos_volume() {
  return dos_volume_of(16);
}

Bytes dos32_volume() {
  return dos_volume_of(13);
}

std::vector<Program> prodos_programs() {
  return {{"DEMO", "DEMO", demo_program()},
          {"GAMES/HELLO", "GAMES%2FHELLO", program_of_lines(40)},
          {"GAMES/DEEP/MORE", "GAMES%2FDEEP%2FMORE", program_of_lines(5, "DEEP")},
          {"SAPLING", "SAPLING", program_of_lines(2, "SAP")},
          {"TREE", "TREE", program_of_lines(700, "TREE")},
          {"BIG", "BIG", program_of_lines(3000, "BIG")}};
}

Bytes prodos_volume(std::uint32_t blocks) {
  ProdosWriter writer("TESTVOL", blocks);
  writer.add_file("DEMO", 0xFC, demo_program());
  writer.add_directory("GAMES");
  writer.add_file("GAMES/HELLO", 0xFC, program_of_lines(40));
  writer.add_directory("GAMES/DEEP");
  writer.add_file("GAMES/DEEP/MORE", 0xFC, program_of_lines(5, "DEEP"));
  writer.add_file("SAPLING", 0xFC, program_of_lines(2, "SAP"), ProdosWriter::Storage::sapling);
  writer.add_file("TREE", 0xFC, program_of_lines(700, "TREE"), ProdosWriter::Storage::tree);
  writer.add_file("BIG", 0xFC, program_of_lines(3000, "BIG"));
  writer.add_file("README", 0x04, "NOT A PROGRAM\r");
  return writer.image();
}

Bytes many_programs_volume(int count) {
  ProdosWriter writer("MANY", 65535);
  for (int number = 0; number < count; ++number) {
    const std::string folder = "D" + std::to_string(number / 50);
    if (number % 50 == 0) {
      writer.add_directory(folder);
    }
    writer.add_file(folder + "/P" + std::to_string(number), 0xFC,
                    program_of_lines(20 + number % 30, "PROGRAM " + std::to_string(number)));
  }
  return writer.image();
}

namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kEntryLength = 0x27;
constexpr std::size_t kEntriesPerBlock = 13;

void put_word(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

Bytes same_names_volume() {
  constexpr std::uint32_t kBlocks = 65535;
  ProdosWriter writer("SAME", kBlocks);
  writer.add_file("SAME", 0xFC, program_of_lines(2));
  const Bytes entry(reinterpret_cast<const char*>(writer.block(2) + 4 + kEntryLength),
                    kEntryLength);
  // The volume directory's four blocks (2 to 5) go on into a chain of its own from
  // block 100, every slot a copy of the one entry, until 65,536 entries are there.
  std::size_t entries = 1;
  std::uint32_t previous = 5;
  auto fill = [&](std::uint32_t number, std::size_t first_slot) {
    for (std::size_t slot = first_slot; slot < kEntriesPerBlock && entries < 65536; ++slot) {
      std::copy(entry.begin(), entry.end(),
                reinterpret_cast<char*>(writer.block(number) + 4 + slot * kEntryLength));
      ++entries;
    }
  };
  fill(2, 2);
  for (std::uint32_t number = 3; number <= 5; ++number) {
    fill(number, 0);
  }
  std::uint32_t number = 100;
  while (entries < 65536) {
    put_word(writer.block(previous) + 2, number);
    put_word(writer.block(number), previous);
    fill(number, 0);
    previous = number++;
  }
  return writer.image();
}

Bytes nested_names_volume() {
  ProdosWriter writer("NESTED", 65535);
  std::string path;
  for (int level = 0; level < 31; ++level) {
    path += (level == 0 ? "" : "/") + std::string("FIFTEEN.LETTERS");
    writer.add_directory(path);
  }
  for (int number = 0; number < 2000; ++number) {
    writer.add_file(path + "/F" + std::to_string(number), 0xFC, program_of_lines(2));
  }
  return writer.image();
}

Bytes woz_claiming_everything() {
  Bytes woz = woz_image(dos_volume(), 2);
  woz.resize(std::size_t{65536} * kBlock, '\xFF');
  constexpr std::size_t kTrackMap = 12 + 8 + 60 + 8;
  std::fill_n(woz.begin() + kTrackMap, 160, '\0');
  constexpr std::size_t kFirstTrack = 256;
  put_word(reinterpret_cast<std::uint8_t*>(woz.data()) + kFirstTrack + 2,
           static_cast<std::uint32_t>(woz.size() / kBlock - 3));
  std::fill_n(woz.begin() + kFirstTrack + 4, 4, '\xFF');
  return woz;
}

// The DOS 3.3 area (its VTOC, catalog and files) as DOS-master style disks carry it.
Bytes hybrid_disk(bool maps_agree) {
  ProdosWriter prodos("HYBRID", 280);
  prodos.add_file("HELLO", 0xFC, program_of_lines(3, "PRODOS"));
  prodos.add_file("STARTUP", 0xFC, program_of_lines(4, "START"));
  for (std::uint32_t block = 136; block < 280 && maps_agree; ++block) {
    prodos.block(6)[block / 8] &= static_cast<std::uint8_t>(~(0x80 >> (block % 8)));
  }
  Dos33Writer dos;
  dos.add({"HELLO", 0x02, false, with_length_prefix(program_of_lines(2, "DOS"))});
  dos.add({"MENU", 0x02, false, with_length_prefix(program_of_lines(5, "MENU"))});
  for (int track = 0; track < 17; ++track) {
    dos.sector(17, 0)[0x38 + track * 4] = 0;  // the ProDOS tracks: in use
    dos.sector(17, 0)[0x39 + track * 4] = 0;
  }
  Bytes disk = prodos_to_dos_order(prodos.image());
  const std::size_t track_bytes = 16 * 256;
  disk.replace(17 * track_bytes, 18 * track_bytes, dos.image().substr(17 * track_bytes));
  return disk;
}

}  // namespace verdanix::doubles
