#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "platform/display.h"

namespace verdanix {

/// Installs the backstop for the console's ending events (Ctrl+C outside a reply,
/// Ctrl+Break, the console window closed, log-off, shut-down): the console is put back
/// (restore_console), then the system's default handling ends the process.
void install_console_backstop();

/// Notes the input handle and the mode to put back on it (mode_saved false: none pending).
void note_input_mode(HANDLE input, DWORD mode, bool mode_saved);

/// Puts back whatever is pending: the input mode saved while a reply is typed, then the
/// output mode and the cursor's start-up shape, shown. Does each once; safe on any thread.
void restore_console();

/// The console's visible window as the text screen: cells written with WriteConsoleOutputW
/// at the window's top-left corner, drawn with the code page 437 glyphs.
class WindowsConsole final : public Display {
 public:
  /// Opens the console's active screen buffer (CONOUT$, whatever the standard output is);
  /// nullptr when the process has no console (headless).
  static std::unique_ptr<WindowsConsole> open_active();
  /// Takes over an open screen buffer (closed at the end) and notes how to put it back.
  WindowsConsole(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& info);
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  int width() const override { return width_; }
  /// Writes the rectangle of cells that changed, then places and shows or hides the cursor.
  void show(const ScreenFrame& frame) override;
  void give_back(const ScreenFrame& frame) override;

 private:
  void draw_cells(const ScreenFrame& frame);
  void place_cursor(const ScreenFrame& frame);

  HANDLE output_;
  COORD origin_;  ///< the window's top-left cell in the screen buffer
  int width_;
  bool started_ = false;  ///< the first show draws every cell
  std::array<Cell, kScreenRows * kMaxColumns> shown_{};
  int cursor_row_ = 0;  ///< where the cursor was last placed; 0 before that
  int cursor_column_ = 0;
  int cursor_visible_ = -1;  ///< -1 unknown, else 0 or 1
};

}  // namespace verdanix
