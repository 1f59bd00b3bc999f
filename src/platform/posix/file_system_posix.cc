#include "platform/posix/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <random>
#include <string_view>

#include "common/failure.h"
#include "platform/posix/temporary_files.h"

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

int stat_path(const std::string& path, struct stat& info) {
  return again_on_eintr([&] { return ::stat(path.c_str(), &info); });
}

int lstat_path(const std::string& path, struct stat& info) {
  return again_on_eintr([&] { return ::lstat(path.c_str(), &info); });
}

// Every open is non-blocking, so that nothing can make the open itself wait.
int open_path(const std::string& path, int flags, mode_t mode = 0) {
  return again_on_eintr(
      [&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode); });
}

bool owner_may_write(const struct stat& info) {
  return (info.st_mode & S_IWUSR) != 0;
}

FileIdentity identity_of(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

// Closes a handle that failed a check, keeping the check's status.
FsStatus drop(int fd, FsStatus status) {
  ::close(fd);
  return status;
}

// The listing is written like any ordinary file once its open can no longer hang.
FsStatus clear_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return status_now();
  }
  return kFsOk;
}

// A link of the user's own or of root's is followed, no other: in a folder someone else
// owns or may write, that user could otherwise aim the write at any file the user may
// write. (Linux's protected_symlinks rule guards sticky folders only.)
bool may_follow(const struct stat& link) {
  return link.st_uid == ::geteuid() || link.st_uid == 0;
}

// One try at opening the listing name as it stands; `again` when it changed under the try.
struct ListingOpen {
  FsStatus status = kFsOk;
  int fd = -1;
  bool created = false;
  bool again = false;
};

ListingOpen refused(FsStatus status) {
  return ListingOpen{status};
}

ListingOpen opened_or_again(int fd, bool created = false) {
  if (fd != -1) {
    return ListingOpen{kFsOk, fd, created};
  }
  // Made by someone else, or gone or turned into a link, since it was looked at.
  if (created ? errno == EEXIST : errno == ENOENT || errno == ELOOP) {
    return ListingOpen{kFsOk, -1, false, true};
  }
  return refused(status_now());
}

// O_EXCL never follows a link, so nothing is ever created through one.
ListingOpen create_exclusively(const std::string& path) {
  return opened_or_again(open_path(path, O_WRONLY | O_CREAT | O_EXCL, 0666), true);
}

ListingOpen open_through_link(const std::string& path, const struct stat& link) {
  if (!may_follow(link)) {
    return refused(failure::kAccessDenied);
  }
  struct stat target;
  if (stat_path(path, target) == -1) {
    return refused(errno == ENOENT ? failure::kAccessDenied : status_now());  // dangling
  }
  if (!S_ISREG(target.st_mode)) {
    return refused(failure::kAccessDenied);
  }
  return opened_or_again(open_path(path, O_WRONLY));
}

// Looked at before opening only so that no device, FIFO or socket is ever opened; every
// decision is taken again on what was opened.
ListingOpen try_open_listing(const std::string& path) {
  struct stat entry;
  if (lstat_path(path, entry) == -1) {
    return errno == ENOENT ? create_exclusively(path) : refused(status_now());
  }
  if (S_ISLNK(entry.st_mode)) {
    return open_through_link(path, entry);
  }
  if (!S_ISREG(entry.st_mode)) {
    return refused(failure::kAccessDenied);
  }
  return opened_or_again(open_path(path, O_WRONLY | O_NOFOLLOW));
}

// Only a regular file, one its owner may write unless just created, never the protected
// one; then locked, before a byte of it is changed.
FsStatus check_listing(int fd, bool created, const FileIdentity& protect) {
  struct stat opened;
  if (::fstat(fd, &opened) == -1) {
    return status_now();
  }
  if (!S_ISREG(opened.st_mode) || (!created && !owner_may_write(opened)) ||
      identity_of(opened) == protect) {
    return failure::kAccessDenied;
  }
  if (again_on_eintr([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == -1) {
    return status_now();  // held by another run: EWOULDBLOCK
  }
  return clear_nonblocking(fd);
}

// A name that keeps appearing and vanishing is given up after this many tries.
constexpr int kListingOpenTries = 8;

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

FsStatus PosixFileSystem::open_for_reading(const std::string& path, Handle& handle) {
  // Looked at before opening so that no device, FIFO or socket is ever opened.
  struct stat status;
  if (stat_path(path, status) == -1) {
    return status_now();
  }
  if (!S_ISREG(status.st_mode)) {
    return failure::kAccessDenied;
  }
  const int fd = open_path(path, O_RDONLY);
  if (fd == -1) {
    return status_now();
  }
  // The name may have been replaced in between: check what was really opened. It stays
  // non-blocking, so a file whose read would wait is refused instead.
  if (::fstat(fd, &status) == -1) {
    return drop(fd, status_now());
  }
  if (!S_ISREG(status.st_mode)) {
    return drop(fd, failure::kAccessDenied);
  }
  handle = fd;
  return kFsOk;
}

FsStatus PosixFileSystem::open_for_replacing(const std::string& path, const FileIdentity& protect,
                                             Handle& handle) {
  for (int tries = 0; tries < kListingOpenTries; ++tries) {
    const ListingOpen open = try_open_listing(path);
    if (open.again) {
      continue;
    }
    if (open.status != kFsOk) {
      return open.status;
    }
    const FsStatus checked = check_listing(open.fd, open.created, protect);
    if (checked != kFsOk) {
      return drop(open.fd, checked);
    }
    handle = open.fd;
    return kFsOk;
  }
  return failure::kAccessDenied;
}

FsStatus PosixFileSystem::cut_to_empty(Handle handle) {
  return again_on_eintr([&] { return ::ftruncate(handle, 0); }) == -1 ? status_now() : kFsOk;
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
  identity = identity_of(status);
  return kFsOk;
}

FsStatus PosixFileSystem::inspect_name(const std::string& path, NameInfo& info) {
  info = NameInfo{};
  struct stat entry;
  if (lstat_path(path, entry) == -1) {
    return errno == ENOENT ? kFsOk : status_now();
  }
  info.kind = S_ISREG(entry.st_mode)   ? NameKind::file
              : S_ISLNK(entry.st_mode) ? NameKind::link
              : S_ISDIR(entry.st_mode) ? NameKind::directory
                                       : NameKind::other;
  info.identity = identity_of(entry);
  info.writable = owner_may_write(entry) && ::access(path.c_str(), W_OK) == 0;
  return kFsOk;
}

namespace {

// Hidden, and unlike any name this program gives an output.
std::string temporary_name(std::uint64_t number) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string name = ".verdanix-";
  for (int i = 0; i < 12; ++i, number >>= 5) {
    name.push_back(kDigits[number & 31]);
  }
  return name + ".tmp";
}

constexpr int kTemporaryNameTries = 64;

}  // namespace

FsStatus PosixFileSystem::create_temporary(const std::string& directory, Handle& handle,
                                           std::string& path) {
  static std::mt19937_64 numbers{std::random_device{}()};
  const std::string folder =
      directory.empty() ? "" : directory + (directory.back() == '/' ? "" : "/");
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    path = folder + temporary_name(numbers());
    const CleanupSignalsHeld held;
    // A file made here and now can be nothing that blocks: opened without O_NONBLOCK.
    const int fd = again_on_eintr([&] {
      return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                    0666);
    });
    if (fd == -1) {
      if (errno == EEXIST) {
        continue;
      }
      return status_now();
    }
    if (!record_temporary(path)) {
      ::unlink(path.c_str());
      return drop(fd, failure::kPathNotFound);
    }
    handle = fd;
    return kFsOk;
  }
  return failure::kAccessDenied;
}

FsStatus PosixFileSystem::flush(Handle handle) {
  return again_on_eintr([&] { return ::fsync(handle); }) == -1 ? status_now() : kFsOk;
}

FsStatus PosixFileSystem::rename_temporary(const std::string& temporary, const std::string& path) {
  const CleanupSignalsHeld held;
  // rename(2) replaces a link itself and refuses to put a file over a folder.
  if (::rename(temporary.c_str(), path.c_str()) == -1) {
    return status_now();
  }
  forget_temporary();
  return kFsOk;
}

FsStatus PosixFileSystem::remove_temporary(const std::string& temporary) {
  const CleanupSignalsHeld held;
  const int removed = ::unlink(temporary.c_str());
  forget_temporary();
  return removed == -1 ? status_now() : kFsOk;
}

FsStatus PosixFileSystem::make_directory(const std::string& path) {
  if (again_on_eintr([&] { return ::mkdir(path.c_str(), 0777); }) == 0) {
    return kFsOk;
  }
  struct stat entry;
  if (errno == EEXIST && stat_path(path, entry) == 0 && S_ISDIR(entry.st_mode)) {
    return kFsOk;
  }
  return status_now();
}

namespace {

FsStatus write_whole(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count =
        again_on_eintr([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
    if (count == -1) {
      return status_now();
    }
    if (count == 0) {
      return failure::kDiskFull;
    }
    done += static_cast<std::size_t>(count);
  }
  return kFsOk;
}

// linkat(2) gives the unnamed file its name; it never replaces an entry, and a failure
// before it leaves nothing behind, as the file's last handle closes.
FsStatus name_unnamed_file(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return kFsOk;
  }
  if (errno == EEXIST) {
    return kFsNameTaken;
  }
  // No /proc to reach the file by: the caller goes the other way.
  struct stat proc;
  return ::stat("/proc/self/fd", &proc) == -1 ? kFsNotOffered : status_now();
}

}  // namespace

FsStatus PosixFileSystem::write_new_file(const std::string& path, std::string_view bytes,
                                         FileIdentity& identity) {
#ifdef O_TMPFILE
  const std::size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  // A file made here and now can be nothing that blocks: opened without O_NONBLOCK.
  const int fd = again_on_eintr(
      [&] { return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
  if (fd == -1) {
    // Kernels and file systems without unnamed files refuse in one of these ways.
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? kFsNotOffered : status_now();
  }
  FsStatus status = write_whole(fd, bytes);
  if (status == kFsOk) {
    status = this->identity(fd, identity);
  }
  if (status == kFsOk) {
    status = name_unnamed_file(fd, path);
  }
  const bool closed = ::close(fd) == 0;
  return status == kFsOk && !closed ? status_now() : status;
#else
  (void)path;
  (void)bytes;
  (void)identity;
  return kFsNotOffered;
#endif
}

}  // namespace verdanix

namespace verdanix {
namespace {

std::string scratch_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// Where the system has no file without a name: one made under a name no entry has and
// unlinked at once, the signals held so that no signal leaves it behind.
int named_then_unlinked(const std::string& folder) {
  std::string name = folder + (folder.back() == '/' ? "" : "/") + ".verdanix-scratch-XXXXXX";
  const CleanupSignalsHeld held;
  const int fd = ::mkstemp(name.data());
  if (fd != -1) {
    ::unlink(name.c_str());
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return fd;
}

}  // namespace

FsStatus PosixFileSystem::open_scratch(Handle& handle) {
  const std::string folder = scratch_folder();
  int fd = -1;
#ifdef O_TMPFILE
  fd = again_on_eintr(
      [&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_NOCTTY | O_CLOEXEC, 0600); });
#endif
  if (fd == -1) {
    fd = named_then_unlinked(folder);
  }
  if (fd == -1) {
    return status_now();
  }
  handle = fd;
  return kFsOk;
}

}  // namespace verdanix
