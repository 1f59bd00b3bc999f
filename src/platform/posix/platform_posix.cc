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
  PosixPlatform(int argc, char** argv) : command_line_(argc, argv) {}

  Display& display() override { return *open_screen().display; }
  Keyboard& keyboard() override { return *open_screen().keyboard; }
  Speaker& speaker() override { return *open_screen().speaker; }
  Clock& clock() override { return clock_; }
  FileSystem& file_system() override { return file_system_; }
  CommandLine& command_line() override { return command_line_; }
  ProcessExit& process() override { return exit_; }
  StandardOutput& standard_output() override { return standard_output_; }

 private:
  struct ScreenParts {
    Display* display = nullptr;
    Keyboard* keyboard = nullptr;
    Speaker* speaker = nullptr;
  };
  const ScreenParts& open_screen();

  std::unique_ptr<PosixTerminal> terminal_;
  HeadlessDisplay headless_display_;
  SilentSpeaker silent_speaker_;
  std::unique_ptr<Keyboard> keyboard_;
  ScreenParts screen_;
  PosixClock clock_;
  PosixFileSystem file_system_;
  PosixCommandLine command_line_;
  PosixExit exit_;
  PosixStandardOutput standard_output_;
};

// The terminal is taken as soon as it is open, so keys typed from now on wait unechoed.
const PosixPlatform::ScreenParts& PosixPlatform::open_screen() {
  if (screen_.display != nullptr) {
    return screen_;
  }
  std::unique_ptr<PosixTerminal> terminal = PosixTerminal::open_controlling();
  if (!terminal) {
    keyboard_ = std::make_unique<HeadlessKeyboard>();
    exit_.report_headless(&headless_display_, locale_is_utf8() ? GlyphSet::cp437 : GlyphSet::ascii);
    screen_ = ScreenParts{&headless_display_, keyboard_.get(), &silent_speaker_};
    return screen_;
  }
  const TakenTerminal taken = take_terminal(terminal->fd());
  terminal_ = std::move(terminal);
  keyboard_ = std::make_unique<PosixKeyboard>(terminal_->fd(), taken.typed_ahead,
                                              [this] { terminal_->redraw_if_asked(); });
  screen_ = ScreenParts{terminal_.get(), keyboard_.get(), terminal_.get()};
  return screen_;
}

}  // namespace

std::unique_ptr<Platform> open_platform(int argc, char** argv) {
  open_closed_standard_streams();  // before anything else is opened
  install_signal_backstop();       // before the terminal is changed in any way
  return std::make_unique<PosixPlatform>(argc, argv);
}

}  // namespace verdanix
