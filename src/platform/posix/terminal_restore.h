#pragma once

#include <termios.h>

namespace verdanix {

/// Installs the backstop for the ending signals SIGINT, SIGTERM, SIGHUP and SIGQUIT: the
/// terminal is put back (restore_terminal), then the signal ends the process with its
/// default action. A signal ignored at start-up stays ignored. SIGXFSZ is ignored, so a
/// file-size limit shows up as a short write.
void install_signal_backstop();

/// The terminal's modes, switched to raw while the guard lives and put back when it ends,
/// or by the backstop when the process ends first. One guard at a time.
class RawModeGuard {
 public:
  /// Switches the terminal to raw mode; active() tells whether that worked.
  explicit RawModeGuard(int fd);
  ~RawModeGuard();
  RawModeGuard(const RawModeGuard&) = delete;
  RawModeGuard& operator=(const RawModeGuard&) = delete;

  bool active() const { return active_; }

 private:
  bool active_ = false;
};

/// The modes for typing a reply: no echo, no line buffering, no signal keys, no CR/LF
/// translation or flow control on input, 8-bit bytes; output processing left as it was.
termios raw_modes(const termios& cooked);

/// Notes that the cursor of the terminal on fd is hidden (fd >= 0) or visible (-1),
/// so the backstop knows whether to show it again.
void note_cursor_hidden(int fd);

/// Puts back whatever is pending: the saved modes, then the cursor shown. Does each once;
/// async-signal-safe.
void restore_terminal();

}  // namespace verdanix
