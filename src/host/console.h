// The console: keyboard queue, line editor (echo, cursor movement across
// wrapped rows, history, TAB completion), the logical-line reader of the
// prompt loop and the escape state.
//
// The editor is a state machine over bytes: keys go into the queue (already
// translated into the editor's key language by the back-end), `process_keys`
// consumes them and answers when a line is finished.  Everything it needs
// from its surroundings (display, history, completion candidates, waiting)
// comes through ConsoleHost, so the machine runs the same on a terminal, in
// the console window, and under unit tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

enum ConsoleState {
  CONSOLE_ESCAPE = -2,
  CONSOLE_CLOSED = -3,
  CONSOLE_NO_INPUT = -4
};

class ConsoleEditor;

struct ConsoleHost {
  virtual ~ConsoleHost() {}
  // Display output in the terminal language (the editor's echo).
  virtual void put(const uint8_t* bytes, size_t n) = 0;
  // Column of the display cursor and the terminal width (at least 1).
  virtual void cursor(int* column, int* width) = 0;
  // Blocks until input arrives and pushes it into the editor's queue (or
  // changes its state).  False when waiting itself failed.
  virtual bool wait_input(ConsoleEditor& ed, int timeout_ms) = 0;
  // History entry n (1 newest); false beyond the end.  Entry 0 is empty.
  virtual bool history_get(int n, std::string& out) = 0;
  virtual void history_add(const std::string& line) = 0;
  // Completion candidates: global word names starting with `word` (case
  // sensitive), or for a file word (starting with "%") the directory
  // entries whose name starts with `part` (no case).
  virtual void word_candidates(const std::string& word, std::vector<std::string>& out) = 0;
  virtual void file_candidates(const std::string& word, const std::string& part,
                               std::vector<std::string>& out) = 0;
  // The text already on the cursor's row (asked when editing begins: the
  // prompt, drawn again after a candidate list).
  virtual std::string row_prefix() { return ""; }
};

class ConsoleEditor {
 public:
  explicit ConsoleEditor(ConsoleHost* host) : host_(host) {}

  // Keyboard queue.  Keys are taken only while the state is 0.
  void push_key(uint8_t b) {
    if (state == 0) keys.push_back(b);
  }
  void push_keys(const char* text);
  void clear_keys() { keys.clear(); }

  // Reads into dest at most max bytes: a finished line (with its LF), the
  // rest of one, or raw queued bytes.  Answers the count, the (negative)
  // console state, or CONSOLE_NO_INPUT without wait when nothing is queued
  // or the line is not finished yet.  Answers -10 (fatal 3) / -11 (fatal 4)
  // when waiting failed; the caller ends the process.
  int read_line(uint8_t* dest, int max, bool wait, bool raw);

  // Consumes queued keys while a line is being edited; true once Enter
  // finished the line (it then sits in `line` with its LF).
  bool process_keys();

  // Begins editing a line when none is in progress (notes the start column).
  void begin_line();
  // Drops the line being edited after an escape or close.
  void abort_line();

  void reset_input() {
    if (state != CONSOLE_CLOSED) state = 0;
    keys.clear();
  }

  int state = 0;               // 0, CONSOLE_ESCAPE or CONSOLE_CLOSED
  std::deque<uint8_t> keys;    // oldest first
  std::string line;            // line being edited / finished line
  int pos = 0;                 // editing position
  int tab_presses = 0;
  bool editing = false;        // a line is in progress
  bool finished = false;       // line holds a finished line (pending hand-out)
  bool plain = false;          // plain streams: no echo, no editing keys

 private:
  int hand_out(uint8_t* dest, int max);
  void draw(const uint8_t* b, size_t n) { host_->put(b, n); }
  void draw_byte(uint8_t b) { host_->put(&b, 1); }
  void move_cursor(int a, int b);
  void replace_line(const std::string& text);
  void complete_word();
  bool key(uint8_t b);

  ConsoleHost* host_;
  int start_col_ = 0, width_ = 80;
  int hist_ = 0;
  std::string prompt_;   // what stood on the row before the line (redrawn after a list)
  // Escape-sequence state of the key stream: none, after ESC, after ESC x,
  // reading the digits of ESC x digits ~.
  enum EscState { ESC_NONE, ESC_AFTER, ESC_AFTER_X, ESC_DIGITS };
  EscState esc_ = ESC_NONE;
  uint8_t esc_x_ = 0;
  int esc_num_ = 0;
};

// ---- logical lines (bracket scan of the prompt loop) ---------------------------

struct ContinuationScan {
  bool in_quote = false;
  int brackets = 0;
  int braces = 0;
  size_t at = 0;   // where the scan stopped
};
// Continues the scan over text[scan.at..]; a `;` comment (outside quotes and
// braces) runs to the end of its line and hides its brackets and quotes.
void scan_continuation(const std::string& text, ContinuationScan& scan);
// The continuation prompt for an unfinished scan ("" when complete).
std::string continuation_prompt(const ContinuationScan& scan);

// ---- the process console (console.cpp) -------------------------------------------

enum ConsoleMode { CONSOLE_MODE_PLAIN = 0, CONSOLE_MODE_TERMINAL = 1, CONSOLE_MODE_WINDOW = 2 };
ConsoleMode console_mode();
bool console_interactive();        // prompts and echo (terminal or window)
void open_console();
void push_console_key(uint8_t b);
int console_write(const uint8_t* bytes, size_t n);
// While on, plain output (no terminal, no window) goes to standard error.
void console_plain_to_stderr(bool on);
void console_put_string(const char* text);
int console_read_line(uint8_t* dest, int max, bool wait, bool raw);
int count_pending_input();
// Whether a wait should poll standard input: not once it has ended, while
// keys taken from it wait in the editor, nor under the console window.
bool console_input_watched();
// Standard input is readable during a wait: what is there goes to the
// editor as typed-ahead keys, its end closes the console input, so the next
// poll does not find the same bytes again at once.  Answers
// console_input_watched() afterwards; false before the console is opened
// (nothing is read then).
bool take_console_input();
bool handle_escape_key();
// The terminal in its normal mode (on) or back in the editor's raw mode
// (off), while a child process shares it; false when the console is no
// terminal, so there is none to share.
bool share_console_terminal(bool on);
// While code runs: reads what the terminal has (keys typed ahead stay
// queued) and answers true for a lone Escape key.  Looks at most every few
// tens of milliseconds, so the evaluator may ask often.
bool poll_console_escape_key();
// The same without the pause between looks, for a wait that found standard
// input readable: what is there moves to the key queue (so it does not
// wake the wait again), and a lone Escape key raises the escape.
void take_terminal_keys();
// An escape about to halt: with system/console/break 'signal it becomes a
// [signal] message for the system port (true), else false.
bool divert_console_escape();
void reset_console_input();
void report_escape();
// The prompt loop's logical line (brackets open: continuation prompts).
// Answers the length or a negative console state; raises 201 on a line
// that ends inside a string.
int console_continuation(std::string& out);
std::string console_history_get(int n, bool* exists);
void console_history_add(const std::string& line);
// Leaves the terminal as it was found (every exit path calls it).
void restore_console_terminal();
// The busy indicator's characters (system/console/busy) when one is to be
// drawn: after boot level 1, not quiet, not without a window.
bool console_busy_text(std::string* out);

// The kernel's output route and the fatal display (the console's hooks):
// output goes through system/ports/output when that is a port, else to the
// console; the fatal display restores the terminal first.
void console_write_output(const uint8_t* bytes, size_t n);
void console_fatal_display(const char* text);

// ---- the console subsystem (console_port.cpp) ----------------------------------------
// The console scheme and ports, and the console's hooks.
struct Subsystem;
extern const Subsystem console_subsystem;
