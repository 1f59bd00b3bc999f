// The POSIX file system against real files in a temporary directory.
#include "platform/posix/file_system_posix.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace verdanix {
namespace {

namespace stdfs = std::filesystem;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  PosixFileSystemTest() {
    char pattern[] = "/tmp/verdanix-posix-fs-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    make_file("FILE", "bytes", 0644);
    make_file("READONLY", "kept", 0444);
    stdfs::create_directory(path("DIR"));
    ::mkfifo(path("PIPE").c_str(), 0644);
    stdfs::create_symlink(path("NOWHERE"), path("DANGLE"));
  }
  ~PosixFileSystemTest() override { stdfs::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void make_file(const std::string& name, const std::string& bytes, mode_t mode) {
    std::ofstream(path(name), std::ios::binary) << bytes;
    ::chmod(path(name).c_str(), mode);
  }
  std::string bytes_of(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Handles must not leak into other programs, and must block like ordinary files.
  static void expect_plain_handle(int fd) {
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  }

  std::string dir_;
  PosixFileSystem fs_;
};

TEST_F(PosixFileSystemTest, InspectTellsWhatANameLeadsTo) {
  struct Case {
    std::string name;
    EntryKind kind;
    bool read_only;
  };
  const Case cases[] = {
      {"FILE", EntryKind::regular, false},
      {"READONLY", EntryKind::regular, true},
      {"DIR", EntryKind::directory, false},
      {"PIPE", EntryKind::other, false},
      {"GONE", EntryKind::missing, false},
      {"DANGLE", EntryKind::missing, false},
      {std::string("FILE\0X", 6), EntryKind::missing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryInfo info;
    ASSERT_EQ(fs_.inspect(path(c.name), info), kFsOk);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.read_only, c.read_only);
  }
  EntryInfo info;
  EXPECT_EQ(fs_.inspect(path("FILE/X"), info), 76);
}

TEST_F(PosixFileSystemTest, OpenExistingRefusesAllButARegularFileItMayUse) {
  struct Case {
    std::string name;
    Access access;
    FsStatus status;
  };
  const Case cases[] = {
      {"FILE", Access::read_write, kFsOk},
      {"READONLY", Access::read_only, kFsOk},
      {"READONLY", Access::read_write, 75},  // refused even to root
      {"READONLY", Access::write_only, 75},
      {"DIR", Access::read_only, 75},
      {"PIPE", Access::read_only, 75},  // none of these may wait for the other end
      {"PIPE", Access::write_only, 75},
      {"PIPE", Access::read_write, 75},
      {"GONE", Access::read_only, 76},
      {"DANGLE", Access::read_only, 76},
      {std::string("FILE\0X", 6), Access::read_only, 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSystem::Handle handle = -1;
    EXPECT_EQ(fs_.open_existing(path(c.name), c.access, handle), c.status);
    if (c.status == kFsOk) {
      expect_plain_handle(handle);
      EXPECT_EQ(fs_.close(handle), kFsOk);
    }
  }
  EXPECT_FALSE(stdfs::exists(path("GONE")));
}

TEST_F(PosixFileSystemTest, CreateOrTruncateReplacesOnlyAWritableRegularFile) {
  struct Case {
    std::string path;
    FsStatus status;
  };
  const Case cases[] = {
      {path("FILE"), kFsOk},  {path("NEW"), kFsOk},
      {path("READONLY"), 75}, {path("DIR"), 75},
      {path("PIPE"), 75},     {"/dev/null", 75},
      {path("NOPE/NEW"), 76}, {path(std::string("NEW2\0X", 6)), 76},
      {path("FILE/NEW"), 76},
  };
  const mode_t saved_mask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileSystem::Handle handle = -1;
    EXPECT_EQ(fs_.create_or_truncate(c.path, handle), c.status);
    if (c.status == kFsOk) {
      expect_plain_handle(handle);
      EXPECT_EQ(fs_.close(handle), kFsOk);
      EXPECT_EQ(stdfs::file_size(c.path), 0u);
    }
  }
  ::umask(saved_mask);
  EXPECT_EQ(bytes_of("READONLY"), "kept");
  EXPECT_FALSE(stdfs::exists(path("NEW2")));
  struct stat created;
  ASSERT_EQ(::stat(path("NEW").c_str(), &created), 0);
  EXPECT_EQ(created.st_mode & 0777, 0644u);  // 0666 under the mask
}

TEST_F(PosixFileSystemTest, WritesAndReadsGoStraightThrough) {
  FileSystem::Handle out = -1;
  ASSERT_EQ(fs_.create_or_truncate(path("OUT"), out), kFsOk);
  const std::uint8_t bytes[] = {'A', 0x1A, 0, 0xFF};
  std::size_t accepted = 0;
  ASSERT_EQ(fs_.write(out, bytes, sizeof bytes, accepted), kFsOk);
  EXPECT_EQ(accepted, sizeof bytes);
  EXPECT_EQ(bytes_of("OUT"), std::string("A\x1A\0\xFF", 4));  // on disk before the close
  EXPECT_EQ(fs_.close(out), kFsOk);

  FileSystem::Handle in = -1;
  ASSERT_EQ(fs_.open_existing(path("OUT"), Access::read_only, in), kFsOk);
  std::uint8_t buffer[10];
  std::size_t received = 0;
  ASSERT_EQ(fs_.read(in, buffer, sizeof buffer, received), kFsOk);
  EXPECT_EQ(received, sizeof bytes);
  EXPECT_EQ(fs_.write(in, bytes, 1, accepted), 51);  // not open for writing
  EXPECT_EQ(fs_.close(in), kFsOk);
  EXPECT_EQ(fs_.close(in), 51);
}

TEST_F(PosixFileSystemTest, DirectoryListingsLeaveOutDotAndDotDot) {
  std::vector<std::string> names;
  ASSERT_EQ(fs_.list_directory(dir_, names), kFsOk);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DANGLE", "DIR", "FILE", "PIPE", "READONLY"}));
  EXPECT_EQ(fs_.list_directory(path("GONE"), names), 76);
  EXPECT_EQ(fs_.list_directory(path("FILE"), names), 76);
  EXPECT_EQ(fs_.list_directory(path("PIPE"), names), 76);
}

TEST_F(PosixFileSystemTest, IdentityIsTheSameThroughEveryLink) {
  stdfs::create_hard_link(path("FILE"), path("HARD"));
  stdfs::create_symlink(path("FILE"), path("SOFT"));
  FileSystem::Handle handle = -1;
  ASSERT_EQ(fs_.open_existing(path("FILE"), Access::read_only, handle), kFsOk);
  FileIdentity open_file;
  ASSERT_EQ(fs_.identity(handle, open_file), kFsOk);
  for (const char* name : {"FILE", "HARD", "SOFT"}) {
    FileIdentity named;
    ASSERT_EQ(fs_.identity(path(name), named), kFsOk) << name;
    EXPECT_EQ(named, open_file) << name;
  }
  FileIdentity other;
  ASSERT_EQ(fs_.identity(path("READONLY"), other), kFsOk);
  EXPECT_NE(other, open_file);
  EXPECT_EQ(fs_.identity(path("GONE"), other), 76);
  fs_.close(handle);
}

}  // namespace
}  // namespace verdanix
