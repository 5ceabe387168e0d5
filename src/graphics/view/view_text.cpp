// Face text: fonts, line layout, drawing into the backing image, and the
// text natives (size-text, textinfo, caret-to-offset, offset-to-caret).
//
// A font is made once per name, pixel size and style through the font
// engine (FreeType found by fontconfig) and kept for the process: for each
// of the 256 characters its advance split into a, b, c (left bearing, ink
// width, right bearing) and its ink as horizontal runs relative to the pen
// on the baseline, rendered monochrome.  Drawing paints those runs through
// the clip region, so text never leaves the damaged, visible part of a
// face.  One layout routine serves every mode (measure, draw, point to
// index, index to point, line information), so what is drawn and what the
// caret natives answer always agree.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boot_args.h"
#include "boot_consts.h"
#include "comp_view.h"
#include "graphics/draw/text_engine.h"
#include "graphics/view/view_internal.h"
#include "kernel/core.h"

namespace gfx {

namespace {

enum { STYLE_BOLD = 1, STYLE_ITALIC = 2, STYLE_FIXED = 4, STYLE_UNDERLINE = 8 };
enum { MODE_SIZE, MODE_DRAW, MODE_POINT_TO_INDEX, MODE_INDEX_TO_POINT, MODE_LINE_INFO };

struct InkRun {
  int16_t y, x, len;  // relative to the pen on the baseline
};

struct FontEntry {
  std::string name;
  std::string family;  // the family the engine opened
  int px;
  int bits;
  int a[256], b[256], c[256];
  // A big font's ink is made a glyph at a time, when first drawn (inked).
  bool lazy;
  bool inked[256];
  std::vector<InkRun> ink[256];
  int max_left, max_right;
  int line_h, ascent, descent;
};

// Past this size a font's widths come from its glyph outlines, which cost
// the same at any size, and a glyph's ink is made when it is first drawn:
// rendering all 224 glyphs would take seconds for a few characters shown.
constexpr int FONT_EAGER_MAX_PX = TEXT_PRECACHE_MAX_PX;

std::vector<std::unique_ptr<FontEntry>> font_cache;

struct TextSyms {
  Sym name, style, size, color, offset, space, align, valign, shadow, origin, margin, indent, tabs, wrapq,
      scroll, bold, italic, fixed, underline, left, center, right, top, middle, bottom, focal_face, caret,
      highlight_start, highlight_end, start, num_chars, flags, hide, press;
};
TextSyms tsym;

void init_text_syms() {
  if (tsym.name) return;
  auto s = [](const char* n) { return canonical_word(n); };
  tsym = TextSyms{s("name"),   s("style"),   s("size"),   s("color"),  s("offset"), s("space"),
                  s("align"),  s("valign"),  s("shadow"), s("origin"), s("margin"), s("indent"),
                  s("tabs"),   s("wrap?"),   s("scroll"), s("bold"),   s("italic"), s("fixed"),
                  s("underline"), s("left"), s("center"), s("right"),  s("top"),    s("middle"),
                  s("bottom"), s("focal-face"), s("caret"), s("highlight-start"), s("highlight-end"),
                  s("start"),  s("num-chars"), s("flags"), s("hide"), s("press")};
}

bool get_pair(const Cell* obj, Sym field, int* x, int* y) {
  Cell* v = view_field(obj, field);
  if (!v || v->type != T_PAIR) return false;
  *x = VAL_PAIR_X(v);
  *y = VAL_PAIR_Y(v);
  return true;
}

Sym get_word(const Cell* obj, Sym field) {
  Cell* v = view_field(obj, field);
  return v && is_word_kind(v->type) ? VAL_CANON(v) : 0;
}

// Ink of one glyph as runs, from the engine's monochrome scanlines.
void glyph_runs(FontManager* fm, const agg::glyph_cache* g, std::vector<InkRun>* out) {
  fm->init_embedded_adaptors(g, 0, 0);
  auto& sa = fm->mono_adaptor();
  auto& sl = fm->mono_scanline();
  if (!sa.rewind_scanlines()) return;
  sl.reset(sa.min_x(), sa.max_x());
  while (sa.sweep_scanline(sl)) {
    int y = sl.y();
    unsigned n = sl.num_spans();
    if (!n) continue;
    auto span = sl.begin();
    // Stepping the iterator reads the next span: never past the last one.
    for (;;) {
      out->push_back(InkRun{(int16_t)y, (int16_t)span->x, (int16_t)span->len});
      if (--n == 0) break;
      ++span;
    }
  }
}

FontManager* select_font(FontEntry* f, agg::glyph_rendering ren) {
  return text_engine_select(f->family, f->px, f->bits & STYLE_BOLD, f->bits & STYLE_ITALIC, ren);
}

// The glyph of a character, none for the control characters and for the
// ones the font lacks.
const agg::glyph_cache* font_glyph(FontManager* fm, int ch) {
  const agg::glyph_cache* g = fm && ch >= 32 ? fm->glyph((unsigned)ch) : nullptr;
  return g && (g->glyph_index != 0 || ch == ' ') ? g : nullptr;
}

// A character's ink, made now when its font makes ink as it is needed.
const std::vector<InkRun>& glyph_ink(FontEntry* f, uint8_t ch) {
  if (f->lazy && !f->inked[ch]) {
    f->inked[ch] = true;
    FontManager* fm = select_font(f, agg::glyph_ren_native_mono);
    if (const agg::glyph_cache* g = font_glyph(fm, ch)) glyph_runs(fm, g, &f->ink[ch]);
  }
  return f->ink[ch];
}

// The ink box of a glyph, x from x1 up to x2 and y from y1 up to y2
// relative to the pen on the baseline; false when it has no ink.
struct InkBox {
  int x1, x2, y1, y2;
};
bool glyph_ink_box(FontEntry* f, FontManager* fm, const agg::glyph_cache* g, int ch, InkBox* box) {
  if (f->lazy) {
    // The outline's box: the ink lies within it.
    const agg::rect_i& r = g->bounds;
    if (g->data_size == 0 || r.x1 > r.x2 || (r.x1 == r.x2 && r.y1 == r.y2)) return false;
    *box = InkBox{r.x1, r.x2, r.y1, r.y2};
    return true;
  }
  glyph_runs(fm, g, &f->ink[ch]);
  *box = InkBox{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  for (const InkRun& r : f->ink[ch]) {
    box->x1 = r.x < box->x1 ? r.x : box->x1;
    box->x2 = r.x + r.len > box->x2 ? r.x + r.len : box->x2;
    box->y1 = r.y < box->y1 ? r.y : box->y1;
    box->y2 = r.y + 1 > box->y2 ? r.y + 1 : box->y2;
  }
  return box->x1 < box->x2;
}

FontEntry* make_font(const std::string& name, int px, int bits) {
  for (auto& f : font_cache)
    if (f->px == px && f->bits == bits && strcasecmp(f->name.c_str(), name.c_str()) == 0) return f.get();
  auto f = std::make_unique<FontEntry>();
  f->name = name;
  f->px = px;
  f->bits = bits;
  f->lazy = px > FONT_EAGER_MAX_PX;
  agg::glyph_rendering ren = f->lazy ? agg::glyph_ren_outline : agg::glyph_ren_native_mono;
  f->family = bits & STYLE_FIXED ? "monospace" : name;
  FontManager* fm = select_font(f.get(), ren);
  if (!fm) {
    f->family = "sans-serif";
    fm = select_font(f.get(), ren);
  }
  int asc = 0, desc = 0;
  for (int ch = 0; ch < 256; ch++) {
    f->a[ch] = f->b[ch] = f->c[ch] = 0;
    const agg::glyph_cache* g = font_glyph(fm, ch);
    if (!g) continue;
    int adv = (int)std::lround(g->advance_x);
    InkBox box;
    if (!glyph_ink_box(f.get(), fm, g, ch, &box)) {  // no ink: all advance
      f->b[ch] = adv;
      continue;
    }
    asc = -box.y1 > asc ? -box.y1 : asc;
    desc = box.y2 > desc ? box.y2 : desc;
    f->a[ch] = box.x1;
    f->b[ch] = box.x2 - box.x1;
    f->c[ch] = adv - box.x2;
  }
  f->max_left = f->max_right = 0;
  for (int ch = 0; ch < 256; ch++) {
    if (-f->a[ch] > f->max_left) f->max_left = -f->a[ch];
    if (-f->c[ch] > f->max_right) f->max_right = -f->c[ch];
  }
  // Line height from the font size, at least what the glyphs reach.
  int ascent = (int)std::lround(px * 0.8), descent = px - ascent;
  if (asc > ascent) ascent = asc;
  if (desc > descent) descent = desc;
  f->ascent = ascent;
  f->descent = descent;
  f->line_h = ascent + descent;
  font_cache.push_back(std::move(f));
  return font_cache.back().get();
}

// The font of a font object (none: arial), its pixel size through the
// window's scale.
FontEntry* get_font(ViewWindow* w, const Cell* font) {
  init_text_syms();
  std::string name = "arial";
  Cell* n = view_field(font, tsym.name);
  if (n && n->type != T_NONE) {
    name.clear();
    if (is_any_string(n->type)) {
      name.assign((const char*)VAL_BIN(n), count_remaining_units(n));
    } else {
      mold_to_text(name, n, MOLD_FORM);
    }
  }
  Cell* sz = view_field(font, tsym.size);
  int64_t px = sz && sz->type == T_INTEGER ? VAL_INT(sz) : 12;
  if (w && w->sy > 0) px = std::llround((double)px / w->sy);
  if (px < 1) px = 12;
  // A larger font is drawn at the largest size, and measured as drawn.
  if (px > TEXT_MAX_PX) px = TEXT_MAX_PX;
  int bits = 0;
  Cell* st = view_field(font, tsym.style);
  if (st) {
    const Cell *at = nullptr, *end = nullptr;
    if (is_word_kind(st->type)) at = st, end = st + 1;
    else if (st->type == T_BLOCK) at = VAL_BLK(st), end = BLK_TAIL(VAL_SERIES(st));
    for (; at && at < end; at++) {
      if (!is_word_kind(at->type)) continue;
      Sym s = VAL_CANON(at);
      if (s == tsym.bold) bits |= STYLE_BOLD;
      else if (s == tsym.italic) bits |= STYLE_ITALIC;
      else if (s == tsym.fixed) bits |= STYLE_FIXED;
      else if (s == tsym.underline) bits |= STYLE_UNDERLINE;
      else print_line(boot_text(BT_ERROR_BAD_FONT_STYLE));
    }
  }
  return make_font(name, (int)px, bits);
}

// ---- layout ----------------------------------------------------------------------

struct Para {
  bool have;
  bool wrap;
  int indent_x, indent_y;
  bool has_indent;
  const Cell* tabs;
};

struct Layout {
  ViewWindow* w;
  FontEntry* f;
  int space_x, space_y;
  Sym align, valign;
  Para para;
  const uint8_t* text;
  int len;
};

int char_advance(const Layout& L, int x, uint8_t ch) {
  if (ch == '\t') {
    const Cell* t = L.para.tabs;
    if (t && t->type == T_BLOCK) {
      for (const Cell* at = VAL_BLK(t); at < BLK_TAIL(VAL_SERIES(t)); at++)
        if (at->type == T_INTEGER && VAL_INT(at) > x) return VAL_INT(at) - x;
      return 40;
    }
    if (t && t->type == T_INTEGER && VAL_INT(t) > 0) {
      int s = VAL_INT(t);
      return s * (x / s + 1) - x;
    }
    return 40;
  }
  return L.f->a[ch] + L.f->b[ch] + L.f->c[ch] + L.space_x;
}

// Width of a run without scale.
int run_width(const Layout& L, const uint8_t* s, int n) {
  int x = L.f->max_left;
  for (int i = 0; i < n; i++) x += char_advance(L, x, s[i]);
  if (n) x -= L.space_x;
  return x + L.f->max_right;
}

double sx_of(const Layout& L) { return L.w ? L.w->sx : 1; }
double sy_of(const Layout& L) { return L.w ? L.w->sy : 1; }

int fit_chars(const Layout& L, const uint8_t* s, int n, int width) {
  int x = L.f->max_left, k = 0;
  while (k < n) {
    int nx = x + char_advance(L, x, s[k]);
    if ((nx + L.f->max_right) * sx_of(L) > width) break;
    x = nx;
    k++;
  }
  return k < 1 ? 1 : k;
}

struct Line {
  int start, count;  // count: every character consumed (line feed, skipped spaces)
  int shown;         // the line's own characters
  int x, y, width, height;
};

// The next line from position at; first: the first line of a paragraph.
Line break_line(const Layout& L, int at, int avail, bool first) {
  Line ln{};
  ln.start = at;
  int end = at;
  while (end < L.len && L.text[end] != '\n') end++;
  int n = end - at;
  bool lf = end < L.len;
  if (first && L.para.has_indent) avail -= L.para.indent_x;
  int width = (int)std::lround(run_width(L, L.text + at, n) * sx_of(L));
  if (L.para.have && L.para.wrap && width > avail) {
    int k = fit_chars(L, L.text + at, n, avail);
    int cut = -1;
    for (int i = k; i > 0; i--) {
      if (i < n && (L.text[at + i] == ' ' || L.text[at + i] == '\t')) {
        cut = i;
        break;
      }
    }
    int m = cut > 0 ? cut : k;
    int skip = m;
    while (at + skip < end && (L.text[at + skip] == ' ' || L.text[at + skip] == '\t')) skip++;
    n = m;
    width = (int)std::lround(run_width(L, L.text + at, n) * sx_of(L));
    ln.count = skip;
  } else {
    ln.count = n + (lf ? 1 : 0);
  }
  ln.shown = n;
  ln.width = width;
  ln.height = (int)std::lround(L.f->line_h * sy_of(L));
  ln.x = L.align == tsym.center ? (avail - width) / 2 : L.align == tsym.right ? avail - width : 0;
  ln.y = L.space_y;
  if (first && L.para.has_indent) ln.x += L.para.indent_x, ln.y += L.para.indent_y;
  return ln;
}

// The visible characters of a line (no trailing line feed).
int shown_count(const Layout&, const Line& ln) { return ln.shown; }

void paint_pixel_run(ViewWindow* w, Cell* img, int px, int py, int len, int64_t colour, const Region* clip) {
  int32_t iw = (int32_t)image_info(img)->width;
  int32_t ih = iw ? (int32_t)(image_pixel_count(img) / (uint32_t)iw) : 0;
  if (py < 0 || py >= ih) return;
  uint32_t* row = image_pixels(img) + (size_t)py * iw;
  // The clip is in window units; with factors of 1 they are pixels.
  for (RegionNode* b = clip->bands; b; b = b->next) {
    int by1 = view_px(b->low, w->sy), by2 = view_px((double)b->high + 1, w->sy);
    if (py < by1) return;
    if (py >= by2) continue;
    for (RegionNode* s = b->first; s; s = s->next) {
      int x1 = view_px(s->low, w->sx), x2 = view_px((double)s->high + 1, w->sx);
      int a = px > x1 ? px : x1, e = px + len < x2 ? px + len : x2;
      if (a < 0) a = 0;
      if (e > iw) e = iw;
      for (int x = a; x < e; x++) {
        if (colour < 0) {
          uint32_t p = row[x];
          row[x] = (p & 0xFF000000u) | ((p >> 1) & 0x7F7F7F);
        } else {
          row[x] = (uint32_t)colour & 0xFFFFFF;
        }
      }
    }
  }
}

// Fills the box at pixel (bx, top), bw by h, in the colour, but for the
// glyph's ink at (gx, base): row by row, the gaps between its runs.
void paint_box_around_ink(ViewWindow* w, Cell* img, const std::vector<InkRun>& ink, int gx, int base, int bx,
                          int top, int bw, int h, int64_t colour, const Region* clip) {
  std::vector<InkRun> runs(ink);
  std::sort(runs.begin(), runs.end(),
            [](const InkRun& p, const InkRun& q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
  size_t k = 0;
  for (int row = top; row < top + h; row++) {
    while (k < runs.size() && base + runs[k].y < row) k++;
    int from = bx;
    for (size_t j = k; j < runs.size() && base + runs[j].y == row; j++) {
      int a = gx + runs[j].x;
      if (a > from) paint_pixel_run(w, img, from, row, (a < bx + bw ? a : bx + bw) - from, colour, clip);
      if (a + runs[j].len > from) from = a + runs[j].len;
    }
    if (from < bx + bw) paint_pixel_run(w, img, from, row, bx + bw - from, colour, clip);
  }
}

// Draws one line at window position (x, y) through the clip; colour -1
// is the shadow (halving what lies under the ink).
void draw_line(const Layout& L, const Line& ln, int x, int y, int64_t colour, const Region* clip, int sel1,
               int sel2) {
  ViewWindow* w = L.w;
  Cell* img = view_backing(w);
  if (img->type != T_IMAGE) return;
  int n = shown_count(L, ln);
  int pen = L.f->max_left;
  int base_px = view_px(y + L.f->ascent * w->sy, w->sy);
  int line_h = (int)std::lround(L.f->line_h * w->sy);
  for (int i = 0; i < n; i++) {
    uint8_t ch = L.text[ln.start + i];
    int adv = char_advance(L, pen, ch);
    int gx = view_px(x + pen * w->sx, w->sx);
    bool selected = colour >= 0 && ln.start + i >= sel1 && ln.start + i < sel2;
    // A glyph wholly outside the clip is not drawn: a big font's ink is
    // then never made for it.  (A unit more on each side for the rounding.)
    int gx1 = (int)std::lround(x + (pen - L.f->max_left) * w->sx) - 1;
    int gx2 = (int)std::lround(x + (pen + adv + L.f->max_right) * w->sx) + 1;
    if (!region_overlaps_rect(clip, gx1, y - 1, gx2 - gx1, line_h + 2)) {
      pen += adv;
      continue;
    }
    if (selected) {
      // The box around the glyph in the colour, its ink left bare.
      int bw = view_px(x + (pen + adv) * w->sx, w->sx) - gx;
      paint_box_around_ink(w, img, glyph_ink(L.f, ch), gx, base_px, gx, view_px(y, w->sy), bw, L.f->line_h, colour,
                           clip);
    } else if (ch != '\t' && ch != '\r') {
      for (const InkRun& r : glyph_ink(L.f, ch)) paint_pixel_run(w, img, gx + r.x, base_px + r.y, r.len, colour, clip);
    }
    pen += adv;
  }
  if (colour >= 0 && (L.f->bits & STYLE_UNDERLINE) && n) {
    int uy = view_px(y + (L.f->line_h - L.f->descent / 2) * w->sy, w->sy);
    int ux = view_px(x + L.f->max_left * w->sx, w->sx);
    paint_pixel_run(w, img, ux, uy, view_px(x + pen * w->sx, w->sx) - ux, colour, clip);
  }
}

// The string and its index of a system/view field, when it is a string of
// the face text's series.
int string_index(const Cell* v, const Cell* text) {
  if (!v || !is_any_string(v->type) || !text || VAL_SERIES(v) != VAL_SERIES(text)) return -1;
  return (int)VAL_INDEX(v);
}

// ---- the line cache -------------------------------------------------------------
// A text longer than LINE_CACHE_MIN keeps its line breaks in the face's
// `line-list`: a block of cells of type none (the collector ignores their
// payload), a header (text length, a key of the width, font and scale it
// was laid out for, line count) and two cells a line.  It is used only
// while all of these still match, so a resized face or another font is
// laid out afresh, not drawn with stale breaks.

enum { LINE_CACHE_MIN = 200 };

uint32_t line_cache_key(const Layout& L, int width) {
  uint32_t k = (uint32_t)width * 2654435761u;
  k ^= (uint32_t)(uintptr_t)L.f * 40503u;
  k ^= (uint32_t)(sx_of(L) * 4096) << 7;
  k ^= (uint32_t)L.space_x * 31u ^ (uint32_t)L.space_y * 131u ^ L.align * 7u;
  k ^= (L.para.have ? 1u : 0u) | (L.para.wrap ? 2u : 0u) | (uint32_t)L.para.indent_x << 3;
  const Cell* t = L.para.tabs;
  if (t && t->type == T_INTEGER) k ^= (uint32_t)VAL_INT(t) << 11;
  if (t && t->type == T_BLOCK) k ^= 0x5bd1e995u;
  return k;
}

bool read_line_cache(const Cell* ll, int len, uint32_t key, std::vector<Line>* out) {
  if (ll->type != T_BLOCK || VAL_TAIL(ll) < 1) return false;
  const Cell* c = BLK_HEAD(VAL_SERIES(ll));
  uint32_t n = carried_word(&c[0], 3);
  if (c[0].type != T_NONE || (int)carried_word(&c[0], 1) != len || carried_word(&c[0], 2) != key ||
      VAL_TAIL(ll) != 1 + 2 * n)
    return false;
  int sum = 0;
  for (uint32_t i = 0; i < n; i++) {
    const Cell* a = &c[1 + 2 * i];
    const Cell* b = a + 1;
    Line ln{};
    ln.start = (int)carried_word(a, 1), ln.count = (int)carried_word(a, 2), ln.shown = (int)carried_word(a, 3);
    ln.x = (int16_t)(carried_word(b, 1) & 0xFFFF), ln.y = (int16_t)(carried_word(b, 1) >> 16);
    ln.width = (int)carried_word(b, 2), ln.height = (int)carried_word(b, 3);
    if (ln.start != sum || ln.count <= 0) {
      out->clear();
      return false;
    }
    sum += ln.count;
    out->push_back(ln);
  }
  if (sum != len) {
    out->clear();
    return false;
  }
  return true;
}

void write_line_cache(CtxH f, int len, uint32_t key, const std::vector<Line>& lines) {
  for (const Line& ln : lines)
    if (ln.x != (int16_t)ln.x || ln.y != (int16_t)ln.y) return;  // beyond what a cell packs: not kept
  SaveMark keep;
  SerH blk = make_block(nullptr, (uint32_t)(1 + 2 * lines.size()));
  save_series(blk);
  Cell* h = append_value(blk);
  set_none_carrying(h, (uint32_t)len, key, (uint32_t)lines.size());
  for (const Line& ln : lines) {
    set_none_carrying(append_value(blk), (uint32_t)ln.start, (uint32_t)ln.count, (uint32_t)ln.shown);
    set_none_carrying(append_value(blk), (uint32_t)(uint16_t)ln.x | (uint32_t)(uint16_t)ln.y << 16,
             (uint32_t)ln.width, (uint32_t)ln.height);
  }
  set_series(face_field(f, FACE_LINE_LIST), T_BLOCK, blk);
}

// The first pass: every line of the text (or the breaks kept from the last
// layout), with the total height and the widest line.  A text that is empty
// or ends with a line feed has an empty last line.
// The text broken into lines of at most width pixels.
std::vector<Line> break_lines(const Layout& L, int width) {
  std::vector<Line> lines;
  bool first = true;
  for (int at = 0; at < L.len;) {
    Line ln = break_line(L, at, width, first);
    first = ln.count && L.text[at + ln.count - 1] == '\n';
    if (ln.count <= 0) ln.count = 1;
    lines.push_back(ln);
    at += ln.count;
  }
  return lines;
}

std::vector<Line> all_lines(const Layout& L, CtxH f, int width, int* total, int* widest) {
  std::vector<Line> lines;
  uint32_t key = line_cache_key(L, width);
  if (!read_line_cache(face_field(f, FACE_LINE_LIST), L.len, key, &lines)) {
    lines = break_lines(L, width);
    if (L.len > LINE_CACHE_MIN) write_line_cache(f, L.len, key, lines);
  }
  for (const Line& ln : lines) {
    *total += ln.y + ln.height;
    if (ln.width > *widest) *widest = ln.width;
  }
  if (L.len == 0 || L.text[L.len - 1] == '\n') {
    Line ln{};
    ln.start = L.len;
    ln.height = (int)std::lround(L.f->line_h * sy_of(L));
    ln.x = L.align == tsym.center ? width / 2 : L.align == tsym.right ? width : 0;
    if (L.len == 0) ln.x = L.align == tsym.center ? (width - (int)std::lround(run_width(L, L.text, 0) * sx_of(L))) / 2 : ln.x;
    lines.push_back(ln);
    *total += ln.height;
  }
  return lines;
}

// The index of the character under x on a line starting at lx: the next
// one in a character's right half; the line's start left of it, its end
// without trailing blanks right of it.
int index_at_x(const Layout& L, const Line& ln, int lx, int px) {
  if (px < lx) return ln.start;
  int n = shown_count(L, ln);
  int pen = L.f->max_left;
  for (int k = 0; k < n; k++) {
    int adv = char_advance(L, pen, L.text[ln.start + k]);
    int left = lx + (int)std::lround((pen - L.f->max_left) * sx_of(L));
    int right = lx + (int)std::lround((pen + adv - L.f->max_left) * sx_of(L));
    if (px < right) return ln.start + k + (px >= (left + right) / 2 ? 1 : 0);
    pen += adv;
  }
  while (n > 0 && (L.text[ln.start + n - 1] == ' ' || L.text[ln.start + n - 1] == '\t')) n--;
  return ln.start + n;
}

// The font's colour: a tuple, or the first tuple of a block; black else.
int64_t text_colour(const Cell* font) {
  Cell* colv = view_field(font, tsym.color);
  if (colv && colv->type == T_TUPLE) return face_colour_value(colv);
  if (colv && colv->type == T_BLOCK)
    for (const Cell* at = VAL_BLK(colv); at < BLK_TAIL(VAL_SERIES(colv)); at++)
      if (at->type == T_TUPLE) return face_colour_value(at);
  return 0;
}

// Draws the caret when it lies on this line (drawn at x, y); answers whether
// it did.
bool draw_caret(const Layout& L, const Line& ln, int caret, bool last, int x, int y, int64_t colour,
                const Region* clip) {
  int n = shown_count(L, ln), rel = caret - ln.start;
  if (rel < 0 || !(rel < ln.count || (last && rel <= n))) return false;
  if (rel > n) rel = n;
  // Between two glyphs the bar straddles the pen position, covering only
  // their bearings; after the line's last glyph it starts there.
  int pen = rel ? run_width(L, L.text + ln.start, rel) - L.f->max_right : L.f->max_left;
  int cx = (int)std::lround(pen * sx_of(L)) - (rel < n ? 1 : 0);
  Region* cb = region_new();
  region_copy(cb, clip);
  view_set_clip(L.w, cb, x + cx, y, 2, ln.height);
  view_fill_rect(L.w, nullptr, x + cx, y, 2, ln.height, (uint32_t)colour & 0xFFFFFF, true);
  region_free(cb);
  return true;
}

bool face_flagged(CtxH f, Sym flag) {
  int i = find_canon_index(f, tsym.flags);
  if (i < 0) return false;
  const Cell* flags = CTX_VALUE(f, (uint32_t)i);
  if (flags->type != T_BLOCK) return false;
  for (const Cell* at = VAL_BLK(flags); at < BLK_TAIL(VAL_SERIES(flags)); at++)
    if (is_word_kind(at->type) && VAL_CANON(at) == flag) return true;
  return false;
}

// A face flagged `hide` (a password field) shows a star for each of its
// characters, in every mode, so that its caret and clicks still line up.
bool face_hidden(CtxH f) { return face_flagged(f, tsym.hide); }

// The label of a face that presses (a button), cut where it stops fitting
// its face, ends in "..." so that the cut shows; empty when it fits.  A
// label with more lines than the face holds ends on its last whole line.
std::string cut_label(const Layout& L, const std::vector<Line>& lines, int width, int height) {
  int real = 0;
  for (const Line& ln : lines)
    if (ln.count > 0) real++;
  int fit = 0, used = 0;
  for (int i = 0; i < real; i++) {
    used += lines[(size_t)i].y + lines[(size_t)i].height;
    if (i > 0 && used > height) break;
    fit = i + 1;
  }
  bool cut = fit < real;
  for (int i = 0; i < fit; i++) cut = cut || lines[(size_t)i].width > width;
  if (!cut) return std::string();
  static const uint8_t dots[] = "...";
  std::string out;
  for (int i = 0; i < fit; i++) {
    const Line& ln = lines[(size_t)i];
    int n = ln.shown;
    if (i) out += '\n';
    if (ln.width <= width && !(i == fit - 1 && fit < real)) {
      out.append((const char*)L.text + ln.start, (size_t)n);
      continue;
    }
    std::string s((const char*)L.text + ln.start, (size_t)n);
    for (;;) {
      while (n > 0 && (s[(size_t)n - 1] == ' ' || s[(size_t)n - 1] == '\t')) n--;
      std::string t = s.substr(0, (size_t)n);
      t.append((const char*)dots, 3);
      if (n == 0 || run_width(L, (const uint8_t*)t.data(), (int)t.size()) * sx_of(L) <= width) {
        out += t;
        break;
      }
      n--;
    }
  }
  return out;
}

struct LayoutResult {
  int a, b;   // size, point or index
  int line_start, line_count, line_x, line_y, line_w, line_h;
  bool found;
};

// The characters a face shows: a string from its head (positions count from
// there), a block's values formed one after another, stars for a hidden face.
static std::string shown_text(const Cell* textv, CtxH f) {
  std::string text;
  if (is_any_string(textv->type)) {
    text.assign((const char*)STR_HEAD(VAL_SERIES(textv)), VAL_TAIL(textv));
  } else if (textv->type == T_BLOCK) {
    for (const Cell* at = VAL_BLK(textv); at < BLK_TAIL(VAL_SERIES(textv)); at++) mold_to_text(text, at, MOLD_FORM);
  } else {
    mold_to_text(text, textv, MOLD_FORM);
  }
  if (face_hidden(f))
    for (char& ch : text)
      if (ch != '\n') ch = '*';
  return text;
}

bool layout_text(ViewWindow* w, int mode, CtxH f, int ia, int ib, const Region* clip, LayoutResult* out) {
  init_text_syms();
  if (!face_shown(f)) return false;
  Cell textv = *face_field(f, FACE_TEXT), font = *face_field(f, FACE_FONT), para = *face_field(f, FACE_PARA);
  if (textv.type == T_NONE || font.type != T_OBJECT) return false;
  SaveMark keep;
  save_value(&textv);
  std::string text = shown_text(&textv, f);
  Layout L{};
  L.w = w;
  L.f = get_font(w, &font);
  get_pair(&font, tsym.space, &L.space_x, &L.space_y);
  L.align = get_word(&font, tsym.align);
  L.valign = get_word(&font, tsym.valign);
  L.text = (const uint8_t*)text.data();
  L.len = (int)text.size();
  int32_t fw, fh, ex, ey;
  face_size_of(w, f, &fw, &fh);
  face_edge_size(f, &ex, &ey);
  int width = fw - 2 * ex, height = fh - 2 * ey, ox = ex, oy = ey;
  if (para.type == T_OBJECT) {
    L.para.have = true;
    Cell* wr = view_field(&para, tsym.wrapq);
    L.para.wrap = wr && is_true(wr);
    L.para.has_indent = get_pair(&para, tsym.indent, &L.para.indent_x, &L.para.indent_y);
    L.para.tabs = view_field(&para, tsym.tabs);
    int px, py;
    if (get_pair(&para, tsym.origin, &px, &py)) ox += px, oy += py, width -= px, height -= py;
    if (get_pair(&para, tsym.margin, &px, &py)) width -= px, height -= py;
    if (get_pair(&para, tsym.scroll, &px, &py)) ox += px, oy += py;
  }
  int total = 0, widest = 0;
  std::vector<Line> lines = all_lines(L, f, width, &total, &widest);
  if (mode == MODE_SIZE) {
    out->a = widest;
    out->b = total;
    return true;
  }
  std::string cut;
  if (mode == MODE_DRAW && face_flagged(f, tsym.press)) {
    cut = cut_label(L, lines, width, height);
    if (!cut.empty()) {
      L.text = (const uint8_t*)cut.data();
      L.len = (int)cut.size();
      lines = break_lines(L, width);
      total = 0;
      for (const Line& ln : lines) total += ln.y + ln.height;
    }
  }
  if (L.valign == tsym.middle) oy += (height - total) / 2;
  if (L.valign == tsym.bottom) oy += height - total;
  // The face's window position (drawing) or 0 (the natives answer relative
  // positions, edge included).
  int fx = 0, fy = 0;
  if (mode == MODE_DRAW) {
    fx = ia, fy = ib;
    ox -= ex, oy -= ey;  // ia, ib already lie inside the edge
  }
  int caret = -1, sel1 = -1, sel2 = -1;
  if (mode == MODE_DRAW) {
    Cell* sys = get_global_value(vsym.system);
    Cell* view = sys ? view_field(sys, vsym.view) : nullptr;
    Cell* focal = view && view->type == T_OBJECT ? view_field(view, tsym.focal_face) : nullptr;
    if (focal && focal->type == T_OBJECT && VAL_CTX(focal) == f) {
      caret = string_index(view_field(view, tsym.caret), &textv);
      int h1 = string_index(view_field(view, tsym.highlight_start), &textv);
      int h2 = string_index(view_field(view, tsym.highlight_end), &textv);
      if (h1 >= 0 && h2 >= 0 && h1 != h2) sel1 = h1 < h2 ? h1 : h2, sel2 = h1 < h2 ? h2 : h1;
    }
  }
  int64_t colour = text_colour(&font);
  int shx = 0, shy = 0;
  bool shadow = get_pair(&font, tsym.shadow, &shx, &shy);
  int y = oy;
  for (size_t li = 0; li < lines.size(); li++) {
    const Line& ln = lines[li];
    y += ln.y;
    int lx = ox + ln.x;
    bool last = li + 1 == lines.size();
    switch (mode) {
      case MODE_DRAW: {
        Region* box = region_new();
        region_copy(box, clip);
        if (shadow) {
          region_intersect_rect(box, fx + lx + shx, fy + y + shy, ln.width, ln.height);
          draw_line(L, ln, fx + lx + shx, fy + y + shy, -1, box, -1, -1);
          region_copy(box, clip);
        }
        region_intersect_rect(box, fx + lx, fy + y, ln.width, ln.height);
        draw_line(L, ln, fx + lx, fy + y, colour, box, sel1, sel2);
        region_free(box);
        if (caret >= 0 && draw_caret(L, ln, caret, last, fx + lx, fy + y, colour, clip)) caret = -1;
        break;
      }
      case MODE_POINT_TO_INDEX: {
        int px = ia, py = ib;
        if (li == 0 && py < y) {
          out->a = 0;
          out->found = true;
          return true;
        }
        if (py >= y && py < y + ln.height) {
          out->a = index_at_x(L, ln, lx, px);
          out->found = true;
          return true;
        }
        break;
      }
      case MODE_INDEX_TO_POINT: {
        int rel = ia - ln.start;
        if (rel >= 0 && (rel < ln.count || last)) {
          int n = shown_count(L, ln);
          if (rel > n) rel = n;
          int wdt = rel ? (int)std::lround((run_width(L, L.text + ln.start, rel) - L.f->max_left - L.f->max_right) * sx_of(L)) : 0;
          out->a = lx + wdt;
          out->b = y;
          out->found = true;
          return true;
        }
        break;
      }
      case MODE_LINE_INFO: {
        bool match = ib ? (ia >= ln.start && (ia < ln.start + ln.count || last)) : (int)li == ia;
        if (match) {
          out->line_start = ln.start;
          out->line_count = shown_count(L, ln);
          out->line_x = lx;
          out->line_y = y;
          out->line_w = ln.width;
          out->line_h = ln.height;
          out->found = true;
          return true;
        }
        break;
      }
      default:
        break;
    }
    y += ln.height;
  }
  if (mode == MODE_POINT_TO_INDEX) {
    out->a = L.len;
    out->found = true;
  }
  return true;
}

CtxH native_face(const Cell* v) {
  view_init_symbols();
  return get_face(v);
}

}  // namespace

// The compositor's text step: the face's text at (x, y), inside its edge.
void view_draw_face_text(ViewWindow* w, CtxH f, int32_t x, int32_t y, const Region* clip) {
  LayoutResult r{};
  layout_text(w, MODE_DRAW, f, x, y, clip, &r);
}

}  // namespace gfx

using namespace gfx;

Cell* N_size_text(Cell* args, Pos*) {
  CtxH f = native_face(&args[ARG_size_text::face]);
  LayoutResult r{};
  if (!f || !layout_text(nullptr, MODE_SIZE, f, 0, 0, nullptr, &r)) {
    set_pair(RESULT_CELL, 0, 0);
  } else {
    set_pair(RESULT_CELL, r.a, r.b);
  }
  return RESULT_CELL;
}

Cell* N_textinfo(Cell* args, Pos*) {
  CtxH f = native_face(&args[ARG_textinfo::face]);
  Cell info = args[ARG_textinfo::line_info], line = args[ARG_textinfo::line];
  if (!f) return NONE_CELL;
  Cell text = *face_field(f, FACE_TEXT);
  int want, by_offset = 0;
  if (line.type == T_INTEGER) {
    want = VAL_INT(&line);
  } else if (line.type == T_DECIMAL) {
    want = (int)get_double(&line);
  } else {
    if (!is_any_string(text.type) || VAL_SERIES(&line) != VAL_SERIES(&text)) return NONE_CELL;
    want = (int)VAL_INDEX(&line) - (int)VAL_INDEX(&text);
    by_offset = 1;
  }
  LayoutResult r{};
  if (!layout_text(nullptr, MODE_LINE_INFO, f, want, by_offset, nullptr, &r) || !r.found) return NONE_CELL;
  init_text_syms();
  int32_t ex, ey;
  face_edge_size(f, &ex, &ey);
  if (Cell* s = view_field(&info, tsym.start)) {
    if (is_any_string(text.type)) {
      *s = text;
      set_val_index(s, (uint32_t)r.line_start);
    } else {
      set_none(s);
    }
  }
  if (Cell* n = view_field(&info, tsym.num_chars)) set_integer(n, r.line_count);
  if (Cell* o = view_field(&info, tsym.offset)) set_pair(o, r.line_x - ex, r.line_y - ey);
  if (Cell* s = view_field(&info, tsym.size)) set_pair(s, r.line_w, r.line_h);
  *RESULT_CELL = info;
  return RESULT_CELL;
}

Cell* N_caret_to_offset(Cell* args, Pos*) {
  CtxH f = native_face(&args[ARG_caret_to_offset::face]);
  const Cell* offset = &args[ARG_caret_to_offset::offset];
  if (!f) return NONE_CELL;
  Cell text = *face_field(f, FACE_TEXT);
  if (!is_any_string(text.type) || VAL_SERIES(offset) != VAL_SERIES(&text)) return NONE_CELL;
  LayoutResult r{};
  if (!layout_text(nullptr, MODE_INDEX_TO_POINT, f, (int)VAL_INDEX(offset), 0, nullptr, &r) || !r.found)
    return NONE_CELL;
  set_pair(RESULT_CELL, r.a, r.b);
  return RESULT_CELL;
}

Cell* N_offset_to_caret(Cell* args, Pos*) {
  CtxH f = native_face(&args[ARG_offset_to_caret::face]);
  const Cell* point = &args[ARG_offset_to_caret::offset];
  if (!f) return NONE_CELL;
  Cell text = *face_field(f, FACE_TEXT);
  if (!is_any_string(text.type)) return NONE_CELL;
  int32_t ex, ey;
  face_edge_size(f, &ex, &ey);
  LayoutResult r{};
  if (!layout_text(nullptr, MODE_POINT_TO_INDEX, f, VAL_PAIR_X(point), VAL_PAIR_Y(point), nullptr, &r) ||
      !r.found)
    return NONE_CELL;
  *RESULT_CELL = text;
  set_val_index(RESULT_CELL, (uint32_t)r.a);
  return RESULT_CELL;
}
