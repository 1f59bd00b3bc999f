#include "platform/posix/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <random>
#include <string_view>
#include <utility>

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

// A descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ != -1) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

#ifdef O_PATH
// A folder on the way is only passed through: the right to search it is enough.
constexpr int kFolderAccess = O_PATH;
#else
constexpr int kFolderAccess = O_RDONLY;
#endif
// Never a link: one found is looked at first, and followed only when it may be.
constexpr int kFolderOpen = kFolderAccess | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Links followed on the way to one name before it is given up, as the system gives up.
constexpr int kMostLinks = 40;

int open_folder_at(int folder, const char* name) {
  return again_on_eintr([&] { return ::openat(folder, name, kFolderOpen); });
}

// The text of the link `name` in `folder`, which `link` describes; false when it is gone
// or replaced since (a link's text never changes, only the link itself).
bool read_link(int folder, const std::string& name, const struct stat& link, std::string& text) {
  // Some file systems give a link no size: room for the longest path then.
  constexpr std::size_t kLongestLink = 4096;
  text.assign(std::max(static_cast<std::size_t>(link.st_size), kLongestLink) + 1, '\0');
  const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
  struct stat again;
  if (length < 0 || static_cast<std::size_t>(length) >= text.size() ||
      ::fstatat(folder, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == -1 ||
      identity_of(again) != identity_of(link) || again.st_uid != link.st_uid) {
    return false;
  }
  text.resize(static_cast<std::size_t>(length));
  return true;
}

FsStatus walk_folder(int from, std::string_view path, int& links_left, Descriptor& folder);

// The folder that the link `name` in `folder` leads to, when the link may be followed; a
// name that is no link and no folder is path not found.
FsStatus follow_folder_link(int folder, const std::string& name, int& links_left,
                            Descriptor& reached) {
  struct stat link;
  if (::fstatat(folder, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == -1) {
    return status_now();
  }
  if (!S_ISLNK(link.st_mode)) {
    return failure::kPathNotFound;
  }
  if (!may_follow(link)) {
    return kFsForeignLink;
  }
  std::string target;
  if (--links_left < 0 || !read_link(folder, name, link, target)) {
    return failure::kPathNotFound;
  }
  return walk_folder(folder, target, links_left, reached);
}

// The folder `path` names, from the folder `from` (or from the root), one part at a time,
// so that no link on the way is followed that someone else could have planted.
FsStatus walk_folder(int from, std::string_view path, int& links_left, Descriptor& folder) {
  Descriptor at(open_folder_at(from, !path.empty() && path.front() == '/' ? "/" : "."));
  if (at.get() == -1) {
    return status_now();
  }
  for (std::size_t start = 0; start < path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string part(path.substr(start, end - start));
    start = end + 1;
    if (part.empty() || part == ".") {
      continue;
    }
    Descriptor next(open_folder_at(at.get(), part.c_str()));
    if (next.get() == -1) {
      if (errno != ELOOP && errno != ENOTDIR) {
        return status_now();
      }
      if (const FsStatus followed = follow_folder_link(at.get(), part, links_left, next);
          followed != kFsOk) {
        return followed;
      }
    }
    at = std::move(next);
  }
  folder = std::move(at);
  return kFsOk;
}

FsStatus walk_folder(const std::string& path, Descriptor& folder) {
  int links_left = kMostLinks;
  return walk_folder(AT_FDCWD, path.empty() ? "." : path, links_left, folder);
}

// The folder the last part of `path` stands in, walked as above, and that last part.
FsStatus place_of(const std::string& path, Descriptor& folder, std::string& name) {
  const std::size_t slash = path.find_last_of('/');
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) {
    name = ".";
  }
  return walk_folder(slash == std::string::npos ? "." : path.substr(0, slash + 1), folder);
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
  Descriptor at;
  if (const FsStatus reached = walk_folder(directory, at); reached != kFsOk) {
    return reached;
  }
  const std::string folder =
      directory.empty() ? "" : directory + (directory.back() == '/' ? "" : "/");
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    const std::string name = temporary_name(numbers());
    path = folder + name;
    const CleanupSignalsHeld held;
    // A file made here and now can be nothing that blocks: opened without O_NONBLOCK.
    const int fd = again_on_eintr([&] {
      return ::openat(at.get(), name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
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

namespace {

// Whether `name` in `folder` is the very file `expected`, the name itself not followed.
FsStatus is_file_there(int folder, const std::string& name, const FileIdentity& expected) {
  struct stat there;
  if (::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == -1) {
    return errno == ENOENT ? kFsNameMoved : status_now();
  }
  return S_ISREG(there.st_mode) && identity_of(there) == expected ? kFsOk : kFsNameMoved;
}

// Renames `temporary` to `path`, both reached through folders walked safely; with
// `expected`, only while the name is still that very file.
FsStatus rename_within(const std::string& temporary, const std::string& path,
                       const FileIdentity* expected) {
  Descriptor from;
  Descriptor to;
  std::string from_name;
  std::string to_name;
  if (const FsStatus reached = place_of(temporary, from, from_name); reached != kFsOk) {
    return reached;
  }
  if (const FsStatus reached = place_of(path, to, to_name); reached != kFsOk) {
    return reached;
  }
  const CleanupSignalsHeld held;
  if (expected != nullptr) {
    if (const FsStatus still = is_file_there(to.get(), to_name, *expected); still != kFsOk) {
      return still;
    }
  }
  // rename(2) replaces a link itself and refuses to put a file over a folder.
  if (::renameat(from.get(), from_name.c_str(), to.get(), to_name.c_str()) == -1) {
    return status_now();
  }
  forget_temporary();
  return kFsOk;
}

}  // namespace

FsStatus PosixFileSystem::names_file(const std::string& path, const FileIdentity& expected) {
  Descriptor folder;
  std::string name;
  const FsStatus reached = place_of(path, folder, name);
  return reached == kFsOk ? is_file_there(folder.get(), name, expected) : reached;
}

FsStatus PosixFileSystem::rename_temporary(const std::string& temporary, const std::string& path) {
  return rename_within(temporary, path, nullptr);
}

FsStatus PosixFileSystem::rename_temporary_over(const std::string& temporary,
                                                const std::string& path,
                                                const FileIdentity& expected) {
  return rename_within(temporary, path, &expected);
}

FsStatus PosixFileSystem::remove_temporary(const std::string& temporary) {
  Descriptor folder;
  std::string name;
  const FsStatus reached = place_of(temporary, folder, name);
  const CleanupSignalsHeld held;
  const int removed = reached == kFsOk ? ::unlinkat(folder.get(), name.c_str(), 0) : -1;
  forget_temporary();
  return reached != kFsOk ? reached : removed == -1 ? status_now() : kFsOk;
}

FsStatus PosixFileSystem::make_directory(const std::string& path) {
  Descriptor parent;
  std::string name;
  if (const FsStatus reached = place_of(path, parent, name); reached != kFsOk) {
    return reached;
  }
  // There already (or made by someone else meanwhile): only a folder reached safely will do.
  Descriptor made;
  int links_left = kMostLinks;
  const FsStatus there = walk_folder(parent.get(), name, links_left, made);
  if (there != failure::kPathNotFound) {
    return there;
  }
  if (again_on_eintr([&] { return ::mkdirat(parent.get(), name.c_str(), 0777); }) == -1 &&
      errno != EEXIST) {
    return status_now();
  }
  links_left = kMostLinks;
  const FsStatus reached = walk_folder(parent.get(), name, links_left, made);
  return reached == failure::kPathNotFound ? failure::kAccessDenied : reached;
}

namespace {

// Writes all of `bytes` at the start of the file, cuts it there and sends it to the disk.
FsStatus write_over(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t count = again_on_eintr([&] {
      return ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    });
    if (count <= 0) {
      return count == 0 ? failure::kDiskFull : status_now();
    }
    done += static_cast<std::size_t>(count);
  }
  if (again_on_eintr([&] { return ::ftruncate(fd, static_cast<off_t>(bytes.size())); }) == -1 ||
      again_on_eintr([&] { return ::fsync(fd); }) == -1) {
    return status_now();
  }
  return kFsOk;
}

}  // namespace

FsStatus PosixFileSystem::facts(Handle handle, FileFacts& facts) {
  facts = FileFacts{};
  struct stat status;
  if (::fstat(handle, &status) == -1) {
    return status_now();
  }
  facts = FileFacts{identity_of(status), static_cast<std::uint32_t>(status.st_mode & 07777),
                    static_cast<std::uint32_t>(status.st_uid),
                    static_cast<std::uint32_t>(status.st_gid),
                    static_cast<std::uint64_t>(status.st_nlink)};
  return kFsOk;
}

FsStatus PosixFileSystem::give_facts_of(Handle file, Handle model) {
  struct stat wanted;
  struct stat made;
  if (::fstat(model, &wanted) == -1 || ::fstat(file, &made) == -1) {
    return status_now();
  }
  // The owner first: a change of owner clears the set-id bits the mode then gives back.
  if ((made.st_uid != wanted.st_uid || made.st_gid != wanted.st_gid) &&
      ::fchown(file, wanted.st_uid, wanted.st_gid) == -1) {
    return errno == EPERM || errno == EINVAL ? failure::kAccessDenied : status_now();
  }
  return ::fchmod(file, wanted.st_mode & 07777) == -1 ? status_now() : kFsOk;
}

FsStatus PosixFileSystem::overwrite(Handle handle, std::string_view bytes, std::string_view before,
                                    bool& restored) {
  const CleanupSignalsHeld held;
  const FsStatus status = write_over(handle, bytes);
  restored = status == kFsOk || write_over(handle, before) == kFsOk;
  return status;
}

FsStatus PosixFileSystem::follow_links(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0;; ++links) {
    struct stat entry;
    if (lstat_path(target, entry) == -1) {
      return errno == ENOENT ? kFsOk : status_now();
    }
    if (!S_ISLNK(entry.st_mode)) {
      return kFsOk;
    }
    if (!may_follow(entry)) {
      return kFsForeignLink;
    }
    const std::size_t slash = target.find_last_of('/');
    std::string text;
    if (links == kMostLinks || !read_link(AT_FDCWD, target, entry, text)) {
      return failure::kPathNotFound;
    }
    target = text.front() == '/' || slash == std::string::npos ? text
                                                               : target.substr(0, slash + 1) + text;
  }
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
FsStatus name_unnamed_file(int fd, int folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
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
  Descriptor folder;
  std::string name;
  if (const FsStatus reached = place_of(path, folder, name); reached != kFsOk) {
    return reached;
  }
  // A file made here and now can be nothing that blocks: opened without O_NONBLOCK.
  const int fd = again_on_eintr(
      [&] { return ::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
  if (fd == -1) {
    // Kernels and file systems without unnamed files refuse in one of these ways.
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? kFsNotOffered : status_now();
  }
  FsStatus status = write_whole(fd, bytes);
  if (status == kFsOk) {
    status = this->identity(fd, identity);
  }
  if (status == kFsOk) {
    status = name_unnamed_file(fd, folder.get(), name);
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
