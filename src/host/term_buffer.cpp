// The console window's terminal buffer and terminal interpreter (see
// term_buffer.h).
#include "host/term_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/term.h"

namespace {
// Sizes from settings or the settings dialog are bounded here, so a bad
// value never reaches the buffer: 5-digit fields would allow 99999 x 99999.
constexpr int MAX_COLS = 1000, MAX_LINES = 10000;
// The reports ESC [ n n asks for: the cursor's place, the text area's size.
enum { REPORT_CURSOR = 6, REPORT_SIZE = 7 };
}  // namespace

void TermBuffer::resize(int cols, int new_lines) {
  cols = std::clamp(cols, 1, MAX_COLS);
  new_lines = std::clamp(new_lines, 1, MAX_LINES);
  // An allocated buffer of the same size is left alone; the constructor's first call always
  // allocates, since text_ starts empty.
  if (!text_.empty() && cols == width && new_lines == lines) return;
  // Every new cell starts as a space, so copied rows narrower than the new width are padded with
  // blanks.
  std::vector<char> fresh((size_t)cols * (size_t)new_lines, ' ');
  if (!text_.empty()) {
    // The rows kept are those that end at the cursor row (or the first
    // ones, when the cursor is within them): a buffer not yet full keeps
    // its text rather than the blank rows below it.
    int drop = std::clamp(cursor_row + 1 - new_lines, 0, std::max(0, lines - new_lines));
    // Example: 400 rows shrinking to 100 with the cursor on row 250 give drop 151 and keep 100, so
    // rows 151 to 250 survive and the cursor lands on row 99; with the cursor on row 10, drop is 0
    // and rows 0 to 99 survive.
    int keep = std::min(lines - drop, new_lines);
    for (int r = 0; r < keep; r++) {
      int n = std::min(width, cols);
      memcpy(&fresh[(size_t)r * (size_t)cols], row_ptr(r + drop), (size_t)n);
    }
    // The cursor and both view tops move up with the dropped rows; update_ranges below pulls a
    // view top past the new range back into it.
    cursor_row = std::max(0, cursor_row - drop);
    view_top = std::max(0, view_top - drop);
    output_view_top = std::max(0, output_view_top - drop);
  }
  text_.swap(fresh);
  width = cols;
  lines = new_lines;
  // A cursor past a narrowed row still writes inside its row.
  if (cursor_col > width) cursor_col = width;
  if (cursor_row >= lines) cursor_row = lines - 1;
  // Rows may have moved, so the selection is cleared by making anchor and end equal.
  anchor_col = anchor_row = end_col = end_row = 0;
  // Runs after width and lines are set, because the scroll limits come from them.
  update_ranges();
  dirty = true;
}

void TermBuffer::set_visible(int rows, int cols) {
  visible_rows = std::clamp(rows, 1, lines);
  visible_cols = std::max(1, cols);
  update_ranges();
  dirty = true;
}

void TermBuffer::update_ranges() {
  // The highest row the view can start on: 400 rows with 25 visible give 375.
  v_max = std::max(0, lines - visible_rows);
  h_max = std::max(0, width - visible_cols);
  if (view_top > v_max) view_top = v_max;
  // The view only moves down here to reach the cursor; a cursor above the view stays out of sight.
  if (cursor_row >= view_top + visible_rows) view_top = cursor_row - visible_rows + 1;
  if (view_top < 0) view_top = 0;
  if (h_offset > h_max) h_offset = h_max;
}

void TermBuffer::scroll_view(int delta) {
  int target = std::clamp(view_top + delta, 0, v_max);
  if (target == view_top) return;
  view_top = target;
  dirty = true;
}

void TermBuffer::scroll_to_cursor_row() {
  // Every terminal operation calls this first, so a view the user scrolled away snaps back to
  // where output last left it.
  if (view_top != output_view_top) {
    view_top = std::clamp(output_view_top, 0, v_max);
    dirty = true;
  }
}

void TermBuffer::advance_cursor() {
  anchor_col = end_col;
  anchor_row = end_row;   // output clears the selection
  if (cursor_col >= width) {
    cursor_col = 0;
    cursor_row++;
  }
  if (cursor_row >= lines) {
    // Rows the cursor ran past the end: with 400 rows and cursor row 400, n is 1, rows 1 to 399
    // become 0 to 398 and row 399 is blanked.
    int n = cursor_row - lines + 1;
    // Running past by a whole buffer or more leaves nothing to keep.
    if (n >= lines) {
      std::fill(text_.begin(), text_.end(), ' ');
    } else {
      memmove(text_.data(), row_ptr(n), (size_t)(lines - n) * (size_t)width);
      std::fill(text_.end() - (std::ptrdiff_t)n * width, text_.end(), ' ');
    }
    cursor_row -= n;
    view_top = std::max(0, view_top - n);
  }
  if (cursor_row < view_top) view_top = cursor_row;
  if (cursor_row >= view_top + visible_rows) view_top = cursor_row - visible_rows + 1;
  // The view follows the cursor sideways only while input is awaited.
  if (input_waiting) {
    if (cursor_col < h_offset) h_offset = cursor_col;
    else if (cursor_col >= h_offset + visible_cols) h_offset = std::min(h_max, cursor_col - visible_cols + 1);
  }
  output_view_top = view_top;
  dirty = true;
}

void TermBuffer::put_terminal_char(uint8_t c) {
  scroll_to_cursor_row();
  if (cursor_col >= width) advance_cursor();   // a pending wrap (after a narrowing)
  row_ptr(cursor_row)[cursor_col] = (char)c;
  // Writing the last column takes the cursor to width, which advance_cursor wraps: with width 80,
  // a byte at column 79 leaves the cursor at column 0 of the next row.
  cursor_col++;
  advance_cursor();
}

void TermBuffer::line_feed() {
  scroll_to_cursor_row();
  cursor_row++;
  // Once the system is ready a line feed keeps the column; a carriage return is needed for column
  // 0.
  if (!system_ready) cursor_col = 0;
  advance_cursor();
}

void TermBuffer::set_cursor_position(int col, int row) {
  scroll_to_cursor_row();
  // The row counts from the view's top: row 3 with view_top 100 gives buffer row 103.
  if (row != -111) cursor_row = view_top + std::clamp(row, 0, visible_rows - 1);
  if (cursor_row >= lines) cursor_row = lines - 1;
  if (col != -111) cursor_col = std::clamp(col, 0, width - 1);
  advance_cursor();
}

void TermBuffer::cursor_up(int n) {
  scroll_to_cursor_row();
  cursor_row = std::max(view_top, cursor_row - std::max(n, 0));
  advance_cursor();
}

void TermBuffer::cursor_down(int n) {
  scroll_to_cursor_row();
  int last = std::min(lines - 1, view_top + visible_rows - 1);
  cursor_row = std::min(last, cursor_row + std::max(n, 0));
  advance_cursor();
}

void TermBuffer::cursor_back(int n) {
  scroll_to_cursor_row();
  // A cursor waiting to wrap counts as being on the last column, so backing by 1 lands on width -
  // 2.
  if (cursor_col >= width) cursor_col = width - 1;
  cursor_col = std::max(0, cursor_col - std::max(n, 0));
  advance_cursor();
}

void TermBuffer::cursor_forward(int n) {
  scroll_to_cursor_row();
  cursor_col = std::min(width - 1, cursor_col + std::max(n, 0));
  advance_cursor();
}

void TermBuffer::clear() {
  scroll_to_cursor_row();
  for (int r = view_top; r < view_top + visible_rows && r < lines; r++)
    memset(row_ptr(r), ' ', (size_t)width);
  // Only the visible rows were blanked; scroll-back above them keeps its text.
  cursor_row = view_top;
  cursor_col = 0;
  advance_cursor();
}

void TermBuffer::erase_line_tail() {
  scroll_to_cursor_row();
  if (cursor_col < width)
    memset(row_ptr(cursor_row) + cursor_col, ' ', (size_t)(width - cursor_col));
  dirty = true;
}

void TermBuffer::delete_chars(int n) {
  scroll_to_cursor_row();
  int col = std::min(cursor_col, width);
  // Example: width 80, column 10 and n 5 move 65 bytes from column 15 to 10 and blank columns 75
  // to 79.
  n = std::clamp(n, 0, width - col);   // never past the row
  char* row = row_ptr(cursor_row);
  memmove(row + col, row + col + n, (size_t)(width - col - n));
  memset(row + width - n, ' ', (size_t)n);
  dirty = true;
}

void TermBuffer::insert_blanks(int n) {
  scroll_to_cursor_row();
  int col = std::min(cursor_col, width);
  n = std::clamp(n, 0, width - col);
  char* row = row_ptr(cursor_row);
  // The row shifts right from the cursor, so its last n bytes are lost.
  memmove(row + col + n, row + col, (size_t)(width - col - n));
  memset(row + col, ' ', (size_t)n);
  dirty = true;
}

void TermBuffer::page_up() { scroll_view(-std::max(1, visible_rows)); }
void TermBuffer::page_down() { scroll_view(std::max(1, visible_rows)); }

// ---- the terminal interpreter -----------------------------------------------------------

void TermBuffer::break_sequence(uint8_t c) {
  // Replay what was stored and the breaking byte as plain output, so the
  // ESC shows and control bytes among them still act.
  uint8_t replay[SEQ_MAX + 1];
  // The stored bytes are copied out because the state is reset before they go back through
  // put_char.
  int n = seq_len_;
  memcpy(replay, seq_, (size_t)n);
  replay[n++] = c;
  seq_len_ = 0;
  p1_ = p2_ = -1;
  semi_ = false;
  // While replaying, put_char skips the sequence states and prints an ESC instead of starting a
  // new sequence.
  parse_state = PARSE_REPLAYING;
  for (int i = 0; i < n; i++) put_char(replay[i]);
  parse_state = PARSE_PLAIN;
}

void TermBuffer::end_sequence(uint8_t final) {
  // A missing parameter counts as 1, so ESC [ A moves up one row and ESC [ H goes to the view's
  // top-left.
  int a = p1_ < 0 ? 1 : p1_;
  int b = p2_ < 0 ? 1 : p2_;
  switch (final) {
    case '@': insert_blanks(a); break;
    case 'A': cursor_up(a); break;
    case 'B': cursor_down(a); break;
    case 'C': cursor_forward(a); break;
    case 'D': cursor_back(a); break;
    // Parameters are row then column, from 1: ESC [ 5 ; 10 H calls set_cursor_position(9, 4).
    case 'H': case 'f': set_cursor_position(b - 1, a - 1); break;
    case 'J': clear(); break;
    case 'K': erase_line_tail(); break;
    case 'P': delete_chars(a); break;
    case 'n':
      // Reports are queued in `replies`, the cursor's counted from 1 and relative to the view.
      if (a == REPORT_CURSOR)
        replies += "\x1b[" + std::to_string(cursor_row - view_top + 1) + ";" +
                   std::to_string(cursor_col + 1) + "R";
      else if (a == REPORT_SIZE)
        replies += "\x1b[" + std::to_string(visible_rows) + ";" + std::to_string(width) + "R";
      break;
    case '~':
      if (a == EDIT_NUM_PAGE_UP) page_up();
      else if (a == EDIT_NUM_PAGE_DOWN) page_down();
      break;
    // Break_sequence has already reset the state, hence the return.
    default:
      break_sequence(final);
      return;
  }
  seq_len_ = 0;
  p1_ = p2_ = -1;
  semi_ = false;
  parse_state = PARSE_PLAIN;
}

void TermBuffer::put_char(uint8_t c) {
  if (parse_state == PARSE_AFTER_ESC) {
    if (c == '[') {
      seq_[seq_len_++] = c;
      parse_state = PARSE_AFTER_CSI;
    } else {
      break_sequence(c);
    }
    return;
  }
  if (parse_state == PARSE_AFTER_CSI) {
    if (c >= '0' && c <= '9') {
      // seq_ keeps ESC, '[', digits and ';' so a broken sequence can be replayed byte for byte.
      if (seq_len_ >= SEQ_MAX) {   // longer than the buffer: not a sequence
        break_sequence(c);
        return;
      }
      seq_[seq_len_++] = c;
      int& p = semi_ ? p2_ : p1_;
      // "12" gives 1 then 12; from 100000 on, digits are still stored but no longer added, which
      // bounds the value.
      if (p < 100000) p = (p < 0 ? 0 : p) * 10 + (c - '0');
      return;
    }
    if (c == ';') {
      if (semi_ || seq_len_ >= SEQ_MAX) {
        break_sequence(c);
        return;
      }
      seq_[seq_len_++] = c;
      semi_ = true;
      return;
    }
    // Any other byte, control bytes included, is the final byte.
    end_sequence(c);
    return;
  }
  switch (c) {
    case TERM_BACKSPACE: cursor_back(1); break;
    case TERM_TAB: {
      int t = tab_size > 0 ? std::min(tab_size, width) : 4;   // a huge size: one row at most
      // Columns to the next stop: size 4 at column 6 gives 2; at column 8 it gives 4, so a tab
      // always moves.
      int n = t - (cursor_col + t) % t;
      for (int i = 0; i < n; i++) put_char(' ');
      break;
    }
    case TERM_LF: line_feed(); break;
    case TERM_FORM_FEED:
      set_cursor_position(0, 0);
      clear();
      break;
    case TERM_CR:
      cursor_col = 0;
      dirty = true;
      break;
    case TERM_ESC:
      if (parse_state == PARSE_PLAIN) {
        seq_len_ = 0;
        seq_[seq_len_++] = TERM_ESC;
        parse_state = PARSE_AFTER_ESC;
      } else {
        put_terminal_char(c);
      }
      break;
    default: put_terminal_char(c); break;
  }
}

// ---- text out -----------------------------------------------------------------------------

std::string TermBuffer::row_text(int row) const {
  if (row < 0 || row >= lines) return "";
  return std::string(row_ptr(row), (size_t)width);
}

int TermBuffer::trimmed_length(int row) const {
  if (row < 0 || row >= lines) return 0;
  const char* p = row_ptr(row);
  int n = width;
  while (n > 0 && p[n - 1] == ' ') n--;
  return n;
}

std::string TermBuffer::selection_text() const {
  if (!has_selection()) return "";
  int r0 = anchor_row, c0 = anchor_col, r1 = end_row, c1 = end_col;
  // Anchor and end are put in reading order, so an upward drag reads like a downward one.
  if (r1 < r0 || (r1 == r0 && c1 < c0)) {
    std::swap(r0, r1);
    std::swap(c0, c1);
  }
  auto part = [&](int row, int from, int to) {
    int t = trimmed_length(row);
    // Cutting at the trimmed length keeps trailing blanks out, and `to` never falls below `from`.
    from = std::clamp(from, 0, t);
    to = std::clamp(to, from, t);
    return std::string(row_ptr(row) + from, (size_t)(to - from));
  };
  if (r0 == r1) return part(r0, c0, c1);
  std::string out = part(r0, c0, width);
  for (int r = r0 + 1; r < r1; r++) out += "\n" + part(r, 0, width);
  out += "\n" + part(r1, 0, c1);
  return out;
}

void TermBuffer::select_all() {
  anchor_col = anchor_row = 0;
  end_row = cursor_row;
  end_col = trimmed_length(cursor_row);
  dirty = true;
}
