#pragma once

#include <string>
#include <vector>

#include "disk/encoding/sectors.h"
#include "disk/fs/volume.h"

namespace verdanix::disk {

/// A DOS 3.3 disk, or a 13-sector DOS 3.2 one laid out the same way: the VTOC at track 17
/// sector 0, the catalog chain it starts, and each file's chain of track/sector lists.
class Dos33Volume final : public AppleVolume {
 public:
  explicit Dos33Volume(Disk& disk) : disk_(disk) {}

  /// True when track 17 sector 0 holds a VTOC of a 35-track disk of the disk's sectors a track.
  static bool recognises(Disk& disk);
  /// How well the whole disk reads in this disk's sector order: each catalog sector that
  /// looks right, each file whose track/sector lists hold, and twice each program that
  /// `program_holds`.
  static int reading_score(Disk& disk, const ProgramCheck& program_holds);

  VolumeCatalog read_catalog() override;
  ProgramBytes read_program(const CatalogEntry& entry) override;
  StoredFile read_file(const CatalogEntry& entry) override;
  bool footprint(std::vector<bool>& used) override;
  bool marks_used(std::uint32_t block) override;

 private:
  struct TrackSector {
    int track;
    int sector;
  };
  /// The data sectors a file's track/sector lists name, in order, up to the first empty
  /// pair; `problem` tells why the walk stopped early.
  std::vector<TrackSector> data_sectors(std::uint32_t first_list, std::string& problem,
                                        std::vector<TrackSector>* lists = nullptr);
  void describe_entry(CatalogEntry& entry);
  /// The file's data sectors read in order, all of them, or as many as `enough` asks for
  /// once it has seen the first bytes.
  template <typename Enough>
  ProgramBytes read_data(const CatalogEntry& entry, Enough enough);

  Disk& disk_;
  /// Each catalog entry's first track/sector list (track in the high byte), by its id.
  std::vector<std::uint32_t> first_lists_;
};

}  // namespace verdanix::disk
