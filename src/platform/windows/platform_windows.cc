#include <memory>

#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/windows/clock_windows.h"
#include "platform/windows/command_line_windows.h"
#include "platform/windows/console_windows.h"
#include "platform/windows/file_system_windows.h"
#include "platform/windows/keyboard_windows.h"

namespace verdanix {
namespace {

// The console when the process has one, headless parts otherwise; opened at the first use
// of the screen, so that --help never touches the console.
class WindowsPlatform final : public Platform {
 public:
  Display& display() override {
    open_screen();
    return *display_;
  }
  Keyboard& keyboard() override {
    open_screen();
    return *keyboard_;
  }
  Speaker& speaker() override {
    open_screen();
    return *speaker_;
  }
  Clock& clock() override { return clock_; }
  FileSystem& file_system() override { return file_system_; }
  CommandLine& command_line() override { return command_line_; }
  ProcessExit& process() override { return exit_; }
  StandardOutput& standard_output() override { return standard_output_; }

 private:
  void open_screen() {
    if (keyboard_) {
      return;
    }
    console_ = WindowsConsole::open_active();
    std::unique_ptr<WindowsKeyboard> console_keyboard =
        console_ ? WindowsKeyboard::open_console() : nullptr;
    if (console_ && console_keyboard) {
      display_ = console_.get();
      speaker_ = &tone_;
      keyboard_ = std::move(console_keyboard);
    } else {
      console_.reset();
      keyboard_ = std::make_unique<HeadlessKeyboard>();
      exit_.report_headless(&headless_display_);
    }
  }

  std::unique_ptr<WindowsConsole> console_;
  HeadlessDisplay headless_display_;
  SilentSpeaker silent_speaker_;
  WindowsSpeaker tone_;
  Display* display_ = &headless_display_;
  Speaker* speaker_ = &silent_speaker_;
  std::unique_ptr<Keyboard> keyboard_;
  WindowsClock clock_;
  WindowsFileSystem file_system_;
  WindowsCommandLine command_line_;
  WindowsExit exit_;
  WindowsStandardOutput standard_output_;
};

}  // namespace

// The command line comes from GetCommandLineW as one raw text, so argc and argv go unused.
std::unique_ptr<Platform> open_platform(int, char**) {
  install_console_backstop();  // before the console is changed in any way
  return std::make_unique<WindowsPlatform>();
}

}  // namespace verdanix
