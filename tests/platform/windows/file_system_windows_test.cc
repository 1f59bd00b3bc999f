// The Windows file system against real files in a temporary folder, mostly through the
// file store: wildcards, attributes, letter case, drives and the failure numbers.
#include "platform/windows/file_system_windows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "files/file_store.h"
#include "platform/host_file_system.h"

namespace verdanix {
namespace {

template <typename Action>
std::optional<int> failure_of(Action action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.number;
  }
  return std::nullopt;
}

// A fresh folder, made the current directory, so names are as a user would type them.
class WindowsFileSystemTest : public ::testing::Test {
 protected:
  WindowsFileSystemTest() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    folder_ = std::wstring(temp) + L"verdanix-fs-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetTickCount64());
    CreateDirectoryW(folder_.c_str(), nullptr);
    GetCurrentDirectoryW(MAX_PATH + 1, temp);
    saved_directory_ = temp;
    SetCurrentDirectoryW(folder_.c_str());
    make_file("PROG.BAS", "program");
    make_file("HIDDEN.BAS", "h", FILE_ATTRIBUTE_HIDDEN);
    make_file("SYSTEM.BAS", "s", FILE_ATTRIBUTE_SYSTEM);
    make_file("LOCKED.BAS", "kept", FILE_ATTRIBUTE_READONLY);
    CreateDirectoryW(L"SUB.BAS", nullptr);
    CreateDirectoryW(L"FULL", nullptr);
    make_file("FULL\\INNER.BAS", "i");
    CreateDirectoryW(L"ONLYHID", nullptr);
    make_file("ONLYHID\\X.BAS", "x", FILE_ATTRIBUTE_HIDDEN);
  }
  ~WindowsFileSystemTest() override {
    SetCurrentDirectoryW(saved_directory_.c_str());
    remove_tree(folder_);
  }

  static void make_file(const std::string& name, const std::string& bytes, DWORD attributes = 0) {
    std::ofstream(name, std::ios::binary) << bytes;
    if (attributes != 0) {
      const std::wstring wide(name.begin(), name.end());
      ASSERT_TRUE(SetFileAttributesW(wide.c_str(), attributes));
      ASSERT_NE(GetFileAttributesW(wide.c_str()) & attributes, 0u) << name;
    }
  }
  static std::string bytes_of(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void remove_tree(const std::wstring& path) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") {
          continue;
        }
        const std::wstring inner = path + L"\\" + name;
        SetFileAttributesW(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          remove_tree(inner);
        } else {
          DeleteFileW(inner.c_str());
        }
      } while (FindNextFileW(search, &entry));
      FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
  }
  // The current drive, as "C:".
  static std::string current_drive() {
    wchar_t here[MAX_PATH + 1];
    GetCurrentDirectoryW(MAX_PATH + 1, here);
    return std::string{static_cast<char>(here[0]), ':'};
  }
  // A drive letter with nothing behind it, as "Q:".
  static std::string unused_drive() {
    const DWORD used = GetLogicalDrives();
    for (int letter = 'Z'; letter >= 'D'; --letter) {
      if ((used & (1u << (letter - 'A'))) == 0) {
        return std::string{static_cast<char>(letter), ':'};
      }
    }
    return "";
  }

  std::wstring folder_;
  std::wstring saved_directory_;
  WindowsFileSystem fs_;
  FileStore store_{fs_};
};

TEST_F(WindowsFileSystemTest, ExistenceTestMatchesOrdinaryFilesOnly) {
  struct Case {
    std::string name;
    bool exists;
  };
  const std::string drive = current_drive();
  const Case cases[] = {
      {"PROG.BAS", true},
      {"prog.bas", true},
      {"P*.BAS", true},
      {"?ROG.*", true},
      {"*.*", true},
      {"LOCKED.BAS", true},
      {"HIDDEN.BAS", false},
      {"HIDD*.*", false},
      {"SYSTEM.BAS", false},
      {"SYS???.BAS", false},
      {"SUB.BAS", false},
      {"SUB*", false},
      {"FULL\\", true},
      {"full/inner.bas", true},
      {"ONLYHID\\", false},
      {"NONE.BAS", false},
      {drive + "PROG.BAS", true},
      {drive, true},
      {drive + "p*.b?s", true},
      {drive + "NONE.BAS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store_.exists(ByteText(c.name)), c.exists);
  }
  std::vector<std::string> names;
  ASSERT_EQ(fs_.list_directory(".", names), kFsOk);
  EXPECT_EQ(names.size(), 7u);  // "." and ".." left out, hidden ones still listed
}

TEST_F(WindowsFileSystemTest, DrivesAreTheSystemsOwn) {
  wchar_t here[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, here);
  const std::wstring wide_here = here;
  const std::string full(wide_here.begin(), wide_here.end());
  EXPECT_TRUE(store_.exists(ByteText(full + "\\PROG.BAS")));
  store_.open_input(ByteText(full + "\\prog.bas"));
  EXPECT_EQ(store_.read_input(100).view(), "program");
  store_.close_all();

  const std::string unused = unused_drive();
  ASSERT_FALSE(unused.empty());
  EXPECT_EQ(failure_of([&] { store_.exists(ByteText(unused + "X.BAS")); }), 68);
  EXPECT_EQ(failure_of([&] { store_.exists(ByteText(unused)); }), 68);
  EXPECT_EQ(failure_of([&] { store_.open_input(ByteText(unused + "\\X.BAS")); }), 68);
  EXPECT_EQ(failure_of([&] { store_.exists(ByteText("NODIR\\X.BAS")); }), 76);
}

TEST_F(WindowsFileSystemTest, OpensKeepTheFileServicesRules) {
  // A read-only input opens: it is only ever read.
  store_.open_input(ByteText("locked.bas"));
  EXPECT_EQ(store_.read_input(100).view(), "kept");
  // The listing never replaces the input, whatever case the name has.
  EXPECT_EQ(failure_of([&] { store_.open_output(ByteText("LOCKED.bas")); }), 75);
  store_.open_output(ByteText("Out.AXL"));
  store_.write_line(ByteText("10 PRINT"));
  store_.write_line(ByteText(""));
  store_.close_all();
  EXPECT_EQ(bytes_of("OUT.AXL"), "10 PRINT\r\n\r\n");

  struct Refusal {
    std::string name;
    int number;
  };
  const Refusal listings[] = {
      {"LOCKED.BAS", 75}, {"HIDDEN.BAS", 75},   {"SYSTEM.BAS", 75},
      {"SUB.BAS", 75},    {"NODIR\\X.AXL", 76}, {"NUL", 75},
  };
  for (const Refusal& r : listings) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(failure_of([&] { store_.open_output(ByteText(r.name)); }), r.number);
    store_.close_all_quietly();
  }
  EXPECT_EQ(bytes_of("LOCKED.BAS"), "kept");
  EXPECT_EQ(bytes_of("HIDDEN.BAS"), "h");
  EXPECT_EQ(failure_of([&] { store_.open_input(ByteText("NONE.BAS")); }), 76);
  EXPECT_EQ(failure_of([&] { store_.open_input(ByteText("SUB.BAS")); }), 75);
}

TEST_F(WindowsFileSystemTest, TheInputIsOnlyReadAndTheListingOnlyCutWhenAsked) {
  FileSystem::Handle input = -1;
  ASSERT_EQ(fs_.open_for_reading("PROG.BAS", input), kFsOk);
  std::size_t accepted = 0;
  const std::uint8_t byte = 'x';
  EXPECT_NE(fs_.write(input, &byte, 1, accepted), kFsOk);
  FileIdentity protect;
  ASSERT_EQ(fs_.identity(input, protect), kFsOk);
  ASSERT_TRUE(CreateHardLinkW(L"HARD.AXL", L"PROG.BAS", nullptr));
  FileSystem::Handle listing = -1;
  for (const char* name : {"PROG.BAS", "prog.bas", "HARD.AXL"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs_.open_for_replacing(name, protect, listing), 75);
  }
  EXPECT_EQ(bytes_of("PROG.BAS"), "program");

  make_file("OLD.AXL", "old listing");
  ASSERT_EQ(fs_.open_for_replacing("OLD.AXL", protect, listing), kFsOk);
  FileSystem::Handle second = -1;
  EXPECT_EQ(fs_.open_for_replacing("old.axl", protect, second), 70);  // held by this run
  EXPECT_EQ(bytes_of("OLD.AXL"), "old listing");
  EXPECT_EQ(fs_.cut_to_empty(listing), kFsOk);
  EXPECT_EQ(bytes_of("OLD.AXL"), "");
  fs_.close(listing);
  fs_.close(input);
}

TEST_F(WindowsFileSystemTest, AFileInUseElsewhereIsASharingViolation) {
  const HANDLE held = CreateFileW(L"PROG.BAS", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(failure_of([&] { store_.open_input(ByteText("PROG.BAS")); }), 70);
  EXPECT_EQ(failure_of([&] { store_.open_output(ByteText("PROG.BAS")); }), 70);
  CloseHandle(held);
  EXPECT_EQ(bytes_of("PROG.BAS"), "program");
}

TEST_F(WindowsFileSystemTest, AnImageIsReplacedOnlyWhileItsNameLeadsToItAndHardLinksAreCounted) {
  make_file("IMAGE.DSK", "old image");
  FileSystem::Handle held = -1;
  ASSERT_EQ(fs_.open_for_replacing("IMAGE.DSK", FileIdentity{}, held), kFsOk);
  FileFacts facts;
  ASSERT_EQ(fs_.facts(held, facts), kFsOk);
  EXPECT_EQ(facts.names, 1u);
  bool restored = false;
  EXPECT_EQ(fs_.overwrite(held, "new", "old image", restored), kFsOk);
  fs_.close(held);
  EXPECT_EQ(bytes_of("IMAGE.DSK"), "new");

  FileSystem::Handle made = -1;
  std::string temporary;
  ASSERT_EQ(fs_.create_temporary("", made, temporary), kFsOk);
  fs_.close(made);
  EXPECT_EQ(fs_.rename_temporary_over(temporary, "PROG.BAS", facts.identity), kFsNameMoved);
  EXPECT_EQ(bytes_of("PROG.BAS"), "program");
  EXPECT_EQ(fs_.rename_temporary_over(temporary, "IMAGE.DSK", facts.identity), kFsOk);
  EXPECT_EQ(bytes_of("IMAGE.DSK"), "");

  ASSERT_TRUE(CreateHardLinkW(L"SECOND.DSK", L"IMAGE.DSK", nullptr));
  ASSERT_EQ(fs_.open_for_replacing("IMAGE.DSK", FileIdentity{}, held), kFsOk);
  ASSERT_EQ(fs_.facts(held, facts), kFsOk);
  EXPECT_EQ(facts.names, 2u);
  fs_.close(held);
}

TEST_F(WindowsFileSystemTest, NamesOutsideTheCodePageNeverListAsMarks) {
  const HANDLE made = CreateFileW(L"\u0100BC.BAS", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
  std::vector<std::string> names;
  ASSERT_EQ(fs_.list_directory(".", names), kFsOk);
  // Listed by a short name that leads back to the file, or left out where there is none.
  ASSERT_LE(names.size(), 8u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name.find('?'), std::string::npos);
    EntryInfo info;
    ASSERT_EQ(fs_.inspect(name, info), kFsOk);
    EXPECT_NE(info.kind, EntryKind::missing);
  }
  EXPECT_TRUE(store_.exists(ByteText("*.BAS")));
}

TEST(WindowsErrorTable, EachCodeHasItsNumber) {
  struct Case {
    DWORD error;
    FsStatus number;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, 76},
      {ERROR_PATH_NOT_FOUND, 76},
      {ERROR_TOO_MANY_OPEN_FILES, 67},
      {ERROR_ACCESS_DENIED, 75},
      {ERROR_INVALID_DRIVE, 68},
      {ERROR_WRITE_PROTECT, 70},
      {ERROR_SHARING_VIOLATION, 70},
      {ERROR_LOCK_VIOLATION, 70},
      {ERROR_NOT_READY, 71},
      {ERROR_CRC, 72},
      {ERROR_SEEK, 72},
      {ERROR_SECTOR_NOT_FOUND, 72},
      {ERROR_READ_FAULT, 72},
      {ERROR_WRITE_FAULT, 72},
      {ERROR_GEN_FAILURE, 57},
      {ERROR_INVALID_HANDLE, 51},
      {ERROR_INVALID_ACCESS, 51},
      {ERROR_INVALID_DATA, 51},
      {ERROR_DISK_FULL, 61},
      {ERROR_HANDLE_DISK_FULL, 61},
      {ERROR_NOT_ENOUGH_MEMORY, 7},
      {ERROR_OUTOFMEMORY, 7},
      {ERROR_FILE_EXISTS, 75},
      {ERROR_BAD_NETPATH, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(status_from_windows_error(c.error), c.number);
  }
}

// cmd.exe leaves patterns to the program: an IMAGE with * or ? is matched in its folder,
// in name order, hidden and system files left out as cmd.exe's own listings leave them.
TEST_F(WindowsFileSystemTest, APatternOfTheCommandLineNamesTheFilesItMatches) {
  EXPECT_EQ(host_pattern_matches("*.BAS"),
            (std::vector<std::string>{"LOCKED.BAS", "PROG.BAS", "SUB.BAS"}));
  EXPECT_EQ(host_pattern_matches("FULL\\*.bas"), std::vector<std::string>{"FULL\\INNER.BAS"});
  EXPECT_EQ(host_pattern_matches("FULL/I?NER.BAS"), std::vector<std::string>{"FULL/INNER.BAS"});
  EXPECT_TRUE(host_pattern_matches("NONE*").empty());
  EXPECT_EQ(host_path_separator(), '\\');
}

}  // namespace
}  // namespace verdanix
