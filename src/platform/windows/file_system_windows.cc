#include "platform/windows/file_system_windows.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/failure.h"
#include "platform/windows/text_windows.h"

namespace verdanix {
namespace {

struct ErrorNumber {
  DWORD error;
  FsStatus number;
};

// What each system refusal stands for; a code not listed is an access refusal.
constexpr ErrorNumber kErrorNumbers[] = {
    {ERROR_FILE_NOT_FOUND, failure::kPathNotFound},
    {ERROR_PATH_NOT_FOUND, failure::kPathNotFound},
    {ERROR_FILENAME_EXCED_RANGE, failure::kPathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, failure::kTooManyFiles},
    {ERROR_ACCESS_DENIED, failure::kAccessDenied},
    {ERROR_INVALID_DRIVE, failure::kDeviceUnavailable},
    {ERROR_BAD_UNIT, failure::kDeviceUnavailable},
    {ERROR_WRITE_PROTECT, failure::kWriteProtected},
    {ERROR_SHARING_VIOLATION, failure::kWriteProtected},
    {ERROR_LOCK_VIOLATION, failure::kWriteProtected},
    {ERROR_NOT_READY, failure::kNotReady},
    {ERROR_NO_MEDIA_IN_DRIVE, failure::kNotReady},
    {ERROR_CRC, failure::kDataError},
    {ERROR_SEEK, failure::kDataError},
    {ERROR_NOT_DOS_DISK, failure::kDataError},
    {ERROR_SECTOR_NOT_FOUND, failure::kDataError},
    {ERROR_READ_FAULT, failure::kDataError},
    {ERROR_WRITE_FAULT, failure::kDataError},
    {ERROR_GEN_FAILURE, failure::kDeviceFailure},
    {ERROR_INVALID_HANDLE, failure::kMisuse},
    {ERROR_INVALID_ACCESS, failure::kMisuse},
    {ERROR_INVALID_DATA, failure::kMisuse},
    {ERROR_DISK_FULL, failure::kDiskFull},
    {ERROR_HANDLE_DISK_FULL, failure::kDiskFull},
    {ERROR_NOT_ENOUGH_MEMORY, failure::kOutOfMemory},
    {ERROR_OUTOFMEMORY, failure::kOutOfMemory},
};

FsStatus status_now() {
  return status_from_windows_error(GetLastError());
}

// Kernel handles fit in 32 bits and may be truncated and sign-extended again: the system
// keeps them so for 32-bit processes.
FileSystem::Handle to_handle(HANDLE handle) {
  return static_cast<FileSystem::Handle>(reinterpret_cast<std::intptr_t>(handle));
}

HANDLE from_handle(FileSystem::Handle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

// A name holding a NUL byte names no file: the system would cut it short at the NUL.
bool names_no_file(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

// A drive letter with nothing behind it is an invalid drive, whatever the call would say.
FsStatus drive_status(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') {
    return kFsOk;
  }
  const wchar_t root[] = {code_page_unit(static_cast<std::uint8_t>(path[0])), L':', L'\\', 0};
  return GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR ? failure::kDeviceUnavailable : kFsOk;
}

// Checks every call on a name makes first; kFsOk when the system may be asked.
FsStatus name_status(const std::string& path) {
  return names_no_file(path) ? failure::kPathNotFound : drive_status(path);
}

std::optional<std::string> listed_name(const WIN32_FIND_DATAW& entry) {
  if (std::optional<std::string> name = code_page_text(entry.cFileName)) {
    return name;
  }
  if (entry.cAlternateFileName[0] != 0) {
    return code_page_text(entry.cAlternateFileName);
  }
  return std::nullopt;  // a name the program could not hand back to the system
}

constexpr DWORD kHiddenOrSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

DWORD desired_access(Access access) {
  switch (access) {
    case Access::read_write:
      return GENERIC_READ | GENERIC_WRITE;
    case Access::write_only:
      return GENERIC_WRITE;
    case Access::read_only:
      break;
  }
  return GENERIC_READ;
}

// Only a file on a disk is ever used: a device name (CON, NUL, COM1, ...) is refused.
FsStatus keep_disk_file(HANDLE opened, FileSystem::Handle& handle) {
  if (GetFileType(opened) != FILE_TYPE_DISK) {
    CloseHandle(opened);
    return failure::kAccessDenied;
  }
  handle = to_handle(opened);
  return kFsOk;
}

}  // namespace

FsStatus status_from_windows_error(DWORD error) {
  for (const ErrorNumber& entry : kErrorNumbers) {
    if (entry.error == error) {
      return entry.number;
    }
  }
  return failure::kAccessDenied;
}

FsStatus WindowsFileSystem::list_directory(const std::string& path,
                                           std::vector<std::string>& names) {
  if (const FsStatus status = name_status(path); status != kFsOk) {
    return status;
  }
  std::wstring pattern = wide_path(path);
  if (!pattern.empty() && pattern.back() != L'\\') {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
  names.clear();
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();  // a drive's empty root has no entry at all
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES
               ? kFsOk
               : status_from_windows_error(error);
  }
  do {
    std::optional<std::string> name = listed_name(entry);
    if (name && *name != "." && *name != "..") {
      names.push_back(std::move(*name));
    }
  } while (FindNextFileW(search, &entry));
  const DWORD error = GetLastError();
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? kFsOk : status_from_windows_error(error);
}

FsStatus WindowsFileSystem::inspect(const std::string& path, EntryInfo& info) {
  info = EntryInfo{};
  if (names_no_file(path)) {
    return kFsOk;
  }
  if (const FsStatus status = drive_status(path); status != kFsOk) {
    return status;
  }
  const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Missing, or a name no file can have: nothing it could lead to.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_INVALID_NAME ? kFsOk : status_now();
  }
  info.kind = (attributes & kHiddenOrSystem) != 0            ? EntryKind::other
              : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::directory
              : (attributes & FILE_ATTRIBUTE_DEVICE) != 0    ? EntryKind::other
                                                             : EntryKind::regular;
  info.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return kFsOk;
}

FsStatus WindowsFileSystem::open_existing(const std::string& path, Access access, Handle& handle) {
  if (const FsStatus status = name_status(path); status != kFsOk) {
    return status;
  }
  const std::wstring name = wide_path(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return status_now();
  }
  const bool writing = access != Access::read_only;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      (writing && (attributes & FILE_ATTRIBUTE_READONLY) != 0)) {
    return failure::kAccessDenied;
  }
  const HANDLE opened =
      CreateFileW(name.c_str(), desired_access(access), FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return status_now();
  }
  return keep_disk_file(opened, handle);
}

// CREATE_ALWAYS is the PC's create: cut to length 0, ordinary attributes, and refused for
// a read-only, hidden or system file and for a directory.
FsStatus WindowsFileSystem::create_or_truncate(const std::string& path, Handle& handle) {
  if (const FsStatus status = name_status(path); status != kFsOk) {
    return status;
  }
  const HANDLE opened = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return status_now();
  }
  return keep_disk_file(opened, handle);
}

FsStatus WindowsFileSystem::read(Handle handle, std::uint8_t* buffer, std::size_t size,
                                 std::size_t& received) {
  received = 0;
  DWORD count = 0;
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  if (!ReadFile(from_handle(handle), buffer, asked, &count, nullptr)) {
    return GetLastError() == ERROR_HANDLE_EOF ? kFsOk : status_now();
  }
  received = count;
  return kFsOk;
}

FsStatus WindowsFileSystem::write(Handle handle, const std::uint8_t* bytes, std::size_t size,
                                  std::size_t& accepted) {
  DWORD count = 0;
  const DWORD offered = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  const BOOL written = WriteFile(from_handle(handle), bytes, offered, &count, nullptr);
  accepted = count;  // fewer than offered: the caller decides
  return written ? kFsOk : status_now();
}

FsStatus WindowsFileSystem::read_at(Handle handle, std::uint64_t offset, std::uint8_t* buffer,
                                    std::size_t size, std::size_t& received) {
  received = 0;
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  if (!ReadFile(from_handle(handle), buffer, asked, &count, &place)) {
    return GetLastError() == ERROR_HANDLE_EOF ? kFsOk : status_now();
  }
  received = count;
  return kFsOk;
}

FsStatus WindowsFileSystem::size(Handle handle, std::uint64_t& bytes) {
  bytes = 0;
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(from_handle(handle), &length)) {
    return status_now();
  }
  bytes = static_cast<std::uint64_t>(length.QuadPart);
  return kFsOk;
}

FsStatus WindowsFileSystem::close(Handle handle) {
  return CloseHandle(from_handle(handle)) ? kFsOk : status_now();
}

FsStatus WindowsFileSystem::identity(Handle handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(from_handle(handle), &information)) {
    return status_now();
  }
  identity = FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  return kFsOk;
}

FsStatus WindowsFileSystem::identity(const std::string& path, FileIdentity& identity) {
  if (const FsStatus status = name_status(path); status != kFsOk) {
    return status;
  }
  // No access asked: only the file's information is read, and nothing is locked.
  const HANDLE opened = CreateFileW(wide_path(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return status_now();
  }
  const FsStatus status = this->identity(to_handle(opened), identity);
  CloseHandle(opened);
  return status;
}

}  // namespace verdanix
