// Windows and the face compositor: what other graphics code needs of them.
//
// A window is a ViewWindow (C++ state: flags, sizes, scale, the clip and
// damage regions, the backend's window) beside a small block of values in
// the window list (the window face, the shown faces, the backing image,
// the parent and min-size options), so that the collector sees every value
// a window holds.  All coordinates below are window coordinates, the units
// of the window face's `span`; sx and sy convert them to backing pixels.
//
// The effect pipeline draws face bodies through apply_face_effects_hook:
// null until the effects code installs itself, and while it is null the
// compositor fills the body with the plain face colour.
#pragma once
#include <cstdint>

#include "graphics/view/region.h"
#include "kernel/core.h"

namespace gfx {

enum : uint32_t {
  WIN_ALIVE = 0x1, WIN_ACTIVE = 0x2, WIN_RESIZE = 0x4, WIN_NO_TITLE = 0x8, WIN_NO_BORDER = 0x10,
  WIN_LEAVE_ARMED = 0x20, WIN_ALL_OVER = 0x40, WIN_TIMER = 0x80, WIN_ACTIVATE_ON_SHOW = 0x100,
  WIN_SIZING = 0x200, WIN_SIZED = 0x400,
};

struct ViewWindow {
  int slot;                 // 0..255: the window's number in events
  uint32_t flags;
  void* os;                 // the backend's window, null while none exists
  int32_t screen_x, screen_y;
  int32_t win_w, win_h;     // pixels
  int32_t span_w, span_h;   // window units, at least the pixel size
  double sx, sy;            // span / window size
  Region* clip;
  Region* damage;
  int capture;              // 0 none, 2 left button held, 3 right button held
  uint32_t timer_id;
  int rate_count;
  int32_t client_w, client_h;  // the OS window's client size, as last reported
  int32_t wheel_total;         // wheel deltas not yet turned into events
};

// The backing image of a window (an image! cell in the window list; valid
// until the window closes).
Cell* view_backing(ViewWindow* w);

// Window coordinate to backing pixel, to the nearest pixel.
inline int32_t view_px(double c, double s) {
  return c >= 0 ? (int32_t)(c / s + 0.5) : -(int32_t)(-c / s + 0.5);
}

// clip := region cut to the rectangle, or the rectangle alone (region null).
void view_set_clip(ViewWindow* w, const Region* r, int32_t x, int32_t y, int32_t width, int32_t height);
// Fills the rectangle of image (the backing image when null) with a whole
// 32-bit pixel, through the clip when use_clip is set.
void view_fill_rect(ViewWindow* w, Cell* image, int32_t x, int32_t y, int32_t width, int32_t height,
                    uint32_t pixel, bool use_clip);
// Copies source pixels from (src_x, src_y) to the rectangle of target (the
// screen when target is null: the backing image is sent to the window).
void view_copy_image_rect(ViewWindow* w, Cell* target, int32_t x, int32_t y, int32_t width, int32_t height,
                          const Cell* source, int32_t src_x, int32_t src_y, bool use_clip);

// Combines source pixels into target (the backing image when null) over
// the rectangle: mode 0 copies pixels whose colour differs from key, mode
// 1 pixels whose luma exceeds key, mode 2 blends by the source's
// transparency byte.  The region is the clip cut to the rectangle, or the
// clip alone with no_rect.
void view_blend_image_rect(ViewWindow* w, Cell* target, int32_t x, int32_t y, int32_t width, int32_t height,
                           const Cell* source, int32_t src_x, int32_t src_y, uint32_t key, int mode, bool no_rect);
// Every pixel white and fully transparent.
void image_fill_transparent(Cell* image);

// Draws a face body (colour, image, effect, saved area) into the window's
// backing image within region, over the face rectangle.  edge_colour is
// 0xRRGGBB or -1; font is passed on unused.  Errors may be raised.
typedef void (*ApplyFaceEffectsFn)(ViewWindow* w, const Cell* colour, const Cell* image, const Cell* effect,
                                   const Cell* saved_area, Region* region, int32_t x, int32_t y, int32_t width,
                                   int32_t height, int64_t edge_colour, const Cell* font);
extern ApplyFaceEffectsFn apply_face_effects_hook;

// Whether an effect (a word, or a block of them) shows what lies under
// the face; null: no effect does.
typedef bool (*EffectShowsUnderFn)(const Cell* effect);
extern EffectShowsUnderFn effect_shows_under_hook;

// 0xRRGGBB of a tuple, -1 for none, 0 for anything else.
int64_t face_colour_value(const Cell* v);

}  // namespace gfx
