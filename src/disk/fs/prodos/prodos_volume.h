#pragma once

#include <optional>
#include <string>
#include <vector>

#include "disk/encoding/sectors.h"
#include "disk/fs/volume.h"

namespace verdanix::disk {

/// The three letters ProDOS names a file type with ("BAS", "TXT" ...), else "$xx".
std::string prodos_type_name(int code);

/// A ProDOS volume: the volume directory from block 2, subdirectories, and seedling,
/// sapling and tree files.
class ProdosVolume final : public AppleVolume {
 public:
  explicit ProdosVolume(Disk& disk);

  /// True when block 2 holds a volume directory header.
  static bool recognises(Disk& disk);

  VolumeCatalog read_catalog() override;
  ProgramBytes read_program(const CatalogEntry& entry) override;
  StoredFile read_file(const CatalogEntry& entry) override;
  bool footprint(std::vector<bool>& used) override;
  bool marks_used(std::uint32_t block) override;

 private:
  struct Walk;
  void walk_directory(std::uint32_t key, const std::string& prefix, int depth, Walk& walk);
  /// The block number of a file's data block `index` (0 for a hole), read through its index
  /// blocks; false with the reason in `problem` when an index block cannot be had.
  /// Where a file's data starts: its key block and storage type.
  struct Place {
    std::uint32_t key = 0;
    int storage = 0;
  };
  /// The file's data up to its end of file, which may not pass `longest`; `what` names
  /// what it would be too long for.
  ProgramBytes read_fork(const CatalogEntry& entry, std::uint64_t longest, const char* what);
  bool data_block_number(const Place& place, std::uint32_t index, std::uint32_t& block,
                         std::string& problem);
  bool pointer_in(std::uint32_t holder, const char* what, std::uint32_t slot, std::uint32_t& block,
                  std::string& problem);
  std::optional<std::uint32_t> count_free(std::uint32_t bitmap);

  Disk& disk_;
  std::uint32_t total_blocks_ = 0;
  std::vector<Place> places_;           ///< each catalog entry's, by its id
  std::vector<bool> directory_blocks_;  ///< the blocks the last catalog walk read
  std::uint32_t bitmap_ = 0;            ///< the first block of the volume bitmap
  // The index block read last, kept for the next data block of the same file.
  std::uint32_t cached_number_ = 0;
  Block cached_{};
};

}  // namespace verdanix::disk
