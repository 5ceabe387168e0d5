// The console: the line editor state machine, the logical-line reader of the
// prompt loop, history and completion, the escape state and the kernel's
// output route (see console.h).
//
// The keyboard queue and the line are C++ containers owned by the editor,
// not series: the editor is used before the memory manager exists (unit
// tests, early boot messages) and none of it is ever visible as a value.
#include "host/console.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>

#include "boot_consts.h"
#include "host/console_window.h"
#include "host/term_buffer.h"
#include "kernel/core.h"
#include "platform/oswait.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/term.h"
#include "ports/port.h"

// ---- the line editor ------------------------------------------------------------

void ConsoleEditor::push_keys(const char* text) {
  while (*text) push_key((uint8_t)*text++);
}

// Moves the display cursor from line position b to a.  The line starts at
// column start_col_ of a terminal width_ wide, so long lines wrap over rows:
// columns are walked with BS (left) or by drawing the line's own bytes
// (right), rows with the cursor up/down sequences.
void ConsoleEditor::move_cursor(int a, int b) {
  int w = width_ > 0 ? width_ : 80;
  int A = start_col_ + a, B = start_col_ + b;
  while (A % w < B % w) {
    draw_byte(EDIT_BACKSPACE);
    B--;
  }
  while (B % w < A % w) {
    int i = B - start_col_;
    draw_byte(i >= 0 && i < (int)line.size() ? (uint8_t)line[i] : ' ');
    B++;
  }
  while (A / w < B / w) {
    draw((const uint8_t*)"\x1b[A", 3);
    B -= w;
  }
  while (B / w < A / w) {
    draw((const uint8_t*)"\x1b[B", 3);
    B += w;
  }
}

void ConsoleEditor::begin_line() {
  if (editing) return;
  editing = true;
  finished = false;
  line.clear();
  pos = 0;
  hist_ = 0;
  esc_ = ESC_NONE;
  host_->cursor(&start_col_, &width_);
  if (width_ < 1) width_ = 80;
  if (start_col_ < 0) start_col_ = 0;
  start_col_ %= width_;
  prompt_ = host_->row_prefix();
}

void ConsoleEditor::abort_line() {
  if (editing) move_cursor((int)line.size(), pos);
  editing = false;
  finished = false;
  line.clear();
  pos = 0;
  esc_ = ESC_NONE;
}

void ConsoleEditor::replace_line(const std::string& text) {
  move_cursor(0, pos);
  size_t old = line.size();
  std::string blank(old, ' ');
  draw((const uint8_t*)blank.data(), blank.size());
  line = text;
  move_cursor(0, (int)old);
  draw((const uint8_t*)line.data(), line.size());
  pos = (int)line.size();
}

static bool starts_with_nocase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); i++)
    if (tolower((unsigned char)s[i]) != tolower((unsigned char)prefix[i])) return false;
  return true;
}

void ConsoleEditor::complete_word() {
  tab_presses++;
  size_t from = line.rfind(' ', pos > 0 ? (size_t)pos - 1 : 0);
  from = (from == std::string::npos || pos == 0) ? 0 : from + 1;
  if (pos == 0) return;
  while (from < (size_t)pos && line[from] == '[') from++;
  std::string word = line.substr(from, (size_t)pos - from);
  if (word.empty()) return;

  bool file = word[0] == '%';
  std::string typed = word;
  std::vector<std::string> cands;
  if (file) {
    size_t slash = word.rfind('/');
    typed = slash == std::string::npos ? word.substr(1) : word.substr(slash + 1);
    host_->file_candidates(word, typed, cands);
    std::vector<std::string> keep;
    for (auto& c : cands)
      if (starts_with_nocase(c, typed)) keep.push_back(c);
    cands.swap(keep);
  } else {
    host_->word_candidates(word, cands);
    std::vector<std::string> keep;
    for (auto& c : cands)
      if (c.compare(0, word.size(), word) == 0 && c.size() >= word.size()) keep.push_back(c);
    cands.swap(keep);
  }
  if (cands.empty()) return;

  if (cands.size() == 1) {
    for (size_t i = typed.size(); i < cands[0].size(); i++) push_key((uint8_t)cands[0][i]);
    if (!file) push_key(' ');
    tab_presses = 0;
    return;
  }
  if (tab_presses < 2) {
    // As far as every candidate agrees.
    for (size_t i = typed.size();; i++) {
      if (i >= cands[0].size()) return;
      char c = cands[0][i];
      for (auto& k : cands)
        if (i >= k.size() || k[i] != c) return;
      push_key((uint8_t)c);
    }
  }
  // Second press in a row: list them, then draw the row again.
  move_cursor(0, pos);
  std::string blank(line.size(), ' ');
  draw((const uint8_t*)blank.data(), blank.size());
  move_cursor(0, (int)line.size());
  draw((const uint8_t*)"\r\n", 2);
  std::string list;
  for (size_t i = 0; i < cands.size(); i++) {
    if (i) list += ' ';
    list += cands[i];
  }
  list += "\r\n\r\n";
  draw((const uint8_t*)list.data(), list.size());
  draw((const uint8_t*)prompt_.data(), prompt_.size());
  host_->cursor(&start_col_, &width_);
  if (width_ < 1) width_ = 80;
  start_col_ %= width_;
  draw((const uint8_t*)line.data(), line.size());
  move_cursor(pos, (int)line.size());
  tab_presses = 0;
}

// One key byte; true when it finished the line.
bool ConsoleEditor::key(uint8_t b) {
  int len = (int)line.size();
  switch (esc_) {
    case ESC_AFTER:
      if (b == EDIT_ESC) {   // a lone Escape key arrives as ESC ESC
        esc_ = ESC_NONE;
        return false;
      }
      esc_x_ = b;
      esc_ = ESC_AFTER_X;
      return false;
    case ESC_AFTER_X:
      esc_ = ESC_NONE;
      switch (b) {
        case 'A': {
          std::string text;
          if (host_->history_get(hist_ + 1, text)) {
            hist_++;
            replace_line(text);
          }
          return false;
        }
        case 'B': {
          if (hist_ > 0) hist_--;
          std::string text;
          if (hist_ == 0 || !host_->history_get(hist_, text)) text.clear();
          replace_line(text);
          return false;
        }
        case 'C':
          if (pos < len) {
            draw_byte((uint8_t)line[pos]);
            pos++;
          }
          return false;
        case 'D':
          if (pos > 0) {
            move_cursor(pos - 1, pos);
            pos--;
          }
          return false;
        default:
          if (b >= '1' && b <= '9') {
            esc_num_ = b - '0';
            esc_ = ESC_DIGITS;
            return false;
          }
          draw_byte(EDIT_ESC);
          draw_byte(esc_x_);
          draw_byte(b);
          return false;
      }
    case ESC_DIGITS:
      if (b >= '0' && b <= '9') {
        if (esc_num_ < 100000) esc_num_ = esc_num_ * 10 + (b - '0');
        return false;
      }
      esc_ = ESC_NONE;
      if (esc_num_ == EDIT_NUM_HOME) {
        move_cursor(0, pos);
        pos = 0;
      } else if (esc_num_ == EDIT_NUM_END) {
        move_cursor(len, pos);
        pos = len;
      }
      // Page up and down page the window; a terminal scrolls by itself.
      return false;
    default:
      break;
  }

  switch (b) {
    case EDIT_ESC:
      esc_ = ESC_AFTER;
      return false;
    case EDIT_BACKSPACE:
      if (pos <= 0) return false;
      move_cursor(pos - 1, pos);
      pos--;
      [[fallthrough]];
    case EDIT_DELETE:
      if (pos < (int)line.size()) {
        line.erase((size_t)pos, 1);
        draw((const uint8_t*)line.data() + pos, line.size() - (size_t)pos);
        draw_byte(' ');
        move_cursor(pos, (int)line.size() + 1);
      }
      return false;
    case EDIT_TAB:
      complete_word();
      return false;
    case EDIT_CR:
    case EDIT_LF:
      move_cursor(len, pos);
      pos = len;
      draw((const uint8_t*)"\r\n", 2);
      host_->history_add(line);
      line += '\n';
      editing = false;
      finished = true;
      return true;
    default:
      if (b < 32) return false;
      tab_presses = 0;
      line.insert(line.begin() + pos, (char)b);
      draw((const uint8_t*)line.data() + pos, line.size() - (size_t)pos);
      pos++;
      move_cursor(pos, (int)line.size());
      return false;
  }
}

bool ConsoleEditor::process_keys() {
  begin_line();
  if (plain) {
    // Plain streams: the bytes up to the line end, as they came.
    while (!keys.empty() && state == 0) {
      uint8_t b = keys.front();
      keys.pop_front();
      line += (char)b;
      if (b == '\n') {
        editing = false;
        finished = true;
        return true;
      }
    }
    return false;
  }
  while (!keys.empty() && state == 0) {
    uint8_t b = keys.front();
    keys.pop_front();
    if (key(b)) return true;
  }
  return false;
}

int ConsoleEditor::hand_out(uint8_t* dest, int max) {
  int n = (int)line.size();
  if (max < n) n = max < 0 ? 0 : max;
  memcpy(dest, line.data(), (size_t)n);
  line.erase(0, (size_t)n);
  finished = !line.empty();
  return n;
}

int ConsoleEditor::read_line(uint8_t* dest, int max, bool wait, bool raw) {
  if (finished) return hand_out(dest, max);
  if (!wait) {
    if (state < 0) return state;
    if (keys.empty()) return CONSOLE_NO_INPUT;
  }
  if (raw) {
    while (keys.empty() && state == 0)
      if (!host_->wait_input(*this, 0)) return -10;
    if (state < 0) return state;
    int n = 0;
    while (n < max && !keys.empty()) {
      dest[n++] = keys.front();
      keys.pop_front();
    }
    return n;
  }
  for (;;) {
    if (state == 0 && process_keys()) return hand_out(dest, max);
    if (state < 0) {
      abort_line();
      return state;
    }
    if (!wait) return CONSOLE_NO_INPUT;   // the line goes on at the next read
    if (!host_->wait_input(*this, 0)) return -11;
  }
}

// ---- logical lines ---------------------------------------------------------------------

void scan_continuation(const std::string& text, ContinuationScan& s) {
  size_t i = s.at;
  for (; i < text.size(); i++) {
    char c = text[i];
    if (s.in_quote) {
      if (c == '^') i++;
      else if (c == '"') s.in_quote = false;
      continue;
    }
    if (s.braces > 0) {
      if (c == '^') i++;   // ^{ and ^} inside a braced string
      else if (c == '{') s.braces++;
      else if (c == '}') s.braces--;
      continue;
    }
    switch (c) {
      case ';':
        while (i + 1 < text.size() && text[i + 1] != '\n') i++;
        break;
      case '"': s.in_quote = true; break;
      case '[': s.brackets++; break;
      case ']': if (s.brackets > 0) s.brackets--; break;
      case '{': s.braces++; break;
      case '}': break;
      default: break;
    }
  }
  s.at = i < text.size() ? i : text.size();
}

std::string continuation_prompt(const ContinuationScan& s) {
  if (s.braces > 0) return "{" + std::string(4 * (size_t)(s.braces + s.brackets), ' ');
  if (s.brackets > 0) return "[" + std::string(4 * (size_t)s.brackets, ' ');
  return "";
}
// ---- the process console ------------------------------------------------------------
//
// One console per process.  Its back-end is chosen when it is first used:
// the terminal when standard input and output are terminals, otherwise plain
// streams (no prompts, no echo, no editing).

namespace {

Cell* console_object() {
  Cell* sys = get_system_object();
  if (!sys || sys->type != T_OBJECT) return nullptr;
  Cell* con = CTX_VALUE(VAL_CTX(sys), SYS_CONSOLE);
  return con->type == T_OBJECT ? con : nullptr;
}

Cell* console_field(int n) {
  Cell* con = console_object();
  if (!con || (uint32_t)n >= CTX_LEN(VAL_CTX(con))) return nullptr;
  return CTX_VALUE(VAL_CTX(con), (uint32_t)n);
}

Cell* ports_field(int n) {
  Cell* sys = get_system_object();
  if (!sys || sys->type != T_OBJECT) return nullptr;
  Cell* ports = CTX_VALUE(VAL_CTX(sys), SYS_PORTS);
  if (ports->type != T_OBJECT || (uint32_t)n >= CTX_LEN(VAL_CTX(ports))) return nullptr;
  return CTX_VALUE(VAL_CTX(ports), (uint32_t)n);
}

// History, completion and escape: the interpreter's side of the editor.
struct TovraHost : ConsoleHost {
  bool history_get(int n, std::string& out) override {
    bool exists = false;
    out = console_history_get(n, &exists);
    return exists;
  }
  void history_add(const std::string& line) override { console_history_add(line); }

  void word_candidates(const std::string& word, std::vector<std::string>& out) override {
    if (!global_context) return;
    uint32_t n = CTX_LEN(global_context);
    for (uint32_t i = 1; i < n; i++) {
      const Cell* v = CTX_VALUE(global_context, i);
      if (v->type == T_UNSET) continue;
      const Cell* k = CTX_KEY(global_context, i);
      const char* name = symbol_name(VAL_SYM(k));
      if (strncmp(name, word.c_str(), word.size()) == 0) out.emplace_back(name);
    }
  }

  void file_candidates(const std::string& word, const std::string&,
                       std::vector<std::string>& out) override {
    Cell* lookup = console_field(SYS_CONSOLE_LOOKUP);
    if (lookup && lookup->type == T_NONE) {
      // No lookup function set: read the typed path's directory directly.
      size_t slash = word.rfind('/');
      std::string dir = slash == std::string::npos ? "." : word.substr(1, slash);
      if (dir.empty()) dir = ".";
      if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
          std::string name = e->d_name;
          if (name == "." || name == "..") continue;
          struct stat st;
          if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) name += '/';
          out.push_back(name);
        }
        closedir(d);
      }
      return;
    }
    if (!lookup || !is_function_kind(lookup->type)) return;
    Cell f = *lookup;
    SaveMark keep;
    save_value(&f);
    Cell file;
    size_t used = 0;
    CatchScope scope;
    try {
      if (!scan_one_value((const uint8_t*)word.data(), word.size(), &file, &used) ||
          file.type != T_FILE)
        return;
      save_value(&file);
      Cell r = *invoke_function(&f, &file, nullptr);
      if (r.type != T_BLOCK) return;
      save_value(&r);
      for (Cell* c = VAL_BLK(&r); c->type != T_END; c++) {
        SerH s = mold_to_string(c, MOLD_FORM);
        out.emplace_back((const char*)STR_HEAD(s), SER_TAIL(s));
      }
    } catch (RaiseSignal&) {
      scope.restore();   // a failing lookup completes nothing
    }
  }
};

struct PlainHost : TovraHost {
  bool eof = false;
  bool last_cr = false;
  void put(const uint8_t*, size_t) override {}
  void cursor(int* column, int* width) override {
    *column = 0;
    *width = 80;
  }
  bool wait_input(ConsoleEditor& ed, int) override {
    if (eof) {
      ed.state = CONSOLE_CLOSED;
      return true;
    }
    uint8_t buf[4096];
    for (;;) {
      // SIGTERM: the interpreter ends, even at the prompt.
      if (termination_requested()) do_halt();
      if (escape_pending) {
        escape_pending = 0;
        handle_escape_key();
        if (ed.state != 0) return true;
      }
      // Served in the one OS wait until there is something to read.
      size_t had = ed.keys.size();
      int r = os_wait_readable(0, -1);
      // A handler of standard input may have read it for us.
      if (ed.keys.size() != had || ed.state != 0) return true;
      if (r <= 0) continue;
      ssize_t n = read(0, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        n = 0;   // a broken stream ends the input like its end does
      }
      if (n == 0) {
        eof = true;
        if (ed.editing && !ed.line.empty()) ed.push_key('\n');
        else ed.state = CONSOLE_CLOSED;
        return true;
      }
      for (ssize_t i = 0; i < n; i++) {
        uint8_t b = buf[i];
        bool cr = last_cr;
        last_cr = b == 13;
        if (b == 10 && cr) continue;
        ed.push_key(b == 13 ? 10 : b);
      }
      return true;
    }
  }
};

struct TerminalHost : TovraHost {
  TermCursor out;
  KeyTranslator keys;

  void write_out(const uint8_t* b, size_t n) {
    term_write_all(1, b, n);
    out.feed(b, n, term_width());
  }
  void put(const uint8_t* b, size_t n) override {
    // The terminal turns LF into CR LF itself.
    if (n == 2 && b[0] == '\r' && b[1] == '\n') {
      b++;
      n--;
    }
    write_out(b, n);
    // The editor counts a filled row as the start of the next one; the
    // terminal would wait for one more byte to wrap, so wrap it now.
    if (out.column >= term_width()) write_out((const uint8_t*)"\n", 1);
  }
  void cursor(int* column, int* width) override {
    *width = term_width();
    *column = out.column >= *width ? 0 : out.column;
  }
  std::string row_prefix() override { return out.row; }
  bool wait_input(ConsoleEditor& ed, int timeout_ms) override {
    for (;;) {
      // SIGTERM: the interpreter ends, even at the prompt.
      if (termination_requested()) do_halt();
      if (escape_pending) {
        escape_pending = 0;
        handle_escape_key();
        if (ed.state != 0) return true;
      }
      int r;
      if (timeout_ms > 0) {
        // A look for keys typed ahead (an Escape while a script runs).
        struct pollfd p = {0, POLLIN, 0};
        r = poll(&p, 1, timeout_ms);
      } else {
        // The prompt waits in the one OS wait: the windows a script opened
        // are repainted meanwhile, sockets and timers served.
        size_t had = ed.keys.size();
        r = os_wait_readable(0, -1);
        // A handler of standard input may have read it for us.
        if (r >= 0 && (ed.keys.size() != had || ed.state != 0)) return true;
        if (r == 0) continue;
      }
      if (r < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (r == 0) return true;
      uint8_t buf[512];
      ssize_t n = read(0, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        n = 0;
      }
      if (n == 0) {
        ed.state = CONSOLE_CLOSED;
        return true;
      }
      std::string k;
      keys.feed(buf, (size_t)n, k);
      if (keys.esc_pending()) {
        // A lone ESC is the Escape key unless the rest of a sequence follows.
        struct pollfd q = {0, POLLIN, 0};
        if (poll(&q, 1, 40) <= 0) keys.flush(k);
      }
      for (char c : k) {
        if (c == 4) {   // Ctrl+D on an empty line ends the input
          if (ed.line.empty() && ed.keys.empty()) {
            ed.state = CONSOLE_CLOSED;
            return true;
          }
          continue;
        }
        ed.push_key((uint8_t)c);
      }
      if (!ed.keys.empty() || ed.state != 0) return true;
    }
  }
  // Takes what is already there without blocking.
  void pump(ConsoleEditor& ed) {
    struct pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) wait_input(ed, 1);
  }
};

// Set once a closed console window has stopped the script, or was closed
// at the prompt (see halt_when_closed).
bool close_halted = false;
// The prompt loop reads its line: a close then has no script to stop.
bool prompt_reading = false;

// The console window (X11): the terminal interpreter and buffer draw what
// the editor and the program write.
struct WindowHost : TovraHost {
  void put(const uint8_t* b, size_t n) override { console_window_write(b, n); }
  void cursor(int* column, int* width) override { console_window_cursor(column, width); }
  bool wait_input(ConsoleEditor& ed, int timeout_ms) override {
    console_window_set_input_waiting(true);
    bool ok = console_window_wait(ed, timeout_ms);
    console_window_set_input_waiting(false);
    // Closed at the prompt: no script is running to stop.  Closed while a
    // script reads, the read stops it (console_read_line).
    if (ed.state == CONSOLE_CLOSED && prompt_reading) close_halted = true;
    return ok;
  }
  std::string row_prefix() override {
    TermBuffer* t = console_terminal();
    std::string row = t->row_text(t->cursor_row);
    return row.substr(0, (size_t)std::min(t->cursor_col, (int)row.size()));
  }
};

ConsoleMode mode = CONSOLE_MODE_PLAIN;
bool opened = false;
PlainHost plain_host;
TerminalHost terminal_host;
ConsoleEditor plain_editor(&plain_host);
ConsoleEditor terminal_editor(&terminal_host);
WindowHost window_host;
ConsoleEditor window_editor(&window_host);
ConsoleEditor* editor = &plain_editor;

// A script error of a graphical edition with no display goes to standard
// error, where the user of a desktop launcher or a shell can see it.
bool plain_to_stderr = false;
bool output_lost = false;   // standard output refused a write: the run ends

// Standard output refused what the run printed.  Nothing more can arrive
// there, so the run ends (at the evaluator's next check) rather than going
// on unheard: a reader that went away (`head`) ends it as SIGPIPE would,
// any other failure (a full disk, a closed descriptor) is told on standard
// error and ends it as failed.
void lose_output(int err) {
  output_lost = true;
  if (err == EPIPE) {
    request_termination(128 + SIGPIPE);
    return;
  }
  std::string text = "** Output error: standard output: ";
  text += strerror(err);
  text += '\n';
  term_write_all(2, text.data(), text.size());
  request_termination(1);
}

// Guards the output port route: a failure inside it is printed straight to
// the console, not through the port again.
bool in_port_write = false;

// A closed console window stops the script that runs (once: output after
// that, at shutdown say, is just dropped); the prompt loop then finds the
// console closed and ends.
void halt_when_closed() {
  if (!opened || mode != CONSOLE_MODE_WINDOW || editor->state != CONSOLE_CLOSED || close_halted) return;
  close_halted = true;
  do_halt();
}

// A child process reads the terminal: its keys are not ours to take.
bool terminal_shared = false;

}  // namespace

ConsoleMode console_mode() {
  open_console();
  return mode;
}

bool console_interactive() { return console_mode() != CONSOLE_MODE_PLAIN; }

// Run from a terminal with its output sent to a file or a pipe: the user
// keeps what the program prints, so it goes there and not to a console
// window.  A launcher's program (no terminal behind it) still gets the
// window, wherever its output is logged.
static bool output_redirected_at_terminal() { return isatty(0) && stdout_captured(); }

void open_console() {
  if (opened) return;
  opened = true;
  bool graphical = tovra_edition.flags & EDITION_GRAPHICAL;
  if (term_available()) {
    mode = CONSOLE_MODE_TERMINAL;
    editor = &terminal_editor;
    // Raw from here on (Ctrl+C still interrupts): keys typed ahead while a
    // script runs wait unechoed until the editor takes them.
    term_enter_raw();
    term_enable_paste();
  } else if (graphical && !(boot_options.flags & BOOT_NOWINDOW) && !output_redirected_at_terminal() &&
             open_console_window(("Tovra/" + std::string(tovra_edition.product)).c_str(), &window_editor)) {
    mode = CONSOLE_MODE_WINDOW;
    editor = &window_editor;
    show_console_window();
  } else {
    mode = CONSOLE_MODE_PLAIN;
    editor = &plain_editor;
    plain_editor.plain = true;
  }
}

void push_console_key(uint8_t b) {
  open_console();
  editor->push_key(b);
}

int console_write(const uint8_t* bytes, size_t n) {
  open_console();
  // An escape stops output; the end of standard input does not.
  if (editor->state == CONSOLE_ESCAPE) return editor->state;
  if (mode == CONSOLE_MODE_WINDOW) {
    // A closed window takes no more output.
    if (editor->state == CONSOLE_CLOSED) return editor->state;
    Cell* tab = console_field(SYS_CONSOLE_TAB_SIZE);
    console_terminal()->tab_size = tab && tab->type == T_INTEGER && VAL_INT(tab) > 0 ? VAL_INT(tab) : 4;
    console_window_write(bytes, n);
  } else if (mode == CONSOLE_MODE_TERMINAL) {
    terminal_host.write_out(bytes, n);
  } else if (plain_to_stderr) {
    term_write_all(2, bytes, n);
  } else if (!output_lost && !term_write_all(1, bytes, n)) {
    lose_output(errno);
  }
  return 0;
}

void console_plain_to_stderr(bool on) { plain_to_stderr = on; }

void console_put_string(const char* text) { console_write((const uint8_t*)text, strlen(text)); }

int console_read_line(uint8_t* dest, int max, bool wait, bool raw) {
  open_console();
  if (mode == CONSOLE_MODE_TERMINAL && !wait && !editor->finished) terminal_host.pump(*editor);
  int n = editor->read_line(dest, max, wait, raw);
  if (n == -10) host_fatal_display("TOVRA console error (3)");
  if (n == -11) host_fatal_display("TOVRA console error (4)");
  // A script's read (input, ask) that the window's close ended stops the
  // script, as the close does while it computes, prints or waits.
  if (!prompt_reading) halt_when_closed();
  return n;
}

bool console_input_watched() {
  if (!opened) return true;
  if (terminal_shared) return false;
  if (mode == CONSOLE_MODE_WINDOW) return false;   // its keys come from the window
  if (mode == CONSOLE_MODE_PLAIN && plain_host.eof) return false;
  return editor->state != CONSOLE_CLOSED && editor->keys.empty();
}

bool take_console_input() {
  // Not opened yet: opening it here could show the console window.  A wait
  // on the console polls standard input itself.
  if (!opened || terminal_shared) return false;
  if (mode == CONSOLE_MODE_TERMINAL) terminal_host.pump(*editor);
  else if (mode == CONSOLE_MODE_PLAIN && !plain_host.eof) plain_host.wait_input(*editor, 0);
  return console_input_watched();
}

// Queued keys and the rest of a finished line; otherwise 1 when standard
// input has something to read (it is left there for the reader).
int count_pending_input() {
  if (!opened) return 0;
  size_t n = editor->keys.size() + (editor->finished ? editor->line.size() : 0);
  if (n == 0) {
    struct pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) n = 1;
  }
  return (int)n;
}

bool handle_escape_key() {
  // A SIGTERM comes in as an escape too: it ends the interpreter, whichever
  // console (the window's prompt included) was waiting.
  if (termination_requested()) do_halt();
  open_console();
  Cell* brk = console_field(SYS_CONSOLE_BREAK);
  if (!brk) return false;
  if ((brk->type == T_WORD || brk->type == T_LIT_WORD) &&
      strcasecmp(symbol_name(VAL_SYM(brk)), "signal") == 0 && hooks.queue_system_message) {
    Cell blk;
    SerH b = make_block(nullptr, 1);
    append_word(b, intern_word("signal"));
    set_series(&blk, T_BLOCK, b);
    hooks.queue_system_message(&blk);   // the system port's queue (the `signal` break mode)
  }
  if (brk->type == T_LOGIC && VAL_LOGIC(brk)) {
    editor->state = CONSOLE_ESCAPE;
    editor->clear_keys();
    ring_wait_doorbell();
    return true;
  }
  return false;
}

namespace {
bool read_terminal_escape() {
  if (!opened || mode != CONSOLE_MODE_TERMINAL || editor->state != 0 || terminal_shared) return false;
  struct pollfd p = {0, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  std::deque<uint8_t>& k = editor->keys;
  size_t before = k.size();
  terminal_host.wait_input(*editor, 1);
  // The translator gives a lone Escape key as ESC ESC; a sequence that
  // starts with ESC (an arrow) comes out as ESC [ and is only typed ahead.
  for (size_t i = before; i + 1 < k.size(); i++) {
    if (k[i] == EDIT_ESC && k[i + 1] == EDIT_ESC) {
      k.erase(k.begin() + (ptrdiff_t)i, k.begin() + (ptrdiff_t)i + 2);
      return true;
    }
  }
  return false;
}
}  // namespace

bool poll_console_escape_key() {
  static int64_t last_look = -1000;
  int64_t now = wait_tick_ms();
  if (now - last_look < 30) return false;
  last_look = now;
  if (opened && mode == CONSOLE_MODE_WINDOW) {
    // The window stays responsive while a script runs; Escape pressed in
    // it raises the escape itself.
    console_window_pump(*editor);
    halt_when_closed();
    return false;
  }
  return read_terminal_escape();
}

void take_terminal_keys() {
  if (read_terminal_escape()) escape_pending = 1;
}

bool divert_console_escape() {
  Cell* brk = console_field(SYS_CONSOLE_BREAK);
  if (!brk || !hooks.note_signal_message) return false;
  if ((brk->type != T_WORD && brk->type != T_LIT_WORD) || strcasecmp(symbol_name(VAL_SYM(brk)), "signal") != 0)
    return false;
  hooks.note_signal_message();
  return true;
}

void reset_console_input() {
  escape_pending = 0;
  if (!opened) return;
  editor->reset_input();
}

void report_escape() {
  reset_console_input();
  Cell* esc = console_field(SYS_CONSOLE_ESCAPE);
  if (esc && esc->type != T_NONE && esc->type != T_UNSET) {
    SerH s = mold_to_string(esc, MOLD_FORM);
    console_write(STR_HEAD(s), SER_TAIL(s));
  } else {
    console_put_string(console_escape_text());
  }
  console_write((const uint8_t*)"\n", 1);
}

void restore_console_terminal() { term_restore(); }

// A child that reads the terminal gets it as the user's shell would give it
// (lines, echo, Enter ends a line); our raw mode comes back after it.  What
// the child printed leaves the cursor where we cannot see: a child's output
// ends its lines, so the model starts a new row.
bool share_console_terminal(bool on) {
  if (!opened || mode != CONSOLE_MODE_TERMINAL) return false;
  terminal_shared = on;
  if (on) {
    // What is typed now is the child's: we stop reading it.
    remove_wait_fd(0);
    term_restore();
    return true;
  }
  term_enter_raw();
  term_enable_paste();
  terminal_host.out.column = 0;
  terminal_host.out.row.clear();
  return true;
}

bool console_busy_text(std::string* out) {
  if (boot_level < 1 || (boot_options.flags & (BOOT_QUIET | BOOT_NOWINDOW))) return false;
  Cell* sys = get_system_object();
  if (!sys || sys->type != T_OBJECT) return false;
  Cell* quiet = get_system_field(SYS_OPTIONS);
  if (quiet->type == T_OBJECT) {
    int i = find_canon_index(VAL_CTX(quiet), canonical_of(intern_word("quiet")));
    if (i >= 0 && is_true(CTX_VALUE(VAL_CTX(quiet), (uint32_t)i))) return false;
  }
  Cell* con = get_system_field(SYS_CONSOLE);
  if (con->type != T_OBJECT || SYS_CONSOLE_BUSY >= CTX_LEN(VAL_CTX(con))) return false;
  Cell* b = CTX_VALUE(VAL_CTX(con), SYS_CONSOLE_BUSY);
  if (!is_any_string(b->type) || count_remaining_units(b) < 2) return false;
  out->assign((const char*)VAL_BIN(b), count_remaining_units(b));
  return true;
}

// The kernel's output: through system/ports/output when that is a port (and
// system/ports/echo too), else straight to the console.
void console_write_output(const uint8_t* bytes, size_t n) {
  Cell* out = ports_field(SYS_PORTS_OUTPUT);
  if (out && out->type == T_PORT && !in_port_write) {
    Cell port = *out;
    if (port_flags(&port) & PORT_CLOSED) return;
    struct Guard {
      Guard() { in_port_write = true; }
      ~Guard() { in_port_write = false; }
    } guard;
    SaveMark keep;
    save_value(&port);
    Cell text;
    set_series(&text, T_STRING, make_string(bytes, (uint32_t)n));
    save_value(&text);
    Cell* echo = ports_field(SYS_PORTS_ECHO);
    if (echo && echo->type == T_PORT) {
      Cell e = *echo;
      save_value(&e);
      call_port_action(&e, A_INSERT, &text, nullptr, nullptr);
    }
    call_port_action(&port, A_INSERT, &text, nullptr, nullptr);
    if (opened && editor->state == CONSOLE_ESCAPE) {
      reset_console_input();
      do_escape_halt();
    }
    halt_when_closed();
    return;
  }
  console_write(bytes, n);
}

// Fatal errors: the terminal is left as it was found before the message.
void console_fatal_display(const char* text) {
  term_restore();
  size_t n = strlen(text);
  if (term_write_all(2, text, n) && (n == 0 || text[n - 1] != '\n')) term_write_all(2, "\n", 1);
  _exit(100);
}

// ---- history --------------------------------------------------------------------------

std::string console_history_get(int n, bool* exists) {
  *exists = false;
  if (n == 0) {
    *exists = true;
    return "";
  }
  Cell* h = console_field(SYS_CONSOLE_HISTORY);
  if (!h || h->type != T_BLOCK || n < 0) return "";
  uint32_t len = VAL_TAIL(h) > VAL_INDEX(h) ? VAL_TAIL(h) - VAL_INDEX(h) : 0;
  if ((uint32_t)n > len) return "";
  *exists = true;
  Cell* e = VAL_BLK(h) + (n - 1);
  if (e->type != T_STRING) return "";
  return std::string((const char*)VAL_BIN(e), count_remaining_units(e));
}

void console_history_add(const std::string& line) {
  Cell* h = console_field(SYS_CONSOLE_HISTORY);
  if (!h || h->type != T_BLOCK) return;
  size_t start = 0;
  while (start < line.size() && line[start] == ' ') start++;
  if (start >= line.size()) return;
  std::string text = line.substr(start);
  SerH blk = VAL_SERIES(h);
  uint32_t head = VAL_INDEX(h);
  for (uint32_t i = head; i < SER_TAIL(blk); i++) {
    Cell* e = BLK_AT(blk, i);
    if (e->type == T_STRING && count_remaining_units(e) == text.size() &&
        memcmp(VAL_BIN(e), text.data(), text.size()) == 0) {
      Cell keep = *e;
      memmove(BLK_AT(blk, head + 1), BLK_AT(blk, head), (i - head) * sizeof(Cell));
      *BLK_AT(blk, head) = keep;
      return;
    }
  }
  Cell s;
  set_series(&s, T_STRING, make_string(text.data(), (uint32_t)text.size()));
  SaveMark keep;
  save_value(&s);
  insert_series(blk, head, &s, 1);
}

// ---- logical lines -----------------------------------------------------------------------

namespace {

// One input line (without its LF) from system/ports/input.
int read_console_input_line(std::string& out) {
  Cell* in = ports_field(SYS_PORTS_INPUT);
  if (!in || in->type != T_PORT) return CONSOLE_CLOSED;
  Cell port = *in;
  SaveMark keep;
  save_value(&port);
  Cell one;
  set_integer(&one, 1);
  Cell r = *call_port_action(&port, A_PICK, &one, nullptr, nullptr);
  if (opened && editor->state < 0) return editor->state;
  if (r.type != T_STRING) return CONSOLE_CLOSED;
  out.append((const char*)VAL_BIN(&r), count_remaining_units(&r));
  return (int)count_remaining_units(&r);
}

}  // namespace

int console_continuation(std::string& out) {
  out.clear();
  ContinuationScan scan;
  for (;;) {
    int n;
    {
      struct PromptRead {
        PromptRead() { prompt_reading = true; }
        ~PromptRead() { prompt_reading = false; }
      } reading;
      n = read_console_input_line(out);
    }
    if (n < 0) return n;
    scan_continuation(out, scan);
    if (scan.in_quote) {
      Cell a, b;
      SaveMark keep;
      set_series(&a, T_STRING, make_string(out.data(), (uint32_t)out.size()));
      save_value(&a);
      set_series(&b, T_STRING, make_string("\"", 1));
      save_value(&b);
      raise_error_args(ERR_MISSING, &a, &b);
    }
    std::string prompt = continuation_prompt(scan);
    if (prompt.empty()) return (int)out.size();
    if (console_interactive()) console_put_string(prompt.c_str());
    out += '\n';
  }
}
