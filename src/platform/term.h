// The terminal back-end of the console: raw mode (always restored on the way
// out), the key translator that turns what a real terminal sends into the
// line editor's key language, and the output cursor model kept in step with
// the terminal (deferred automatic wrap, tabs, escape sequences).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What the console shows for an escape (Escape key, Ctrl+C) when
// system/console/escape gives no text of its own.
inline const char* console_escape_text() { return "(escape)"; }

// True when standard input and output are both terminals.
bool term_available();
// Standard output goes to a file, a pipe or a socket (a terminal, /dev/null
// and other devices are not): what a program prints is being kept.
bool stdout_captured();
// Raw input (no canonical mode, no echo; signals stay on so Ctrl+C is an
// interrupt).  Cheap when already in that mode.
bool term_enter_raw();
// Asks the terminal to mark pasted text (once, until the terminal is
// restored); a paste typed ahead during evaluation keeps its marks too.
void term_enable_paste();
// Restores the terminal as it was found; safe from a signal handler.
void term_restore();
// Terminal width in columns (80 when unknown); re-read after SIGWINCH.
int term_width();
// Writes every byte, retrying when a signal interrupts; false when the
// descriptor refuses them.  Async-signal-safe.
bool term_write_all(int fd, const void* bytes, size_t n);

// The control bytes of a terminal's language: what its keys send and what
// its output acts on (the key translator, the cursor model below and the
// window console's interpreter read the same).
enum TermByte : uint8_t {
  TERM_CTRL_A = 1, TERM_CTRL_B = 2, TERM_CTRL_C = 3, TERM_CTRL_E = 5, TERM_CTRL_F = 6,
  TERM_BACKSPACE = 8, TERM_TAB = 9, TERM_LF = 10, TERM_FORM_FEED = 12, TERM_CR = 13,
  TERM_CTRL_N = 14, TERM_CTRL_P = 16, TERM_CTRL_V = 22, TERM_CTRL_X = 24, TERM_ESC = 27,
  TERM_DEL = 127,
};

// Turns terminal key bytes into editor keys.  Arrows (CSI and SS3 forms),
// Home/End (several forms) become ESC [ A..D, ESC [ 1 ~, ESC [ 4 ~; Delete
// becomes 127 and Backspace (127 or 8) becomes 8; Ctrl+A, E, B, F, P and N
// become Home, End, Left, Right, Up and Down; a bracketed paste passes its
// text with TAB as a space and CR LF as CR; other sequences are dropped.
// The control bytes of that key language, and the numbers of its ESC [ n ~
// keys (the arrows are ESC [ A..D).
enum EditKeyByte : uint8_t {
  EDIT_BACKSPACE = 8, EDIT_TAB = 9, EDIT_LF = 10, EDIT_CR = 13, EDIT_ESC = 27, EDIT_DELETE = 127
};
enum EditKeyNumber { EDIT_NUM_HOME = 1, EDIT_NUM_END = 4, EDIT_NUM_PAGE_UP = 5, EDIT_NUM_PAGE_DOWN = 6 };
// The key language's sequences, as the terminal and window consoles send them.
inline constexpr char EDIT_KEY_ESCAPE[] = "\x1b\x1b";
inline constexpr char EDIT_KEY_HOME[] = "\x1b[1~";
inline constexpr char EDIT_KEY_INSERT[] = "\x1b[2~";
inline constexpr char EDIT_KEY_END[] = "\x1b[4~";
inline constexpr char EDIT_KEY_PAGE_UP[] = "\x1b[5~";
inline constexpr char EDIT_KEY_PAGE_DOWN[] = "\x1b[6~";
inline constexpr char EDIT_KEY_UP[] = "\x1b[A";
inline constexpr char EDIT_KEY_DOWN[] = "\x1b[B";
inline constexpr char EDIT_KEY_RIGHT[] = "\x1b[C";
inline constexpr char EDIT_KEY_LEFT[] = "\x1b[D";
class KeyTranslator {
 public:
  void feed(const uint8_t* bytes, size_t n, std::string& out);
  // True when a lone ESC may still begin a sequence.
  bool esc_pending() const { return state_ == AFTER_ESC; }
  // No more bytes came: a pending lone ESC is the Escape key (ESC ESC).
  void flush(std::string& out);

 private:
  // Where the translator is in a sequence.
  enum State { PLAIN, AFTER_ESC, IN_CSI, IN_SS3 };
  void finish_csi(uint8_t final, std::string& out);
  State state_ = PLAIN;
  std::string params_;    // CSI parameter bytes (bounded)
  bool paste_ = false;    // inside a bracketed paste
  bool paste_cr_ = false; // the paste's last byte was CR
};

// The output side: the column the terminal's cursor is at, given every byte
// written to it.  A column equal to the width means the terminal waits to
// wrap (it wraps on the next printable byte).
class TermCursor {
 public:
  void feed(const uint8_t* bytes, size_t n, int width);
  int column = 0;
  std::string row;        // text written on the current row (prompt redraw)

 private:
  enum EscState { PLAIN, AFTER_ESC, IN_CSI };
  EscState esc_ = PLAIN;
  int param_ = -1;
};
