#include "disk/cli/put_command.h"

#include "basic/applesoft/applesoft_dialect.h"
#include "common/ascii.h"
#include "common/shown_text.h"
#include "disk/cli/describe.h"
#include "disk/cli/host_files.h"
#include "disk/cli/program_file.h"
#include "disk/fs/disk_image.h"
#include "disk/fs/disk_state.h"
#include "disk/fs/prodos/put_prodos.h"
#include "disk/fs/program_writer.h"
#include "disk/image/byte_source.h"
#include "disk/image/disk_window.h"

namespace verdanix::disk {
namespace {

constexpr std::size_t kLongestFile = std::size_t{1} << 20;
// The largest image file written: a 32 MB volume, and room for a 2IMG file's header and
// chunks.
constexpr std::size_t kLargestWritten = static_cast<std::size_t>(kLargestImage) + kLongestFile;

// A file's bytes whole, refused when it holds more than `limit`.
bool read_whole(FileSystem& files, const std::string& path, std::size_t limit, std::string& bytes,
                std::string& why, FileIdentity* identity = nullptr) {
  if (!read_host_file(files, path, limit, bytes, why, identity)) {
    return false;
  }
  if (bytes.size() > limit) {
    why = "larger than any image or program this program writes";
    return false;
  }
  return true;
}

// The disk's name for a host file: its last part up to the first dot.
std::string disk_name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.substr(0, name.find('.'));
}

// What a FILE holds as a program: its bytes, or a text's tokenised program.
bool program_of(const DiskProgramServices& services, const std::string& path, std::string& program,
                std::string& why) {
  std::string bytes;
  why = integer_listing_refusal(path);
  if (!why.empty() || !read_whole(services.file_system, path, kLongestFile, bytes, why)) {
    return false;
  }
  FileProgram file = program_from_file(std::move(bytes));
  tell_warnings(services.err, path, file);
  why = std::move(file.why);
  program = std::move(file.program);
  return why.empty();
}

// The disk in an image file's bytes (which it reads for as long as it lives), weighed as
// put weighs it; null with the reason in `why` when it does not read.
std::unique_ptr<DiskImage> weighed(MemoryByteSource& source, const std::string& path,
                                   DiskState& state, std::string& why) {
  ImageProblem problem;
  std::unique_ptr<DiskImage> disk = DiskImage::open(source, path, problem, applesoft_program_holds);
  if (disk) {
    state = state_of(*disk);
  } else {
    why = describe(problem);
  }
  return disk;
}

// The new image read back as the disk it must be: the program there, byte for byte, no
// damage anywhere in the catalog, every other file as it was and the map telling what is
// used. `state` is the disk's before, and after when the new image is sound.
std::string check(const std::string& image, const std::string& path, const std::string& name,
                  const std::string& program, DiskState& state) {
  std::string why;
  DiskState after;
  MemoryByteSource source(image);
  const std::unique_ptr<DiskImage> disk = weighed(source, path, after, why);
  if (!disk) {
    return "the new image does not read: " + why;
  }
  const VolumeCatalog catalog = disk->volume().read_catalog();
  if (!catalog.problems.empty()) {
    return "the new image's catalog is damaged: " + catalog.problems.front();
  }
  if (const std::string change = unintended_change(state, after, name); !change.empty()) {
    return "the new image is not the old one with the program added: " + change;
  }
  for (const CatalogEntry& entry : catalog.entries) {
    if (entry.dialect == BasicDialect::applesoft && ascii_upper(entry.name) == name) {
      const ProgramBytes read = disk->volume().read_program(entry);
      if (!read.problem.empty() || read.bytes != program) {
        return "the program does not read back whole";
      }
      state = std::move(after);
      return "";
    }
  }
  return "the program is not in the new image's catalog";
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += (text.empty() ? "" : "; ") + line;
  }
  return text;
}

// Why put writes none of the image, in the command line's words.
std::string window_refusal(WindowProblem problem, const OpenedImage& opened,
                           const std::string& why) {
  switch (problem) {
    case WindowProblem::none:
      return "";
    case WindowProblem::not_raw_or_two_img:
      return describe(opened) +
             ": this program writes only raw and 2IMG images (.dsk, .do, .po, .2mg)";
    case WindowProblem::damaged_header:
      return why;
    case WindowProblem::locked:
      return "the image is marked locked (bit 31 of the 2IMG flags)";
    case WindowProblem::two_img_nibbles:
      return "a 2IMG of nibbles: this program writes only 2IMG sectors or blocks (format 0 or 1)";
    case WindowProblem::data_in_header:
      return "the 2IMG disk data begins inside its header";
    case WindowProblem::chunk_in_data:
      break;
  }
  return "the 2IMG comment or creator's chunk lies inside its disk data";
}

// What putting a program came to, in the command line's words; empty when it was put.
std::string put_words(const PutResult& result) {
  switch (result.code) {
    case PutResult::Code::done:
      return "";
    case PutResult::Code::name_taken:
      return result.detail + " is on the disk already (--replace replaces it)";
    case PutResult::Code::locked:
      return result.detail + " is locked (--force replaces it, and keeps it locked)";
    case PutResult::Code::other:
      break;
  }
  return result.detail;
}

// Why a run stops, and the exit status that gives.
struct Refusal {
  std::string why;
  int status = disk_status::kDone;
};

// The disk an image holds, as a program is put onto it.
struct TargetDisk {
  DiskWindow window;
  SectorOrder order = SectorOrder::dos;
  bool prodos = false;
};

// The DOS 3.3 or ProDOS disk in an image this program writes; else why not.
Refusal target_of(const std::string& image, const std::string& path, TargetDisk& target) {
  MemoryByteSource source(image);
  OpenedImage opened;
  ImageProblem problem;
  if (!open_image(source, path, opened, problem)) {
    return {describe(problem), disk_status::kCannotRun};
  }
  std::string why;
  if (const WindowProblem problem = writable_window(source, opened, target.window, why);
      problem != WindowProblem::none) {
    return {window_refusal(problem, opened, why), disk_status::kCannotRun};
  }
  const std::unique_ptr<DiskImage> disk =
      DiskImage::open(source, path, problem, applesoft_program_holds);
  if (!disk) {
    return {describe(problem), disk_status::kCannotRun};
  }
  const VolumeCatalog catalog = disk->volume().read_catalog();
  if (catalog.kind != FileSystemKind::dos33 && catalog.kind != FileSystemKind::prodos) {
    return {describe(catalog.kind) + ": this program writes only DOS 3.3 and ProDOS disks",
            disk_status::kCannotRun};
  }
  target.prodos = catalog.kind == FileSystemKind::prodos;
  target.order = disk->disk() != nullptr && disk->disk()->order() == SectorOrder::prodos
                     ? SectorOrder::prodos
                     : SectorOrder::dos;
  return {};
}

// The disk in `changed` weighed before a write: refused where the map of free space is not
// to be trusted, or the map rebuilt first where `--fix-map` asks for it.
Refusal weigh_map(const DiskProgramServices& services, const Request& request,
                  const TargetDisk& target, std::string& changed, DiskState& state) {
  const std::string& path = request.images[0];
  std::string why;
  MemoryByteSource source(changed);
  if (!weighed(source, path, state, why)) {
    return {why, disk_status::kCannotRun};
  }
  const DiskUsage& usage = state.usage;
  if (!usage.unreadable.empty() || !usage.shared.empty()) {
    return {"put writes nowhere files may live: " + joined(usage.problems()),
            disk_status::kCannotRun};
  }
  if (!usage.unfollowed.empty()) {
    return {
        "put writes nowhere files may live, and where this disk's files lie cannot all be "
        "told: " +
            usage.unfollowed,
        disk_status::kCannotRun};
  }
  if (usage.lies.empty() && (!request.fix_map || usage.kept_unused == 0)) {
    return {};
  }
  if (!request.fix_map) {
    return {
        "its map of free space calls used space free (--fix-map rebuilds the map from what "
        "the files use): " +
            joined(usage.lies),
        disk_status::kCannotRun};
  }
  std::string disk_bytes = changed.substr(target.window.offset, target.window.length);
  if (std::string problem =
          rebuild_map(WritableDisk{disk_bytes, target.order, target.prodos}, usage);
      !problem.empty()) {
    return {usage.lies.empty() ? problem : problem + ": " + joined(usage.lies),
            disk_status::kCannotRun};
  }
  const std::string kept = std::to_string(usage.kept_unused) +
                           (target.prodos ? " blocks" : " sectors") +
                           " it kept in use though nothing uses them";
  services.err.write(std::string(kProgramName) + ": " + shown_host(path) + ": " +
                     (usage.lies.empty() ? kept : joined(usage.lies)) +
                     ": the map of free space rebuilt from what the files use\n");
  changed.replace(target.window.offset, target.window.length, disk_bytes);
  MemoryByteSource fixed(changed);
  weighed(fixed, path, state, why);
  return {};
}

// Each FILE put onto the disk in `changed` (the whole image file's bytes), each read back
// and checked before the next; `told` gets a line for each, to show once the image is written.
Refusal put_each(const DiskProgramServices& services, const Request& request,
                 const TargetDisk& target, std::string& changed, std::string& told) {
  const std::string& path = request.images[0];
  DiskState before;
  if (Refusal refusal = weigh_map(services, request, target, changed, before);
      !refusal.why.empty()) {
    return refusal;
  }
  std::string disk_bytes = changed.substr(target.window.offset, target.window.length);
  CalendarTime time;
  std::optional<std::array<std::uint8_t, 4>> now;
  if (services.clock != nullptr && services.clock->local_time(time)) {
    now = prodos_date_time(time.year, time.month, time.day, time.hour, time.minute);
  }
  for (const std::string& file : request.names) {
    std::string program;
    std::string why;
    if (!program_of(services, file, program, why)) {
      return {shown_host(file) + ": " + why, disk_status::kSomeFilesNotDone};
    }
    const std::string name =
        ascii_upper(request.names.size() == 1 && !request.as_name.empty() ? request.as_name
                                                                          : disk_name_of(file));
    if (request.replace && !request.force) {
      if (const std::string lost = replacing_loses(changed, name, program); !lost.empty()) {
        return {shown_host(name) + ": " + lost, disk_status::kSomeFilesNotDone};
      }
    }
    std::string problem =
        put_words(put_program(WritableDisk{disk_bytes, target.order, target.prodos}, name, program,
                              PutRules{request.replace, request.force, now}));
    if (problem.empty()) {
      changed.replace(target.window.offset, target.window.length, disk_bytes);
      problem = check(changed, path, name, program, before);
    }
    if (!problem.empty()) {
      return {shown_host(name) + ": " + problem, disk_status::kSomeFilesNotDone};
    }
    told += shown_host(file) + " -> " + shown_host(path) + " as " + shown_host(name) + " (" +
            std::to_string(program.size()) + " bytes)\n";
  }
  return {};
}

}  // namespace

int put_programs(const DiskProgramServices& services, const Request& request) {
  FileSystem& files = services.file_system;
  const std::string& path = request.images[0];
  const std::string who = std::string(kProgramName) + ": " + shown_host(path) + ": ";
  auto refuse = [&](const Refusal& refusal) {
    services.err.write(who + refusal.why + "; the image is as it was\n");
    return refusal.status;
  };
  // The image file itself: a link of the user's or root's is followed and kept.
  std::string file;
  if (std::string why; !file_behind(files, path, file, why)) {
    return refuse({why, disk_status::kCannotRun});
  }
  // Held for the whole run, so that a second run on the image is refused, not lost.
  FileSystem::Handle lock = -1;
  if (const FsStatus status = files.open_for_replacing(file, FileIdentity{}, lock);
      status != kFsOk) {
    return refuse({"cannot take it for writing: " + status_text(status), disk_status::kCannotRun});
  }
  FileIdentity locked;
  files.identity(lock, locked);
  std::string image;
  FileIdentity read_from;
  TargetDisk target;
  Refusal refusal;
  std::string told = file == path ? ""
                                  : shown_host(path) + " is a link: the image it leads to, " +
                                        shown_host(file) + ", is changed, the link kept\n";
  std::string changed;
  if (!read_whole(files, file, kLargestWritten, image, refusal.why, &read_from)) {
    refusal.status = disk_status::kCannotRun;
  } else if (!(read_from == locked)) {
    // Another run's image took the name, or someone put another file or a link there.
    refusal = {"another run changed it meanwhile (its name leads to another file now): try again",
               disk_status::kCannotRun};
  } else if (refusal = target_of(image, file, target); refusal.why.empty()) {
    changed = image;
    refusal = put_each(services, request, target, changed, told);
  }
  if (refusal.why.empty()) {
    if (const std::string failed = replace_held_file(files, file, lock, image, changed);
        !failed.empty()) {
      refusal = {"cannot write it: " + failed, disk_status::kSomeFilesNotDone};
    }
  }
  if (lock != -1) {
    files.close(lock);
  }
  if (!refusal.why.empty()) {
    return refuse(refusal);
  }
  services.out.write(told);  // only what the image now holds
  return disk_status::kDone;
}

}  // namespace verdanix::disk
