#include "disk/cli/catalog_output.h"

#include <utility>

#include "common/hex.h"
#include "common/shown_text.h"

namespace verdanix::disk {

std::string json_string(std::string_view text) {
  std::string json = "\"";
  for (char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      json += {'\\', byte};
    } else if (value < 0x20 || value >= 0x7F) {
      // Bytes stand for the code points of the same number, so the JSON stays UTF-8.
      json += "\\u00" + hex_byte(value);
    } else {
      json.push_back(byte);
    }
  }
  return json + "\"";
}

namespace {

std::string right_aligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string left_aligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Four hexadecimal digits, in capitals.
std::string hex_word(std::uint32_t value) {
  return hex_byte(static_cast<unsigned char>((value >> 8) & 0xFF)) +
         hex_byte(static_cast<unsigned char>(value & 0xFF));
}

// ISO 8601 in the JSON: "2026-12-25T13:30"; null where there is no date.
std::string json_date(const std::string& date) {
  if (date.empty()) {
    return "null";
  }
  std::string iso = date;
  iso[10] = 'T';
  return json_string(iso);
}

}  // namespace

std::string catalog_text(const VolumeCatalog& catalog, std::string_view file_system,
                         std::string_view description) {
  std::string text = std::string(file_system) + " volume " + shown(catalog.volume) + " (" +
                     std::string(description) + ")\n";
  text += "Free: " + (catalog.free ? std::to_string(*catalog.free) : std::string("?")) + " of " +
          std::to_string(catalog.total) + " " + catalog.unit + "\n";
  text += std::string("Type Flags    Length  Used   Aux ") +
          (catalog.has_dates ? "Modified         Created          " : "") + "Name\n";
  for (const CatalogEntry& entry : catalog.entries) {
    const std::string length = entry.length ? std::to_string(*entry.length) : "?";
    const std::string aux = entry.aux ? "$" + hex_word(*entry.aux) : "";
    text += left_aligned(entry.type, 5) + left_aligned(entry.access, 6) + right_aligned(length, 9) +
            right_aligned(std::to_string(entry.used), 6) + right_aligned(aux, 6) + " ";
    if (catalog.has_dates) {
      text += left_aligned(entry.modified.empty() ? "-" : entry.modified, 17) +
              left_aligned(entry.created.empty() ? "-" : entry.created, 17);
    }
    text += shown(entry.name) + "\n";
  }
  return text;
}

std::string report_json(const ProgramReport& report) {
  auto flag = [](bool value) { return value ? std::string("true") : std::string("false"); };
  return "{\"lines\": " + std::to_string(report.lines) +
         ", \"bytes_after_end\": " + std::to_string(report.bytes_after_end) +
         ", \"links_hold\": " + flag(report.links_hold) +
         ", \"out_of_order\": " + flag(report.out_of_order) +
         ", \"above_63999\": " + flag(report.above_63999) +
         ", \"long_lines\": " + std::to_string(report.long_lines) +
         ", \"verdanix_cuts\": " + flag(report.verdanix_cuts) + "}";
}

namespace {

// {"count": 2, "first": [10, 20]}: how many lines share the damage, and the first few.
std::string note_json(const integer_basic::LineNote& note) {
  std::string numbers;
  for (const std::uint16_t number : note.first) {
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
  }
  return "{\"count\": " + std::to_string(note.count) + ", \"first\": [" + numbers + "]}";
}

// "line 10" or "lines 10, 20 and 3 more".
std::string lines_named(const integer_basic::LineNote& note) {
  std::string text = note.count == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < note.first.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(note.first[i]);
  }
  const std::size_t more = note.count - note.first.size();
  return more > 0 ? text + " and " + std::to_string(more) + " more" : text;
}

}  // namespace

std::string report_json(const integer_basic::ProgramReport& report) {
  const std::string cut_line = !report.cut_line             ? "null"
                               : report.cut_line_has_number ? std::to_string(report.cut_line_number)
                                                            : "\"no number\"";
  return "{\"dialect\": \"Integer BASIC\", \"lines\": " + std::to_string(report.lines) +
         ", \"bytes_after_end\": " + std::to_string(report.bytes_after_end) +
         ", \"cut_line\": " + cut_line + ", \"length_misses\": " + note_json(report.length_misses) +
         ", \"out_of_order\": " + note_json(report.out_of_order) +
         ", \"above_32767\": " + note_json(report.above_32767) +
         ", \"direct_commands\": " + note_json(report.direct_commands) + "}";
}

std::vector<std::string> damage_told(const integer_basic::ProgramReport& report) {
  std::vector<std::string> told;
  if (report.bytes_after_end > 0) {
    told.push_back("a zero length byte ends the program: the " +
                   std::to_string(report.bytes_after_end) + " bytes from it on are in no listing");
  }
  if (report.cut_line) {
    told.push_back(report.cut_line_has_number
                       ? "the program ends inside line " + std::to_string(report.cut_line_number) +
                             ", listed as far as it goes"
                       : "the program ends inside a line's number, which is not listed");
  }
  const std::pair<const integer_basic::LineNote*, const char*> notes[] = {
      {&report.length_misses, " not led to the line's end by the length byte"},
      {&report.out_of_order, " numbered out of order"},
      {&report.above_32767, " numbered above 32767"},
      {&report.direct_commands, " holding a direct command (as HIMEM: or RUN)"}};
  for (const auto& [note, what] : notes) {
    if (note->any()) {
      told.push_back(lines_named(*note) + what);
    }
  }
  return told;
}

std::string catalog_json(const VolumeCatalog& catalog, std::string_view file_system,
                         std::string_view description, std::string_view image,
                         const std::vector<std::string>& host_names,
                         const std::vector<std::string>& reports, std::string_view second_volume) {
  std::string json =
      "{\"image\": " + json_string(image) + ", \"container\": " + json_string(description) +
      ", \"file_system\": " + json_string(file_system) +
      ", \"volume\": " + json_string(catalog.volume) +
      ", \"free\": " + (catalog.free ? std::to_string(*catalog.free) : std::string("null")) +
      ", \"total\": " + std::to_string(catalog.total) + ", \"unit\": " + json_string(catalog.unit) +
      ",\n \"files\": [";
  for (std::size_t i = 0; i < catalog.entries.size(); ++i) {
    const CatalogEntry& entry = catalog.entries[i];
    json += std::string(i == 0 ? "\n" : ",\n") + "  {\"name\": " + json_string(entry.name) +
            ", \"host_name\": " + json_string(host_names[i]) +
            ", \"type\": " + json_string(entry.type) +
            ", \"type_code\": " + std::to_string(entry.type_code) +
            ", \"locked\": " + (entry.locked ? "true" : "false") +
            ", \"access\": " + json_string(entry.access) + ", \"length\": " +
            (entry.length ? std::to_string(*entry.length) : std::string("null")) +
            ", \"used\": " + std::to_string(entry.used) +
            ", \"applesoft\": " + (entry.dialect == BasicDialect::applesoft ? "true" : "false") +
            ", \"problem\": " +
            (entry.problem.empty() ? std::string("null") : json_string(entry.problem)) +
            ", \"aux\": " + (entry.aux ? std::to_string(*entry.aux) : std::string("null")) +
            ", \"created\": " + json_date(entry.created) +
            ", \"modified\": " + json_date(entry.modified) +
            ", \"report\": " + (i < reports.size() ? reports[i] : std::string("null")) + "}";
  }
  json += "],\n \"problems\": [";
  for (std::size_t i = 0; i < catalog.problems.size(); ++i) {
    json += (i == 0 ? "" : ", ") + json_string(catalog.problems[i]);
  }
  json += "]";
  if (!second_volume.empty()) {
    json += ",\n \"second_volume\": " + std::string(second_volume);
  }
  return json + "}\n";
}

}  // namespace verdanix::disk
