#include "platform/posix/keyboard_posix.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/terminal_restore.h"

namespace verdanix {

PosixKeyboard::PosixKeyboard(int fd, std::size_t typed_ahead, std::function<void()> on_wake)
    : fd_(fd), on_wake_(std::move(on_wake)) {
  decoder_.expect_typed_ahead(typed_ahead);
}

bool PosixKeyboard::begin_reply() {
  replying_ = hold_modes(HeldModes::raw);
  return replying_;
}

void PosixKeyboard::end_reply() {
  if (replying_) {
    hold_modes(HeldModes::quiet);
    replying_ = false;
  }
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
// A resume or a resize wakes it to draw the screen again, then it waits on.
PosixKeyboard::Wait PosixKeyboard::wait_for_byte() {
  pollfd watched[2] = {{fd_, POLLIN, 0}, {redraw_wake_fd(), POLLIN, 0}};
  const int timeout_ms = decoder_.waiting() ? kEscapeWaitMs : -1;
  for (;;) {
    const int ready = poll(watched, watched[1].fd >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (ready < 0) {
      return Wait::gone;
    }
    if (ready == 0) {
      return Wait::timeout;
    }
    if ((watched[1].revents & POLLIN) != 0) {
      drain_redraw_wake();
      if (on_wake_) {
        on_wake_();
      }
    }
    // A hang-up with bytes still waiting reads them first; read then reports the end.
    if ((watched[0].revents & POLLIN) != 0) {
      return Wait::byte;
    }
    if (watched[0].revents != 0) {
      return Wait::gone;  // POLLHUP, POLLERR or POLLNVAL without anything to read
    }
  }
}

}  // namespace verdanix
