#pragma once

#include <string>

namespace verdanix::disk {

/// A blank 140 KB DOS 3.3 data disk in DOS order: its VTOC and an empty catalog on track 17,
/// every other sector free but those of track 0 (a track/sector list cannot name track 0),
/// and no boot code.
std::string blank_dos33_disk(int volume_number);

/// Marks DOS 3.3 tracks 1 and 2 used in the VTOC of a disk `blank_dos33_disk` made, for
/// the boot code (DOS itself) they then hold.
void hold_dos33_boot_tracks(std::string& disk);

}  // namespace verdanix::disk
