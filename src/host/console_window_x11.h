// What the two files of the X11 console window share: the one window's
// record, its geometry (menu bar on top, the text, scroll bars right and
// below) and the routines the menus call in the window.  Only
// console_window.cpp and console_menus.cpp include this.
#pragma once
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <atomic>
#include <string>

#include "host/console_window.h"
#include "host/term_buffer.h"

class ConsoleEditor;

namespace conwin {

enum { SCROLLBAR = 16 };   // the scroll bars' thickness, pixels
// Room left on the screen for a window manager's frame around a new window.
enum { FRAME_ROOM_X = 8, FRAME_ROOM_Y = 40 };

struct ConsoleWin {
  Display* dpy = nullptr;
  Window win = 0;
  XftFont* font = nullptr;      // the terminal's
  XftFont* ui_font = nullptr;   // menus and dialogs
  XftDraw* draw = nullptr;
  XftColor fg{}, bg{}, face{}, shadow{}, grey{};
  Atom wm_delete = 0;
  Atom net_wm_state = 0, max_horz = 0, max_vert = 0;
  int char_w = 8, line_h = 16, ascent = 12;
  int client_w = 640, client_h = 400;
  bool shown = false;
  bool dragging = false;
  bool closed = false;
  bool maximised = false;       // the window manager shows it maximised
  ConsoleEditor* editor = nullptr;
  // The editor waits for keys at the prompt (console_window_wait).  Other
  // pumps run while a script runs: Escape then interrupts the script.
  bool reading = false;
  int pumping = 0;              // nesting of console_window_pump
  // The escape watcher has left events in Xlib's queue and asked the OS
  // wait to pump them.
  std::atomic<bool> events_posted{false};
  int thumb_drag = 0;           // 1 vertical, 2 horizontal thumb being dragged
  int thumb_grab = 0;           // pixels from the thumb's start to the pointer
  // Menus or dialogs open: they read Escape themselves, so the escape
  // watcher leaves it to them (one typed before a menu has grabbed the
  // keyboard, or before a dialog has the focus, lands on the console
  // window).
  std::atomic<int> modal{0};
  TermBuffer term;
  ConsoleSettings settings;
};
extern ConsoleWin W;

// Geometry of the client area.
int menu_bar_height();
int text_bottom();   // y below the last text row's room (the horizontal bar's top)
int text_right();    // x of the vertical bar

// console_window.cpp
// The next event, for the loops of menus and dialogs.  The escape watcher
// may move events into Xlib's queue while this thread sleeps, so the queue
// is looked at every few tens of milliseconds rather than blocking in
// XNextEvent, which would not wake for them.
void next_event(XEvent* e);
void relayout();
void paint();
void copy_selection();
void paste(ConsoleEditor& ed);
void request_close(ConsoleEditor& ed);
// Opens the font the settings name at their height; false when none opens.
bool open_console_font();

// A terminal font as fontconfig gives it for a family and pixel size, with
// its own glyph advances (a spacing forced on it would advance every glyph
// by the font's widest one), and its cell measured: the width is the
// average advance of the printable ASCII characters it has, the height its
// ascent plus descent.  `fixed`: those advances are all the same; `latin1`:
// it has every printable Latin-1 character (the bytes the console shows).
// Only a font with both can show the console's text.
struct CellFont {
  XftFont* font = nullptr;
  int char_w = 0, line_h = 0, ascent = 0;
  bool fixed = false;
  bool latin1 = false;
  bool shows_text() const { return fixed && latin1; }
};
bool open_cell_font(const std::string& family, int pixels, CellFont* out);
// Whether has(c) holds for every printable Latin-1 character.
template <class Has>
bool has_printable_latin1(Has has) {
  for (uint32_t c = ' '; c <= 0xFF; c++)
    if ((c < 0x7F || c >= 0xA0) && !has(c)) return false;
  return true;
}
// The fontconfig family a console font name stands for: "Fixedsys", the
// name older settings carry, is the system's monospace.
std::string console_family(const std::string& face);

// console_menus.cpp
void draw_menu_bar();
// Opens the menu bar's menu `which` (0 File, 1 Edit), as by a click or the
// keyboard, and runs the chosen command.
void menu_bar_menu(int which, bool keyboard, ConsoleEditor& ed);
// The menu bar title under x, or -1.
int menu_bar_hit(int x);
void popup_menu(int root_x, int root_y, ConsoleEditor& ed);
void settings_dialog();

}  // namespace conwin
