// Shared between the window list (view_window.cpp) and the compositor
// (view_compose.cpp): face field positions, the symbols both compare, and
// the routines each gives the other.  Not for code outside the view.
#pragma once
#include <unordered_set>

#include "graphics/view/view.h"
#include "kernel/core.h"
#include "platform/window.h"

namespace gfx {

// Field positions of the face prototype (slot 0 is self).
enum FaceSlot {
  FACE_TYPE = 1, FACE_OFFSET = 2, FACE_SIZE = 3, FACE_SPAN = 4, FACE_PANE = 5, FACE_TEXT = 6,
  FACE_COLOR = 7, FACE_IMAGE = 8, FACE_EFFECT = 9, FACE_DATA = 10, FACE_EDGE = 11, FACE_FONT = 12,
  FACE_PARA = 13, FACE_FEEL = 14, FACE_SAVED_AREA = 15, FACE_RATE = 16, FACE_SHOWQ = 17,
  FACE_OPTIONS = 18, FACE_PARENT = 19, FACE_OLD_OFFSET = 20, FACE_OLD_SIZE = 21, FACE_LINE_LIST = 22,
  FACE_CHANGES = 23, FACE_FLAGS = 24, FACE_ACTION = 25, FACE_SLOTS = 26,
};

// Canonical symbols, interned once by view_init_symbols.
struct ViewSyms {
  Sym pane, draw, show, hide, offset, text, activate, maximize, minimize, restore, resize, no_title,
      no_border, all_over, activate_on_show, parent, min_size, redraw, color, image, effect, size, bevel,
      ibevel, bezel, ibezel, nubs, system, view, screen_face, script, title;
};
extern ViewSyms vsym;
void view_init_symbols();

// The object context of a face, or 0 when the value is no face.
CtxH get_face(const Cell* v);
inline Cell* face_field(CtxH f, int slot) { return CTX_VALUE(f, (uint32_t)slot); }
// A field of an object by name; null when the value is no object or lacks it.
Cell* view_field(const Cell* obj, Sym canon);
inline bool face_shown(CtxH f) { return is_true(face_field(f, FACE_SHOWQ)); }
// The parent face's context, or 0.
CtxH face_parent(CtxH f);
void face_edge_size(CtxH f, int32_t* ex, int32_t* ey);

// The window list and the holders beside it.
enum { MAX_WINDOWS = 256 };
enum { ROOT_WINDOWS, ROOT_ENGAGED_PATH, ROOT_OVER_PATH, ROOT_HIT_PATH, ROOT_ENGAGED, ROOT_OVER, ROOT_RATES,
       ROOT_CELLS = 10 };
Cell* root_at(int n);
bool view_started();
Cell* screen_face();   // system/view/screen-face, or null
void size_backing_store(ViewWindow* w, CtxH f);
void close_window(const Cell* screen, ViewWindow* w);
// Rate timers: enter (force) or drop a face's entry; drop a whole tree's.
void view_set_face_timer(ViewWindow* w, CtxH f, bool force);
void view_drop_face_timers(ViewWindow* w, const Cell* face);
ViewWindow* view_window_of_face(CtxH f);
ViewWindow* view_window_at(int slot);
CtxH view_window_face(ViewWindow* w);
const WindowBackend* view_backend();
// A temporary window for a face drawn with no screen (`to image!`).
ViewWindow* view_make_window_record(const Cell* face);
void view_remove_window_record(ViewWindow* w);
void view_add_face_to_window(ViewWindow* w, const Cell* face, const Cell* parent);

// The compositor.
void face_size_of(ViewWindow* w, CtxH f, int32_t* width, int32_t* height);
void face_window_offset(CtxH f, int32_t* x, int32_t* y);
bool face_is_opaque(CtxH f);
Region* view_visible_region_of_face(ViewWindow* w, CtxH f, bool own, bool all);
void view_damage_face(ViewWindow* w, CtxH f);
bool face_call_feel_redraw(CtxH f, Sym action, int32_t x, int32_t y);
void view_draw_face(ViewWindow* w, const Cell* face, int32_t x, int32_t y);
void view_refresh_window(ViewWindow* w);
void view_scroll_face(ViewWindow* w, int32_t dx, int32_t dy, const Region* r);
bool view_render_face_image(const Cell* face, Cell* out);

// Face text (view_text.cpp): drawn at (x, y), the face's corner inside
// its edge, through the clip region.
void view_draw_face_text(ViewWindow* w, CtxH f, int32_t x, int32_t y, const Region* clip);

// The event dispatch (view_events.cpp).
void view_handle_event(const Cell* event);
// What a backend reports of a window: input and state changes become
// queued events, exposed areas are painted again from the backing image.
void view_window_news(int slot, const WindowNews& news);

// Calls a pane function with the face and n; the answer is on the save stack.
Cell* call_pane_function(const Cell* pane, const Cell* face, int n);

// Each value of a face's pane, in drawing order: the pane object, each item
// of a pane block (re-read, since a feel may change the block while it is
// walked), or, when functions are followed, what a pane function yields for
// 1, 2, 3, ... until it answers anything but an object.  fn(item, block,
// index) gets the block and the item's index in it for a block pane, else
// a null block.
template <class Fn>
void each_pane_value(const Cell* face, bool follow_functions, Fn fn) {
  CtxH f = get_face(face);
  if (!f) return;
  Cell pane = *face_field(f, FACE_PANE);
  if (pane.type == T_OBJECT) {
    fn(&pane, (const Cell*)nullptr, 0u);
  } else if (pane.type == T_BLOCK) {
    SaveMark keep;
    save_value(&pane);
    for (uint32_t i = VAL_INDEX(&pane); i < VAL_TAIL(&pane); i++) {
      Cell item = *BLK_AT(VAL_SERIES(&pane), i);
      fn(&item, (const Cell*)&pane, i);
    }
  } else if (follow_functions && is_function_kind(pane.type)) {
    SaveMark keep;
    save_value(&pane);
    for (int n = 1;; n++) {
      Cell item = *call_pane_function(&pane, face, n);
      if (item.type != T_OBJECT) break;
      save_value(&item);
      fn(&item, (const Cell*)nullptr, 0u);
    }
  }
}

// The faces of a face's pane for the walks that visit each face once
// (registration, notification, focus, timers): a pane function's faces for
// 1, 2, 3, ..., each face object once however often it is yielded.
template <class Fn>
void each_pane_face_once(const Cell* face, Fn fn) {
  CtxH f = get_face(face);
  if (!f) return;
  bool iterated = is_function_kind(face_field(f, FACE_PANE)->type);
  std::unordered_set<CtxH> seen;
  each_pane_value(face, true, [&](const Cell* item, const Cell*, uint32_t) {
    CtxH c = get_face(item);
    // An iterated pane yields one face object for many items.
    if (!c || (iterated && !seen.insert(c).second)) return;
    fn(item, c);
  });
}

}  // namespace gfx
