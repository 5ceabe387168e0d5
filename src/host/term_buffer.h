// The console window's terminal: a scroll-back buffer of fixed-width text
// rows with an output cursor and a view, and the terminal interpreter that
// turns output bytes (with ANSI-style sequences) into operations on it.
//
// The buffer is `lines` rows of `width` bytes (blank rows are spaces).  The
// cursor row is an absolute buffer row; `view_top` is the first row shown.
// Output always brings the view back to where output last left it.  The
// window draws from here and marks `dirty` rows; nothing here draws.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TermBuffer {
 public:
  TermBuffer() { resize(80, 400); }

  // Reallocates to cols x lines (bounded to sane sizes); a buffer that
  // shrinks keeps the rows that end at the cursor row, each row cut or
  // padded to the new width.
  void resize(int cols, int lines);
  // The part of the window that is visible (rows, columns); updates the
  // scroll ranges and keeps the cursor in view.
  void set_visible(int rows, int cols);

  // The terminal interpreter: one output byte.
  void put_char(uint8_t c);
  void put_string(const std::string& s) {
    for (char c : s) put_char((uint8_t)c);
  }

  // Terminal operations.
  void put_terminal_char(uint8_t c);
  void line_feed();
  void set_cursor_position(int col, int row);   // row relative to the view; -111 keeps
  void cursor_up(int n);
  void cursor_down(int n);
  void cursor_back(int n);
  void cursor_forward(int n);
  void clear();
  void erase_line_tail();
  void delete_chars(int n);
  void insert_blanks(int n);
  void page_up();
  void page_down();
  void scroll_view(int delta);   // clamped to 0..v_max

  // A row's text (width bytes) and its length without trailing blanks.
  std::string row_text(int row) const;
  int trimmed_length(int row) const;
  // The selection's text: rows trimmed, LF between rows, none at the end.
  std::string selection_text() const;
  bool has_selection() const { return anchor_col != end_col || anchor_row != end_row; }
  void select_all();

  int width = 80, lines = 400;
  int cursor_col = 0, cursor_row = 0;
  int view_top = 0, output_view_top = 0;
  int h_offset = 0;
  int visible_rows = 25, visible_cols = 80;
  int v_max = 0, h_max = 0;
  int anchor_col = 0, anchor_row = 0, end_col = 0, end_row = 0;
  bool input_waiting = false;
  bool system_ready = false;   // before the system object, LF also returns to column 0
  int tab_size = 4;
  std::string replies;         // bytes for the keyboard queue (cursor reports)
  bool dirty = true;

  // Interpreter state (exposed for tests).
  enum ParseState { PARSE_PLAIN, PARSE_AFTER_ESC, PARSE_AFTER_CSI, PARSE_REPLAYING };
  ParseState parse_state = PARSE_PLAIN;
  static constexpr int SEQ_MAX = 32;

 private:
  void advance_cursor();
  void scroll_to_cursor_row();
  void update_ranges();
  void end_sequence(uint8_t final);
  void break_sequence(uint8_t c);
  char* row_ptr(int row) { return &text_[(size_t)row * (size_t)width]; }
  const char* row_ptr(int row) const { return &text_[(size_t)row * (size_t)width]; }

  std::vector<char> text_;
  uint8_t seq_[SEQ_MAX];
  int seq_len_ = 0;
  int p1_ = -1, p2_ = -1;
  bool semi_ = false;
};
