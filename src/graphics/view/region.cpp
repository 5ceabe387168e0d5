// Region arithmetic over banded span lists (see region.h for the shape).
//
// Every operation is a walk over the band list keeping the link through
// which the current band is reached, so bands can be inserted, split and
// removed in place.  Rectangle operations split the bands they cross at the
// rectangle's top and bottom rows, change the spans of the bands inside,
// and finish with one merge pass that joins adjacent bands left with equal
// spans.  Whole-region operations are one rectangle operation per span of
// the source.  Bounds arithmetic runs in 64 bits, so rectangles near the
// ends of the 32-bit plane neither wrap nor go missing.
#include "graphics/view/region.h"

#include <cstdlib>
#include <new>

namespace gfx {

// ---- pools -----------------------------------------------------------------

static RegionNode* node_pool = nullptr;
static Region* handle_pool = nullptr;  // chained through `bands`
enum { POOL_GROWTH = 10 };

static RegionNode* node_get() {
  if (!node_pool) {
    RegionNode* block = static_cast<RegionNode*>(std::malloc(sizeof(RegionNode) * POOL_GROWTH));
    if (!block) throw std::bad_alloc();
    for (int i = 0; i < POOL_GROWTH; i++) block[i].next = i + 1 < POOL_GROWTH ? &block[i + 1] : nullptr;
    node_pool = block;
  }
  RegionNode* n = node_pool;
  node_pool = n->next;
  n->first = n->next = nullptr;
  return n;
}

static void node_put(RegionNode* n) {
  n->next = node_pool;
  node_pool = n;
}

static void spans_free(RegionNode* s) {
  while (s) {
    RegionNode* next = s->next;
    node_put(s);
    s = next;
  }
}

static void band_free(RegionNode* b) {
  spans_free(b->first);
  node_put(b);
}

static RegionNode* spans_copy(const RegionNode* s) {
  RegionNode* head = nullptr;
  RegionNode** link = &head;
  for (; s; s = s->next) {
    RegionNode* n = node_get();
    n->low = s->low;
    n->high = s->high;
    *link = n;
    link = &n->next;
  }
  return head;
}

static RegionNode* band_new(int32_t y1, int32_t y2, RegionNode* spans) {
  RegionNode* b = node_get();
  b->low = y1;
  b->high = y2;
  b->first = spans;
  return b;
}

static RegionNode* span_new(int32_t x1, int32_t x2) {
  RegionNode* s = node_get();
  s->low = x1;
  s->high = x2;
  return s;
}

Region* region_new() {
  if (!handle_pool) {
    Region* block = static_cast<Region*>(std::malloc(sizeof(Region) * POOL_GROWTH));
    if (!block) throw std::bad_alloc();
    for (int i = 0; i < POOL_GROWTH; i++)
      block[i].bands = i + 1 < POOL_GROWTH ? reinterpret_cast<RegionNode*>(&block[i + 1]) : nullptr;
    handle_pool = block;
  }
  Region* r = handle_pool;
  handle_pool = reinterpret_cast<Region*>(r->bands);
  r->bands = nullptr;
  return r;
}

void region_clear(Region* r) {
  RegionNode* b = r->bands;
  while (b) {
    RegionNode* next = b->next;
    band_free(b);
    b = next;
  }
  r->bands = nullptr;
}

void region_free(Region* r) {
  if (!r) return;
  region_clear(r);
  r->bands = reinterpret_cast<RegionNode*>(handle_pool);
  handle_pool = r;
}

// ---- spans within a band -----------------------------------------------------

// Union of columns a..b into the band's span list.
static void spans_add(RegionNode* band, int64_t a, int64_t b) {
  RegionNode** link = &band->first;
  while (*link && (int64_t)(*link)->high < a - 1) link = &(*link)->next;
  RegionNode* s = *link;
  if (s && (int64_t)s->low <= b + 1) {
    if (a < s->low) s->low = (int32_t)a;
    if (b > s->high) s->high = (int32_t)b;
    while (s->next && (int64_t)s->next->low <= (int64_t)s->high + 1) {
      RegionNode* gone = s->next;
      if (gone->high > s->high) s->high = gone->high;
      s->next = gone->next;
      node_put(gone);
    }
    return;
  }
  RegionNode* n = span_new((int32_t)a, (int32_t)b);
  n->next = s;
  *link = n;
}

// Removes columns a..b from the band's span list.
static void spans_remove(RegionNode* band, int64_t a, int64_t b) {
  RegionNode** link = &band->first;
  while (*link && (*link)->high < a) link = &(*link)->next;
  RegionNode* s = *link;
  if (!s || b < s->low) return;
  if (s->low < a) {
    RegionNode* before = span_new(s->low, (int32_t)(a - 1));
    before->next = s;
    *link = before;
    link = &before->next;
    s->low = (int32_t)a;
  }
  while ((s = *link) && s->low <= b) {
    if (b < s->high) {
      s->low = (int32_t)(b + 1);
      return;
    }
    *link = s->next;
    node_put(s);
  }
}

// Cuts the band's spans to columns a..b.
static void spans_cut(RegionNode* band, int64_t a, int64_t b) {
  RegionNode** link = &band->first;
  while (RegionNode* s = *link) {
    if (s->high < a || s->low > b) {
      *link = s->next;
      node_put(s);
      continue;
    }
    if (s->low < a) s->low = (int32_t)a;
    if (s->high > b) s->high = (int32_t)b;
    link = &s->next;
  }
}

static bool spans_equal(const RegionNode* a, const RegionNode* b) {
  for (; a && b; a = a->next, b = b->next)
    if (a->low != b->low || a->high != b->high) return false;
  return !a && !b;
}

// ---- bands -------------------------------------------------------------------

// Merges adjacent equal bands; only bands from the one ending just above
// row y1 to the one starting just below row y2 can have changed, so the
// walk compares nothing outside them.
static void bands_merge(Region* r, int64_t y1 = INT32_MIN, int64_t y2 = INT32_MAX) {
  RegionNode* b = r->bands;
  while (b && b->next && (int64_t)b->next->high < y1 - 1) b = b->next;
  while (b && b->next && (int64_t)b->low <= y2 + 1) {
    RegionNode* n = b->next;
    if ((int64_t)n->low == (int64_t)b->high + 1 && spans_equal(b->first, n->first)) {
      b->high = n->high;
      b->next = n->next;
      band_free(n);
      continue;  // the grown band may equal its new successor too
    }
    b = n;
  }
}

// Rectangle bounds, inclusive; false when the rectangle holds no pixel.
struct Box {
  int64_t x1, y1, x2, y2;
};

static bool box_of(int32_t x, int32_t y, int32_t w, int32_t h, Box* out) {
  if (w <= 0 || h <= 0) return false;
  out->x1 = x;
  out->y1 = y;
  out->x2 = (int64_t)x + w - 1;
  out->y2 = (int64_t)y + h - 1;
  // Pixels beyond the 32-bit plane cannot be held; they are dropped.
  if (out->x2 > INT32_MAX) out->x2 = INT32_MAX;
  if (out->y2 > INT32_MAX) out->y2 = INT32_MAX;
  return true;
}

// Cuts band b (reached by *link) to rows y1..y2 at the most: the rows above
// and below go to bands of their own with the same spans.  Answers the link
// that now reaches b.
static RegionNode** band_cut_rows(RegionNode** link, RegionNode* b, int64_t y1, int64_t y2) {
  if (b->low < y1) {
    RegionNode* above = band_new(b->low, (int32_t)(y1 - 1), spans_copy(b->first));
    above->next = b;
    *link = above;
    link = &above->next;
    b->low = (int32_t)y1;
  }
  if (b->high > y2) {
    RegionNode* below = band_new((int32_t)(y2 + 1), b->high, spans_copy(b->first));
    below->next = b->next;
    b->next = below;
    b->high = (int32_t)y2;
  }
  return link;
}

static void add_box(Region* r, const Box& bx) {
  int64_t top = bx.y1;
  RegionNode** link = &r->bands;
  while (RegionNode* b = *link) {
    if (bx.y2 < top) break;
    if (b->high < top) {
      link = &b->next;
      continue;
    }
    if (bx.y2 < b->low) break;
    if (top < b->low) {
      RegionNode* n = band_new((int32_t)top, b->low - 1, span_new((int32_t)bx.x1, (int32_t)bx.x2));
      n->next = b;
      *link = n;
      link = &n->next;
      top = b->low;
    }
    // A band already covering the columns needs no split.
    RegionNode* s = b->first;
    while (s && s->high < bx.x1) s = s->next;
    if (s && s->low <= bx.x1 && s->high >= bx.x2) {
      top = (int64_t)b->high + 1;
      link = &b->next;
      continue;
    }
    link = band_cut_rows(link, b, top, bx.y2);
    spans_add(b, bx.x1, bx.x2);
    top = (int64_t)b->high + 1;
    link = &b->next;
  }
  if (top <= bx.y2) {
    RegionNode* n = band_new((int32_t)top, (int32_t)bx.y2, span_new((int32_t)bx.x1, (int32_t)bx.x2));
    n->next = *link;
    *link = n;
  }
  bands_merge(r, bx.y1, bx.y2);
}

static void subtract_box(Region* r, const Box& bx) {
  RegionNode** link = &r->bands;
  while (RegionNode* b = *link) {
    if (b->high < bx.y1) {
      link = &b->next;
      continue;
    }
    if (b->low > bx.y2) break;
    link = band_cut_rows(link, b, bx.y1, bx.y2);
    spans_remove(b, bx.x1, bx.x2);
    if (!b->first) {
      *link = b->next;
      node_put(b);
      continue;
    }
    link = &b->next;
  }
  bands_merge(r, bx.y1, bx.y2);
}

static void intersect_box(Region* r, const Box& bx) {
  RegionNode** link = &r->bands;
  while (RegionNode* b = *link) {
    if (b->high >= bx.y1 && b->low <= bx.y2) {
      if (b->low < bx.y1) b->low = (int32_t)bx.y1;
      if (b->high > bx.y2) b->high = (int32_t)bx.y2;
      spans_cut(b, bx.x1, bx.x2);
      if (b->first) {
        link = &b->next;
        continue;
      }
    }
    *link = b->next;
    band_free(b);
  }
  bands_merge(r);
}

void region_add_rect(Region* r, int32_t x, int32_t y, int32_t w, int32_t h) {
  Box bx;
  if (box_of(x, y, w, h, &bx)) add_box(r, bx);
}

void region_subtract_rect(Region* r, int32_t x, int32_t y, int32_t w, int32_t h) {
  Box bx;
  if (box_of(x, y, w, h, &bx)) subtract_box(r, bx);
}

void region_intersect_rect(Region* r, int32_t x, int32_t y, int32_t w, int32_t h) {
  Box bx;
  if (box_of(x, y, w, h, &bx))
    intersect_box(r, bx);
  else
    region_clear(r);
}

bool region_overlaps_rect(const Region* r, int32_t x, int32_t y, int32_t w, int32_t h) {
  Box bx;
  if (!box_of(x, y, w, h, &bx)) return false;
  for (const RegionNode* b = r->bands; b; b = b->next) {
    if (b->high < bx.y1) continue;
    if (b->low > bx.y2) return false;
    const RegionNode* s = b->first;
    while (s && s->high < bx.x1) s = s->next;
    if (s && s->low <= bx.x2) return true;
  }
  return false;
}

// ---- whole regions -------------------------------------------------------------

void region_copy(Region* target, const Region* source) {
  if (target == source) return;
  region_clear(target);
  RegionNode** link = &target->bands;
  for (const RegionNode* b = source->bands; b; b = b->next) {
    RegionNode* n = band_new(b->low, b->high, spans_copy(b->first));
    *link = n;
    link = &n->next;
  }
}

// Walking the source while the target changes needs them apart: the same
// region given twice is answered directly (A | A = A, A - A = empty).
void region_union(Region* target, const Region* source) {
  if (target == source) return;
  for (const RegionNode* b = source->bands; b; b = b->next)
    for (const RegionNode* s = b->first; s; s = s->next)
      add_box(target, Box{s->low, b->low, s->high, b->high});
}

void region_subtract(Region* target, const Region* source) {
  if (target == source) {
    region_clear(target);
    return;
  }
  for (const RegionNode* b = source->bands; b; b = b->next)
    for (const RegionNode* s = b->first; s; s = s->next)
      subtract_box(target, Box{s->low, b->low, s->high, b->high});
}

void region_intersect(Region* target, const Region* source) {
  if (target == source) return;
  // One rectangle (the usual damage): cut in place.
  if (source->bands && !source->bands->next && !source->bands->first->next) {
    const RegionNode *b = source->bands, *s = b->first;
    intersect_box(target, Box{s->low, b->low, s->high, b->high});
    return;
  }
  Region* piece = region_new();
  Region* result = region_new();
  for (const RegionNode* b = source->bands; b; b = b->next)
    for (const RegionNode* s = b->first; s; s = s->next) {
      region_copy(piece, target);
      intersect_box(piece, Box{s->low, b->low, s->high, b->high});
      region_union(result, piece);
    }
  // The result's nodes move over whole instead of being copied again.
  region_clear(target);
  target->bands = result->bands;
  result->bands = nullptr;
  region_free(piece);
  region_free(result);
}

// Moves past the ends of the plane wrap rather than being undefined.
static inline int32_t shift(int32_t v, int32_t d) { return (int32_t)((uint32_t)v + (uint32_t)d); }

void region_offset(Region* r, int32_t dx, int32_t dy) {
  for (RegionNode* b = r->bands; b; b = b->next) {
    b->low = shift(b->low, dy);
    b->high = shift(b->high, dy);
    for (RegionNode* s = b->first; s; s = s->next) {
      s->low = shift(s->low, dx);
      s->high = shift(s->high, dx);
    }
  }
}

RegionNode* region_reverse_list(RegionNode* head) {
  RegionNode* prev = nullptr;
  while (head) {
    RegionNode* next = head->next;
    head->next = prev;
    prev = head;
    head = next;
  }
  return prev;
}

bool region_bounds(const Region* r, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  if (!r->bands) return false;
  int64_t x1 = INT32_MAX, x2 = INT32_MIN, y1 = r->bands->low, y2 = y1;
  for (const RegionNode* b = r->bands; b; b = b->next) {
    y2 = b->high;
    if (b->first->low < x1) x1 = b->first->low;
    const RegionNode* s = b->first;
    while (s->next) s = s->next;
    if (s->high > x2) x2 = s->high;
  }
  *x = (int32_t)x1;
  *y = (int32_t)y1;
  int64_t ww = x2 - x1 + 1, hh = y2 - y1 + 1;
  *w = ww > INT32_MAX ? INT32_MAX : (int32_t)ww;
  *h = hh > INT32_MAX ? INT32_MAX : (int32_t)hh;
  return true;
}

int region_rect_count(const Region* r) {
  int n = 0;
  for (const RegionNode* b = r->bands; b; b = b->next)
    for (const RegionNode* s = b->first; s; s = s->next) n++;
  return n;
}

bool region_contains_point(const Region* r, int32_t x, int32_t y) {
  for (const RegionNode* b = r->bands; b; b = b->next) {
    if (b->high < y) continue;
    if (b->low > y) return false;
    for (const RegionNode* s = b->first; s; s = s->next) {
      if (s->high < x) continue;
      return s->low <= x;
    }
    return false;
  }
  return false;
}

}  // namespace gfx
