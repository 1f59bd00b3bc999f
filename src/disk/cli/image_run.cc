#include "disk/cli/image_run.h"

#include <algorithm>
#include <map>

#include "basic/applesoft/applesoft_dialect.h"
#include "basic/applesoft/listing.h"
#include "basic/applesoft/lossless_listing.h"
#include "basic/applesoft/program_report.h"
#include "basic/integer/integer_dialect.h"
#include "basic/integer/listing.h"
#include "basic/integer/program_report.h"
#include "common/ascii.h"
#include "common/hex.h"
#include "common/shown_text.h"
#include "common/wildcard.h"
#include "disk/cli/catalog_output.h"
#include "disk/cli/describe.h"
#include "disk/cli/disk_export.h"
#include "disk/cli/host_names.h"
#include "disk/cli/output_folder.h"
#include "disk/fs/disk_state.h"

namespace verdanix::disk {
namespace {

std::string with_line_feeds(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) {
      lines.push_back(text[at]);
    }
  }
  return lines;
}

// What a file that is no BASIC program is, as the note on an image without one says.
std::string kind_of_file(const std::string& type) {
  if (type == "B" || type == "BIN") {
    return "binary file";
  }
  if (type == "T" || type == "TXT") {
    return "text file";
  }
  return type == "SYS" ? "system file" : "other file";
}

// An Integer BASIC listing as a terminal may be sent it: no byte in it can act on the
// terminal.
std::string terminal_listing(std::string_view program) {
  std::string text;
  integer_basic::for_each_listing_line(
      program, [&](const integer_basic::ProgramLine&, std::string_view line) {
        text.append(integer_basic::terminal_text(line)).append(integer_basic::kListingLineEnd);
      });
  return text;
}

}  // namespace

namespace {

// A file's host name with its ProDOS file type and aux type in hex, as the archive tools
// write them: HELLO#fc0801.
std::string typed_name(const std::string& host_name, const StoredFile& file) {
  std::string hex = hex_byte(static_cast<unsigned char>(file.file_type)) +
                    hex_byte(static_cast<unsigned char>((file.aux >> 8) & 0xFF)) +
                    hex_byte(static_cast<unsigned char>(file.aux & 0xFF));
  for (char& digit : hex) {
    digit = digit >= 'A' && digit <= 'F' ? static_cast<char>(digit - 'A' + 'a') : digit;
  }
  return host_name + "#" + hex;
}

// A text file as the host reads text: high bits cleared, CR as LF.
std::string plain_text(std::string_view stored) {
  std::string text;
  text.reserve(stored.size());
  for (char byte : stored) {
    const char low = static_cast<char>(byte & 0x7F);
    text.push_back(low == '\r' ? '\n' : low);
  }
  return text;
}

bool is_text(const StoredFile& file) {
  return file.file_type == 0x04;
}

}  // namespace

bool ImageRun::open_source() {
  if (input_.path.empty()) {
    source_ = input_.source;
    return true;
  }
  if (input_.opened_file) {
    source_ = input_.opened_file;
    image_identity_ = input_.identity;
    return true;
  }
  FileSystem& files = services_.file_system;
  FsStatus status = files.open_for_reading(input_.path, handle_);
  if (status != kFsOk) {
    unreadable("cannot open it: " + status_text(status));
    return false;
  }
  std::uint64_t size = 0;
  status = files.size(handle_, size);
  if (status == kFsOk) {
    status = files.identity(handle_, image_identity_);
  }
  if (status != kFsOk) {
    unreadable("cannot read it: " + status_text(status));
    return false;
  }
  source_ = std::make_shared<FileByteSource>(files, handle_, size);
  return true;
}

bool ImageRun::open_image() {
  if (input_.files) {
    disk_ = DiskImage::of_files(input_.files);
  } else if (!open_source()) {
    return false;
  }
  ImageProblem problem_met;
  if (!disk_ && input_.disk) {
    disk_ = std::move(input_.disk);
  }
  if (!disk_) {
    disk_ = DiskImage::open(*source_, image_ == kStandardInput ? "" : image_, problem_met,
                            applesoft_program_holds, &services_.file_system);
  }
  if (!disk_ && input_.quiet) {
    pass_over(describe(problem_met));  // a file in a folder or an archive that is no disk image
    passed_over_ = true;
    return false;
  }
  if (!disk_) {
    problem(describe(problem_met));
    return false;
  }
  ++tally_.images;
  catalog_ = disk_->volume().read_catalog();
  if (request_.command == Command::catalog) {
    // A map of free space that lies is damage: put would write over what it hides.
    for (std::string& problem : usage_of(*disk_).problems()) {
      catalog_.problems.push_back(std::move(problem));
    }
  }
  volume_of_.assign(catalog_.entries.size(), &disk_->volume());
  if (AppleVolume* second = disk_->second_volume()) {
    // Both file systems' files in one list, the second's after the first's: their host
    // names are made unique together.
    second_catalog_ = second->read_catalog();
    volume_of_.resize(volume_of_.size() + second_catalog_->entries.size(), second);
    catalog_.entries.insert(catalog_.entries.end(), second_catalog_->entries.begin(),
                            second_catalog_->entries.end());
    catalog_.problems.insert(catalog_.problems.end(), second_catalog_->problems.begin(),
                             second_catalog_->problems.end());
  }
  if (disk_->dos_remains()) {
    note(dos_remains_note());
  }
  std::vector<std::string> names;
  for (const CatalogEntry& entry : catalog_.entries) {
    names.push_back(entry.name);
  }
  host_names_ = unique_host_names(names);
  for (const std::string& told : catalog_.problems) {
    problem(told);
    status_ = disk_status::kSomeFilesNotDone;
  }
  return true;
}

ImageRun::Match ImageRun::matches(const std::string& wanted, std::size_t index) const {
  const std::string folded = ascii_lower(wanted);
  const std::string& name = catalog_.entries[index].name;
  const auto fits = [&](const std::string& form) {
    return names_pattern(wanted) ? wildcard_match(wanted, form) : ascii_lower(form) == folded;
  };
  for (const std::string& form :
       {name, "/" + name, catalog_.volume + "/" + name, host_names_[index], shown(name)}) {
    if (fits(form)) {
      return Match::by_name;
    }
  }
  // The file's place, as the catalog of many disks shows it (bundle.zip/disks/a.dsk/HELLO),
  // or from any part of the disk's place on (disks/a.dsk/HELLO): one disk's file among many.
  const std::string place = image_ + "/" + name;
  if (fits(place)) {
    return Match::by_place;
  }
  for (std::size_t slash = image_.find('/'); slash != std::string::npos;
       slash = image_.find('/', slash + 1)) {
    if (fits(place.substr(slash + 1))) {
      return Match::by_place;
    }
  }
  return Match::none;
}

// For a name found only below a directory: " (did you mean DIR/NAME?)", every such path.
std::string ImageRun::whole_paths_hint(const std::string& wanted) const {
  if (names_pattern(wanted)) {
    return "";
  }
  const std::string folded = ascii_lower(wanted);
  std::string paths;
  for (const CatalogEntry& entry : catalog_.entries) {
    const std::size_t slash = entry.name.find_last_of('/');
    if (slash != std::string::npos && ascii_lower(entry.name.substr(slash + 1)) == folded) {
      paths += (paths.empty() ? "" : " or ") + shown(entry.name);
    }
  }
  return paths.empty() ? "" : " (did you mean " + paths + "?)";
}

// What a run without names takes: BASIC programs of every dialect; with --all every plain
// file, with --text the text files too.
bool ImageRun::wanted(const CatalogEntry& entry) const {
  if (entry.directory) {
    return false;
  }
  return entry.dialect != BasicDialect::none || request_.all ||
         (request_.text && (entry.type == "T" || entry.type == "TXT"));
}

// The entries to work on, in catalog order: every BASIC program, or the named ones.
std::vector<std::size_t> ImageRun::selection() {
  std::vector<std::size_t> chosen;
  if (request_.names.empty()) {
    for (std::size_t i = 0; i < catalog_.entries.size(); ++i) {
      if (wanted(catalog_.entries[i])) {
        chosen.push_back(i);
      }
    }
    return chosen;
  }
  std::vector<bool> picked(catalog_.entries.size(), false);
  for (std::size_t name = 0; name < request_.names.size(); ++name) {
    const std::string& wanted = request_.names[name];
    bool found = false;
    for (std::size_t i = 0; i < catalog_.entries.size(); ++i) {
      const CatalogEntry& entry = catalog_.entries[i];
      // A pattern picks what is wanted among what it matches; a name must be wanted.
      const Match match = matches(wanted, i);
      if (match == Match::none || (names_pattern(wanted) && !this->wanted(entry))) {
        continue;
      }
      named_by_place_ = named_by_place_ || match == Match::by_place;
      found = true;
      if (!this->wanted(entry)) {
        file_failed(entry, "not an Applesoft program (type " + entry.type + ")");
      } else if (!picked[i]) {
        picked[i] = true;
        chosen.push_back(i);
      }
    }
    names_found_[name] = names_found_[name] || found;
    if (!found && request_.images.size() == 1 && input_.folder.empty()) {
      message(shown(wanted) + ": no such file on the image" + whole_paths_hint(wanted));
      status_ = disk_status::kSomeFilesNotDone;
      ++tally_.problems;
    }
  }
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

std::string ImageRun::host_path(const std::string& name) const {
  return host_path_in(input_.folder, name);
}

std::string ImageRun::host_path_in(const std::string& below, const std::string& name) const {
  std::string folder = request_.directory;
  if (!below.empty()) {
    const bool ends_in_slash = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    folder = folder.empty() ? below : folder + (ends_in_slash ? "" : "/") + below;
  }
  if (folder.empty()) {
    return name;
  }
  const char last = folder.back();
  std::string path = folder + (last == '/' || last == '\\' ? "" : "/") + name;
  if (services_.path_separator != '/') {
    // One separator all through (a host name never holds a /).
    std::replace(path.begin(), path.end(), '/', services_.path_separator);
  }
  return path;
}

void ImageRun::write_file(const CatalogEntry& entry, const std::string& path, OutputKind kind,
                          std::string bytes, std::string told) {
  if (!input_.folder.empty() && !folder_made_) {
    // The disk's own folder under the output folder, made with its first file.
    const std::string folder = path.substr(0, path.find_last_of(services_.path_separator));
    if (const std::string refusal = make_folders(services_.file_system, folder); !refusal.empty()) {
      return file_failed(entry, refusal);
    }
    folder_made_ = true;
  }
  // Told in turn, perhaps after this disk's run: nothing of the run is taken along.
  const std::string failed =
      message_line(image_, shown(entry.name) + ": cannot write " + path + ": ");
  writes_.write(path, kind, std::move(bytes), image_identity_,
                [&out = services_.out, &err = services_.err, &tally = tally_, failed,
                 told = request_.verbosity < 0 ? std::string()
                                               : std::move(told)](const std::string& refusal) {
                  if (refusal.empty()) {
                    out.write(told);
                    ++tally.written;
                    return;
                  }
                  err.write(failed.substr(0, failed.size() - 1) + shown_host(refusal) + "\n");
                  ++tally.problems;
                  ++tally.files_failed;
                });
}

void ImageRun::extract_stored(std::size_t index) {
  const CatalogEntry& entry = catalog_.entries[index];
  const StoredFile file = volume_of_[index]->read_file(entry);
  if (!file.problem.empty()) {
    return file_failed(entry, file.problem + "; not read");
  }
  if (request_.all) {
    const std::string path = host_path(typed_name(host_names_[index], file));
    const std::string told = shown(entry.name) + " -> " + shown_host(path) + " (" +
                             std::to_string(file.bytes.size()) + " bytes)\n";
    write_file(entry, path, OutputKind::file, file.bytes, told);
  }
  if (request_.text && is_text(file)) {
    const std::string path = host_path(host_names_[index] + ".txt");
    std::string text = plain_text(file.bytes);
    const std::string told = shown(entry.name) + " -> " + shown_host(path) + " (" +
                             std::to_string(text.size()) + " bytes of text)\n";
    write_file(entry, path, OutputKind::file, std::move(text), told);
  }
}

void ImageRun::process(std::size_t index) {
  const CatalogEntry& entry = catalog_.entries[index];
  ++tally_.programs;
  if (request_.command != Command::list && host_names_[index] != host_name(entry.name)) {
    // Two files of one name (DOS 3.3 allows it) are both kept, the later one renamed.
    note(shown(entry.name) + ": written as " + host_names_[index] +
         " on the host: a file before it has the same name");
  }
  if (request_.all || (request_.text && entry.dialect == BasicDialect::none)) {
    return extract_stored(index);
  }
  ProgramBytes program = volume_of_[index]->read_program(entry);
  if (!program.problem.empty()) {
    return file_failed(entry, program.problem + "; not read");
  }
  if (request_.command == Command::extract) {
    const std::string path = host_path(host_names_[index]);
    const std::string told = shown(entry.name) + " -> " + shown_host(path) + " (" +
                             std::to_string(program.bytes.size()) + " bytes)\n";
    write_file(entry, path, OutputKind::program, std::move(program.bytes), told);
    return;
  }
  if (entry.dialect == BasicDialect::integer) {
    return list_integer(index, program.bytes);
  }
  if (request_.lossless) {
    LosslessListing lossless = lossless_listing_text(program.bytes);
    if (lossless.bytes_after_end > 0) {
      note(shown(entry.name) + ": the " + std::to_string(lossless.bytes_after_end) +
           " bytes after the program's end are in no listing");
    }
    return deliver_listing(index, std::move(lossless.listing), kLosslessListingExtension);
  }
  Listing listing = applesoft_dialect().listing(program.bytes);
  if (program.bytes.size() > kReadLimit) {
    note(shown(entry.name) + ": " + std::to_string(program.bytes.size()) +
         " bytes, listed whole; verdanix would read only the first " + std::to_string(kReadLimit));
  }
  deliver_listing(index, std::move(listing), kListingExtension);
}

// An Integer BASIC program: its damage told by its name, then its listing; no lossless
// listing holds one (its escapes are Applesoft's).
void ImageRun::list_integer(std::size_t index, const std::string& program) {
  const CatalogEntry& entry = catalog_.entries[index];
  if (request_.lossless) {
    return file_failed(entry,
                       "an Integer BASIC program, which --lossless does not list "
                       "(it keeps Applesoft listings); not listed");
  }
  tell_damage(entry, program);
  Listing listing = integer_dialect().listing(program);
  if (request_.command == Command::list && services_.output_is_terminal) {
    listing.text = terminal_listing(program);
  }
  deliver_listing(index, std::move(listing), integer_dialect().listing_extension());
}

void ImageRun::tell_damage(const CatalogEntry& entry, std::string_view program) {
  for (const std::string& damage : damage_told(integer_basic::report_on(program))) {
    note(shown(entry.name) + ": " + damage);
  }
}

void ImageRun::deliver_listing(std::size_t index, Listing listing, std::string_view extension) {
  const CatalogEntry& entry = catalog_.entries[index];
  if (request_.command == Command::list) {
    // Among many disks a listing is headed by its place, on one disk by its name; one file
    // named by its place is listed bare, as one disk's file named is.
    const bool among_many = !input_.folder.empty();
    if (tally_.listed > 0 || names_pattern(request_.names[0]) || (among_many && !named_by_place_)) {
      const std::string heading =
          among_many ? shown_host(image_) + "/" + shown(entry.name) : shown(entry.name);
      services_.out.write(std::string(tally_.listed > 0 ? "\n" : "") + "==> " + heading + " <==\n");
    }
    ++tally_.listed;
    services_.out.write(request_.line_feeds ? with_line_feeds(listing.text) : listing.text);
  } else {
    const std::string path = host_path(host_names_[index] + std::string(extension));
    const std::string told = shown(entry.name) + " -> " + shown_host(path) + " (" +
                             std::to_string(listing.lines) +
                             (listing.lines == 1 ? " line)\n" : " lines)\n");
    write_file(entry, path, OutputKind::listing, std::move(listing.text), told);
  }
  if (listing.line_too_long) {
    file_failed(entry, "line " + std::to_string(listing.lines + 1) + " is longer than " +
                           std::to_string(kReadLimit) +
                           " characters (failure 15); the listing stops "
                           "before it");
  }
}

// The JSON report of each BASIC program from entry `first` on, "null" for the rest.
std::vector<std::string> ImageRun::reports_from(std::size_t first) {
  std::vector<std::string> reports;
  for (std::size_t index = first; index < catalog_.entries.size(); ++index) {
    const CatalogEntry& entry = catalog_.entries[index];
    const ProgramBytes program = entry.dialect != BasicDialect::none && entry.problem.empty()
                                     ? volume_of_[index]->read_program(entry)
                                     : ProgramBytes{{}, "none"};
    if (!program.problem.empty()) {
      reports.emplace_back("null");
    } else if (entry.dialect == BasicDialect::integer) {
      reports.push_back(report_json(integer_basic::report_on(program.bytes)));
    } else {
      reports.push_back(report_json(report_on(program.bytes)));
    }
  }
  return reports;
}

// The catalog tells each Integer BASIC program's damage by its name.
void ImageRun::tell_integer_damage() {
  for (std::size_t index = 0; index < catalog_.entries.size(); ++index) {
    const CatalogEntry& entry = catalog_.entries[index];
    if (entry.dialect == BasicDialect::integer && entry.problem.empty()) {
      const ProgramBytes program = volume_of_[index]->read_program(entry);
      if (program.problem.empty()) {
        tell_damage(entry, program.bytes);
      }
    }
  }
}

// A damaged entry is reported, but the catalog was read: scripts go on.
void ImageRun::show_catalog() {
  const std::string description = describe(*disk_);
  const std::string system =
      input_.files ? describe(input_.files->archive_kind()) : describe(catalog_.kind);
  const std::string second_system = second_catalog_ ? describe(second_catalog_->kind) : "";
  const std::size_t first_count =
      catalog_.entries.size() - (second_catalog_ ? second_catalog_->entries.size() : 0);
  // The first volume's part of the list is copied only where a second volume (a floppy's
  // DOS 3.3 area, a few entries) follows it: a large volume's list is never held twice.
  std::optional<VolumeCatalog> first_only;
  std::optional<std::vector<std::string>> first_names_only;
  if (second_catalog_) {
    first_only = catalog_;
    first_only->entries.resize(first_count);
    first_only->problems.resize(first_only->problems.size() - second_catalog_->problems.size());
    first_names_only.emplace(host_names_.begin(),
                             host_names_.begin() + static_cast<long>(first_count));
  }
  const VolumeCatalog& first = first_only ? *first_only : catalog_;
  const std::vector<std::string>& first_names = first_names_only ? *first_names_only : host_names_;
  // Among many disks, each catalog is headed by the disk's place (and the JSON of each is
  // one in a list).
  const bool among_many = !input_.folder.empty();
  if (!request_.json) {
    services_.out.write(
        (among_many ? "==> " + shown_host(image_) + " <==\n" : "") +
        catalog_text(first, system, description) +
        (second_catalog_ ? "\n" + catalog_text(*second_catalog_, second_system, description) : ""));
  } else {
    std::string second;
    if (second_catalog_) {
      const std::vector<std::string> second_names(
          host_names_.begin() + static_cast<long>(first_count), host_names_.end());
      second = catalog_json(*second_catalog_, second_system, description, image_, second_names,
                            reports_from(first_count));
      second.pop_back();  // its line end: it is a member of the first
    }
    std::vector<std::string> first_reports = reports_from(0);
    first_reports.resize(first_count);
    std::string json =
        catalog_json(first, system, description, image_, first_names, first_reports, second);
    if (among_many) {
      // One JSON document for a run over many disks: their catalogs in a list.
      json.pop_back();  // the list around it ends the line
      json.insert(0, tally_.json_documents++ == 0 ? "{\"disks\": [\n" : ",\n");
    }
    services_.out.write(json);
  }
  for (const CatalogEntry& entry : catalog_.entries) {
    if (!entry.problem.empty()) {
      problem(shown(entry.name) + ": " + entry.problem);
    }
  }
  tell_integer_damage();
}

void ImageRun::show_found() {
  for (std::size_t index = 0; index < catalog_.entries.size(); ++index) {
    const CatalogEntry& entry = catalog_.entries[index];
    for (std::size_t name = 0; name < request_.names.size(); ++name) {
      const std::string& wanted = request_.names[name];
      if (!entry.directory &&
          (names_last_part(wanted, entry) || matches(wanted, index) != Match::none)) {
        names_found_[name] = true;
        tally_.found.push_back(found_file(image_, entry));
        if (!request_.json) {
          services_.out.write(found_line(tally_.found.back()));
        }
        break;
      }
    }
  }
}

// An image without a single BASIC program says what it holds instead.
void ImageRun::note_what_was_skipped() {
  std::map<std::string, int> kinds;
  for (const CatalogEntry& entry : catalog_.entries) {
    if (!entry.directory) {
      ++kinds[kind_of_file(entry.type)];
    }
  }
  std::string counts;
  for (const auto& [kind, count] : kinds) {
    counts +=
        (counts.empty() ? "" : ", ") + std::to_string(count) + " " + kind + (count == 1 ? "" : "s");
  }
  note(counts.empty() ? "no files at all, so no Applesoft program"
                      : "no Applesoft program: " + counts + ", not Applesoft");
}

int ImageRun::give_back_disk() {
  if (!input_.source) {
    // A disk file of the host is a disk image already; an archive's own files are none.
    if (!input_.path.empty()) {
      note("not in an archive: nothing to give back");
    }
    return disk_status::kDone;
  }
  ++tally_.images;
  // The disk's own folder for outputs is where the disk itself goes.
  const std::size_t slash = input_.folder.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : input_.folder.substr(0, slash);
  const std::string held =
      input_.folder.empty() ? host_name(last_part(image_)) : input_.folder.substr(slash + 1);
  const std::string path =
      host_path_in(folder, exported_disk_name(held, input_.block_order_record));
  std::string bytes = input_.source->read_up_to(0, input_.source->size());
  const std::string told = shown_host(image_) + " -> " + shown_host(path) + " (" +
                           std::to_string(bytes.size()) + " bytes)\n";
  CatalogEntry entry;
  entry.name = last_part(image_);
  write_file(entry, path, OutputKind::file, std::move(bytes), told);
  return status_;
}

int ImageRun::execute() {
  if (request_.disks) {
    return give_back_disk();
  }
  tally_.among_many = tally_.among_many || !input_.folder.empty();
  const bool opened = open_image();
  if (opened && request_.command == Command::catalog) {
    show_catalog();
  } else if (opened && request_.command == Command::find) {
    show_found();
  } else if (opened) {
    const std::vector<std::size_t> chosen = selection();
    if (chosen.empty() && request_.names.empty()) {
      note_what_was_skipped();
    }
    for (std::size_t index : chosen) {
      process(index);
    }
  }
  if (handle_ != -1) {
    services_.file_system.close(handle_);
  }
  if (passed_over_) {
    return disk_status::kDone;
  }
  // Among many disks, one that cannot be read is one problem of the run.
  if (!opened && input_.quiet) {
    return disk_status::kSomeFilesNotDone;
  }
  return opened ? status_ : disk_status::kCannotRun;
}

}  // namespace verdanix::disk
