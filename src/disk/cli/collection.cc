#include "disk/cli/collection.h"

#include <algorithm>

#include "basic/applesoft/applesoft_dialect.h"
#include "disk/archive/open_archive.h"
#include "disk/cli/describe.h"
#include "disk/cli/disk_export.h"
#include "disk/cli/host_files.h"
#include "disk/cli/host_names.h"
#include "disk/cli/passed_over.h"
#include "disk/fs/disk_image.h"
#include "disk/image/gzip.h"

namespace verdanix::disk {
namespace {

constexpr std::size_t kSignatureBytes = 20;
// Folders are walked no deeper than this (links are never followed; this stops a bind
// mount looping back).
constexpr int kDeepestFolder = 64;
constexpr int kApplesoftType = kApplesoftFiles.prodos_code;

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return name;
  }
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

int hex_digit(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  const char lower = static_cast<char>(digit | 0x20);
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// A name ending as the archive tools write a file's type and aux type, NAME#fc0801: the
// type and aux type taken from it and the suffix taken off.
void read_type_suffix(std::string& name, int& file_type, std::uint32_t& aux) {
  constexpr std::size_t kSuffix = 7;
  if (name.size() <= kSuffix || name[name.size() - kSuffix] != '#') {
    return;
  }
  std::uint32_t value = 0;
  for (std::size_t i = name.size() - kSuffix + 1; i < name.size(); ++i) {
    const int digit = hex_digit(name[i]);
    if (digit < 0) {
      return;
    }
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  file_type = static_cast<int>(value >> 16);
  aux = value & 0xFFFF;
  name.resize(name.size() - kSuffix);
}

// Why a folder's entry cannot be looked at (so neither read nor entered).
std::string unreachable(FsStatus status) {
  return status == failure::kPathNotFound
             ? "cannot be reached: its path is too long (or it went away); not read"
             : "cannot be looked at: " + status_text(status) + "; not read";
}

}  // namespace

std::string last_part(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) {
    trimmed.pop_back();
  }
  const std::size_t slash = trimmed.find_last_of("/\\");
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string folder_below(const std::string& folder, const std::string& name) {
  std::string result = folder;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    if (!part.empty()) {
      result = result.empty() ? host_name(part) : result + "/" + host_name(part);
    }
    start = end + 1;
  }
  return result;
}

bool WorkBudget::take(std::uint64_t bytes, std::uint64_t entries) {
  if (spent_ || bytes > bytes_left_ || entries > entries_left_) {
    spent_ = true;
    return false;
  }
  bytes_left_ -= bytes;
  entries_left_ -= entries;
  return true;
}

std::string WorkBudget::what() const {
  return "more work than one input may take (over " + std::to_string(limit_) +
         " bytes unpacked or read out of its archives, or over " + std::to_string(kMostEntries) +
         " entries)";
}

void CollectionWalk::walk(const std::string& image, bool collection, const std::string& folder) {
  if (image == "-") {
    std::shared_ptr<ByteSource> input = standard_input();
    if (!input) {
      services_.on_problem(image, "standard input could not be read");
      return;
    }
    budget_ = WorkBudget(input->size());
    return walk_source(std::move(input), image, folder, collection, false, 0, !collection);
  }
  EntryInfo info;
  if (services_.file_system.inspect(image, info) == kFsOk && info.kind == EntryKind::directory) {
    return walk_folder(image, last_part(image), folder, 0);
  }
  walk_file(image, image, folder, collection, false, 0);
}

void CollectionWalk::walk_folder(const std::string& path, const std::string& place,
                                 const std::string& folder, int depth) {
  if (depth > kDeepestFolder) {
    return services_.on_problem(
        place, "folders nest deeper than " + std::to_string(kDeepestFolder) + "; not walked");
  }
  std::vector<std::string> names;
  if (const FsStatus status = services_.file_system.list_directory(path, names); status != kFsOk) {
    return services_.on_problem(place,
                                "the folder cannot be read (" + std::to_string(status) + ")");
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string entry = joined(path, name);
    const std::string entry_place = place + "/" + name;
    NameInfo what;
    if (const FsStatus status = services_.file_system.inspect_name(entry, what); status != kFsOk) {
      services_.on_problem(entry_place, unreachable(status));
      continue;
    }
    if (const std::string why = not_walked_because(name, what, services_.output_folder);
        !why.empty()) {
      if (services_.on_not_walked) {
        services_.on_not_walked(entry_place, why);
      }
      continue;
    }
    const std::string entry_folder = folder_below(folder, name);
    if (what.kind == NameKind::directory) {
      walk_folder(entry, entry_place, entry_folder, depth + 1);
    } else if (what.kind == NameKind::file) {
      walk_file(entry, entry_place, entry_folder, true, true, 0);
    }
    // A symbolic link is never followed, and nothing else is a file.
  }
}

void CollectionWalk::walk_file(const std::string& path, const std::string& place,
                               const std::string& folder, bool collection, bool quiet, int depth) {
  FileSystem& files = services_.file_system;
  FileSystem::Handle handle = -1;
  std::uint64_t size = 0;
  if (files.open_for_reading(path, handle) != kFsOk) {
    // Reported as it always was: the run on the disk opens it and says why.
    return services_.on_disk(DiskInput{place, path, {}, collection ? folder : "", quiet, {}});
  }
  const bool sized = files.size(handle, size) == kFsOk;
  budget_ = WorkBudget(size);
  // The source closes the file when the walk of its archive is over.
  auto source = std::make_shared<FileByteSource>(files, handle, size, true);
  // An archive's members go under a folder named for it.
  const std::string members_folder = folder.empty() ? folder_below("", last_part(path)) : folder;
  if (holds_archive(*source)) {
    return walk_archive(source, place, members_folder, depth, folder.empty(), nullptr);
  }
  DiskInput disk{place, path, {}, collection ? folder : "", quiet, {}};
  // Where the file cannot be weighed or told apart, the run opens it again and says why.
  if (sized && files.identity(handle, disk.identity) == kFsOk) {
    disk.opened_file = std::move(source);
  }
  source.reset();
  services_.on_disk(std::move(disk));
}

// Standard input read a piece at a time, as an unpacked member is kept: in memory up to
// a point, past it in a scratch file. A piece past the largest disk is read, to show a
// longer input for what it is.
std::shared_ptr<ByteSource> CollectionWalk::standard_input() {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  if (!services_.read_input) {
    return nullptr;
  }
  UnpackedBytes bytes(UnpackRoom{kLargestMember + 2 * kPiece, &services_.file_system});
  std::string piece;
  do {
    if (!services_.read_input(kPiece, piece) || !bytes.append(piece)) {
      return nullptr;
    }
  } while (piece.size() > kPiece && bytes.size() <= kLargestMember);
  return bytes.finish();
}

void CollectionWalk::walk_source(std::shared_ptr<ByteSource> source, const std::string& place,
                                 const std::string& folder, bool collection, bool quiet, int depth,
                                 bool alone, Learnt* learnt) {
  if (holds_archive(*source)) {
    return walk_archive(source, place, folder, depth, alone, learnt);
  }
  services_.on_disk(DiskInput{place, {}, std::move(source), collection ? folder : "", quiet, {}});
}

void CollectionWalk::walk_archive(const std::shared_ptr<ByteSource>& source,
                                  const std::string& place, const std::string& folder, int depth,
                                  bool alone, Learnt* learnt) {
  if (depth >= kDeepestNesting) {
    services_.on_problem(
        place, "archives nest deeper than " + std::to_string(kDeepestNesting) + "; not opened");
    return;
  }
  std::string why;
  ArchiveKind kind = ArchiveKind::zip;
  const std::shared_ptr<FileArchive> archive = open_archive(source, why, &kind);
  if (!archive) {
    if (!budget_.spent() || budget_.first_told()) {
      services_.on_problem(place, why);
    }
    return;
  }
  // The one IMAGE named, holding one disk or only program files, is read as that disk
  // would be: its outputs straight in the output folder. An archive inside it is alone
  // only where the look at the outer one found one volume in all, this one's too.
  Learnt own;
  const bool straight = alone && (learnt != nullptr || holds_one_volume(*archive, depth, own));
  walk_members(archive, kind, place, straight ? "" : folder, straight, depth,
               learnt != nullptr ? learnt : &own);
}

// Whether the archive's members make at most one volume: one disk and nothing else, or
// only files, looking into the archives it holds too. Each member is opened to be told;
// the look stops at the second volume.
bool CollectionWalk::holds_one_volume(FileArchive& archive, int depth, Learnt& learnt) {
  int volumes = 0;
  return count_volumes(archive, depth, volumes, learnt) && volumes <= 1;
}

// Adds the volumes the archive holds to `volumes`; false once there are two. What each
// member is goes into `learnt`, and each disk whole.
bool CollectionWalk::count_volumes(FileArchive& archive, int depth, int& volumes, Learnt& learnt) {
  bool files = false;
  learnt.kinds.assign(archive.members().size(), std::nullopt);
  for (std::size_t index = 0; index < archive.members().size(); ++index) {
    const ArchivedFile& listed = archive.members()[index];
    std::string why;
    Member member{
        listed.name,      open_member(archive, index, why), listed.file_type, listed.aux, index,
        listed.holds_disk};
    if (budget_.spent()) {
      return false;  // the walk tells of it
    }
    if (!member.bytes) {
      continue;
    }
    const MemberKind kind = kind_of(member);
    learnt.kinds[index] = kind;
    switch (kind) {
      case MemberKind::archive: {
        const std::shared_ptr<FileArchive> inner =
            depth + 1 < kDeepestNesting ? open_archive(member.bytes, why) : nullptr;
        if (!inner) {
          ++volumes;  // the walk tells of it, or reads it as a disk
        } else if (!count_volumes(*inner, depth + 1, volumes, learnt.inner[index])) {
          return false;
        }
        break;
      }
      case MemberKind::disk:
        ++volumes;
        if (member.disk) {
          // Kept as the walk opens it: the type its name carries is taken into it then.
          member.name = listed.name;
          member.file_type = listed.file_type;
          member.aux = listed.aux;
          learnt.disks.emplace(index, std::move(member));
        }
        break;
      case MemberKind::file:
        volumes += files ? 0 : 1;
        files = true;
        break;
      case MemberKind::other:
        break;
    }
    if (volumes > 1) {
      return false;
    }
  }
  return true;
}

// The archive a source holds (unpacked first when it is gzip, its bytes taken from the
// budget), with what it is.
std::shared_ptr<FileArchive> CollectionWalk::open_archive(std::shared_ptr<ByteSource> source,
                                                          std::string& why, ArchiveKind* kind) {
  const UnpackRoom room{kLargestMember, &services_.file_system, &unpacked_};
  const auto allow_unpacked = [this](std::uint64_t bytes, std::string& why_not) {
    if (budget_.take(bytes)) {
      return true;
    }
    why_not = budget_.what() + "; not read";
    return false;
  };
  OpenedArchive opened = disk::open_archive(std::move(source), room, why, allow_unpacked);
  if (kind != nullptr) {
    *kind = opened.kind;
  }
  if (opened.archive && !budget_.take(0, opened.archive->members().size())) {
    why = budget_.what() + "; not read";
    return nullptr;
  }
  return std::move(opened.archive);
}

// What a member costs: the bytes unpacked for it (kept or not), or the stored bytes read,
// and what a gzip member will unpack to when its disk is read.
std::shared_ptr<ByteSource> CollectionWalk::open_member(FileArchive& archive, std::size_t index,
                                                        std::string& why) {
  if (!budget_.take(0, 1)) {
    why = budget_.what() + "; not read";
    return nullptr;
  }
  const std::uint64_t unpacked_before = unpacked_;
  std::shared_ptr<ByteSource> bytes = archive.open_member(index, why);
  std::uint64_t cost = unpacked_ - unpacked_before;
  if (cost == 0) {
    cost = bytes ? bytes->size()
                 : std::min<std::uint64_t>(archive.members()[index].length, kLargestMember);
  }
  if (bytes && is_gzip(bytes->read_up_to(0, kSignatureBytes))) {
    cost += gzip_length(*bytes, budget_.bytes_left() + 1);
  }
  if (!budget_.take(cost)) {
    why = budget_.what() + "; not read";
    return nullptr;
  }
  return bytes;
}

void CollectionWalk::tell_spent(const std::string& place, std::size_t unread, std::size_t all) {
  if (budget_.first_told()) {
    services_.on_problem(place, budget_.what() + "; " + std::to_string(unread) + " of its " +
                                    std::to_string(all) + " members not read");
  }
}

CollectionWalk::MemberKind CollectionWalk::kind_of(Member& member,
                                                   std::optional<MemberKind> known) {
  if (known == MemberKind::archive || (!known && holds_archive(*member.bytes))) {
    return MemberKind::archive;
  }
  const std::string start = member.bytes->read_up_to(0, kSignatureBytes);
  if (is_gzip(start)) {
    return MemberKind::disk;  // read as a disk, or told why not
  }
  // The name as stored hints at the sector order, as the disk's place does.
  const std::string stored_name = member.name;
  if (member.file_type < 0) {
    read_type_suffix(member.name, member.file_type, member.aux);
  }
  if (member.disk) {
    return MemberKind::disk;  // kept whole by the look
  }
  if (known) {
    return *known;
  }
  if (member.file_type != kApplesoftType) {
    // Kept for the disk's run, so a member is recognised once.
    ImageProblem why;
    member.disk = DiskImage::open(*member.bytes, stored_name, why, applesoft_program_holds,
                                  &services_.file_system);
    if (member.disk) {
      return MemberKind::disk;
    }
  }
  return member.file_type >= 0 ? MemberKind::file : MemberKind::other;
}

// Each member opened alone, in the archive's order (a compressed one unpacked, and let go
// before the next); its program files gathered into one volume of the archive's own, read
// after its disks and unpacked again only as they are read.
void CollectionWalk::walk_members(const std::shared_ptr<FileArchive>& archive, ArchiveKind kind,
                                  const std::string& place, const std::string& folder,
                                  bool straight, int depth, Learnt* learnt) {
  for (const std::string& problem : archive->problems()) {
    services_.on_problem(place, problem);
  }
  std::vector<FileVolume::File> files;
  for (std::size_t index = 0; index < archive->members().size(); ++index) {
    const ArchivedFile& listed = archive->members()[index];
    std::string why;
    Member member = member_at(*archive, index, learnt, why);
    if (budget_.spent()) {
      tell_spent(place, archive->members().size() - index, archive->members().size());
      break;
    }
    if (!member.bytes) {
      services_.on_problem(place + "/" + listed.name,
                           listed.unread ? describe(listed.unread) : why);
      continue;
    }
    take_member(std::move(member), place, folder, straight, depth, files, learnt);
  }
  if (!files.empty()) {
    services_.on_disk(DiskInput{place,
                                {},
                                {},
                                folder,
                                false,
                                std::make_shared<FileVolume>(kind, archive, std::move(files))});
  }
}

CollectionWalk::Member CollectionWalk::member_at(FileArchive& archive, std::size_t index,
                                                 Learnt* learnt, std::string& why) {
  if (learnt != nullptr && !budget_.spent()) {
    if (const auto kept = learnt->disks.find(index); kept != learnt->disks.end()) {
      return std::move(kept->second);
    }
  }
  const ArchivedFile& listed = archive.members()[index];
  return Member{
      listed.name,      open_member(archive, index, why), listed.file_type, listed.aux, index,
      listed.holds_disk};
}

void CollectionWalk::take_member(Member member, const std::string& place, const std::string& folder,
                                 bool straight, int depth, std::vector<FileVolume::File>& files,
                                 Learnt* learnt) {
  const std::string member_place = place + "/" + member.name;
  const std::string member_folder = straight ? folder : folder_below(folder, member.name);
  const std::size_t index = member.index;
  const MemberKind kind =
      kind_of(member, learnt != nullptr ? learnt->kind_at(index) : std::nullopt);
  if (services_.every_disk && kind != MemberKind::archive &&
      (member.holds_disk || has_disk_image_ending(member.name))) {
    DiskInput disk{member_place, {}, std::move(member.bytes), member_folder, true, {}};
    disk.block_order_record = member.holds_disk;
    return services_.on_disk(std::move(disk));
  }
  if (kind == MemberKind::disk && member.disk) {
    DiskInput disk{member_place, {}, std::move(member.bytes), member_folder, true, {}};
    disk.disk = std::move(member.disk);
    return services_.on_disk(std::move(disk));
  }
  switch (kind) {
    case MemberKind::archive:
    case MemberKind::disk:
      return walk_source(std::move(member.bytes), member_place, member_folder, true, true,
                         depth + 1, straight,
                         learnt != nullptr ? learnt->inner_at(index) : nullptr);
    case MemberKind::file:
      files.push_back(
          {member.name, member.file_type, member.aux, member.bytes->size(), member.index});
      return;
    case MemberKind::other:
      if (services_.on_passed_over) {
        services_.on_passed_over(member_place, "neither a disk image nor an Apple II file");
      }
      return;
  }
}

}  // namespace verdanix::disk
