#include "disk/image/window_store.h"

#include <cstring>

namespace verdanix::disk {

ReadResult WindowStore::read(std::uint32_t index, std::uint32_t count, std::uint8_t* out) {
  if (index >= sectors_ || count > sectors_ - index) {
    return ReadResult::outside;
  }
  const std::uint64_t length = std::uint64_t{sectors_} * kSectorSize;
  const std::uint64_t at = offset_ + std::uint64_t{index} * kSectorSize;
  if (const std::optional<std::string_view> held = source_.in_memory();
      held && offset_ <= held->size() && length <= held->size() - offset_) {
    std::memcpy(out, held->data() + at, count * kSectorSize);
    return ReadResult::ok;
  }
  if (!tried_whole_ && length <= kReadWhole) {
    tried_whole_ = true;
    whole_ = source_.read_up_to(offset_, static_cast<std::size_t>(length));
    if (whole_.size() != length) {
      whole_.clear();  // read as it is asked for, and fail as the read fails
    }
  }
  if (!whole_.empty()) {
    std::memcpy(out, whole_.data() + std::size_t{index} * kSectorSize, count * kSectorSize);
    return ReadResult::ok;
  }
  const bool done = source_.read(at, out, count * kSectorSize);
  return done ? ReadResult::ok : ReadResult::read_error;
}

}  // namespace verdanix::disk
