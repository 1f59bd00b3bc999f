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
  if (command != Command::catalog) {
    line += ", " + counted(tally.programs, "program", "programs") + ", " +
            counted(tally.written, "file written", "files written");
  }
  line += ", " + counted(tally.problems, "problem", "problems");
  if (tally.passed_over > 0) {
    line += ", " + counted(tally.passed_over, "file", "files") + " passed over (no disk image)";
  }
  return line;
}

// How far the run is, for the progress line.
std::string progress_text(const RunTally& tally, Command command) {
  std::string text = std::string(kProgramName) + ": " + std::to_string(tally.images) +
                     (tally.images == 1 ? " disk image" : " disk images");
  if (command != Command::catalog) {
    text +=
        ", " + std::to_string(tally.programs) + (tally.programs == 1 ? " program" : " programs");
  }
  return text + " so far...";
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
  const DiskProgramServices services{plain.file_system,        writes.in_turn(out),
                                     writes.in_turn(err),      plain.read_input,
                                     plain.output_is_terminal, plain.background};
  int status = disk_status::kDone;
  std::vector<bool> names_found(request.names.size(), false);
  RunTally tally;
  std::size_t disks = 0;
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
      services.read_input});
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
  if (tally.json_documents > 0) {
    services.out.write("\n]}\n");
  }
  const bool collection = several || disks != 1 || tally.passed_over > 0;
  if (collection && request.command != Command::list) {
    services.err.write(program + ": " + summary(tally, request.command) + "\n");
  }
  // Over many disks, a name is missing only when no disk holds it.
  const bool among_many = several || tally.among_many;
  for (std::size_t name = 0; among_many && name < names_found.size(); ++name) {
    if (!names_found[name]) {
      services.err.write(program + ": " + shown(request.names[name]) +
                         ": no such file on any image\n");
      status = std::max(status, disk_status::kSomeFilesNotDone);
    }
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
  const std::optional<Request> request = parse_arguments(arguments, names_host_entry, error, notes);
  for (const std::string& note : notes) {
    services.err.write(program + ": " + note + "\n");
  }
  if (!request) {
    services.err.write(program + ": " + error + "\n" + program + ": try '" + program +
                       " --help'\n");
    return disk_status::kCannotRun;
  }
  if (request->command == Command::tokenise) {
    return tokenise_text(services, request->images[0]);
  }
  if (request->command == Command::create) {
    return make_new_disk(services, *request);
  }
  if (request->command == Command::put) {
    return put_programs(services, *request);
  }
  if (!check_directory(services, request->directory)) {
    return disk_status::kCannotRun;
  }
  return run_on_images(services, *request);
}

}  // namespace verdanix::disk
