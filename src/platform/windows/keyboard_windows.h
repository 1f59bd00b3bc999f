#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "platform/keyboard.h"

namespace verdanix {

/// The PC key a console key event stands for, if any: a key going down with its character
/// through code page 437 (0 for a character the code page lacks) and its scan code; Left
/// arrow always with kScanLeftArrow; keys without a character with character 0. Shift,
/// Ctrl, Alt and the lock keys alone are no key; nor is a key going up, except Alt's when
/// it brings a character typed on the number pad.
std::optional<Key> key_from_event(const KEY_EVENT_RECORD& event);

/// The input modes for typing a reply: no line input, no echo, no Ctrl+C processing, key
/// events rather than terminal sequences; the other settings left as they were.
DWORD reply_input_mode(DWORD cooked);

/// The console's keyboard, read with ReadConsoleInputW while a reply is typed.
class WindowsKeyboard final : public Keyboard {
 public:
  /// The keyboard of the console input buffer (taken over: closed at the end).
  explicit WindowsKeyboard(HANDLE input) : input_(input) {}
  ~WindowsKeyboard() override;
  WindowsKeyboard(const WindowsKeyboard&) = delete;
  WindowsKeyboard& operator=(const WindowsKeyboard&) = delete;

  /// Opens the console input buffer (CONIN$, whatever the standard input is); nullptr
  /// when the process has no console.
  static std::unique_ptr<WindowsKeyboard> open_console();

  /// Saves the input mode and sets reply_input_mode; false when that cannot be done.
  bool begin_reply() override;
  /// The next key; nullopt when the console input can no longer be read.
  std::optional<Key> read_key() override;
  /// Puts the saved input mode back at once.
  void end_reply() override;

 private:
  HANDLE input_;
  bool replying_ = false;
  DWORD saved_mode_ = 0;
  Key repeated_{};    ///< the key of an event held down for several repeats
  WORD repeats_ = 0;  ///< how many of them are still to be delivered
};

}  // namespace verdanix
