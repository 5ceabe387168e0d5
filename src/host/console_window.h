// The console window on X11: the terminal buffer drawn with Xft, keys into
// the console keyboard queue, scrolling, mouse selection, copy and paste
// through the CLIPBOARD selection, and settings kept in the registry store.
#pragma once
#include <cstddef>
#include <cstdint>

class ConsoleEditor;
class TermBuffer;

// Opens the window (hidden until shown); false without a display.
bool open_console_window(const char* title);
void show_console_window();
bool console_window_exists();
// Output through the terminal interpreter, then a repaint.
void console_window_write(const uint8_t* bytes, size_t n);
void console_window_cursor(int* column, int* width);
// Handles window events until keys arrive for the editor, the window is
// closed (state -3) or the timeout (ms, 0 none) passes.  False when the
// connection failed.
bool console_window_wait(ConsoleEditor& ed, int timeout_ms);
// Handles what is pending without blocking.
void console_window_pump(ConsoleEditor& ed);
void console_window_set_input_waiting(bool on);
TermBuffer* console_terminal();

// Settings in the registry store: defaults, then "Version", "Font",
// "Window Position", "Window Size", "Buffer Lines", "Window Width",
// "Window Show", "Wide As Window" under Software\Tovra\Console, each read
// value checked before use.
struct ConsoleSettings {
  int32_t x = -1, y = -1, w = 0, h = 0;   // -1 / 0: the system's choice
  int16_t show = 1;
  int32_t buffer_lines = 400;
  int32_t term_width = 80;
  int32_t wide_as_window = 1;
  int32_t font_height = 14;
};
// The store's accessors (null: the registry store, when linked in).
typedef bool (*SettingsGet)(const char* key, const char* name, void* out, size_t len);
typedef bool (*SettingsSet)(const char* key, const char* name, const void* data, size_t len);
void load_console_settings(ConsoleSettings& s, SettingsGet get = nullptr);
void save_console_settings(const ConsoleSettings& s, SettingsSet set = nullptr);
// Checks values read from the store (also used by tests).
void sanitize_console_settings(ConsoleSettings& s);
