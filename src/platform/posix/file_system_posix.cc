#include "platform/posix/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string_view>

#include "common/failure.h"

namespace verdanix {
namespace {

struct ErrnoNumber {
  int error;
  FsStatus number;
};

// What each system refusal stands for; a code not listed is an access refusal.
constexpr ErrnoNumber kErrnoNumbers[] = {
    {ENOENT, failure::kPathNotFound},
    {ENOTDIR, failure::kPathNotFound},
    {ELOOP, failure::kPathNotFound},
    {ENAMETOOLONG, failure::kPathNotFound},
    {EMFILE, failure::kTooManyFiles},
    {ENFILE, failure::kTooManyFiles},
    {EACCES, failure::kAccessDenied},
    {EPERM, failure::kAccessDenied},
    {EISDIR, failure::kAccessDenied},
    {EEXIST, failure::kAccessDenied},
    {EROFS, failure::kWriteProtected},
    {ETXTBSY, failure::kWriteProtected},
    {EAGAIN, failure::kWriteProtected},  // a lock
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, failure::kWriteProtected},
#endif
#ifdef ENOMEDIUM
    {ENOMEDIUM, failure::kNotReady},
#endif
    {EIO, failure::kDataError},
    {ENXIO, failure::kDeviceUnavailable},
    {ENODEV, failure::kDeviceUnavailable},
    {EBADF, failure::kMisuse},
    {EINVAL, failure::kMisuse},
    {EFAULT, failure::kMisuse},
    {ENOSPC, failure::kDiskFull},
#ifdef EDQUOT
    {EDQUOT, failure::kDiskFull},
#endif
    {EFBIG, failure::kDiskFull},
    {ENOMEM, failure::kOutOfMemory},
};

FsStatus status_now() {
  return status_from_errno(errno);
}

// Makes a system call again for as long as a signal interrupts it.
template <typename Call>
auto again_on_eintr(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// A name holding a NUL byte names no file; handing it on would cut it short at the NUL.
bool names_no_file(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

int stat_path(const std::string& path, struct stat& info) {
  return again_on_eintr([&] { return ::stat(path.c_str(), &info); });
}

bool owner_may_write(const struct stat& info) {
  return (info.st_mode & S_IWUSR) != 0;
}

// Closes a handle that failed a check, keeping the check's status.
FsStatus drop(int fd, FsStatus status) {
  ::close(fd);
  return status;
}

// Opened with O_NONBLOCK so that nothing can hang the open; cleared for the real work.
FsStatus clear_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return drop(fd, status_now());
  }
  return kFsOk;
}

int access_flags(Access access) {
  switch (access) {
    case Access::read_write:
      return O_RDWR;
    case Access::write_only:
      return O_WRONLY;
    case Access::read_only:
      break;
  }
  return O_RDONLY;
}

}  // namespace

FsStatus status_from_errno(int error) {
  for (const ErrnoNumber& entry : kErrnoNumbers) {
    if (entry.error == error) {
      return entry.number;
    }
  }
  return failure::kAccessDenied;
}

FsStatus PosixFileSystem::list_directory(const std::string& path, std::vector<std::string>& names) {
  if (names_no_file(path)) {
    return failure::kPathNotFound;
  }
  DIR* directory = nullptr;
  do {
    directory = ::opendir(path.c_str());
  } while (directory == nullptr && errno == EINTR);
  if (directory == nullptr) {
    return status_now();
  }
  names.clear();
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  const int error = errno;
  ::closedir(directory);
  return error == 0 ? kFsOk : status_from_errno(error);
}

FsStatus PosixFileSystem::inspect(const std::string& path, EntryInfo& info) {
  info = EntryInfo{};
  if (names_no_file(path)) {
    return kFsOk;
  }
  struct stat status;
  if (stat_path(path, status) == -1) {
    // Missing, a dangling link or a loop of links: nothing a name could lead to.
    return errno == ENOENT || errno == ELOOP ? kFsOk : status_now();
  }
  info.kind = S_ISREG(status.st_mode)   ? EntryKind::regular
              : S_ISDIR(status.st_mode) ? EntryKind::directory
                                        : EntryKind::other;
  info.read_only = !owner_may_write(status);
  return kFsOk;
}

FsStatus PosixFileSystem::open_existing(const std::string& path, Access access, Handle& handle) {
  if (names_no_file(path)) {
    return failure::kPathNotFound;
  }
  const bool writing = access != Access::read_only;
  // Looked at before opening so that no device, FIFO or socket is ever opened.
  struct stat status;
  if (stat_path(path, status) == -1) {
    return status_now();
  }
  if (!S_ISREG(status.st_mode) || (writing && !owner_may_write(status))) {
    return failure::kAccessDenied;
  }
  const int fd = again_on_eintr([&] {
    return ::open(path.c_str(), access_flags(access) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (fd == -1) {
    return status_now();
  }
  // The name may have been replaced in between: check what was really opened.
  if (::fstat(fd, &status) == -1) {
    return drop(fd, status_now());
  }
  if (!S_ISREG(status.st_mode) || (writing && !owner_may_write(status))) {
    return drop(fd, failure::kAccessDenied);
  }
  const FsStatus cleared = clear_nonblocking(fd);
  if (cleared == kFsOk) {
    handle = fd;
  }
  return cleared;
}

FsStatus PosixFileSystem::create_or_truncate(const std::string& path, Handle& handle) {
  if (names_no_file(path)) {
    return failure::kPathNotFound;
  }
  // An existing target is replaced only when it is a regular file its owner may write;
  // it is cut to length 0 only after the opened file has been checked.
  struct stat status;
  if (stat_path(path, status) == 0) {
    if (!S_ISREG(status.st_mode) || !owner_may_write(status)) {
      return failure::kAccessDenied;
    }
  } else if (errno != ENOENT) {
    return status_now();
  }
  const int fd = again_on_eintr([&] {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  });
  if (fd == -1) {
    return status_now();
  }
  if (::fstat(fd, &status) == -1) {
    return drop(fd, status_now());
  }
  if (!S_ISREG(status.st_mode)) {
    return drop(fd, failure::kAccessDenied);
  }
  if (again_on_eintr([&] { return ::ftruncate(fd, 0); }) == -1) {
    return drop(fd, status_now());
  }
  const FsStatus cleared = clear_nonblocking(fd);
  if (cleared == kFsOk) {
    handle = fd;
  }
  return cleared;
}

FsStatus PosixFileSystem::read(Handle handle, std::uint8_t* buffer, std::size_t size,
                               std::size_t& received) {
  received = 0;
  const ssize_t count = again_on_eintr([&] { return ::read(handle, buffer, size); });
  if (count == -1) {
    return status_now();
  }
  received = static_cast<std::size_t>(count);
  return kFsOk;
}

FsStatus PosixFileSystem::write(Handle handle, const std::uint8_t* bytes, std::size_t size,
                                std::size_t& accepted) {
  accepted = 0;
  const ssize_t count = again_on_eintr([&] { return ::write(handle, bytes, size); });
  if (count == -1) {
    return status_now();
  }
  accepted = static_cast<std::size_t>(count);  // fewer than offered: the caller decides
  return kFsOk;
}

FsStatus PosixFileSystem::read_at(Handle handle, std::uint64_t offset, std::uint8_t* buffer,
                                  std::size_t size, std::size_t& received) {
  received = 0;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return kFsOk;  // past any end a file can have
  }
  const ssize_t count =
      again_on_eintr([&] { return ::pread(handle, buffer, size, static_cast<off_t>(offset)); });
  if (count == -1) {
    return status_now();
  }
  received = static_cast<std::size_t>(count);
  return kFsOk;
}

FsStatus PosixFileSystem::size(Handle handle, std::uint64_t& bytes) {
  bytes = 0;
  struct stat status;
  if (::fstat(handle, &status) == -1) {
    return status_now();
  }
  bytes = static_cast<std::uint64_t>(status.st_size);
  return kFsOk;
}

FsStatus PosixFileSystem::close(Handle handle) {
  // Never made again on EINTR: the descriptor is released either way, and a second close
  // could hit a descriptor opened since.
  return ::close(handle) == 0 ? kFsOk : status_now();
}

FsStatus PosixFileSystem::identity(Handle handle, FileIdentity& identity) {
  struct stat status;
  if (::fstat(handle, &status) == -1) {
    return status_now();
  }
  identity = FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                          static_cast<std::uint64_t>(status.st_ino)};
  return kFsOk;
}

FsStatus PosixFileSystem::identity(const std::string& path, FileIdentity& identity) {
  if (names_no_file(path)) {
    return failure::kPathNotFound;
  }
  struct stat status;
  if (stat_path(path, status) == -1) {
    return status_now();
  }
  identity = FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                          static_cast<std::uint64_t>(status.st_ino)};
  return kFsOk;
}

}  // namespace verdanix
