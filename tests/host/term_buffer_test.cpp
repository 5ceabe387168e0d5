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

// ---- console window settings ------------------------------------------------------------

#include <cstring>
#include <map>

#include "host/console_window.h"

// A registry store for the settings tests.
static std::map<std::string, std::string> fake_store;
static int fake_writes_allowed = 1000;

static bool fake_get(const char* key, const char* name, void* out, size_t len) {
  auto it = fake_store.find(std::string(key) + "|" + name);
  if (it == fake_store.end() || it->second.size() != len) return false;
  memcpy(out, it->second.data(), len);
  return true;
}

static bool fake_set(const char* key, const char* name, const void* data, size_t len) {
  if (fake_writes_allowed-- <= 0) return false;
  fake_store[std::string(key) + "|" + name] = std::string((const char*)data, len);
  return true;
}

namespace {

void put_int(const char* name, std::initializer_list<int32_t> v) {
  std::string s((const char*)v.begin(), v.size() * 4);
  fake_store[std::string("Software\\Tovra\\Console|") + name] = s;
}

TEST(ConsoleSettings, FirstStartKeepsDefaults) {
  fake_store.clear();
  ConsoleSettings s;
  s.buffer_lines = 7;
  load_console_settings(s, fake_get);
  EXPECT_EQ(s.buffer_lines, 400);
  EXPECT_EQ(s.term_width, 80);
  EXPECT_EQ(s.wide_as_window, 1);
  EXPECT_EQ(s.font_height, 14);
}

TEST(ConsoleSettings, SavedValuesAreReadBackAndChecked) {
  fake_store.clear();
  fake_writes_allowed = 1000;
  ConsoleSettings s;
  s.x = 10;
  s.y = 20;
  s.w = 700;
  s.h = 500;
  s.buffer_lines = 100;
  s.term_width = 120;
  s.wide_as_window = 0;
  s.show = 2;   // minimised is stored as normal
  save_console_settings(s, fake_set);
  ConsoleSettings r;
  load_console_settings(r, fake_get);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 20);
  EXPECT_EQ(r.w, 700);
  EXPECT_EQ(r.buffer_lines, 100);
  EXPECT_EQ(r.term_width, 120);
  EXPECT_EQ(r.wide_as_window, 0);
  EXPECT_EQ(r.show, 1);

  // Bad stored values never reach the window or the buffer.
  put_int("Window Position", {-5, -1});
  put_int("Buffer Lines", {0});
  put_int("Window Width", {99999});
  load_console_settings(r, fake_get);
  EXPECT_EQ(r.x, 30);
  EXPECT_EQ(r.y, 30);
  EXPECT_EQ(r.buffer_lines, 400);
  EXPECT_EQ(r.term_width, 80);

  // The first value that cannot be read ends the reading.
  fake_store.erase("Software\\Tovra\\Console|Window Size");
  put_int("Buffer Lines", {250});
  load_console_settings(r, fake_get);
  EXPECT_EQ(r.buffer_lines, 400);
}

TEST(ConsoleSettings, AFailingWriteEndsTheSave) {
  fake_store.clear();
  fake_writes_allowed = 2;   // Version and Font only
  ConsoleSettings s;
  save_console_settings(s, fake_set);
  EXPECT_EQ(fake_store.size(), 2u);
  fake_writes_allowed = 1000;
}

}  // namespace
