// Operating-system windows behind one small table of routines.
//
// The view layer opens, moves and paints windows only through a
// WindowBackend.  Two exist: X11 (the graphical editions, when a display
// can be opened) and the null backend, whose windows are records in this
// process: it keeps their place, size, title and state and counts what was
// painted, so the compositor runs, and can be checked, with no display.
// Pixels are handed over as 32-bit rows, top row first, blue in the low
// byte (the image datatype's layout).
#pragma once
#include <cstdint>
#include <string>

#include "platform/event_modifiers.h"

enum WindowShowState { WSTATE_RAISE = 1, WSTATE_MINIMIZE, WSTATE_RESTORE, WSTATE_MAXIMIZE };

// What a backend reports of one of its windows, to the sink below.
enum WindowNewsKind {
  WN_BUTTON_DOWN, WN_BUTTON_UP, WN_MOTION, WN_LEAVE, WN_KEY, WN_WHEEL, WN_CLOSE, WN_SIZE, WN_MOVE,
  WN_FOCUS_IN, WN_FOCUS_OUT, WN_EXPOSE, WN_MINIMIZE, WN_MAXIMIZE,
};
struct WindowNews {
  int kind;
  int button;          // 1 left, 3 right
  int x, y;            // pointer, or the new position (WN_MOVE), or the area (WN_EXPOSE)
  int width, height;   // new client size (WN_SIZE), exposed area (WN_EXPOSE)
  int chr, key;        // WN_KEY: a character, or a special key code
  int wheel;           // WN_WHEEL: delta, 120 a notch, negative away from the user
  int mods;            // EVM_* bits
  uint32_t time;       // milliseconds
};
// Where a window's news goes: the backends call it from their pump with the
// id given at creation.
typedef void (*WindowNewsSink)(int id, const WindowNews& news);

struct WindowCreate {
  int id;                     // handed back with each piece of news
  WindowNewsSink news;        // null: the news is dropped
  int x, y, width, height;    // client area on the screen, pixels
  const char* title;          // null: no title bar text
  void* owner;                // owning window or null
  bool resizable, no_title, no_border;
  int min_width, min_height;  // 0: none
};

struct WindowBackend {
  const char* name;
  void* (*create)(const WindowCreate& spec);
  void (*destroy)(void* w);
  void (*set_title)(void* w, const char* title);
  void (*move)(void* w, int x, int y);
  void (*resize)(void* w, int width, int height);
  void (*set_state)(void* w, int state);
  // Paints a rectangle of pixels at (x, y); pitch is in pixels.
  void (*put_pixels)(void* w, const uint32_t* px, int pitch, int x, int y, int width, int height);
  // Moves the rectangle's screen pixels by (dx, dy).
  void (*scroll)(void* w, int x, int y, int width, int height, int dx, int dy);
  void (*screen_size)(int* width, int* height);
  // The descriptor the OS wait watches (-1: none) and the routine that
  // drains it, turning what arrived into window events.
  int (*event_fd)();
  void (*pump)();
};

// The null backend; its windows' records, for tests of what was painted.
const WindowBackend* window_backend_null();
struct NullWindowState {
  int id;
  WindowNewsSink news;
  int x, y, width, height, state;
  std::string title;
  uint64_t put_calls;       // rectangles painted since creation
  uint64_t put_pixels;      // pixels painted since creation
  uint64_t scroll_calls;
};
const NullWindowState* null_window_state(void* w);

// The X11 backend of the graphical editions; null when this program has no
// display side or no display can be opened (it connects at the first call).
const WindowBackend* window_backend_x11();

// The class (WM_CLASS: instance, class) of every top-level window of ours,
// by which window managers and task bars group and match them.
constexpr const char* X11_CLASS_INSTANCE = "tovra";
constexpr const char* X11_CLASS_NAME = "Tovra";

// Whether a connection to $DISPLAY opens (and it is closed again at once);
// false without a display side.
bool x11_display_reachable();

// The security requester on the display: 0 Yes, 1 Allow all, 2 No, 3 Quit,
// -1 when no display can be opened.
int x11_security_dialog(const char* text);
