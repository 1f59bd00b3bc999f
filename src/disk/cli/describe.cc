#include "disk/cli/describe.h"

namespace verdanix::disk {

std::string describe(const ContainerFacts& container) {
  std::string words;
  switch (container.kind) {
    case ContainerKind::floppy:
      words = "140 KB image";
      break;
    case ContainerKind::thirteen_sector:
      words = "13-sector image";
      break;
    case ContainerKind::blocks:
      words = "block image";
      break;
    case ContainerKind::nibbles:
      words = "nibble image";
      break;
    case ContainerKind::two_img:
      words = "2IMG";
      break;
    case ContainerKind::woz:
      words = "WOZ " + std::to_string(container.woz_version);
      break;
  }
  return container.gzipped ? "gzip, " + words : words;
}

std::string describe(SectorOrder order) {
  switch (order) {
    case SectorOrder::dos:
      return "DOS order";
    case SectorOrder::prodos:
      return "ProDOS order";
    case SectorOrder::physical:
      break;
  }
  return "sectors decoded from the tracks";
}

std::string describe(FileSystemKind kind) {
  switch (kind) {
    case FileSystemKind::dos33:
      return "DOS 3.3";
    case FileSystemKind::dos32:
      return "DOS 3.2";
    case FileSystemKind::prodos:
      return "ProDOS";
    case FileSystemKind::archive_files:
      break;
  }
  return "archive";
}

std::string describe(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::nufx:
      return "NuFX archive";
    case ArchiveKind::binary_two:
      return "Binary II archive";
    case ArchiveKind::zip:
      break;
  }
  return "zip archive";
}

std::string describe(const DiskImage& disk) {
  if (disk.disk() == nullptr) {
    return "the archive's own files";
  }
  return describe(disk.container()) + ", " + describe(disk.disk()->order());
}

std::string describe(const UnreadFeature& unread) {
  const std::string detail = std::to_string(unread.detail);
  switch (unread.what) {
    case Unread::nothing:
      return "";
    case Unread::image_size:
      return detail +
             " bytes: not a disk image this program reads (140 KB, 13-sector 113.75 KB, whole "
             "512-byte blocks up to 32 MB, 2IMG, nibble, WOZ or gzip)";
    case Unread::two_img_data:
      return "2IMG data of format " + detail + " and " + std::to_string(unread.length) +
             " bytes is not a disk this program reads";
    case Unread::woz_three_and_a_half:
      return "WOZ image of a 3.5-inch disk, which this program does not read";
    case Unread::nufx_format:
      return "compressed with NuFX format " + detail + ", which this program does not read";
    case Unread::zip_encrypted:
      return "encrypted, which this program does not read";
    case Unread::zip_method:
      return "compressed with method " + detail + ", which this program does not read";
  }
  return "";
}

std::string describe(const ImageProblem& problem) {
  const std::string why =
      problem.no_file_system
          ? describe(problem.container) + " with no DOS 3.3, DOS 3.2 or ProDOS file system on it"
      : problem.unread ? describe(problem.unread)
                       : problem.fact;
  return problem.in_gzip ? "gzip holding " + why : why;
}

std::string dos_remains_note() {
  return "a DOS 3.3 catalog is on the disk too, but only as remains (its sectors now belong to "
         "ProDOS, or the two maps of free space disagree): not read";
}

}  // namespace verdanix::disk
