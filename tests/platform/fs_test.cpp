// The POSIX file-system layer on its own: 64-bit sizes, the no-replace
// rename, whole-file replacement that keeps the old file on failure, the
// targets written in place instead, and the fault-injection hook.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "platform/fs.h"

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/tovra-fs-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0) {}
  }
  std::string operator/(const char* f) const { return path + "/" + f; }
};

std::string slurp(const std::string& path) {
  int fd = fs_open(path, FS_READ, 0);
  if (fd < 0) return "<missing>";
  std::string out;
  char buf[4096];
  int64_t n;
  while ((n = fs_read(fd, buf, sizeof buf, -1)) > 0) out.append(buf, (size_t)n);
  fs_close(fd);
  return out;
}

struct FailAfter {
  explicit FailAfter(const char* n) { setenv("TOVRA_FAIL_WRITE_AFTER", n, 1); }
  ~FailAfter() { unsetenv("TOVRA_FAIL_WRITE_AFTER"); }
};

}  // namespace

TEST(Fs, SizesBeyondFourGigabytesAreExact) {
  TempDir d;
  int fd = fs_open(d / "sparse", FS_READ | FS_WRITE | FS_CREATE, 0644);
  ASSERT_GE(fd, 0);
  const int64_t big = 5LL * 1024 * 1024 * 1024 + 7;   // sparse: no disk used
  ASSERT_EQ(fs_truncate(fd, big), 0);
  FsInfo info;
  ASSERT_EQ(fs_fstat(fd, &info), 0);
  EXPECT_EQ(info.size, big);
  // Reading and writing at offsets past 4 GiB.
  ASSERT_EQ(fs_write(fd, "xyz", 3, big - 3), 3);
  char buf[4] = {0};
  ASSERT_EQ(fs_read(fd, buf, 3, big - 3), 3);
  EXPECT_STREQ(buf, "xyz");
  EXPECT_EQ(fs_read(fd, buf, 3, big), 0);
  fs_close(fd);
}

TEST(Fs, RenameNeverReplacesAnExistingTarget) {
  TempDir d;
  ASSERT_EQ(fs_write_whole_file(d / "a", "A", 1), 0);
  ASSERT_EQ(fs_write_whole_file(d / "b", "B", 1), 0);
  EXPECT_EQ(fs_rename_noreplace(d / "a", d / "b"), -EEXIST);
  EXPECT_EQ(slurp(d / "a"), "A");
  EXPECT_EQ(slurp(d / "b"), "B");
  EXPECT_EQ(fs_rename_noreplace(d / "a", d / "c"), 0);
  EXPECT_EQ(slurp(d / "c"), "A");
  EXPECT_EQ(slurp(d / "a"), "<missing>");
  EXPECT_EQ(fs_rename_noreplace(d / "missing", d / "e"), -ENOENT);
}

TEST(Fs, WholeFileWriteKeepsTheOldFileOnFailure) {
  TempDir d;
  ASSERT_EQ(fs_write_whole_file(d / "f", "old", 3), 0);
  {
    FailAfter fail("2");
    EXPECT_EQ(fs_write_whole_file(d / "f", "new content", 11), -ENOSPC);
  }
  EXPECT_EQ(slurp(d / "f"), "old");
  // No temporary file is left behind.
  std::vector<FsDirEntry> entries;
  ASSERT_EQ(fs_list_dir(d.path, &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "f");
  EXPECT_EQ(fs_write_whole_file(d / "f", "new", 3), 0);
  EXPECT_EQ(slurp(d / "f"), "new");
}

TEST(Fs, WholeFileWriteReplacesTheFileALinkNames) {
  TempDir d;
  ASSERT_EQ(fs_write_whole_file(d / "real", "1", 1), 0);
  ASSERT_EQ(symlink((d / "real").c_str(), (d / "link").c_str()), 0);
  ASSERT_EQ(fs_write_whole_file(d / "link", "22", 2), 0);
  EXPECT_EQ(slurp(d / "real"), "22");
  EXPECT_EQ(fs_replace_target(d / "link"), d / "real");
}

TEST(Fs, LinkChainsAreFollowedToTheFileTheyName) {
  TempDir d;
  ASSERT_EQ(fs_mkdir(d / "sub"), 0);
  // Relative links read against their own directory; the last may dangle.
  ASSERT_EQ(symlink("../missing", (d / "sub/up").c_str()), 0);
  ASSERT_EQ(symlink("sub/up", (d / "top").c_str()), 0);
  EXPECT_EQ(fs_replace_target(d / "top"), d / "sub/../missing");
  ASSERT_EQ(fs_write_whole_file(d / "top", "made", 4), 0);
  EXPECT_EQ(slurp(d / "missing"), "made");
  struct stat st;
  ASSERT_EQ(lstat((d / "top").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A loop is left to the open, which refuses it.
  ASSERT_EQ(symlink("loop", (d / "loop").c_str()), 0);
  EXPECT_EQ(fs_write_whole_file(d / "loop", "x", 1), -ELOOP);
}

TEST(Fs, OnlyARegularFileWithOneLinkIsReplaced) {
  TempDir d;
  std::string temp;
  // A FIFO and a file with a second name are written in place.
  ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0644), 0);
  EXPECT_LT(fs_start_replacement(d / "fifo", -1, &temp), 0);
  ASSERT_EQ(fs_write_whole_file(d / "a", "old", 3), 0);
  ASSERT_EQ(link((d / "a").c_str(), (d / "b").c_str()), 0);
  EXPECT_LT(fs_start_replacement(d / "a", -1, &temp), 0);
  ASSERT_EQ(fs_write_whole_file(d / "a", "new", 3), 0);
  EXPECT_EQ(slurp(d / "b"), "new");
  // In place, no room is reported all the same, and the room is had before
  // the old bytes go.
  {
    FailAfter fail("1");
    EXPECT_EQ(fs_write_whole_file(d / "b", "longer", 6), -ENOSPC);
  }
  EXPECT_EQ(slurp(d / "a"), "new");
  ASSERT_EQ(fs_write_whole_file(d / "b", "ab", 2), 0);
  EXPECT_EQ(slurp(d / "a"), "ab");
  // So are devices (stand-ins: a broken build must not replace the real ones).
  if (geteuid() == 0) {
    ASSERT_EQ(mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod((d / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    EXPECT_LT(fs_start_replacement(d / "null", -1, &temp), 0);
    EXPECT_EQ(fs_write_whole_file(d / "full", "x", 1), -ENOSPC);
    EXPECT_EQ(fs_write_whole_file(d / "null", "x", 1), 0);
    for (const char* dev : {"null", "full"}) {
      struct stat st;
      ASSERT_EQ(lstat((d / dev).c_str(), &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode)) << dev;
    }
  }
  // A new file and a file with one link get a temporary file with the
  // mode asked for, or the old file's.
  ASSERT_EQ(fs_write_whole_file(d / "one", "1", 1), 0);
  ASSERT_EQ(chmod((d / "one").c_str(), 0751), 0);
  int fd = fs_start_replacement(d / "one", -1, &temp);
  ASSERT_GE(fd, 0);
  FsInfo info;
  ASSERT_EQ(fs_fstat(fd, &info), 0);
  EXPECT_EQ(info.mode, 0751u);
  fs_close(fd);
  EXPECT_EQ(fs_unlink(temp), 0);
  fd = fs_start_replacement(d / "new", 0640, &temp);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fs_fstat(fd, &info), 0);
  EXPECT_EQ(info.mode, 0640u);
  fs_close(fd);
  EXPECT_EQ(temp, d / "new.tmp-tovra0");
  EXPECT_EQ(fs_unlink(temp), 0);
}

TEST(Fs, TemporaryNamesFitAndLeftoversAreRemoved) {
  TempDir d;
  // A name near the system's limit gets a shorter temporary name.
  std::string long_name = d / "";
  long_name += std::string(250, 'x');
  ASSERT_EQ(fs_write_whole_file(long_name, "old", 3), 0);
  std::string temp;
  int fd = fs_start_replacement(long_name, -1, &temp);
  ASSERT_GE(fd, 0);
  EXPECT_LT(temp.size() - d.path.size(), 200u);
  EXPECT_EQ(temp, fs_replacement_name(long_name, 0));
  // While its writer holds it, the next replacement leaves it and takes
  // the next name; once the writer is gone it is removed.
  std::string temp2;
  int fd2 = fs_start_replacement(long_name, -1, &temp2);
  ASSERT_GE(fd2, 0);
  EXPECT_EQ(temp2, fs_replacement_name(long_name, 1));
  fs_close(fd2);
  EXPECT_EQ(access(temp.c_str(), F_OK), 0);
  fs_close(fd);
  ASSERT_EQ(fs_write_whole_file(long_name, "new", 3), 0);
  EXPECT_EQ(slurp(long_name), "new");
  EXPECT_NE(access(temp.c_str(), F_OK), 0);
  EXPECT_NE(access(temp2.c_str(), F_OK), 0);
  std::vector<FsDirEntry> entries;
  ASSERT_EQ(fs_list_dir(d.path, &entries), 0);
  EXPECT_EQ(entries.size(), 1u);
  // A file of that name that is no leftover of ours (a link) is left alone.
  ASSERT_EQ(symlink("elsewhere", fs_replacement_name(d / "f", 0).c_str()), 0);
  ASSERT_EQ(fs_write_whole_file(d / "f", "f", 1), 0);
  EXPECT_EQ(slurp(d / "f"), "f");
  struct stat st;
  EXPECT_EQ(lstat(fs_replacement_name(d / "f", 0).c_str(), &st), 0);
}

TEST(Fs, FaultInjectionCountsFromWhenItIsSet) {
  TempDir d;
  int fd = fs_open(d / "g", FS_WRITE | FS_CREATE, 0644);
  ASSERT_GE(fd, 0);
  {
    FailAfter fail("5");
    EXPECT_EQ(fs_write(fd, "abc", 3, -1), 3);
    EXPECT_EQ(fs_write(fd, "def", 3, -1), -ENOSPC);   // 2 bytes went out first
  }
  EXPECT_EQ(fs_write(fd, "!", 1, -1), 1);
  fs_close(fd);
  EXPECT_EQ(slurp(d / "g"), "abcde!");
}

TEST(Fs, DirectoriesAreNotOpenedAsFiles) {
  TempDir d;
  ASSERT_EQ(fs_mkdir(d / "sub"), 0);
  EXPECT_EQ(fs_open(d / "sub", FS_READ, 0), -EISDIR);
  EXPECT_EQ(fs_open(d / "sub", FS_READ | FS_WRITE, 0), -EISDIR);
  EXPECT_EQ(fs_mkdir(d / "sub"), -EEXIST);
  std::vector<FsDirEntry> entries;
  ASSERT_EQ(fs_list_dir(d.path, &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].is_dir);
  EXPECT_EQ(fs_rmdir(d / "sub"), 0);
  EXPECT_EQ(fs_list_dir(d / "sub", &entries), -ENOENT);
}

TEST(Fs, ReadOfZeroBytesNeverReachesTheSystem) {
  TempDir d;
  // A closed descriptor would fail any real read; a zero count must not try.
  EXPECT_EQ(fs_read(-1, nullptr, 0, -1), 0);
  EXPECT_EQ(fs_write(-1, "", 0, -1), 0);
}
