// The console window of the console editions: there is none.  They link
// this in place of console_window.cpp so they need not map X11 and Xft at
// every start; opening always fails, so the console stays on the terminal
// or the standard streams and nothing else here is reached.
#include "host/console_window.h"
#include "host/term_buffer.h"

bool open_console_window(const char*, ConsoleEditor*) { return false; }
void show_console_window() {}
void console_window_write(const uint8_t*, size_t) {}
void console_window_cursor(int* column, int* width) {
  *column = 0;
  *width = 80;
}
bool console_window_wait(ConsoleEditor&, int) { return false; }
void console_window_pump(ConsoleEditor&) {}
void console_window_set_input_waiting(bool) {}
TermBuffer* console_terminal() {
  static TermBuffer none;
  return &none;
}
