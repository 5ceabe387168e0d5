// save's whole-file write and load's reading of files and media signatures.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/eval.h"
#include "kernel/memory.h"
#include "natives/io.h"
#include "natives_support.h"

namespace {

class LoadSave : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    boot_core_for_natives();
    char tmpl[] = "/tmp/tovra-io-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  std::string path(const char* name) { return dir + "/" + name; }
  void put(const char* name, const std::string& bytes) { std::ofstream(path(name), std::ios::binary) << bytes; }
  std::string get(const char* name) {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Counts the directory's names that do not begin with '.', so a leftover temporary file changes
  // the count.
  int entries() {
    int n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
  }
};

TEST_F(LoadSave, LoadOfAFileTurnsLineEndsIntoLineFeeds) {
  // CR LF and a lone CR both become LF: "a\nb\nc\n". The rest after the first value, "\nb\nc\n",
  // has 5 characters.
  put("crlf.r", "a\r\nb\rc\n");
  EXPECT_EQ(run_tovra("[a b c] = load %" + path("crlf.r")), "true");
  EXPECT_EQ(run_tovra("[a b c] = load/all %" + path("crlf.r")), "true");
  EXPECT_EQ(run_tovra("length? second load/next %" + path("crlf.r")), "5");   // "\nb\nc\n"
  put("one.r", "x\r\n");
  EXPECT_EQ(run_tovra("load %" + path("one.r")), "x");
}

TEST_F(LoadSave, SaveWritesTheMoldedText) {
  EXPECT_EQ(run_tovra("save %" + path("s.r") + " [1 \"a\"]"), "unset");
  // A block is saved as its contents without outer brackets. /header puts "Tovra", the header
  // block and a newline first.
  EXPECT_EQ(get("s.r"), "1 \"a\"");
  EXPECT_EQ(run_tovra("save/header %" + path("s.r") + " [x] [Title: \"T\"]"), "unset");
  EXPECT_EQ(get("s.r"), "Tovra [Title: \"T\"]\n[x]");
}

TEST_F(LoadSave, SaveKeepsTheModeAndFollowsLinks) {
  put("m.r", "old");
  ASSERT_EQ(chmod(path("m.r").c_str(), 0640), 0);
  EXPECT_EQ(run_tovra("save %" + path("m.r") + " 1"), "unset");
  struct stat st;
  ASSERT_EQ(stat(path("m.r").c_str(), &st), 0);
  // The rewritten file keeps its 0640 mode.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(get("m.r"), "1");

  ASSERT_EQ(symlink("m.r", path("link.r").c_str()), 0);
  // Saving through the link writes the target and leaves the link itself a link; the two entries
  // are m.r and link.r.
  EXPECT_EQ(run_tovra("save %" + path("link.r") + " 2"), "unset");
  ASSERT_EQ(lstat(path("link.r").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(get("m.r"), "2");
  EXPECT_EQ(entries(), 2);   // no temporary file left behind
}

TEST_F(LoadSave, AFailedSaveLeavesTheOldFileWhole) {
  put("keep.r", "old content");
  // Writes past this size fail (EFBIG) instead of stopping the process.
  struct rlimit old_limit, small = {100, 0};
  // Only the soft limit drops to 100 bytes, and ignoring SIGXFSZ turns an over-limit write into an
  // error instead of a killed process.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  small.rlim_max = old_limit.rlim_max;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The 1000-character string is longer than the 100-byte limit, so the write must fail.
  std::string result = run_tovra("save %" + path("keep.r") + " head insert/dup copy {} {x} 1000");
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, "error 519");
  EXPECT_EQ(get("keep.r"), "old content");
  EXPECT_EQ(entries(), 1);
}

// Running out of memory at any point of writing a file through a port
// leaves the old content or the new, never a temporary file beside it, and
// the next write works.
TEST_F(LoadSave, AWriteOutOfMemoryLeavesNoTemporaryFile) {
  if (!TOVRA_CHECKS) GTEST_SKIP() << "allocations fail on demand in checked builds only";
  // The code opens a port on the file, inserts "new " at its head, updates the port inside try and
  // closes it, so a failure never stops the code before close.
  std::string code = "p: open %" + path("keep.r") + " insert p {new } error? try [update p] close p";
  put("keep.r", "old");
  EXPECT_EQ(run_tovra(code), "unset");
  std::string written = get("keep.r");
  EXPECT_EQ(written, "new old");
  for (uint64_t k = 1; k <= 60; k++) {
    put("keep.r", "old");
    // Allocation k fails for k = 1 to 60; 0 turns the failing off again before the file is
    // checked.
    fail_allocation_after(k);
    std::string result = run_tovra(code);
    fail_allocation_after(0);
    std::string now = get("keep.r");
    EXPECT_TRUE(now == "old" || now == written) << "allocation " << k << ": " << now;
    EXPECT_EQ(entries(), 1) << "allocation " << k << ": " << result;
  }
}

TEST_F(LoadSave, SaveErrors) {
  EXPECT_EQ(run_tovra("save %" + dir + "/no-dir/x.r 1"), "error 500");
  // A missing parent directory and a path naming a directory both give error 500.
  EXPECT_EQ(run_tovra("save %" + dir + "/ 1"), "error 500");
  // No scheme handles http yet, so the port layer refuses the spec.
  EXPECT_EQ(run_tovra("save http://example.com/x 1"), "error 505");
}

TEST_F(LoadSave, MediaNeedsCompleteSignatures) {
  // The BMP is 2 + 12 + 4 + 8 = 26 bytes, so the 25-byte prefix is refused. The PNG is 16 + 17 =
  // 33 bytes, so 32 are refused.
  std::string bmp("BM", 2);
  bmp += std::string(12, '\0');
  bmp += std::string("\x28\0\0\0", 4) + std::string(8, '\0');   // a 40-byte info header
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  png += std::string(17, '\0');
  // Damaged headers of a full length: the decoder refuses them as bad images.
  std::string bmp_bad_info = bmp.substr(0, 14) + std::string("\xFF\xFF\xFF\xFF", 4) + std::string(8, '\0');
  std::string png_bad_ihdr = png.substr(0, 12) + "IHDX" + png.substr(16);
  struct {
    std::string bytes;
    MediaKind want;
  } cases[] = {
      {bmp, MEDIA_BMP},
      {bmp.substr(0, 25), MEDIA_NONE},
      {"BM is text that is long enough to pass", MEDIA_NONE},
      {"GIF89a" + std::string(7, '\0'), MEDIA_GIF},
      {"GIF89a", MEDIA_NONE},
      {"GI", MEDIA_NONE},
      {"GIFT is a word", MEDIA_NONE},
      {std::string("\xFF\xD8\xFF\xE0", 4), MEDIA_JPEG},
      {std::string("\xFF\xD8\xFF", 3), MEDIA_NONE},
      {"abcdefJFIF text", MEDIA_NONE},
      {png, MEDIA_PNG},
      {png.substr(0, 32), MEDIA_NONE},
      {bmp_bad_info, MEDIA_BMP},
      {png_bad_ihdr, MEDIA_PNG},
      {std::string("RIFF\0\0\0\0WAVE", 12), MEDIA_WAV},
      {std::string("RIFF\0\0\0\0WAV", 11), MEDIA_NONE},
      {"", MEDIA_NONE},
  };
  for (auto& c : cases) {
    // The third argument allows sound; with it false, a complete WAV signature is not recognised.
    EXPECT_EQ(detect_media((const uint8_t*)c.bytes.data(), c.bytes.size(), true), c.want) << c.bytes;
  }
  // The console edition has no sound.
  EXPECT_EQ(detect_media((const uint8_t*)"RIFF\0\0\0\0WAVE", 12, false), MEDIA_NONE);
}

}  // namespace
