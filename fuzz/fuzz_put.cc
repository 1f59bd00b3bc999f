// put onto made disks, the fuzz bytes a recipe for the disk and the run:
//   byte 0   bit 0 ProDOS (else DOS 3.3); bit 1 --fix-map; bit 2 --replace of the first
//            file (else a new name); bit 3 --force; bit 4 the first file locked;
//            bit 5 a program of two track/sector lists (a sapling on ProDOS)
//   byte 1   how many files the disk holds (up to 7), each a little longer than the last
//   then     4 bytes at a time, each a change to the made disk:
//            kind 0  the map calls unit (hi, lo) free (a map that lies);
//            kind 1  the byte at (hi, lo) of the structures (DOS tracks 17 to 19, ProDOS
//                    blocks 2 to 25: catalogs, lists, index blocks) becomes `value`
//                    (cross-links, damage);
//            kind 2  the ProDOS bitmap's first block becomes (hi, lo) (a short bitmap);
//            kind 3  the ProDOS volume's block count becomes (hi, lo).
// put runs on a file system in memory. Its rule: refused with the image byte for byte, or
// every old file byte for byte (read by the tests' own reader), no unit used twice and the
// map free exactly where nothing is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "disk/cli/disk_program.h"
#include "doubles/memory_file_system.h"
#include "support/disk_check.h"
#include "support/image_writer.h"

namespace verdanix {
namespace {

using doubles::Bytes;

class Kept final : public StandardOutput {
 public:
  void write(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Aborts, telling what put said and why the rule broke.
void require(bool condition, const Kept& told, const std::string& why) {
  if (!condition) {
    std::fprintf(stderr, "put said: %s\nrule broken: %s\n", told.text().c_str(), why.c_str());
    std::abort();
  }
}

struct Recipe {
  bool prodos = false;
  bool fix_map = false;
  bool replace = false;
  bool force = false;
  bool locked = false;
  bool long_program = false;
  int files = 0;
};

Bytes program(int number, bool long_program) {
  return doubles::program_of_lines(long_program ? 2000 : 2 + number * 9,
                                   "FILE " + std::to_string(number));
}

Bytes made_disk(const Recipe& recipe) {
  if (recipe.prodos) {
    doubles::ProdosWriter writer("FUZZ", 280);
    writer.add_directory("SUB");
    for (int i = 0; i < recipe.files; ++i) {
      writer.add_file((i % 3 == 2 ? "SUB/F" : "F") + std::to_string(i), 0xFC,
                      program(i, recipe.long_program && i == 0),
                      doubles::ProdosWriter::Storage::automatic, recipe.locked && i == 0);
    }
    return writer.image();
  }
  doubles::Dos33Writer writer;
  for (int i = 0; i < recipe.files; ++i) {
    writer.add({"F" + std::to_string(i), 0x02, recipe.locked && i == 0,
                doubles::with_length_prefix(program(i, recipe.long_program && i == 0))});
  }
  return writer.image();
}

void set_word(Bytes& image, std::size_t at, std::uint32_t value) {
  image[at] = static_cast<char>(value & 0xFF);
  image[at + 1] = static_cast<char>(value >> 8);
}

void change(Bytes& image, const Recipe& recipe, const std::uint8_t* bytes) {
  const std::uint32_t where = (bytes[1] << 8) | bytes[2];
  const std::size_t header = 2 * 512 + 4;
  switch (bytes[0] % 4) {
    case 0:
      if (recipe.prodos) {
        const std::uint32_t block = where % 280;
        image[6 * 512 + block / 8] =
            static_cast<char>(image[6 * 512 + block / 8] | (0x80 >> (block % 8)));
      } else {
        const std::uint32_t track = (where >> 4) % 35;
        const std::uint32_t sector = where % 16;
        const std::size_t at = 17 * 16 * 256 + 0x38 + track * 4 + (sector >= 8 ? 0 : 1);
        image[at] = static_cast<char>(image[at] | (1 << (sector % 8)));
      }
      break;
    case 1:
      image[(recipe.prodos ? 2 * 512 : 17 * 16 * 256) + where % (3 * 4096)] =
          static_cast<char>(bytes[3]);
      break;
    case 2:
      if (recipe.prodos) {
        set_word(image, header + 0x23, where);
      }
      break;
    default:
      if (recipe.prodos) {
        set_word(image, header + 0x25, where);
      }
      break;
  }
}

}  // namespace
}  // namespace verdanix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace verdanix;
  if (size < 2) {
    return 0;
  }
  Recipe recipe;
  recipe.prodos = (data[0] & 1) != 0;
  recipe.fix_map = (data[0] & 2) != 0;
  recipe.replace = (data[0] & 4) != 0;
  recipe.force = (data[0] & 8) != 0;
  recipe.locked = (data[0] & 16) != 0;
  recipe.long_program = (data[0] & 32) != 0;
  recipe.files = data[1] % 8;
  Bytes image = made_disk(recipe);
  for (std::size_t at = 2; at + 4 <= size && at < 2 + 4 * 64; at += 4) {
    change(image, recipe, data + at);
  }
  const std::string disk = recipe.prodos ? "fuzz.po" : "fuzz.dsk";
  const std::string name = recipe.replace && recipe.files > 0 ? "F0" : "NEW";
  doubles::MemoryFileSystem files;
  files.add_file(disk, image);
  files.add_file("NEW.BAS", program(7, recipe.long_program));
  std::vector<std::string> arguments{"put", disk, "NEW.BAS", "--as", name};
  for (const auto& [wanted, option] :
       {std::pair{recipe.fix_map, "--fix-map"}, std::pair{recipe.replace, "--replace"},
        std::pair{recipe.force, "--force"}}) {
    if (wanted) {
      arguments.push_back(option);
    }
  }
  Kept out;
  Kept err;
  const int status = disk::run_disk_program(arguments, {files, out, err});
  const Bytes after = files.file_bytes(disk);
  if (status != 0) {
    require(after == image, err, "refused, but the image changed");
    return 0;
  }
  const std::string broken = doubles::kept_all_but(image, after, recipe.prodos, name);
  require(broken.empty(), err, broken);
  return 0;
}
