#include "platform/windows/keyboard_windows.h"

#include <algorithm>
#include <memory>

#include "platform/windows/console_windows.h"
#include "platform/windows/text_windows.h"

namespace verdanix {
namespace {

// Keys that only change what other keys mean; the PC's keyboard stores nothing for them.
bool is_shift_or_lock(WORD virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<Key> key_from_event(const KEY_EVENT_RECORD& event) {
  const wchar_t unit = event.uChar.UnicodeChar;
  const auto scan = static_cast<std::uint8_t>(event.wVirtualScanCode & 0xFF);
  // A character composed with Alt and the number pad arrives as Alt goes up.
  const bool composed = !event.bKeyDown && event.wVirtualKeyCode == VK_MENU && unit != 0;
  if (!composed && (!event.bKeyDown || is_shift_or_lock(event.wVirtualKeyCode))) {
    return std::nullopt;
  }
  if (unit == 0) {
    return Key{0, event.wVirtualKeyCode == VK_LEFT ? kScanLeftArrow : scan};
  }
  if (is_high_surrogate(unit)) {
    return std::nullopt;  // the low half that follows stands for the character
  }
  const std::optional<std::uint8_t> byte = is_surrogate(unit) ? std::nullopt : code_page_byte(unit);
  if (!byte) {
    return Key{0, kScanOther};  // never mistaken for Left arrow
  }
  return Key{*byte, composed ? kScanOther : scan};
}

DWORD reply_input_mode(DWORD cooked) {
  return cooked & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                      ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
}

std::unique_ptr<WindowsKeyboard> WindowsKeyboard::open_console() {
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  if (!GetConsoleMode(input, &mode)) {
    CloseHandle(input);
    return nullptr;
  }
  return std::make_unique<WindowsKeyboard>(input);
}

WindowsKeyboard::~WindowsKeyboard() {
  end_reply();
  CloseHandle(input_);
}

bool WindowsKeyboard::begin_reply() {
  if (!GetConsoleMode(input_, &saved_mode_)) {
    return false;
  }
  note_input_mode(input_, saved_mode_, true);  // before the change, for the backstop
  if (!SetConsoleMode(input_, reply_input_mode(saved_mode_))) {
    end_reply();
    return false;
  }
  replying_ = true;
  return true;
}

std::optional<Key> WindowsKeyboard::read_key() {
  while (repeats_ == 0) {
    INPUT_RECORD record{};
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, &record, 1, &count) || count == 0) {
      return std::nullopt;
    }
    if (record.EventType != KEY_EVENT) {
      continue;  // mouse, focus, menu and size events are no keys
    }
    if (std::optional<Key> key = key_from_event(record.Event.KeyEvent)) {
      repeated_ = *key;
      repeats_ = std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1);
    }
  }
  --repeats_;
  return repeated_;
}

void WindowsKeyboard::end_reply() {
  note_input_mode(input_, 0, false);
  if (replying_) {
    SetConsoleMode(input_, saved_mode_);
    replying_ = false;
  }
}

}  // namespace verdanix
