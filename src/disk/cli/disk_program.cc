#include "disk/cli/disk_program.h"

#include <algorithm>
#include <optional>
#include <set>

#include "common/ascii.h"
#include "common/shown_text.h"
#include "common/version.h"
#include "disk/cli/arguments.h"
#include "disk/cli/collection.h"
#include "disk/cli/host_files.h"
#include "disk/cli/host_names.h"
#include "disk/cli/image_run.h"
#include "disk/cli/new_disk.h"
#include "disk/cli/ordered_writes.h"
#include "disk/cli/output_folder.h"
#include "disk/cli/passed_over.h"
#include "disk/cli/progress_line.h"
#include "disk/cli/put_command.h"
#include "disk/cli/tokenise_command.h"

namespace verdanix::disk {
namespace {

// A folder name no other IMAGE of the command got: ~2, ~3 ... after it.
std::string unique_folder(const std::string& name, std::set<std::string>& given) {
  std::string folder = name.empty() ? "%20" : name;
  for (int suffix = 2; !given.insert(ascii_lower(folder)).second; ++suffix) {
    folder = name + "~" + std::to_string(suffix);
  }
  return folder;
}

// One line at the end of a run over many disks.
std::string summary(const RunTally& tally, Command command) {
  auto counted = [](std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  std::string line = counted(tally.images, "disk image", "disk images");
  if (command != Command::catalog && command != Command::find) {
    line += ", " + counted(tally.programs, "program", "programs") + ", " +
            counted(tally.written, "file written", "files written");
  }
  line += ", " + counted(tally.problems, "problem", "problems");
  if (!tally.passed_over.empty()) {
    line += ", " + counted(tally.passed_over.size(), "file", "files") +
            " passed over (each named above)";
  }
  return line;
}

// How far the run is, for the progress line.
std::string progress_text(const RunTally& tally, Command command) {
  std::string text = std::string(kProgramName) + ": " + std::to_string(tally.images) +
                     (tally.images == 1 ? " disk image" : " disk images");
  if (command != Command::catalog && command != Command::find) {
    text +=
        ", " + std::to_string(tally.programs) + (tally.programs == 1 ? " program" : " programs");
  }
  return text + " so far...";
}

// Where the shell leaves patterns to the program, an IMAGE with * or ? that names no file
// as written stands for the files it matches.
void expand_images(Request& request, const DiskProgramServices& services,
                   const std::function<bool(const std::string&)>& names_host_entry) {
  if (!services.expand_pattern) {
    return;
  }
  std::vector<std::string> images;
  for (const std::string& image : request.images) {
    std::vector<std::string> matches;
    if (is_pattern(image) && !names_host_entry(image)) {
      matches = services.expand_pattern(image);
    }
    if (matches.empty()) {
      images.push_back(image);
    }
    images.insert(images.end(), matches.begin(), matches.end());
  }
  request.images = std::move(images);
}

// A folder to write to is there, or made now.
bool check_directory(const DiskProgramServices& services, const std::string& directory) {
  if (directory.empty()) {
    return true;
  }
  const std::string refusal = make_folders(services.file_system, directory);
  if (refusal.empty()) {
    return true;
  }
  services.err.write(std::string(kProgramName) + ": " + refusal + "\n");
  return false;
}

// The folder outputs go to, so that a walk of the folder around it passes it by; none
// (all zero) when outputs go to the current folder or it cannot be looked at.
FileIdentity output_folder_identity(FileSystem& file_system, const std::string& directory) {
  NameInfo what;
  if (directory.empty() || file_system.inspect_name(directory, what) != kFsOk ||
      what.kind != NameKind::directory) {
    return {};
  }
  return what.identity;
}

// Every IMAGE walked and each disk in it worked on; files are written in the background,
// and everything said waits its turn behind them.
int run_on_images(const DiskProgramServices& plain, const Request& request) {
  const std::string program(kProgramName);
  HostFileWriter writer(plain.file_system, FileIdentity{});
  WorkNow work_now;
  OrderedWrites writes(plain.background != nullptr ? *plain.background : work_now,
                       plain.file_system, writer);
  // The progress line is taken away before anything reaches the terminal.
  std::optional<ProgressLine> progress;
  if (plain.error_is_terminal && plain.clock != nullptr) {
    progress.emplace(plain.err, *plain.clock, plain.error_columns);
  }
  // Standard output needs the line taken away only when it goes to the terminal too.
  StandardOutput& out =
      progress && plain.output_is_terminal ? progress->clearing(plain.out) : plain.out;
  StandardOutput& err = progress ? progress->clearing(plain.err) : plain.err;
  DiskProgramServices services{plain.file_system, writes.in_turn(out),      writes.in_turn(err),
                               plain.read_input,  plain.output_is_terminal, plain.background};
  services.path_separator = plain.path_separator;
  int status = disk_status::kDone;
  std::vector<bool> names_found(request.names.size(), false);
  RunTally tally;
  std::size_t disks = 0;
  std::size_t members_passed_over = 0;  ///< beside an archive's disks or files, not disks
  CollectionWalk walk(CollectionWalk::Services{
      services.file_system,
      [&](DiskInput input) {
        ++disks;
        if (progress) {
          progress->show(progress_text(tally, request.command));
        }
        ImageRun run(services, request, std::move(input), names_found, tally, writes);
        status = std::max(status, run.execute());
      },
      [&](const std::string& place, const std::string& why) {
        services.err.write(program + ": " + shown_host(place) + ": " + shown_host(why) + "\n");
        ++tally.problems;
        status = std::max(status, disk_status::kSomeFilesNotDone);
      },
      services.read_input, output_folder_identity(plain.file_system, request.directory),
      [&](const std::string& place, const std::string& why) {
        services.err.write(program + ": " + shown_host(place) +
                           ": passed over: " + shown_host(why) + "\n");
        tally.passed_over.push_back({place, why});
        ++members_passed_over;
      },
      [&](const std::string& place, const std::string& why) {
        if (request.verbosity > 0) {
          services.err.write(program + ": " + shown_host(place) + ": " + why + "\n");
        }
      },
      request.disks});
  const bool several = request.images.size() > 1;
  std::set<std::string> folders;
  for (const std::string& image : request.images) {
    // Several IMAGEs: each its own folder for its disks' outputs, named for it.
    std::string folder = several ? unique_folder(folder_below("", last_part(image)), folders) : "";
    walk.walk(image, several, folder);
  }
  writes.finish();
  if (progress) {
    progress->clear();
  }
  if (tally.files_failed > 0) {
    status = std::max(status, disk_status::kSomeFilesNotDone);
  }
  // A file passed over makes a run over one disk a collection; a stray member of the one
  // archive named does not.
  const bool collection = several || disks != 1 || tally.passed_over.size() > members_passed_over;
  if (request.json && request.command == Command::find) {
    services.out.write(found_json(tally.found, passed_over_json(tally.passed_over)));
  } else if (request.json && (tally.json_documents > 0 || collection)) {
    services.out.write(std::string(tally.json_documents > 0 ? "\n]" : "{\"disks\": []") + ",\n" +
                       passed_over_json(tally.passed_over) + "}\n");
  }
  // Over many disks, a name is missing only when no disk holds it.
  const bool among_many = several || tally.among_many || request.command == Command::find;
  for (std::size_t name = 0; among_many && name < names_found.size(); ++name) {
    if (!names_found[name]) {
      services.err.write(program + ": " + shown(request.names[name]) +
                         ": no such file on any image\n");
      ++tally.problems;
      status = std::max(status, disk_status::kSomeFilesNotDone);
    }
  }
  if (collection && request.command != Command::list && request.summary) {
    services.err.write(program + ": " + summary(tally, request.command) + "\n");
  }
  return status;
}

}  // namespace

int run_disk_program(const std::vector<std::string>& arguments,
                     const DiskProgramServices& services) {
  const std::string program(kProgramName);
  if (std::find(arguments.begin(), arguments.end(), "--help") != arguments.end() ||
      std::find(arguments.begin(), arguments.end(), "-h") != arguments.end()) {
    services.out.write(usage_text());
    return disk_status::kDone;
  }
  if (std::find(arguments.begin(), arguments.end(), "--version") != arguments.end()) {
    services.out.write(program + " " + std::string(kVersion) + "\n");
    return disk_status::kDone;
  }
  std::string error;
  std::vector<std::string> notes;
  const auto names_host_entry = [&](const std::string& path) {
    EntryInfo info;
    return services.file_system.inspect(path, info) == kFsOk && info.kind != EntryKind::missing;
  };
  std::optional<Request> request = parse_arguments(arguments, names_host_entry, error, notes);
  if (request) {
    expand_images(*request, services, names_host_entry);
  }
  for (std::size_t i = 0; (!request || request->verbosity >= 0) && i < notes.size(); ++i) {
    services.err.write(program + ": " + notes[i] + "\n");
  }
  if (!request) {
    services.err.write(program + ": " + error + "\n" + program + ": try '" + program +
                       " --help'\n");
    return disk_status::kCannotRun;
  }
  return run_disk_request(*request, services);
}

int run_disk_request(const Request& request, const DiskProgramServices& services) {
  if (request.command == Command::tokenise) {
    return tokenise_text(services, request.images[0]);
  }
  if (request.command == Command::create) {
    return make_new_disk(services, request);
  }
  if (request.command == Command::put) {
    return put_programs(services, request);
  }
  if (!check_directory(services, request.directory)) {
    return disk_status::kCannotRun;
  }
  return run_on_images(services, request);
}

}  // namespace verdanix::disk
