// Any bytes through the disk image reader, the first byte choosing how they are used:
//   0  the rest is the whole image file (gzip too);
//   1  the rest is a type A file and a $FC file on well-formed DOS 3.3 and ProDOS disks;
//   2  the rest overwrites track 17 (VTOC, catalog) of a well-formed DOS 3.3 disk;
//   3  the rest overwrites the blocks from 2 on (directories, index blocks) of a ProDOS disk;
//   4  the rest overwrites the disk bytes of track 17 of a 13-sector DOS 3.2 nibble image.
// Every command's reading is done: catalog, each program read and listed, the host names.
// A fault shows as a crash, a sanitizer report, a time-out or a broken property.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "basic/applesoft/applesoft_dialect.h"
#include "basic/applesoft/listing.h"
#include "common/ascii.h"
#include "disk/cli/host_names.h"
#include "disk/fs/disk_image.h"
#include "disk/image/byte_source.h"
#include "support/image_writer.h"

namespace verdanix {
namespace {

using doubles::Bytes;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

Bytes dos_disk_with(const Bytes& file, int sectors_per_track = 16) {
  doubles::Dos33Writer writer(sectors_per_track);
  writer.add({"HELLO", 0x02, false, doubles::with_length_prefix(doubles::program_of_lines(3))});
  writer.add({"FUZZ", 0x02, false, file});
  return writer.image();
}

Bytes prodos_disk_with(const Bytes& file) {
  doubles::ProdosWriter writer("FUZZ", 280);
  writer.add_directory("SUB");
  writer.add_file("SUB/HELLO", 0xFC, doubles::program_of_lines(3));
  writer.add_file("FUZZ", 0xFC, file, doubles::ProdosWriter::Storage::tree);
  return writer.image();
}

Bytes overwritten(Bytes image, std::size_t offset, std::string_view bytes) {
  const std::size_t room = image.size() - offset;
  image.replace(offset, std::min(room, bytes.size()), bytes.substr(0, room));
  return image;
}

// Everything a command reads, with the properties every name and program must keep.
void read_everything(const Bytes& image) {
  disk::MemoryByteSource source(image);
  disk::ImageProblem why;
  const std::unique_ptr<disk::DiskImage> disk =
      disk::DiskImage::open(source, "", why, applesoft_program_holds);
  if (!disk) {
    require(!why.empty());
    return;
  }
  const disk::VolumeCatalog catalog = disk->volume().read_catalog();
  std::vector<std::string> names;
  for (const disk::CatalogEntry& entry : catalog.entries) {
    names.push_back(entry.name);
    if (entry.dialect == BasicDialect::applesoft) {
      const disk::ProgramBytes program = disk->volume().read_program(entry);
      require(program.problem.empty() || program.bytes.empty());
      require(program.bytes.size() <= disk::kLongestProgram);
      if (program.problem.empty() && entry.length) {
        // A DOS file's length is its first sector's word; ProDOS keeps the one it reads.
        require(entry.length == program.bytes.size() ||
                catalog.kind != disk::FileSystemKind::prodos);
      }
      listing_text(program.bytes);
    }
  }
  std::set<std::string> given;
  for (const std::string& name : disk::unique_host_names(names)) {
    require(given.insert(ascii_lower(name)).second);
    require(!name.empty() && name.front() != '.' && name.back() != '.' && name.back() != ' ');
    for (char byte : name) {
      require(byte >= 0x20 && byte < 0x7F && byte != '/' && byte != '\\' && byte != ':');
    }
  }
}

}  // namespace
}  // namespace verdanix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace verdanix;
  if (size == 0) {
    return 0;
  }
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr std::size_t kTrack17 = 17 * 16 * 256;
  constexpr std::size_t kBlock2 = 2 * 512;
  constexpr std::size_t kNibbleTrack17 = 17 * 6656;
  switch (data[0] % 5) {
    case 0:
      read_everything(Bytes(rest));
      break;
    case 1:
      // As much as the disks have room for.
      read_everything(dos_disk_with(Bytes(rest.substr(0, 40000))));
      read_everything(prodos_disk_with(Bytes(rest.substr(0, 40000))));
      break;
    case 2:
      read_everything(overwritten(dos_disk_with("\x02"), kTrack17, rest));
      break;
    case 3:
      read_everything(overwritten(prodos_disk_with("\x01\x08"), kBlock2, rest));
      break;
    default:
      read_everything(
          overwritten(doubles::nibble_image(dos_disk_with("\x02", 13)), kNibbleTrack17, rest));
      break;
  }
  return 0;
}
