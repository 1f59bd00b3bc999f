// Preloaded into the program (LD_PRELOAD) to reach exact moments of its terminal handling.
// VERDANIX_SHIM says which:
//   interrupt-restore  SIGINT is raised inside the call that puts the terminal's start-up
//                      modes back (the first tcsetattr with echo on), before it acts
//   hold-after-taking  the process stops (SIGSTOP) right after the first tcsetattr that
//                      turns echo off: the terminal is taken, nothing is drawn yet
#include <dlfcn.h>
#include <signal.h>
#include <termios.h>

#include <cstdlib>
#include <cstring>

namespace {

using Tcsetattr = int (*)(int, int, const termios*);

Tcsetattr g_real = nullptr;
int g_mode = 0;  // 0 none, 1 interrupt-restore, 2 hold-after-taking
volatile sig_atomic_t g_done = 0;

__attribute__((constructor)) void set_up() {
  g_real = reinterpret_cast<Tcsetattr>(dlsym(RTLD_NEXT, "tcsetattr"));
  const char* mode = std::getenv("VERDANIX_SHIM");
  if (mode != nullptr && std::strcmp(mode, "interrupt-restore") == 0) {
    g_mode = 1;
  } else if (mode != nullptr && std::strcmp(mode, "hold-after-taking") == 0) {
    g_mode = 2;
  }
}

}  // namespace

extern "C" int tcsetattr(int fd, int when, const termios* modes) {
  const bool echo = (modes->c_lflag & ECHO) != 0;
  if (g_mode == 1 && echo && g_done == 0) {
    g_done = 1;
    raise(SIGINT);
  }
  const int result = g_real(fd, when, modes);
  if (g_mode == 2 && !echo && g_done == 0) {
    g_done = 1;
    raise(SIGSTOP);
  }
  return result;
}
