// The console window on X11: the terminal buffer drawn with Xft, keys into
// the console keyboard queue, scrolling, mouse selection, copy and paste
// through the CLIPBOARD selection, and settings kept in the registry store.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class ConsoleEditor;
class TermBuffer;

// Opens the window (hidden until shown) for the editor that takes its keys;
// false without a display.  From then on the OS wait pumps it too.
bool open_console_window(const char* title, ConsoleEditor* ed);
void show_console_window();
// Output through the terminal interpreter, then a repaint.
void console_window_write(const uint8_t* bytes, size_t n);
void console_window_cursor(int* column, int* width);
// Handles window events until keys arrive for the editor, the window is
// closed (state -3) or the timeout (ms, 0 none) passes.  False when the
// connection failed.
bool console_window_wait(ConsoleEditor& ed, int timeout_ms);
// Handles what is pending without blocking, while a script runs: Escape
// raises the escape, a close sets the state closed.
void console_window_pump(ConsoleEditor& ed);
void console_window_set_input_waiting(bool on);
TermBuffer* console_terminal();

// Settings in the registry store under the user's Software\Tovra\Console:
// "Version", "Font", "Window Position", "Window Size", "Buffer Lines",
// "Window Width", "Window Show", "Wide As Window", read in that order (the
// first missing value ends the reading; the rest keep their defaults) and
// each checked before use.
enum { CONSOLE_FONT_RECORD = 60 };
// Show commands: a minimised window is kept as a normal one.
enum { SHOW_NORMAL = 1, SHOW_MINIMISED = 2, SHOW_MAXIMISED = 3 };
// The rectangle is the normal (not maximised) one: the client area's place
// on the screen and its size.
struct ConsoleSettings {
  int32_t x = -1, y = -1, w = 0, h = 0;   // -1 / 0: the system's choice
  int16_t show = SHOW_NORMAL;
  int32_t buffer_lines = 400;
  int32_t term_width = 80;
  int32_t wide_as_window = 1;
  int32_t font_height = 14;
  std::string font_face = "Fixedsys";   // a fontconfig family; "Fixedsys": monospace
};
void load_console_settings(ConsoleSettings& s);
void save_console_settings(const ConsoleSettings& s);
// Checks values read from the store (also used by tests).
void sanitize_console_settings(ConsoleSettings& s);
