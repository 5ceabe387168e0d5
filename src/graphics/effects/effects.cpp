// The face effect pipeline: the effect table, argument reading, the life of
// the working image, and the final composition into the backing image.
//
// One table row per effect word: the word, its argument rule (one letter
// per argument, "!" after a required one), named flags saying which images
// the pipeline prepares before the effect runs, and its routine, which
// reads the arguments and calls the pixel operation (effect_ops.h).  A small
// hash table of row numbers keyed by canonical symbol finds a word's row;
// it is plain bytes, so the booted-heap image carries it once boot built it.
// The routines sit below in the order of effect_ops.h (geometry, drawn,
// filters, colour), each beside the pixel code it calls; this file turns
// cells into pixel buffers and back.
//
// The working image lives in a root cell and each new result image in a
// second one, so the collector keeps both while argument words are
// evaluated or `draw` runs script code.  A nested run (an effect that draws
// a face) saves the outer two values and puts them back when it ends.
// Because allocation may run the collector, pixel pointers (Px) are taken
// after the last allocation of each step and never kept across one.
#include "graphics/effects/effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/colour.h"
#include "graphics/effects/effect_ops.h"
#include "kernel/core.h"

void draw_run_guarded(Cell* image, int64_t face_colour, const Cell* block);

using fx::Px;

RootSlot effects_work_slot{"image: the effect pipeline's work image"};
RootSlot effects_result_slot{"image: the effect pipeline's result"};

namespace {

// ---- the table -----------------------------------------------------------------------

enum : uint32_t {
  EF_FILL = 0x01,         // no working image: make one filled with the face colour
  EF_KEY = 0x02,          // apply a pending key first
  EF_IN_PLACE = 0x04,     // changes the working image: make it private
  EF_NEW = 0x08,          // writes into a new result image
  EF_NEW_SHARED = 0x10,   // as EF_NEW while the working image is not private
  EF_FACE_SIZE = 0x20,    // the new result has the face size
  EF_BLANK = 0x40,        // starts from a blank face-size image
  EF_NEEDS_IMAGE = 0x80,  // skipped without a working image
  EF_SHOWS_UNDER = 0x100, // the face is not opaque
  EF_KEEPS_PIXELS = 0x200 // changes no pixel: the cached transparency answer holds
};

struct Pipe;
struct Args;
struct Step;
using EffectRoutine = void (*)(Pipe& p, const Args& a, const Step& s);

struct EffectRow {
  const char* word;
  const char* args;
  uint32_t flags;
  EffectRoutine run;   // null: the effect only prepares images
};

Cell* work_root() { return root_cell(effects_work_slot); }
Cell* result_root() { return root_cell(effects_result_slot); }
int effect_depth = 0;   // runs of the pipeline under way (an effect may draw faces)

bool is_word_value(const Cell* v) { return v->type == T_WORD || v->type == T_LIT_WORD; }

int effect_row_of(const Cell* v);

// ---- arguments ------------------------------------------------------------------------

constexpr int MAX_ARGS = 5;
struct Args {
  Cell v[MAX_ARGS];
  bool set[MAX_ARGS] = {};
};

bool fits(char letter, const Cell* v) {
  switch (letter) {
    case 'b': return v->type == T_BLOCK;
    case 'd': return v->type == T_DECIMAL;
    case 'i': return v->type == T_INTEGER;
    case 'l': return v->type == T_LOGIC;
    case 'm': return v->type == T_IMAGE;
    case 'n': return v->type == T_INTEGER || v->type == T_DECIMAL;
    case 'p': return v->type == T_PAIR;
    case 't': return v->type == T_TUPLE;
    default: return false;
  }
}

// The effect list: one word, or the values of a block from its index.  The
// block is re-read at every step, since evaluation may move its cells.
struct List {
  Cell single;
  SerH ser = 0;
  uint32_t index = 0;
  bool one = false;
  const Cell* at(uint32_t k) const { return ser ? BLK_AT(ser, k) : &single; }
  // Read each time: an argument word's evaluation may change the block.
  uint32_t tail() const { return ser ? SER_TAIL(ser) : one ? 1 : 0; }
};

// Reads the row's arguments from position *k (just after the effect word)
// and moves *k past what it consumed.  False when a required one is absent.
bool read_args(const EffectRow& row, const List& list, uint32_t* k, Args* a) {
  int n = 0;
  for (const char* s = row.args; *s; n++) {
    char letter = *s++;
    const char* name = nullptr;
    size_t name_len = 0;
    if (letter == 'w') {
      name = s;
      while (*s && *s != '/') s++;
      name_len = (size_t)(s - name);
      if (*s == '/') s++;
    }
    bool required = *s == '!';
    if (required) s++;
    bool got = false;
    if (*k < list.tail()) {
      Cell v = *list.at(*k);
      if (letter == 'w') {
        got = is_word_value(&v) && symbol_name_len(VAL_SYM(&v)) == name_len &&
              strncasecmp(symbol_name(VAL_SYM(&v)), name, name_len) == 0;
      } else {
        if (v.type == T_WORD && effect_row_of(&v) < 0) v = *get_word_value(&v);
        got = fits(letter, &v);
      }
      if (got) {
        a->v[n] = v;
        a->set[n] = true;
        save_value(&a->v[n]);
        (*k)++;
      }
    }
    if (!got && required) return false;
  }
  return true;
}

int64_t tuple_colour(const Cell* t) {
  const uint8_t* b = tuple_bytes(t);
  int n = tuple_len(t);
  return (int64_t)(n > 0 ? b[0] : 0) << 16 | (n > 1 ? b[1] : 0) << 8 | (n > 2 ? b[2] : 0);
}

// ---- images and window units ----------------------------------------------------------

Px px_of(const Cell* img) {
  ImageInfo* info = image_info(img);
  return Px{image_pixels(img), (int)info->width, (int)info->height};
}

// A window coordinate as a backing-image pixel, rounding half away from 0.
int32_t to_pixel(double c, double s) {
  double v = c >= 0 ? std::floor(c / s + 0.5) : -std::floor(-c / s + 0.5);
  // Offsets from script values may sit at the integer limits.
  return (int32_t)std::clamp(v, -2147483647.0, 2147483647.0);
}

// A recorded key applied to an image.  A luma threshold comes from any
// script integer: below 0 no pixel is at most it, above 255 every one is.
void apply_key(Cell* image, int64_t key, int mode) {
  if (mode == 1) {
    if (key < 0) return;
    key = std::min<int64_t>(key, 255);
  }
  gfx::image_key_to_alpha(image, (uint32_t)key, mode);
}

struct Pipe {
  const EffectView* view;
  int32_t x, y, w, h;
  int64_t face, edge;
  int64_t key = -1;
  int key_mode = 0;
  bool key_pending = false;
  bool priv = false;
  int32_t F = 0, U = 0;   // working size, window units
  Cell saved;             // the face's saved area (none or an image)
  Cell* saved_field;

  bool has_work() const { return work_root()->type == T_IMAGE; }
  void resize() {
    if (!has_work()) {
      F = w;
      U = h;
      return;
    }
    Px p = px_of(work_root());
    F = (int32_t)std::lround(p.w * view->sx);
    U = (int32_t)std::lround(p.h * view->sy);
  }
  // A new image for the window: window units in, pixels of the backing scale.
  void new_window_image(int64_t wu, int64_t hu, Cell* out) {
    new_image(nullptr, std::lround(wu / view->sx), std::lround(hu / view->sy), out);
  }
  uint32_t face_pixel() const { return face >= 0 ? (uint32_t)face : 0xFFFFFFFFu; }
  uint32_t draw_colour(const Args& a, int slot) const {
    if (a.set[slot]) return (uint32_t)tuple_colour(&a.v[slot]);
    if (edge >= 0) return (uint32_t)edge;
    return (uint32_t)(~face & 0xFFFFFF);
  }
  // The working image becomes the pipeline's own copy, so it may be changed.
  void make_private() {
    if (priv || !has_work()) return;
    Px src = px_of(work_root());
    Cell copy;
    new_image(nullptr, src.w, src.h, &copy);
    src = px_of(work_root());
    memcpy(image_pixels(&copy), src.p, src.count() * 4);
    image_info(&copy)->flags = image_info(work_root())->flags;
    *work_root() = copy;
    priv = true;
  }
};

bool same_image(const Cell* a, const Cell* b) {
  return a->type == T_IMAGE && b->type == T_IMAGE && VAL_SERIES(a) == VAL_SERIES(b);
}

// ---- compositing into the backing image ----------------------------------------------

struct PixRect { int x0, y0, x1, y1; };

// The region's rectangles cut to (x, y, w, h), as backing-image pixels.
std::vector<PixRect> clip_rects(const Pipe& p, int32_t x, int32_t y, int32_t w, int32_t h) {
  std::vector<PixRect> out;
  const EffectView* v = p.view;
  for (uint32_t i = 0; i < v->region_count; i++) {
    const EffectRect& r = v->region[i];
    int64_t x0 = std::max<int64_t>(r.x, x), y0 = std::max<int64_t>(r.y, y);
    int64_t x1 = std::min<int64_t>((int64_t)r.x + r.w, (int64_t)x + w);
    int64_t y1 = std::min<int64_t>((int64_t)r.y + r.h, (int64_t)y + h);
    if (x1 <= x0 || y1 <= y0) continue;
    PixRect pr{to_pixel((double)x0, v->sx), to_pixel((double)y0, v->sy), to_pixel((double)x1, v->sx),
               to_pixel((double)y1, v->sy)};
    if (pr.x1 > pr.x0 && pr.y1 > pr.y0) out.push_back(pr);
  }
  return out;
}

void fill_clipped(const Pipe& p, const std::vector<PixRect>& rects, uint32_t colour) {
  Px t = px_of(p.view->backing);
  for (const PixRect& r : rects) {
    int x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0), x1 = std::min(r.x1, t.w), y1 = std::min(r.y1, t.h);
    for (int yy = y0; yy < y1; yy++) std::fill(&t.at(x0, yy), &t.at(x0, yy) + std::max(x1 - x0, 0), colour);
  }
  image_info(p.view->backing)->flags = 0;
}

// Source pixels, with (ox, oy) the target pixel of the source's origin,
// into the backing image by mode: -1 copy, 0 colour key, 1 luma key, 2 alpha.
void blit_clipped(const Pipe& p, const std::vector<PixRect>& rects, const Cell* source, int ox, int oy, int mode,
                  int64_t key) {
  Px t = px_of(p.view->backing), s = px_of(source);
  for (const PixRect& r : rects) {
    int x0 = std::max({r.x0, 0, ox}), y0 = std::max({r.y0, 0, oy});
    int x1 = std::min({r.x1, t.w, ox + s.w}), y1 = std::min({r.y1, t.h, oy + s.h});
    if (x1 <= x0) continue;
    for (int yy = y0; yy < y1; yy++) {
      const uint32_t* src = &s.at(x0 - ox, yy - oy);
      uint32_t* dst = &t.at(0, yy);
      if (mode < 0) {
        memcpy(dst + x0, src, (size_t)(x1 - x0) * 4);
        continue;
      }
      for (int xx = x0; xx < x1; xx++) {
        uint32_t q = *src++;
        switch (mode) {
          case 0:
            if ((int64_t)(q & 0xFFFFFF) != key) dst[xx] = q;
            break;
          case 1:
            if ((30 * fx::ch_r(q) + 59 * fx::ch_g(q) + 11 * fx::ch_b(q)) / 100 > key) dst[xx] = q;
            break;
          case 2: {
            int T = fx::ch_t(q);
            if (T == 0) {
              dst[xx] = q;
            } else if (T != 255) {
              uint32_t d = dst[xx];
              dst[xx] = (d & 0xFF000000u) | fx::pix(0, (fx::ch_r(d) * T + fx::ch_r(q) * (255 - T)) / 255,
                                                    (fx::ch_g(d) * T + fx::ch_g(q) * (255 - T)) / 255,
                                                    (fx::ch_b(d) * T + fx::ch_b(q) * (255 - T)) / 255);
            }
            break;
          }
          default: dst[xx] = q;
        }
      }
    }
  }
  image_info(p.view->backing)->flags = 0;
}

// The backing image's pixels under the face rectangle, into img.
void copy_from_backing(const Pipe& p, Cell* img) {
  Px d = px_of(img), b = px_of(p.view->backing);
  fx::copy_rect(d, 0, 0, b, to_pixel(p.x, p.view->sx), to_pixel(p.y, p.view->sy), d.w, d.h);
}

bool region_covers(const Pipe& p) {
  int64_t area = 0;
  for (uint32_t i = 0; i < p.view->region_count; i++) {
    const EffectRect& r = p.view->region[i];
    int64_t x0 = std::max(r.x, p.x), y0 = std::max(r.y, p.y);
    int64_t x1 = std::min((int64_t)r.x + r.w, (int64_t)p.x + p.w), y1 = std::min((int64_t)r.y + r.h, (int64_t)p.y + p.h);
    if (x1 > x0 && y1 > y0) area += (x1 - x0) * (y1 - y0);
  }
  return p.w > 0 && p.h > 0 && area >= (int64_t)p.w * p.h;
}

// ---- the effects -------------------------------------------------------------------

// What a routine works on: the working image and where its result goes (a
// result image the flags made, else the working image itself).
struct Step {
  Cell* work;
  Cell* res;
  bool with_image;
  Px src() const { return px_of(work); }
  Px dst() const { return px_of(res); }
};

int pair_x_or(const Args& a, int slot, int dflt) { return a.set[slot] ? VAL_PAIR_X(&a.v[slot]) : dflt; }
int pair_y_or(const Args& a, int slot, int dflt) { return a.set[slot] ? VAL_PAIR_Y(&a.v[slot]) : dflt; }
int int_or(const Args& a, int slot, int dflt) { return a.set[slot] ? (int)VAL_INT(&a.v[slot]) : dflt; }

// -- geometry (effect_geometry.cpp)

void ef_clip(Pipe& p, const Args&, const Step& s) {
  uint32_t c = p.face >= 0 ? (uint32_t)p.face : p.key >= 0 ? (uint32_t)p.key : 0xFFFFFFFFu;
  fx::fill(s.dst(), c);
  Px w = s.src();
  fx::copy_rect(s.dst(), 0, 0, w, 0, 0, w.w, w.h);
}

void tile_from(const Step& s, int ox, int oy) {
  Px w = s.src();
  // Nothing to repeat: a clear face rather than a black one.
  if (w.w <= 0 || w.h <= 0) fx::fill(s.dst(), 0xFFFFFFFFu);
  fx::tile(s.dst(), w, ox, oy);
}
void ef_tile(Pipe&, const Args&, const Step& s) { tile_from(s, 0, 0); }
void ef_tile_view(Pipe& p, const Args&, const Step& s) {
  tile_from(s, to_pixel(p.x, p.view->sx), to_pixel(p.y, p.view->sy));
}

void ef_fit(Pipe& p, const Args&, const Step& s) {
  if (p.F == p.w && p.U == p.h) return;
  p.new_window_image(p.w, p.h, result_root());
  fx::fit(px_of(result_root()), s.src());
}

void ef_aspect(Pipe& p, const Args&, const Step& s) {
  if (p.F <= 0 || p.U <= 0) return;
  int64_t nw, nh;
  if (p.w < (int64_t)p.h * p.F / p.U) {
    nw = p.w;
    nh = (int64_t)p.w * p.U / p.F;
  } else {
    nw = (int64_t)p.h * p.F / p.U;
    nh = p.h;
  }
  p.new_window_image(nw, nh, result_root());
  fx::fit(px_of(result_root()), s.src());
}

void ef_crop(Pipe& p, const Args& a, const Step& s) {
  int ox = pair_x_or(a, 0, 0), oy = pair_y_or(a, 0, 0);
  int cw = pair_x_or(a, 1, p.w), ch = pair_y_or(a, 1, p.h);
  if (cw < 0 || ch < 0) raise_error_arg(ERR_INVALID_ARG, &a.v[1]);
  p.new_window_image(cw, ch, result_root());
  Px d = px_of(result_root()), w = s.src();
  fx::fill(d, 0xFFFFFFFFu);
  fx::copy_rect(d, 0, 0, w, to_pixel(ox, p.view->sx), to_pixel(oy, p.view->sy), d.w, d.h);
}

void ef_flip(Pipe&, const Args& a, const Step& s) {
  bool mirror = true, upside = false;
  if (a.set[0]) {
    mirror = VAL_PAIR_X(&a.v[0]) != 0;
    upside = VAL_PAIR_Y(&a.v[0]) != 0;
  }
  fx::flip(s.dst(), s.src(), mirror, upside);
}

void ef_reflect(Pipe&, const Args& a, const Step& s) {
  fx::reflect(s.dst(), s.src(), VAL_PAIR_X(&a.v[0]), VAL_PAIR_Y(&a.v[0]));
}

void ef_rotate(Pipe& p, const Args& a, const Step& s) {
  int angle = VAL_INT(&a.v[0]);
  Px w = s.src();
  if (angle == 90 || angle == 270) {
    new_image(nullptr, w.h, w.w, result_root());
    fx::rotate(px_of(result_root()), s.src(), angle);
  } else if (angle == 180) {
    if (!p.priv) new_image(nullptr, w.w, w.h, result_root());
    fx::rotate(p.priv ? s.src() : px_of(result_root()), s.src(), 180);
  }
}

void ef_extend(Pipe& p, const Args& a, const Step& s) {
  Px w = s.src();
  int px = pair_x_or(a, 0, w.w / 2), py = pair_y_or(a, 0, w.h / 2);
  int dx = std::max(pair_x_or(a, 1, p.w - w.w), 0), dy = std::max(pair_y_or(a, 1, p.h - w.h), 0);
  if (px < 0 || py < 0 || px >= w.w || py >= w.h || (dx == 0 && dy == 0)) return;
  new_image(nullptr, (int64_t)w.w + dx, (int64_t)w.h + dy, result_root());
  fx::extend(px_of(result_root()), s.src(), px, py, dx, dy);
}

// -- drawn and generated (effect_drawn.cpp)

void ef_cross(Pipe& p, const Args& a, const Step& s) { fx::cross(s.dst(), p.draw_colour(a, 0)); }
void ef_oval(Pipe& p, const Args& a, const Step& s) { fx::oval(s.dst(), p.draw_colour(a, 0)); }
void ef_arrow(Pipe& p, const Args& a, const Step& s) {
  fx::arrow(s.dst(), p.draw_colour(a, 0), a.set[1] ? get_double(&a.v[1]) : 1.0, p.view->sx);
}

void ef_grid(Pipe& p, const Args& a, const Step& s) {
  int sx = pair_x_or(a, 0, 8), sy = pair_y_or(a, 0, 8);
  int ox = 8, oy = 8;
  if (a.set[1]) {
    ox = VAL_PAIR_X(&a.v[1]);
    oy = VAL_PAIR_Y(&a.v[1]);
    if (ox < 0 || ox >= std::abs((int64_t)sx)) ox = 0;
    if (oy < 0 || oy >= std::abs((int64_t)sy)) oy = 0;
  }
  int wx = 1, wy = 1;
  if (a.set[3]) wx = wy = VAL_INT(&a.v[3]);
  if (a.set[4]) {
    wx = VAL_PAIR_X(&a.v[4]);
    wy = VAL_PAIR_Y(&a.v[4]);
  }
  fx::grid(s.dst(), sx, sy, ox, oy, p.draw_colour(a, 2), wx, wy);
}

void ef_round(Pipe& p, const Args& a, const Step& s) {
  fx::round_tab(s.dst(), pair_x_or(a, 0, 0), pair_y_or(a, 0, 1), p.draw_colour(a, 1), int_or(a, 2, 0), int_or(a, 3, 1),
                p.face_pixel());
  // The cut corners show what lies under the face, not its colour.
  p.face = -1;
}

void gradient_from_args(const Pipe& p, const Args& a, Px img) {
  bool dir = a.set[0];
  int dx = dir ? VAL_PAIR_X(&a.v[0]) : 0, dy = dir ? VAL_PAIR_Y(&a.v[0]) : 0;
  uint32_t face = (uint32_t)(p.face & 0xFFFFFF);
  uint32_t c1 = a.set[1] ? (uint32_t)tuple_colour(&a.v[1]) : face;
  uint32_t c2 = a.set[2] ? (uint32_t)tuple_colour(&a.v[2]) : a.set[1] ? face : (~face & 0xFFFFFF);
  fx::gradient(img, dir, dx, dy, c1, c2);
}
void ef_gradient(Pipe& p, const Args& a, const Step& s) {
  gradient_from_args(p, a, s.dst());
  p.key_pending = false;
}
// The gradient as a face-size scratch image, then combined with the work.
template <void (*combine)(Px, Px, Px)>
void ef_with_gradient(Pipe& p, const Args& a, const Step& s) {
  Px w = s.src();
  std::vector<uint32_t> g(w.count());
  Px gp{g.data(), w.w, w.h};
  gradient_from_args(p, a, gp);
  combine(s.dst(), s.src(), gp);
}

void ef_chisel(Pipe& p, const Args&, const Step& s) { fx::chisel(s.dst(), p.face); }

void ef_shadow(Pipe&, const Args& a, const Step& s) {
  bool smooth = a.set[0];
  int k = smooth ? 5 : 4;
  Px w = s.src();
  Cell padded;
  new_image(nullptr, (int64_t)w.w + k, (int64_t)w.h + k, &padded);
  fx::shadow_pad(px_of(&padded), s.src());
  if (!smooth) {
    fx::shadow_hard(px_of(&padded));
    *result_root() = padded;
    return;
  }
  Px pp = px_of(&padded);
  new_image(nullptr, pp.w, pp.h, result_root());
  std::vector<uint32_t> scratch(px_of(&padded).count());
  fx::shadow_smooth(px_of(result_root()), px_of(&padded), scratch.data());
}

// The face's saved area (or the backing image under it) with the working
// image over it by its alpha.
void ef_merge(Pipe& p, const Args&, const Step& s) {
  p.new_window_image(p.w, p.h, result_root());
  Px d = px_of(result_root());
  if (p.saved.type == T_IMAGE) {
    Px v = px_of(&p.saved);
    fx::copy_rect(d, 0, 0, v, 0, 0, v.w, v.h);
  } else {
    copy_from_backing(p, result_root());
  }
  if (!s.with_image) return;
  bool alpha = image_has_alpha(s.work, false);
  Px w = s.src();
  int cw = std::min(d.w, w.w), chh = std::min(d.h, w.h);
  for (int yy = 0; yy < chh; yy++)
    for (int xx = 0; xx < cw; xx++) {
      uint32_t q = w.at(xx, yy), t = d.at(xx, yy);
      int T = fx::ch_t(q);
      if (!alpha || T == 0) {
        d.at(xx, yy) = q;
      } else if (T != 255) {
        d.at(xx, yy) = (t & 0xFF000000u) | fx::pix(0, (fx::ch_r(t) * T + fx::ch_r(q) * (255 - T)) / 255,
                                                   (fx::ch_g(t) * T + fx::ch_g(q) * (255 - T)) / 255,
                                                   (fx::ch_b(t) * T + fx::ch_b(q) * (255 - T)) / 255);
      }
    }
}

void ef_draw(Pipe& p, const Args& a, const Step&) {
  Cell img = *work_root(), block = a.v[0];
  save_value(&img);
  draw_run_guarded(&img, p.face, &block);
}

void ef_key(Pipe& p, const Args& a, const Step&) {
  if (a.set[0]) {
    p.key = VAL_INT(&a.v[0]);
    p.key_mode = 1;
  } else {
    p.key = a.set[1] ? tuple_colour(&a.v[1]) : 0;
    p.key_mode = 0;
  }
  p.key_pending = true;
}

// -- filters (effect_filter.cpp)

template <void (*filter)(Px, Px)>
void ef_filter(Pipe&, const Args&, const Step& s) {
  filter(s.dst(), s.src());
}

void ef_convolve(Pipe&, const Args& a, const Step& s) {
  double kernel[9];
  const Cell* b = &a.v[0];
  effect_load_kernel(VAL_BLK(b), SER_TAIL(VAL_SERIES(b)) - std::min(VAL_INDEX(b), SER_TAIL(VAL_SERIES(b))), kernel);
  auto num = [&](int k) {
    return !a.set[k] ? 0.0 : a.v[k].type == T_INTEGER ? (double)VAL_INT(&a.v[k]) : get_double(&a.v[k]);
  };
  fx::convolve(s.dst(), s.src(), kernel, num(1), num(2), a.set[3] && VAL_LOGIC(&a.v[3]));
}

// -- colour (effect_colour.cpp)

// The colour effects change a plain coloured face's colour (none stays
// none) and an image's pixels.  n: the integer argument (2 when absent);
// k: the tuple argument (the face colour when absent).
using RecolourFn = uint32_t (*)(uint32_t c, int n, uint32_t k);
using RepaintFn = void (*)(Px dst, Px src, int n, uint32_t k, const Args& a);
void recolour(Pipe& p, const Args& a, const Step& s, RecolourFn on_colour, RepaintFn on_image) {
  int n = a.set[0] && a.v[0].type == T_INTEGER ? VAL_INT(&a.v[0]) : 2;
  uint32_t k = a.set[0] && a.v[0].type == T_TUPLE ? (uint32_t)tuple_colour(&a.v[0]) : (uint32_t)(p.face & 0xFFFFFF);
  if (s.with_image) {
    on_image(s.dst(), s.src(), n, k, a);
  } else if (p.face >= 0) {
    p.face = on_colour((uint32_t)p.face, n, k) & 0xFFFFFF;
  }
}
void ef_luma(Pipe& p, const Args& a, const Step& s) {
  recolour(p, a, s, [](uint32_t c, int n, uint32_t) { return fx::luma_colour(c, n); },
           [](Px d, Px w, int n, uint32_t, const Args&) { fx::luma(d, w, n); });
}
void ef_tint(Pipe& p, const Args& a, const Step& s) {
  recolour(p, a, s, [](uint32_t c, int n, uint32_t) { return fx::tint_colour(c, n); },
           [](Px d, Px w, int n, uint32_t, const Args&) { fx::tint(d, w, n); });
}
void ef_grayscale(Pipe& p, const Args& a, const Step& s) {
  recolour(p, a, s, [](uint32_t c, int, uint32_t) { return fx::grayscale_colour(c); },
           [](Px d, Px w, int, uint32_t, const Args&) { fx::grayscale(d, w); });
}
void ef_invert(Pipe& p, const Args& a, const Step& s) {
  recolour(p, a, s, [](uint32_t c, int, uint32_t) { return fx::invert_colour(c); },
           [](Px d, Px w, int, uint32_t, const Args&) { fx::invert(d, w); });
}
void ef_colorize(Pipe& p, const Args& a, const Step& s) {
  recolour(p, a, s, [](uint32_t c, int, uint32_t k) { return fx::colorize_colour(c, k); },
           [](Px d, Px w, int, uint32_t k, const Args& args) { fx::colorize(d, w, k, int_or(args, 1, 255)); });
}

void ef_contrast(Pipe&, const Args& a, const Step& s) { fx::contrast(s.dst(), s.src(), int_or(a, 0, 10)); }

void ef_hsv(Pipe&, const Args& a, const Step& s) {
  const uint8_t* t = tuple_bytes(&a.v[0]);
  int n = tuple_len(&a.v[0]);
  fx::hsv(s.dst(), s.src(), n > 0 ? t[0] : 0, n > 1 ? t[1] : 0, n > 2 ? t[2] : 0);
}

void ef_alphamul(Pipe&, const Args& a, const Step& s) { fx::alphamul(s.dst(), s.src(), VAL_INT(&a.v[0])); }

// multiply and difference: with an image, or with a colour (a tuple, a grey
// level, else the face colour).
template <void (*by_image)(Px, Px, Px), void (*by_colour)(Px, Px, uint32_t)>
void ef_blend(Pipe& p, const Args& a, const Step& s) {
  if (a.set[0]) {
    by_image(s.dst(), s.src(), px_of(&a.v[0]));
    return;
  }
  uint32_t k = (uint32_t)(p.face & 0xFFFFFF);
  if (a.set[1]) {
    k = (uint32_t)tuple_colour(&a.v[1]);
  } else if (a.set[2]) {
    int g = fx::clamp255(VAL_INT(&a.v[2]));
    k = fx::pix(0, g, g, g);
  }
  by_colour(s.dst(), s.src(), k);
}

// add and mix: an image at an offset.
template <void (*combine)(Px, Px, Px, int, int)>
void ef_combine(Pipe&, const Args& a, const Step& s) {
  combine(s.dst(), s.src(), px_of(&a.v[1]), pair_x_or(a, 0, 0), pair_y_or(a, 0, 0));
}

// ---- the rows ------------------------------------------------------------------------

constexpr uint32_t EF_RESHAPE = EF_NEEDS_IMAGE | EF_NEW | EF_FACE_SIZE;   // into a new face-size image
constexpr uint32_t EF_PAINT = EF_FILL | EF_KEY | EF_IN_PLACE;             // paints over the working image
constexpr uint32_t EF_PIXELWISE = EF_FILL | EF_KEY | EF_NEW_SHARED;       // pixel by pixel, a face colour will do
constexpr uint32_t EF_NEIGHBOURS = EF_NEEDS_IMAGE | EF_KEY | EF_NEW;      // reads neighbours: a separate result

const EffectRow effect_rows[] = {
    {"clip", "", EF_RESHAPE, ef_clip},
    {"tile", "", EF_RESHAPE, ef_tile},
    {"tile-view", "", EF_RESHAPE, ef_tile_view},
    {"fit", "", EF_NEEDS_IMAGE, ef_fit},
    {"aspect", "", EF_NEEDS_IMAGE, ef_aspect},
    {"crop", "pp", EF_NEEDS_IMAGE, ef_crop},
    {"flip", "p", EF_NEEDS_IMAGE | EF_NEW_SHARED, ef_flip},
    {"reflect", "p!", EF_NEEDS_IMAGE | EF_NEW_SHARED, ef_reflect},
    {"rotate", "i!", EF_NEEDS_IMAGE, ef_rotate},
    {"extend", "pp", EF_NEEDS_IMAGE | EF_KEY, ef_extend},
    {"cross", "t", EF_PAINT, ef_cross},
    {"oval", "t", EF_PAINT, ef_oval},
    {"arrow", "td", EF_PAINT, ef_arrow},
    {"grid", "pptip", EF_PAINT, ef_grid},
    {"round", "ptii", EF_PAINT | EF_SHOWS_UNDER, ef_round},
    {"gradient", "ptt", EF_BLANK, ef_gradient},
    {"gradmul", "ptt", EF_PIXELWISE, ef_with_gradient<fx::multiply_image>},
    {"gradcol", "ptt", EF_PIXELWISE, ef_with_gradient<fx::gradcol>},
    {"chisel", "", EF_BLANK, ef_chisel},
    {"smooth", "", EF_BLANK, nullptr},
    {"shadow", "wsmooth/", EF_NEEDS_IMAGE | EF_KEY, ef_shadow},
    {"merge", "", EF_KEY | EF_SHOWS_UNDER, ef_merge},
    {"draw", "b!", EF_PAINT, ef_draw},
    {"key", "it", EF_FILL | EF_KEY | EF_KEEPS_PIXELS, ef_key},
    {"blur", "", EF_NEIGHBOURS, ef_filter<fx::blur>},
    {"sharpen", "", EF_NEIGHBOURS, ef_filter<fx::sharpen>},
    {"anti-alias", "", EF_NEIGHBOURS, ef_filter<fx::anti_alias>},
    {"emboss", "", EF_FILL | EF_KEY | EF_NEW, ef_filter<fx::emboss>},
    {"convolve", "b!nnl", EF_FILL | EF_KEY | EF_NEW, ef_convolve},
    {"luma", "i", EF_KEY | EF_NEW_SHARED, ef_luma},
    {"tint", "i", EF_KEY | EF_NEW_SHARED, ef_tint},
    {"grayscale", "", EF_KEY | EF_NEW_SHARED, ef_grayscale},
    {"invert", "", EF_KEY | EF_NEW_SHARED, ef_invert},
    {"colorize", "ti", EF_KEY | EF_NEW_SHARED, ef_colorize},
    {"contrast", "i", EF_NEEDS_IMAGE | EF_KEY | EF_NEW_SHARED, ef_contrast},
    {"alphamul", "i!", EF_NEEDS_IMAGE | EF_KEY | EF_NEW_SHARED, ef_alphamul},
    {"hsv", "t!", EF_PIXELWISE, ef_hsv},
    {"multiply", "mti", EF_PIXELWISE, ef_blend<fx::multiply_image, fx::multiply_colour>},
    {"difference", "mti", EF_PIXELWISE, ef_blend<fx::difference_image, fx::difference_colour>},
    {"add", "pm!", EF_PIXELWISE, ef_combine<fx::add>},
    {"mix", "pm!", EF_PIXELWISE, ef_combine<fx::mix>},
};
constexpr int ROW_COUNT = (int)(sizeof effect_rows / sizeof *effect_rows);

// The word map: each row's canonical symbol, and an open-addressed table
// of row numbers plus one (0: an empty place), placed by symbol number.
constexpr uint32_t WORD_TABLE_SIZE = 256;
static_assert(ROW_COUNT * 2 <= (int)WORD_TABLE_SIZE, "the word table stays at most half full");
struct EffectWords {
  bool made;
  Sym syms[ROW_COUNT];
  uint8_t rows[WORD_TABLE_SIZE];
};
EffectWords effect_words;

int effect_row_of(const Cell* v) {
  if (!is_word_value(v)) return -1;
  Sym s = VAL_CANON(v);
  for (uint32_t h = s % WORD_TABLE_SIZE;; h = (h + 1) % WORD_TABLE_SIZE) {
    uint8_t r = effect_words.rows[h];
    if (r == 0) return -1;
    if (effect_words.syms[r - 1] == s) return r - 1;
  }
}

// Prepares the images by the row's flags; false when the effect is skipped.
bool prepare(Pipe& p, const EffectRow& row) {
  uint32_t f = row.flags;
  set_none(result_root());
  if ((f & EF_FILL) && !p.has_work()) {
    p.new_window_image(p.F, p.U, work_root());
    fx::fill(px_of(work_root()), p.face_pixel());
    p.priv = true;
  }
  if ((f & EF_BLANK) && !p.priv) {
    p.new_window_image(p.w, p.h, work_root());
    // Nothing may paint a lone `smooth`; clear shows what lies under.
    fx::fill(px_of(work_root()), 0xFFFFFFFFu);
    p.priv = true;
    p.resize();
  }
  if (!p.has_work()) return !(f & EF_NEEDS_IMAGE);
  if ((f & EF_KEY) && p.key_pending) {
    // Keying changes pixels: never those of the face's own image.
    p.make_private();
    apply_key(work_root(), p.key, p.key_mode);
    p.key_pending = false;
  }
  if ((f & EF_IN_PLACE) && !p.priv) {
    p.make_private();
  } else if ((f & EF_NEW) || ((f & EF_NEW_SHARED) && !p.priv)) {
    if (f & EF_FACE_SIZE) {
      p.new_window_image(p.w, p.h, result_root());
    } else {
      // The working image's own pixel size, so same-size filters never
      // meet a rounding difference of the scale.
      Px s = px_of(work_root());
      new_image(nullptr, s.w, s.h, result_root());
    }
  }
  return true;
}

void run_list(Pipe& p, const List& list) {
  // While an effect reads its arguments, the evaluation position is the
  // effect in its block, so an argument word's error is reported there.
  struct Near {
    Pos saved = ev.pos;
    ~Near() { set_near_position(saved); }
  } near;
  uint32_t k = list.index;
  while (k < list.tail()) {
    if (list.ser) set_near_position(Pos{list.ser, k});
    int r = effect_row_of(list.at(k));
    k++;
    if (r < 0) continue;
    const EffectRow& row = effect_rows[r];
    Args a;
    if (!read_args(row, list, &k, &a)) continue;
    if (!prepare(p, row)) continue;
    if (row.run) row.run(p, a, Step{work_root(), result_root()->type == T_IMAGE ? result_root() : work_root(), p.has_work()});
    if (result_root()->type == T_IMAGE && !same_image(result_root(), work_root())) {
      *work_root() = *result_root();
      p.priv = true;
    }
    set_none(result_root());
    // Pixels changed: the cached transparency answer no longer holds.
    if (p.priv && p.has_work() && !(row.flags & EF_KEEPS_PIXELS)) image_info(work_root())->flags = 0;
    p.resize();
  }
}

void compose(Pipe& p) {
  std::vector<PixRect> face_clip = clip_rects(p, p.x, p.y, p.w, p.h);
  int ox = to_pixel(p.x, p.view->sx), oy = to_pixel(p.y, p.view->sy);
  if (!p.has_work()) {
    if (p.face >= 0) {
      fill_clipped(p, face_clip, (uint32_t)p.face);
    } else if (p.saved.type == T_IMAGE) {
      blit_clipped(p, face_clip, &p.saved, ox, oy, -1, 0);
    }
    return;
  }
  bool alpha = image_has_alpha(work_root(), false);
  if (!(p.F >= p.w && p.U >= p.h && !alpha && !p.key_pending)) {
    if (p.saved.type == T_IMAGE) {
      blit_clipped(p, face_clip, &p.saved, ox, oy, -1, 0);
    } else if (p.face >= 0) {
      fill_clipped(p, face_clip, (uint32_t)p.face);
    }
  }
  std::vector<PixRect> clip = clip_rects(p, p.x, p.y, std::min(p.F, p.w), std::min(p.U, p.h));
  if (!p.key_pending) {
    blit_clipped(p, clip, work_root(), ox, oy, alpha ? 2 : -1, 0);
  } else if (alpha) {
    p.make_private();
    apply_key(work_root(), p.key, p.key_mode);
    blit_clipped(p, clip, work_root(), ox, oy, 2, 0);
  } else {
    blit_clipped(p, clip, work_root(), ox, oy, p.key_mode, p.key);
  }
}

// face_colour_value: 0xRRGGBB of a tuple, -1 for none, 0 for anything else.
int64_t colour_value(const Cell* c) {
  if (c->type == T_TUPLE) return tuple_colour(c);
  return c->type == T_NONE ? -1 : 0;
}

}  // namespace

// ---- entries -------------------------------------------------------------------------

void effect_init_keywords() {
  if (!root_filled(effects_work_slot)) {
    set_none(work_root());
    set_none(result_root());
  }
  if (effect_words.made) return;
  effect_words.made = true;
  for (int r = 0; r < ROW_COUNT; r++) {
    Sym sym = canonical_word(effect_rows[r].word);
    effect_words.syms[r] = sym;
    uint32_t h = sym % WORD_TABLE_SIZE;
    while (effect_words.rows[h]) h = (h + 1) % WORD_TABLE_SIZE;
    effect_words.rows[h] = (uint8_t)(r + 1);
  }
}

bool effects_keep_backdrop_hidden(const Cell* values, uint32_t count) {
  effect_init_keywords();
  for (uint32_t i = 0; i < count; i++) {
    int r = effect_row_of(&values[i]);
    if (r >= 0 && (effect_rows[r].flags & EF_SHOWS_UNDER)) return false;
  }
  return true;
}

void effect_load_kernel(const Cell* values, uint32_t count, double kernel[9]) {
  // Every call starts from zeros: a short block never inherits entries from
  // an earlier kernel.
  for (int i = 0; i < 9; i++) kernel[i] = 0;
  for (uint32_t i = 0; i < count && i < 9; i++) {
    const Cell* v = &values[i];
    kernel[i] = v->type == T_INTEGER ? (double)VAL_INT(v) : v->type == T_DECIMAL ? get_double(v) : 0.0;
  }
}

void apply_face_effects(const EffectView* view, const Cell* colour, const Cell* image, const Cell* effect,
                        Cell* saved_area, int32_t x, int32_t y, int32_t w, int32_t h, int64_t edge) {
  effect_init_keywords();
  SaveMark keep;
  // Only a nested run has outer values to give back; an error may have left
  // images in the cells, and the outermost run drops them at its end.
  struct Depth {
    Depth() { effect_depth++; }
    ~Depth() { effect_depth--; }
  } depth;
  if (effect_depth == 1) {
    set_none(work_root());
    set_none(result_root());
  }
  Cell outer_work = *work_root(), outer_result = *result_root();
  save_value(&outer_work);
  save_value(&outer_result);
  Cell effect_copy = *effect;
  save_value(&effect_copy);

  Pipe p;
  p.view = view;
  p.x = x;
  p.y = y;
  p.w = std::max(w, 0);
  p.h = std::max(h, 0);
  p.face = colour_value(colour);
  p.edge = edge;
  p.saved_field = saved_area;
  set_none(&p.saved);
  if (saved_area) p.saved = *saved_area;

  if (saved_area && p.saved.type != T_NONE && p.saved.type != T_IMAGE && region_covers(p)) {
    Cell img;
    p.new_window_image(p.w, p.h, &img);
    copy_from_backing(p, &img);
    *saved_area = img;
    p.saved = img;
  }
  save_value(&p.saved);

  if (image->type == T_IMAGE) {
    *work_root() = *image;
  } else {
    set_none(work_root());
  }
  set_none(result_root());
  p.resize();

  List list;
  if (is_word_value(&effect_copy)) {
    list.single = effect_copy;
    list.one = true;
  } else if (effect_copy.type == T_BLOCK) {
    list.ser = VAL_SERIES(&effect_copy);
    list.index = VAL_INDEX(&effect_copy);
  }
  run_list(p, list);
  compose(p);

  *work_root() = outer_work;
  *result_root() = outer_result;
}

// The word map boot builds, for a start from the booted-heap image.
static const ImageSlot effect_slots[] = {IMAGE_SLOT(effect_words, IMAGE_BYTES)};
static ImageSlotsRegistration effect_slots_registration(effect_slots);
