// The DRAW dialect and the `draw` native.
//
// A block of command words, each followed by arguments told apart by
// datatype (box 10x10 50x50 5 = box 5 10x10 50x50).  Each command is read
// into a DrawArguments record sorted by type, then turned into a state
// change or a shape of the DrawContext; the context paints the whole list
// once the block is read, so an error anywhere leaves the image untouched.
// The command and keyword words are interned once and compared by their
// canonical symbols, so the dialect is case-insensitive.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "agg_bezier_arc.h"
#include "boot_consts.h"
#include "boot_images.h"
#include "comp_draw.h"
#include "graphics/draw.h"
#include "graphics/draw_context.h"
#include "kernel/memory.h"
#include "kernel/words.h"
#include "ports/subsystem.h"
#include "types/image.h"
#include "types/number.h"

using namespace gfx;

namespace {

// ---- words ------------------------------------------------------------------
enum Command {
  // The value of each command is its position in command_names plus one, so both lists must change
  // together. C_NONE (0) means the word is not a command.
  C_NONE = 0, C_ANTI_ALIAS, C_ARC, C_ARROW, C_BOX, C_SPLINE, C_CIRCLE, C_CLIP, C_CURV, C_CURVE, C_ELLIPSE,
  C_FILL_PEN, C_FILL_RULE, C_FLOOD, C_FONT, C_GAMMA, C_HLINE, C_TRIANGLE, C_IMAGE, C_IMAGE_FILTER,
  C_INVERT_MATRIX, C_LINE, C_LINE_CAP, C_LINE_JOIN, C_LINE_PATTERN, C_LINE_WIDTH, C_MATRIX, C_MOVE, C_PEN,
  C_POLYGON, C_PUSH, C_QCURV, C_QCURVE, C_RESET_MATRIX, C_ROTATE, C_SCALE, C_SHAPE, C_SKEW, C_TEXT,
  C_TRANSFORM, C_TRANSLATE, C_VLINE, C_COUNT
};
const char* const command_names[C_COUNT - 1] = {
  "anti-alias", "arc", "arrow", "box", "spline", "circle", "clip", "curv", "curve", "ellipse", "fill-pen",
  "fill-rule", "flood", "font", "gamma", "hline", "triangle", "image", "image-filter", "invert-matrix", "line",
  "line-cap", "line-join", "line-pattern", "line-width", "matrix", "move", "pen", "polygon", "push", "qcurv",
  "qcurve", "reset-matrix", "rotate", "scale", "shape", "skew", "text", "transform", "translate", "vline"};

// The ranges K_RADIAL..K_CUBIC, K_NON_ZERO..K_EVEN_ODD, K_BUTT..K_ROUNDED,
// K_ANTI_ALIASED..K_ALIASED and K_NORMAL..K_REFLECT are tested by position below, so the order
// within them matters.
enum Keyword {
  K_RADIAL = 1, K_CONIC, K_DIAMOND, K_LINEAR, K_DIAGONAL, K_CUBIC, K_NON_ZERO, K_EVEN_ODD, K_BORDER, K_NEAREST,
  K_BILINEAR, K_BUTT, K_SQUARE, K_ROUNDED, K_MITER, K_MITER_BEVEL, K_ROUND, K_BEVEL, K_CLOSED, K_ANTI_ALIASED,
  K_VECTORIAL, K_ALIASED, K_NORMAL, K_REPEAT, K_REFLECT, K_COUNT
};
const char* const keyword_names[K_COUNT - 1] = {
  "radial", "conic", "diamond", "linear", "diagonal", "cubic", "non-zero", "even-odd", "border", "nearest",
  "bilinear", "butt", "square", "rounded", "miter", "miter-bevel", "round", "bevel", "closed", "anti-aliased",
  "vectorial", "aliased", "normal", "repeat", "reflect"};

// Slot 0 of each table is never filled and never searched.
Sym command_syms[C_COUNT];
Sym keyword_syms[K_COUNT];
bool words_ready = false;

// A `push` block may hold itself; past this depth the run stops with an error.
constexpr int MAX_PUSH_DEPTH = 64;

// The words are interned once per process, and every later comparison is between canonical
// symbols.
void init_keywords() {
  if (words_ready) return;
  for (int k = 1; k < C_COUNT; k++) command_syms[k] = canonical_of(intern_word(command_names[k - 1]));
  for (int k = 1; k < K_COUNT; k++) keyword_syms[k] = canonical_of(intern_word(keyword_names[k - 1]));
  words_ready = true;
}

bool is_plain_word(const Cell* v) { return v->type == T_WORD || v->type == T_LIT_WORD; }

int command_number(const Cell* v) {
  if (!is_plain_word(v)) return C_NONE;
  Sym c = VAL_CANON(v);
  for (int k = 1; k < C_COUNT; k++)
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

// The value standing for v in an argument list, and its command number.
int command_of(const Cell* v, Cell* out) {
  // A command or keyword word stands for itself. Any other word is replaced by its value, so a
  // variable holding a command word acts as that command. A path is replaced by its evaluated
  // value.
  if (is_plain_word(v)) {
    int c = command_number(v);
    if (c || keyword_number(v)) {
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
  // The depth of nested push blocks, checked against MAX_PUSH_DEPTH.
  int push_depth = 0;
};

// Each argument type has a fixed number of slots; values past a slot's capacity are dropped
// without an error. Slots that are not filled keep the defaults set here or in gather.
struct DrawArgs {
  int pt[8] = {};
  int npts = 0;   // grows by 2 per pair
  double num[6] = {};
  int nnum = 0;
  Rgba col[4] = {};
  int ncol = 0;
  bool logic[2] = {};
  int nlogic = 0;
  // Logic values are stored here as well as in logic, so word positions count them.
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
  // The height is limited to the pixels actually present: width 10, height 5 and 30 pixels give h
  // = 3. A zero width or height leaves px null.
  PixelImage p;
  if (!img->w3) return p;
  ImageInfo* ii = image_info(img);
  uint32_t count = image_pixel_count(img);
  p.w = (int)ii->width;
  p.h = p.w ? (int)std::min<uint64_t>(ii->height, count / ii->width) : 0;
  if (p.w > 0 && p.h > 0) p.px = image_pixels(img);
  else p.w = p.h = 0;
  return p;
}

void gather(const Cell* from, int count, Run& run, DrawArgs& a) {
  // By default the first pair is 0x0 and the second is the image's far corner, so box or ellipse
  // with no pairs covers the whole image.
  a.pt[0] = a.pt[1] = 0;
  a.pt[2] = run.st->width - 1;
  a.pt[3] = run.st->height - 1;
  a.col[0] = run.st->pen_default;
  // The default first colour has opacity 0, so a command given no colour gets a transparent one;
  // the first tuple or placeholder overwrites it.
  a.col[0].a = 0;
  a.col[1] = run.st->second_default;
  // Words, none and logic values each take a colour slot as a transparent colour, so `pen none
  // red` gives a transparent pen and red as the second colour.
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
          // Missing tuple bytes are 0 and the fourth byte is flipped from transparency to opacity:
          // 255.0.0 becomes {255, 0, 0, 255}.
          a.col[a.ncol++] = Rgba{n > 0 ? b[0] : (uint8_t)0, n > 1 ? b[1] : (uint8_t)0, n > 2 ? b[2] : (uint8_t)0,
                                 (uint8_t)(255 - (n > 3 ? b[3] : 0))};
        }
        break;
      case T_STRING:
        if (a.nstr < 2) a.str[a.nstr++] = std::string((const char*)VAL_BIN(&v), count_remaining_units(&v));
        break;
      case T_IMAGE:
        // Only the first image is kept; its copy is put on the save stack so its pixels outlive
        // this record.
        if (!a.image) {
          a.image_cell = v;
          save_value(&a.image_cell);
          a.image = &a.image_cell;
        }
        break;
      case T_BLOCK:
        // When several blocks are given, the last one wins.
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
        // Objects are skipped here; font reads its object from the raw cells.
        break;
      default:
        // Any other type raises an error, which ends the run before anything is painted.
        raise_error_arg(ERR_INVALID_ARG, from + k);
    }
  }
}

void run_block(const Cell* head, const Cell* tail, Run& run);
void run_shape_block(const Cell* head, const Cell* tail, DrawContext* dc);

// ---- font objects --------------------------------------------------------------
void font_from_object(const Cell* obj, FontSettings& f) {
  // The context's fields are read by position: 1 is the name, 2 is a style word or a block of
  // style words, and 3 is the size. A size that is not a positive integer becomes 12, and without
  // field 3 the size keeps FontSettings' default.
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
      if (s == canonical_of(intern_word("bold"))) f.bold = true;
      else if (s == canonical_of(intern_word("italic"))) f.italic = true;
      else if (s == canonical_of(intern_word("underline"))) f.underline = true;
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
  }
}

// ---- commands -------------------------------------------------------------------
double P(const DrawArgs& a, int k) { return a.pt[k]; }

void execute(int cmd, const Cell* from, int count, Run& run) {
  DrawContext* dc = run.dc;
  DrawArgs a;
  gather(from, count, run, a);
  // Only the first word is tested as a keyword by most commands.
  int w1 = a.nwords ? keyword_number(&a.word[0]) : 0;
  switch (cmd) {
    case C_ANTI_ALIAS: dc->anti_alias = a.logic[0]; break;
    case C_ARC: {
      double closed = a.num[2];
      // A word overrides the third number; any word other than closed gives an open arc.
      if (a.nwords) closed = w1 == K_CLOSED ? 1 : 0;
      draw_add_arc(dc, P(a, 0), P(a, 1), P(a, 2), P(a, 3), a.num[0], a.num[1], closed != 0);
      break;
    }
    case C_ARROW: draw_set_arrows(dc, a.pt[0], a.pt[1]); break;
    case C_BOX:
      // A number makes the box rounded, with that number as the radius.
      if (a.nnum) draw_add_rounded_box(dc, P(a, 0), P(a, 1), P(a, 2), P(a, 3), a.num[0]);
      else draw_add_box(dc, P(a, 0), P(a, 1), P(a, 2), P(a, 3));
      break;
    case C_SPLINE: {
      // This counts argument cells of any type, not pairs.
      if (count < 3) break;
      bool first = true;
      for (int k = 0; k < count; k++) {
        Cell v;
        command_of(from + k, &v);
        if (v.type != T_PAIR) continue;
        if (first) draw_move_to(dc, VAL_PAIR_X(&v), VAL_PAIR_Y(&v));
        else draw_line_to(dc, VAL_PAIR_X(&v), VAL_PAIR_Y(&v));
        first = false;
      }
      if (first) break;
      // The spline is closed by the closed keyword or by a nonzero second number.
      bool closed = w1 == K_CLOSED || a.num[1] != 0;
      draw_add_spline(dc, (int)a.num[0], closed);
      break;
    }
    case C_CIRCLE: {
      // With no radius given the circle has none (nothing visible).
      double rx = a.nnum ? a.num[0] : 0, ry = a.nnum > 1 ? a.num[1] : rx;
      draw_add_ellipse(dc, P(a, 0), P(a, 1), rx, ry);
      break;
    }
    case C_CLIP: draw_add_clip(dc, a.pt[0], a.pt[1], a.pt[2], a.pt[3]); break;
    case C_CURVE: {
      // Four pairs make a cubic curve. Otherwise the curve is quadratic, and with only two pairs
      // the second point is also the end point.
      if (a.npts >= 8) {
        double p[8];
        for (int k = 0; k < 8; k++) p[k] = a.pt[k];
        draw_add_cubic_curve(dc, p);
      } else {
        double p[6] = {P(a, 0), P(a, 1), P(a, 2), P(a, 3), P(a, 2), P(a, 3)};
        if (a.npts == 6) p[4] = a.pt[4], p[5] = a.pt[5];
        draw_add_quadratic_curve(dc, p);
      }
      break;
    }
    case C_ELLIPSE: draw_add_ellipse(dc, P(a, 0), P(a, 1), P(a, 2), P(a, 3)); break;
    case C_FILL_PEN: {
      if (a.image) {
        draw_set_fill_pen(dc, Rgba{0, 0, 0, 255}, pixels_of(a.image));
        break;
      }
      // Fewer than two colours give a solid fill; an image fill takes precedence over both.
      if (a.ncol < 2) {
        draw_set_fill_pen(dc, a.col[0], PixelImage{});
        break;
      }
      // Stops are collected again from the raw cells, so all tuples up to 255 count, not only the
      // four colour slots. stops[0] holds the count, and each stop keeps its transparency byte as
      // written.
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
      // Among the first two words, the first gradient-kind keyword and the first spread keyword
      // are taken; `fill-pen linear repeat ...` gives GRAD_LINEAR and SPREAD_REPEAT. The spread
      // keywords are in the same order as GradientSpread.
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
      break;
    }
    case C_FILL_RULE:
      // non-zero gives 0 and even-odd gives 1; any other word gives 0, and a nonzero number gives
      // 1.
      dc->fill_rule = a.nwords ? keyword_in(&a.word[0], K_NON_ZERO, K_EVEN_ODD, 0) : (int)a.num[0] ? 1 : 0;
      break;
    case C_FONT: {
      Cell v;
      // Only the first argument is read, and only an object changes the font.
      if (count < 1) break;
      command_of(from, &v);
      if (v.type == T_OBJECT) font_from_object(&v, dc->font);
      break;
    }
    case C_GAMMA: draw_set_gamma(dc, a.num[0]); break;
    case C_TRIANGLE: {
      // Without a third pair, the third corner is (x0, y1), taken from the first two pairs.
      double p[6] = {P(a, 0), P(a, 1), P(a, 2), P(a, 3), P(a, 0), P(a, 3)};
      if (a.npts >= 6) p[4] = a.pt[4], p[5] = a.pt[5];
      if (a.ncol == 0) {
        draw_add_triangle(dc, p, nullptr, 0);   // filled with the fill colour, fill on or not
        break;
      }
      // With one colour, col[1] still holds the second default from gather, so the other two
      // corners take that colour.
      Rgba corners[3] = {a.col[0], a.col[1], a.ncol >= 3 ? a.col[2] : a.col[1]};
      if (a.ncol == 2) {
        // With two colours, the third corner is the bitwise inverse of the first, opacity
        // included: {255, 0, 0, 255} becomes {0, 255, 255, 0}.
        corners[2] = Rgba{(uint8_t)~a.col[0].r, (uint8_t)~a.col[0].g, (uint8_t)~a.col[0].b, (uint8_t)~a.col[0].a};
      }
      draw_add_triangle(dc, p, corners, a.num[0]);
      break;
    }
    case C_IMAGE: {
      if (!a.image) break;
      PixelImage img = pixels_of(a.image);
      if (!img.px) break;
      bool border = w1 == K_BORDER;
      Rgba key = a.ncol ? a.col[0] : Rgba{0, 0, 0, 0};
      // With at most one pair, the image is placed at its own size at that pair, or at 0x0 when no
      // pair is given.
      if (a.npts <= 2) {
        draw_add_image_rect(dc, img, a.pt[0], a.pt[1], img.w, img.h, border, key);
        break;
      }
      double q[8];
      // Two pairs are opposite corners of an axis-aligned rectangle. Three pairs take the fourth
      // corner as (x0, y2), and four pairs are used as given.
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
      break;
    }
    case C_IMAGE_FILTER:
      // nearest gives 0, bilinear gives 1, and any other word gives 0.
      dc->image_filter = a.nwords ? keyword_in(&a.word[0], K_NEAREST, K_BILINEAR, 0) : (int)a.num[0];
      break;
    case C_INVERT_MATRIX: draw_invert_matrix(dc); break;
    case C_LINE: {
      // Only pairs are points; each neighbouring pair of them is a segment.
      bool have = false;
      int px = 0, py = 0;
      for (int k = 0; k < count; k++) {
        Cell v;
        command_of(from + k, &v);
        if (v.type != T_PAIR) continue;
        if (have) draw_add_line_segment(dc, px, py, VAL_PAIR_X(&v), VAL_PAIR_Y(&v));
        px = VAL_PAIR_X(&v);
        py = VAL_PAIR_Y(&v);
        have = true;
      }
      break;
    }
    case C_LINE_CAP:
      // butt, square and rounded give 0, 1 and 2. round is outside that range, so it is matched on
      // its own and also gives 2. Numbers outside 0..2 become 0.
      dc->line_cap = a.nwords ? keyword_in(&a.word[0], K_BUTT, K_ROUNDED, 0) : (int)a.num[0];
      if (a.nwords && w1 == K_ROUND) dc->line_cap = 2;
      if (dc->line_cap < 0 || dc->line_cap > 2) dc->line_cap = 0;
      break;
    case C_LINE_JOIN: {
      int j = 0;
      if (a.nwords) {
        // miter, miter-bevel, round and bevel give 0 to 3. Only a number can give 4, and anything
        // else becomes 0.
        if (w1 == K_MITER) j = 0;
        else if (w1 == K_MITER_BEVEL) j = 1;
        else if (w1 == K_ROUND) j = 2;
        else if (w1 == K_BEVEL) j = 3;
      } else {
        j = (int)a.num[0];
      }
      if (j < 0 || j > 4) j = 0;
      // Dashed lines are given the same join as plain lines.
      dc->line_join = dc->dash_join = j;
      break;
    }
    case C_LINE_PATTERN: {
      double lens[6];
      int n = 0;
      // Only the leading numbers count, up to six; the first argument that is not a number ends
      // the list.
      for (int k = 0; k < count && n < 6; k++) {
        Cell v;
        command_of(from + k, &v);
        if (v.type == T_INTEGER) lens[n++] = VAL_INT(&v);
        else if (v.type == T_DECIMAL) lens[n++] = get_double(&v);
        else break;
      }
      draw_set_dash_array(dc, lens, n);
      // Fewer than two lengths form no dash pattern, so the second pen colour is turned off.
      if (n < 2) dc->pen2_on = false;
      break;
    }
    case C_LINE_WIDTH: draw_set_line_width(dc, a.num[0]); break;
    case C_MATRIX: {
      if (!a.has_block) break;
      const Cell* b = VAL_BLK(&a.block);
      const Cell* e = BLK_TAIL(VAL_SERIES(&a.block));
      double m[6];
      int n = 0;
      for (; b < e; b++) {
        // Every element must be a number, and there must be exactly six; elements past the sixth
        // are still counted so that the size check fails.
        if (b->type != T_INTEGER && b->type != T_DECIMAL) raise_error_arg(ERR_INVALID_ARG, b);
        if (n < 6) m[n] = b->type == T_INTEGER ? VAL_INT(b) : get_double(b);
        n++;
      }
      if (n != 6) raise_error_arg(ERR_INVALID_ARG, &a.block);
      draw_multiply_matrix(dc, m);
      break;
    }
    case C_PEN:
      if (a.image) {
        draw_set_pen(dc, Rgba{0, 0, 0, 255}, pixels_of(a.image));
        break;
      }
      // The second colour is set before the pen colour itself.
      if (a.ncol >= 2) draw_set_pen_second_colour(dc, a.col[1]);
      draw_set_pen(dc, a.col[0], PixelImage{});
      break;
    case C_POLYGON: {
      bool first = true;
      for (int k = 0; k < count; k++) {
        Cell v;
        command_of(from + k, &v);
        if (v.type != T_PAIR) continue;
        if (first) draw_move_to(dc, VAL_PAIR_X(&v), VAL_PAIR_Y(&v));
        else draw_line_to(dc, VAL_PAIR_X(&v), VAL_PAIR_Y(&v));
        first = false;
      }
      // Any pair at all closes the path; with no pairs nothing is added.
      if (!first) draw_close_path(dc);
      break;
    }
    case C_PUSH: {
      draw_push_matrix(dc);
      if (!a.has_block) break;
      // The depth is checked before going in, so a block that contains itself stops with an error
      // instead of recursing without end.
      if (run.push_depth >= MAX_PUSH_DEPTH) raise_error_arg(ERR_INVALID_ARG, &a.block);
      run.push_depth++;
      Cell blk = a.block;
      run_block(VAL_BLK(&blk), BLK_TAIL(VAL_SERIES(&blk)), run);
      run.push_depth--;
      draw_pop_matrix(dc);
      break;
    }
    case C_RESET_MATRIX: draw_reset_matrix(dc); break;
    case C_ROTATE: draw_rotate(dc, a.num[0]); break;
    case C_SCALE:
      // In scale, skew and translate a pair takes precedence over numbers.
      if (a.npts) draw_scale(dc, a.pt[0], a.pt[1]);
      else draw_scale(dc, a.num[0], a.num[1]);
      break;
    case C_SKEW:
      if (a.npts) draw_skew(dc, a.pt[0], a.pt[1]);
      else draw_skew(dc, a.num[0], a.num[1]);
      break;
    case C_TRANSLATE:
      if (a.npts) draw_translate(dc, a.pt[0], a.pt[1]);
      else draw_translate(dc, a.num[0], a.num[1]);
      break;
    case C_TRANSFORM:
      // The arguments are passed in this order: first number, first pair, second and third
      // numbers, second pair.
      draw_transform(dc, a.num[0], P(a, 0), P(a, 1), a.num[1], a.num[2], P(a, 2), P(a, 3));
      break;
    case C_SHAPE: {
      if (!a.has_block) break;
      // The sub-dialect draws into a new shape that is closed once the block ends.
      draw_new_shape(dc);
      Cell blk = a.block;
      run_shape_block(VAL_BLK(&blk), BLK_TAIL(VAL_SERIES(&blk)), dc);
      draw_close_path(dc);
      break;
    }
    case C_TEXT: {
      int mode = (int)a.num[0];
      double length_num = a.num[1];
      int kw_mode = -1;
      bool closed = false;
      for (int k = 0; k < a.nwords; k++) {
        int kw = keyword_number(&a.word[k]);
        // A rendering keyword (anti-aliased 0, vectorial 1, aliased 2) replaces the first number
        // as the mode, and that number then becomes the length.
        if (kw >= K_ANTI_ALIASED && kw <= K_ALIASED && kw_mode < 0) kw_mode = kw - K_ANTI_ALIASED;
        if (kw == K_CLOSED) closed = true;
      }
      if (kw_mode >= 0) {
        mode = kw_mode;
        length_num = a.num[0];
      }
      std::vector<double> guide;
      // A guide needs at least two pairs; it then holds every pair, including the first, which is
      // also the position.
      if (a.npts >= 4) {
        for (int k = 0; k < count; k++) {
          Cell v;
          command_of(from + k, &v);
          if (v.type != T_PAIR) continue;
          guide.push_back(VAL_PAIR_X(&v));
          guide.push_back(VAL_PAIR_Y(&v));
        }
      }
      draw_add_text(dc, P(a, 0), P(a, 1), mode, a.str[0], guide.empty() ? nullptr : guide.data(),
                    (int)guide.size() / 2, closed, length_num);
      break;
    }
    default:   // shape-only commands and `flood` do nothing here
      break;
  }
}

// The extent of one command's arguments: up to the next command.
int argument_count(const Cell* at, const Cell* tail) {
  // This counts cells up to the next command word: `box 10x10 50x50 pen red` gives 2 for box.
  int n = 0;
  for (const Cell* p = at; p < tail; p++, n++) {
    Cell v;
    if (command_of(p, &v)) break;
  }
  return n;
}

// The block must start with a command. Each command takes the cells up to the next command, and
// any error raised stops the run before rendering.
void run_block(const Cell* head, const Cell* tail, Run& run) {
  for (const Cell* at = head; at < tail;) {
    Cell v;
    int cmd = command_of(at, &v);
    if (!cmd) raise_error_arg(ERR_INVALID_ARG, at);
    int n = argument_count(at + 1, tail);
    execute(cmd, at + 1, n, run);
    at += 1 + n;
  }
}

}  // namespace

// ---- the shape sub-dialect ------------------------------------------------------
namespace {

// lcx and lcy keep the last control point so that curv and qcurv can reflect it.
struct ShapePen {
  DrawContext* dc;
  double cx = 0, cy = 0;       // current point
  double lcx = 0, lcy = 0;     // last control point, for the smooth curves
  bool last_cubic = false, last_quad = false;
};

bool number_of(const Cell* v, double* out) {
  if (v->type == T_INTEGER) return *out = VAL_INT(v), true;
  if (v->type == T_DECIMAL) return *out = get_double(v), true;
  return false;
}

// A lit-word command (rel) makes pairs relative to the current point. The current point is
// refreshed from the path's last vertex at the start of each command.
void shape_command(int cmd, bool rel, const Cell* from, int count, ShapePen& sp) {
  DrawContext* dc = sp.dc;
  std::vector<Cell> args((size_t)count);
  for (int k = 0; k < count; k++) command_of(from + k, &args[k]);
  double lx, ly;
  bool have_vertex = draw_last_vertex(dc, &lx, &ly);
  if (have_vertex) sp.cx = lx, sp.cy = ly;
  auto pt = [&](const Cell& v, double* x, double* y) {
    *x = VAL_PAIR_X(&v) + (rel ? sp.cx : 0);
    *y = VAL_PAIR_Y(&v) + (rel ? sp.cy : 0);
  };
  bool cubic = false, quad = false;
  switch (cmd) {
    case C_MOVE: {
      bool first = true;
      for (auto& v : args) {
        if (v.type != T_PAIR) continue;
        double x, y;
        pt(v, &x, &y);
        // Every pair after the first is joined to the previous one by a line, and a new subpath
        // then starts at it.
        if (!first) dc->path.line_to(x, y);
        dc->path.move_to(x, y);
        sp.cx = x, sp.cy = y;
        first = false;
      }
      break;
    }
    case C_LINE:
      for (auto& v : args) {
        if (v.type != T_PAIR) continue;
        double x, y;
        pt(v, &x, &y);
        dc->path.line_to(x, y);
        sp.cx = x, sp.cy = y;
      }
      break;
    case C_HLINE:
    case C_VLINE:
      for (auto& v : args) {
        double n;
        // Numbers given while the path has no vertex are skipped. With the last vertex at (10,
        // 20), 'hline 5 goes to (15, 20).
        if (!number_of(&v, &n) || !draw_last_vertex(dc, &lx, &ly)) continue;
        if (cmd == C_HLINE) dc->path.line_to(n + (rel ? lx : 0), ly);
        else dc->path.line_to(lx, n + (rel ? ly : 0));
        draw_last_vertex(dc, &sp.cx, &sp.cy);
      }
      break;
    case C_CURVE:
      if (count < 3) break;
      // The pairs are read in threes; a trailing group of one or two is dropped, and a group with
      // a non-pair is skipped.
      for (size_t k = 0; k + 3 <= args.size(); k += 3) {
        if (args[k].type != T_PAIR || args[k + 1].type != T_PAIR || args[k + 2].type != T_PAIR) continue;
        double x1, y1, x2, y2, x3, y3;
        pt(args[k], &x1, &y1);
        pt(args[k + 1], &x2, &y2);
        pt(args[k + 2], &x3, &y3);
        dc->path.curve4(x1, y1, x2, y2, x3, y3);
        sp.lcx = x2, sp.lcy = y2, sp.cx = x3, sp.cy = y3;
        cubic = true;
      }
      break;
    case C_CURV:
      for (size_t k = 0; k + 2 <= args.size(); k += 2) {
        if (args[k].type != T_PAIR || args[k + 1].type != T_PAIR) continue;
        double x1 = sp.cx, y1 = sp.cy, x2, y2, x3, y3;
        // The first control point mirrors the last control point through the current point, but
        // only right after a cubic curve: with current (10, 10) and last control (5, 0) it is (15,
        // 20). Otherwise it is the current point.
        if (sp.last_cubic || cubic) x1 = 2 * sp.cx - sp.lcx, y1 = 2 * sp.cy - sp.lcy;
        pt(args[k], &x2, &y2);
        pt(args[k + 1], &x3, &y3);
        dc->path.curve4(x1, y1, x2, y2, x3, y3);
        sp.lcx = x2, sp.lcy = y2, sp.cx = x3, sp.cy = y3;
        cubic = true;
      }
      break;
    case C_QCURVE:
      for (size_t k = 0; k + 2 <= args.size(); k += 2) {
        if (args[k].type != T_PAIR || args[k + 1].type != T_PAIR) continue;
        double x1, y1, x2, y2;
        pt(args[k], &x1, &y1);
        pt(args[k + 1], &x2, &y2);
        dc->path.curve3(x1, y1, x2, y2);
        sp.lcx = x1, sp.lcy = y1, sp.cx = x2, sp.cy = y2;
        quad = true;
      }
      break;
    case C_QCURV:
      for (auto& v : args) {
        if (v.type != T_PAIR) continue;
        double x1 = sp.cx, y1 = sp.cy, x2, y2;
        // The control point is reflected only right after a quadratic curve, the same way as in
        // curv.
        if (sp.last_quad || quad) x1 = 2 * sp.cx - sp.lcx, y1 = 2 * sp.cy - sp.lcy;
        pt(v, &x2, &y2);
        dc->path.curve3(x1, y1, x2, y2);
        sp.lcx = x1, sp.lcy = y1, sp.cx = x2, sp.cy = y2;
        quad = true;
      }
      break;
    case C_ARC: {
      // The end point defaults to 10x10 and is made relative before the default radius, (|ex| +
      // |ey|) / 2, is computed from it. A negative first number with no logic value is made
      // positive and reverses the sweep.
      double ex = 10, ey = 10, nums[3] = {0, 0, 0};
      int nn = 0, nl = 0;
      bool logic[2] = {false, false}, have_end = false;
      for (auto& v : args) {
        if (v.type == T_PAIR && !have_end) ex = VAL_PAIR_X(&v), ey = VAL_PAIR_Y(&v), have_end = true;
        else if (nn < 3 && number_of(&v, &nums[nn])) nn++;
        else if (v.type == T_LOGIC && nl < 2) logic[nl++] = VAL_LOGIC(&v);
      }
      if (rel) ex += sp.cx, ey += sp.cy;
      double rx = nn ? nums[0] : (std::fabs(ex) + std::fabs(ey)) / 2;
      if (rx < 0 && nl == 0) {
        rx = -rx;
        logic[0] = true;
      }
      double ry = nn >= 2 ? nums[1] : rx;
      double angle = nums[2];
      // The first logic value true turns the sweep off; the second selects the large arc.
      bool large = logic[1], sweep = !logic[0];
      agg::bezier_arc_svg arc(sp.cx, sp.cy, rx, ry, angle, large, sweep, ex, ey);
      dc->path.join_path(arc, 0);
      sp.cx = ex, sp.cy = ey;
      break;
    }
    default:
      break;
  }
  // The flags carry only to the next command, so a smooth curve reflects only right after a curve
  // of its own kind.
  sp.last_cubic = cubic;
  sp.last_quad = quad;
}

void run_shape_block(const Cell* head, const Cell* tail, DrawContext* dc) {
  // Each shape block starts from a fresh pen state.
  ShapePen sp{dc};
  for (const Cell* at = head; at < tail;) {
    Cell v;
    int cmd = command_of(at, &v);
    if (!cmd) raise_error_arg(ERR_INVALID_ARG, at);
    bool rel = at->type == T_LIT_WORD;
    int n = argument_count(at + 1, tail);
    shape_command(cmd, rel, at + 1, n, sp);
    at += 1 + n;
  }
}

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
  // A face colour's channels are inverted into the pen: 0 gives white and 0xFFFFFF gives black, so
  // -1 and 0 both give a white pen.
  if (face_colour < 0) {
    st.pen_default = Rgba{255, 255, 255, 255};
  } else {
    uint32_t f = (uint32_t)face_colour;
    st.pen_default = Rgba{(uint8_t)(255 - ((f >> 16) & 255)), (uint8_t)(255 - ((f >> 8) & 255)),
                          (uint8_t)(255 - (f & 255)), 255};
  }
  // The colour that seeds the fill and a one-colour triangle's other corners.
  st.second_default = st.pen_default;
  // The context is deleted through unique_ptr even when an error leaves the run, and painting
  // happens only after the whole block has run, and only when the target has pixels.
  SaveMark keep;   // images the shapes point to stay alive until rendered
  std::unique_ptr<DrawContext, void (*)(DrawContext*)> dc(draw_context_new(st, (uint32_t*)target.px),
                                                          draw_context_delete);
  Run run{dc.get(), &st};
  run_block(VAL_BLK(block), BLK_TAIL(VAL_SERIES(block)), run);
  if (target.px) draw_context_render(dc.get());
}

Cell* N_draw(Cell* args, Pos*) {
  SaveMark keep;
  Cell img;
  const Cell* target = &args[ARG_draw::image];
  // A pair makes a new image of that size. The face colour 0 gives a white default pen, and the
  // image drawn on is returned.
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

namespace {
const ComponentEntry draw_component = {
    sizeof comp_draw_image, COMP_DRAW_NATIVE_COUNT, comp_draw_image, comp_draw_natives, nullptr,
};
}  // namespace

const Subsystem draw_subsystem = {.name = "draw", .component = &draw_component};
