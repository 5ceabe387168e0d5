// Terminal back-end: raw mode with restoration on every way out, the key
// translator and the output cursor model (see term.h).
//
// Raw mode is entered only while the line editor waits for keys; during
// evaluation the terminal is cooked, so a crash there leaves nothing to
// mend.  While raw, the process-ending signals, stop/continue and exit all
// put the saved settings back first; the fatal display does the same.
#include "platform/term.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

bool term_write_all(int fd, const void* bytes, size_t n) {
  const char* p = (const char*)bytes;
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

namespace {

struct termios saved_termios;
volatile sig_atomic_t have_saved = 0;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t paste_on = 0;   // bracketed paste asked of the terminal
volatile sig_atomic_t width_stale = 1;
int cached_width = 80;
bool handlers_installed = false;

const char PASTE_ON[] = "\x1b[?2004h";
const char PASTE_OFF[] = "\x1b[?2004l";

// Async-signal-safe: tcsetattr and write only.
void restore_now() {
  if (paste_on) {
    paste_on = 0;
    term_write_all(1, PASTE_OFF, sizeof PASTE_OFF - 1);
  }
  if (!raw_active) return;
  raw_active = 0;
  if (have_saved) tcsetattr(0, TCSAFLUSH, &saved_termios);
}

void on_fatal_signal(int sig) {
  int saved_errno = errno;
  restore_now();
  errno = saved_errno;
  // The handler was installed with SA_RESETHAND: the default action follows.
  raise(sig);
}

void on_winch(int) { width_stale = 1; }

void on_tstp(int) {
  int saved_errno = errno;
  bool was_raw = raw_active;
  bool had_paste = paste_on;
  restore_now();
  raw_active = was_raw ? 2 : 0;   // 2: raw again once continued
  paste_on = had_paste ? 2 : 0;
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  errno = saved_errno;
}

void on_cont(int) {
  int saved_errno = errno;
  struct sigaction sa {};
  sa.sa_handler = on_tstp;
  sigaction(SIGTSTP, &sa, nullptr);
  if (raw_active == 2) {
    raw_active = 0;
    term_enter_raw();
  }
  if (paste_on == 2) {
    paste_on = 0;
    term_enable_paste();
  }
  width_stale = 1;
  errno = saved_errno;
}

void install_handlers() {
  if (handlers_installed) return;
  handlers_installed = true;
  atexit(term_restore);
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // Leave alone what someone else (a sanitizer, a debugger) took over.
    if (old.sa_handler == SIG_DFL) sigaction(sig, &sa, nullptr);
  }
  struct sigaction w {};
  w.sa_handler = on_winch;
  w.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &w, nullptr);
  struct sigaction t {};
  t.sa_handler = on_tstp;
  sigaction(SIGTSTP, &t, nullptr);
  struct sigaction c {};
  c.sa_handler = on_cont;
  c.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &c, nullptr);
}

}  // namespace

bool term_available() { return isatty(0) && isatty(1); }

bool stdout_captured() {
  struct stat st;
  return fstat(1, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool term_enter_raw() {
  if (raw_active == 1) return true;
  if (!have_saved) {
    if (tcgetattr(0, &saved_termios) != 0) return false;
    have_saved = 1;
  }
  install_handlers();
  struct termios raw = saved_termios;
  raw.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | IEXTEN);
  raw.c_lflag |= ISIG;   // Ctrl+C stays an interrupt: it is our escape
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &raw) != 0) return false;
  raw_active = 1;
  return true;
}

void term_enable_paste() {
  if (paste_on == 1) return;
  install_handlers();
  paste_on = 1;
  term_write_all(1, PASTE_ON, sizeof PASTE_ON - 1);
}

void term_restore() { restore_now(); }

int term_width() {
  if (width_stale) {
    width_stale = 0;
    struct winsize ws {};
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) cached_width = ws.ws_col;
  }
  return cached_width;
}

// ---- key translator ----------------------------------------------------------------

namespace {

// The line editor's own keys (the rest are term.h's EDIT_KEY_ sequences).
const char KEY_DELETE = (char)EDIT_DELETE;
const char KEY_BACKSPACE = (char)EDIT_BACKSPACE;

// CSI parameters of the keys ending in '~', and the bracketed paste marks.
const char PASTE_START[] = "200";
const char PASTE_END[] = "201";
const size_t CSI_PARAMS_MAX = 16;

}  // namespace

void KeyTranslator::flush(std::string& out) {
  if (state_ == AFTER_ESC) {
    out += EDIT_KEY_ESCAPE;
    state_ = PLAIN;
  }
}

void KeyTranslator::finish_csi(uint8_t final, std::string& out) {
  std::string p = params_;
  params_.clear();
  state_ = PLAIN;
  if (final == '~') {
    if (p == PASTE_START) {
      paste_ = true;
      paste_cr_ = false;
    } else if (p == "1" || p == "7") out += EDIT_KEY_HOME;
    else if (p == "4" || p == "8") out += EDIT_KEY_END;
    else if (p == "3") out += KEY_DELETE;
    else if (p == "5" || p == "6") out += "\x1b[" + p + "~";
    return;   // Insert, function keys: nothing for the editor
  }
  if (!p.empty()) return;   // modified keys (Ctrl+arrow and such)
  switch (final) {
    case 'A': case 'B': case 'C': case 'D':
      out += "\x1b[";
      out += (char)final;
      break;
    case 'H': out += EDIT_KEY_HOME; break;
    case 'F': out += EDIT_KEY_END; break;
    default: break;
  }
}

void KeyTranslator::feed(const uint8_t* bytes, size_t n, std::string& out) {
  for (size_t i = 0; i < n; i++) {
    uint8_t b = bytes[i];
    switch (state_) {
      case AFTER_ESC:
        if (b == '[') {
          state_ = IN_CSI;
          params_.clear();
        } else if (b == 'O') {
          state_ = IN_SS3;
        } else if (b == TERM_ESC) {
          out += EDIT_KEY_ESCAPE;   // Escape pressed twice quickly
          state_ = PLAIN;
        } else {
          state_ = PLAIN;         // Alt+key: not an editor key
        }
        continue;
      case IN_CSI:
        if (b >= 0x30 && b <= 0x3f) {
          if (params_.size() < CSI_PARAMS_MAX) params_ += (char)b;   // longer runs are cut
        } else if (b >= 0x20 && b <= 0x2f) {
          // intermediate bytes: nothing we translate
        } else {
          if (paste_) {
            if (b == '~' && params_ == PASTE_END) paste_ = false;
            params_.clear();
            state_ = PLAIN;
          } else {
            finish_csi(b, out);
          }
        }
        continue;
      case IN_SS3:
        state_ = PLAIN;
        if (!paste_) {
          params_.clear();
          finish_csi(b, out);
        }
        continue;
      default:
        break;
    }
    if (b == TERM_ESC) {
      state_ = AFTER_ESC;
      continue;
    }
    if (paste_) {
      // Pasted text: TAB as a space, CR LF as the CR alone; other control
      // bytes would edit the line, so they are dropped.
      bool cr = paste_cr_;
      paste_cr_ = b == TERM_CR;
      if (b == TERM_LF && cr) continue;
      if (b == TERM_TAB) out += ' ';
      else if (b == TERM_CR || b == TERM_LF || b >= ' ') out += (char)b;
      continue;
    }
    switch (b) {
      // The usual control keys of a terminal, as the editor's own keys.
      case TERM_CTRL_A: out += EDIT_KEY_HOME; break;
      case TERM_CTRL_E: out += EDIT_KEY_END; break;
      case TERM_CTRL_B: out += EDIT_KEY_LEFT; break;
      case TERM_CTRL_F: out += EDIT_KEY_RIGHT; break;
      case TERM_CTRL_P: out += EDIT_KEY_UP; break;
      case TERM_CTRL_N: out += EDIT_KEY_DOWN; break;
      case TERM_DEL: out += KEY_BACKSPACE; break;   // Ctrl+H is Backspace already
      default: out += (char)b; break;      // Ctrl+D (4) stays: the console ends the input with it
    }
  }
}

// ---- output cursor model -------------------------------------------------------------

void TermCursor::feed(const uint8_t* bytes, size_t n, int width) {
  if (width < 1) width = 80;
  for (size_t i = 0; i < n; i++) {
    uint8_t b = bytes[i];
    if (esc_ == AFTER_ESC) {
      esc_ = b == '[' ? IN_CSI : PLAIN;
      param_ = -1;
      continue;
    }
    if (esc_ == IN_CSI) {
      if (b >= '0' && b <= '9') {
        if (param_ < 10000) param_ = (param_ < 0 ? 0 : param_ * 10) + (b - '0');
        continue;
      }
      if (b >= 0x20 && b <= 0x3f) continue;
      esc_ = PLAIN;
      int p = param_ < 1 ? 1 : param_;
      if (column >= width) column = width - 1;
      if (b == 'C') column = column + p >= width ? width - 1 : column + p;
      else if (b == 'D') column = column - p < 0 ? 0 : column - p;
      else if (b == 'G') column = p - 1 < width ? p - 1 : width - 1;
      continue;
    }
    switch (b) {
      case TERM_ESC: esc_ = AFTER_ESC; break;
      case TERM_LF:
        column = 0;
        row.clear();
        break;
      case TERM_CR:
        column = 0;
        row.clear();
        break;
      case TERM_BACKSPACE:
        if (column >= width) column = width - 2;
        else if (column > 0) column--;
        if (column < 0) column = 0;
        if (!row.empty()) row.pop_back();
        break;
      case TERM_TAB:
        if (column >= width) column = 0;
        column = (column / 8 + 1) * 8;
        if (column >= width) column = width - 1;
        row += ' ';
        break;
      default:
        if (b < 32 || (b & 0xC0) == 0x80) {
          if (b >= 32 && row.size() < 256) row += (char)b;   // UTF-8 continuation
          break;
        }
        if (column >= width) {
          column = 0;   // the deferred wrap happens now
          row.clear();
        }
        column++;
        if (row.size() < 256) row += (char)b;
        break;
    }
  }
}
