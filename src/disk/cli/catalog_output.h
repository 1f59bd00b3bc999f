#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "basic/applesoft/program_report.h"
#include "basic/integer/program_report.h"
#include "disk/fs/volume.h"

namespace verdanix::disk {

/// The catalog as people read it: the volume, the free space, then a row a file.
/// `file_system` and `description` are the words for the volume's file system and its disk.
std::string catalog_text(const VolumeCatalog& catalog, std::string_view file_system,
                         std::string_view description);

/// The catalog as one JSON document, with each file's host name and its damage.
/// `reports` holds for each entry the JSON of its program report ("null" for none);
/// `second_volume`, when not empty, is the JSON of a second volume on the same disk: a
/// member of this one.
std::string catalog_json(const VolumeCatalog& catalog, std::string_view file_system,
                         std::string_view description, std::string_view image,
                         const std::vector<std::string>& host_names,
                         const std::vector<std::string>& reports,
                         std::string_view second_volume = {});

/// The text as a JSON string, each byte the code point of its number.
std::string json_string(std::string_view text);

/// A program's report as a JSON object.
std::string report_json(const ProgramReport& report);
/// An Integer BASIC program's report as a JSON object; its first member names the dialect.
std::string report_json(const integer_basic::ProgramReport& report);

/// The damage an Integer BASIC program's report tells, one sentence each, as the messages
/// say it after the program's name; none for a whole program.
std::vector<std::string> damage_told(const integer_basic::ProgramReport& report);

}  // namespace verdanix::disk
