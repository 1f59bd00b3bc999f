#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/terminal_renderer.h"

namespace verdanix {

/// The controlling terminal as the text screen and the speaker. The screen is drawn in the
/// terminal's top-left corner; the bell is the terminal's bell.
class PosixTerminal final : public Display, public Speaker {
 public:
  /// Opens /dev/tty, with code page 437 glyphs when the locale is UTF-8; nullptr when the
  /// process has no terminal (headless).
  static std::unique_ptr<PosixTerminal> open_controlling();
  /// Takes over an open terminal (closed at the end), its size read now.
  PosixTerminal(int fd, GlyphSet glyphs);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  /// The terminal's file descriptor, for the keyboard on the same terminal.
  int fd() const { return fd_; }

  int width() const override { return width_; }
  /// Sends what changed; a terminal that has gone away is not written to again. The bytes
  /// of frames that do not wait for a key are gathered into fewer writes, each sent at
  /// most kGatherNs after its first frame or once kGatherBytes are waiting.
  /// After a resume or a resize the whole frame is drawn again, at the terminal's new size.
  void show(const ScreenFrame& frame) override;
  void give_back(const ScreenFrame& frame) override;
  /// Sends the bytes gathered so far at once.
  void flush() { queue({}, true); }
  /// Draws the last frame shown with the cursor visible (a reply being typed) again when a
  /// resume or a resize asked for it: the keyboard calls this while it waits for a key.
  void redraw_if_asked();

  bool audible() const override { return true; }
  /// Rings the terminal's bell; the console times the pause.
  void start_tone() override;
  void stop_tone() override {}

  static constexpr std::size_t kGatherBytes = 8192;
  static constexpr std::int64_t kGatherNs = 10'000'000;

 private:
  PosixTerminal(int fd, GlyphSet glyphs, TerminalSize size);
  void catch_up();
  /// Adds the bytes to those waiting; sends them all when `now` or when they are due.
  void queue(std::string_view bytes, bool now);
  void send(std::string_view bytes);

  int fd_;
  int width_;
  TerminalRenderer renderer_;
  ScreenFrame reply_frame_;  ///< the last frame shown while a reply is typed
  bool gone_ = false;        ///< a write failed: the terminal is gone
  std::string waiting_;      ///< rendered bytes not yet written
  std::int64_t waiting_since_ns_ = 0;
};

/// True when the user's locale (LANG, LC_ALL, LC_CTYPE) uses UTF-8. Leaves the process's
/// locale as it was.
bool locale_is_utf8();

}  // namespace verdanix
