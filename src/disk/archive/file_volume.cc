#include "disk/archive/file_volume.h"

#include "disk/fs/prodos/prodos_volume.h"

namespace verdanix::disk {
VolumeCatalog FileVolume::read_catalog() {
  VolumeCatalog catalog;
  catalog.kind = FileSystemKind::archive_files;
  catalog.volume = "files";
  catalog.unit = "files";
  catalog.total = static_cast<std::uint32_t>(files_.size());
  for (std::size_t index = 0; index < files_.size(); ++index) {
    const File& file = files_[index];
    CatalogEntry entry;
    entry.name = file.name;
    entry.type_code = file.file_type;
    entry.type = prodos_type_name(file.file_type);
    entry.access = "";
    entry.length = file.length;
    entry.used = 1;
    entry.dialect = dialect_of_prodos_type(file.file_type);
    entry.aux = file.aux;
    entry.id = index;
    catalog.entries.push_back(std::move(entry));
  }
  return catalog;
}

ProgramBytes FileVolume::read_program(const CatalogEntry& entry) {
  ProgramBytes program;
  if (entry.id >= files_.size()) {
    program.problem = "it is not in this archive";
    return program;
  }
  // An archived program is its image as the machine keeps it: no length before it.
  const File& file = files_[entry.id];
  if (file.length > kLongestProgram) {
    program.problem = "its length of " + std::to_string(file.length) +
                      " bytes is more than an Applesoft program can be";
  } else if (!archive_->unpack(file.member, program.bytes, program.problem)) {
    program.bytes.clear();
  }
  return program;
}

StoredFile FileVolume::read_file(const CatalogEntry& entry) {
  StoredFile stored;
  if (entry.id >= files_.size()) {
    stored.problem = "it is not in this archive";
    return stored;
  }
  const File& file = files_[entry.id];
  if (!archive_->unpack(file.member, stored.bytes, stored.problem)) {
    stored.bytes.clear();
  }
  stored.file_type = file.file_type;
  stored.aux = file.aux;
  return stored;
}

}  // namespace verdanix::disk
