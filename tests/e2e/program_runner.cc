#include "e2e/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace verdanix::testing {
namespace {

// In the child: no terminal, the streams on /dev/null, the limit set, then the program.
[[noreturn]] void become_program(const ProgramStart& start) {
  ::setsid();
  const int null = ::open("/dev/null", O_RDWR);
  for (int stream = 0; stream < 3; ++stream) {
    ::dup2(null, stream);
  }
  if (start.file_size_limit) {
    const rlimit limit{*start.file_size_limit, *start.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (::chdir(start.directory.c_str()) != 0) {
    ::_exit(126);
  }
  std::vector<char*> argv{const_cast<char*>(VERDANIX_PROGRAM)};
  for (const std::string& argument : start.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  ::execv(VERDANIX_PROGRAM, argv.data());
  ::_exit(127);
}

}  // namespace

ProgramRun run_program(const ProgramStart& start) {
  const auto began = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == -1) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    become_program(start);
  }
  ProgramRun run;
  const auto deadline = began + std::chrono::milliseconds(start.time_limit_ms);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.timed_out = true;
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peak_rss_kb = usage.ru_maxrss;
  return run;
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "verdanix-run.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TemporaryDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path_ + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string TemporaryDirectory::read(const std::string& name) const {
  std::ifstream file(path_ + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool TemporaryDirectory::exists(const std::string& name) const {
  return std::filesystem::exists(path_ + "/" + name);
}

void TemporaryDirectory::remove(const std::string& name) const {
  std::filesystem::remove(path_ + "/" + name);
}

}  // namespace verdanix::testing
