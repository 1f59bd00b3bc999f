// The program's entry point: the real platform handed to the translation run.
#include "platform/platform.h"
#include "translate/translation_run.h"

int main(int argc, char** argv) {
  using namespace verdanix;
  const std::unique_ptr<Platform> platform = open_platform(argc, argv);
  Console console(ConsoleDevices{platform->display(), platform->keyboard(), platform->speaker(),
                                 platform->clock(), platform->command_line()});
  FileStore files(platform->file_system());
  run_translation(RunServices{console, files, platform->process()});
}
