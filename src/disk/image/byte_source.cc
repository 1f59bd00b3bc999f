#include "disk/image/byte_source.h"

#include <algorithm>
#include <cstring>

namespace verdanix::disk {

std::string ByteSource::read_up_to(std::uint64_t offset, std::size_t limit) {
  if (offset >= size()) {
    return {};
  }
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(limit, size() - offset));
  std::string bytes(count, '\0');
  if (!read(offset, reinterpret_cast<std::uint8_t*>(bytes.data()), count)) {
    return {};
  }
  return bytes;
}

bool MemoryByteSource::read(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
  if (offset > bytes_.size() || count > bytes_.size() - offset) {
    return false;
  }
  std::memcpy(out, bytes_.data() + offset, count);
  return true;
}

FileByteSource::~FileByteSource() {
  if (closes_handle_) {
    file_system_.close(handle_);
  }
}

bool FileByteSource::read(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
  if (offset > size_ || count > size_ - offset) {
    return false;
  }
  // A positioned read may return less than asked; ask again for the rest.
  std::size_t done = 0;
  while (done < count) {
    std::size_t received = 0;
    const FsStatus status =
        file_system_.read_at(handle_, offset + done, out + done, count - done, received);
    if (status != kFsOk || received == 0) {
      return false;
    }
    done += received;
  }
  return true;
}

WindowByteSource::WindowByteSource(std::shared_ptr<ByteSource> whole, std::uint64_t offset,
                                   std::uint64_t length)
    : whole_(std::move(whole)), offset_(offset), length_(0) {
  const std::uint64_t size = whole_->size();
  if (offset_ <= size) {
    length_ = std::min(length, size - offset_);
  }
}

bool WindowByteSource::read(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
  if (offset > length_ || count > length_ - offset) {
    return false;
  }
  return whole_->read(offset_ + offset, out, count);
}

std::optional<std::string_view> WindowByteSource::in_memory() const {
  const std::optional<std::string_view> whole = whole_->in_memory();
  if (!whole || offset_ > whole->size()) {
    return std::nullopt;
  }
  return whole->substr(static_cast<std::size_t>(offset_), static_cast<std::size_t>(length_));
}

}  // namespace verdanix::disk
