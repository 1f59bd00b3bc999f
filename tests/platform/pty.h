#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace verdanix::doubles {

/// A pseudo-terminal pair: the program's side (the terminal) and the side the user's
/// terminal emulator would hold (the controller).
class Pty {
 public:
  explicit Pty(unsigned short rows = 24, unsigned short columns = 80) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ok_ = openpty(&controller_, &terminal_, nullptr, nullptr, &size) == 0;
  }
  ~Pty() {
    close_controller();
    if (terminal_ >= 0) {
      close(terminal_);
    }
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return ok_; }
  int terminal() const { return terminal_; }
  /// Sends bytes as if typed.
  void type(std::string_view bytes) const { (void)!write(controller_, bytes.data(), bytes.size()); }
  /// Everything the program has sent so far (waits briefly for the first byte).
  std::string output() const {
    std::string bytes;
    pollfd ready{controller_, POLLIN, 0};
    char buffer[4096];
    while (poll(&ready, 1, bytes.empty() ? 200 : 20) > 0) {
      const ssize_t count = read(controller_, buffer, sizeof buffer);
      if (count <= 0) {
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }
  /// The terminal emulator goes away.
  void close_controller() {
    if (controller_ >= 0) {
      close(controller_);
      controller_ = -1;
    }
  }
  termios modes() const {
    termios modes{};
    tcgetattr(terminal_, &modes);
    return modes;
  }

 private:
  bool ok_ = false;
  int controller_ = -1;
  int terminal_ = -1;
};

inline bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag &&
         std::string_view(reinterpret_cast<const char*>(a.c_cc), NCCS) ==
             std::string_view(reinterpret_cast<const char*>(b.c_cc), NCCS);
}

}  // namespace verdanix::doubles
