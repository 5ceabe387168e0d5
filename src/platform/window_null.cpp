// The null window backend: windows that exist only as records here.
//
// Used where no display is there (the console editions' tests of faces,
// the view editions without DISPLAY) so that show, hide and `to image!`
// of faces run the whole compositor; what would reach a screen is counted
// instead, which is what the redraw tests read.
#include <new>

#include "platform/window.h"

namespace {

void* null_create(const WindowCreate& spec) {
  NullWindowState* w = new NullWindowState{};
  w->id = spec.id;
  w->news = spec.news;
  w->x = spec.x;
  w->y = spec.y;
  w->width = spec.width;
  w->height = spec.height;
  if (spec.title) w->title = spec.title;
  return w;
}

void null_destroy(void* w) { delete static_cast<NullWindowState*>(w); }
void null_set_title(void* w, const char* t) { static_cast<NullWindowState*>(w)->title = t ? t : ""; }
// Moves and resizes are reported back as a real window's would be.
void null_move(void* p, int x, int y) {
  NullWindowState* w = static_cast<NullWindowState*>(p);
  w->x = x;
  w->y = y;
  WindowNews n{};
  n.kind = WN_MOVE;
  n.x = x, n.y = y;
  if (w->news) w->news(w->id, n);
}
void null_resize(void* p, int width, int height) {
  NullWindowState* w = static_cast<NullWindowState*>(p);
  w->width = width;
  w->height = height;
  WindowNews n{};
  n.kind = WN_SIZE;
  n.width = width, n.height = height;
  if (w->news) w->news(w->id, n);
}
void null_set_state(void* w, int state) { static_cast<NullWindowState*>(w)->state = state; }
void null_put(void* w, const uint32_t*, int, int, int, int width, int height) {
  NullWindowState* s = static_cast<NullWindowState*>(w);
  s->put_calls++;
  s->put_pixels += (uint64_t)width * (uint64_t)height;
}
void null_scroll(void* w, int, int, int, int, int, int) { static_cast<NullWindowState*>(w)->scroll_calls++; }
void null_screen_size(int* width, int* height) {
  *width = 1024;
  *height = 768;
}
int null_event_fd() { return -1; }
void null_pump() {}

const WindowBackend null_backend = {
    "null",     null_create, null_destroy,     null_set_title, null_move,      null_resize,
    null_set_state, null_put, null_scroll, null_screen_size, null_event_fd, null_pump,
};

}  // namespace

const WindowBackend* window_backend_null() { return &null_backend; }
const NullWindowState* null_window_state(void* w) { return static_cast<NullWindowState*>(w); }
