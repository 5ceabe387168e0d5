// Window events: what a backend reports becomes queued events, and `do`
// of an event dispatches it to the faces of its window.
//
// The dispatch finds the face under the pointer (asking each face's feel
// `detect` on the way down), sends `over` to faces the pointer enters and
// leaves, and `engage` to the face that owns the event: the hit face for a
// press, the engaged face for drags and releases, the focal face for keys.
// Faces made by pane functions are remembered as (face, index) pairs; the
// pane function is called again with the index before such a face's feel
// runs, which puts the shared face object back into that item's state.
// Feel functions may show, hide and close windows, so the window is looked
// up again after every call that can run script code.
#include "graphics/view/view_internal.h"
#include "ports/event_port.h"
#include "kernel/core.h"

namespace gfx {

namespace {

Sym sym_of(const char* name) { return canonical_word(name); }

// Symbols are looked up by name once and then compared as plain values by every handler in this
// file.
struct EventSyms {
  Sym detect, over, engage, focal_face, caret, time, key, scroll_line, scroll_page, down, alt_down, up, alt_up,
      away, feel;
};
EventSyms esym;
void init_event_syms() {
  // The detect symbol doubles as the "already filled" flag: once it is nonzero, later calls return
  // at once without looking any name up again.
  if (esym.detect) return;
  esym = EventSyms{sym_of("detect"), sym_of("over"), sym_of("engage"), sym_of("focal-face"), sym_of("caret"),
                   sym_of("time"), sym_of("key"), sym_of("scroll-line"), sym_of("scroll-page"), sym_of("down"),
                   sym_of("alt-down"), sym_of("up"), sym_of("alt-up"), sym_of("away"), sym_of("feel")};
}

// Event fields (layout of the event port).
int ev_type(const Cell* e) { return VAL_EVENT_TYPE(e); }
int ev_window(const Cell* e) { return VAL_EVENT_WINDOW(e); }
int ev_x(const Cell* e) { return VAL_EVENT_X(e); }
int ev_y(const Cell* e) { return VAL_EVENT_Y(e); }
void ev_set_offset(Cell* e, int x, int y) { set_event_offset(e, x, y); }

// Answers null when the face's feel is not an object. Otherwise it answers whatever the feel holds
// under the name, and each caller decides whether that is a function or a block it can use.
Cell* feel_fn(CtxH f, Sym which) {
  Cell* feel = face_field(f, FACE_FEEL);
  return feel->type == T_OBJECT ? view_field(feel, which) : nullptr;
}

// Counts the arguments before the first refinement, starting from key 1. send_over_away uses the
// count to decide whether an over feel takes the fourth argument, the face the pointer actually
// left or entered.
int arg_count(const Cell* fn) {
  int n = 0;
  CtxH args = VAL_FUNC_ARGS(fn);
  for (uint32_t i = 1; i < CTX_LEN(args); i++) {
    Cell* k = CTX_KEY(args, i);
    if (k->type == T_REFINEMENT) break;
    n++;
  }
  return n;
}

// Follows system, then its view, then the named field, and answers null as soon as a step is
// missing or the view is not an object.
Cell* view_system_field(Sym name) {
  Cell* sys = get_global_value(vsym.system);
  Cell* view = sys ? view_field(sys, vsym.view) : nullptr;
  return view && view->type == T_OBJECT ? view_field(view, name) : nullptr;
}

// Calls a face's `detect` with the event; answers false when it answered
// none (the event is dropped), else the event is replaced by the answer.
bool run_detect(CtxH f, Cell* event) {
  Cell* d = feel_fn(f, esym.detect);
  // A face with no detect function lets the event through unchanged.
  if (!d || !is_function_kind(d->type)) return true;
  SaveMark keep;
  // The function is copied into a local and saved before the call, so the call runs from this copy
  // rather than from the feel's field, which the script may change.
  Cell fn = *d, face;
  set_cell(&face, T_OBJECT, f);
  save_value(&fn);
  Cell* r = invoke_function(&fn, &face, event, nullptr);
  // Only none or false drop the event. Any other answer that is not an event, such as true, keeps
  // the event as it was.
  if (r->type == T_NONE || (r->type == T_LOGIC && !VAL_LOGIC(r))) return false;
  if (r->type == T_EVENT) *event = *r;
  return true;
}

// Null unless the slot holds a window that still has a window face and the WIN_ALIVE flag. Callers
// use it again after each script call, because a feel may have closed the window.
ViewWindow* live_window(int slot) {
  ViewWindow* w = view_window_at(slot);
  return w && view_window_face(w) && (w->flags & WIN_ALIVE) ? w : nullptr;
}

// The list is flat (face, index) pairs. Calling each face's pane function with its index puts the
// shared face back into that item's state. Entries that are not faces, faces whose pane is not a
// function, and an odd trailing element are all skipped.
void replay_path(const Cell* list) {
  if (list->type != T_BLOCK) return;
  SaveMark keep;
  Cell copy = *list;
  save_value(&copy);
  for (uint32_t i = 0; i + 1 < VAL_TAIL(&copy); i += 2) {
    Cell face = *BLK_AT(VAL_SERIES(&copy), i), idx = *BLK_AT(VAL_SERIES(&copy), i + 1);
    CtxH f = get_face(&face);
    if (!f) continue;
    Cell pane = *face_field(f, FACE_PANE);
    if (!is_function_kind(pane.type)) continue;
    save_value(&pane);
    invoke_function(&pane, &face, &idx, nullptr);
  }
}

// Lists are equal only when their lengths match and every element matches.
bool same_lists(const Cell* a, const Cell* b) {
  if (VAL_TAIL(a) != VAL_TAIL(b)) return false;
  for (uint32_t i = 0; i < VAL_TAIL(a); i++) {
    Cell *x = BLK_AT(VAL_SERIES(a), i), *y = BLK_AT(VAL_SERIES(b), i);
    // Faces compare by their context; the pane steps between them (integers
    // and the like) by the bits they hold.
    bool same = x->type == y->type && (x->type == T_OBJECT ? VAL_CTX(x) == VAL_CTX(y) : VAL_BITS(x) == VAL_BITS(y));
    if (!same) return false;
  }
  return true;
}

// Walks up from g until it reaches the window face, which never counts as an ancestor. Because g
// is compared before moving to its parent, a face counts as its own ancestor. The 10000 cap ends
// the walk on a parent chain that loops.
bool face_is_ancestor(ViewWindow* w, CtxH a, CtxH g) {
  CtxH wf = view_window_face(w);
  for (int depth = 0; g && g != wf && depth < 10000; depth++) {
    if (g == a) return true;
    g = face_parent(g);
  }
  return false;
}

// Engage: the first face up the chain with an engage feel gets it.
void call_engage(ViewWindow* w, CtxH f, Sym action, const Cell* event) {
  // The window face is still asked for its engage feel before the walk stops at it. A face with no
  // usable engage passes the event to its parent.
  CtxH wf = view_window_face(w);
  for (int depth = 0; f && depth < 10000; depth++) {
    Cell* e = feel_fn(f, esym.engage);
    if (e && is_function_kind(e->type)) {
      SaveMark keep;
      Cell fn = *e, face, word, ev = *event;
      save_value(&fn);
      set_cell(&face, T_OBJECT, f);
      init_word(&word, action);
      invoke_function(&fn, &face, &word, &ev, nullptr);
      return;
    }
    if (e && e->type == T_BLOCK) {
      SaveMark keep;
      Cell blk = *e;
      save_value(&blk);
      // A block feel runs with no arguments, so the face, action and event do not reach it.
      do_block(VAL_SERIES(&blk), VAL_INDEX(&blk));
      return;
    }
    if (f == wf) return;
    f = face_parent(f);
  }
}

// When leaving (over false) toward a new face other, the walk stops at the first ancestor that
// contains other, since the pointer is still inside that ancestor.
void send_over_away(ViewWindow* w, CtxH f, bool over, int x, int y, CtxH other) {
  SaveMark keep;
  Cell first;
  set_cell(&first, T_OBJECT, f);
  save_value(&first);
  CtxH wf = view_window_face(w);
  for (CtxH p = f; p && p != wf; p = face_parent(p)) {
    if (!over && other && p != f && other != f && face_is_ancestor(w, p, other)) break;
    if (!over && other && p == other && other != f) break;
    Cell* o = feel_fn(p, esym.over);
    if (o && is_function_kind(o->type)) {
      Cell fn = *o;
      save_value(&fn);
      int n = arg_count(&fn);
      // Ancestors only see the event when their over takes four arguments, receiving f as the
      // fourth. An ancestor with a shorter over ends the bubbling, as does any over that answers
      // none.
      if (p != f && n < 4) break;
      Cell face, flag, at;
      set_cell(&face, T_OBJECT, p);
      save_value(&face);
      set_logic(&flag, over);
      set_pair(&at, x, y);
      Cell* r = n >= 4 ? invoke_function(&fn, &face, &flag, &at, &first, nullptr)
                       : invoke_function(&fn, &face, &flag, &at, nullptr);
      if (r->type == T_NONE) break;
    } else if (o && o->type == T_BLOCK && p == f) {
      Cell blk = *o;
      save_value(&blk);
      do_block(VAL_SERIES(&blk), VAL_INDEX(&blk));
    }
  }
}

// The face under (x, y): none outside the window, null when a detect
// answered none.  The origin of the result goes to hx, hy; the pane
// function steps taken go to the hit-path list.
Cell* find_face_at(ViewWindow* w, int x, int y, int* hx, int* hy, Cell* event, Cell* out) {
  Cell* path = root_at(ROOT_HIT_PATH);
  // The hit path is rebuilt on every hit test, so a caller wanting to keep it must move it out, as
  // swap_lists does.
  clear_series(VAL_SERIES(path));
  int ox = 0, oy = 0;
  // The right and bottom bounds are exclusive: a window with span_w 100 treats x 99 as inside and
  // x 100 as outside.
  if (x < 0 || y < 0 || x >= w->span_w || y >= w->span_h) {
    set_none(out);
    *hx = *hy = 0;
    return out;
  }
  CtxH c = view_window_face(w);
  int32_t cx = 0, cy = 0;  // the current face's offset (0x0 for the window face)
  for (int depth = 0; depth < 10000; depth++) {
    int32_t ex, ey;
    face_edge_size(c, &ex, &ey);
    // Each level subtracts the current face's offset plus its edge size, leaving x and y relative
    // to the current face's content. Example: a child at offset 10x20 with edge 2 and a point at
    // 15x25 gives x 3, y 3 on the next pass, with origin 12x22.
    ox += cx + ex, oy += cy + ey;
    x -= cx + ex, y -= cy + ey;
    SaveMark keep;
    Cell self;
    set_cell(&self, T_OBJECT, c);
    save_value(&self);
    Cell pane = *face_field(c, FACE_PANE);
    save_value(&pane);
    CtxH hit = 0;
    // A face is a candidate only when it is shown and its offset and size in the parent's
    // coordinates contain the point. The right and bottom edges are exclusive.
    auto try_candidate = [&](const Cell* v) {
      CtxH k = get_face(v);
      if (!k || !face_shown(k)) return false;
      Cell* off = face_field(k, FACE_OFFSET);
      Cell* size = face_field(k, FACE_SIZE);
      int kx = VAL_PAIR_X(off), ky = VAL_PAIR_Y(off);
      if (x >= kx && y >= ky && x < kx + VAL_PAIR_X(size) && y < ky + VAL_PAIR_Y(size)) {
        hit = k;
        return true;
      }
      return false;
    };
    if (is_function_kind(pane.type)) {
      Cell at;
      set_pair(&at, x, y);
      // The pane function is called twice: first with the point, expecting an integer index, then
      // with that index, expecting the item face. Any other answer ends the descent with the
      // current face as the result.
      Cell idx = *invoke_function(&pane, &self, &at, nullptr);
      if (idx.type != T_INTEGER) break;
      Cell item = *invoke_function(&pane, &self, &idx, nullptr);
      if (item.type != T_OBJECT) break;
      save_value(&item);
      // The face belongs to C even when the function made it just now: the
      // offsets of later events are found through its parent.
      if (CtxH k = get_face(&item))
        if (face_parent(k) != c) *face_field(k, FACE_PARENT) = self;
      Cell* p = root_at(ROOT_HIT_PATH);
      *append_value(VAL_SERIES(p)) = self;
      *append_value(VAL_SERIES(p)) = idx;
      try_candidate(&item);
    } else if (pane.type == T_OBJECT) {
      try_candidate(&pane);
    } else if (pane.type == T_BLOCK) {
      // The block is scanned from its tail back to its index, so where faces overlap the later
      // item is hit.
      for (uint32_t i = VAL_TAIL(&pane); i > VAL_INDEX(&pane); i--) {
        Cell item = *BLK_AT(VAL_SERIES(&pane), i - 1);
        if (try_candidate(&item)) break;
      }
    }
    // When no child contains the point, the current face is the result.
    if (!hit) break;
    // Detect runs on each hit face on the way down. A drop answers null, which callers tell apart
    // from a none result.
    if (event && !run_detect(hit, event)) return nullptr;
    Cell* off = face_field(hit, FACE_OFFSET);
    // A face with no pane is a leaf. Its offset is added now, without its edge, and the descent
    // ends. Other hit faces have their offset and edge added on the next pass.
    if (face_field(hit, FACE_PANE)->type == T_NONE) {
      ox += VAL_PAIR_X(off), oy += VAL_PAIR_Y(off);
      c = hit;
      *hx = ox, *hy = oy;
      set_cell(out, T_OBJECT, c);
      return out;
    }
    c = hit;
    cx = VAL_PAIR_X(off), cy = VAL_PAIR_Y(off);
  }
  *hx = ox, *hy = oy;
  set_cell(out, T_OBJECT, c);
  return out;
}

// Exchanges two root lists without copying. The list left in the hit-path slot is cleared by the
// next find_face_at.
void swap_lists(int a, int b) {
  Cell t = *root_at(a);
  *root_at(a) = *root_at(b);
  *root_at(b) = t;
}

void pointer_event(ViewWindow* w, Cell* event) {
  int type = ev_type(event);
  int slot = w->slot;
  // A release with no engaged face is ignored before any hit test, so no detect runs for it.
  if ((type == EVT_UP || type == EVT_ALT_UP) && root_at(ROOT_ENGAGED)->type != T_OBJECT) return;
  int x = ev_x(event), y = ev_y(event), hx = 0, hy = 0;
  SaveMark keep;
  Cell hit;
  if (!find_face_at(w, x, y, &hx, &hy, event, &hit)) return;
  save_value(&hit);
  if (!(w = live_window(slot))) return;
  CtxH h = hit.type == T_OBJECT ? VAL_CTX(&hit) : 0;
  if (type == EVT_MOVE) {
    Cell* over = root_at(ROOT_OVER);
    // The over face counts as changed unless the hit is the same face reached through the same
    // pane steps.
    if (over->type == T_OBJECT &&
        !(h && VAL_CTX(over) == h && same_lists(root_at(ROOT_OVER_PATH), root_at(ROOT_HIT_PATH)))) {
      CtxH o = VAL_CTX(over);
      Cell keep_over = *over;
      save_value(&keep_over);
      // The old path is replayed so the away goes to the old item's state. The hit path is then
      // replayed so the pane faces end in the new item's state.
      replay_path(root_at(ROOT_OVER_PATH));
      send_over_away(w, o, false, x, y, h);
      if (!(w = live_window(slot))) return;
      if (h) replay_path(root_at(ROOT_HIT_PATH));
      set_none(root_at(ROOT_OVER));
      clear_series(VAL_SERIES(root_at(ROOT_OVER_PATH)));
    }
    Cell* engaged = root_at(ROOT_ENGAGED);
    bool is_engaged = h && engaged->type == T_OBJECT && VAL_CTX(engaged) == h &&
                      same_lists(root_at(ROOT_ENGAGED_PATH), root_at(ROOT_HIT_PATH));
    // Over is sent when nothing is marked over, or on every move when WIN_ALL_OVER is set. It is
    // not sent while the hit is the engaged face.
    if (h && (root_at(ROOT_OVER)->type != T_OBJECT || (w->flags & WIN_ALL_OVER)) && !is_engaged) {
      send_over_away(w, h, true, x, y, 0);
      if (!(w = live_window(slot))) return;
      *root_at(ROOT_OVER) = hit;
      swap_lists(ROOT_OVER_PATH, ROOT_HIT_PATH);
    }
    // Moves with no engaged face end here. With an engaged face they fall through as drags.
    if (root_at(ROOT_ENGAGED)->type != T_OBJECT) return;
  }
  Sym action;
  CtxH target = 0;
  int tx = 0, ty = 0;
  if (type == EVT_DOWN || type == EVT_ALT_DOWN) {
    *root_at(ROOT_ENGAGED) = hit;
    swap_lists(ROOT_ENGAGED_PATH, ROOT_HIT_PATH);
    set_none(root_at(ROOT_OVER));
    clear_series(VAL_SERIES(root_at(ROOT_OVER_PATH)));
    action = type == EVT_DOWN ? esym.down : esym.alt_down;
    target = h;
    tx = hx, ty = hy;
  } else {
    Cell g = *root_at(ROOT_ENGAGED);
    save_value(&g);
    if (g.type != T_OBJECT) return;
    // A drag or release is over while the pointer is on the engaged face through the same pane
    // steps, and away otherwise. For a release, up or alt-up then replaces either action.
    if (h && VAL_CTX(&g) == h && same_lists(root_at(ROOT_ENGAGED_PATH), root_at(ROOT_HIT_PATH))) {
      action = esym.over;
    } else {
      replay_path(root_at(ROOT_ENGAGED_PATH));
      action = esym.away;
    }
    if (type == EVT_UP) action = esym.up;
    if (type == EVT_ALT_UP) action = esym.alt_up;
    target = VAL_CTX(&g);
    // The origin comes through the parent chain, which is why find_face_at sets the parent of
    // faces made by pane functions.
    face_window_offset(target, &tx, &ty);
  }
  if (target) {
    // Example: a pointer at 50x40 with a target origin of 30x10 gives the event the offset 20x30.
    ev_set_offset(event, x - tx, y - ty);
    Cell t;
    set_cell(&t, T_OBJECT, target);
    save_value(&t);
    call_engage(w, target, action, event);
  }
  // The engaged state is cleared only after engage has run, so the feel still sees it during the
  // release.
  if (type == EVT_UP || type == EVT_ALT_UP) {
    set_none(root_at(ROOT_ENGAGED));
    clear_series(VAL_SERIES(root_at(ROOT_ENGAGED_PATH)));
  }
}

void key_event(ViewWindow* w, Cell* event) {
  Cell* ff = view_system_field(esym.focal_face);
  if (!ff) return;
  SaveMark keep;
  Cell focal = *ff;
  save_value(&focal);
  CtxH f = get_face(&focal);
  // Keys go only to a focal face in this window. Key events also need the caret to be a string,
  // while scroll events do not.
  if (!f || view_window_of_face(f) != w) return;
  int type = ev_type(event);
  if (type == EVT_KEY) {
    Cell* caret = view_system_field(esym.caret);
    if (!caret || caret->type != T_STRING) return;
  }
  // The ancestors below the window face, from the top down.
  CtxH chain[256];
  int n = 0;
  CtxH wf = view_window_face(w);
  // The focal face and the window face are left out, since the window face's detect has already
  // run in view_handle_event. Past 256 levels the highest ancestors are not asked.
  for (CtxH p = face_parent(f); p && p != wf && n < 256; p = face_parent(p)) chain[n++] = p;
  for (int i = n - 1; i >= 0; i--)
    if (!run_detect(chain[i], event)) return;
  Sym action = type == EVT_KEY ? esym.key : type == EVT_SCROLL_LINE ? esym.scroll_line : esym.scroll_page;
  call_engage(w, f, action, event);
}

}  // namespace

void view_handle_event(const Cell* ev) {
  if (!view_started()) return;
  init_event_syms();
  SaveMark keep;
  Cell event = *ev;
  save_value(&event);
  int slot = ev_window(&event);
  ViewWindow* w = live_window(slot);
  if (!w) return;
  int type = ev_type(&event);
  // Time events do not count as activity.
  if (type != EVT_TIME) note_event_activity();
  CtxH wf = view_window_face(w);
  if (type == EVT_RESIZE) {
    Cell* size = face_field(wf, FACE_SIZE);
    // A resize to the size the face already has does nothing and dispatches nothing. Otherwise the
    // face is resized, its backing store resized and damaged, and the window refreshed.
    if (size->type == T_PAIR && VAL_PAIR_X(size) == w->client_w && VAL_PAIR_Y(size) == w->client_h) return;
    set_pair(face_field(wf, FACE_SIZE), w->client_w, w->client_h);
    size_backing_store(w, wf);
    view_damage_face(w, wf);
    view_refresh_window(w);
  } else if (type == EVT_OFFSET) {
    w->screen_x = ev_x(&event);
    w->screen_y = ev_y(&event);
    set_pair(face_field(wf, FACE_OFFSET), w->screen_x, w->screen_y);
  }
  // The screen face's detect runs first, then the window face's. Either one can drop the event,
  // and the window is looked up again after each.
  if (Cell* scr = screen_face()) {
    CtxH sf = get_face(scr);
    if (sf && !run_detect(sf, &event)) return;
  }
  if (!(w = live_window(slot))) return;
  if (!run_detect(view_window_face(w), &event)) return;
  if (!(w = live_window(slot))) return;
  switch (type) {
    case EVT_CLOSE:
      if (Cell* scr = screen_face()) {
        Cell s = *scr;
        save_value(&s);
        close_window(&s, w);
      }
      return;
    case EVT_TIME: {
      uint32_t now = VAL_EVENT_TIME(&event);
      // Rates are (face, timing) pairs where timing holds the last tick and the interval. The list
      // is fetched again on every pass, because engage feels run in between.
      for (uint32_t i = 0;; i += 2) {
        Cell* rates = root_at(ROOT_RATES);
        if (i + 1 >= VAL_TAIL(rates)) break;
        Cell face = *BLK_AT(VAL_SERIES(rates), i);
        Cell* timing = BLK_AT(VAL_SERIES(rates), i + 1);
        // The subtraction wraps. Example: last 1000 with interval 250 skips at now 1200 (200 <
        // 250) but fires at now 1250, storing 1250.
        if ((int32_t)(now - (uint32_t)VAL_PAIR_X(timing)) < VAL_PAIR_Y(timing)) continue;
        set_pair(timing, (int32_t)now, VAL_PAIR_Y(timing));
        save_value(&face);
        if (CtxH f = get_face(&face)) call_engage(w, f, esym.time, &event);
        if (!(w = live_window(slot))) return;
      }
      return;
    }
    case EVT_KEY:
    case EVT_SCROLL_LINE:
    case EVT_SCROLL_PAGE:
      key_event(w, &event);
      return;
    case EVT_DOWN:
    case EVT_ALT_DOWN:
    case EVT_UP:
    case EVT_ALT_UP:
    case EVT_MOVE:
      pointer_event(w, &event);
      return;
    default:
      return;
  }
}

// ---- news from the backends ----------------------------------------------------------------

void view_window_news(int slot, const WindowNews& n) {
  ViewWindow* w = view_window_at(slot);
  if (!w) return;
  // Every event is queued with the window's sx and sy and the news time.
  auto queue = [&](int type, int chr, int key, int x, int y, int mods) {
    queue_gui_event(slot, w->sx, w->sy, type, chr, key, x, y, mods, n.time);
  };
  bool active = w->flags & WIN_ACTIVE;
  switch (n.kind) {
    // Window news is handled whether or not the window is active. Input news further down needs
    // the window to have been active when this call began.
    case WN_EXPOSE:
      if (w->os) {
        // Paint from the backing image: pixels, so no scaling here.
        Cell* img = view_backing(w);
        if (img->type == T_IMAGE) {
          // The height is derived from the pixel count. Example: a 100-wide image with 5000 pixels
          // is 50 high, and news at x -10 with width 30 clips to columns 0 to 20.
          int iw = (int)image_info(img)->width, ih = (int)(iw ? image_pixel_count(img) / (uint32_t)iw : 0);
          int x1 = n.x < 0 ? 0 : n.x, y1 = n.y < 0 ? 0 : n.y;
          int x2 = n.x + n.width > iw ? iw : n.x + n.width, y2 = n.y + n.height > ih ? ih : n.y + n.height;
          if (x2 > x1 && y2 > y1)
            view_backend()->put_pixels(w->os, image_pixels(img) + (size_t)y1 * iw + x1, iw, x1, y1, x2 - x1,
                                       y2 - y1);
        }
      }
      return;
    case WN_FOCUS_IN:
      w->flags |= WIN_ACTIVE;
      queue(EVT_ACTIVE, 0, 0, 0, 0, n.mods);
      return;
    case WN_FOCUS_OUT:
      w->flags &= ~WIN_ACTIVE;
      // Losing focus during a press queues the matching release and ends the capture. Otherwise it
      // queues a move to 32767x32767, which lies outside any window smaller than that.
      if (w->capture == 2 || w->capture == 3) {
        queue(w->capture == 2 ? EVT_UP : EVT_ALT_UP, 0, 0, n.x, n.y, n.mods);
        w->capture = 0;
      } else {
        queue_gui_event(slot, 1, 1, EVT_MOVE, 0, 0, 32767, 32767, n.mods, n.time);
      }
      queue(EVT_INACTIVE, 0, 0, 0, 0, n.mods);
      return;
    case WN_SIZE:
      w->client_w = n.width;
      w->client_h = n.height;
      queue(EVT_RESIZE, 0, 0, n.x, n.y, n.mods);
      return;
    case WN_MOVE:
      // Moves with either coordinate at or below -31000 are dropped.
      if (n.x > -31000 && n.y > -31000) queue_gui_event(slot, 1, 1, EVT_OFFSET, 0, 0, n.x, n.y, n.mods, n.time);
      return;
    case WN_MINIMIZE:
      queue(EVT_MINIMIZE, 0, 0, n.x, n.y, n.mods);
      return;
    case WN_MAXIMIZE:
      queue(EVT_MAXIMIZE, 0, 0, n.x, n.y, n.mods);
      return;
    case WN_CLOSE:
      if (w->flags & WIN_ALIVE) queue(EVT_CLOSE, 0, 0, n.x, n.y, n.mods);
      return;
    default:
      break;
  }
  if (!active) return;
  switch (n.kind) {
    case WN_KEY:
      // The backend has already turned a typed 127 into 8 (the delete key
      // is 127 itself).
      queue(EVT_KEY, n.chr, n.key, n.x, n.y, n.mods);
      return;
    case WN_MOTION:
    case WN_LEAVE:
      queue(EVT_MOVE, 0, 0, n.x, n.y, n.mods);
      return;
    case WN_BUTTON_DOWN:
      // One button at a time: a press during a capture is ignored. Button 3 is the alternate
      // button, and any other button captures as the primary.
      if (w->capture) return;
      w->capture = n.button == 3 ? 3 : 2;
      queue(n.button == 3 ? EVT_ALT_DOWN : EVT_DOWN, 0, 0, n.x, n.y, n.mods);
      return;
    case WN_BUTTON_UP:
      // A release must match the capture. Only button 1 ends a primary capture.
      if (n.button == 1 && w->capture == 2) {
        w->capture = 0;
        queue(EVT_UP, 0, 0, n.x, n.y, n.mods);
      } else if (n.button == 3 && w->capture == 3) {
        w->capture = 0;
        queue(EVT_ALT_UP, 0, 0, n.x, n.y, n.mods);
      }
      return;
    case WN_WHEEL: {
      // The delta is negated and accumulated, and nothing is queued until the total reaches 120 in
      // either direction. The remainder keeps its sign: a total of -250 gives -2 notches and
      // leaves -10.
      w->wheel_total -= n.wheel;
      if (w->wheel_total < 120 && w->wheel_total > -120) return;
      int notches = w->wheel_total / 120;
      w->wheel_total %= 120;
      const int lines = 3;
      // A turn away from the user arrives as a positive delta and gives a
      // negative amount.
      if (n.mods & EVM_CONTROL) {
        queue(EVT_SCROLL_PAGE, 0, 0, 0, notches, n.mods);
      } else {
        // Shift scrolls one line per notch, and plain turns scroll three. Example: two deltas of
        // +60 give a total of -120, one notch of -1, and a line scroll of -3.
        queue(EVT_SCROLL_LINE, 0, 0, 0, (n.mods & EVM_SHIFT) ? notches : notches * lines, n.mods);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace gfx
