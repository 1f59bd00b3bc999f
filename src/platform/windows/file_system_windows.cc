#include "platform/windows/file_system_windows.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <random>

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

// A drive letter with nothing behind it is an invalid drive, whatever the call would say.
FsStatus drive_status(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') {
    return kFsOk;
  }
  const wchar_t root[] = {code_page_unit(static_cast<std::uint8_t>(path[0])), L':', L'\\', 0};
  return GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR ? failure::kDeviceUnavailable : kFsOk;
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

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& information) {
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// What an open handle may be used for: only a file on a disk, never a device (CON, NUL,
// COM1, ...) or a directory; as the listing, one the PC's create would replace (not
// read-only, hidden or system) and never the protected file. kFsOk, or the refusal.
FsStatus check_opened(HANDLE opened, DWORD refused_attributes,
                      const FileIdentity* protect = nullptr) {
  if (GetFileType(opened) != FILE_TYPE_DISK) {
    return failure::kAccessDenied;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(opened, &information)) {
    return status_now();
  }
  if ((information.dwFileAttributes & refused_attributes) != 0 ||
      (protect != nullptr && identity_of(information) == *protect)) {
    return failure::kAccessDenied;
  }
  return kFsOk;
}

FsStatus keep_checked(HANDLE opened, FsStatus checked, FileSystem::Handle& handle) {
  if (checked != kFsOk) {
    CloseHandle(opened);
    return checked;
  }
  handle = to_handle(opened);
  return kFsOk;
}

constexpr DWORD kNeverReplaced = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The listing is shared for reading only: while it is open, no other run, and no other
// program, can open it for writing (a sharing violation, 70).
HANDLE open_listing(const std::wstring& name, DWORD disposition, DWORD flags) {
  return CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// A name that keeps appearing and vanishing is given up after this many tries.
constexpr int kListingOpenTries = 8;

// The temporary file being written, removed when Ctrl+C, Ctrl+Break or closing the console
// ends the run. The handler runs on a thread of its own: a fixed buffer and a flag.
constexpr std::size_t kLongestTemporaryPath = 32768;
wchar_t recorded_temporary[kLongestTemporaryPath];
std::atomic<bool> temporary_recorded{false};

void record_temporary(const std::wstring& path) {
  if (path.size() < kLongestTemporaryPath) {
    std::copy(path.begin(), path.end(), recorded_temporary);
    recorded_temporary[path.size()] = L'\0';
    temporary_recorded = true;
  }
}

BOOL WINAPI remove_temporary_and_end(DWORD /*event*/) {
  if (temporary_recorded) {
    // Opened with FILE_SHARE_DELETE: the file goes when the ending run closes it.
    DeleteFileW(recorded_temporary);
  }
  return FALSE;  // the run ends as it would have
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
  if (const FsStatus status = drive_status(path); status != kFsOk) {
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

FsStatus WindowsFileSystem::open_for_reading(const std::string& path, Handle& handle) {
  if (const FsStatus status = drive_status(path); status != kFsOk) {
    return status;
  }
  const HANDLE opened =
      CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return status_now();
  }
  return keep_checked(opened, check_opened(opened, FILE_ATTRIBUTE_DIRECTORY), handle);
}

// An existing file is opened as it is, never cut; a missing one is created only where no
// entry stands at all (CREATE_NEW, the name's own reparse point not followed).
FsStatus WindowsFileSystem::open_for_replacing(const std::string& path, const FileIdentity& protect,
                                               Handle& handle) {
  if (const FsStatus status = drive_status(path); status != kFsOk) {
    return status;
  }
  const std::wstring name = wide_path(path);
  for (int tries = 0; tries < kListingOpenTries; ++tries) {
    HANDLE opened = open_listing(name, OPEN_EXISTING, 0);
    DWORD refused_attributes = kNeverReplaced;
    if (opened == INVALID_HANDLE_VALUE) {
      if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return status_now();
      }
      opened = open_listing(name, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
      if (opened == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS) {
          continue;  // made by someone else in between, or a dangling link
        }
        return status_now();
      }
      refused_attributes = FILE_ATTRIBUTE_DIRECTORY;
    }
    return keep_checked(opened, check_opened(opened, refused_attributes, &protect), handle);
  }
  return failure::kAccessDenied;
}

FsStatus WindowsFileSystem::cut_to_empty(Handle handle) {
  const HANDLE file = from_handle(handle);
  const LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    return status_now();
  }
  return kFsOk;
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
  identity = identity_of(information);
  return kFsOk;
}

FsStatus WindowsFileSystem::inspect_name(const std::string& path, NameInfo& info) {
  info = NameInfo{};
  if (const FsStatus status = drive_status(path); status != kFsOk) {
    return status;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide_path(path).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kFsOk : status_now();
  }
  const DWORD attributes = data.dwFileAttributes;
  info.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? NameKind::link
              : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? NameKind::directory
              : (attributes & FILE_ATTRIBUTE_DEVICE) != 0      ? NameKind::other
                                                               : NameKind::file;
  info.writable = (attributes & kNeverReplaced) == 0;
  if (info.kind == NameKind::file) {
    const HANDLE opened = CreateFileW(
        wide_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION information{};
      if (GetFileInformationByHandle(opened, &information)) {
        info.identity = identity_of(information);
      }
      CloseHandle(opened);
    }
  }
  return kFsOk;
}

FsStatus WindowsFileSystem::create_temporary(const std::string& directory, Handle& handle,
                                             std::string& path) {
  static std::mt19937_64 numbers{std::random_device{}()};
  const char last = directory.empty() ? '\\' : directory.back();
  const std::string folder =
      directory.empty() ? "" : directory + (last == '\\' || last == '/' ? "" : "\\");
  for (int tries = 0; tries < 64; ++tries) {
    path = folder + "verdanix-" + std::to_string(numbers() % 1000000000000ULL) + ".tmp";
    const std::wstring name = wide_path(path);
    const HANDLE opened =
        CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
      record_temporary(name);
      handle = to_handle(opened);
      return kFsOk;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      return status_now();
    }
  }
  return failure::kAccessDenied;
}

FsStatus WindowsFileSystem::flush(Handle handle) {
  return FlushFileBuffers(from_handle(handle)) ? kFsOk : status_now();
}

FsStatus WindowsFileSystem::rename_temporary(const std::string& temporary,
                                             const std::string& path) {
  // Replacing a link replaces the link itself; a folder refuses to be replaced.
  if (!MoveFileExW(wide_path(temporary).c_str(), wide_path(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return status_now();
  }
  temporary_recorded = false;
  return kFsOk;
}

FsStatus WindowsFileSystem::rename_temporary_over(const std::string& temporary,
                                                  const std::string& path,
                                                  const FileIdentity& expected) {
  const FsStatus still = names_file(path, expected);
  return still == kFsOk ? rename_temporary(temporary, path) : still;
}

FsStatus WindowsFileSystem::facts(Handle handle, FileFacts& facts) {
  facts = FileFacts{};
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(from_handle(handle), &information)) {
    return status_now();
  }
  facts.identity = identity_of(information);
  facts.names = information.nNumberOfLinks;
  return kFsOk;
}

namespace {

// Writes all of `bytes` at the start of the file, cuts it there and sends it to the disk.
FsStatus write_over(HANDLE file, std::string_view bytes) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    return status_now();
  }
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD count = 0;
    const DWORD offered = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, MAXDWORD));
    if (!WriteFile(file, bytes.data() + done, offered, &count, nullptr)) {
      return status_now();
    }
    if (count == 0) {
      return failure::kDiskFull;
    }
    done += count;
  }
  return SetEndOfFile(file) && FlushFileBuffers(file) ? kFsOk : status_now();
}

}  // namespace

FsStatus WindowsFileSystem::overwrite(Handle handle, std::string_view bytes,
                                      std::string_view before, bool& restored) {
  const FsStatus status = write_over(from_handle(handle), bytes);
  restored = status == kFsOk || write_over(from_handle(handle), before) == kFsOk;
  return status;
}

FsStatus WindowsFileSystem::remove_temporary(const std::string& temporary) {
  const BOOL removed = DeleteFileW(wide_path(temporary).c_str());
  temporary_recorded = false;
  return removed ? kFsOk : status_now();
}

void install_temporary_cleanup() {
  SetConsoleCtrlHandler(remove_temporary_and_end, TRUE);
}

FsStatus WindowsFileSystem::make_directory(const std::string& path) {
  if (CreateDirectoryW(wide_path(path).c_str(), nullptr)) {
    return kFsOk;
  }
  const FsStatus refused = status_now();
  const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
  const bool folder =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return folder ? kFsOk : refused;
}

// In the user's temporary folder, under a name no entry has; the system deletes it when
// its handle closes, which it does however the process ends.
FsStatus WindowsFileSystem::open_scratch(Handle& handle) {
  static std::mt19937_64 numbers{std::random_device{}()};
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) {
    return status_now();
  }
  for (int tries = 0; tries < 64; ++tries) {
    const std::wstring name = std::wstring(folder) + L"verdanix-scratch-" +
                              std::to_wstring(numbers() % 1000000000000ULL) + L".tmp";
    const HANDLE opened = CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
      handle = to_handle(opened);
      return kFsOk;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      return status_now();
    }
  }
  return failure::kAccessDenied;
}

}  // namespace verdanix
