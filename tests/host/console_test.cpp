// The line editor as a state machine over key bytes, the terminal key
// translator and output cursor model, and the continuation scan.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/console.h"
#include "platform/term.h"

namespace {

// A display that records what the editor draws, with a fixed start column.
struct FakeHost : ConsoleHost {
  std::string shown;
  int column = 3, width = 80;
  std::vector<std::string> history;     // newest first
  std::vector<std::string> words, files;
  std::string file_word, file_part;
  int waits = 0;

  void put(const uint8_t* b, size_t n) override { shown.append((const char*)b, n); }
  void cursor(int* c, int* w) override {
    *c = column;
    *w = width;
  }
  bool wait_input(ConsoleEditor&, int) override {
    waits++;
    return false;   // nothing more will come
  }
  bool history_get(int n, std::string& out) override {
    if (n == 0) {
      out.clear();
      return true;
    }
    if (n > (int)history.size()) return false;
    out = history[(size_t)n - 1];
    return true;
  }
  void history_add(const std::string& line) override {
    size_t s = line.find_first_not_of(' ');
    if (s == std::string::npos) return;
    std::string t = line.substr(s);
    auto it = std::find(history.begin(), history.end(), t);
    if (it != history.end()) history.erase(it);
    history.insert(history.begin(), t);
  }
  void word_candidates(const std::string& w, std::vector<std::string>& out) override {
    for (auto& x : words)
      if (x.compare(0, w.size(), w) == 0) out.push_back(x);
  }
  void file_candidates(const std::string& w, const std::string& part,
                       std::vector<std::string>& out) override {
    file_word = w;
    file_part = part;
    out = files;
  }
  std::string row_prefix() override { return ">> "; }
};

struct Editor {
  FakeHost host;
  ConsoleEditor ed{&host};
  // Types the keys and answers the finished line (without LF), or "<open>"
  // when the line is still being edited.
  // One key at a time, as typed (completion queues keys of its own).
  std::string type(const std::string& keys) {
    bool done = false;
    for (char k : keys) {
      ed.push_key((uint8_t)k);
      done = ed.process_keys();
    }
    if (!done) return "<open>";
    uint8_t buf[512];
    int n = ed.read_line(buf, sizeof buf, false, false);
    std::string s((const char*)buf, n > 0 ? (size_t)n : 0);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
};

TEST(LineEditor, EditingKeys) {
  struct Case {
    const char* keys;
    const char* line;
  } cases[] = {
      {"abc\r", "abc"},
      {"abc\n", "abc"},
      {"abc\x08\x08x\r", "ax"},                 // backspace twice, then insert
      {"abc\x1b[D\x1b[DX\r", "aXbc"},           // left twice, insert
      {"abc\x1b[D\x1b[D\x7f\r", "ac"},          // left twice, delete at the cursor
      {"abc\x7f\r", "abc"},                     // delete at the end does nothing
      {"abc\x1b[1~X\x1b[4~Y\r", "XabcY"},       // home, end
      {"ab\x1b[D\x1b[D\x1b[D\x1b[CZ\r", "aZb"},  // left past the start is held
      {"\x08\x08q\r", "q"},                     // backspace at the start
      {"a\x01\x02\x1b\x1b" "b\r", "ab"},        // control bytes, lone Escape ignored
      {"a\x1b[5~\x1b[6~\x1b[12~b\r", "ab"},     // page keys and others swallowed
  };
  for (auto& c : cases) {
    Editor e;
    EXPECT_EQ(e.type(c.keys), c.line) << "keys: " << c.keys;
  }
}

TEST(LineEditor, EchoRedrawsAndReturnsTheCursor) {
  Editor e;
  e.type("ac\x1b[Db");
  // Insert in the middle: draw from the new byte to the end, step back.
  EXPECT_EQ(e.host.shown, "ac\x08" "bc\x08");
  e.host.shown.clear();
  e.ed.push_keys("\x08");
  e.ed.process_keys();
  // Backspace: left, redraw the rest, blank the old last cell, back again.
  EXPECT_EQ(e.host.shown, "\x08" "c \x08\x08");
  e.host.shown.clear();
  e.ed.push_keys("\r");
  EXPECT_TRUE(e.ed.process_keys());
  EXPECT_EQ(e.host.shown, "c\r\n");   // to the end, then CR LF
}

TEST(LineEditor, WrappedLinesMoveAcrossRows) {
  Editor e;
  e.host.column = 6;
  e.host.width = 10;
  e.type("abcdefgh");   // a..d on row 1, e..h on row 2
  e.host.shown.clear();
  e.ed.push_keys("\x1b[1~");   // home: up one row, then left to column 6
  e.ed.process_keys();
  EXPECT_EQ(e.host.shown, "  \x1b[A");   // right to column 6 (blanks past the end), up
  e.host.shown.clear();
  e.ed.push_keys("\x1b[4~");   // end: left to column 4, down
  e.ed.process_keys();
  EXPECT_EQ(e.host.shown, "\x08\x08\x1b[B");
  e.host.shown.clear();
  e.ed.push_keys("\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D");   // left across the row start
  e.ed.process_keys();
  // Back to column 0, then the last column of the row above is reached by
  // walking right over the lower row and going up.
  EXPECT_EQ(e.host.shown, "\x08\x08\x08\x08" "efgh     \x1b[A");
  e.host.shown.clear();
  e.ed.push_keys("\x1b[C");   // right draws the byte under the cursor
  e.ed.process_keys();
  EXPECT_EQ(e.host.shown, "d");
  EXPECT_EQ(e.type("\r"), "abcdefgh");
}

TEST(LineEditor, History) {
  Editor e;
  EXPECT_EQ(e.type("one\r"), "one");
  EXPECT_EQ(e.type("two\r"), "two");
  EXPECT_EQ(e.type("one\r"), "one");   // same line again: one entry, moved to the head
  ASSERT_EQ(e.host.history, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(e.type("\x1b[A\r"), "one");
  EXPECT_EQ(e.type("\x1b[A\x1b[A\r"), "two");                // now: two one
  EXPECT_EQ(e.type("\x1b[A\x1b[A\x1b[A\x1b[A\r"), "one");   // beyond the oldest: kept
  EXPECT_EQ(e.type("\x1b[A\x1b[A\x1b[B\r"), "one");
  EXPECT_EQ(e.type("x\x1b[B\r"), "");                       // forward from the newest: empty
  EXPECT_EQ(e.type("   \r"), "   ");
  EXPECT_EQ(e.host.history, (std::vector<std::string>{"one", "two"})) << "blank lines are not kept";
}

TEST(LineEditor, HistoryReplacesTheShownLine) {
  Editor e;
  e.host.history = {"hi"};
  e.type("abc");
  e.host.shown.clear();
  e.ed.push_keys("\x1b[A");
  e.ed.process_keys();
  // To the start, blank the old text, back to the start, draw the entry.
  EXPECT_EQ(e.host.shown, "\x08\x08\x08   \x08\x08\x08hi");
}

TEST(LineEditor, WordCompletion) {
  Editor e;
  e.host.words = {"print", "prin", "probe", "append"};
  EXPECT_EQ(e.type("app\t\r"), "append ");   // one candidate: the rest and a space
  EXPECT_EQ(e.type("[[pro\t\r"), "[[probe ");  // leading brackets skipped
  EXPECT_EQ(e.type("x pr\t\r"), "x pr");      // no common continuation beyond "pr"
  EXPECT_EQ(e.type("pri\t\r"), "prin");       // the common part as far as all agree
  EXPECT_EQ(e.type("zz\t\r"), "zz");
  EXPECT_EQ(e.type("\t\r"), "");
}

TEST(LineEditor, SecondTabListsCandidates) {
  Editor e;
  e.host.words = {"print", "probe"};
  e.type("pr");
  e.host.shown.clear();
  e.ed.push_keys("\t\t");
  e.ed.process_keys();
  EXPECT_NE(e.host.shown.find("print probe\r\n\r\n>> pr"), std::string::npos) << e.host.shown;
  EXPECT_EQ(e.ed.tab_presses, 0);
  EXPECT_EQ(e.type("\r"), "pr");
}

TEST(LineEditor, FileCompletion) {
  Editor e;
  e.host.files = {"Readme.txt", "src/", "read.r"};
  EXPECT_EQ(e.type("do %dir/readm\t\r"), "do %dir/readme.txt");   // case-free match, no space
  EXPECT_EQ(e.host.file_word, "%dir/readm");
  EXPECT_EQ(e.host.file_part, "readm");
  EXPECT_EQ(e.type("%s\t\r"), "%src/");
  EXPECT_EQ(e.type("%re\t\r"), "%read");   // Readme.txt and read.r agree on "ad"
}

TEST(LineEditor, ReadsInPiecesAndRaw) {
  Editor e;
  e.ed.push_keys("hello\r");
  ASSERT_TRUE(e.ed.process_keys());
  uint8_t buf[16];
  ASSERT_EQ(e.ed.read_line(buf, 4, true, false), 4);
  EXPECT_EQ(std::string((char*)buf, 4), "hell");
  ASSERT_EQ(e.ed.read_line(buf, 4, true, false), 2);
  EXPECT_EQ(std::string((char*)buf, 2), "o\n");
  EXPECT_EQ(e.ed.read_line(buf, 4, false, false), CONSOLE_NO_INPUT);

  e.host.shown.clear();
  e.ed.push_keys("a\x1b[Db");
  ASSERT_EQ(e.ed.read_line(buf, 16, false, true), 5);   // raw: bytes as queued, no echo
  EXPECT_EQ(std::string((char*)buf, 5), "a\x1b[Db");
  EXPECT_EQ(e.host.shown, "");

  // Waiting that fails is reported to the caller (a fatal error there).
  EXPECT_EQ(e.ed.read_line(buf, 16, true, true), -10);
  EXPECT_EQ(e.ed.read_line(buf, 16, true, false), -11);
}

TEST(LineEditor, UnfinishedLineWithoutWaitKeepsItsState) {
  Editor e;
  uint8_t buf[16];
  e.ed.push_keys("ab");
  EXPECT_EQ(e.ed.read_line(buf, 16, false, false), CONSOLE_NO_INPUT);
  e.ed.push_keys("\x1b");
  EXPECT_EQ(e.ed.read_line(buf, 16, false, false), CONSOLE_NO_INPUT);
  e.ed.push_keys("[Dx\r");   // the arrow split across reads still works
  ASSERT_EQ(e.ed.read_line(buf, 16, false, false), 4);
  EXPECT_EQ(std::string((char*)buf, 4), "axb\n");
}

TEST(LineEditor, EscapeAbandonsTheLine) {
  Editor e;
  e.ed.push_keys("abc\x1b[D");
  e.ed.process_keys();
  e.ed.state = CONSOLE_ESCAPE;
  e.host.shown.clear();
  uint8_t buf[16];
  EXPECT_EQ(e.ed.read_line(buf, 16, true, false), CONSOLE_ESCAPE);
  EXPECT_EQ(e.host.shown, "c");   // the display cursor goes to the line end
  EXPECT_TRUE(e.ed.line.empty());
  e.ed.push_key('x');
  EXPECT_TRUE(e.ed.keys.empty()) << "keys are refused while an escape is pending";
  e.ed.reset_input();
  EXPECT_EQ(e.type("ok\r"), "ok");
  e.ed.state = CONSOLE_CLOSED;
  e.ed.reset_input();
  EXPECT_EQ(e.ed.state, CONSOLE_CLOSED) << "a closed console stays closed";
}

TEST(LineEditor, PlainStreamsDoNotEdit) {
  Editor e;
  e.ed.plain = true;
  EXPECT_EQ(e.type("a\tb\x08\x1b[D\n"), "a\tb\x08\x1b[D");
  EXPECT_EQ(e.host.shown, "");
  EXPECT_TRUE(e.host.history.empty());
}

TEST(Continuation, BracketScan) {
  struct Case {
    const char* text;
    const char* prompt;
    bool quote;
  } cases[] = {
      {"a: [", "[    ", false},
      {"a: [[", "[        ", false},
      {"a: [ ]", "", false},
      {"b: {x", "{    ", false},
      {"b: [{x", "{        ", false},
      {"b: {a [ \" }", "", false},           // brackets and quotes inside braces
      {"s: \"[\"", "", false},               // a bracket inside a string
      {"s: \"a^\"[\"", "", false},           // an escaped quote
      {"c: #\"[\"", "", false},              // a char literal
      {"x: 1 ; open [ here", "", false},     // a comment hides its bracket
      {"x: [1 ; a ] in a comment", "[    ", false},
      {"x: \"; not a comment [\"", "", false},
      {"x: \"abc", "", true},
      {"]]]", "", false},
  };
  for (auto& c : cases) {
    ContinuationScan s;
    scan_continuation(c.text, s);
    EXPECT_EQ(s.in_quote, c.quote) << c.text;
    EXPECT_EQ(continuation_prompt(s), c.prompt) << c.text;
  }
  // Continued over several lines: the scan goes on where it stopped.
  std::string text = "f: func [a] [ ; comment ]";
  ContinuationScan s;
  scan_continuation(text, s);
  EXPECT_EQ(s.brackets, 1);
  text += "\nprint a ]";
  scan_continuation(text, s);
  EXPECT_EQ(s.brackets, 0);
}

TEST(KeyTranslator, TerminalKeys) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"ab\x7f", "ab\x08"},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "\x1b[A\x1b[B\x1b[C\x1b[D"},
      {"\x1bOA\x1bOD", "\x1b[A\x1b[D"},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", "\x1b[1~\x1b[4~\x1b[1~\x1b[4~"},
      {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~", "\x1b[1~\x1b[1~\x1b[4~\x1b[4~"},
      {"\x1b[3~", "\x7f"},
      {"\x1b[2~\x1b[15~\x1b[1;5C\x1bx", ""},   // insert, F5, Ctrl+Right, Alt+x
      {"\x1b\x1b", "\x1b\x1b"},
      {"\x1b[200~a\tb\r\nc\nd\x1b[201~e", "a b\rc\nde"},
      {"\x1b[200~x\x08\x1b[Dy\x1b[201~", "xy"},   // no editing keys inside a paste
      {"\x1b[" + std::string(100, '9') + "A", ""},   // a long parameter run is cut, no overflow
      // Ctrl+A, E, B, F, P, N, H, D
      {"\x01\x05\x02\x06\x10\x0e\x08\x04", "\x1b[1~\x1b[4~\x1b[D\x1b[C\x1b[A\x1b[B\x08\x04"},
      {"\x1b[200~a\x01" "b\x05\x10\x1b[201~", "ab"},   // pasted control bytes stay dropped
  };
  for (auto& c : cases) {
    KeyTranslator t;
    std::string out;
    t.feed((const uint8_t*)c.in.data(), c.in.size(), out);
    EXPECT_EQ(out, c.out) << "input: " << c.in.substr(1);
  }
  KeyTranslator t;
  std::string out;
  t.feed((const uint8_t*)"\x1b", 1, out);
  EXPECT_TRUE(t.esc_pending());
  t.feed((const uint8_t*)"[", 1, out);   // split sequences join up
  t.feed((const uint8_t*)"C", 1, out);
  EXPECT_EQ(out, "\x1b[C");
  t.feed((const uint8_t*)"\x1b", 1, out);
  t.flush(out);
  EXPECT_EQ(out, "\x1b[C\x1b\x1b");   // a lone Escape key
}

TEST(TermCursor, FollowsTheTerminal) {
  struct Case {
    std::string out;
    int width, column;
  } cases[] = {
      {"abc", 80, 3},
      {"abc\r", 80, 0},
      {"abc\ndef", 80, 3},
      {"ab\x08", 80, 1},
      {"\t", 80, 8},
      {"abcdefghij", 10, 10},       // waiting to wrap
      {"abcdefghijk", 10, 1},       // wrapped
      {"abcdefghij\x08", 10, 8},    // BS out of the pending wrap
      {"ab\x1b[5C", 80, 7},
      {"abcdef\x1b[3D", 80, 3},
      {"\x1b[1;31mab\x1b[0m", 80, 2},   // colours take no room
      {"\xc3\xa9t\xc3\xa9", 80, 3},      // UTF-8 characters count once
  };
  for (auto& c : cases) {
    TermCursor t;
    t.feed((const uint8_t*)c.out.data(), c.out.size(), c.width);
    EXPECT_EQ(t.column, c.column) << c.out;
  }
  TermCursor t;
  t.feed((const uint8_t*)"xx\n>> ", 6, 80);
  EXPECT_EQ(t.row, ">> ");
}

}  // namespace
