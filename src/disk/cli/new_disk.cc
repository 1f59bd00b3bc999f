#include "disk/cli/new_disk.h"

#include <optional>

#include "basic/applesoft/applesoft_dialect.h"
#include "common/ascii.h"
#include "common/shown_text.h"
#include "disk/cli/describe.h"
#include "disk/cli/host_files.h"
#include "disk/encoding/sectors.h"
#include "disk/fs/disk_image.h"
#include "disk/fs/dos33/blank_dos33.h"
#include "disk/fs/prodos/blank_prodos.h"
#include "disk/image/gzip.h"
#include "disk/image/two_img.h"

namespace verdanix::disk {
namespace {

/// How the new image is stored, from the extension of its name.
struct Container {
  SectorOrder order = SectorOrder::dos;
  bool two_img = false;
  bool gzip = false;
};

constexpr const char* kWritten =
    "new writes .dsk or .do (DOS order), .po (ProDOS order) or .2mg (2IMG), each perhaps "
    "with .gz after it, or a name without an extension (the file system's own order)";

std::string extension_of(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1)) {
    return "";
  }
  std::string extension = name.substr(dot);
  for (char& c : extension) {
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return extension;
}

// What the name asks for; nullopt with the reason in `why` for a kind this cannot write.
std::optional<Container> container_named(std::string name, bool prodos, std::string& why) {
  Container container;
  container.order = prodos ? SectorOrder::prodos : SectorOrder::dos;
  if (extension_of(name) == ".gz") {
    container.gzip = true;
    name.resize(name.size() - 3);
  }
  const std::string extension = extension_of(name);
  if (extension == ".dsk" || extension == ".do") {
    container.order = SectorOrder::dos;
  } else if (extension == ".po") {
    container.order = SectorOrder::prodos;
  } else if (extension == ".2mg" || extension == ".2img") {
    container.two_img = true;
  } else if (!extension.empty()) {
    why = "a " + extension + " image is not one this program writes; " + kWritten;
    return std::nullopt;
  }
  return container;
}

// A 140 KB image in DOS order stored in `order` instead, or back.
std::string reordered(const std::string& disk, SectorOrder from, SectorOrder to) {
  if (from == to) {
    return disk;
  }
  std::string out(disk.size(), '\0');
  for (int track = 0; track < kTracks; ++track) {
    for (int sector = 0; sector < kSectorsPerTrack; ++sector) {
      out.replace(std::size_t{Disk::stored_sector(to, track, sector)} * kSectorSize, kSectorSize,
                  disk, std::size_t{Disk::stored_sector(from, track, sector)} * kSectorSize,
                  kSectorSize);
    }
  }
  return out;
}

// The file's bytes: the disk (stored in its file system's own order) as the name asks.
std::string stored_as(const std::string& disk, SectorOrder natural, const Container& container,
                      int volume_number) {
  // A 2IMG file keeps a disk in its file system's own order, the format field telling it.
  const SectorOrder order = container.two_img ? natural : container.order;
  std::string bytes = reordered(disk, natural, order);
  if (container.two_img) {
    bytes = two_img_file(
        bytes, order == SectorOrder::prodos ? TwoImgHeader::kProdosOrder : TwoImgHeader::kDosOrder,
        volume_number);
  }
  std::string packed;
  if (container.gzip && !gzip_of(bytes, packed)) {
    packed.clear();  // told as a file that could not be made
  }
  return container.gzip ? packed : bytes;
}

std::string container_text(SectorOrder natural, const Container& container) {
  const SectorOrder order = container.two_img ? natural : container.order;
  return std::string(container.two_img ? "2IMG, " : "") +
         (order == SectorOrder::prodos ? "ProDOS order" : "DOS order") +
         (container.gzip ? ", gzip" : "");
}

// DOS 3.3's boot tracks 0 to 2 (the boot sector, then DOS itself) copied from the master,
// sector by sector, and held in the new disk's VTOC.
std::string copy_dos33_boot(Disk& master, std::string& disk) {
  Sector sector{};
  if (master.read_sector(0, 0, sector) != ReadResult::ok || sector[0] != 0x01) {
    return "its track 0, sector 0 holds no DOS 3.3 boot sector ($01 first): not a bootable disk";
  }
  for (int track = 0; track <= 2; ++track) {
    for (int number = 0; number < kSectorsPerTrack; ++number) {
      if (const ReadResult read = master.read_sector(track, number, sector);
          read != ReadResult::ok) {
        return "track " + std::to_string(track) + ", sector " + std::to_string(number) + ": " +
               std::string(describe(read));
      }
      std::copy(
          sector.begin(), sector.end(),
          disk.begin() + static_cast<long>((track * kSectorsPerTrack + number) * kSectorSize));
    }
  }
  hold_dos33_boot_tracks(disk);
  return "";
}

// ProDOS's boot blocks 0 and 1, and its system files PRODOS and (where the master has it)
// BASIC.SYSTEM in the new volume directory.
std::string copy_prodos_boot(DiskImage& master, std::string& disk) {
  Block block{};
  for (std::uint32_t number = 0; number <= 1; ++number) {
    if (const ReadResult read = master.disk()->read_block(number, block); read != ReadResult::ok) {
      return "block " + std::to_string(number) + ": " + std::string(describe(read));
    }
    if (number == 0 && block[0] != 0x01) {
      return "its block 0 holds no ProDOS boot loader ($01 first): not a bootable disk";
    }
    std::copy(block.begin(), block.end(), disk.begin() + static_cast<long>(number * kBlockSize));
  }
  const VolumeCatalog catalog = master.volume().read_catalog();
  bool has_prodos = false;
  for (const CatalogEntry& entry : catalog.entries) {
    if (entry.name != "PRODOS" && entry.name != "BASIC.SYSTEM") {
      continue;
    }
    const StoredFile file = master.volume().read_file(entry);
    if (!file.problem.empty()) {
      return entry.name + ": " + file.problem;
    }
    if (const std::string problem =
            add_prodos_file(disk, entry.name, file.bytes, file.file_type, file.aux);
        !problem.empty()) {
      return entry.name + ": " + problem;
    }
    has_prodos = has_prodos || entry.name == "PRODOS";
  }
  return has_prodos ? "" : "it has no file PRODOS: not a bootable ProDOS disk";
}

// The master's boot code and system files put on the new disk; empty when done, else why
// not.
std::string boot_from(const DiskProgramServices& services, const std::string& master_path,
                      bool prodos, std::string& disk) {
  FileSystem& files = services.file_system;
  FileSystem::Handle handle = -1;
  if (const FsStatus status = files.open_for_reading(master_path, handle); status != kFsOk) {
    return "cannot open it: " + status_text(status);
  }
  std::uint64_t size = 0;
  files.size(handle, size);
  FileByteSource source(files, handle, size, true);
  ImageProblem why;
  const std::unique_ptr<DiskImage> master =
      DiskImage::open(source, master_path, why, applesoft_program_holds, &files);
  if (!master || master->disk() == nullptr) {
    return master ? "not a disk image" : describe(why);
  }
  const FileSystemKind system = master->volume().read_catalog().kind;
  const FileSystemKind wanted = prodos ? FileSystemKind::prodos : FileSystemKind::dos33;
  if (system != wanted) {
    return "a " + describe(system) + " disk, not " + describe(wanted);
  }
  return prodos ? copy_prodos_boot(*master, disk) : copy_dos33_boot(*master->disk(), disk);
}

}  // namespace

int make_new_disk(const DiskProgramServices& services, const Request& request) {
  const std::string& path = request.images[0];
  const std::string who = std::string(kProgramName) + ": " + shown_host(path) + ": ";
  NameInfo there;
  if (services.file_system.inspect_name(path, there) != kFsOk || there.kind != NameKind::missing) {
    services.err.write(who + "there is something of that name already; not replaced\n");
    return disk_status::kCannotRun;
  }
  const bool prodos = request.file_system == "prodos";
  std::string why;
  const std::optional<Container> container = container_named(path, prodos, why);
  if (!container) {
    services.err.write(who + why + "\n");
    return disk_status::kCannotRun;
  }
  if (prodos) {
    if (const std::string problem = prodos_name_problem(request.volume_name); !problem.empty()) {
      services.err.write(who + shown_host(request.volume_name) + ": " + problem + "\n");
      return disk_status::kCannotRun;
    }
  }
  const std::string name = ascii_upper(request.volume_name);
  std::string disk = prodos ? blank_prodos_disk(name) : blank_dos33_disk(request.volume_number);
  if (!request.boot_from.empty()) {
    if (const std::string problem = boot_from(services, request.boot_from, prodos, disk);
        !problem.empty()) {
      services.err.write(std::string(kProgramName) + ": " + shown_host(request.boot_from) + ": " +
                         problem + "; " + shown_host(path) + " not made\n");
      return disk_status::kCannotRun;
    }
  }
  const SectorOrder natural = prodos ? SectorOrder::prodos : SectorOrder::dos;
  const std::string bytes = stored_as(disk, natural, *container, request.volume_number);
  if (bytes.empty()) {
    services.err.write(who + "cannot write it: the gzip file could not be made\n");
    return disk_status::kSomeFilesNotDone;
  }
  HostFileWriter writer(services.file_system, FileIdentity{});
  if (const std::string refusal = writer.write(path, OutputKind::file, bytes); !refusal.empty()) {
    services.err.write(who + "cannot write it: " + refusal + "\n");
    return disk_status::kSomeFilesNotDone;
  }
  services.out.write(shown_host(path) +
                     (request.boot_from.empty() ? ": a blank " : ": a bootable ") +
                     (prodos ? "ProDOS volume /" + shown_host(name)
                             : "DOS 3.3 disk, volume " + std::to_string(request.volume_number)) +
                     " (140 KB, " + container_text(natural, *container) + ")\n");
  return disk_status::kDone;
}

}  // namespace verdanix::disk
