#pragma once

#include <string>
#include <string_view>

namespace verdanix::disk {

/// True when the name ends as a disk image file is named (.dsk, .po, .woz ...; any case).
bool has_disk_image_ending(std::string_view name);

/// True when the name ends as an archive this program opens is named (.zip, .shk ...).
bool has_archive_ending(std::string_view name);

/// The host name a disk taken out of an archive is written as: a raw image member keeps
/// its name; a NuFX disk record, whose bytes are in ProDOS block order, ends in .po
/// instead of its own disk image ending (or gains it).
std::string exported_disk_name(const std::string& name, bool block_order_record);

}  // namespace verdanix::disk
