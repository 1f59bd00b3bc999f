#include "files/file_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/failure.h"
#include "files/name_rules.h"
#include "files/name_walk.h"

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

}  // namespace

FileStore::FileStore(ListingFiles& file_system) : file_system_(file_system) {}

bool FileStore::exists(const ByteText& name) {
  const std::string text = search_name(name.view());
  if (text.empty() || has_nul(text)) {
    return false;
  }
  if (!file_system_.has_drives() && has_drive_prefix(text)) {
    fail(failure::kDeviceUnavailable, place::kExists);
  }
  return NameWalk(file_system_, place::kExists).finds_ordinary_file(text);
}

void FileStore::open_input(const ByteText& name) {
  check_open_name(name.view(), file_system_.has_drives(), place::kOpenInput);
  const std::string path = NameWalk(file_system_, place::kOpenInput).path_to_open(name.view());
  ListingFiles::Handle handle = -1;
  fail_on_refusal(file_system_.open_for_reading(path, handle), place::kOpenInput);
  open_files_.push_back(OpenFile{kInputFile, handle, false});
}

FileIdentity FileStore::input_identity() {
  FileIdentity identity;  // names no file while no input is open
  if (const OpenFile* input = find_open(kInputFile)) {
    fail_on_refusal(file_system_.identity(input->handle, identity), place::kOpenOutput);
  }
  return identity;
}

void FileStore::open_output(const ByteText& name) {
  check_open_name(name.view(), file_system_.has_drives(), place::kOpenOutput);
  const std::string path = NameWalk(file_system_, place::kOpenOutput).path_to_open(name.view());
  const FileIdentity input = input_identity();
  ListingFiles::Handle handle = -1;
  fail_on_refusal(file_system_.open_for_replacing(path, input, handle), place::kOpenOutput);
  open_files_.push_back(OpenFile{kListingFile, handle, true});
}

void FileStore::cut_waiting_listing() {
  if (OpenFile* listing = find_open(kListingFile)) {
    cut_if_waiting(*listing);
  }
}

void FileStore::cut_if_waiting(OpenFile& listing) {
  if (listing.awaiting_cut) {
    fail_on_refusal(file_system_.cut_to_empty(listing.handle), place::kOpenOutput);
    listing.awaiting_cut = false;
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
  fail_on_refusal(status, place::kReadInput);
  cut_waiting_listing();  // only now: a failed read leaves the old listing as it was
  return image;
}

void FileStore::write_line(std::string_view text) {
  OpenFile& listing = open_file(kListingFile, place::kWriteText);
  cut_if_waiting(listing);  // never a line over the old listing's bytes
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
  fail_on_refusal(status, where);
  if (accepted < size) {
    fail(failure::kDiskFull, where);
  }
}

void FileStore::close_all() {
  while (!open_files_.empty()) {
    const OpenFile file = open_files_.back();
    open_files_.pop_back();  // gone from the list even when the close is refused
    const int where = file.file_number == kListingFile ? place::kCloseOutput : place::kCloseInput;
    fail_on_refusal(file_system_.close(file.handle), where);
  }
}

void FileStore::close_all_quietly() {
  while (!open_files_.empty()) {
    file_system_.close(open_files_.back().handle);
    open_files_.pop_back();
  }
}

}  // namespace verdanix
