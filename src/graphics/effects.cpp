// The face effect pipeline: the effect table, argument reading, the life of
// the working image, and the final composition into the backing image.
//
// One table row per effect word, in a fixed order: the word, its number,
// flags saying which images the pipeline prepares before the effect runs,
// and the argument spec (one letter per argument, "!" after a required
// one).  A byte map from canonical symbols to rows makes the word lookup a
// single index.  The effects themselves are pixel routines (effect_ops.h);
// this file turns cells into pixel buffers and back.
//
// The working image lives in a root cell and each new result image in a
// second one, so the collector keeps both while argument words are
// evaluated or `draw` runs script code.  A nested run (an effect that draws
// a face) saves the outer two values and puts them back when it ends.
// Because allocation may run the collector, pixel pointers (Px) are taken
// after the last allocation of each step and never kept across one.
#include "graphics/effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/colour.h"
#include "graphics/effect_ops.h"
#include "kernel/memory.h"
#include "kernel/words.h"
#include "types/image.h"
#include "types/number.h"

void draw_run_guarded(Cell* image, int64_t face_colour, const Cell* block);

using fx::Px;

namespace {

// ---- the table -----------------------------------------------------------------------

enum : uint32_t {
  EF_FILL = 0x01,        // no working image: make one filled with the face colour
  EF_KEY = 0x02,         // apply a pending key first
  EF_IN_PLACE = 0x04,    // changes the working image: make it private
  EF_NEW = 0x08,         // writes into a new result image
  EF_NEW_SHARED = 0x10,  // as EF_NEW while the working image is not private
  EF_FACE_SIZE = 0x20,   // the new result has the face size
  EF_BLANK = 0x40,       // starts from a blank face-size image
  EF_NEEDS_IMAGE = 0x80, // skipped without a working image
  EF_SHOWS_UNDER = 0x100 // the face is not opaque
};

enum Effect {
  E_CLIP = 0, E_TILE = 1, E_TILE_VIEW = 2, E_FIT = 3, E_CROSS = 4, E_OVAL = 5, E_ARROW = 6, E_ASPECT = 7,
  E_FLIP = 8, E_BLUR = 9, E_CROP = 10, E_SHARPEN = 11, E_LUMA = 12, E_TINT = 13, E_CONTRAST = 14,
  E_GRAYSCALE = 15, E_EMBOSS = 16, E_INVERT = 17, E_REFLECT = 18, E_ROTATE = 19, E_COLORIZE = 20,
  E_GRADIENT = 21, E_GRADMUL = 22, E_GRADCOL = 23, E_DIFFERENCE = 24, E_MULTIPLY = 25, E_ADD = 26, E_MIX = 27,
  E_KEY = 28, E_SHADOW = 29, E_CHISEL = 30, E_GRID = 31, E_ROUND = 32, E_EXTEND = 33, E_HSV = 34, E_DRAW = 35,
  E_MERGE = 36, E_ANTI_ALIAS = 37, E_ALPHAMUL = 38, E_CONVOLVE = 39, E_SMOOTH = 255
};

struct EffectRow {
  const char* spec;
  const char* word;
  uint16_t number;
  uint32_t flags;
};

const EffectRow effect_rows[] = {
    {"", "clip", E_CLIP, 0xA8},           {"", "tile", E_TILE, 0xA8},
    {"", "tile-view", E_TILE_VIEW, 0xA8}, {"", "fit", E_FIT, 0x80},
    {"t", "cross", E_CROSS, 0x07},        {"t", "oval", E_OVAL, 0x07},
    {"td", "arrow", E_ARROW, 0x07},       {"", "aspect", E_ASPECT, 0x80},
    {"p", "flip", E_FLIP, 0x90},          {"", "blur", E_BLUR, 0x8A},
    {"pp", "crop", E_CROP, 0x80},         {"", "sharpen", E_SHARPEN, 0x8A},
    {"i", "luma", E_LUMA, 0x12},          {"i", "tint", E_TINT, 0x12},
    {"i", "contrast", E_CONTRAST, 0x92},  {"", "grayscale", E_GRAYSCALE, 0x12},
    {"", "emboss", E_EMBOSS, 0x0B},       {"b!nnl", "convolve", E_CONVOLVE, 0x0B},
    {"", "invert", E_INVERT, 0x12},       {"p!", "reflect", E_REFLECT, 0x90},
    {"i!", "rotate", E_ROTATE, 0x80},     {"ti", "colorize", E_COLORIZE, 0x12},
    {"ptt", "gradient", E_GRADIENT, 0x40}, {"ptt", "gradmul", E_GRADMUL, 0x13},
    {"ptt", "gradcol", E_GRADCOL, 0x13},  {"mti", "difference", E_DIFFERENCE, 0x13},
    {"mti", "multiply", E_MULTIPLY, 0x13}, {"pm!", "add", E_ADD, 0x13},
    {"t!", "hsv", E_HSV, 0x13},           {"pm!", "mix", E_MIX, 0x13},
    {"it", "key", E_KEY, 0x03},           {"wsmooth/", "shadow", E_SHADOW, 0x82},
    {"", "chisel", E_CHISEL, 0x40},       {"", "smooth", E_SMOOTH, 0x40},
    {"pptip", "grid", E_GRID, 0x07},      {"ptii", "round", E_ROUND, 0x107},
    {"pp", "extend", E_EXTEND, 0x82},     {"b!", "draw", E_DRAW, 0x07},
    {"", "merge", E_MERGE, 0x102},        {"", "anti-alias", E_ANTI_ALIAS, 0x8A},
    {"i!", "alphamul", E_ALPHAMUL, 0x92},
};
constexpr int ROW_COUNT = (int)(sizeof effect_rows / sizeof *effect_rows);
static_assert(ROW_COUNT == 41, "one row per effect word");

std::vector<uint8_t> effect_map;   // canonical symbol -> row, 255 for none
Cell* work_root = nullptr;
Cell* result_root = nullptr;
int effect_depth = 0;   // runs of the pipeline under way (an effect may draw faces)

bool is_word_value(const Cell* v) { return v->type == T_WORD || v->type == T_LIT_WORD; }

int effect_row_of(const Cell* v) {
  if (!is_word_value(v)) return -1;
  Sym s = VAL_CANON(v);
  return s < effect_map.size() && effect_map[s] != 255 ? effect_map[s] : -1;
}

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
  for (const char* s = row.spec; *s; n++) {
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

  bool has_work() const { return work_root->type == T_IMAGE; }
  void resize() {
    if (!has_work()) {
      F = w;
      U = h;
      return;
    }
    Px p = px_of(work_root);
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
    Px src = px_of(work_root);
    Cell copy;
    new_image(nullptr, src.w, src.h, &copy);
    src = px_of(work_root);
    memcpy(image_pixels(&copy), src.p, src.count() * 4);
    image_info(&copy)->flags = image_info(work_root)->flags;
    *work_root = copy;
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

void gradient_from_args(const Pipe& p, const Args& a, Px img) {
  bool dir = a.set[0];
  int dx = dir ? VAL_PAIR_X(&a.v[0]) : 0, dy = dir ? VAL_PAIR_Y(&a.v[0]) : 0;
  uint32_t face = (uint32_t)(p.face & 0xFFFFFF);
  uint32_t c1 = a.set[1] ? (uint32_t)tuple_colour(&a.v[1]) : face;
  uint32_t c2 = a.set[2] ? (uint32_t)tuple_colour(&a.v[2]) : a.set[1] ? face : (~face & 0xFFFFFF);
  fx::gradient(img, dir, dx, dy, c1, c2);
}

// Runs one effect from the working image into the result image (the
// working image itself when the flags made none); an effect that makes its
// own image leaves it in the result root.
void run_effect(Pipe& p, int number, Args& a) {
  Cell* work = work_root;
  Cell* res = result_root->type == T_IMAGE ? result_root : work_root;
  bool with_image = p.has_work();
  auto src = [&] { return px_of(work); };
  auto dst = [&] { return px_of(res); };
  switch (number) {
    case E_CLIP: {
      uint32_t c = p.face >= 0 ? (uint32_t)p.face : p.key >= 0 ? (uint32_t)p.key : 0xFFFFFFFFu;
      fx::fill(dst(), c);
      Px s = src();
      fx::copy_rect(dst(), 0, 0, s, 0, 0, s.w, s.h);
      break;
    }
    case E_TILE:
    case E_TILE_VIEW: {
      Px s = src();
      // Nothing to repeat: a clear face rather than a black one.
      if (s.w <= 0 || s.h <= 0) fx::fill(dst(), 0xFFFFFFFFu);
      if (number == E_TILE) {
        fx::tile(dst(), s, 0, 0);
      } else {
        fx::tile(dst(), s, to_pixel(p.x, p.view->sx), to_pixel(p.y, p.view->sy));
      }
      break;
    }
    case E_FIT:
      if (p.F != p.w || p.U != p.h) {
        p.new_window_image(p.w, p.h, result_root);
        fx::fit(px_of(result_root), src());
      }
      break;
    case E_ASPECT: {
      if (p.F <= 0 || p.U <= 0) break;
      int64_t nw, nh;
      if (p.w < (int64_t)p.h * p.F / p.U) {
        nw = p.w;
        nh = (int64_t)p.w * p.U / p.F;
      } else {
        nw = (int64_t)p.h * p.F / p.U;
        nh = p.h;
      }
      p.new_window_image(nw, nh, result_root);
      fx::fit(px_of(result_root), src());
      break;
    }
    case E_CROP: {
      int ox = a.set[0] ? VAL_PAIR_X(&a.v[0]) : 0, oy = a.set[0] ? VAL_PAIR_Y(&a.v[0]) : 0;
      int cw = a.set[1] ? VAL_PAIR_X(&a.v[1]) : p.w, ch = a.set[1] ? VAL_PAIR_Y(&a.v[1]) : p.h;
      if (cw < 0 || ch < 0) raise_error_arg(ERR_INVALID_ARG, &a.v[1]);
      p.new_window_image(cw, ch, result_root);
      Px d = px_of(result_root), s = src();
      fx::fill(d, 0xFFFFFFFFu);
      fx::copy_rect(d, 0, 0, s, to_pixel(ox, p.view->sx), to_pixel(oy, p.view->sy), d.w, d.h);
      break;
    }
    case E_FLIP: {
      bool mirror = true, upside = false;
      if (a.set[0]) {
        mirror = VAL_PAIR_X(&a.v[0]) != 0;
        upside = VAL_PAIR_Y(&a.v[0]) != 0;
      }
      fx::flip(dst(), src(), mirror, upside);
      break;
    }
    case E_REFLECT: fx::reflect(dst(), src(), VAL_PAIR_X(&a.v[0]), VAL_PAIR_Y(&a.v[0])); break;
    case E_ROTATE: {
      int angle = VAL_INT(&a.v[0]);
      Px s = src();
      if (angle == 90 || angle == 270) {
        new_image(nullptr, s.h, s.w, result_root);
        fx::rotate(px_of(result_root), src(), angle);
      } else if (angle == 180) {
        if (!p.priv) new_image(nullptr, s.w, s.h, result_root);
        fx::rotate(p.priv ? src() : px_of(result_root), src(), 180);
      }
      break;
    }
    case E_EXTEND: {
      Px s = src();
      int px = a.set[0] ? VAL_PAIR_X(&a.v[0]) : s.w / 2, py = a.set[0] ? VAL_PAIR_Y(&a.v[0]) : s.h / 2;
      int dx = a.set[1] ? VAL_PAIR_X(&a.v[1]) : p.w - s.w, dy = a.set[1] ? VAL_PAIR_Y(&a.v[1]) : p.h - s.h;
      dx = std::max(dx, 0);
      dy = std::max(dy, 0);
      if (px < 0 || py < 0 || px >= s.w || py >= s.h || (dx == 0 && dy == 0)) break;
      new_image(nullptr, (int64_t)s.w + dx, (int64_t)s.h + dy, result_root);
      fx::extend(px_of(result_root), src(), px, py, dx, dy);
      break;
    }
    case E_CROSS: fx::cross(dst(), p.draw_colour(a, 0)); break;
    case E_OVAL: fx::oval(dst(), p.draw_colour(a, 0)); break;
    case E_ARROW:
      fx::arrow(dst(), p.draw_colour(a, 0), a.set[1] ? get_double(&a.v[1]) : 1.0, p.view->sx);
      break;
    case E_GRID: {
      int sx = a.set[0] ? VAL_PAIR_X(&a.v[0]) : 8, sy = a.set[0] ? VAL_PAIR_Y(&a.v[0]) : 8;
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
      fx::grid(dst(), sx, sy, ox, oy, p.draw_colour(a, 2), wx, wy);
      break;
    }
    case E_ROUND: {
      int px = a.set[0] ? VAL_PAIR_X(&a.v[0]) : 0, py = a.set[0] ? VAL_PAIR_Y(&a.v[0]) : 1;
      fx::round_tab(dst(), px, py, p.draw_colour(a, 1), a.set[2] ? VAL_INT(&a.v[2]) : 0,
                    a.set[3] ? VAL_INT(&a.v[3]) : 1, p.face_pixel());
      // The cut corners show what lies under the face, not its colour.
      p.face = -1;
      break;
    }
    case E_BLUR: fx::blur(dst(), src()); break;
    case E_SHARPEN: fx::sharpen(dst(), src()); break;
    case E_EMBOSS: fx::emboss(dst(), src()); break;
    case E_CONVOLVE: {
      double kernel[9];
      const Cell* b = &a.v[0];
      effect_load_kernel(VAL_BLK(b), SER_TAIL(VAL_SERIES(b)) - std::min(VAL_INDEX(b), SER_TAIL(VAL_SERIES(b))),
                         kernel);
      auto num = [&](int k) {
        return !a.set[k] ? 0.0 : a.v[k].type == T_INTEGER ? (double)VAL_INT(&a.v[k]) : get_double(&a.v[k]);
      };
      fx::convolve(dst(), src(), kernel, num(1), num(2), a.set[3] && VAL_LOGIC(&a.v[3]));
      break;
    }
    case E_ANTI_ALIAS: fx::anti_alias(dst(), src()); break;
    case E_LUMA:
    case E_TINT:
    case E_GRAYSCALE:
    case E_INVERT:
    case E_COLORIZE: {
      int n = a.set[0] && a.v[0].type == T_INTEGER ? VAL_INT(&a.v[0]) : 2;
      uint32_t k = a.set[0] && a.v[0].type == T_TUPLE ? (uint32_t)tuple_colour(&a.v[0]) : (uint32_t)(p.face & 0xFFFFFF);
      if (!with_image) {
        // A plain coloured face changes its colour; none stays none.
        if (p.face < 0) break;
        uint32_t c = (uint32_t)p.face;
        c = number == E_LUMA ? fx::luma_colour(c, n)
          : number == E_TINT ? fx::tint_colour(c, n)
          : number == E_GRAYSCALE ? fx::grayscale_colour(c)
          : number == E_INVERT ? fx::invert_colour(c)
                               : fx::colorize_colour(c, k);
        p.face = c & 0xFFFFFF;
        break;
      }
      switch (number) {
        case E_LUMA: fx::luma(dst(), src(), n); break;
        case E_TINT: fx::tint(dst(), src(), n); break;
        case E_GRAYSCALE: fx::grayscale(dst(), src()); break;
        case E_INVERT: fx::invert(dst(), src()); break;
        default: fx::colorize(dst(), src(), k, a.set[1] ? VAL_INT(&a.v[1]) : 255); break;
      }
      break;
    }
    case E_CONTRAST: fx::contrast(dst(), src(), a.set[0] ? VAL_INT(&a.v[0]) : 10); break;
    case E_HSV: {
      const uint8_t* t = tuple_bytes(&a.v[0]);
      int n = tuple_len(&a.v[0]);
      fx::hsv(dst(), src(), n > 0 ? t[0] : 0, n > 1 ? t[1] : 0, n > 2 ? t[2] : 0);
      break;
    }
    case E_ALPHAMUL: fx::alphamul(dst(), src(), VAL_INT(&a.v[0])); break;
    case E_MULTIPLY:
    case E_DIFFERENCE: {
      if (a.set[0]) {
        Px m = px_of(&a.v[0]);
        number == E_MULTIPLY ? fx::multiply_image(dst(), src(), m) : fx::difference_image(dst(), src(), m);
        break;
      }
      uint32_t k = (uint32_t)(p.face & 0xFFFFFF);
      if (a.set[1]) {
        k = (uint32_t)tuple_colour(&a.v[1]);
      } else if (a.set[2]) {
        int g = fx::clamp255(VAL_INT(&a.v[2]));
        k = fx::pix(0, g, g, g);
      }
      number == E_MULTIPLY ? fx::multiply_colour(dst(), src(), k) : fx::difference_colour(dst(), src(), k);
      break;
    }
    case E_ADD:
    case E_MIX: {
      int ox = a.set[0] ? VAL_PAIR_X(&a.v[0]) : 0, oy = a.set[0] ? VAL_PAIR_Y(&a.v[0]) : 0;
      Px m = px_of(&a.v[1]);
      number == E_ADD ? fx::add(dst(), src(), m, ox, oy) : fx::mix(dst(), src(), m, ox, oy);
      break;
    }
    case E_GRADIENT:
      gradient_from_args(p, a, dst());
      p.key_pending = false;
      break;
    case E_GRADMUL:
    case E_GRADCOL: {
      Px s = src();
      std::vector<uint32_t> g(s.count());
      Px gp{g.data(), s.w, s.h};
      gradient_from_args(p, a, gp);
      number == E_GRADMUL ? fx::multiply_image(dst(), src(), gp) : fx::gradcol(dst(), src(), gp);
      break;
    }
    case E_CHISEL: fx::chisel(dst(), p.face); break;
    case E_SMOOTH: break;
    case E_KEY:
      if (a.set[0]) {
        p.key = VAL_INT(&a.v[0]);
        p.key_mode = 1;
      } else {
        p.key = a.set[1] ? tuple_colour(&a.v[1]) : 0;
        p.key_mode = 0;
      }
      p.key_pending = true;
      break;
    case E_SHADOW: {
      bool smooth = a.set[0];
      int k = smooth ? 5 : 4;
      Px s = src();
      Cell padded;
      new_image(nullptr, (int64_t)s.w + k, (int64_t)s.h + k, &padded);
      fx::shadow_pad(px_of(&padded), src());
      if (!smooth) {
        fx::shadow_hard(px_of(&padded));
        *result_root = padded;
        break;
      }
      Px pp = px_of(&padded);
      new_image(nullptr, pp.w, pp.h, result_root);
      std::vector<uint32_t> scratch(px_of(&padded).count());
      fx::shadow_smooth(px_of(result_root), px_of(&padded), scratch.data());
      break;
    }
    case E_MERGE: {
      p.new_window_image(p.w, p.h, result_root);
      Px d = px_of(result_root);
      if (p.saved.type == T_IMAGE) {
        Px s = px_of(&p.saved);
        fx::copy_rect(d, 0, 0, s, 0, 0, s.w, s.h);
      } else {
        copy_from_backing(p, result_root);
      }
      if (with_image) {
        bool alpha = image_has_alpha(work, false);
        Px s = src();
        int cw = std::min(d.w, s.w), chh = std::min(d.h, s.h);
        for (int yy = 0; yy < chh; yy++)
          for (int xx = 0; xx < cw; xx++) {
            uint32_t q = s.at(xx, yy), t = d.at(xx, yy);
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
      break;
    }
    case E_DRAW: {
      Cell img = *work_root, block = a.v[0];
      save_value(&img);
      draw_run_guarded(&img, p.face, &block);
      break;
    }
    default: break;
  }
}

// Prepares the images by the row's flags; false when the effect is skipped.
bool prepare(Pipe& p, const EffectRow& row) {
  uint32_t f = row.flags;
  set_none(result_root);
  if ((f & EF_FILL) && !p.has_work()) {
    p.new_window_image(p.F, p.U, work_root);
    fx::fill(px_of(work_root), p.face_pixel());
    p.priv = true;
  }
  if ((f & EF_BLANK) && !p.priv) {
    p.new_window_image(p.w, p.h, work_root);
    // Nothing may paint a lone `smooth`; clear shows what lies under.
    fx::fill(px_of(work_root), 0xFFFFFFFFu);
    p.priv = true;
    p.resize();
  }
  if (!p.has_work()) return !(f & EF_NEEDS_IMAGE);
  if ((f & EF_KEY) && p.key_pending) {
    // Keying changes pixels: never those of the face's own image.
    p.make_private();
    apply_key(work_root, p.key, p.key_mode);
    p.key_pending = false;
  }
  if ((f & EF_IN_PLACE) && !p.priv) {
    p.make_private();
  } else if ((f & EF_NEW) || ((f & EF_NEW_SHARED) && !p.priv)) {
    if (f & EF_FACE_SIZE) {
      p.new_window_image(p.w, p.h, result_root);
    } else {
      // The working image's own pixel size, so same-size filters never
      // meet a rounding difference of the scale.
      Px s = px_of(work_root);
      new_image(nullptr, s.w, s.h, result_root);
    }
  }
  return true;
}

void run_list(Pipe& p, const List& list) {
  uint32_t k = list.index;
  while (k < list.tail()) {
    int r = effect_row_of(list.at(k));
    k++;
    if (r < 0) continue;
    const EffectRow& row = effect_rows[r];
    Args a;
    if (!read_args(row, list, &k, &a)) continue;
    if (!prepare(p, row)) continue;
    run_effect(p, row.number, a);
    if (result_root->type == T_IMAGE && !same_image(result_root, work_root)) {
      *work_root = *result_root;
      p.priv = true;
    }
    set_none(result_root);
    // Pixels changed: the cached transparency answer no longer holds.
    if (p.priv && p.has_work() && row.number != E_KEY) image_info(work_root)->flags = 0;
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
  bool alpha = image_has_alpha(work_root, false);
  if (!(p.F >= p.w && p.U >= p.h && !alpha && !p.key_pending)) {
    if (p.saved.type == T_IMAGE) {
      blit_clipped(p, face_clip, &p.saved, ox, oy, -1, 0);
    } else if (p.face >= 0) {
      fill_clipped(p, face_clip, (uint32_t)p.face);
    }
  }
  std::vector<PixRect> clip = clip_rects(p, p.x, p.y, std::min(p.F, p.w), std::min(p.U, p.h));
  if (!p.key_pending) {
    blit_clipped(p, clip, work_root, ox, oy, alpha ? 2 : -1, 0);
  } else if (alpha) {
    p.make_private();
    apply_key(work_root, p.key, p.key_mode);
    blit_clipped(p, clip, work_root, ox, oy, 2, 0);
  } else {
    blit_clipped(p, clip, work_root, ox, oy, p.key_mode, p.key);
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
  if (!work_root) {
    work_root = alloc_root_cell();
    result_root = alloc_root_cell();
    set_none(work_root);
    set_none(result_root);
  }
  if (!effect_map.empty()) return;
  Sym syms[ROW_COUNT];
  Sym top = 0;
  for (int r = 0; r < ROW_COUNT; r++) {
    syms[r] = canonical_of(intern_word(effect_rows[r].word));
    top = std::max(top, syms[r]);
  }
  effect_map.assign((size_t)top + 1, 255);
  for (int r = 0; r < ROW_COUNT; r++) effect_map[syms[r]] = (uint8_t)r;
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
    set_none(work_root);
    set_none(result_root);
  }
  Cell outer_work = *work_root, outer_result = *result_root;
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
    *work_root = *image;
  } else {
    set_none(work_root);
  }
  set_none(result_root);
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

  *work_root = outer_work;
  *result_root = outer_result;
}
