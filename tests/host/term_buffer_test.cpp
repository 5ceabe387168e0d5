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
  EXPECT_EQ(t.parse_state, TermBuffer::PARSE_PLAIN);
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

// A smaller scroll-back keeps the rows that end at the cursor row, full or
// not: the text and the prompt stay, and the cursor stays on its text.
TEST(TermBuffer, ShrinkKeepsTheRowsEndingAtTheCursor) {
  struct Case {
    int rows_written, new_lines, first_kept, cursor_after;
  } cases[] = {
      {10, 50, 0, 10},     // not full, the cursor within the new size
      {49, 50, 0, 49},     // the cursor on the new last row
      {120, 50, 71, 49},   // not full, the cursor below the new size
      {399, 50, 350, 49},  // full
  };
  for (const Case& c : cases) {
    TermBuffer t;
    t.resize(80, 400);
    t.set_visible(25, 80);
    t.system_ready = true;
    for (int i = 0; i < c.rows_written; i++) t.put_string("row " + std::to_string(i) + "\r\n");
    t.put_string(">> ");
    ASSERT_EQ(t.cursor_row, c.rows_written);
    t.resize(80, c.new_lines);
    SCOPED_TRACE("rows written " + std::to_string(c.rows_written));
    EXPECT_EQ(t.lines, c.new_lines);
    EXPECT_EQ(t.cursor_row, c.cursor_after);
    EXPECT_EQ(row(t, t.cursor_row), ">>");
    EXPECT_EQ(row(t, 0), "row " + std::to_string(c.first_kept));
    EXPECT_EQ(row(t, t.cursor_row - 1), "row " + std::to_string(c.rows_written - 1));
    EXPECT_GE(t.cursor_row, t.view_top);
    EXPECT_LT(t.cursor_row, t.view_top + t.visible_rows);
    t.put_string("x");
    EXPECT_EQ(row(t, t.cursor_row), ">> x");
  }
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

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "host/console_window.h"
#include "platform/regstore.h"

namespace {

const char* const KEY = "Software\\Tovra\\Console";

// The registry store in a throwaway configuration folder for one test.
struct TempStore {
  std::string dir, old;
  bool had_old;
  TempStore() {
    char name[] = "/tmp/tovra-settings-XXXXXX";
    dir = mkdtemp(name);
    const char* o = getenv("XDG_CONFIG_HOME");
    had_old = o != nullptr;
    if (o) old = o;
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  ~TempStore() {
    if (had_old) setenv("XDG_CONFIG_HOME", old.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) {}
  }
};

std::string stored(const char* name) {
  uint32_t type = 0;
  std::string data;
  if (!reg_get_value(REG_ROOT_USER, KEY, name, &type, &data)) return "<missing>";
  return type == REG_TYPE_BINARY ? data : "<not binary>";
}

void put_int(const char* name, std::initializer_list<int32_t> v) {
  std::string s((const char*)v.begin(), v.size() * 4);
  ASSERT_TRUE(reg_set_value(REG_ROOT_USER, KEY, name, REG_TYPE_BINARY, s));
}

int32_t int_at(const std::string& s, size_t at) {
  int32_t v = 0;
  if (s.size() >= at + 4) memcpy(&v, s.data() + at, 4);
  return v;
}

TEST(ConsoleSettings, FirstStartMakesTheKeyAndKeepsDefaults) {
  TempStore store;
  ConsoleSettings s;
  s.buffer_lines = 7;
  load_console_settings(s);
  EXPECT_TRUE(reg_key_exists(REG_ROOT_USER, KEY));
  EXPECT_EQ(stored("Version"), "<missing>");
  EXPECT_EQ(s.buffer_lines, 400);
  EXPECT_EQ(s.term_width, 80);
  EXPECT_EQ(s.wide_as_window, 1);
  EXPECT_EQ(s.font_height, 14);
  EXPECT_EQ(s.font_face, "Fixedsys");
  EXPECT_EQ(s.w, 0);   // the system's size
}

TEST(ConsoleSettings, SavedInTheStoreWithTheirByteLayout) {
  TempStore store;
  ConsoleSettings s;
  s.x = 10, s.y = 20, s.w = 700, s.h = 500;
  s.buffer_lines = 100;
  s.term_width = 120;
  s.wide_as_window = 0;
  s.show = 2;   // minimised is stored as normal
  s.font_height = 18;
  s.font_face = "DejaVu Sans Mono";
  save_console_settings(s);

  std::vector<std::string> names;
  ASSERT_TRUE(reg_list(REG_ROOT_USER, KEY, true, &names));
  EXPECT_EQ(names, (std::vector<std::string>{"Version", "Font", "Window Position", "Window Size",
                                             "Window Show", "Buffer Lines", "Window Width",
                                             "Wide As Window"}));
  EXPECT_EQ(stored("Version"), std::string("\2\0\0\0\7\0\0\0", 8));
  std::string font = stored("Font");
  ASSERT_EQ(font.size(), 60u);
  EXPECT_EQ(int_at(font, 0), 18);    // height
  EXPECT_EQ(int_at(font, 16), 400);  // weight
  EXPECT_EQ(font[27], 1);            // fixed pitch
  EXPECT_STREQ(font.data() + 28, "DejaVu Sans Mono");
  EXPECT_EQ(stored("Window Position"), std::string("\12\0\0\0\24\0\0\0", 8));
  EXPECT_EQ(int_at(stored("Window Size"), 0), 700);
  EXPECT_EQ(int_at(stored("Window Size"), 4), 500);
  EXPECT_EQ(stored("Window Show"), std::string("\1\0", 2));
  EXPECT_EQ(stored("Buffer Lines"), std::string("\144\0\0\0", 4));

  ConsoleSettings r;
  load_console_settings(r);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 20);
  EXPECT_EQ(r.w, 700);
  EXPECT_EQ(r.h, 500);
  EXPECT_EQ(r.buffer_lines, 100);
  EXPECT_EQ(r.term_width, 120);
  EXPECT_EQ(r.wide_as_window, 0);
  EXPECT_EQ(r.show, 1);
  EXPECT_EQ(r.font_height, 18);
  EXPECT_EQ(r.font_face, "DejaVu Sans Mono");
}

TEST(ConsoleSettings, BadOrMissingValuesFallBack) {
  TempStore store;
  save_console_settings(ConsoleSettings());
  // Bad stored values never reach the window or the buffer.
  put_int("Window Position", {-5, -1});
  put_int("Buffer Lines", {0});
  put_int("Window Width", {99999});
  ConsoleSettings r;
  load_console_settings(r);
  EXPECT_EQ(r.x, 30);
  EXPECT_EQ(r.y, 30);
  EXPECT_EQ(r.buffer_lines, 400);
  EXPECT_EQ(r.term_width, 80);

  // The first value that cannot be read ends the reading.
  ASSERT_TRUE(reg_set_value(REG_ROOT_USER, KEY, "Window Size", REG_TYPE_BINARY, "short"));
  put_int("Buffer Lines", {250});
  load_console_settings(r);
  EXPECT_EQ(r.x, 30);
  EXPECT_EQ(r.buffer_lines, 400);
}

TEST(ConsoleSettings, ShowStateKeptBesideTheNormalRectangle) {
  TempStore store;
  struct Case {
    int16_t show, stored;
  } cases[] = {{SHOW_MAXIMISED, 3}, {SHOW_MINIMISED, 1}, {SHOW_NORMAL, 1}};
  for (const Case& c : cases) {
    ConsoleSettings s;
    s.x = 40, s.y = 60, s.w = 656, s.h = 500;
    s.show = c.show;
    save_console_settings(s);
    EXPECT_EQ(stored("Window Show"), std::string((const char*)&c.stored, 2)) << c.show;
    ConsoleSettings r;
    load_console_settings(r);
    EXPECT_EQ(r.show, c.stored) << c.show;
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.w, 656);   // a maximised console keeps its normal size
    EXPECT_EQ(r.h, 500);
  }
}

TEST(ConsoleSettings, AStoreThatCannotBeWrittenKeepsItsFile) {
  TempStore store;
  std::string path = reg_store_path();
  std::string parent = path.substr(0, path.rfind('/'));
  ASSERT_EQ(system(("mkdir -p '" + parent + "' && printf 'not a store' > '" + path + "'").c_str()), 0);
  ConsoleSettings s;
  s.buffer_lines = 123;
  save_console_settings(s);
  ConsoleSettings r;
  load_console_settings(r);
  EXPECT_EQ(r.buffer_lines, 400);
  FILE* f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[32] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf - 1, f), 11u);
  fclose(f);
  EXPECT_STREQ(buf, "not a store");
}

}  // namespace
