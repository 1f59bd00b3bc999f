#include "platform/posix/keyboard_posix.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace verdanix {

bool PosixKeyboard::begin_reply() {
  raw_.emplace(fd_);
  if (!raw_->active()) {
    raw_.reset();
    return false;
  }
  return true;
}

std::optional<Key> PosixKeyboard::read_key() {
  for (;;) {
    if (std::optional<Key> key = decoder_.next_key()) {
      return key;
    }
    const Wait wait = wait_for_byte();
    if (wait == Wait::gone) {
      return std::nullopt;
    }
    if (wait == Wait::timeout) {
      decoder_.timeout();
      continue;
    }
    std::uint8_t byte = 0;
    const ssize_t count = read(fd_, &byte, 1);
    if (count == 1) {
      decoder_.feed(byte);
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      return std::nullopt;  // end of input, or the terminal is gone (EIO after a hang-up)
    }
  }
}

// Waits for the next byte: for ever between keys, kEscapeWaitMs inside an escape sequence.
PosixKeyboard::Wait PosixKeyboard::wait_for_byte() {
  pollfd watched{fd_, POLLIN, 0};
  const int timeout_ms = decoder_.waiting() ? kEscapeWaitMs : -1;
  for (;;) {
    const int ready = poll(&watched, 1, timeout_ms);
    if (ready < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (ready < 0) {
      return Wait::gone;
    }
    if (ready == 0) {
      return Wait::timeout;
    }
    // A hang-up with bytes still waiting reads them first; read then reports the end.
    if ((watched.revents & POLLIN) != 0) {
      return Wait::byte;
    }
    return Wait::gone;  // POLLHUP, POLLERR or POLLNVAL without anything to read
  }
}

}  // namespace verdanix
