// The console window's terminal buffer and its terminal interpreter.
#include <gtest/gtest.h>

#include "host/term_buffer.h"

namespace {

std::string row(const TermBuffer& t, int r) {
  std::string s = t.row_text(r);
  return s.substr(0, (size_t)t.trimmed_length(r));
}

TermBuffer small(int cols = 20, int lines = 10, int visible = 5) {
  TermBuffer t;
  t.resize(cols, lines);
  t.set_visible(visible, cols);
  t.system_ready = true;
  return t;
}

TEST(TermBuffer, Sequences) {
  struct Case {
    const char* out;
    int col, row;
    const char* row0;
  } cases[] = {
      {"ab\x1b[2Cc", 5, 0, "ab  c"},
      {"abc\x1b[D\x1b[DX", 2, 0, "aXc"},
      {"\x1b[3;7H", 6, 2, ""},
      {"xyz\x1b[H", 0, 0, "xyz"},
      {"\x1b[5;10H", 9, 4, ""},
      {"\x1b[99;99H", 19, 4, ""},          // clamped to the view and the width
      {"abc\x1b[x", 6, 0, "abc\x1b[x"},    // no action: drawn as it came
      {"ab\x1b" "c", 4, 0, "ab\x1b" "c"},
      {"abcdef\r\x1b[2P", 0, 0, "cdef"},
      {"abcdef\r\x1b[99P", 0, 0, ""},      // limited to the row
      {"abc\r\x1b[2@", 0, 0, "  abc"},
      {"abc\r\x1b[99@", 0, 0, ""},
      {"abcdef\r\x1b[2C\x1b[K", 2, 0, "ab"},
      {"abcd\x1b[J", 0, 0, ""},
      {"a\tb", 5, 0, "a   b"},
      {"abcdef\tx", 9, 0, "abcdef  x"},   // TAB at column 6, size 4: two spaces
      {"ab\x08X", 2, 0, "aX"},
      {"a\nb", 2, 1, "a"},                // LF keeps the column once the system is up
      {"a\r\nb", 1, 1, "a"},
  };
  for (auto& c : cases) {
    TermBuffer t = small();
    t.put_string(c.out);
    EXPECT_EQ(t.cursor_col, c.col) << c.out;
    EXPECT_EQ(t.cursor_row - t.view_top, c.row) << c.out;
    EXPECT_EQ(row(t, 0), c.row0) << c.out;
  }
}

TEST(TermBuffer, TabSizeAndEarlyLineFeed) {
  TermBuffer t = small();
  t.tab_size = 0;   // not usable: 4
  t.put_string("ab\tc");
  EXPECT_EQ(row(t, 0), "ab  c");
  TermBuffer u = small();
  u.system_ready = false;
  u.put_string("ab\ncd");
  EXPECT_EQ(row(u, 1), "cd");
}

TEST(TermBuffer, Reports) {
  TermBuffer t = small(30, 50, 12);
  t.put_string("\n\nabc\x1b[6n");
  EXPECT_EQ(t.replies, "\x1b[3;4R");
  t.replies.clear();
  t.put_string("\x1b[7n\x1b[9n");
  EXPECT_EQ(t.replies, "\x1b[12;30R");
}

TEST(TermBuffer, LongSequencesDoNotOverflow) {
  TermBuffer t = small(200, 10, 5);
  std::string s = "\x1b[" + std::string(100, '1') + "C";
  t.put_string(s);   // the sequence is broken up and drawn
  EXPECT_EQ(t.parse_state, 0);
  EXPECT_EQ(row(t, 0).substr(0, 2), "\x1b[");
  TermBuffer u = small();
  u.put_string("\x1b[1;2;3Hx");   // a second ; breaks it
  EXPECT_EQ(row(u, 0), "\x1b[1;2;3Hx");
}

TEST(TermBuffer, WrapAndScroll) {
  TermBuffer t = small(10, 4, 3);
  t.put_string("0123456789ab");   // wraps after ten
  EXPECT_EQ(row(t, 0), "0123456789");
  EXPECT_EQ(row(t, 1), "ab");
  t.put_string("\r\nr2\r\nr3\r\nr4");
  EXPECT_EQ(row(t, 0), "ab") << "the first row is lost";
  EXPECT_EQ(row(t, 3), "r4");
  EXPECT_EQ(t.cursor_row, 3);
  EXPECT_EQ(t.view_top, 1);

  // Output while the user scrolled back brings the view back first.
  t.scroll_view(-1);
  EXPECT_EQ(t.view_top, 0);
  t.put_string("!");
  EXPECT_EQ(t.view_top, 1);
}

TEST(TermBuffer, ShrinkKeepsTheLastRows) {
  TermBuffer t;
  t.resize(80, 400);
  t.set_visible(25, 80);
  for (int i = 0; i < 399; i++) t.put_string("\r\n");
  t.put_string("last");
  ASSERT_EQ(t.cursor_row, 399);
  t.resize(80, 100);
  EXPECT_EQ(t.cursor_row, 99);
  EXPECT_EQ(row(t, 99), "last");
  // Narrowing cuts rows; a cursor past the new width still writes inside.
  t.put_string("\r" + std::string(60, 'x'));
  t.resize(20, 100);
  t.put_string("y");
  EXPECT_EQ(row(t, 98), std::string(20, 'x'));   // wrapped onto a new row
  EXPECT_EQ(row(t, 99), "y");
  // Nonsense sizes are bounded.
  t.resize(0, -5);
  EXPECT_GE(t.width, 1);
  EXPECT_GE(t.lines, 1);
  t.resize(99999, 99999);
  EXPECT_LE((long)t.width * t.lines, 10000L * 1000L);
}

TEST(TermBuffer, SelectionText) {
  TermBuffer t = small(20, 10, 5);
  t.put_string("hello world   \r\n  second  \r\nthird");
  t.anchor_row = 0;
  t.anchor_col = 6;
  t.end_row = 0;
  t.end_col = 18;
  EXPECT_EQ(t.selection_text(), "world");   // blanks at the end are dropped
  t.end_row = 2;
  t.end_col = 3;
  EXPECT_EQ(t.selection_text(), "world\n  second\nthi");
  std::swap(t.anchor_row, t.end_row);
  std::swap(t.anchor_col, t.end_col);
  EXPECT_EQ(t.selection_text(), "world\n  second\nthi");   // either direction
  t.select_all();
  EXPECT_EQ(t.selection_text(), "hello world\n  second\nthird");
  t.put_string("x");
  EXPECT_FALSE(t.has_selection()) << "output clears the selection";
}

}  // namespace
