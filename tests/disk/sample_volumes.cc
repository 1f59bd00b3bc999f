#include "disk/sample_volumes.h"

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

}  // namespace verdanix::doubles
