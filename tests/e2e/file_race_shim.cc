// Loaded into the program with LD_PRELOAD to play the other process at the exact moment
// that matters; each part acts only when its variable is set:
//   VERDANIX_SHIM_SWAP=NAME:TARGET   right before the first open of a path whose last part
//                                    is NAME, the name is replaced by a link to TARGET
//   VERDANIX_SHIM_SWAP_OPEN=N        ... before the Nth open of it instead
//   VERDANIX_SHIM_SWAP_FSYNC=PATH:TARGET  at the first fsync, PATH is replaced by a link to
//                                    TARGET
//   VERDANIX_SHIM_SWAP_AS_FILE=1     either swap moves the file TARGET itself to the name
//   VERDANIX_SHIM_NO_DATA=NAME       a file opened as NAME reads like a device with no data
//                                    yet: a blocking read waits (for a minute), a
//                                    non-blocking one is refused with EAGAIN
//   VERDANIX_SHIM_PAUSE=NAME:MARKER  at the first write to a file opened as NAME, MARKER is
//                                    made, and the write waits until it is removed
//   VERDANIX_SHIM_LOG_OPENS=LOG      every open is logged to LOG as "ACCESS PATH"
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxTracked = 1024;
bool g_no_data[kMaxTracked];
bool g_pause[kMaxTracked];
bool g_swapped = false;
int g_opens_of_swapped = 0;
bool g_paused = false;

using OpenCall = int (*)(const char*, int, ...);
using ReadCall = ssize_t (*)(int, void*, size_t);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using FsyncCall = int (*)(int);

template <typename Call>
Call next(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

std::string last_part(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The NAME part of "NAME:REST" in the variable, and REST; false when unset or not for path.
bool setting_for(const char* variable, const char* path, std::string& rest) {
  const char* value = std::getenv(variable);
  if (value == nullptr) {
    return false;
  }
  const std::string text = value;
  const std::size_t colon = text.find(':');
  rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
  return text.substr(0, colon) == last_part(path);
}

// The name given to TARGET itself, or to a link to it.
void swap(const char* path, const std::string& target) {
  g_swapped = true;
  const bool as_file = std::getenv("VERDANIX_SHIM_SWAP_AS_FILE") != nullptr;
  ::unlink(path);
  if ((as_file ? ::rename(target.c_str(), path) : ::symlink(target.c_str(), path)) != 0) {
    std::abort();
  }
}

void before_open(const char* path) {
  std::string target;
  if (!g_swapped && setting_for("VERDANIX_SHIM_SWAP", path, target)) {
    const char* nth = std::getenv("VERDANIX_SHIM_SWAP_OPEN");
    if (++g_opens_of_swapped >= (nth != nullptr ? std::atoi(nth) : 1)) {
      swap(path, target);
    }
  }
}

void after_open(const char* path, int flags, int fd) {
  if (const char* log = std::getenv("VERDANIX_SHIM_LOG_OPENS")) {
    if (FILE* out = std::fopen(log, "a")) {
      const int access = flags & O_ACCMODE;
      std::fprintf(out, "%s %s\n",
                   access == O_RDONLY   ? "read"
                   : access == O_WRONLY ? "write"
                                        : "read-write",
                   path);
      std::fclose(out);
    }
  }
  if (fd < 0 || fd >= kMaxTracked) {
    return;
  }
  std::string ignored;
  g_no_data[fd] = setting_for("VERDANIX_SHIM_NO_DATA", path, ignored);
  g_pause[fd] = setting_for("VERDANIX_SHIM_PAUSE", path, ignored);
}

int open_with(const char* name, int directory, const char* path, int flags, mode_t mode) {
  before_open(path);
  int fd = -1;
  if (directory == -1) {
    fd = next<OpenCall>(name)(path, flags, mode);
  } else {
    using OpenAtCall = int (*)(int, const char*, int, ...);
    fd = next<OpenAtCall>(name)(directory, path, flags, mode);
  }
  const int error = errno;
  after_open(path, flags, fd);
  errno = error;
  return fd;
}

mode_t mode_argument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

void wait_for_marker_removal(const char* marker) {
  if (FILE* made = std::fopen(marker, "w")) {
    std::fclose(made);
  }
  for (int waited = 0; waited < 6000 && ::access(marker, F_OK) == 0; ++waited) {
    ::usleep(10000);
  }
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_with("open", -1, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_with("open64", -1, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_with("openat", directory, path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size) {
  if (fd >= 0 && fd < kMaxTracked && g_no_data[fd]) {
    if ((::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0) {
      ::sleep(60);
    }
    errno = EAGAIN;
    return -1;
  }
  return next<ReadCall>("read")(fd, buffer, size);
}

int fsync(int fd) {
  const char* value = std::getenv("VERDANIX_SHIM_SWAP_FSYNC");
  const char* colon = value ? std::strchr(value, ':') : nullptr;
  if (colon != nullptr && !g_swapped) {
    swap(std::string(value, colon).c_str(), colon + 1);
  }
  return next<FsyncCall>("fsync")(fd);
}

ssize_t write(int fd, const void* bytes, size_t size) {
  if (fd >= 0 && fd < kMaxTracked && g_pause[fd] && !g_paused) {
    g_paused = true;
    const char* value = std::getenv("VERDANIX_SHIM_PAUSE");
    const char* colon = value ? std::strchr(value, ':') : nullptr;
    if (colon != nullptr) {
      wait_for_marker_removal(colon + 1);
    }
  }
  return next<WriteCall>("write")(fd, bytes, size);
}

}  // extern "C"
