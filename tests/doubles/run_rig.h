#pragma once

#include <string>
#include <utility>

#include "console/console.h"
#include "doubles/devices.h"
#include "doubles/memory_file_system.h"
#include "files/file_store.h"
#include "translate/translation_run.h"

namespace verdanix::doubles {

/// The whole run over doubles of every platform part; the display and the file system are
/// of the test's choosing.
template <typename Files = MemoryFileSystem, typename Screen = RecordingDisplay>
struct RunRig {
  /// The command line holds `arguments`; without a terminal the keyboard and the speaker
  /// are headless.
  explicit RunRig(std::string arguments = "", bool terminal = true, Screen screen = Screen())
      : display(std::move(screen)),
        keyboard(terminal),
        speaker(terminal),
        command_line(std::move(arguments)),
        console(ConsoleDevices{display, keyboard, speaker, clock, command_line}),
        files(file_system) {}

  /// Runs the translation to its end; the exit status.
  int run() {
    try {
      run_translation(RunServices{console, files, process});
    } catch (const ExitCalled& exit) {
      return exit.status;
    }
    return -1;  // not reached: every run ends in an exit
  }

  Screen display;
  ScriptedKeyboard keyboard;
  RecordingSpeaker speaker;
  FakeClock clock;
  FixedCommandLine command_line;
  RecordingExit process;
  Files file_system;
  Console console;
  FileStore files;
};

}  // namespace verdanix::doubles
