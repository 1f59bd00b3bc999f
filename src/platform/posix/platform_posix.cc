#include <memory>

#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/posix/clock_posix.h"
#include "platform/posix/command_line_posix.h"
#include "platform/posix/file_system_posix.h"
#include "platform/posix/keyboard_posix.h"
#include "platform/posix/terminal_posix.h"
#include "platform/posix/terminal_restore.h"

namespace verdanix {
namespace {

// The controlling terminal when there is one, headless parts otherwise. The terminal is
// declared first, so it outlives the keyboard that reads from it.
class PosixPlatform final : public Platform {
 public:
  PosixPlatform(int argc, char** argv)
      : terminal_(PosixTerminal::open_controlling()), command_line_(argc, argv) {
    if (terminal_) {
      display_ = terminal_.get();
      speaker_ = terminal_.get();
      keyboard_ = std::make_unique<PosixKeyboard>(terminal_->fd());
    } else {
      keyboard_ = std::make_unique<HeadlessKeyboard>();
    }
  }

  Display& display() override { return *display_; }
  Keyboard& keyboard() override { return *keyboard_; }
  Speaker& speaker() override { return *speaker_; }
  Clock& clock() override { return clock_; }
  FileSystem& file_system() override { return file_system_; }
  CommandLine& command_line() override { return command_line_; }
  ProcessExit& process() override { return exit_; }

 private:
  std::unique_ptr<PosixTerminal> terminal_;
  HeadlessDisplay headless_display_;
  SilentSpeaker silent_speaker_;
  Display* display_ = &headless_display_;
  Speaker* speaker_ = &silent_speaker_;
  std::unique_ptr<Keyboard> keyboard_;
  PosixClock clock_;
  PosixFileSystem file_system_;
  PosixCommandLine command_line_;
  PosixExit exit_;
};

}  // namespace

std::unique_ptr<Platform> open_platform(int argc, char** argv) {
  install_signal_backstop();  // before the terminal is changed in any way
  return std::make_unique<PosixPlatform>(argc, argv);
}

}  // namespace verdanix
