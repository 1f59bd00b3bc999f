#include "files/file_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/failure.h"

namespace verdanix {
namespace {

constexpr int kInputFile = 1;
constexpr int kListingFile = 2;
constexpr std::string_view kLineEnd = "\r\n";

// The checks every open makes before the file system is asked.
void check_open_name(std::string_view name, bool drives, int where) {
  if (name.empty() || has_wildcard(name)) {
    fail(failure::kBadName, where);
  }
  if (has_nul(name)) {  // names no file; never cut short at the NUL
    fail(failure::kPathNotFound, where);
  }
  if (!drives && has_drive_prefix(name)) {
    fail(failure::kDeviceUnavailable, where);
  }
}

// The current directory is "" in a path but must be named to be listed.
std::string listable(const std::string& directory) {
  return directory.empty() ? "." : directory;
}

}  // namespace

FileStore::FileStore(FileSystem& file_system) : file_system_(file_system) {}

void FileStore::check(FsStatus status, int where) {
  if (status != kFsOk) {
    fail(status, where);
  }
}

std::optional<std::string> FileStore::resolve_entry(const std::string& directory,
                                                    const std::string& component, int where) {
  if (component == "." || component == "..") {
    return component;
  }
  // Asking for the exact name first spares a listing and works in directories that may be
  // searched but not listed.
  EntryInfo info;
  check(file_system_.inspect(join_path(directory, component), info), where);
  if (info.kind != EntryKind::missing) {
    return component;
  }
  std::vector<std::string> names;
  check(file_system_.list_directory(listable(directory), names), where);
  return resolve_component(component, names);
}

std::string FileStore::resolve_directories(const PlacedName& name, int where) {
  std::string directory = name.start;
  for (const std::string& component : name.parts.directories) {
    if (has_wildcard(component)) {
      fail(failure::kPathNotFound, where);
    }
    std::optional<std::string> found = resolve_entry(directory, component, where);
    if (!found) {
      fail(failure::kPathNotFound, where);
    }
    directory = join_path(directory, *found);
  }
  return directory;
}

std::string FileStore::resolve_path(std::string_view name, int where) {
  const PlacedName placed = place_name(name, file_system_.has_drives());
  const std::string directory = resolve_directories(placed, where);
  const std::string& last = placed.parts.last;
  if (last.empty()) {  // "DIR/" stays a directory name
    return join_path(directory, "");
  }
  std::optional<std::string> found = resolve_entry(directory, last, where);
  return join_path(directory, found.value_or(last));
}

bool FileStore::is_ordinary_file(const std::string& directory, const std::string& entry) {
  if (is_hidden_name(entry)) {
    return false;
  }
  EntryInfo info;
  check(file_system_.inspect(join_path(directory, entry), info), place::kExists);
  return info.kind == EntryKind::regular;
}

bool FileStore::any_file_matches(const std::string& directory, const std::string& pattern) {
  std::vector<std::string> names;
  check(file_system_.list_directory(listable(directory), names), place::kExists);
  return std::any_of(names.begin(), names.end(), [&](const std::string& entry) {
    return matches_pattern(pattern, entry) && is_ordinary_file(directory, entry);
  });
}

bool FileStore::exists(const ByteText& name) {
  const std::string text = search_name(name.view());
  if (text.empty() || has_nul(text)) {
    return false;
  }
  const bool drives = file_system_.has_drives();
  if (!drives && has_drive_prefix(text)) {
    fail(failure::kDeviceUnavailable, place::kExists);
  }
  const PlacedName placed = place_name(text, drives);
  const std::string directory = resolve_directories(placed, place::kExists);
  const std::string& last = placed.parts.last;
  if (has_wildcard(last)) {
    return any_file_matches(directory, last);
  }
  std::optional<std::string> found = resolve_entry(directory, last, place::kExists);
  return found && is_ordinary_file(directory, *found);
}

void FileStore::open_input(const ByteText& name) {
  check_open_name(name.view(), file_system_.has_drives(), place::kOpenInput);
  const std::string path = resolve_path(name.view(), place::kOpenInput);
  FileSystem::Handle handle = -1;
  check(file_system_.open_for_reading(path, handle), place::kOpenInput);
  open_files_.push_back(OpenFile{kInputFile, handle, false});
}

FileIdentity FileStore::input_identity() {
  FileIdentity identity;  // names no file while no input is open
  if (const OpenFile* input = find_open(kInputFile)) {
    check(file_system_.identity(input->handle, identity), place::kOpenOutput);
  }
  return identity;
}

void FileStore::open_output(const ByteText& name) {
  check_open_name(name.view(), file_system_.has_drives(), place::kOpenOutput);
  const std::string path = resolve_path(name.view(), place::kOpenOutput);
  const FileIdentity input = input_identity();
  FileSystem::Handle handle = -1;
  check(file_system_.open_for_replacing(path, input, handle), place::kOpenOutput);
  open_files_.push_back(OpenFile{kListingFile, handle, true});
}

void FileStore::cut_waiting_listing() {
  OpenFile* listing = find_open(kListingFile);
  if (listing != nullptr && listing->awaiting_cut) {
    check(file_system_.cut_to_empty(listing->handle), place::kOpenOutput);
    listing->awaiting_cut = false;
  }
}

FileStore::OpenFile* FileStore::find_open(int file_number) {
  auto file = std::find_if(open_files_.begin(), open_files_.end(),
                           [&](const OpenFile& open) { return open.file_number == file_number; });
  return file == open_files_.end() ? nullptr : &*file;
}

FileStore::OpenFile& FileStore::open_file(int file_number, int where) {
  OpenFile* file = find_open(file_number);
  if (file == nullptr) {
    fail(failure::kMisuse, where);
  }
  return *file;
}

ByteText FileStore::read_input(std::size_t limit) {
  if (limit > ByteText::kMaxLength) {
    fail(failure::kTooLong, place::kReadInput);
  }
  OpenFile& input = open_file(kInputFile, place::kReadInput);
  // One read only, straight into the image's own room: bytes past the limit are never
  // asked for, and nothing is filled in before or copied after.
  ByteText image;
  FsStatus status = kFsOk;
  try {
    image.overwrite(limit, [&](char* room, std::size_t size) {
      std::size_t received = 0;
      status =
          file_system_.read(input.handle, reinterpret_cast<std::uint8_t*>(room), size, received);
      return status == kFsOk ? received : 0;
    });
  } catch (const std::bad_alloc&) {
    fail(failure::kOutOfMemory, place::kReadInput);
  }
  check(status, place::kReadInput);
  cut_waiting_listing();  // only now: a failed read leaves the old listing as it was
  return image;
}

void FileStore::write_line(std::string_view text) {
  OpenFile& listing = open_file(kListingFile, place::kWriteText);
  cut_waiting_listing();  // never a line over the old listing's bytes
  if (text.size() > ByteText::kMaxLength) {
    fail(failure::kTooLong, place::kWriteText);
  }
  // The text and its line end leave in one write from one buffer. A refusal inside the
  // text is the text's, one inside the line end the line end's, as if each went alone.
  char line[ByteText::kMaxLength + kLineEnd.size()];
  std::memcpy(line, text.data(), text.size());
  std::memcpy(line + text.size(), kLineEnd.data(), kLineEnd.size());
  const std::size_t size = text.size() + kLineEnd.size();
  std::size_t accepted = 0;
  const FsStatus status = file_system_.write(
      listing.handle, reinterpret_cast<const std::uint8_t*>(line), size, accepted);
  accepted = std::min(accepted, size);
  const int where = accepted < text.size() ? place::kWriteText : place::kWriteLineEnd;
  check(status, where);
  if (accepted < size) {
    fail(failure::kDiskFull, where);
  }
}

void FileStore::close_all() {
  while (!open_files_.empty()) {
    const OpenFile file = open_files_.back();
    open_files_.pop_back();  // gone from the list even when the close is refused
    const int where = file.file_number == kListingFile ? place::kCloseOutput : place::kCloseInput;
    check(file_system_.close(file.handle), where);
  }
}

void FileStore::close_all_quietly() {
  while (!open_files_.empty()) {
    file_system_.close(open_files_.back().handle);
    open_files_.pop_back();
  }
}

}  // namespace verdanix
