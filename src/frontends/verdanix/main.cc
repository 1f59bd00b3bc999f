// The program's entry point: the real platform handed to the translation run.
#include <cstdlib>
#include <new>

#include "common/failure.h"
#include "platform/platform.h"
#include "translate/ending.h"
#include "translate/program_info.h"
#include "translate/translation_run.h"

namespace {

using namespace verdanix;

// A little memory kept back from the start. When an allocation fails it is given up, so the
// failure can still be thrown (the exception needs memory too), caught and reported.
constexpr std::size_t kReserveBytes = 16 * 1024;
void* g_reserve = nullptr;

void on_out_of_memory() {
  std::free(g_reserve);
  g_reserve = nullptr;
  std::set_new_handler(nullptr);  // the next failure throws at once
  throw std::bad_alloc();
}

// The usage or the version when asked for, before the screen is opened; else the run.
[[noreturn]] void run(Platform& platform) {
  FileStore files(platform.file_system());
  const std::string argument_text = platform.command_line().argument_text();
  if (const std::optional<std::string> text = information_asked(argument_text, files)) {
    platform.standard_output().write(*text);
    platform.process().exit(exit_status::kDone);
  }
  Console console(ConsoleDevices{platform.display(), platform.keyboard(), platform.speaker(),
                                 platform.clock(), platform.command_line()});
  run_translation(RunServices{console, files, platform.process()});
}

// Before the run can report it, out of memory still says so as a headless run does, from
// text that needs no memory.
int out_of_memory_at_start() {
  write_standard_error_now("verdanix: Error 7\n");
  return failure::kOutOfMemory;
}

}  // namespace

// Running out of memory is failure 7 wherever it happens.
int main(int argc, char** argv) {
  g_reserve = std::malloc(kReserveBytes);
  if (g_reserve == nullptr) {
    return out_of_memory_at_start();  // not even the reserve: nothing else could work
  }
  std::set_new_handler(on_out_of_memory);
  std::unique_ptr<Platform> platform;
  try {
    platform = open_platform(argc, argv);
  } catch (const std::bad_alloc&) {
    return out_of_memory_at_start();  // nothing shown, nothing to put back
  }
  try {
    run(*platform);
  } catch (const std::bad_alloc&) {
    platform->process().exit(failure::kOutOfMemory);
  }
}
