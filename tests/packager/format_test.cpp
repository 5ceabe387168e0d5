// The stand-alone executable format: the scramble and its inverse, the key
// block walk on short and damaged blocks, the layout check against the
// file size; and the packagers' command line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/options.h"
#include "packager/packager.h"

namespace {

const uint8_t test_key[ENCAP_KEY_BYTES] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 200};

TEST(EncapFormat, ScrambleKeepsByteZeroChainsUpwardAndUnscrambleUndoesIt) {
  std::vector<uint8_t> plain(100);
  for (size_t i = 0; i < plain.size(); i++) plain[i] = (uint8_t)(i * 7 + 3);
  std::vector<uint8_t> s = plain;
  scramble_payload(s.data(), s.size(), test_key);
  EXPECT_EQ(s[0], plain[0]);
  // Byte i takes in the already scrambled byte i-1.
  for (size_t i = 1; i < s.size(); i++)
    ASSERT_EQ(s[i], (uint8_t)(plain[i] ^ s[i - 1] ^ test_key[i % ENCAP_KEY_BYTES])) << i;
  EXPECT_NE(s, plain);
  unscramble_payload(s.data(), s.size(), test_key);
  EXPECT_EQ(s, plain);
}

TEST(EncapFormat, ScrambleOfZeroAndOneByteChangesNothing) {
  uint8_t one = 0x5A;
  scramble_payload(&one, 1, test_key);
  EXPECT_EQ(one, 0x5A);
  unscramble_payload(&one, 0, test_key);
  unscramble_payload(&one, 1, test_key);
  EXPECT_EQ(one, 0x5A);
}

std::vector<uint8_t> key_block(const std::vector<uint8_t>& fills) {
  std::vector<uint8_t> b;
  for (int i = 0; i < ENCAP_KEY_BYTES; i++) {
    b.push_back(test_key[i]);
    uint8_t n = fills[(size_t)i % fills.size()];
    b.push_back(n);
    b.insert(b.end(), n, 0xEE);
  }
  return b;
}

TEST(EncapFormat, KeyBlockWalkTakesTheFirstByteOfEachEntry) {
  for (auto fills : {std::vector<uint8_t>{0}, std::vector<uint8_t>{255}, std::vector<uint8_t>{3, 0, 17, 255}}) {
    std::vector<uint8_t> b = key_block(fills);
    uint8_t key[ENCAP_KEY_BYTES] = {};
    ASSERT_TRUE(read_key_block(b.data(), b.size(), key));
    EXPECT_EQ(0, memcmp(key, test_key, sizeof key));
  }
}

TEST(EncapFormat, KeyBlockWalkNeverReadsPastTheBlock) {
  std::vector<uint8_t> b = key_block({9, 1, 250});
  uint8_t key[ENCAP_KEY_BYTES];
  // Every cut short of the whole block fails, whether it falls in a key
  // byte, a count or the fillers.
  for (size_t n = 0; n < b.size(); n++) {
    std::vector<uint8_t> cut(b.begin(), b.begin() + (long)n);   // exactly n bytes: ASan sees any overread
    EXPECT_FALSE(read_key_block(cut.data(), cut.size(), key)) << n;
  }
  // The last entry's count claims more filler than the block holds.
  std::vector<uint8_t> bad = key_block({0});
  bad[bad.size() - 1] = 255;
  bad.insert(bad.end(), 3, 0xEE);
  EXPECT_FALSE(read_key_block(bad.data(), bad.size(), key));
}

TEST(EncapFormat, LayoutMustEndExactlyAtTheFileEnd) {
  struct Case {
    EncapLayout l;
    uint64_t size;
    bool fits;
  } cases[] = {
      {{1000, 10, 20, 30}, 1060, true},
      {{1000, 10, 20, 30}, 1059, false},       // cut short
      {{1000, 10, 20, 30}, 1061, false},       // something appended, or moved by strip
      {{1000, 10, 20, 30}, 900, false},        // smaller than the stub
      {{0, 10, 20, 30}, 60, false},            // no payload
      {{1000, 0, 20, 30}, 1050, false},        // an empty piece is never written
      {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0x3FFFFFFFC, true},   // no 32-bit wrap
      {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0xFFFFFFFC, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(encap_layout_fits(c.l, c.size), c.fits) << c.l.offset << " " << c.size;
}

TEST(EncapFormat, HeaderNumbersAreLittleEndian) {
  uint8_t b[4];
  encap_put32(b, 0x11223344);
  EXPECT_EQ(b[0], 0x44);
  EXPECT_EQ(b[3], 0x11);
  EXPECT_EQ(encap_get32(b), 0x11223344u);
}

// Owns an argv (program name first) for the parser to point into.
struct PackagerLine {
  std::vector<std::string> words;
  std::vector<char*> argv;
  BootOptions opts;
  ScriptArgs args;
  explicit PackagerLine(const std::vector<const char*>& a) {
    words.push_back("encap");
    for (const char* w : a) words.push_back(w);
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    parse_packager_command_line((int)words.size(), argv.data(), &opts);
    BootOptions copy = opts;
    set_packager_args(&copy, &args);
    EXPECT_EQ(copy.script_index, 0);
  }
};

TEST(PackagerCommandLine, OnlyCWAndQCountAndEveryArgumentReachesTheScript) {
  struct Case {
    std::vector<const char*> args;
    uint32_t flags;
  } cases[] = {
      {{}, 0},
      {{"a.r"}, 0},
      {{"-c"}, BOOT_CGI | BOOT_QUIET | BOOT_NOWINDOW},
      {{"-w", "a.r"}, BOOT_QUIET | BOOT_NOWINDOW},
      {{"-qxw"}, BOOT_QUIET | BOOT_NOWINDOW},     // other letters are ignored
      {{"-q"}, BOOT_QUIET},                        // -q: no banner
      {{"-s", "-t", "+q"}, 0},                     // the interpreter's other options mean nothing here
      {{"--", "-o", "x"}, 0},
      {{"--cgi"}, BOOT_CGI | BOOT_QUIET | BOOT_NOWINDOW},   // letters after "-": c counts
  };
  for (const Case& c : cases) {
    PackagerLine p(c.args);
    EXPECT_EQ(p.opts.flags, c.flags) << c.args.size();
    EXPECT_EQ(p.opts.script_index, 1);
    EXPECT_EQ(p.opts.security.net, BOOT_LEVEL_ALLOW);
    EXPECT_EQ(p.opts.security.file, 0x111);
    EXPECT_EQ(p.opts.version_text, nullptr);
    ASSERT_EQ(p.args.args.size(), c.args.size());
    std::string joined;
    for (size_t i = 0; i < c.args.size(); i++) {
      EXPECT_STREQ(p.args.args[i], c.args[i]);
      joined += (i ? " " : "") + std::string(c.args[i]);
    }
    EXPECT_EQ(p.args.joined, joined);
  }
}

}  // namespace
