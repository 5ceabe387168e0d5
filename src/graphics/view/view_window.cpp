// The window list, window records, and the show and hide natives.
//
// The list has 256 slots; a window's slot number names it in events.  Each
// window is a ViewWindow here (flags, sizes, scale factors, its regions and
// the backend's window) and, in the same slot of a rooted block, a block
// of the values it holds, so the collector sees them:
//   0 window face, 1 shown faces (every face registered for the window),
//   2 backing image, 3 `parent` option, 4 `min-size` option.
// The root block also holds the engaged and over faces with their path
// lists, which the event dispatch reads and a closing window clears.
//
// Windows are opened through the X11 backend when a display can be
// reached, else through the null backend (windows that exist only as
// records), so that faces can be shown and drawn with no display at all.
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstring>
#include <unordered_set>

#include "boot_args.h"
#include "boot_consts.h"
#include "comp_view.h"
#include "boot_images.h"
#include "graphics/effects/effects.h"
#include "graphics/faces.h"
#include "graphics/view/view_internal.h"
#include "platform/oswait.h"
#include "ports/event_port.h"
#include "ports/security.h"
#include "ports/subsystem.h"
#include "kernel/core.h"

namespace gfx {

ViewSyms vsym;

namespace {

bool vsym_made = false;

enum { WV_FACE, WV_SHOWN, WV_BACKING, WV_PARENT, WV_MIN_SIZE, WV_CELLS };

RootSlot holder_slot{"block: the view's holder block"};
RootSlot* const view_roots[] = {&holder_slot, nullptr};
// The holder block is the rooted block that keeps every value the window system holds, so the
// collector can reach them; root_cell reads it from holder_slot.
Cell* view_root() { return root_cell(holder_slot); }  // root cell: the holder block
// Each window's record sits at its slot index, and the same index holds its value block in the
// ROOT_WINDOWS list. A null entry is a free slot, which view_make_window_record may reuse.
ViewWindow* windows[MAX_WINDOWS];
// The backend is chosen on first use by view_backend and then kept for the rest of the run.
const WindowBackend* backend = nullptr;

}  // namespace

// Returns cell n of the holder block, where n is one of the ROOT_ indices. It has something to
// index only after N_init_view_system has pinned the block, which is what view_started tests.
Cell* root_at(int n) { return BLK_AT(VAL_SERIES(view_root()), (uint32_t)n); }
bool view_started() { return root_filled(holder_slot); }

namespace {
// Returns the head of the value block stored at this window's slot in the ROOT_WINDOWS list, so
// its cells are indexed by the WV_ enum. This is valid only from the moment
// view_make_window_record stores the block until view_remove_window_record sets the slot to none.
Cell* window_values(ViewWindow* w) {
  Cell* list = root_at(ROOT_WINDOWS);
  return BLK_HEAD(VAL_SERIES(BLK_AT(VAL_SERIES(list), (uint32_t)w->slot)));
}

// Raises ERR_MESSAGE with one of the boot texts listed below as its argument, and never returns.
// The argument is a local copy of the text cell with its lflags cleared, not the boot cell itself.
[[noreturn]] void report(int text) {
  Cell t = *boot_text_cell(text);
  t.lflags = 0;
  raise_error_arg(ERR_MESSAGE, &t);
}
enum {
  TXT_BAD_SCREEN_FACE = BT_ERROR_BAD_FACE_IN_SCREEN_PANE,
  TXT_PANE_NOT_BLOCK = BT_ERROR_MAIN_FACE_PANE_NOT_A_BLOCK,
  TXT_TOO_MANY = BT_ERROR_TOO_MANY_WINDOWS_OPEN,
  TXT_BAD_OPTION = BT_ERROR_BAD_OPTION_VALUE,
  TXT_BAD_PARENT_OPTION = BT_ERROR_BAD_PARENT_OPTION,
  TXT_BAD_PARENT_VALUE = BT_ERROR_BAD_PARENT_VALUE,
  TXT_BAD_MIN_SIZE = BT_ERROR_BAD_MIN_SIZE_OPTION,
};

// Any native that touches the rooted blocks calls this first, because root_at has nothing to index
// until the holder block exists.
void require_view() {
  if (!view_started()) raise_error(ERR_FACE_ERROR);
}

// Faces are compared by context handle, so two object cells match whenever they name the same
// context.
bool same_face(const Cell* v, CtxH f) { return v->type == T_OBJECT && VAL_CTX(v) == f; }

// Scans the window's shown list one entry at a time. The result is false while the shown cell is
// not yet a block, which is the case during view_make_window_record until its last step.
bool shown_list_holds(ViewWindow* w, CtxH f) {
  Cell* shown = window_values(w) + WV_SHOWN;
  if (shown->type != T_BLOCK) return false;
  for (Cell *at = VAL_BLK(shown), *end = BLK_TAIL(VAL_SERIES(shown)); at < end; at++)
    if (same_face(at, f)) return true;
  return false;
}

}  // namespace

// Follows the path system, then view, then screen-face, and returns nullptr if system or view is
// not an object. The cell it returns may be of any type, so callers still check it, for example
// with get_face.
Cell* screen_face() {
  Cell* sys = get_global_value(vsym.system);
  if (!sys || sys->type != T_OBJECT) return nullptr;
  Cell* view = view_field(sys, vsym.view);
  if (!view || view->type != T_OBJECT) return nullptr;
  return view_field(view, vsym.screen_face);
}

// ---- faces ---------------------------------------------------------------------------

void view_init_symbols() {
  // Makes the call idempotent: the render hook and the init native both call it, and vsym_made is
  // carried in the booted image along with vsym.
  if (vsym_made) return;
  vsym_made = true;
  auto s = [](const char* name) { return canonical_word(name); };
  // ViewSyms is filled by position, so the order of these words must match the order of its
  // fields.
  vsym = ViewSyms{s("pane"), s("draw"), s("show"), s("hide"), s("offset"), s("text"), s("activate"),
                  s("maximize"), s("minimize"), s("restore"), s("resize"), s("no-title"), s("no-border"),
                  s("all-over"), s("activate-on-show"), s("parent"), s("min-size"), s("redraw"), s("color"),
                  s("image"), s("effect"), s("size"), s("bevel"), s("ibevel"), s("bezel"), s("ibezel"),
                  s("nubs"), s("system"), s("view"), s("screen-face"), s("script"), s("title")};
}

// Finds a field by canonical symbol. It gives nullptr when obj is not an object or has no such
// field.
Cell* view_field(const Cell* obj, Sym canon) {
  if (obj->type != T_OBJECT) return nullptr;
  int i = find_canon_index(VAL_CTX(obj), canon);
  return i < 0 ? nullptr : CTX_VALUE(VAL_CTX(obj), (uint32_t)i);
}

// Accepts a face value or a word bound to one; an unbound word or a word with no value gives 0.
// The test is only structural: an object with at least FACE_SLOTS fields, whose FACE_PANE key is
// the word pane, and whose offset and size are pairs. A result of 0 means the value is not a face.
CtxH get_face(const Cell* v) {
  Cell obj;
  if (is_word_kind(v->type)) {
    if (!word_is_bound(v)) return 0;
    Cell* got = get_word_value_unset_ok(v);
    if (!got) return 0;
    obj = *got;
  } else {
    obj = *v;
  }
  if (obj.type != T_OBJECT) return 0;
  CtxH c = VAL_CTX(&obj);
  if (CTX_LEN(c) < FACE_SLOTS) return 0;
  Cell* key = CTX_KEY(c, FACE_PANE);
  if (!is_word_kind(key->type) || VAL_KEY_CANON(key) != vsym.pane) return 0;
  if (face_field(c, FACE_OFFSET)->type != T_PAIR || face_field(c, FACE_SIZE)->type != T_PAIR) return 0;
  return c;
}

// Gives 0 when the parent field is not an object, which is the case for a window face:
// view_add_face_to_window is passed none as its parent.
CtxH face_parent(CtxH f) {
  Cell* p = face_field(f, FACE_PARENT);
  return p->type == T_OBJECT ? VAL_CTX(p) : 0;
}

// Calls the pane function with the face and the integer n. The result is saved so the collector
// keeps it alive while the caller uses it, up to the caller's own save mark.
Cell* call_pane_function(const Cell* pane, const Cell* face, int n) {
  Cell num;
  set_integer(&num, n);
  Cell* r = invoke_function(pane, face, &num, nullptr);
  save_value(r);
  return r;
}

// ---- the window list -----------------------------------------------------------------

const WindowBackend* view_backend() {
  // The X11 backend is tried first. If it returns nullptr, meaning no display answered, the null
  // backend is used instead, and faces can still be shown and drawn into their backing images.
  if (!backend) {
    backend = window_backend_x11();
    if (!backend) backend = window_backend_null();
  }
  return backend;
}

Cell* view_backing(ViewWindow* w) { return window_values(w) + WV_BACKING; }
// Gives nullptr both for an out-of-range slot and for a free one, so callers can use it to check
// whether a record they hold is still current.
ViewWindow* view_window_at(int slot) { return slot >= 0 && slot < MAX_WINDOWS ? windows[slot] : nullptr; }

CtxH view_window_face(ViewWindow* w) {
  Cell* f = window_values(w) + WV_FACE;
  return f->type == T_OBJECT ? VAL_CTX(f) : 0;
}

// A face belongs to a window if it is that window's face or is registered in its shown list. When
// several windows match, the lowest slot wins. Before the view has started, every face gives
// nullptr.
ViewWindow* view_window_of_face(CtxH f) {
  if (!view_started()) return nullptr;
  for (ViewWindow* w : windows)
    if (w && (view_window_face(w) == f || shown_list_holds(w, f))) return w;
  return nullptr;
}

// Gives the lowest slot marked WIN_ACTIVE. open_windows clears this flag on every other window
// when it opens one, so normally there is at most one.
static ViewWindow* active_window() {
  for (ViewWindow* w : windows)
    if (w && (w->flags & WIN_ACTIVE)) return w;
  return nullptr;
}

// A face size that is not a pair defaults to 640x400 and is written back to the face. Negative
// sizes are clamped to 0 for the record only, after the write-back. The span defaults to the size
// and snaps to it if it is smaller on either axis. The scale is span over size, or 1 when the size
// is zero. For example, size 320x200 with span 640x400 gives sx = sy = 2, while span 640x100 snaps
// to 320x200 and gives a scale of 1.
void size_backing_store(ViewWindow* w, CtxH f) {
  Cell* size = face_field(f, FACE_SIZE);
  int32_t sw = 640, sh = 400;
  if (size->type == T_PAIR) sw = VAL_PAIR_X(size), sh = VAL_PAIR_Y(size);
  set_pair(face_field(f, FACE_SIZE), sw, sh);
  if (sw < 0) sw = 0;
  if (sh < 0) sh = 0;
  Cell* span = face_field(f, FACE_SPAN);
  int32_t pw = sw, ph = sh;
  if (span->type == T_PAIR) pw = VAL_PAIR_X(span), ph = VAL_PAIR_Y(span);
  if (pw < sw || ph < sh) pw = sw, ph = sh;
  w->win_w = sw;
  w->win_h = sh;
  w->span_w = pw;
  w->span_h = ph;
  w->sx = sw ? (double)pw / sw : 1;
  w->sy = sh ? (double)ph / sh : 1;
  // The new image is held by the save mark until it is stored in the rooted value block. The image
  // is sized to the window, but the clip covers the whole span.
  SaveMark keep;
  Cell img;
  new_image(nullptr, sw, sh, &img);
  *(window_values(w) + WV_BACKING) = img;
  view_set_clip(w, nullptr, 0, 0, pw, ph);
}

// Takes the lowest free slot, raising the too-many-windows error when all MAX_WINDOWS slots are in
// use. The value block is filled with none, has the face stored in it, and is rooted in
// ROOT_WINDOWS before the record is created, so window_values works for every step that follows.
ViewWindow* view_make_window_record(const Cell* face) {
  require_view();
  CtxH f = get_face(face);
  int slot = 0;
  while (slot < MAX_WINDOWS && windows[slot]) slot++;
  if (slot == MAX_WINDOWS) report(TXT_TOO_MANY);
  SaveMark keep;
  SerH vals = make_block(nullptr, WV_CELLS);
  save_series(vals);
  for (int i = 0; i < WV_CELLS; i++) set_none(append_value(vals));
  set_cell(BLK_AT(vals, WV_FACE), T_OBJECT, f);
  set_series(BLK_AT(VAL_SERIES(root_at(ROOT_WINDOWS)), (uint32_t)slot), T_BLOCK, vals);
  ViewWindow* w = new ViewWindow{};
  w->slot = slot;
  w->clip = region_new();
  w->damage = region_new();
  windows[slot] = w;

  // Options: a word, or the items of a block.
  struct Undo {
    ViewWindow* w;
    bool keep = false;
    ~Undo() {
      if (!keep) view_remove_window_record(w);
    }
  } undo{w};
  Cell opts = *face_field(f, FACE_OPTIONS);
  save_value(&opts);
  const Cell *at = nullptr, *end = nullptr;
  if (is_word_kind(opts.type)) {
    at = &opts, end = &opts + 1;
  } else if (opts.type == T_BLOCK) {
    at = VAL_BLK(&opts), end = BLK_TAIL(VAL_SERIES(&opts));
  }
  // The option words resize, no-title, no-border, all-over and activate-on-show each set a flag.
  // parent and min-size take the next item as their value. Any other item raises an error. For
  // example, [resize parent none] sets WIN_RESIZE and stores logic true as the parent.
  for (; at && at < end; at++) {
    if (!is_word_kind(at->type)) report(TXT_BAD_OPTION);
    Sym s = VAL_CANON(at);
    if (s == vsym.resize) {
      w->flags |= WIN_RESIZE;
    } else if (s == vsym.no_title) {
      w->flags |= WIN_NO_TITLE;
    } else if (s == vsym.no_border) {
      w->flags |= WIN_NO_BORDER;
    } else if (s == vsym.all_over) {
      w->flags |= WIN_ALL_OVER;
    } else if (s == vsym.activate_on_show) {
      w->flags |= WIN_ACTIVATE_ON_SHOW;
    } else if (s == vsym.parent) {
      // An object is kept as the parent face. none, or the word none, is stored as logic true,
      // which open_windows reads as "owned by the active window".
      if (++at >= end) report(TXT_BAD_PARENT_OPTION);
      Cell* p = window_values(w) + WV_PARENT;
      if (at->type == T_OBJECT) {
        *p = *at;
      } else if (at->type == T_NONE || (at->type == T_WORD && VAL_CANON(at) == canonical_word("none"))) {
        set_logic(p, true);
      } else {
        report(TXT_BAD_PARENT_VALUE);
      }
    } else if (s == vsym.min_size) {
      if (++at >= end || at->type != T_PAIR) report(TXT_BAD_MIN_SIZE);
      *(window_values(w) + WV_MIN_SIZE) = *at;
    } else {
      report(TXT_BAD_OPTION);
    }
  }
  // The offset defaults to 20x20. It is written to both offset and old-offset, so the first show
  // sees no movement to scroll.
  Cell* off = face_field(f, FACE_OFFSET);
  int32_t ox = 20, oy = 20;
  if (off->type == T_PAIR) ox = VAL_PAIR_X(off), oy = VAL_PAIR_Y(off);
  w->screen_x = ox;
  w->screen_y = oy;
  set_pair(face_field(f, FACE_OFFSET), ox, oy);
  set_pair(face_field(f, FACE_OLD_OFFSET), ox, oy);
  size_backing_store(w, f);
  // The shown block is made last. Until this point shown_list_holds finds nothing for this window.
  set_series(window_values(w) + WV_SHOWN, T_BLOCK, make_block(nullptr, 8));
  undo.keep = true;
  return w;
}

static void drop_window_timers(ViewWindow* w);

void view_remove_window_record(ViewWindow* w) {
  // Ignores a null record, or one whose slot now holds a different record, so it is harmless to
  // call twice.
  if (!w || windows[w->slot] != w) return;
  // This must run before the slot is set to none: drop_window_timers finds the window's faces
  // through view_window_of_face, which reads this window's value block.
  drop_window_timers(w);
  set_none(BLK_AT(VAL_SERIES(root_at(ROOT_WINDOWS)), (uint32_t)w->slot));
  windows[w->slot] = nullptr;
  region_free(w->clip);
  region_free(w->damage);
  delete w;
}

// The faces registered in any window while a tree is being registered, so
// that a face met twice is found without walking every list per face.
static std::unordered_set<CtxH>* registering = nullptr;

// Every face a pane function yields is registered, so that each is drawn
// and placed inside this face, not only the first.
static void add_face_tree(ViewWindow* w, CtxH f, const Cell* parent) {
  // Before anything else is registered, a face that is already in the set raises ERR_FACE_REUSED,
  // with the face's text as the argument. The face is then appended to the shown list, has its
  // rate timer set and its parent field written, and the same is done for each face its pane
  // yields, depth first. check_c_stack guards deep trees.
  check_c_stack();
  SaveMark keep;
  Cell self;
  set_cell(&self, T_OBJECT, f);
  save_value(&self);
  if (!registering->insert(f).second) {
    Cell text = *face_field(f, FACE_TEXT);
    raise_error_arg(ERR_FACE_REUSED, &text);
  }
  Cell* shown = window_values(w) + WV_SHOWN;
  *append_value(VAL_SERIES(shown)) = self;
  view_set_face_timer(w, f, true);
  *face_field(f, FACE_PARENT) = *parent;
  each_pane_face_once(&self, [&](const Cell*, CtxH c) { add_face_tree(w, c, &self); });
}

void view_add_face_to_window(ViewWindow* w, const Cell* face, const Cell* parent) {
  CtxH f = get_face(face);
  if (!f) return;
  // A nested call made while a tree is being registered joins that registration and its taken set.
  if (registering) {
    add_face_tree(w, f, parent);
    return;
  }
  // The window face's registration starts its window's list afresh; every
  // face already shown by a window counts as taken.
  if (parent->type == T_NONE) {
    Cell* shown = window_values(w) + WV_SHOWN;
    if (shown->type == T_BLOCK) clear_series(VAL_SERIES(shown));
  }
  std::unordered_set<CtxH> taken;
  for (ViewWindow* o : windows) {
    if (!o) continue;
    Cell* shown = window_values(o) + WV_SHOWN;
    if (shown->type != T_BLOCK) continue;
    for (Cell *at = VAL_BLK(shown), *end = BLK_TAIL(VAL_SERIES(shown)); at < end; at++)
      if (at->type == T_OBJECT) taken.insert(VAL_CTX(at));
  }
  // registering is reset when the scope ends, so a later call starts a fresh registration.
  struct Scope {
    explicit Scope(std::unordered_set<CtxH>* s) { registering = s; }
    ~Scope() { registering = nullptr; }
  } scope(&taken);
  add_face_tree(w, f, parent);
}

// ---- focus -----------------------------------------------------------------------------

static void release_face_focus(const Cell* face) {
  CtxH f = get_face(face);
  if (!f) return;
  // If neither the engaged nor the over holder holds an object, there is nothing to clear, and the
  // walk down the tree also stops here.
  if (root_at(ROOT_ENGAGED)->type != T_OBJECT && root_at(ROOT_OVER)->type != T_OBJECT) return;
  // For each holder that holds this face, the holder is set to none and its matching path list is
  // emptied. The same is then done for every face in the face's pane.
  const int holders[2][2] = {{ROOT_ENGAGED, ROOT_ENGAGED_PATH}, {ROOT_OVER, ROOT_OVER_PATH}};
  for (const auto& h : holders)
    if (same_face(root_at(h[0]), f)) {
      set_none(root_at(h[0]));
      clear_series(VAL_SERIES(root_at(h[1])));
    }
  check_c_stack();
  each_pane_face_once(face, [](const Cell* item, CtxH) { release_face_focus(item); });
}

// ---- rate timers ------------------------------------------------------------------------
// The rate list holds pairs: a face, then (tick of its last time event,
// interval in ms).  Each window with rate faces runs a 20 ms tick; one
// timerfd in the OS wait serves them all, queueing a time event for each
// window whose timer is on.

namespace {

// One timerfd is shared by every window that has WIN_TIMER set. It is -1 while no window has a
// timer, or if timerfd_create has failed.
int timer_fd = -1;
uint32_t next_timer_id = 1;

// An integer rate n above 0 gives an interval of 1000/n ms, so 30 gives 33. An integer rate of 0
// or below gives 1 ms. A time rate is converted to ms and clamped to the range 1 to INT32_MAX, so
// 0:00:00.5 gives 500. Any other type is reported through valid as false.
int32_t rate_interval(const Cell* rate, bool* valid) {
  *valid = true;
  if (rate->type == T_INTEGER) return VAL_INT(rate) > 0 ? 1000 / VAL_INT(rate) : 1;
  if (rate->type == T_TIME) {
    int64_t ms = (int64_t)VAL_TIME_SECS(rate) * 1000 + VAL_TIME_NANO(rate) / 1000000;
    return ms < 1 ? 1 : ms > INT32_MAX ? INT32_MAX : (int32_t)ms;
  }
  *valid = false;
  return 0;
}

// Entries come in pairs, so the scan steps by two and only looks at faces. It gives the index of
// the face's cell, or -1 if the face has no entry.
int rate_entry(CtxH f) {
  Cell* rates = root_at(ROOT_RATES);
  for (uint32_t i = 0; i + 1 < VAL_TAIL(rates); i += 2)
    if (same_face(BLK_AT(VAL_SERIES(rates), i), f)) return (int)i;
  return -1;
}

// Drains the nonblocking fd until read fails, then queues a single time event for each alive
// window whose timer is on, however many ticks have passed. The event carries the current wait
// tick.
void on_timer_ready(int fd, short, void*) {
  uint64_t ticks;
  while (read(fd, &ticks, sizeof ticks) > 0) {
  }
  for (ViewWindow* w : windows)
    if (w && (w->flags & WIN_TIMER) && (w->flags & WIN_ALIVE))
      queue_gui_event(w->slot, 1, 1, EVT_TIME, 0, 0, 0, 0, 0, (uint32_t)wait_tick_ms());
}

void set_window_timer(ViewWindow* w, bool on) {
  // Does nothing when the flag already has the requested state. Each switch on gives the window a
  // new timer_id.
  if (on == ((w->flags & WIN_TIMER) != 0)) return;
  if (on) {
    w->flags |= WIN_TIMER;
    w->timer_id = next_timer_id++;
    if (timer_fd < 0) {
      timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
      // If the fd cannot be made, WIN_TIMER stays set but no ticks arrive.
      if (timer_fd < 0) return;
      itimerspec its{};
      // The first expiry and the interval are both 20 ms.
      its.it_interval.tv_nsec = its.it_value.tv_nsec = 20 * 1000000;
      timerfd_settime(timer_fd, 0, &its, nullptr);
      add_wait_fd(timer_fd, POLLIN, on_timer_ready, nullptr);
    }
  } else {
    w->flags &= ~WIN_TIMER;
    bool any = false;
    // The shared fd is closed only when no window still has WIN_TIMER set.
    for (ViewWindow* o : windows) any = any || (o && (o->flags & WIN_TIMER));
    if (!any && timer_fd >= 0) {
      remove_wait_fd(timer_fd);
      close(timer_fd);
      timer_fd = -1;
    }
  }
}

// Removes the face and timing pair at index at. w may be null. The window's timer stops once its
// count of rate entries drops to zero.
void drop_entry(ViewWindow* w, int at) {
  remove_series(VAL_SERIES(root_at(ROOT_RATES)), (uint32_t)at, 2);
  if (w && w->rate_count > 0 && --w->rate_count == 0) set_window_timer(w, false);
}

}  // namespace

// Every rate entry of the window's faces goes, and its timer stops.
static void drop_window_timers(ViewWindow* w) {
  // i is not advanced after a removal, because the next pair has shifted down into index i.
  for (uint32_t i = 0; i + 1 < VAL_TAIL(root_at(ROOT_RATES));) {
    Cell* e = BLK_AT(VAL_SERIES(root_at(ROOT_RATES)), i);
    if (e->type == T_OBJECT && view_window_of_face(VAL_CTX(e)) == w) {
      remove_series(VAL_SERIES(root_at(ROOT_RATES)), i, 2);
    } else {
      i += 2;
    }
  }
  w->rate_count = 0;
  set_window_timer(w, false);
}

// When force is false, or the face's rate is not valid, any existing entry is dropped and nothing
// else happens. A new entry records the current tick and the interval, and adds one to the
// window's count. An existing entry keeps its last tick and only has its interval replaced.
void view_set_face_timer(ViewWindow* w, CtxH f, bool force) {
  int at = rate_entry(f);
  if (!force) {
    if (at >= 0) drop_entry(w, at);
    return;
  }
  bool valid;
  int32_t ms = rate_interval(face_field(f, FACE_RATE), &valid);
  if (!valid) {
    if (at >= 0) drop_entry(w, at);
    return;
  }
  if (at < 0) {
    SerH rates = VAL_SERIES(root_at(ROOT_RATES));
    set_cell(append_value(rates), T_OBJECT, f);
    set_pair(append_value(rates), (int32_t)wait_tick_ms(), ms);
    w->rate_count++;
  } else {
    Cell* timing = BLK_AT(VAL_SERIES(root_at(ROOT_RATES)), (uint32_t)at + 1);
    set_pair(timing, VAL_PAIR_X(timing), ms);
  }
  set_window_timer(w, true);
}

void view_drop_face_timers(ViewWindow* w, const Cell* face) {
  CtxH f = get_face(face);
  if (!f) return;
  // The faces in the pane are dropped first, then the face itself. get_face stops the recursion at
  // anything that is not a face.
  check_c_stack();
  each_pane_face_once(face, [&](const Cell* item, CtxH) { view_drop_face_timers(w, item); });
  int at = rate_entry(f);
  if (at >= 0) drop_entry(w, at);
}

// ---- redraw notification ---------------------------------------------------------------

static bool notify_face_tree(CtxH f, Sym action, bool full) {
  // Bit 0 of FACE_FLAGS records that, on the last full walk, no face below this one reported a
  // redraw call. A walk that is not full skips such a subtree. A full walk sets or clears the bit
  // from what its children returned. The result is true if this face or any face below it reported
  // one.
  bool had = face_call_feel_redraw(f, action, 0, 0);
  Cell* flags = face_field(f, FACE_FLAGS);
  if (!full && flags->type == T_INTEGER && (VAL_INT(flags) & 1)) return had;
  check_c_stack();
  SaveMark keep;
  Cell self;
  set_cell(&self, T_OBJECT, f);
  save_value(&self);
  bool below = false;
  each_pane_face_once(&self, [&](const Cell*, CtxH c) { below = notify_face_tree(c, action, full) || below; });
  if (full) {
    flags = face_field(f, FACE_FLAGS);
    int32_t v = flags->type == T_INTEGER ? VAL_INT(flags) : 0;
    set_integer(flags, below ? (v & ~1) : (v | 1));
  }
  return had || below;
}

// ---- opening and closing ------------------------------------------------------------------

static Cell title_of(ViewWindow* w, CtxH f) {
  // Gives none for a no-title window. Otherwise the title is a fixed prefix followed by the face
  // text, or by system/script/title when the face text is not a string. For example, text "Edit"
  // gives the prefix followed by "Edit".
  Cell out;
  set_none(&out);
  if (w->flags & WIN_NO_TITLE) return out;
  std::string t = "Tovra - ";
  Cell* text = face_field(f, FACE_TEXT);
  Cell* sys = get_global_value(vsym.system);
  Cell* script = sys ? view_field(sys, vsym.script) : nullptr;
  Cell* stitle = script ? view_field(script, vsym.title) : nullptr;
  const Cell* src = text->type == T_STRING ? text : stitle && stitle->type == T_STRING ? stitle : nullptr;
  if (src) t.append((const char*)VAL_BIN(src), count_remaining_units(src));
  init_string_value(&out, t.data(), (uint32_t)t.size());
  return out;
}

void close_window(const Cell* screen, ViewWindow* w) {
  CtxH f = view_window_face(w);
  // The backend window is destroyed first. The face is then removed from the screen pane,
  // searching from the pane's index, and only its first occurrence goes.
  if (w->os) view_backend()->destroy(w->os);
  w->os = nullptr;
  Cell pane = *view_field(screen, vsym.pane);
  if (pane.type == T_BLOCK)
    for (uint32_t i = VAL_INDEX(&pane); i < VAL_TAIL(&pane); i++)
      if (same_face(BLK_AT(VAL_SERIES(&pane), i), f)) {
        remove_series(VAL_SERIES(&pane), i, 1);
        break;
      }
  view_remove_window_record(w);
  // Engaged, over and their path lists are cleared whichever window they belonged to.
  set_none(root_at(ROOT_ENGAGED));
  set_none(root_at(ROOT_OVER));
  clear_series(VAL_SERIES(root_at(ROOT_ENGAGED_PATH)));
  clear_series(VAL_SERIES(root_at(ROOT_OVER_PATH)));
}

static ViewWindow* show_face(const Cell* v, bool light);

static void open_windows(const Cell* screen) {
  SaveMark keep;
  // Every pane item from the pane's index onward must be a face before anything changes, or an
  // error is raised. Windows whose face is no longer in the pane are then closed.
  Cell pane = *view_field(screen, vsym.pane);
  save_value(&pane);
  if (pane.type != T_BLOCK) report(TXT_PANE_NOT_BLOCK);
  for (uint32_t i = VAL_INDEX(&pane); i < VAL_TAIL(&pane); i++)
    if (!get_face(BLK_AT(VAL_SERIES(&pane), i))) report(TXT_BAD_SCREEN_FACE);
  for (ViewWindow* w : windows) {
    if (!w) continue;
    CtxH f = view_window_face(w);
    bool still = false;
    for (uint32_t i = VAL_INDEX(&pane); i < VAL_TAIL(&pane) && !still; i++)
      still = same_face(BLK_AT(VAL_SERIES(&pane), i), f);
    if (!still) close_window(screen, w);
  }
  // This pass opens a window for each face in the pane that has no record yet.
  for (uint32_t i = 0; i < VAL_TAIL(&pane); i++) {
    Cell item = *BLK_AT(VAL_SERIES(&pane), i);
    CtxH f = get_face(&item);
    if (!f) continue;
    bool has = false;
    for (ViewWindow* w : windows) has = has || (w && view_window_face(w) == f);
    if (has) continue;
    ViewWindow* w = view_make_window_record(&item);
    Cell title = title_of(w, f);
    save_value(&title);
    Cell* parent = window_values(w) + WV_PARENT;
    ViewWindow* owner = nullptr;
    // A parent face makes the window owned by the window showing that face. Logic true, which
    // comes from parent none, means the active window owns it.
    if (parent->type == T_OBJECT) {
      if (CtxH pf = get_face(parent)) owner = view_window_of_face(pf);
    } else if (parent->type == T_LOGIC) {
      owner = active_window();
    }
    WindowCreate spec{};
    spec.x = w->screen_x;
    spec.y = w->screen_y;
    spec.width = w->win_w;
    spec.height = w->win_h;
    std::string t = title.type == T_STRING ? std::string((const char*)VAL_BIN(&title), count_remaining_units(&title)) : "";
    spec.title = title.type == T_STRING ? t.c_str() : nullptr;
    spec.owner = owner ? owner->os : nullptr;
    spec.resizable = w->flags & WIN_RESIZE;
    spec.no_title = w->flags & WIN_NO_TITLE;
    spec.no_border = w->flags & WIN_NO_BORDER;
    Cell* ms = window_values(w) + WV_MIN_SIZE;
    if (ms->type == T_PAIR) spec.min_width = VAL_PAIR_X(ms), spec.min_height = VAL_PAIR_Y(ms);
    spec.id = w->slot;
    spec.news = view_window_news;
    w->client_w = w->win_w;
    w->client_h = w->win_h;
    w->os = view_backend()->create(spec);
    // A window whose backend create failed keeps its record but not WIN_ALIVE, so show_face
    // ignores it.
    if (w->os) w->flags |= WIN_ALIVE | WIN_ACTIVE;
    for (ViewWindow* o : windows)
      if (o && o != w) o->flags &= ~WIN_ACTIVE;
    // The first size, move and focus news are queued before going on.
    view_backend()->pump();
    // light is false here, so the window's whole face tree is registered before the first refresh.
    show_face(&item, false);
    view_refresh_window(w);
  }
}

// ---- show and hide ---------------------------------------------------------------------------

static ViewWindow* show_face(const Cell* v, bool light) {
  CtxH f = get_face(v);
  if (!f) raise_error(ERR_FACE_ERROR);
  Cell* screen = screen_face();
  // Showing the screen face means opening and closing windows so they match its pane. There is no
  // single window to refresh, so the result is nullptr.
  if (screen && same_face(screen, f)) {
    open_windows(screen);
    return nullptr;
  }
  ViewWindow* w = view_window_of_face(f);
  if (!w || !(w->flags & WIN_ALIVE)) return nullptr;
  const WindowBackend* be = view_backend();
  bool is_window = view_window_face(w) == f;
  if (is_window) {
    // For a window face, a new size is not applied directly. The face size goes back to old-size
    // and the backend is asked to resize. A new offset is likewise sent as a move, and the face
    // offset is set back to the recorded screen position.
    Cell* size = face_field(f, FACE_SIZE);
    if (VAL_PAIR_X(size) != w->win_w || VAL_PAIR_Y(size) != w->win_h) {
      int32_t nw = VAL_PAIR_X(size), nh = VAL_PAIR_Y(size);
      *face_field(f, FACE_SIZE) = *face_field(f, FACE_OLD_SIZE);
      if (w->os) be->resize(w->os, nw, nh);
    }
    Cell* off = face_field(f, FACE_OFFSET);
    if (VAL_PAIR_X(off) != w->screen_x || VAL_PAIR_Y(off) != w->screen_y) {
      if (w->os) be->move(w->os, VAL_PAIR_X(off), VAL_PAIR_Y(off));
      set_pair(face_field(f, FACE_OFFSET), w->screen_x, w->screen_y);
    }
    if (!(w->flags & WIN_ACTIVE) && (w->flags & WIN_ACTIVATE_ON_SHOW) && w->os) be->set_state(w->os, WSTATE_RAISE);
  }
  view_set_face_timer(w, f, true);
  bool was_shown = face_shown(f);
  set_logic(face_field(f, FACE_SHOWQ), true);
  // The bits are offset 1, text 2, activate 4, maximize 8, minimize 16 and restore 32, so a
  // changes value of [offset text] gives 3. The field is cleared once it has been read.
  uint32_t changes = 0;
  {
    Cell ch = *face_field(f, FACE_CHANGES);
    const Cell *at = nullptr, *end = nullptr;
    if (ch.type == T_WORD) at = &ch, end = &ch + 1;
    else if (ch.type == T_BLOCK) at = BLK_HEAD(VAL_SERIES(&ch)), end = BLK_TAIL(VAL_SERIES(&ch));
    const Sym names[] = {vsym.offset, vsym.text, vsym.activate, vsym.maximize, vsym.minimize, vsym.restore};
    for (; at && at < end; at++) {
      if (!is_word_kind(at->type)) continue;
      for (int k = 0; k < 6; k++)
        if (VAL_CANON(at) == names[k]) changes |= 1u << k;
    }
    set_none(face_field(f, FACE_CHANGES));
  }
  // Offset, text and activate changes leave the tree as it is. Any other show re-registers the
  // whole window from its face, as long as the face has an object, block or function pane.
  if (changes & 0x7) light = true;
  Cell pane = *face_field(f, FACE_PANE);
  if (!light && (pane.type == T_OBJECT || pane.type == T_BLOCK || is_function_kind(pane.type))) {
    Cell wf, none;
    set_cell(&wf, T_OBJECT, view_window_face(w));
    set_none(&none);
    view_add_face_to_window(w, &wf, &none);
  }
  // Moving pixels needs pixels to move: an opaque face that was on view.
  if ((changes & 1) && (!face_is_opaque(f) || !was_shown)) changes &= ~1u;
  if ((changes & 2) && is_window && w->os) {
    SaveMark keep;
    Cell t = title_of(w, f);
    save_value(&t);
    std::string s = t.type == T_STRING ? std::string((const char*)VAL_BIN(&t), count_remaining_units(&t)) : "";
    be->set_title(w->os, s.c_str());
  }
  // An offset change scrolls the pixels that are on view both before and after the move. a is the
  // new visible region shifted back by (-dx, -dy) and cut to the old one, c is the same area at
  // its new place, and only the remaining pieces of the old and new regions are damaged. For
  // example, a move from 10x10 to 15x10 gives dx = 5 and dy = 0.
  if (changes & 1) {
    Cell* off = face_field(f, FACE_OFFSET);
    Cell* old = face_field(f, FACE_OLD_OFFSET);
    if (old->type != T_PAIR || (VAL_PAIR_X(old) == VAL_PAIR_X(off) && VAL_PAIR_Y(old) == VAL_PAIR_Y(off)))
      return w;
    int32_t dx = VAL_PAIR_X(off) - VAL_PAIR_X(old), dy = VAL_PAIR_Y(off) - VAL_PAIR_Y(old);
    Region* a = view_visible_region_of_face(w, f, true, true);
    Region* b = view_visible_region_of_face(w, f, true, false);
    Cell now = *off;
    *face_field(f, FACE_OFFSET) = *old;
    Region* c = view_visible_region_of_face(w, f, true, true);
    Region* d = view_visible_region_of_face(w, f, true, false);
    *face_field(f, FACE_OFFSET) = now;
    region_offset(a, -dx, -dy);
    region_intersect(a, c);
    region_copy(c, a);
    region_offset(c, dx, dy);
    if (!region_empty(a)) view_scroll_face(w, dx, dy, a);
    region_copy(a, b);
    region_subtract(a, c);
    region_subtract(d, b);
    region_union(w->damage, d);
    region_union(w->damage, a);
    *face_field(f, FACE_OLD_OFFSET) = *face_field(f, FACE_OFFSET);
    region_free(a);
    region_free(b);
    region_free(c);
    region_free(d);
  }
  // Unless the face was just scrolled or minimized, the tree is notified of show (a full walk
  // unless light) and the whole face is damaged.
  if (!(changes & 0x11)) {
    notify_face_tree(f, vsym.show, !light);
    view_damage_face(w, f);
  }
  if (w->os) {
    // The state requests go in this order: raise, minimize, restore, maximize.
    if (changes & 0x4) be->set_state(w->os, WSTATE_RAISE);
    if (changes & 0x10) be->set_state(w->os, WSTATE_MINIMIZE);
    if (changes & 0x20) be->set_state(w->os, WSTATE_RESTORE);
    if (changes & 0x8) be->set_state(w->os, WSTATE_MAXIMIZE);
  }
  return w;
}

static ViewWindow* hide_face(const Cell* v) {
  CtxH f = get_face(v);
  if (!f) raise_error(ERR_FACE_ERROR);
  ViewWindow* w = view_window_of_face(f);
  if (!w) return nullptr;
  Cell self0;
  set_cell(&self0, T_OBJECT, f);
  // The face's timers, and those of the faces below it, are dropped before the record is checked
  // for WIN_ALIVE or being the window face.
  view_drop_face_timers(w, &self0);
  if (!(w->flags & WIN_ALIVE)) return nullptr;
  // For a window face, hiding only asks the backend for the restore state, and gives no window to
  // refresh.
  if (view_window_face(w) == f) {
    if (w->os) view_backend()->set_state(w->os, WSTATE_RESTORE);
    return nullptr;
  }
  if (!face_shown(f)) return nullptr;
  Cell self;
  set_cell(&self, T_OBJECT, f);
  // Focus is released and the face damaged while it still counts as shown, and only then is show?
  // set to false and the tree notified with a full walk.
  release_face_focus(&self);
  view_damage_face(w, f);
  set_logic(face_field(f, FACE_SHOWQ), false);
  notify_face_tree(f, vsym.hide, true);
  return w;
}

// Shows or hides each face of a block (from its head) or one face,
// refreshing each window when the next face belongs to another.
static void show_or_hide(const Cell* arg, bool show) {
  require_view();
  SaveMark keep;
  Cell v = *arg;
  save_value(&v);
  if (v.type == T_OBJECT) {
    ViewWindow* w = show ? show_face(&v, false) : hide_face(&v);
    // The window is refreshed only if its record is still current, since a show can close windows.
    if (w && view_window_at(w->slot) == w) view_refresh_window(w);
    return;
  }
  ViewWindow* last = nullptr;
  // A window is refreshed when the next face that belongs to a window is in a different one, and
  // the last window is refreshed at the end. A face with no window does not reset last. For
  // example, with faces a1, a2 and b1, where the a faces are in window A and b1 in window B, A is
  // refreshed when b1 is shown, and B at the end.
  for (uint32_t i = 0; i < VAL_TAIL(&v); i++) {
    Cell item = *BLK_AT(VAL_SERIES(&v), i);
    ViewWindow* w = show ? show_face(&item, false) : hide_face(&item);
    if (last && w != last && view_window_at(last->slot) == last) view_refresh_window(last);
    if (w) last = w;
  }
  if (last && view_window_at(last->slot) == last) view_refresh_window(last);
}

}  // namespace gfx

using namespace gfx;

// ---- natives ---------------------------------------------------------------------------------

namespace {

// Called by the OS wait when the backend's event fd is readable; it lets the backend turn what it
// reads into window news.
void backend_ready(int, short, void*) { view_backend()->pump(); }

}  // namespace

// At boot: the symbols, the effect words and the rooted blocks, which the
// booted-heap image carries.  The window system is this run's (start).
Cell* N_init_view_system(Cell*, Pos*) {
  SaveMark keep;
  view_init_symbols();
  effect_init_keywords();
  // A holder block carried in by the booted image is kept as it is. A new one has ROOT_CELLS none
  // cells, is pinned in holder_slot, and then receives the window list of MAX_WINDOWS nones and
  // empty blocks for the path lists and the rates.
  if (!view_started()) {
    SerH blk = make_block(nullptr, ROOT_CELLS);
    save_series(blk);
    for (int i = 0; i < ROOT_CELLS; i++) set_none(append_value(blk));
    pin_block_in_root(holder_slot, blk);
    SerH list = make_block(nullptr, MAX_WINDOWS);
    set_series(root_at(ROOT_WINDOWS), T_BLOCK, list);
    for (int i = 0; i < MAX_WINDOWS; i++) set_none(append_value(list));
    for (int n : {ROOT_ENGAGED_PATH, ROOT_OVER_PATH, ROOT_HIT_PATH, ROOT_RATES})
      set_series(root_at(n), T_BLOCK, make_block(nullptr, 4));
  }
  set_unset(RESULT_CELL);
  return RESULT_CELL;
}

Cell* N_show(Cell* args, Pos*) {
  show_or_hide(&args[ARG_show::face], true);
  set_unset(RESULT_CELL);
  return RESULT_CELL;
}

Cell* N_hide(Cell* args, Pos*) {
  show_or_hide(&args[ARG_hide::face], false);
  set_unset(RESULT_CELL);
  return RESULT_CELL;
}

// ---- the subsystems ---------------------------------------------------------------------------

namespace {

// Returns false until the holder block exists, so faces cannot be rendered before the view is
// initialised.
bool render_face_image_hook(const Cell* face, Cell* out) {
  view_init_symbols();
  if (!view_started()) return false;
  return view_render_face_image(face, out);
}

// Returns the cell holding the window face for a slot, so event code can name the face. A bad
// slot, a free slot, or a view that has not started gives nullptr.
Cell* event_window_face_hook(uint32_t slot) {
  if (!view_started() || slot >= MAX_WINDOWS || !windows[slot]) return nullptr;
  return window_values(windows[slot]) + WV_FACE;
}

// Closes the shared timer fd, destroys each backend window and frees each record. The rooted value
// blocks are left as they are.
void view_close() {
  if (timer_fd >= 0) {
    remove_wait_fd(timer_fd);
    close(timer_fd);
    timer_fd = -1;
  }
  for (ViewWindow*& w : windows) {
    if (!w) continue;
    if (w->os) view_backend()->destroy(w->os);
    w->os = nullptr;
    region_free(w->clip);
    region_free(w->damage);
    delete w;
    w = nullptr;
  }
}

void handle_event_hook(const Cell* event) { view_handle_event(event); }

// Before the heap exists, in every process: the compositor's effect hooks.
void view_registration() { view_effects_register(); }

// The host's part: the window system this run reaches (X11 when the display
// answers, else the null backend), its events in the wait, and the screen's
// size in the screen face.
void view_start() {
  // Does nothing until the holder block exists. The backend's event fd joins the wait only when it
  // is not negative, and the screen face, if it is a face, has its size set to the size the
  // backend reports.
  if (!view_started()) return;
  const WindowBackend* be = view_backend();
  if (be->event_fd() >= 0) add_wait_fd(be->event_fd(), POLLIN, backend_ready, nullptr);
  int sw, sh;
  be->screen_size(&sw, &sh);
  if (Cell* scr = screen_face())
    if (CtxH sf = get_face(scr)) set_pair(face_field(sf, FACE_SIZE), sw, sh);
}

// The security requester takes over from the terminal when there is none.
const Hooks view_hooks = {
    .security_dialog = x11_security_dialog,
    .render_face_image = render_face_image_hook,
    .event_window_face = event_window_face_hook,
    .handle_event = handle_event_hook,
};

}  // namespace

// The view subsystem ties the registration, start and close steps to the root list, the hooks and
// the component.
const Subsystem view_subsystem = {.name = "view",
                                  .registration = view_registration,
                                  .start = view_start,
                                  .close = view_close,
                                  .roots = view_roots,
                                  .hooks = &view_hooks,
                                  .component = &comp_view_component};

// The symbols boot interns, for a start from the booted-heap image.
static const ImageSlot view_slots[] = {
    IMAGE_SLOT(gfx::vsym, IMAGE_BYTES),
    IMAGE_SLOT(gfx::vsym_made, IMAGE_BYTES),
};
// Both vsym and vsym_made are saved byte for byte, so a start from the image skips interning the
// words again.
static ImageSlotsRegistration view_slots_registration(view_slots);
