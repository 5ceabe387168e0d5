// The DRAW dialect and the `draw` native.
//
// A block of command words, each followed by arguments told apart by
// datatype (box 10x10 50x50 5 = box 5 10x10 50x50).  Each command is read
// into a DrawArguments record sorted by type, then turned into a state
// change or a shape of the DrawContext; the context paints the whole list
// once the block is read, so an error anywhere leaves the image untouched.
// One table row per command word: the word, its routine in the dialect and
// its routine in the `shape` sub-dialect (null where it means nothing
// there).  Every command's arguments follow the same rule, sorted by
// datatype; a routine that needs their order reads the cells itself.  The
// command and keyword words are interned once and compared by their
// canonical symbols, so the dialect is case-insensitive.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "agg_bezier_arc.h"
#include "boot_args.h"
#include "boot_consts.h"
#include "boot_images.h"
#include "comp_draw.h"
#include "graphics/draw/draw.h"
#include "graphics/draw/draw_context.h"
#include "graphics/draw/text_engine.h"
#include "graphics/effects/effects.h"
#include "kernel/core.h"
#include "ports/subsystem.h"

using namespace gfx;

namespace {

// ---- words ------------------------------------------------------------------
struct Run;
struct DrawArgs;
struct ShapeStep;
// cmd: the command's arguments, count cells from `from`.
using DrawRoutine = void (*)(const DrawArgs& a, const Cell* from, int count, Run& run);
using ShapeRoutine = void (*)(ShapeStep& step);
struct CommandRow {
  const char* word;
  DrawRoutine draw;     // null: does nothing outside a shape (flood)
  ShapeRoutine shape;   // null: does nothing inside a shape
};
extern const CommandRow command_rows[];
extern const int COMMAND_COUNT;
constexpr int C_NONE = -1;

// The dialect's keywords, each once: K_NAME numbers them from 1 (0: not a
// keyword) in this order, which keyword_in's ranges rely on.
#define DRAW_KEYWORDS(X) \
  X(RADIAL, "radial") \
  X(CONIC, "conic") \
  X(DIAMOND, "diamond") \
  X(LINEAR, "linear") \
  X(DIAGONAL, "diagonal") \
  X(CUBIC, "cubic") \
  X(NON_ZERO, "non-zero") \
  X(EVEN_ODD, "even-odd") \
  X(BORDER, "border") \
  X(NEAREST, "nearest") \
  X(BILINEAR, "bilinear") \
  X(BUTT, "butt") \
  X(SQUARE, "square") \
  X(ROUNDED, "rounded") \
  X(MITER, "miter") \
  X(MITER_BEVEL, "miter-bevel") \
  X(ROUND, "round") \
  X(BEVEL, "bevel") \
  X(CLOSED, "closed") \
  X(ANTI_ALIASED, "anti-aliased") \
  X(VECTORIAL, "vectorial") \
  X(ALIASED, "aliased") \
  X(NORMAL, "normal") \
  X(REPEAT, "repeat") \
  X(REFLECT, "reflect")
enum Keyword {
  K_NOT_KEYWORD = 0,
#define X(id, word) K_##id,
  DRAW_KEYWORDS(X)
#undef X
  K_COUNT
};
const char* const keyword_names[K_COUNT - 1] = {
#define X(id, word) word,
    DRAW_KEYWORDS(X)
#undef X
};
#undef DRAW_KEYWORDS

std::vector<Sym> command_syms;   // by row
Sym keyword_syms[K_COUNT];
bool words_ready = false;

// A `push` block may hold itself; past this depth the run stops with an error.
constexpr int MAX_PUSH_DEPTH = 64;

void init_keywords() {
  if (words_ready) return;
  for (int k = 0; k < COMMAND_COUNT; k++) command_syms.push_back(canonical_word(command_rows[k].word));
  for (int k = 1; k < K_COUNT; k++) keyword_syms[k] = canonical_word(keyword_names[k - 1]);
  words_ready = true;
}

bool is_plain_word(const Cell* v) { return v->type == T_WORD || v->type == T_LIT_WORD; }

int command_number(const Cell* v) {
  if (!is_plain_word(v)) return C_NONE;
  Sym c = VAL_CANON(v);
  for (int k = 0; k < COMMAND_COUNT; k++)
    if (command_syms[k] == c) return k;
  return C_NONE;
}
int keyword_number(const Cell* v) {
  if (!is_plain_word(v)) return 0;
  Sym c = VAL_CANON(v);
  for (int k = 1; k < K_COUNT; k++)
    if (keyword_syms[k] == c) return k;
  return 0;
}
// Which of keywords lo..hi the word is (0-based), else dflt.
int keyword_in(const Cell* v, int lo, int hi, int dflt) {
  int k = keyword_number(v);
  return k >= lo && k <= hi ? k - lo : dflt;
}

// The value standing for v in an argument list, and its command row
// (C_NONE for an argument).
int command_of(const Cell* v, Cell* out) {
  if (is_plain_word(v)) {
    int c = command_number(v);
    if (c != C_NONE || keyword_number(v)) {
      *out = *v;
      return c;
    }
    *out = *get_word_value(v);
    return command_number(out);
  }
  if (v->type == T_PATH) {
    *out = *eval_path_get(v);
    return C_NONE;
  }
  *out = *v;
  return C_NONE;
}

// ---- arguments ----------------------------------------------------------------
struct Run {
  DrawContext* dc;
  DrawState* st;
  int push_depth = 0;
};

struct DrawArgs {
  int pt[8] = {};
  int npts = 0;   // grows by 2 per pair
  double num[6] = {};
  int nnum = 0;
  Rgba col[4] = {};
  int ncol = 0;
  bool logic[2] = {};
  int nlogic = 0;
  Cell word[2];
  int nwords = 0;
  std::string str[2];
  int nstr = 0;
  const Cell* image = nullptr;
  Cell image_cell;
  Cell block;
  bool has_block = false;
};

// An image's pixels as the renderer reads them; the cell is kept on the
// save stack for the length of the run.
PixelImage pixels_of(const Cell* img) {
  PixelImage p;
  if (!VAL_IMAGE_INFO(img)) return p;
  ImageInfo* ii = image_info(img);
  uint32_t count = image_pixel_count(img);
  p.w = (int)ii->width;
  p.h = p.w ? (int)std::min<uint64_t>(ii->height, count / ii->width) : 0;
  if (p.w > 0 && p.h > 0) p.px = image_pixels(img);
  else p.w = p.h = 0;
  return p;
}

void gather(const Cell* from, int count, Run& run, DrawArgs& a) {
  a.pt[0] = a.pt[1] = 0;
  a.pt[2] = run.st->width - 1;
  a.pt[3] = run.st->height - 1;
  a.col[0] = run.st->pen_default;
  a.col[0].a = 0;
  a.col[1] = run.st->second_default;
  auto transparent_slot = [&]() {
    if (a.ncol < 4) a.col[a.ncol++] = Rgba{0, 0, 0, 0};
  };
  for (int k = 0; k < count; k++) {
    Cell v;
    command_of(from + k, &v);
    switch (v.type) {
      case T_PAIR:
        if (a.npts < 8) a.pt[a.npts++] = VAL_PAIR_X(&v), a.pt[a.npts++] = VAL_PAIR_Y(&v);
        break;
      case T_TUPLE:
        if (a.ncol < 4) {
          const uint8_t* b = tuple_bytes(&v);
          int n = tuple_len(&v);
          a.col[a.ncol++] = Rgba{n > 0 ? b[0] : (uint8_t)0, n > 1 ? b[1] : (uint8_t)0, n > 2 ? b[2] : (uint8_t)0,
                                 (uint8_t)(255 - (n > 3 ? b[3] : 0))};
        }
        break;
      case T_STRING:
        if (a.nstr < 2) a.str[a.nstr++] = std::string((const char*)VAL_BIN(&v), count_remaining_units(&v));
        break;
      case T_IMAGE:
        if (!a.image) {
          a.image_cell = v;
          save_value(&a.image_cell);
          a.image = &a.image_cell;
        }
        break;
      case T_BLOCK:
        a.block = v;
        a.has_block = true;
        break;
      case T_INTEGER:
        if (a.nnum < 6) a.num[a.nnum++] = VAL_INT(&v);
        break;
      case T_DECIMAL:
        if (a.nnum < 6) a.num[a.nnum++] = get_double(&v);
        break;
      case T_WORD:
      case T_LIT_WORD:
        if (a.nwords < 2) a.word[a.nwords++] = v;
        transparent_slot();
        break;
      case T_NONE:
        transparent_slot();
        break;
      case T_LOGIC:
        if (a.nlogic < 2) a.logic[a.nlogic++] = VAL_LOGIC(&v);
        if (a.nwords < 2) a.word[a.nwords++] = v;
        transparent_slot();
        break;
      case T_OBJECT:
        break;
      default:
        raise_error_arg(ERR_INVALID_ARG, from + k);
    }
  }
}

void run_block(const Cell* block, Run& run);
void run_shape_block(const Cell* block, DrawContext* dc);

// While a command runs, the evaluation position is the command in its
// block: an error it raises is reported near the drawing that is wrong, not
// near the code that asked for the drawing (a `show` deep in `view`).
struct NearCommand {
  Pos saved = ev.pos;
  SerH ser;
  explicit NearCommand(const Cell* block) : ser(VAL_SERIES(block)) {}
  ~NearCommand() { set_near_position(saved); }
  void at(const Cell* command) { set_near_position(Pos{ser, (uint32_t)(command - BLK_AT(ser, 0))}); }
};

// ---- font objects --------------------------------------------------------------
void font_from_object(const Cell* obj, FontSettings& f) {
  f = FontSettings{};
  CtxH c = VAL_CTX(obj);
  uint32_t n = CTX_LEN(c);
  if (n > 1) {
    const Cell* name = CTX_VALUE(c, 1);
    if (is_any_string(name->type)) f.name = std::string((const char*)VAL_BIN(name), count_remaining_units(name));
  }
  if (n > 2) {
    const Cell* style = CTX_VALUE(c, 2);
    auto take = [&](const Cell* w) {
      if (!is_word_kind(w->type)) return;
      Sym s = VAL_CANON(w);
      if (s == canonical_word("bold")) f.bold = true;
      else if (s == canonical_word("italic")) f.italic = true;
      else if (s == canonical_word("underline")) f.underline = true;
    };
    if (style->type == T_BLOCK) {
      for (const Cell* w = VAL_BLK(style); w < BLK_TAIL(VAL_SERIES(style)); w++) take(w);
    } else {
      take(style);
    }
  }
  if (n > 3) {
    const Cell* size = CTX_VALUE(c, 3);
    f.size = size->type == T_INTEGER && VAL_INT(size) > 0 ? VAL_INT(size) : 12;
    // Lines advance by the size the glyphs are drawn at.
    if (f.size > TEXT_MAX_PX) f.size = TEXT_MAX_PX;
  }
}

// ---- commands -------------------------------------------------------------------
double P(const DrawArgs& a, int k) { return a.pt[k]; }
// The keyword the first word argument names, 0 for none.
int first_keyword(const DrawArgs& a) { return a.nwords ? keyword_number(&a.word[0]) : 0; }

// The points among a command's arguments, in order: the first moves, the
// others draw lines.  False when there was none.
bool trace_points(DrawContext* dc, const Cell* from, int count) {
  bool first = true;
  for (int k = 0; k < count; k++) {
    Cell v;
    command_of(from + k, &v);
    if (v.type != T_PAIR) continue;
    if (first) draw_move_to(dc, VAL_PAIR_X(&v), VAL_PAIR_Y(&v));
    else draw_line_to(dc, VAL_PAIR_X(&v), VAL_PAIR_Y(&v));
    first = false;
  }
  return !first;
}

void cmd_anti_alias(const DrawArgs& a, const Cell*, int, Run& run) { run.dc->anti_alias = a.logic[0]; }

void cmd_arc(const DrawArgs& a, const Cell*, int, Run& run) {
  double closed = a.num[2];
  if (a.nwords) closed = first_keyword(a) == K_CLOSED ? 1 : 0;
  draw_add_arc(run.dc, P(a, 0), P(a, 1), P(a, 2), P(a, 3), a.num[0], a.num[1], closed != 0);
}

void cmd_arrow(const DrawArgs& a, const Cell*, int, Run& run) { draw_set_arrows(run.dc, a.pt[0], a.pt[1]); }

void cmd_box(const DrawArgs& a, const Cell*, int, Run& run) {
  if (a.nnum) draw_add_rounded_box(run.dc, P(a, 0), P(a, 1), P(a, 2), P(a, 3), a.num[0]);
  else draw_add_box(run.dc, P(a, 0), P(a, 1), P(a, 2), P(a, 3));
}

void cmd_spline(const DrawArgs& a, const Cell* from, int count, Run& run) {
  if (count < 3 || !trace_points(run.dc, from, count)) return;
  bool closed = first_keyword(a) == K_CLOSED || a.num[1] != 0;
  draw_add_spline(run.dc, (int)a.num[0], closed);
}

void cmd_circle(const DrawArgs& a, const Cell*, int, Run& run) {
  // With no radius given the circle has none (nothing visible).
  double rx = a.nnum ? a.num[0] : 0, ry = a.nnum > 1 ? a.num[1] : rx;
  draw_add_ellipse(run.dc, P(a, 0), P(a, 1), rx, ry);
}

void cmd_clip(const DrawArgs& a, const Cell*, int, Run& run) {
  draw_add_clip(run.dc, a.pt[0], a.pt[1], a.pt[2], a.pt[3]);
}

void cmd_curve(const DrawArgs& a, const Cell*, int, Run& run) {
  if (a.npts >= 8) {
    double p[8];
    for (int k = 0; k < 8; k++) p[k] = a.pt[k];
    draw_add_cubic_curve(run.dc, p);
    return;
  }
  double p[6] = {P(a, 0), P(a, 1), P(a, 2), P(a, 3), P(a, 2), P(a, 3)};
  if (a.npts == 6) p[4] = a.pt[4], p[5] = a.pt[5];
  draw_add_quadratic_curve(run.dc, p);
}

void cmd_ellipse(const DrawArgs& a, const Cell*, int, Run& run) {
  draw_add_ellipse(run.dc, P(a, 0), P(a, 1), P(a, 2), P(a, 3));
}

// A gradient: its colour stops are the tuples in order, its kind and
// spread the first keywords of each sort.
void fill_gradient(const DrawArgs& a, const Cell* from, int count, DrawContext* dc) {
  uint8_t stops[1 + 255 * 4];
  int n = 0;
  for (int k = 0; k < count && n < 255; k++) {
    Cell v;
    command_of(from + k, &v);
    if (v.type != T_TUPLE) continue;
    const uint8_t* b = tuple_bytes(&v);
    int len = tuple_len(&v);
    for (int c = 0; c < 4; c++) stops[1 + n * 4 + c] = c < len ? b[c] : 0;
    n++;
  }
  stops[0] = (uint8_t)n;
  int kind = GRAD_RADIAL, spread = SPREAD_NORMAL;
  bool kind_set = false, spread_set = false;
  for (int k = 0; k < a.nwords && k < 2; k++) {
    int kw = keyword_number(&a.word[k]);
    if (kw >= K_RADIAL && kw <= K_CUBIC && !kind_set) {
      static const int kinds[6] = {GRAD_RADIAL, GRAD_CONIC, GRAD_DIAMOND, GRAD_LINEAR, GRAD_DIAGONAL, GRAD_CUBIC};
      kind = kinds[kw - K_RADIAL];
      kind_set = true;
    } else if (kw >= K_NORMAL && kw <= K_REFLECT && !spread_set) {
      spread = kw - K_NORMAL;
      spread_set = true;
    }
  }
  draw_set_fill_gradient(dc, kind, P(a, 0), P(a, 1), a.num[0], a.num[1], a.num[2], a.num[3], a.num[4], stops,
                         spread);
}

void cmd_fill_pen(const DrawArgs& a, const Cell* from, int count, Run& run) {
  if (a.image) draw_set_fill_pen(run.dc, Rgba{0, 0, 0, 255}, pixels_of(a.image));
  else if (a.ncol < 2) draw_set_fill_pen(run.dc, a.col[0], PixelImage{});
  else fill_gradient(a, from, count, run.dc);
}

void cmd_fill_rule(const DrawArgs& a, const Cell*, int, Run& run) {
  run.dc->fill_rule = a.nwords ? keyword_in(&a.word[0], K_NON_ZERO, K_EVEN_ODD, 0) : (int)a.num[0] ? 1 : 0;
}

void cmd_font(const DrawArgs&, const Cell* from, int count, Run& run) {
  Cell v;
  if (count < 1) return;
  command_of(from, &v);
  if (v.type == T_OBJECT) font_from_object(&v, run.dc->font);
}

void cmd_gamma(const DrawArgs& a, const Cell*, int, Run& run) { draw_set_gamma(run.dc, a.num[0]); }

void cmd_triangle(const DrawArgs& a, const Cell*, int, Run& run) {
  double p[6] = {P(a, 0), P(a, 1), P(a, 2), P(a, 3), P(a, 0), P(a, 3)};
  if (a.npts >= 6) p[4] = a.pt[4], p[5] = a.pt[5];
  if (a.ncol == 0) {
    draw_add_triangle(run.dc, p, nullptr, 0);   // filled with the fill colour, fill on or not
    return;
  }
  Rgba corners[3] = {a.col[0], a.col[1], a.ncol >= 3 ? a.col[2] : a.col[1]};
  if (a.ncol == 2) {
    corners[2] = Rgba{(uint8_t)~a.col[0].r, (uint8_t)~a.col[0].g, (uint8_t)~a.col[0].b, (uint8_t)~a.col[0].a};
  }
  draw_add_triangle(run.dc, p, corners, a.num[0]);
}

void cmd_image(const DrawArgs& a, const Cell*, int, Run& run) {
  if (!a.image) return;
  PixelImage img = pixels_of(a.image);
  if (!img.px) return;
  DrawContext* dc = run.dc;
  bool border = first_keyword(a) == K_BORDER;
  Rgba key = a.ncol ? a.col[0] : Rgba{0, 0, 0, 0};
  if (a.npts <= 2) {
    draw_add_image_rect(dc, img, a.pt[0], a.pt[1], img.w, img.h, border, key);
    return;
  }
  double q[8];
  if (a.npts == 4) {
    double v[8] = {P(a, 0), P(a, 1), P(a, 2), P(a, 1), P(a, 2), P(a, 3), P(a, 0), P(a, 3)};
    memcpy(q, v, sizeof q);
  } else if (a.npts == 6) {
    double v[8] = {P(a, 0), P(a, 1), P(a, 2), P(a, 3), P(a, 4), P(a, 5), P(a, 0), P(a, 5)};
    memcpy(q, v, sizeof q);
  } else {
    for (int k = 0; k < 8; k++) q[k] = a.pt[k];
  }
  draw_move_to(dc, q[0], q[1]);
  for (int k = 1; k < 4; k++) draw_line_to(dc, q[2 * k], q[2 * k + 1]);
  draw_add_image_quad(dc, img, border, key);
}

void cmd_image_filter(const DrawArgs& a, const Cell*, int, Run& run) {
  run.dc->image_filter = a.nwords ? keyword_in(&a.word[0], K_NEAREST, K_BILINEAR, 0) : (int)a.num[0];
}

void cmd_invert_matrix(const DrawArgs&, const Cell*, int, Run& run) { draw_invert_matrix(run.dc); }

void cmd_line(const DrawArgs&, const Cell* from, int count, Run& run) {
  // Only pairs are points; each neighbouring pair of them is a segment.
  bool have = false;
  int px = 0, py = 0;
  for (int k = 0; k < count; k++) {
    Cell v;
    command_of(from + k, &v);
    if (v.type != T_PAIR) continue;
    if (have) draw_add_line_segment(run.dc, px, py, VAL_PAIR_X(&v), VAL_PAIR_Y(&v));
    px = VAL_PAIR_X(&v);
    py = VAL_PAIR_Y(&v);
    have = true;
  }
}

void cmd_line_cap(const DrawArgs& a, const Cell*, int, Run& run) {
  DrawContext* dc = run.dc;
  dc->line_cap = a.nwords ? keyword_in(&a.word[0], K_BUTT, K_ROUNDED, 0) : (int)a.num[0];
  if (a.nwords && first_keyword(a) == K_ROUND) dc->line_cap = 2;
  if (dc->line_cap < 0 || dc->line_cap > 2) dc->line_cap = 0;
}

void cmd_line_join(const DrawArgs& a, const Cell*, int, Run& run) {
  int j = 0;
  if (a.nwords) {
    int w1 = first_keyword(a);
    if (w1 == K_MITER) j = 0;
    else if (w1 == K_MITER_BEVEL) j = 1;
    else if (w1 == K_ROUND) j = 2;
    else if (w1 == K_BEVEL) j = 3;
  } else {
    j = (int)a.num[0];
  }
  if (j < 0 || j > 4) j = 0;
  run.dc->line_join = run.dc->dash_join = j;
}

void cmd_line_pattern(const DrawArgs&, const Cell* from, int count, Run& run) {
  double lens[6] = {};
  int n = 0;
  for (int k = 0; k < count && n < 6; k++) {
    Cell v;
    command_of(from + k, &v);
    if (v.type == T_INTEGER) lens[n++] = VAL_INT(&v);
    else if (v.type == T_DECIMAL) lens[n++] = get_double(&v);
    else break;
  }
  draw_set_dash_array(run.dc, lens, n);
  if (n < 2) run.dc->pen2_on = false;
}

void cmd_line_width(const DrawArgs& a, const Cell*, int, Run& run) { draw_set_line_width(run.dc, a.num[0]); }

void cmd_matrix(const DrawArgs& a, const Cell*, int, Run& run) {
  if (!a.has_block) return;
  const Cell* b = VAL_BLK(&a.block);
  const Cell* e = BLK_TAIL(VAL_SERIES(&a.block));
  double m[6];
  int n = 0;
  for (; b < e; b++) {
    if (b->type != T_INTEGER && b->type != T_DECIMAL) raise_error_arg(ERR_INVALID_ARG, b);
    if (n < 6) m[n] = b->type == T_INTEGER ? VAL_INT(b) : get_double(b);
    n++;
  }
  if (n != 6) raise_error_arg(ERR_INVALID_ARG, &a.block);
  draw_multiply_matrix(run.dc, m);
}

void cmd_pen(const DrawArgs& a, const Cell*, int, Run& run) {
  if (a.image) {
    draw_set_pen(run.dc, Rgba{0, 0, 0, 255}, pixels_of(a.image));
    return;
  }
  if (a.ncol >= 2) draw_set_pen_second_colour(run.dc, a.col[1]);
  draw_set_pen(run.dc, a.col[0], PixelImage{});
}

void cmd_polygon(const DrawArgs&, const Cell* from, int count, Run& run) {
  if (trace_points(run.dc, from, count)) draw_close_path(run.dc);
}

void cmd_push(const DrawArgs& a, const Cell*, int, Run& run) {
  draw_push_matrix(run.dc);
  if (!a.has_block) return;
  if (run.push_depth >= MAX_PUSH_DEPTH) raise_error_arg(ERR_INVALID_ARG, &a.block);
  run.push_depth++;
  Cell blk = a.block;
  run_block(&blk, run);
  run.push_depth--;
  draw_pop_matrix(run.dc);
}

void cmd_reset_matrix(const DrawArgs&, const Cell*, int, Run& run) { draw_reset_matrix(run.dc); }
void cmd_rotate(const DrawArgs& a, const Cell*, int, Run& run) { draw_rotate(run.dc, a.num[0]); }

// scale, skew and translate: a pair, else two numbers.
template <void (*apply)(DrawContext*, double, double)>
void cmd_by_pair(const DrawArgs& a, const Cell*, int, Run& run) {
  if (a.npts) apply(run.dc, a.pt[0], a.pt[1]);
  else apply(run.dc, a.num[0], a.num[1]);
}

void cmd_transform(const DrawArgs& a, const Cell*, int, Run& run) {
  draw_transform(run.dc, a.num[0], P(a, 0), P(a, 1), a.num[1], a.num[2], P(a, 2), P(a, 3));
}

void cmd_shape(const DrawArgs& a, const Cell*, int, Run& run) {
  if (!a.has_block) return;
  draw_new_shape(run.dc);
  Cell blk = a.block;
  run_shape_block(&blk, run.dc);
  draw_close_path(run.dc);
}

void cmd_text(const DrawArgs& a, const Cell* from, int count, Run& run) {
  int mode = (int)a.num[0];
  double length_num = a.num[1];
  int kw_mode = -1;
  bool closed = false;
  for (int k = 0; k < a.nwords; k++) {
    int kw = keyword_number(&a.word[k]);
    if (kw >= K_ANTI_ALIASED && kw <= K_ALIASED && kw_mode < 0) kw_mode = kw - K_ANTI_ALIASED;
    if (kw == K_CLOSED) closed = true;
  }
  if (kw_mode >= 0) {
    mode = kw_mode;
    length_num = a.num[0];
  }
  std::vector<double> guide;
  if (a.npts >= 4) {
    for (int k = 0; k < count; k++) {
      Cell v;
      command_of(from + k, &v);
      if (v.type != T_PAIR) continue;
      guide.push_back(VAL_PAIR_X(&v));
      guide.push_back(VAL_PAIR_Y(&v));
    }
  }
  draw_add_text(run.dc, P(a, 0), P(a, 1), mode, a.str[0], guide.empty() ? nullptr : guide.data(),
                (int)guide.size() / 2, closed, length_num);
}

void execute(int cmd, const Cell* from, int count, Run& run) {
  DrawArgs a;
  gather(from, count, run, a);
  if (command_rows[cmd].draw) command_rows[cmd].draw(a, from, count, run);
}

// The extent of one command's arguments: up to the next command.
int argument_count(const Cell* at, const Cell* tail) {
  int n = 0;
  for (const Cell* p = at; p < tail; p++, n++) {
    Cell v;
    if (command_of(p, &v) != C_NONE) break;
  }
  return n;
}

// Commands between two looks for an escape (Ctrl+C, termination): push
// blocks nested a few dozen deep can run a block a great many times.
constexpr int COMMANDS_PER_POLL = 256;
int poll_countdown = COMMANDS_PER_POLL;

void run_block(const Cell* block, Run& run) {
  const Cell* tail = BLK_TAIL(VAL_SERIES(block));
  NearCommand near(block);
  for (const Cell* at = VAL_BLK(block); at < tail;) {
    near.at(at);
    if (--poll_countdown <= 0) {
      poll_countdown = COMMANDS_PER_POLL;
      check_escape();
    }
    Cell v;
    int cmd = command_of(at, &v);
    if (cmd == C_NONE) raise_error_arg(ERR_INVALID_ARG, at);
    int n = argument_count(at + 1, tail);
    execute(cmd, at + 1, n, run);
    at += 1 + n;
  }
}

}  // namespace

// ---- the shape sub-dialect ------------------------------------------------------
namespace {

struct ShapePen {
  DrawContext* dc;
  double cx = 0, cy = 0;       // current point
  double lcx = 0, lcy = 0;     // last control point, for the smooth curves
  bool last_cubic = false, last_quad = false;
};

// One shape command: its argument values, whether its word was a lit-word
// (points relative to the current one), and what kind of curve it drew.
struct ShapeStep {
  ShapePen& sp;
  DrawContext* dc;
  bool rel;
  std::vector<Cell> args;
  bool cubic = false, quad = false;
  void pt(const Cell& v, double* x, double* y) const {
    *x = VAL_PAIR_X(&v) + (rel ? sp.cx : 0);
    *y = VAL_PAIR_Y(&v) + (rel ? sp.cy : 0);
  }
  bool pairs(size_t k, size_t n) const {
    for (size_t i = k; i < k + n; i++)
      if (args[i].type != T_PAIR) return false;
    return true;
  }
};

bool number_of(const Cell* v, double* out) {
  if (v->type == T_INTEGER) return *out = VAL_INT(v), true;
  if (v->type == T_DECIMAL) return *out = get_double(v), true;
  return false;
}

void shape_move(ShapeStep& st) {
  bool first = true;
  for (auto& v : st.args) {
    if (v.type != T_PAIR) continue;
    double x, y;
    st.pt(v, &x, &y);
    if (!first) st.dc->path.line_to(x, y);
    st.dc->path.move_to(x, y);
    st.sp.cx = x, st.sp.cy = y;
    first = false;
  }
}

void shape_line(ShapeStep& st) {
  for (auto& v : st.args) {
    if (v.type != T_PAIR) continue;
    double x, y;
    st.pt(v, &x, &y);
    st.dc->path.line_to(x, y);
    st.sp.cx = x, st.sp.cy = y;
  }
}

// hline and vline: numbers along one axis from the last vertex.
template <bool horizontal>
void shape_axis_line(ShapeStep& st) {
  DrawContext* dc = st.dc;
  double lx, ly;
  for (auto& v : st.args) {
    double n;
    if (!number_of(&v, &n) || !draw_last_vertex(dc, &lx, &ly)) continue;
    if (horizontal) dc->path.line_to(n + (st.rel ? lx : 0), ly);
    else dc->path.line_to(lx, n + (st.rel ? ly : 0));
    draw_last_vertex(dc, &st.sp.cx, &st.sp.cy);
  }
}

void shape_curve(ShapeStep& st) {
  ShapePen& sp = st.sp;
  if (st.args.size() < 3) return;
  for (size_t k = 0; k + 3 <= st.args.size(); k += 3) {
    if (!st.pairs(k, 3)) continue;
    double x1, y1, x2, y2, x3, y3;
    st.pt(st.args[k], &x1, &y1);
    st.pt(st.args[k + 1], &x2, &y2);
    st.pt(st.args[k + 2], &x3, &y3);
    st.dc->path.curve4(x1, y1, x2, y2, x3, y3);
    sp.lcx = x2, sp.lcy = y2, sp.cx = x3, sp.cy = y3;
    st.cubic = true;
  }
}

void shape_curv(ShapeStep& st) {
  ShapePen& sp = st.sp;
  for (size_t k = 0; k + 2 <= st.args.size(); k += 2) {
    if (!st.pairs(k, 2)) continue;
    double x1 = sp.cx, y1 = sp.cy, x2, y2, x3, y3;
    if (sp.last_cubic || st.cubic) x1 = 2 * sp.cx - sp.lcx, y1 = 2 * sp.cy - sp.lcy;
    st.pt(st.args[k], &x2, &y2);
    st.pt(st.args[k + 1], &x3, &y3);
    st.dc->path.curve4(x1, y1, x2, y2, x3, y3);
    sp.lcx = x2, sp.lcy = y2, sp.cx = x3, sp.cy = y3;
    st.cubic = true;
  }
}

void shape_qcurve(ShapeStep& st) {
  ShapePen& sp = st.sp;
  for (size_t k = 0; k + 2 <= st.args.size(); k += 2) {
    if (!st.pairs(k, 2)) continue;
    double x1, y1, x2, y2;
    st.pt(st.args[k], &x1, &y1);
    st.pt(st.args[k + 1], &x2, &y2);
    st.dc->path.curve3(x1, y1, x2, y2);
    sp.lcx = x1, sp.lcy = y1, sp.cx = x2, sp.cy = y2;
    st.quad = true;
  }
}

void shape_qcurv(ShapeStep& st) {
  ShapePen& sp = st.sp;
  for (auto& v : st.args) {
    if (v.type != T_PAIR) continue;
    double x1 = sp.cx, y1 = sp.cy, x2, y2;
    if (sp.last_quad || st.quad) x1 = 2 * sp.cx - sp.lcx, y1 = 2 * sp.cy - sp.lcy;
    st.pt(v, &x2, &y2);
    st.dc->path.curve3(x1, y1, x2, y2);
    sp.lcx = x1, sp.lcy = y1, sp.cx = x2, sp.cy = y2;
    st.quad = true;
  }
}

void shape_arc(ShapeStep& st) {
  ShapePen& sp = st.sp;
  double ex = 10, ey = 10, nums[3] = {0, 0, 0};
  int nn = 0, nl = 0;
  bool logic[2] = {false, false}, have_end = false;
  for (auto& v : st.args) {
    if (v.type == T_PAIR && !have_end) ex = VAL_PAIR_X(&v), ey = VAL_PAIR_Y(&v), have_end = true;
    else if (nn < 3 && number_of(&v, &nums[nn])) nn++;
    else if (v.type == T_LOGIC && nl < 2) logic[nl++] = VAL_LOGIC(&v);
  }
  if (st.rel) ex += sp.cx, ey += sp.cy;
  double rx = nn ? nums[0] : (std::fabs(ex) + std::fabs(ey)) / 2;
  if (rx < 0 && nl == 0) {
    rx = -rx;
    logic[0] = true;
  }
  double ry = nn >= 2 ? nums[1] : rx;
  double angle = nums[2];
  bool large = logic[1], sweep = !logic[0];
  // As in SVG paths: an arc that ends where it starts is left out, and one
  // with a zero radius is a straight line.  So is one whose radii are too
  // small or too large to be worked out in doubles (the construction then
  // gives points that are not numbers).
  if (ex == sp.cx && ey == sp.cy) return;
  bool line = rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(angle);
  if (!line) {
    // Radii too small for the two points are scaled up until the arc fits;
    // doing the first step here, keeping their ratio, spares the squares of
    // tiny radii from vanishing to zero.  The arc drawn is the same.
    double half = std::hypot(ex - sp.cx, ey - sp.cy) / 2, big = std::max(std::fabs(rx), std::fabs(ry));
    if (big < half) rx = rx / big * half, ry = ry / big * half;
    agg::bezier_arc_svg arc(sp.cx, sp.cy, rx, ry, angle, large, sweep, ex, ey);
    double x, y;
    arc.rewind(0);
    for (unsigned cmd; !line && !agg::is_stop(cmd = arc.vertex(&x, &y));)
      if (agg::is_vertex(cmd) && !(std::isfinite(x) && std::isfinite(y))) line = true;
    if (!line) st.dc->path.join_path(arc, 0);
  }
  if (line) st.dc->path.line_to(ex, ey);
  sp.cx = ex, sp.cy = ey;
}

void shape_command(int cmd, bool rel, const Cell* from, int count, ShapePen& sp) {
  ShapeStep st{sp, sp.dc, rel, std::vector<Cell>((size_t)count)};
  for (int k = 0; k < count; k++) command_of(from + k, &st.args[k]);
  double lx, ly;
  if (draw_last_vertex(sp.dc, &lx, &ly)) sp.cx = lx, sp.cy = ly;
  if (command_rows[cmd].shape) command_rows[cmd].shape(st);
  sp.last_cubic = st.cubic;
  sp.last_quad = st.quad;
}

void run_shape_block(const Cell* block, DrawContext* dc) {
  ShapePen sp{dc};
  const Cell* tail = BLK_TAIL(VAL_SERIES(block));
  NearCommand near(block);
  for (const Cell* at = VAL_BLK(block); at < tail;) {
    near.at(at);
    Cell v;
    int cmd = command_of(at, &v);
    if (cmd == C_NONE) raise_error_arg(ERR_INVALID_ARG, at);
    bool rel = at->type == T_LIT_WORD;
    int n = argument_count(at + 1, tail);
    shape_command(cmd, rel, at + 1, n, sp);
    at += 1 + n;
  }
}

// ---- the rows ------------------------------------------------------------------
const CommandRow command_rows[] = {
    {"anti-alias", cmd_anti_alias, nullptr},
    {"arc", cmd_arc, shape_arc},
    {"arrow", cmd_arrow, nullptr},
    {"box", cmd_box, nullptr},
    {"spline", cmd_spline, nullptr},
    {"circle", cmd_circle, nullptr},
    {"clip", cmd_clip, nullptr},
    {"curv", nullptr, shape_curv},
    {"curve", cmd_curve, shape_curve},
    {"ellipse", cmd_ellipse, nullptr},
    {"fill-pen", cmd_fill_pen, nullptr},
    {"fill-rule", cmd_fill_rule, nullptr},
    {"flood", nullptr, nullptr},
    {"font", cmd_font, nullptr},
    {"gamma", cmd_gamma, nullptr},
    {"hline", nullptr, shape_axis_line<true>},
    {"triangle", cmd_triangle, nullptr},
    {"image", cmd_image, nullptr},
    {"image-filter", cmd_image_filter, nullptr},
    {"invert-matrix", cmd_invert_matrix, nullptr},
    {"line", cmd_line, shape_line},
    {"line-cap", cmd_line_cap, nullptr},
    {"line-join", cmd_line_join, nullptr},
    {"line-pattern", cmd_line_pattern, nullptr},
    {"line-width", cmd_line_width, nullptr},
    {"matrix", cmd_matrix, nullptr},
    {"move", nullptr, shape_move},
    {"pen", cmd_pen, nullptr},
    {"polygon", cmd_polygon, nullptr},
    {"push", cmd_push, nullptr},
    {"qcurv", nullptr, shape_qcurv},
    {"qcurve", nullptr, shape_qcurve},
    {"reset-matrix", cmd_reset_matrix, nullptr},
    {"rotate", cmd_rotate, nullptr},
    {"scale", cmd_by_pair<draw_scale>, nullptr},
    {"shape", cmd_shape, nullptr},
    {"skew", cmd_by_pair<draw_skew>, nullptr},
    {"text", cmd_text, nullptr},
    {"transform", cmd_transform, nullptr},
    {"translate", cmd_by_pair<draw_translate>, nullptr},
    {"vline", nullptr, shape_axis_line<false>},
};
const int COMMAND_COUNT = (int)(sizeof command_rows / sizeof *command_rows);

}  // namespace

// ---- the run ------------------------------------------------------------------------
// Runs the block over the image; -1 as face colour means none (a white pen).
void draw_run_guarded(Cell* image, int64_t face_colour, const Cell* block) {
  init_keywords();
  if (image->type != T_IMAGE) raise_error_arg(ERR_INVALID_ARG, image);
  PixelImage target = pixels_of(image);
  DrawState st;
  st.width = target.w;
  st.height = target.h;
  if (face_colour < 0) {
    st.pen_default = Rgba{255, 255, 255, 255};
  } else {
    uint32_t f = (uint32_t)face_colour;
    st.pen_default = Rgba{(uint8_t)(255 - ((f >> 16) & 255)), (uint8_t)(255 - ((f >> 8) & 255)),
                          (uint8_t)(255 - (f & 255)), 255};
  }
  // The colour that seeds the fill and a one-colour triangle's other corners.
  st.second_default = st.pen_default;
  SaveMark keep;   // images the shapes point to stay alive until rendered
  std::unique_ptr<DrawContext, void (*)(DrawContext*)> dc(draw_context_new(st, (uint32_t*)target.px),
                                                          draw_context_delete);
  dc->poll = check_escape;
  Run run{dc.get(), &st};
  run_block(block, run);
  if (target.px) draw_context_render(dc.get());
}

Cell* N_draw(Cell* args, Pos*) {
  SaveMark keep;
  Cell img;
  const Cell* target = &args[ARG_draw::image];
  if (target->type == T_PAIR) {
    new_image(nullptr, VAL_PAIR_X(target), VAL_PAIR_Y(target), &img);
  } else {
    img = *target;
  }
  save_value(&img);
  Cell blk = args[ARG_draw::commands];
  draw_run_guarded(&img, 0, &blk);
  *RESULT_CELL = img;
  return RESULT_CELL;
}

// ---- the subsystem ---------------------------------------------------------------

// The effect pipeline is linked with the renderer: its cells come with it.
static RootSlot* const draw_roots[] = {&effects_work_slot, &effects_result_slot, nullptr};

const Subsystem draw_subsystem = {.name = "draw", .roots = draw_roots, .component = &comp_draw_component};
