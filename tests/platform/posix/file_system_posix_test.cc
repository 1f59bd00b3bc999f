// The POSIX file system against real files in a temporary directory.
#include "platform/posix/file_system_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/scratch_folder.h"

namespace verdanix {
namespace {

namespace stdfs = std::filesystem;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  PosixFileSystemTest() {
    make_file("FILE", "bytes", 0644);
    make_file("READONLY", "kept", 0444);
    stdfs::create_directory(path("DIR"));
    ::mkfifo(path("PIPE").c_str(), 0644);
    stdfs::create_symlink(path("NOWHERE"), path("DANGLE"));
  }

  std::string path(const std::string& name) const { return folder_.file(name); }
  void make_file(const std::string& name, const std::string& bytes, mode_t mode) {
    folder_.write(name, bytes);
    ::chmod(path(name).c_str(), mode);
  }
  std::string bytes_of(const std::string& name) const { return folder_.read(name); }
  FileIdentity identity_of(const std::string& name) {
    FileSystem::Handle handle = -1;
    EXPECT_EQ(fs_.open_for_reading(path(name), handle), kFsOk);
    FileIdentity identity;
    EXPECT_EQ(fs_.identity(handle, identity), kFsOk);
    fs_.close(handle);
    return identity;
  }
  // Handles must not leak into other programs.
  static int flags_of(int fd) {
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    return ::fcntl(fd, F_GETFL);
  }

  doubles::ScratchFolder folder_;
  PosixFileSystem fs_;
};

TEST_F(PosixFileSystemTest, InspectTellsWhatANameLeadsTo) {
  struct Case {
    std::string name;
    EntryKind kind;
    bool read_only;
  };
  const Case cases[] = {
      {"FILE", EntryKind::regular, false},  {"READONLY", EntryKind::regular, true},
      {"DIR", EntryKind::directory, false}, {"PIPE", EntryKind::other, false},
      {"GONE", EntryKind::missing, false},  {"DANGLE", EntryKind::missing, false},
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

TEST_F(PosixFileSystemTest, TheInputOpensForReadingOnlyAndNeverWaits) {
  make_file("WRITEONLY", "secret", 0200);
  struct Case {
    std::string name;
    FsStatus status;
  };
  const Case cases[] = {
      {"FILE", kFsOk}, {"READONLY", kFsOk},
      {"DIR", 75},     {"PIPE", 75},  // never opened: nothing may wait for the other end
      {"GONE", 76},                   // never created
      {"DANGLE", 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSystem::Handle handle = -1;
    EXPECT_EQ(fs_.open_for_reading(path(c.name), handle), c.status);
    if (c.status == kFsOk) {
      const int flags = flags_of(handle);
      EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
      EXPECT_NE(flags & O_NONBLOCK, 0);  // a read that would wait is refused instead
      std::size_t accepted = 0;
      const std::uint8_t byte = 'x';
      EXPECT_EQ(fs_.write(handle, &byte, 1, accepted), 51);
      EXPECT_EQ(fs_.close(handle), kFsOk);
    }
  }
  EXPECT_FALSE(stdfs::exists(path("GONE")));
  EXPECT_EQ(bytes_of("FILE"), "bytes");
}

TEST_F(PosixFileSystemTest, TheListingOpensOnlyOverAWritableRegularFileAndCutsNothing) {
  stdfs::create_symlink(path("FILE"), path("TO_FILE"));
  stdfs::create_symlink(path("READONLY"), path("TO_READONLY"));
  stdfs::create_symlink(path("NOPE/X"), path("TO_NOWHERE_DIR"));
  struct Case {
    std::string path;
    FsStatus status;
  };
  const Case cases[] = {
      {path("FILE"), kFsOk},        {path("NEW"), kFsOk},
      {path("TO_FILE"), kFsOk},  // a link of the user's own is followed
      {path("READONLY"), 75},    // even for root
      {path("TO_READONLY"), 75},    {path("DIR"), 75},
      {path("PIPE"), 75},           {"/dev/null", 75},
      {path("DANGLE"), 75},  // never created through a link
      {path("TO_NOWHERE_DIR"), 75}, {path("NOPE/NEW"), 76},
      {path("FILE/NEW"), 76},
  };
  const mode_t saved_mask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileSystem::Handle handle = -1;
    EXPECT_EQ(fs_.open_for_replacing(c.path, FileIdentity{}, handle), c.status);
    if (c.status == kFsOk) {
      const int flags = flags_of(handle);
      EXPECT_EQ(flags & O_ACCMODE, O_WRONLY);
      EXPECT_EQ(flags & O_NONBLOCK, 0);
      EXPECT_EQ(fs_.close(handle), kFsOk);
    }
  }
  ::umask(saved_mask);
  EXPECT_EQ(bytes_of("FILE"), "bytes");
  EXPECT_EQ(bytes_of("READONLY"), "kept");
  EXPECT_FALSE(stdfs::exists(path("NOWHERE")));
  EXPECT_FALSE(stdfs::exists(path("NOPE")));
  struct stat created;
  ASSERT_EQ(::stat(path("NEW").c_str(), &created), 0);
  EXPECT_EQ(created.st_mode & 0777, 0644u);  // 0666 under the mask
  EXPECT_EQ(created.st_size, 0);
}

TEST_F(PosixFileSystemTest, TheListingIsNeverTheProtectedFileByAnyName) {
  stdfs::create_hard_link(path("FILE"), path("HARD"));
  stdfs::create_symlink(path("FILE"), path("SOFT"));
  const FileIdentity input = identity_of("FILE");
  for (const char* name : {"FILE", "HARD", "SOFT"}) {
    SCOPED_TRACE(name);
    FileSystem::Handle handle = -1;
    EXPECT_EQ(fs_.open_for_replacing(path(name), input, handle), 75);
  }
  EXPECT_EQ(bytes_of("FILE"), "bytes");
  FileSystem::Handle handle = -1;
  ASSERT_EQ(fs_.open_for_replacing(path("OTHER"), input, handle), kFsOk);
  fs_.close(handle);
}

TEST_F(PosixFileSystemTest, AListingIsLockedUntilClosedAndCutOnlyWhenAsked) {
  FileSystem::Handle first = -1;
  ASSERT_EQ(fs_.open_for_replacing(path("FILE"), FileIdentity{}, first), kFsOk);
  FileSystem::Handle second = -1;
  EXPECT_EQ(fs_.open_for_replacing(path("FILE"), FileIdentity{}, second), 70);
  EXPECT_EQ(bytes_of("FILE"), "bytes");
  EXPECT_EQ(fs_.cut_to_empty(first), kFsOk);
  EXPECT_EQ(stdfs::file_size(path("FILE")), 0u);
  EXPECT_EQ(fs_.close(first), kFsOk);
  ASSERT_EQ(fs_.open_for_replacing(path("FILE"), FileIdentity{}, second), kFsOk);
  fs_.close(second);

  // A lock taken by any other program counts the same.
  const int other = ::open(path("READONLY").c_str(), O_RDONLY);
  ::chmod(path("READONLY").c_str(), 0644);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(fs_.open_for_replacing(path("READONLY"), FileIdentity{}, second), 70);
  ::close(other);
  EXPECT_EQ(bytes_of("READONLY"), "kept");
}

// A link owned by someone else is never followed, wherever it stands: Linux's
// protected_symlinks rule guards sticky folders only. Giving a link to another owner takes
// root.
TEST_F(PosixFileSystemTest, OnlyTheUsersOwnLinksAreFollowedInAnyFolder) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give links to other owners";
  }
  constexpr uid_t kStranger = 4243;
  constexpr uid_t kDirectoryOwner = 4244;
  stdfs::create_directory(path("SHARED"));
  ::chmod(path("SHARED").c_str(), 01777);
  const auto link_owned_by = [&](const char* name, uid_t owner) {
    stdfs::create_symlink(path("FILE"), path(std::string("SHARED/") + name));
    ASSERT_EQ(::lchown(path(std::string("SHARED/") + name).c_str(), owner, owner), 0);
  };
  link_owned_by("STRANGER", kStranger);
  link_owned_by("OWNER", kDirectoryOwner);
  link_owned_by("MINE", ::geteuid());
  struct Case {
    const char* name;
    uid_t directory_owner;
    mode_t directory_mode;
    FsStatus status;
  };
  const Case cases[] = {
      {"STRANGER", 0, 01777, 75},
      {"STRANGER", 0, 0777, 75},  // not sticky
      {"STRANGER", 0, 0755, 75},  // open to no one else
      {"STRANGER", kStranger, 0755, 75},
      {"OWNER", kDirectoryOwner, 01777, 75},  // even the folder's owner's
      {"OWNER", kDirectoryOwner, 0755, 75},
      {"MINE", kDirectoryOwner, 01777, kFsOk},
      {"MINE", kDirectoryOwner, 0755, kFsOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in a directory of mode " +
                 std::to_string(c.directory_mode));
    ASSERT_EQ(::chown(path("SHARED").c_str(), c.directory_owner, 0), 0);
    ASSERT_EQ(::chmod(path("SHARED").c_str(), c.directory_mode), 0);
    FileSystem::Handle handle = -1;
    EXPECT_EQ(fs_.open_for_replacing(path(std::string("SHARED/") + c.name), FileIdentity{}, handle),
              c.status);
    if (c.status == kFsOk) {
      fs_.close(handle);
    }
  }
  EXPECT_EQ(bytes_of("FILE"), "bytes");
}

TEST_F(PosixFileSystemTest, WritesAndReadsGoStraightThrough) {
  FileSystem::Handle out = -1;
  ASSERT_EQ(fs_.open_for_replacing(path("OUT"), FileIdentity{}, out), kFsOk);
  const std::uint8_t bytes[] = {'A', 0x1A, 0, 0xFF};
  std::size_t accepted = 0;
  ASSERT_EQ(fs_.write(out, bytes, sizeof bytes, accepted), kFsOk);
  EXPECT_EQ(accepted, sizeof bytes);
  EXPECT_EQ(bytes_of("OUT"), std::string("A\x1A\0\xFF", 4));  // on disk before the close
  EXPECT_EQ(fs_.close(out), kFsOk);

  FileSystem::Handle in = -1;
  ASSERT_EQ(fs_.open_for_reading(path("OUT"), in), kFsOk);
  std::uint8_t buffer[10];
  std::size_t received = 0;
  ASSERT_EQ(fs_.read(in, buffer, sizeof buffer, received), kFsOk);
  EXPECT_EQ(received, sizeof bytes);
  EXPECT_EQ(fs_.close(in), kFsOk);
  EXPECT_EQ(fs_.close(in), 51);
}

TEST_F(PosixFileSystemTest, DirectoryListingsLeaveOutDotAndDotDot) {
  std::vector<std::string> names;
  ASSERT_EQ(fs_.list_directory(folder_.path(), names), kFsOk);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DANGLE", "DIR", "FILE", "PIPE", "READONLY"}));
  EXPECT_EQ(fs_.list_directory(path("GONE"), names), 76);
  EXPECT_EQ(fs_.list_directory(path("FILE"), names), 76);
  EXPECT_EQ(fs_.list_directory(path("PIPE"), names), 76);
}

TEST_F(PosixFileSystemTest, IdentityIsTheSameThroughEveryLink) {
  stdfs::create_hard_link(path("FILE"), path("HARD"));
  stdfs::create_symlink(path("FILE"), path("SOFT"));
  const FileIdentity file = identity_of("FILE");
  EXPECT_EQ(identity_of("HARD"), file);
  EXPECT_EQ(identity_of("SOFT"), file);
  EXPECT_NE(identity_of("READONLY"), file);
}

// The one-step new file: made whole with no name, then named; never over anything.
TEST_F(PosixFileSystemTest, ANewFileIsNamedOnlyWholeAndNeverOverAnything) {
  FileIdentity identity;
  const std::string bytes("line\r\n\0\xFF", 8);
  const FsStatus made = fs_.write_new_file(path("NEW"), bytes, identity);
  if (made == kFsNotOffered) {
    GTEST_SKIP() << "this file system has no unnamed files";
  }
  ASSERT_EQ(made, kFsOk);
  EXPECT_EQ(bytes_of("NEW"), bytes);
  EXPECT_EQ(identity, identity_of("NEW"));
  struct stat info;
  ASSERT_EQ(::stat(path("NEW").c_str(), &info), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

  for (const char* taken : {"FILE", "READONLY", "DIR", "PIPE", "DANGLE", "NEW"}) {
    const std::string before = stdfs::is_regular_file(path(taken)) ? bytes_of(taken) : "";
    EXPECT_EQ(fs_.write_new_file(path(taken), "other", identity), kFsNameTaken) << taken;
    EXPECT_EQ(stdfs::is_regular_file(path(taken)) ? bytes_of(taken) : "", before) << taken;
  }
  EXPECT_TRUE(stdfs::is_symlink(path("DANGLE")));
  EXPECT_FALSE(stdfs::exists(path("NOWHERE")));  // the dangling link's target: not made
  EXPECT_EQ(fs_.write_new_file(path("GONE/NEW"), "x", identity), 76);
  std::vector<std::string> names;
  ASSERT_EQ(fs_.list_directory(folder_.path(), names), kFsOk);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DANGLE", "DIR", "FILE", "NEW", "PIPE", "READONLY"}));
}

// Every folder on the way to a name that is made, written or renamed is walked one part at
// a time: a stranger's link anywhere on it is never followed, the user's own and root's are,
// also where such a link leads on through a stranger's.
TEST_F(PosixFileSystemTest, NoStrangersLinkOnTheWayToAnOutputIsFollowed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give links to other owners";
  }
  stdfs::create_directory(path("SHARED"));
  ::chmod(path("SHARED").c_str(), 01777);
  stdfs::create_symlink(path("DIR"), path("SHARED/STRANGER"));
  ASSERT_EQ(::lchown(path("SHARED/STRANGER").c_str(), 4243, 4243), 0);
  stdfs::create_symlink(path("DIR"), path("SHARED/MINE"));
  stdfs::create_symlink("SHARED/STRANGER", path("THROUGH"));  // mine, leading on through theirs
  for (const char* way :
       {"SHARED/STRANGER", "SHARED/STRANGER/", "THROUGH", "SHARED/MINE/../SHARED/STRANGER"}) {
    SCOPED_TRACE(way);
    const std::string folder = path(way);
    FileIdentity identity;
    EXPECT_EQ(fs_.make_directory(folder + "/SUB"), kFsForeignLink);
    EXPECT_EQ(fs_.make_directory(folder), kFsForeignLink);
    EXPECT_EQ(fs_.write_new_file(folder + "/NEW", "x", identity), kFsForeignLink);
    FileSystem::Handle handle = -1;
    std::string temporary;
    EXPECT_EQ(fs_.create_temporary(folder, handle, temporary), kFsForeignLink);
  }
  EXPECT_TRUE(stdfs::is_empty(path("DIR")));

  FileSystem::Handle handle = -1;
  std::string temporary;
  ASSERT_EQ(fs_.create_temporary(path("SHARED/MINE"), handle, temporary), kFsOk);
  fs_.close(handle);
  EXPECT_EQ(fs_.rename_temporary(temporary, path("SHARED/STRANGER/TAKEN")), kFsForeignLink);
  EXPECT_EQ(fs_.rename_temporary(temporary, path("SHARED/MINE/TAKEN")), kFsOk);
  EXPECT_EQ(fs_.make_directory(path("SHARED/MINE/SUB")), kFsOk);
  EXPECT_TRUE(stdfs::is_directory(path("DIR/SUB")));
  EXPECT_TRUE(stdfs::is_regular_file(path("DIR/TAKEN")));
}

TEST_F(PosixFileSystemTest, LinksToAFileAreFollowedToItsOwnName) {
  stdfs::create_directory(path("DIR/IN"));
  stdfs::create_symlink("../../FILE", path("DIR/IN/UP"));
  stdfs::create_symlink("DIR/IN/UP", path("FIRST"));
  std::string target;
  EXPECT_EQ(fs_.follow_links(path("FIRST"), target), kFsOk);
  EXPECT_EQ(stdfs::canonical(target), stdfs::canonical(path("FILE")));
  EXPECT_FALSE(stdfs::is_symlink(target));
  EXPECT_EQ(fs_.follow_links(path("FILE"), target), kFsOk);
  EXPECT_EQ(target, path("FILE"));
  EXPECT_EQ(fs_.follow_links(path("DANGLE"), target), kFsOk);
  EXPECT_EQ(target, path("NOWHERE"));
  stdfs::create_symlink("LOOP", path("LOOP"));
  EXPECT_EQ(fs_.follow_links(path("LOOP"), target), 76);
}

TEST_F(PosixFileSystemTest, AChangedFileKeepsWhatItWas) {
  make_file("IMAGE", "old bytes, longer", 0640);
  ::link(path("IMAGE").c_str(), path("SECOND").c_str());
  FileSystem::Handle held = -1;
  ASSERT_EQ(fs_.open_for_replacing(path("IMAGE"), FileIdentity{}, held), kFsOk);
  FileFacts facts;
  ASSERT_EQ(fs_.facts(held, facts), kFsOk);
  EXPECT_EQ(facts.mode, 0640u);
  EXPECT_EQ(facts.names, 2u);
  EXPECT_EQ(facts.identity, identity_of("SECOND"));

  bool restored = false;
  EXPECT_EQ(fs_.overwrite(held, "new", "old bytes, longer", restored), kFsOk);
  EXPECT_TRUE(restored);
  EXPECT_EQ(bytes_of("SECOND"), "new");

  FileSystem::Handle made = -1;
  std::string temporary;
  ASSERT_EQ(fs_.create_temporary(folder_.path(), made, temporary), kFsOk);
  EXPECT_EQ(fs_.give_facts_of(made, held), kFsOk);
  struct stat given;
  ASSERT_EQ(::fstat(made, &given), 0);
  EXPECT_EQ(given.st_mode & 07777, 0640u);
  fs_.close(made);
  EXPECT_EQ(fs_.rename_temporary_over(temporary, path("FILE"), facts.identity), kFsNameMoved);
  EXPECT_EQ(bytes_of("FILE"), "bytes");
  EXPECT_EQ(fs_.rename_temporary_over(temporary, path("DANGLE"), facts.identity), kFsNameMoved);
  EXPECT_EQ(fs_.remove_temporary(temporary), kFsOk);
  fs_.close(held);
}

}  // namespace
}  // namespace verdanix
