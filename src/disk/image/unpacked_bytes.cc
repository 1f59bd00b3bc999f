#include "disk/image/unpacked_bytes.h"

#include <algorithm>

namespace verdanix::disk {

UnpackedBytes::~UnpackedBytes() {
  if (scratch_ != -1) {
    room_.scratch_files->close(scratch_);
  }
}

bool UnpackedBytes::append(std::string_view piece) {
  if (!problem_.empty()) {
    return false;
  }
  if (room_.unpacked_count != nullptr) {
    *room_.unpacked_count += piece.size();
  }
  if (piece.size() > room_.limit - size_) {
    over_limit_ = true;
    problem_ = "holds more than " + std::to_string(room_.limit) + " bytes";
    return false;
  }
  size_ += piece.size();
  if (scratch_ != -1) {
    return write_out(piece);
  }
  memory_.append(piece);
  return memory_.size() <= kKeptInMemory || spill();
}

// Moves what memory holds into a new scratch file; where none can be had, memory goes on
// holding the bytes. False when the file refuses them.
bool UnpackedBytes::spill() {
  if (room_.scratch_files == nullptr || scratch_refused_) {
    return true;
  }
  if (room_.scratch_files->open_scratch(scratch_) != kFsOk) {
    scratch_ = -1;
    scratch_refused_ = true;
    return true;
  }
  // Memory is emptied first: a scratch file that fills up puts the bytes back into it.
  const std::string held = std::move(memory_);
  std::string().swap(memory_);
  return write_out(held);
}

bool UnpackedBytes::write_out(std::string_view piece) {
  while (!piece.empty()) {
    std::size_t accepted = 0;
    const FsStatus status = room_.scratch_files->write(
        scratch_, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), accepted);
    written_ += accepted;
    piece.remove_prefix(std::min(accepted, piece.size()));
    if (status != kFsOk || accepted == 0) {
      return back_to_memory(piece, status);
    }
  }
  return true;
}

// A scratch file that takes no more (its folder full): what it holds is read back, and
// memory holds the bytes from then on, as far as the limit allows.
bool UnpackedBytes::back_to_memory(std::string_view rest, FsStatus refusal) {
  memory_.assign(static_cast<std::size_t>(written_), '\0');
  std::size_t at = 0;
  while (at < memory_.size()) {
    std::size_t received = 0;
    const FsStatus status = room_.scratch_files->read_at(
        scratch_, at, reinterpret_cast<std::uint8_t*>(memory_.data() + at), memory_.size() - at,
        received);
    if (status != kFsOk || received == 0) {
      std::string().swap(memory_);
      problem_ = "its unpacked bytes could not be written to a scratch file (" +
                 std::to_string(refusal) + ")";
      return false;
    }
    at += received;
  }
  room_.scratch_files->close(scratch_);
  scratch_ = -1;
  scratch_refused_ = true;
  memory_.append(rest);
  return true;
}

std::shared_ptr<ByteSource> UnpackedBytes::finish() {
  if (scratch_ == -1) {
    return std::make_shared<OwnedByteSource>(std::move(memory_));
  }
  const OutputFiles::Handle handle = scratch_;
  scratch_ = -1;
  return std::make_shared<FileByteSource>(*room_.scratch_files, handle, size_, true);
}

std::string whole_of(ByteSource& source) {
  const std::string bytes = source.read_up_to(0, static_cast<std::size_t>(source.size()));
  return bytes.size() == source.size() ? bytes : std::string();
}

}  // namespace verdanix::disk
