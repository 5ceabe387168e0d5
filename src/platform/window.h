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

enum WindowShowState { WSTATE_RAISE = 1, WSTATE_MINIMIZE, WSTATE_RESTORE, WSTATE_MAXIMIZE };

struct WindowCreate {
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
