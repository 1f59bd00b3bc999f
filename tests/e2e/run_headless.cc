// Starts the program headless and reports how it ended on standard output: one line
//   STATUS TIMED_OUT PEAK_RSS_KIB SECONDS
// then what the program wrote to its standard error.
// Usage: run_headless TIME_LIMIT_MS FILE_SIZE_LIMIT|- DIRECTORY PROGRAM [ARGUMENT...]
//
// A separate small program, built without sanitizers, because a child's peak memory
// includes what the process it was forked from held: forked from here, the figure is the
// program's own, not the test's.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// In the child: a session of its own (no controlling terminal), standard input and output
// on /dev/null, standard error into the pipe, the file-size limit, then the program.
[[noreturn]] void become_program(char** argv, const int errors[2]) {
  ::setsid();
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0);
  ::dup2(null, 1);
  ::dup2(errors[1], 2);
  ::close(errors[0]);
  ::close(errors[1]);
  if (std::string(argv[2]) != "-") {
    const rlim_t size = std::strtoull(argv[2], nullptr, 10);
    const rlimit limit{size, size};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (::chdir(argv[3]) != 0) {
    ::_exit(126);
  }
  ::execv(argv[4], argv + 4);
  ::_exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: run_headless MS LIMIT|- DIR PROGRAM [ARG...]\n");
    return 2;
  }
  const auto began = std::chrono::steady_clock::now();
  const auto deadline = began + std::chrono::milliseconds(std::atol(argv[1]));
  int errors[2];
  if (::pipe(errors) != 0) {
    return 3;
  }
  const pid_t pid = ::fork();
  if (pid == -1) {
    return 3;
  }
  if (pid == 0) {
    become_program(argv, errors);
  }
  ::close(errors[1]);
  int status = 0;
  bool timed_out = false;
  rusage usage{};
  while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      timed_out = true;
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("%d %d %ld %.6f\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, timed_out ? 1 : 0,
              usage.ru_maxrss, seconds);
  // At most a line, which the pipe held while the program ran.
  char buffer[4096];
  for (ssize_t got; (got = ::read(errors[0], buffer, sizeof buffer)) > 0;) {
    std::fwrite(buffer, 1, static_cast<std::size_t>(got), stdout);
  }
  return 0;
}
