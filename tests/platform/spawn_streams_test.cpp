// What `call` takes from the process layer that needs no child process:
// line ends of text read in pieces, shell quoting of file names and exit
// codes of wait statuses.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/spawn.h"

namespace {

// Feeds the pieces in order, as successive reads would, and ends the stream.
std::string translate(const std::vector<std::string>& pieces) {
  std::string out;
  bool cr = false;
  for (size_t i = 0; i < pieces.size(); i++)
    translate_line_ends((const uint8_t*)pieces[i].data(), pieces[i].size(), &cr, i + 1 == pieces.size(), out);
  return out;
}

TEST(CallLineEnds, PiecesGiveTheSameTextAsOneRead) {
  struct Case {
    std::vector<std::string> pieces;
    std::string expected;
  } cases[] = {
      {{"a\r\nb"}, "a\nb"},
      {{"a\r", "\nb"}, "a\nb"},            // CR LF split across two reads
      {{"a\r", "b"}, "a\nb"},              // a lone CR at the end of a read
      {{"a\r", "\r\n"}, "a\n\n"},
      {{"a\r", "", "\nb"}, "a\nb"},        // an empty read keeps the CR held
      {{"a\r"}, "a\n"},                    // a CR at the very end
      {{"\r\r\n\n"}, "\n\n\n"},
      {{"x\n", "y\n"}, "x\ny\n"},
      {{""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(translate(c.pieces), c.expected) << c.expected;
}

TEST(CallShellQuote, ReadsBackAsOneWord) {
  EXPECT_EQ(shell_quote("my file.txt"), "'my file.txt'");
  EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
  EXPECT_EQ(shell_quote("$(x) `y` \"z\""), "'$(x) `y` \"z\"'");
  EXPECT_EQ(shell_quote(""), "''");
}

TEST(CallExitCode, StatusOfExitAndSignal) {
  EXPECT_EQ(exit_code_of_status(3 << 8), 3);   // exited with 3
  EXPECT_EQ(exit_code_of_status(0), 0);
  EXPECT_EQ(exit_code_of_status(9), 137);      // killed by SIGKILL
}

}  // namespace
