// The face compositor: damage regions become pixels of a window's backing
// image, and damaged rectangles go to the screen.
//
// Everything is bounded by the damage: a face whose rectangle misses it is
// skipped with its whole pane, and the part of a face that is drawn is its
// visible region (clipped by its ancestors, minus the opaque faces drawn
// after it) cut to the damage.  Regions are scratch values from the region
// pools, each released before the routine that made it returns, also when
// a feel function raises an error (RegionHold).  Face values are copied out
// of their objects before any call that may run script code, which may
// change or collect what a pointer into an object would see.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/colour.h"
#include "graphics/view/view_internal.h"
#include "kernel/core.h"

namespace gfx {

static int32_t N(double v) { return (int32_t)(v + 0.5); }

ApplyFaceEffectsFn apply_face_effects_hook = nullptr;
EffectShowsUnderFn effect_shows_under_hook = nullptr;

namespace {

// A scratch region released on every way out of a scope.
struct RegionHold {
  Region* r;
  RegionHold() : r(region_new()) {}
  ~RegionHold() { region_free(r); }
  RegionHold(const RegionHold&) = delete;
  RegionHold& operator=(const RegionHold&) = delete;
};

bool pair_of(const Cell* c, int32_t* x, int32_t* y) {
  if (c->type != T_PAIR) return false;
  *x = VAL_PAIR_X(c);
  *y = VAL_PAIR_Y(c);
  return true;
}

// The pixel rectangle of a window rectangle: each end converted on its own.
struct PixRect {
  int32_t x, y, w, h;
};
PixRect to_pixels(ViewWindow* w, int64_t x, int64_t y, int64_t width, int64_t height) {
  PixRect p;
  p.x = view_px((double)x, w->sx);
  p.y = view_px((double)y, w->sy);
  p.w = view_px((double)(x + width), w->sx) - p.x;
  p.h = view_px((double)(y + height), w->sy) - p.y;
  return p;
}

// How far a source pixel lies from the target pixel it goes to, when
// target (x, y) takes source (src_x, src_y).
struct SourceShift {
  int64_t dx, dy;
};
SourceShift source_shift(ViewWindow* w, int32_t x, int32_t y, int32_t src_x, int32_t src_y) {
  PixRect origin = to_pixels(w, x, y, 0, 0), sorigin = to_pixels(w, src_x, src_y, 0, 0);
  return {(int64_t)sorigin.x - origin.x, (int64_t)sorigin.y - origin.y};
}

// Cuts a target pixel rectangle to where its source pixels lie in a source
// image of sw x sh, and gives the source corner; false when nothing is left.
// Worked in 64 bits: a far source corner must not wrap into the image.
bool cut_to_source(PixRect* p, SourceShift shift, int32_t sw, int32_t sh, int32_t* sx, int32_t* sy) {
  int64_t x1 = p->x + shift.dx, y1 = p->y + shift.dy, x2 = x1 + p->w, y2 = y1 + p->h;
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 > sw) x2 = sw;
  if (y2 > sh) y2 = sh;
  if (x2 <= x1 || y2 <= y1) return false;
  *p = PixRect{(int32_t)(x1 - shift.dx), (int32_t)(y1 - shift.dy), (int32_t)(x2 - x1), (int32_t)(y2 - y1)};
  *sx = (int32_t)x1;
  *sy = (int32_t)y1;
  return true;
}

// Cuts a pixel rectangle to an image of iw x ih; false when nothing is left.
bool cut_to(PixRect* p, int32_t iw, int32_t ih) {
  int32_t x, y;
  return cut_to_source(p, SourceShift{0, 0}, iw, ih, &x, &y);
}

void image_size(const Cell* img, int32_t* w, int32_t* h) {
  ImageInfo* info = image_info(img);
  *w = (int32_t)info->width;
  *h = info->width ? (int32_t)(image_pixel_count(img) / info->width) : 0;
}

// The region a fill or copy works on: the clip cut to the rectangle, or the
// rectangle alone.
void work_region(ViewWindow* w, Region* out, int32_t x, int32_t y, int32_t width, int32_t height,
                 bool use_clip) {
  if (use_clip) {
    region_copy(out, w->clip);
    region_intersect_rect(out, x, y, width, height);
  } else {
    region_add_rect(out, x, y, width, height);
  }
}

// A walk up `parent-face`: each step answers the parent, or 0 at the top.
// A chain that loops ends where the walk comes round again (Brent's check:
// the mark moves to the walk's place after 1, 2, 4, ... steps), so any depth
// is walked in full and a loop in linear time.
struct ParentWalk {
  CtxH mark;
  size_t power = 1, steps = 0;
  explicit ParentWalk(CtxH f) : mark(f) {}
  CtxH up(CtxH p) {
    CtxH next = face_parent(p);
    if (next == mark) return 0;
    if (++steps == power) mark = next, power *= 2, steps = 0;
    return next;
  }
};

}  // namespace

// ---- faces ---------------------------------------------------------------------

int64_t face_colour_value(const Cell* v) {
  if (v->type == T_NONE) return -1;
  if (v->type != T_TUPLE) return 0;
  const uint8_t* b = tuple_bytes(v);
  int n = tuple_len(v);
  uint32_t r = n > 0 ? b[0] : 0, g = n > 1 ? b[1] : 0, bl = n > 2 ? b[2] : 0;
  return (int64_t)(r << 16 | g << 8 | bl);
}

void face_edge_size(CtxH f, int32_t* ex, int32_t* ey) {
  *ex = *ey = 0;
  Cell* edge = face_field(f, FACE_EDGE);
  if (edge->type != T_OBJECT) return;
  Cell* size = view_field(edge, vsym.size);
  if (size) pair_of(size, ex, ey);
}

void face_size_of(ViewWindow* w, CtxH f, int32_t* width, int32_t* height) {
  if (w && !face_parent(f) && view_window_face(w) == f) {
    *width = w->span_w;
    *height = w->span_h;
    return;
  }
  *width = *height = 0;
  pair_of(face_field(f, FACE_SIZE), width, height);
}

void face_window_offset(CtxH f, int32_t* x, int32_t* y) {
  int64_t ax = 0, ay = 0;
  ParentWalk walk(f);
  for (CtxH p; (p = walk.up(f)); f = p) {
    int32_t ox, oy, ex, ey;
    if (pair_of(face_field(f, FACE_OFFSET), &ox, &oy)) ax += ox, ay += oy;
    face_edge_size(p, &ex, &ey);
    ax += ex, ay += ey;
  }
  *x = (int32_t)ax;
  *y = (int32_t)ay;
}

// The inner area at window position (x, y) of the face's rectangle.
static void inner_area(CtxH f, int32_t x, int32_t y, int32_t w, int32_t h, int32_t* ix, int32_t* iy,
                       int32_t* iw, int32_t* ih) {
  int32_t ex, ey;
  face_edge_size(f, &ex, &ey);
  *ix = x + ex;
  *iy = y + ey;
  *iw = w - 2 * ex;
  *ih = h - 2 * ey;
  if (*iw <= 0) *iw = 1;
  if (*ih <= 0) *ih = 1;
  // Never beyond the face itself: an edge too big for the face would put
  // that last pixel outside it, where the pane could be seen but the
  // redraw, which skips a face that misses the damage, never paints it.
  int64_t x2 = std::min((int64_t)*ix + *iw, (int64_t)x + w), y2 = std::min((int64_t)*iy + *ih, (int64_t)y + h);
  *ix = std::max(*ix, x);
  *iy = std::max(*iy, y);
  *iw = (int32_t)std::max<int64_t>(0, x2 - *ix);
  *ih = (int32_t)std::max<int64_t>(0, y2 - *iy);
}

bool face_is_opaque(CtxH f) {
  Cell* edge = face_field(f, FACE_EDGE);
  if (edge->type == T_OBJECT) {
    Cell* c = view_field(edge, vsym.color);
    if (c && c->type == T_NONE) return false;
    Cell* e = view_field(edge, vsym.effect);
    if (e && e->type == T_WORD && VAL_CANON(e) == vsym.nubs) return false;
  }
  if (face_field(f, FACE_COLOR)->type == T_NONE && face_field(f, FACE_SAVED_AREA)->type != T_IMAGE)
    return false;
  Cell* effect = face_field(f, FACE_EFFECT);
  if (effect_shows_under_hook && (effect->type == T_WORD || effect->type == T_BLOCK) &&
      effect_shows_under_hook(effect))
    return false;
  return true;
}

bool face_call_feel_redraw(CtxH f, Sym action, int32_t x, int32_t y) {
  Cell feel = *face_field(f, FACE_FEEL);
  if (feel.type != T_OBJECT) return false;
  Cell* r = view_field(&feel, vsym.redraw);
  if (!r) return false;
  Cell redraw = *r;
  if (is_function_kind(redraw.type)) {
    SaveMark keep;
    save_value(&feel);
    Cell face;
    set_cell(&face, T_OBJECT, f);
    Cell word, at;
    init_word(&word, action);
    set_pair(&at, x, y);
    invoke_function(&redraw, &face, &word, &at, nullptr);
    return true;
  }
  if (redraw.type == T_BLOCK) {
    SaveMark keep;
    save_value(&redraw);
    do_block(VAL_SERIES(&redraw), VAL_INDEX(&redraw));
    return true;
  }
  return false;
}

// ---- visible regions and damage ----------------------------------------------------

// Removes from r what the face (at its parent's inner origin x, y) covers.
static void subtract_covering_faces(ViewWindow* w, Region* r, const Cell* face, int32_t x, int32_t y,
                                    const Region* clip, bool force) {
  CtxH f = get_face(face);
  if (!f || !face_shown(f)) return;
  int32_t ox = 0, oy = 0, fw = 0, fh = 0;
  pair_of(face_field(f, FACE_OFFSET), &ox, &oy);
  pair_of(face_field(f, FACE_SIZE), &fw, &fh);
  int32_t fx = x + ox, fy = y + oy;
  if (!region_overlaps_rect(r, fx, fy, fw, fh)) return;
  RegionHold cut;
  region_copy(cut.r, clip);
  region_intersect_rect(cut.r, fx, fy, fw, fh);
  if (force || face_is_opaque(f)) {
    region_subtract(r, cut.r);
    return;
  }
  int32_t ix, iy, iw, ih;
  inner_area(f, fx, fy, fw, fh, &ix, &iy, &iw, &ih);
  region_intersect_rect(cut.r, ix, iy, iw, ih);
  check_c_stack();
  each_pane_value(face, false, [&](const Cell* pf, const Cell*, uint32_t) {
    subtract_covering_faces(w, r, pf, ix, iy, cut.r, false);
  });
}

// Removes from r what the faces after item i of a pane block cover (drawn
// after it, hence over it), at the block owner's inner origin x, y.
static void subtract_later_siblings(ViewWindow* w, Region* r, const Cell* block, uint32_t i, int32_t x,
                                    int32_t y, const Region* clip, bool all) {
  int32_t bx, by, bw, bh;
  if (!region_bounds(r, &bx, &by, &bw, &bh)) return;
  for (uint32_t j = i + 1; j < VAL_TAIL(block); j++) {
    Cell item = *BLK_AT(VAL_SERIES(block), j);
    // Siblings wholly outside what is left cannot cover any of it: a look
    // at their rectangle spares the full face check.
    if (item.type == T_OBJECT && CTX_LEN(VAL_CTX(&item)) > FACE_SIZE) {
      Cell* off = face_field(VAL_CTX(&item), FACE_OFFSET);
      Cell* sz = face_field(VAL_CTX(&item), FACE_SIZE);
      if (off->type == T_PAIR && sz->type == T_PAIR) {
        int64_t x1 = (int64_t)x + VAL_PAIR_X(off), y1 = (int64_t)y + VAL_PAIR_Y(off);
        if (x1 >= (int64_t)bx + bw || y1 >= (int64_t)by + bh || x1 + VAL_PAIR_X(sz) <= bx ||
            y1 + VAL_PAIR_Y(sz) <= by)
          continue;
      }
    }
    subtract_covering_faces(w, r, &item, x, y, clip, all);
    if (!region_bounds(r, &bx, &by, &bw, &bh)) break;
  }
}

// Removes from r what the faces of f's own pane cover inside its inner area.
static void subtract_own_pane(ViewWindow* w, Region* r, CtxH f, int32_t ix, int32_t iy, int32_t iw, int32_t ih) {
  RegionHold p;
  region_add_rect(p.r, ix, iy, iw, ih);
  Cell face;
  set_cell(&face, T_OBJECT, f);
  each_pane_value(&face, false, [&](const Cell* pf, const Cell*, uint32_t) {
    subtract_covering_faces(w, r, pf, ix, iy, p.r, false);
  });
}

Region* view_visible_region_of_face(ViewWindow* w, CtxH f, bool own, bool all) {
  // The face and its ancestors, and their window positions found from the
  // top down: one pass, however deep the face lies.
  std::vector<CtxH> chain{f};
  ParentWalk walk(f);
  for (CtxH p = f; (p = walk.up(p));) chain.push_back(p);
  std::vector<std::pair<int32_t, int32_t>> at(chain.size(), {0, 0});
  for (size_t k = chain.size() - 1; k-- > 0;) {
    int32_t ox = 0, oy = 0, ex, ey;
    pair_of(face_field(chain[k], FACE_OFFSET), &ox, &oy);
    face_edge_size(chain[k + 1], &ex, &ey);
    at[k] = {at[k + 1].first + ex + ox, at[k + 1].second + ey + oy};
  }
  Region* r = region_new();
  // whole: the face with its edge ring, what later siblings can cover.
  RegionHold whole;
  int32_t x = at[0].first, y = at[0].second, fw, fh;
  face_size_of(w, f, &fw, &fh);
  region_add_rect(r, x, y, fw, fh);
  region_add_rect(whole.r, x, y, fw, fh);
  if (!own) {
    int32_t ix, iy, iw, ih;
    inner_area(f, x, y, fw, fh, &ix, &iy, &iw, &ih);
    subtract_own_pane(w, r, f, ix, iy, iw, ih);
  }
  for (size_t k = 1; k < chain.size() && !region_empty(r); k++) {
    CtxH a = chain[k], child = chain[k - 1];
    if (!face_shown(a)) {
      region_clear(r);
      break;
    }
    int32_t aw, ah, aix, aiy, aiw, aih;
    face_size_of(w, a, &aw, &ah);
    inner_area(a, at[k].first, at[k].second, aw, ah, &aix, &aiy, &aiw, &aih);
    region_intersect_rect(r, aix, aiy, aiw, aih);
    region_intersect_rect(whole.r, aix, aiy, aiw, aih);
    Cell pane = *face_field(a, FACE_PANE);
    if (pane.type != T_BLOCK) continue;
    SaveMark keep;
    save_value(&pane);
    for (uint32_t i = VAL_INDEX(&pane); i < VAL_TAIL(&pane); i++) {
      Cell* item = BLK_AT(VAL_SERIES(&pane), i);
      if (item->type == T_OBJECT && VAL_CTX(item) == child) {
        subtract_later_siblings(w, r, &pane, i, aix, aiy, whole.r, all);
        break;
      }
    }
  }
  return r;
}

void view_damage_face(ViewWindow* w, CtxH f) {
  if (!face_shown(f)) return;
  Region* now = view_visible_region_of_face(w, f, true, false);
  RegionHold hold;
  region_free(hold.r);
  hold.r = now;
  Cell old_offset = *face_field(f, FACE_OLD_OFFSET), old_size = *face_field(f, FACE_OLD_SIZE);
  if (old_offset.type == T_PAIR && old_size.type == T_PAIR) {
    Cell offset = *face_field(f, FACE_OFFSET), size = *face_field(f, FACE_SIZE);
    *face_field(f, FACE_OFFSET) = old_offset;
    *face_field(f, FACE_SIZE) = old_size;
    Region* then = view_visible_region_of_face(w, f, true, false);
    *face_field(f, FACE_OFFSET) = offset;
    *face_field(f, FACE_SIZE) = size;
    region_union(now, then);
    region_free(then);
  }
  region_union(w->damage, now);
}

// ---- drawing primitives -------------------------------------------------------------

Cell* view_backing_or(ViewWindow* w, Cell* image) { return image ? image : view_backing(w); }

void view_set_clip(ViewWindow* w, const Region* r, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (r) {
    region_copy(w->clip, r);
    region_intersect_rect(w->clip, x, y, width, height);
  } else {
    region_clear(w->clip);
    region_add_rect(w->clip, x, y, width, height);
  }
}

void view_fill_rect(ViewWindow* w, Cell* image, int32_t x, int32_t y, int32_t width, int32_t height,
                    uint32_t pixel, bool use_clip) {
  Cell* img = view_backing_or(w, image);
  if (img->type != T_IMAGE) return;
  RegionHold reg;
  work_region(w, reg.r, x, y, width, height, use_clip);
  int32_t iw, ih;
  image_size(img, &iw, &ih);
  uint32_t* px = image_pixels(img);
  for (RegionNode* b = reg.r->bands; b; b = b->next)
    for (RegionNode* s = b->first; s; s = s->next) {
      PixRect p = to_pixels(w, s->low, b->low, (int64_t)s->high - s->low + 1, (int64_t)b->high - b->low + 1);
      if (!cut_to(&p, iw, ih)) continue;
      fill_pixel_rect(px + (size_t)p.y * iw + p.x, pixel, (uint32_t)p.w, (uint32_t)p.h, (uint32_t)iw, false);
    }
}

void view_copy_image_rect(ViewWindow* w, Cell* target, int32_t x, int32_t y, int32_t width, int32_t height,
                          const Cell* source, int32_t src_x, int32_t src_y, bool use_clip) {
  if (source->type != T_IMAGE) return;
  RegionHold reg;
  work_region(w, reg.r, x, y, width, height, use_clip);
  SourceShift shift = source_shift(w, x, y, src_x, src_y);
  int32_t sw, sh, tw = 0, th = 0;
  image_size(source, &sw, &sh);
  if (target) image_size(target, &tw, &th);
  const WindowBackend* be = view_backend();
  for (RegionNode* b = reg.r->bands; b; b = b->next)
    for (RegionNode* s = b->first; s; s = s->next) {
      PixRect p = to_pixels(w, s->low, b->low, (int64_t)s->high - s->low + 1, (int64_t)b->high - b->low + 1);
      int32_t sx, sy;
      if (!cut_to_source(&p, shift, sw, sh, &sx, &sy)) continue;
      const uint32_t* spx = image_pixels(source);
      if (target) {
        PixRect q = p;
        if (!cut_to(&q, tw, th)) continue;
        sx += q.x - p.x;
        sy += q.y - p.y;
        uint32_t* tpx = image_pixels(target);
        for (int32_t row = 0; row < q.h; row++)
          memcpy(tpx + (size_t)(q.y + row) * tw + q.x, spx + (size_t)(sy + row) * sw + sx, (size_t)q.w * 4);
      } else if (w->os && be) {
        be->put_pixels(w->os, spx + (size_t)sy * sw + sx, sw, p.x, p.y, p.w, p.h);
      }
    }
}

namespace {

void blit_row_with_mode(uint32_t* dst, const uint32_t* src, int32_t n, uint32_t key, int mode) {
  for (int32_t i = 0; i < n; i++) {
    uint32_t p = src[i];
    switch (mode) {
      case 0:
        if ((p & 0xFFFFFF) != (key & 0xFFFFFF)) dst[i] = p;
        break;
      case 1: {
        uint32_t luma = (30 * ((p >> 16) & 255) + 59 * ((p >> 8) & 255) + 11 * (p & 255)) / 100;
        if (luma > key) dst[i] = p;
        break;
      }
      case 2: {
        uint32_t t = p >> 24;
        if (t == 0) {
          dst[i] = p;
        } else if (t < 255) {
          uint32_t q = dst[i], out = q & 0xFF000000u;
          for (int sh = 0; sh < 24; sh += 8) {
            uint32_t a = (q >> sh) & 255, b = (p >> sh) & 255;
            out |= ((a * t + b * (255 - t)) / 255) << sh;
          }
          dst[i] = out;
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

void view_blend_image_rect(ViewWindow* w, Cell* target, int32_t x, int32_t y, int32_t width, int32_t height,
                           const Cell* source, int32_t src_x, int32_t src_y, uint32_t key, int mode, bool no_rect) {
  Cell* img = view_backing_or(w, target);
  if (source->type != T_IMAGE || img->type != T_IMAGE) return;
  // The clip cut to the rectangle: a blend never writes outside the clip,
  // where faces drawn over this one may already lie.
  RegionHold reg;
  region_copy(reg.r, w->clip);
  if (!no_rect) region_intersect_rect(reg.r, x, y, width, height);
  SourceShift shift = source_shift(w, x, y, src_x, src_y);
  int32_t sw, sh, tw, th;
  image_size(source, &sw, &sh);
  image_size(img, &tw, &th);
  for (RegionNode* b = reg.r->bands; b; b = b->next)
    for (RegionNode* s = b->first; s; s = s->next) {
      PixRect p = to_pixels(w, s->low, b->low, (int64_t)s->high - s->low + 1, (int64_t)b->high - b->low + 1);
      if (!cut_to(&p, tw, th)) continue;
      int32_t sx, sy;
      if (!cut_to_source(&p, shift, sw, sh, &sx, &sy)) continue;
      const uint32_t* spx = image_pixels(source);
      uint32_t* tpx = image_pixels(img);
      for (int32_t row = 0; row < p.h; row++)
        blit_row_with_mode(tpx + (size_t)(p.y + row) * tw + p.x, spx + (size_t)(sy + row) * sw + sx, p.w, key, mode);
    }
}

void image_fill_transparent(Cell* image) {
  if (image->type != T_IMAGE) return;
  fill_image_color(image_pixels(image), 0xFFFFFFFFu, image_pixel_count(image), false);
}

// ---- edges ------------------------------------------------------------------------------

namespace {

uint32_t rgb_pixel(int64_t rgb) { return (uint32_t)rgb & 0xFFFFFF; }

}  // namespace

static void draw_edge(ViewWindow* w, CtxH f, const Region* c, int32_t x, int32_t y, int32_t fw, int32_t fh,
                      int32_t ex, int32_t ey, int64_t colour) {
  view_set_clip(w, c, x, y, fw, fh);
  Cell edge = *face_field(f, FACE_EDGE);
  Cell* kind = view_field(&edge, vsym.effect);
  Sym k = kind && kind->type == T_WORD ? VAL_CANON(kind) : 0;
  double sx = w->sx, sy = w->sy;
  if (k == vsym.bevel || k == vsym.ibevel) {
    uint32_t light, dark;
    colour_bevel(colour, &light, &dark);
    if (k == vsym.ibevel) std::swap(light, dark);
    if (ey > 0) {
      view_fill_rect(w, nullptr, x, y, fw, ey, light, true);
      view_fill_rect(w, nullptr, x, y + fh - ey, fw, ey, dark, true);
    }
    if (ex > 0) {
      view_fill_rect(w, nullptr, x, y, ex, fh, light, true);
      view_fill_rect(w, nullptr, x + fw - ex, y, ex, fh, dark, true);
    }
    if (ex > 0 && ey > 0) {
      for (int32_t i = 0; i < N(ex / sx); i++) {
        int32_t r = N(i * sx);
        view_fill_rect(w, nullptr, x + r, y + fh - N((i + 1) * sy), ex - r, N(sy), dark, true);
        view_fill_rect(w, nullptr, x + fw - ex, y + N(i * sy), ex - N((i + 1) * sx), N(sy), light, true);
      }
    }
    return;
  }
  if (k == vsym.bezel || k == vsym.ibezel) {
    uint32_t base = rgb_pixel(colour < 0 ? 0 : colour), dark;
    double h, s, v;
    if (colour_rgb_to_hsv(base, &h, &s, &v)) {
      dark = colour_hsv_to_rgb(h, s, v / 2);
    } else {
      dark = (base >> 1) & 0x7F7F7F;
    }
    uint32_t first = base, second = dark;
    if (k == vsym.ibezel) std::swap(first, second);
    view_fill_rect(w, nullptr, x, y, fw, ey, first, true);
    view_fill_rect(w, nullptr, x, y + fh - ey, fw, ey, first, true);
    view_fill_rect(w, nullptr, x, y, ex, fh, first, true);
    view_fill_rect(w, nullptr, x + fw - ex, y, ex, fh, first, true);
    int32_t d = N(ex / sx);
    for (int32_t i = 0; i < d && ex > 0; i++) {
      int32_t j = ey + N((d - i - 1) * sx) * (fh - 2 * ey) / (2 * ex);
      view_fill_rect(w, nullptr, x + N(i * sx), y + j, N(sx), fh - 2 * j, second, true);
      view_fill_rect(w, nullptr, x + fw - N((i + 1) * sx), y + j, N(sx), fh - 2 * j, second, true);
    }
    return;
  }
  if (k == vsym.nubs) {
    if (!ex || !ey) return;
    uint32_t px = rgb_pixel(colour < 0 ? 0 : colour);
    int32_t nx = ex / 8 ? ex / 8 : 1, ny = ey / 8 ? ey / 8 : 1;
    view_fill_rect(w, nullptr, x, y + ey - ny, fw, ny, px, true);
    view_fill_rect(w, nullptr, x, y + fh - ey, fw, ny, px, true);
    view_fill_rect(w, nullptr, x + ex - nx, y, nx, fh, px, true);
    view_fill_rect(w, nullptr, x + fw - ex, y, nx, fh, px, true);
    int32_t mw = (ex % 2) == (fw % 2) ? ex : ex + 1, mh = (ey % 2) == (fh % 2) ? ey : ey + 1;
    int32_t mx = x + (fw - mw) / 2, my = y + (fh - mh) / 2;
    const int32_t nubs[8][4] = {
        {x, y, ex, ey},        {x + fw - ex, y, ex, ey},  {x, y + fh - ey, ex, ey}, {x + fw - ex, y + fh - ey, ex, ey},
        {mx, y, mw, ey},       {mx, y + fh - ey, mw, ey}, {x, my, ex, mh},          {x + fw - ex, my, ex, mh},
    };
    for (const auto& n : nubs) view_fill_rect(w, nullptr, n[0], n[1], n[2], n[3], px, true);
    return;
  }
  // Any other edge: its ring goes through the body pipeline.
  RegionHold ring;
  region_copy(ring.r, c);
  region_intersect_rect(ring.r, x, y, fw, fh);
  region_subtract_rect(ring.r, x + ex, y + ey, fw - 2 * ex, fh - 2 * ey);
  Cell none;
  set_none(&none);
  Cell ecol = *view_field(&edge, vsym.color);
  Cell eimg = *view_field(&edge, vsym.image);
  Cell eeff = kind ? *kind : none;
  Cell font = *face_field(f, FACE_FONT);
  if (apply_face_effects_hook) {
    apply_face_effects_hook(w, &ecol, &eimg, &eeff, &none, ring.r, x, y, fw, fh, colour, &font);
  } else if (colour >= 0) {
    view_set_clip(w, ring.r, x, y, fw, fh);
    view_fill_rect(w, nullptr, x, y, fw, fh, rgb_pixel(colour), true);
  }
}

// ---- drawing ------------------------------------------------------------------------------

// The body without the effect pipeline: the plain face colour.
static void plain_body(ViewWindow* w, const Cell* colour, Region* c, int32_t x, int32_t y, int32_t fw,
                       int32_t fh) {
  int64_t rgb = face_colour_value(colour);
  if (colour->type != T_TUPLE) return;
  view_set_clip(w, c, x, y, fw, fh);
  view_fill_rect(w, nullptr, x, y, fw, fh, rgb_pixel(rgb), true);
}

namespace {

// What the drawing walk hands a face of a pane: the part of its parent's
// inner area that can be seen, and the block and index of the face in its
// parent's pane (the faces after it there are drawn over it).  The top face
// of a walk has no room: its visible region is found up its parent chain.
struct PaneSpot {
  const Region* room;
  const Cell* block;
  uint32_t index;
};

void draw_face(ViewWindow* w, const Cell* face, int32_t x, int32_t y, const PaneSpot& spot);

// The region in which a shown face at (x, y, fw, fh) can be seen, before
// its own pane is taken out.  Found from the parent's on the way down, so
// the walk costs the same at every depth.
Region* face_region_in_walk(ViewWindow* w, CtxH f, int32_t px, int32_t py, int32_t x, int32_t y, int32_t fw,
                            int32_t fh, const PaneSpot& spot) {
  if (!spot.room) return view_visible_region_of_face(w, f, true, false);
  Region* v = region_new();
  region_add_rect(v, x, y, fw, fh);
  region_intersect(v, spot.room);
  if (spot.block && !region_empty(v)) {
    RegionHold whole;
    region_add_rect(whole.r, x, y, fw, fh);
    subtract_later_siblings(w, v, spot.block, spot.index, px, py, whole.r, false);
  }
  return v;
}

// Edge, body and text of a shown face whose rectangle meets the damage,
// then its pane.  v is where the face can be seen.
void draw_shown_face(ViewWindow* w, const Cell* self, CtxH f, int32_t x, int32_t y, int32_t fw, int32_t fh,
                     const Region* v) {
  int32_t ix, iy, iw, ih;
  inner_area(f, x, y, fw, fh, &ix, &iy, &iw, &ih);
  RegionHold c, room;
  region_copy(c.r, v);
  subtract_own_pane(w, c.r, f, ix, iy, iw, ih);
  region_intersect(c.r, w->damage);
  region_copy(room.r, v);
  region_intersect_rect(room.r, ix, iy, iw, ih);
  if (!region_empty(c.r)) face_call_feel_redraw(f, vsym.draw, x, y);
  int32_t ex = 0, ey = 0;
  int64_t edge_colour = -1;
  Cell edge = *face_field(f, FACE_EDGE);
  if (edge.type == T_OBJECT) {
    face_edge_size(f, &ex, &ey);
    Cell* ec = view_field(&edge, vsym.color);
    edge_colour = ec ? face_colour_value(ec) : 0;
  }
  // The pane sits inside the edge whether or not the edge fits and is
  // drawn: where visible regions and events place its faces.
  int32_t pane_x = x + ex, pane_y = y + ey;
  if (!region_empty(c.r)) {
    region_intersect_rect(c.r, 0, 0, w->span_w, w->span_h);
    if ((ex || ey) && 2 * ey < fh && 2 * ex < fw) {
      draw_edge(w, f, c.r, x, y, fw, fh, ex, ey, edge_colour);
      x += ex, y += ey, fw -= 2 * ex, fh -= 2 * ey;
      region_intersect_rect(c.r, x, y, fw, fh);
    }
    Cell colour = *face_field(f, FACE_COLOR), image = *face_field(f, FACE_IMAGE);
    Cell effect = *face_field(f, FACE_EFFECT), saved = *face_field(f, FACE_SAVED_AREA);
    Cell font = *face_field(f, FACE_FONT);
    if (colour.type != T_NONE || image.type != T_NONE || effect.type != T_NONE || saved.type != T_NONE) {
      if (apply_face_effects_hook) {
        // The face's own saved-area cell: the pipeline may store a snapshot there.
        apply_face_effects_hook(w, &colour, &image, &effect, face_field(f, FACE_SAVED_AREA), c.r, x, y, fw, fh,
                                edge_colour, &font);
      } else {
        plain_body(w, &colour, c.r, x, y, fw, fh);
      }
    }
    // A window face's text is its title, unless the window has none.
    if (face_parent(f) || (w->flags & WIN_NO_TITLE)) view_draw_face_text(w, f, x, y, c.r);
  }
  // A pane function's faces belong to this face, whichever item yielded
  // them and whether or not the function made them afresh: each is placed
  // inside it, here and for the events that reach it.
  bool iterated = is_function_kind(face_field(f, FACE_PANE)->type);
  each_pane_value(self, true, [&](const Cell* item, const Cell* block, uint32_t i) {
    if (iterated)
      if (CtxH k = get_face(item))
        if (face_parent(k) != f) *face_field(k, FACE_PARENT) = *self;
    draw_face(w, item, pane_x, pane_y, PaneSpot{room.r, block, i});
  });
}

// One face at the parent's inner origin (x, y), and its pane.
void draw_face(ViewWindow* w, const Cell* face, int32_t x, int32_t y, const PaneSpot& spot) {
  CtxH f = get_face(face);
  if (!f) return;
  // A face tree deep enough to reach the stack's end stops as a script
  // error, as deep recursion in the evaluator does.
  check_c_stack();
  SaveMark keep;
  Cell self;
  set_cell(&self, T_OBJECT, f);
  save_value(&self);
  if (face_shown(f)) {
    int32_t px = x, py = y, ox, oy, fw, fh;
    // A face of a pane sits at its offset; a window face draws at 0x0.
    if ((spot.room || face_parent(f)) && pair_of(face_field(f, FACE_OFFSET), &ox, &oy)) x += ox, y += oy;
    face_size_of(w, f, &fw, &fh);
    if (region_overlaps_rect(w->damage, x, y, fw, fh)) {
      RegionHold v;
      region_free(v.r);
      v.r = face_region_in_walk(w, f, px, py, x, y, fw, fh, spot);
      draw_shown_face(w, &self, f, x, y, fw, fh, v.r);
    }
  }
  *face_field(f, FACE_OLD_OFFSET) = *face_field(f, FACE_OFFSET);
  *face_field(f, FACE_OLD_SIZE) = *face_field(f, FACE_SIZE);
}

}  // namespace

void view_draw_face(ViewWindow* w, const Cell* face, int32_t x, int32_t y) {
  draw_face(w, face, x, y, PaneSpot{nullptr, nullptr, 0});
}

namespace {

void put_damage_on_screen(ViewWindow* w) {
  view_set_clip(w, w->damage, 0, 0, w->span_w, w->span_h);
  view_copy_image_rect(w, nullptr, 0, 0, w->span_w, w->span_h, view_backing(w), 0, 0, true);
  region_clear(w->damage);
}

}  // namespace

void view_refresh_window(ViewWindow* w) {
  if (region_empty(w->damage)) return;
  Cell face;
  set_cell(&face, T_OBJECT, view_window_face(w));
  try {
    view_draw_face(w, &face, 0, 0);
  } catch (const RaiseSignal&) {
    // An error in a face (a wrong draw block, a feel) goes on to the script,
    // but what was drawn up to it is shown: not a window left black.
    put_damage_on_screen(w);
    throw;
  }
  put_damage_on_screen(w);
}

void view_scroll_face(ViewWindow* w, int32_t dx, int32_t dy, const Region* r) {
  RegionHold s;
  region_copy(s.r, r);
  region_intersect_rect(s.r, 0, 0, w->span_w, w->span_h);
  region_intersect_rect(s.r, -dx, -dy, w->span_w, w->span_h);
  if (dx > 0)
    for (RegionNode* b = s.r->bands; b; b = b->next) b->first = region_reverse_list(b->first);
  if (dy > 0) s.r->bands = region_reverse_list(s.r->bands);
  Cell* img = view_backing(w);
  int32_t iw, ih;
  image_size(img, &iw, &ih);
  const WindowBackend* be = view_backend();
  for (RegionNode* b = s.r->bands; b; b = b->next)
    for (RegionNode* sp = b->first; sp; sp = sp->next) {
      PixRect src = to_pixels(w, sp->low, b->low, (int64_t)sp->high - sp->low + 1, (int64_t)b->high - b->low + 1);
      PixRect dst = to_pixels(w, (int64_t)sp->low + dx, (int64_t)b->low + dy, (int64_t)sp->high - sp->low + 1,
                              (int64_t)b->high - b->low + 1);
      int32_t pw = src.w < dst.w ? src.w : dst.w, ph = src.h < dst.h ? src.h : dst.h;
      if (src.x < 0 || src.y < 0 || dst.x < 0 || dst.y < 0 || src.x + pw > iw || dst.x + pw > iw ||
          src.y + ph > ih || dst.y + ph > ih || pw <= 0 || ph <= 0)
        continue;
      uint32_t* px = image_pixels(img);
      bool down = dst.y > src.y;
      for (int32_t k = 0; k < ph; k++) {
        int32_t row = down ? ph - 1 - k : k;
        memmove(px + (size_t)(dst.y + row) * iw + dst.x, px + (size_t)(src.y + row) * iw + src.x, (size_t)pw * 4);
      }
      if (w->os && be) be->scroll(w->os, src.x, src.y, pw, ph, dst.x - src.x, dst.y - src.y);
    }
  // Put the lists back in order for every later walk.
  if (dy > 0) s.r->bands = region_reverse_list(s.r->bands);
  if (dx > 0)
    for (RegionNode* b = s.r->bands; b; b = b->next) b->first = region_reverse_list(b->first);
}

// ---- images of faces -------------------------------------------------------------------

bool view_render_face_image(const Cell* face, Cell* out) {
  CtxH f = get_face(face);
  if (!f) {
    set_none(out);
    return true;
  }
  int32_t fw = 0, fh = 0;
  pair_of(face_field(f, FACE_SIZE), &fw, &fh);
  if (fw < 0 || fh < 0) raise_error(ERR_FACE_ERROR);
  if (ViewWindow* w = view_window_of_face(f)) {
    SaveMark keep;
    int32_t x, y;
    face_window_offset(f, &x, &y);
    face_size_of(w, f, &fw, &fh);
    PixRect p = to_pixels(w, x, y, fw, fh);
    Cell img;
    new_image(nullptr, p.w < 0 ? 0 : p.w, p.h < 0 ? 0 : p.h, &img);
    copy_pixel_rect(view_backing(w), p.x, p.y, &img, 0, 0, p.w, p.h, false);
    *out = img;
    return true;
  }
  // No window shows it: draw it alone in a window of its own with no
  // screen.  The record leaves the window list on every way out, errors of
  // feel functions and of the pipeline included; otherwise the next `show`
  // of the face would find it registered twice.
  SaveMark keep;
  Cell self = *face;
  save_value(&self);
  Cell old_flags = *face_field(f, FACE_FLAGS);
  ViewWindow* w = view_make_window_record(&self);
  struct Cleanup {
    ViewWindow* w;
    CtxH f;
    Cell flags;
    ~Cleanup() {
      *face_field(f, FACE_FLAGS) = flags;
      view_remove_window_record(w);
    }
  } cleanup{w, f, old_flags};
  w->flags |= WIN_NO_TITLE;
  Cell none;
  set_none(&none);
  view_add_face_to_window(w, &self, &none);
  set_logic(face_field(f, FACE_SHOWQ), true);
  set_integer(face_field(f, FACE_FLAGS), 0);
  view_damage_face(w, f);
  view_draw_face(w, &self, 0, 0);
  *out = *view_backing(w);
  return true;
}

}  // namespace gfx
