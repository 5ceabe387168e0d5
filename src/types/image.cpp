// The image datatype: a rectangle of 32-bit pixels handled as a series of
// pixels with a size (image.h has the layout).
//
// Every pixel a script can reach has been written or cleared: new images
// and the gaps insert opens start opaque black.  Sizes are computed in 64
// bits and capped.  The transparency flags in ImageInfo are a cache: any
// change of pixels drops them back to "unknown" unless the change itself
// tells which answer is right.
#include "series_frame.h"
#include "boot_args.h"
#include "image.h"
#include "series.h"
#include "compare.h"
#include "number.h"
#include "scan.h"
#include "hash.h"
#include "typerow.h"
#include "kernel/gc.h"
#include "mold.h"
#include "kernel/dispatch.h"

#include "kernel/hooks.h"

using namespace series_frame;

Cell* T_Image(Cell* args, int action);

namespace {

// Pixels in one image: 4 bytes each, within a series' byte limit.
constexpr uint64_t IMAGE_PIXEL_CAP = (1u << 29) - 2;
// The top byte of a pixel is its transparency and the low three bytes are red, green and blue, as
// tuple_to_pixel packs them, so masking with this constant keeps transparency and masking with its
// complement keeps the color.
constexpr uint32_t ALPHA_MASK = 0xFF000000u;

// w3 holds the info series; a cell without one reads as width 0, which callers test before they
// divide by the width.
inline uint32_t img_width(const Cell* img) { return img->w3 ? image_info(img)->width : 0; }
// The index may lie past the tail once the pixels have shrunk, so it is clamped to the pixel
// count; image_pixel_count(img) - clamped_index(img) then cannot go below zero. Example: 10
// pixels, index 12 gives 10, leaving 0 pixels.
inline uint32_t clamped_index(const Cell* img) {
  uint32_t t = image_pixel_count(img), i = VAL_INDEX(img);
  return i < t ? i : t;
}
// Clearing all flags sets neither IMAGE_HAS_ALPHA nor IMAGE_NO_ALPHA, so the next image_has_alpha
// call scans the pixels again.
inline void forget_alpha(Cell* img) {
  if (img->w3) image_info(img)->flags = 0;
}

// Raises the cannot-use error with the refinement as a refinement word and the image datatype's
// symbol.
[[noreturn]] void cannot_use_refinement(const char* refinement) {
  Cell r, t;
  init_word(&r, intern_word(refinement), T_REFINEMENT);
  init_word(&t, datatype_symbol(T_IMAGE));
  raise_error_args(ERR_CANNOT_USE, &r, &t);
}

// The pixel pick and poke reach; -1 outside the pixels.
int64_t pick_position(const Cell* img, const Cell* sel) {
  // A pair counts columns and rows from the index: p = index + y*w + x. Example: width 4, index 5,
  // selector 2x1 gives 5 + 4 + 2 = 11. The column must be within the width, while y may be
  // negative as long as p stays inside the pixels.
  if (sel->type == T_PAIR) {
    int64_t x = VAL_PAIR_X(sel), y = VAL_PAIR_Y(sel);
    int64_t w = img_width(img);
    // When the width is 0 the column test is skipped and only the bound on p applies.
    if (x < 0 || (w && x >= w)) return -1;
    int64_t p = (int64_t)clamped_index(img) + y * w + x;
    return p < 0 || p >= (int64_t)image_pixel_count(img) ? -1 : p;
  }
  // Integer, decimal and logic selectors use the same positioning as any other series.
  return series_pick_position(img, sel);
}

// The tuple is written into the shared result cell, so the next result overwrites it.
Cell* pixel_result(uint32_t pixel) {
  pixel_to_tuple(pixel, RESULT_CELL);
  return RESULT_CELL;
}

// The position actions: a pair offset (x, y) counts whole rows, and
// index?/xy answers the column and row; the rest is as for a series.
Cell* position_action(Cell* args, int action) {
  Cell* img = &args[ACT_VALUE];
  const Cell* arg = &args[ACT_ARG];
  // Skip and at with a pair move by whole rows and columns, and the new index is clamped to
  // 0..tail instead of raising. Example: width 10, index 3, skip 2x1 gives 3 + 10 + 2 = 15.
  if ((action == A_SKIP || action == A_AT) && arg->type == T_PAIR) {
    int64_t p = (int64_t)clamped_index(img) + (int64_t)VAL_PAIR_Y(arg) * img_width(img) + VAL_PAIR_X(arg);
    int64_t tail = image_pixel_count(img);
    // w2 is the cell's index word; only this cell in the frame moves, and it is the cell returned.
    img->w2 = (uint32_t)(p < 0 ? 0 : p > tail ? tail : p);
    return img;
  }
  // Picking with a pair outside the pixels answers none rather than raising.
  if (action == A_PICK && arg->type == T_PAIR) {
    int64_t p = pick_position(img, arg);
    return p < 0 ? NONE_CELL : pixel_result(image_pixels(img)[p]);
  }
  // The zero-based column and row of the clamped index; width 0 gives 0x0 so that no division by
  // zero happens. Example: width 4, index 6 gives 2x1.
  if (action == A_INDEXQ && ref_on(args, ARG_indexq::xy)) {
    uint32_t i = clamped_index(img), w = img_width(img);
    set_pair(RESULT_CELL, w ? (int32_t)(i % w) : 0, w ? (int32_t)(i / w) : 0);
    return RESULT_CELL;
  }
  // Every other position action goes to position_step, which uses the index, the pixel count and
  // the argument to choose one of the outcomes below.
  PositionStep step = position_step(action, position_span(VAL_INDEX(img), image_pixel_count(img)), arg);
  switch (step.what) {
    case POS_MOVE: img->w2 = step.at; return img;
    case POS_ANSWER: return step.answer;
    case POS_ELEMENT: return pixel_result(image_pixels(img)[step.at]);
    case POS_NONE: return NONE_CELL;
    case POS_PAST_END: raise_error_arg(ERR_PAST_END, img);
    case POS_NOT_POSITION: break;
  }
  // An action that position_step does not treat as positional ends in a cannot-use error.
  raise_cannot_use(img->type, action);
}

// A copy of n pixels from the index, shaped by the source width.
Cell* copy_run(const Cell* src, uint32_t n, Cell* out) {
  // A run at least as long as the width keeps that width and takes whole rows only, n/w of them,
  // so a partial last row is dropped. Example: width 4, n 10 gives 4x2 and copies 8 pixels. A
  // width of 0 counts as 1, so such a run becomes a column n pixels high.
  uint32_t w = img_width(src);
  if (w < 1) w = 1;
  int64_t cw = n > w ? w : n, ch = n > w ? n / w : 1;
  // An empty run gives zero rows whatever the width.
  if (n == 0) ch = 0;
  new_image(nullptr, cw, ch, out);
  uint64_t count = (uint64_t)cw * (uint64_t)ch;
  // cw*ch never exceeds n, so the copy stays within the pixels that remain from the clamped index.
  if (count) memcpy(image_pixels(out), image_pixels(src) + clamped_index(src), count * 4);
  if (src->w3) image_info(out)->flags = image_info(src)->flags;
  return out;
}

// The result has the source's full width and height. The pixels from the index are inverted,
// transparency byte included, into the start of the result, and any pixels after them stay
// cleared. Example: a 2x2 source at index 1 gives three inverted pixels and one cleared pixel.
Cell* complement_image(const Cell* img, Cell* out) {
  ImageInfo* info = image_info(img);
  new_image(nullptr, info->width, info->height, out);
  uint32_t from = clamped_index(img), n = image_pixel_count(img) - from;
  uint32_t total = image_pixel_count(out);
  // n is capped at the new image's width*height, which can be smaller than the source's pixel
  // count.
  if (n > total) n = total;
  const uint32_t* s = image_pixels(img) + from;
  uint32_t* d = image_pixels(out);
  for (uint32_t i = 0; i < n; i++) d[i] = ~s[i];
  return out;
}

// The result is the larger width by the larger height, and each point is looked up from the head
// of each image, ignoring their indexes. Where both images cover a point, the action's operator
// combines them; where one does, its pixel is copied; where neither does, 0 is written. Example:
// 2x1 and 1x2 give 2x2, and point (1,1) is 0.
Cell* bitwise_images(int action, const Cell* a, const Cell* b, Cell* out) {
  const ImageInfo ia = *image_info(a), ib = *image_info(b);
  uint32_t w = ia.width > ib.width ? ia.width : ib.width;
  uint32_t h = ia.height > ib.height ? ia.height : ib.height;
  new_image(nullptr, w, h, out);
  uint32_t* d = image_pixels(out);
  const uint32_t* pa = image_pixels(a);
  const uint32_t* pb = image_pixels(b);
  for (uint32_t y = 0; y < h; y++) {
    for (uint32_t x = 0; x < w; x++) {
      // The pixel-count test covers an image whose stored height claims more rows than it has
      // pixels.
      bool in_a = x < ia.width && y < ia.height && (uint64_t)y * ia.width + x < image_pixel_count(a);
      bool in_b = x < ib.width && y < ib.height && (uint64_t)y * ib.width + x < image_pixel_count(b);
      uint32_t va = in_a ? pa[y * ia.width + x] : 0, vb = in_b ? pb[y * ib.width + x] : 0;
      uint32_t r;
      if (in_a && in_b) r = action == A_AND ? (va & vb) : action == A_OR ? (va | vb) : (va ^ vb);
      else r = in_a ? va : vb;
      d[(size_t)y * w + x] = r;
    }
  }
  return out;
}

Cell* compare_action(Cell* args, int action) {
  Cell* a = &args[ACT_VALUE];
  Cell* b = &args[ACT_ARG];
  // A right side that is not an image goes to the generic comparison of mismatched types.
  if (b->type != T_IMAGE) return mismatched_comparison(action, a, b);
  // Actions numbered from A_GREATERQ on (ordering, minimum, maximum) raise, so only the same and
  // equal family is answered.
  if (action >= A_GREATERQ) raise_cannot_use(T_IMAGE, action);
  if (VAL_INDEX(b) > image_pixel_count(b)) raise_error_arg(ERR_PAST_END, b);
  // same? holds only when both cells share the series and index words.
  if (action == A_SAMEQ) return result_logic(a->w1 == b->w1 && a->w2 == b->w2);
  // Equal needs the same width and height. Then the bytes from a's clamped index are compared with
  // b's through compare_binaries.
  bool equal = img_width(a) == img_width(b) && image_info(a)->height == image_info(b)->height;
  if (equal) {
    Cell ca = *a, cb = *b;
    ca.w2 = clamped_index(a);
    equal = compare_binaries(&ca, &cb, true) == 0;
  }
  // The two not-equal actions invert the answer.
  return result_logic(action == A_NOT_EQUALQ || action == A_STRICT_NOT_EQUALQ ? !equal : equal);
}

// ---- path ---------------------------------------------------------------------------------

Cell* path_action(Cell* img, const Cell* sel, const Cell* val) {
  // An unset or end value makes this a get path; any other value makes it a set.
  bool setting = val->type != T_UNSET && val->type != T_END;
  // Numeric, logic and pair selectors address one pixel. A set goes through T_Image's poke, using
  // a three-cell frame of image, selector and value, and the path answers the value.
  if (sel->type == T_INTEGER || sel->type == T_DECIMAL || sel->type == T_LOGIC || sel->type == T_PAIR) {
    int64_t p = pick_position(img, sel);
    if (!setting) return p < 0 ? NONE_CELL : pixel_result(image_pixels(img)[p]);
    Cell frame[3] = {*img, *sel, *val};
    T_Image(frame, A_POKE);
    return (Cell*)val;
  }
  // Any other selector must be one of the words size, rgb or alpha.
  if (sel->type != T_WORD) raise_error_arg(ERR_INVALID_PATH, sel);
  const char* name = symbol_name(VAL_CANON(sel));
  // rgb and alpha read and write only the n pixels from the clamped index to the tail.
  uint32_t from = clamped_index(img), n = image_pixel_count(img) - from;
  uint32_t* px = image_pixels(img) + from;
  if (!strcmp(name, "size")) {
    ImageInfo* info = image_info(img);
    if (!setting) {
      set_pair(RESULT_CELL, (int32_t)info->width, (int32_t)info->height);
      return RESULT_CELL;
    }
    // A width must be a positive number: the height is divided by it.
    if (val->type != T_PAIR || VAL_PAIR_X(val) <= 0) raise_error_arg(ERR_INVALID_ARG, val);
    // Setting size rewrites only the info; the pixels stay as they are, and the height is clamped
    // to the full rows they fill. Example: 12 pixels set to 5x3 gives most = 2 and a height of 2.
    uint32_t w = (uint32_t)VAL_PAIR_X(val);
    uint32_t most = image_pixel_count(img) / w;
    int64_t y = VAL_PAIR_Y(val);
    info->width = w;
    info->height = y < 0 ? 0 : (uint64_t)y < most ? (uint32_t)y : most;
    return (Cell*)val;
  }
  if (!strcmp(name, "rgb")) {
    if (!setting) {
      // Reading rgb gives 3 bytes per pixel, red, green, blue, with the transparency dropped.
      SerH s = make_string(nullptr, n * 3);
      pixels_to_rgb(px, n, STR_HEAD(s), false);
      SER(s)->tail = n * 3;
      terminate_series(s);
      set_series(RESULT_CELL, T_BINARY, s);
      return RESULT_CELL;
    }
    // Each pixel keeps its transparency byte and takes the tuple's color; a fourth tuple component
    // is ORed into that byte.
    if (val->type == T_TUPLE) {
      uint32_t c = tuple_to_pixel(val, 0);
      for (uint32_t i = 0; i < n; i++) px[i] = (px[i] & ALPHA_MASK) | c;
    } else if (val->type == T_INTEGER) {
      if (VAL_INT(val) < 0 || VAL_INT(val) > 255) raise_error_arg(ERR_OUT_OF_RANGE, val);
      // A gray level is copied into all three channels while transparency is kept. Example: 128
      // gives 0x808080.
      uint32_t g = (uint32_t)VAL_INT(val);
      fill_image_color(px, g << 16 | g << 8 | g, n, true);
    } else if (val->type == T_BINARY) {
      // Only whole 3-byte triples are used, as many as both sides have; pixels past the binary's
      // end keep their color.
      uint32_t k = count_remaining_units(val) / 3;
      rgb_to_pixels(VAL_BIN(val), k < n ? k : n, px);
    } else {
      raise_error_arg(ERR_INVALID_ARG, val);
    }
    forget_alpha(img);
    return (Cell*)val;
  }
  if (!strcmp(name, "alpha")) {
    if (!setting) {
      // Reading alpha gives one transparency byte per pixel.
      SerH s = make_string(nullptr, n);
      pixels_to_alpha(px, n, STR_HEAD(s));
      SER(s)->tail = n;
      terminate_series(s);
      set_series(RESULT_CELL, T_BINARY, s);
      return RESULT_CELL;
    }
    if (val->type == T_INTEGER) {
      if (VAL_INT(val) < 0 || VAL_INT(val) > 255) raise_error_arg(ERR_OUT_OF_RANGE, val);
      fill_alpha(px, (uint8_t)VAL_INT(val), n);
    } else if (val->type == T_BINARY) {
      // One byte per pixel, up to the shorter of the two; pixels past the binary's end are
      // unchanged.
      uint32_t k = count_remaining_units(val);
      alpha_to_pixels(VAL_BIN(val), k < n ? k : n, px);
    } else {
      raise_error_arg(ERR_INVALID_ARG, val);
    }
    forget_alpha(img);
    return (Cell*)val;
  }
  raise_error_arg(ERR_INVALID_PATH, sel);
}

// ---- find -----------------------------------------------------------------------------------

Cell* find_action(Cell* args) {
  // Refinements that have no meaning for images raise, naming the refinement.
  static const struct { int slot; const char* name; } refused[] = {
      {FIND_CASE, "case"}, {FIND_ANY, "any"}, {FIND_WITH, "with"},
      {FIND_SKIP, "skip"}, {FIND_LAST, "last"}, {FIND_REVERSE, "reverse"}};
  for (auto& r : refused)
    if (ref_on(args, r.slot)) cannot_use_refinement(r.name);
  Cell* img = &args[ARG_find::series];
  const Cell* v = &args[ARG_find::value];
  uint32_t from = clamped_index(img), n = image_pixel_count(img) - from;
  // At or past the tail there is nothing to find.
  if (n == 0) return NONE_CELL;
  bool match = ref_on(args, FIND_MATCH);
  const uint32_t* px = image_pixels(img) + from;
  // /match tests only the pixel at the index.
  uint32_t limit = match ? 1 : n;
  int64_t at;
  if (v->type == T_INTEGER) {
    // An integer is searched for as a transparency byte, 0..255.
    if (VAL_INT(v) < 0 || VAL_INT(v) > 255) raise_error_arg(ERR_OUT_OF_RANGE, v);
    at = find_alpha(px, limit, (uint8_t)VAL_INT(v));
  } else if (v->type == T_TUPLE) {
    // A tuple with fewer than four components, or /only, matches on color alone and ignores
    // transparency.
    bool rgb_only = tuple_len(v) < 4 || ref_on(args, FIND_ONLY);
    at = find_pixel(px, limit, tuple_to_pixel(v, 0), rgb_only);
  } else if (v->type == T_BINARY || v->type == T_IMAGE) {
    // Binary and image values are accepted but never found.
    return NONE_CELL;
  } else {
    raise_error_arg(ERR_INVALID_ARG, v);
  }
  if (at < 0) return NONE_CELL;
  uint32_t p = from + (uint32_t)at;
  // The image is moved to the found pixel, or just past it with /tail or /match. Example: from 3,
  // a hit 2 further on gives 5, or 6 with /tail.
  img->w2 = match || ref_on(args, FIND_TAIL) ? p + 1 : p;
  return img;
}

// ---- insert and change --------------------------------------------------------------------------

// Opens n cleared pixels at the index.
void open_pixels(Cell* img, uint32_t at, uint64_t n) {
  if (!n) return;
  // The sum is checked in 64 bits, before expand_series's 32-bit count.
  if ((uint64_t)image_pixel_count(img) + n > IMAGE_PIXEL_CAP) raise_error(ERR_NO_MEMORY);
  expand_series(VAL_SERIES(img), at, (uint32_t)n);   // the gap is zero-filled
}

// What one insert or change does: where it writes, how often, and what.
struct PixelEdit {
  // change tells change from insert; keep_alpha is /only with change; W and H are the width and
  // the count of full rows; idx is the clamped index, and x and y are its column and row.
  bool change, keep_alpha;
  uint32_t W, H, idx, x, y;
  uint64_t reps = 1;          // the /dup count
  bool rect = false;          // written as a rectangle (else as a run)
  int64_t rw = 0, rh = 0;     // the rectangle
  uint64_t n = 1;             // pixels of the value in a run
  // A copy of the image value, repositioned at its clamped index.
  Cell src;                   // an image value, positioned
  const uint8_t* bytes = nullptr;
};

// The repeat: a count, or a rectangle.  False when nothing is to be written.
bool read_repeat(Cell* args, PixelEdit& e) {
  // Without /dup the count stays at 1. A count below 1 writes nothing.
  if (!ref_on(args, INS_DUP)) return true;
  const Cell* d = args + INS_COUNT;
  if (d->type == T_INTEGER) {
    if (VAL_INT(d) < 1) return false;
    e.reps = (uint64_t)VAL_INT(d);
  } else if (d->type == T_PAIR) {
    // A pair rectangle is clipped to the columns right of x, and for change to the rows below y;
    // insert opens new rows for it, so its rows are not clipped. Example: W 10, x 7, /dup 5x2
    // gives rw 3.
    e.rect = true;
    e.rw = VAL_PAIR_X(d);
    e.rh = VAL_PAIR_Y(d);
    if (e.rw > (int64_t)(e.W - e.x)) e.rw = e.W - e.x;
    if (e.change && e.rh > (int64_t)(e.H - e.y)) e.rh = e.H - e.y;
    if (e.rw <= 0 || e.rh <= 0) return false;
  } else {
    raise_error_arg(ERR_INVALID_ARG, d);
  }
  return true;
}

// The bytes of a binary value, up to /part.
void read_binary_source(Cell* args, const Cell* v, PixelEdit& e) {
  const Cell* range = args + INS_RANGE;
  // /part is either a byte count or an end position in the same binary, and it is capped at the
  // bytes that remain.
  uint32_t have = count_remaining_units(v);
  uint64_t b = have;
  if (ref_on(args, INS_PART)) {
    if (range->type == T_INTEGER) b = VAL_INT(range) < 0 ? 0 : (uint64_t)VAL_INT(range);
    else if (range->type == T_BINARY && VAL_SERIES(range) == VAL_SERIES(v))
      b = VAL_INDEX(range) > VAL_INDEX(v) ? VAL_INDEX(range) - VAL_INDEX(v) : 0;
    else raise_error_arg(ERR_INVALID_ARG, range);
    if (b > have) b = have;
  }
  // Only whole 4-byte pixels are used. Example: 10 bytes give 2 pixels.
  e.n = b / 4;
  e.bytes = VAL_BIN(v);
}

// The rectangle taken from an image value, up to /part and clipped to both
// images.  False when it is empty.
bool read_image_source(Cell* args, const Cell* v, PixelEdit& e) {
  const Cell* range = args + INS_RANGE;
  e.src = *v;
  e.src.w2 = clamped_index(v);
  uint32_t srcw = img_width(&e.src);
  uint32_t sidx = e.src.w2;
  // sx is the source index's column and srows the full rows from its row on. Example: width 4, 10
  // pixels, index 5 gives sx 1 and srows 2 - 1 = 1.
  int64_t sx = srcw ? sidx % srcw : 0;
  int64_t srows = srcw ? (int64_t)(image_pixel_count(&e.src) / srcw) - (int64_t)(sidx / srcw) : 0;
  int64_t sw, sh;
  // Without /part the source runs from sx to the row's end over all its rows.
  if (!ref_on(args, INS_PART)) {
    sw = (int64_t)srcw - sx;
    sh = srows;
  } else if (range->type == T_PAIR) {
    sw = VAL_PAIR_X(range);
    sh = VAL_PAIR_Y(range);
  } else if (range->type == T_INTEGER) {
    sw = VAL_INT(range) < (int64_t)srcw - sx ? VAL_INT(range) : (int64_t)srcw - sx;
    sh = VAL_INT(range) > 0 ? 1 : 0;
  } else if (range->type == T_IMAGE && range->w1 == e.src.w1) {
    uint32_t ridx = clamped_index(range);
    sw = (int64_t)srcw - sx;
    sh = srcw && ridx > sidx ? (ridx - sidx) / srcw : 0;
  } else {
    raise_error_arg(ERR_INVALID_ARG, range);
  }
  // The rectangle is clipped to the source's row and rows, then to the target's columns right of x
  // and, for change, its rows below y; negative sizes become 0.
  if (sw > (int64_t)srcw - sx) sw = (int64_t)srcw - sx;
  if (sh > srows) sh = srows;
  if (sw > (int64_t)(e.W - e.x)) sw = e.W - e.x;
  if (e.change && sh > (int64_t)(e.H - e.y)) sh = e.H - e.y;
  if (sw < 0) sw = 0;
  if (sh < 0) sh = 0;
  // A rectangle set by /dup stands; otherwise the clipped source rectangle is the one written.
  if (!e.rect) {
    e.rect = true;
    e.rw = sw;
    e.rh = sh;
  }
  return e.rw > 0 && e.rh > 0;
}

// The value and its extent: n pixels in a run, or the rectangle.  False when
// nothing is to be written.
bool read_source(Cell* args, const Cell* v, PixelEdit& e) {
  // A tuple or an integer is one pixel value, so /part is refused; an integer is a transparency
  // byte and must be 0..255.
  switch (v->type) {
    case T_TUPLE:
    case T_INTEGER:
      if (ref_on(args, INS_PART)) raise_error_arg(ERR_INVALID_ARG, args + INS_RANGE);
      if (v->type == T_INTEGER && (VAL_INT(v) < 0 || VAL_INT(v) > 255)) raise_error_arg(ERR_INVALID_ARG, v);
      return true;
    case T_BINARY:
      read_binary_source(args, v, e);
      return true;
    case T_IMAGE:
      return read_image_source(args, v, e);
    default:
      raise_error_arg(ERR_INVALID_ARG, v);
  }
}

// Writes the value across the rectangle at x, y (tiles copies of an image
// value, each below the one before).
void write_rect(Cell* img, const Cell* v, const PixelEdit& e, uint64_t tiles) {
  uint32_t total = image_pixel_count(img);
  uint32_t W = e.W;
  // Rows y.. of the rectangle, clipped to the pixels there are.
  uint32_t rows_there = (total / W > e.y) ? total / W - e.y : 0;
  uint32_t rows = e.rh < (int64_t)rows_there ? (uint32_t)e.rh : rows_there;
  // The first pixel is at row y, column x; successive rows are W pixels apart.
  uint32_t* at = image_pixels(img) + (size_t)e.y * W + e.x;
  if (v->type == T_TUPLE) {
    // A 3-component tuple leaves T as it is.
    if (tuple_len(v) >= 4 && !e.keep_alpha) fill_pixel_rect(at, tuple_to_pixel(v, 0), (uint32_t)e.rw, rows, W, false);
    else fill_pixel_rect(at, tuple_to_pixel(v, 0) & ~ALPHA_MASK, (uint32_t)e.rw, rows, W, true);
  } else if (v->type == T_INTEGER) {
    // An integer sets only the transparency byte across the rectangle.
    fill_alpha_rect(at, (uint8_t)VAL_INT(v), (uint32_t)e.rw, rows, W);
  } else if (v->type == T_IMAGE) {
    // Copy t lands at row y + t*rh, so the copies stack downward; copy_pixel_rect clips each to
    // both images, and a source of width 0 copies nothing.
    uint32_t srcw = img_width(&e.src);
    for (uint64_t t = 0; srcw && t < tiles; t++)
      copy_pixel_rect(&e.src, e.src.w2 % srcw, e.src.w2 / srcw, img, e.x, e.y + t * (uint64_t)e.rh, e.rw, e.rh,
                      e.keep_alpha);
  } else {   // binary: its pixels across the rectangle, row by row
    // The binary's pixels are laid left to right, row by row, until either the rectangle or the
    // pixels run out; the rest of the rectangle keeps what it held.
    uint64_t k = 0;
    for (uint32_t r = 0; r < rows && k < e.n; r++)
      for (uint32_t c = 0; c < e.rw && k < e.n; c++, k++) {
        uint32_t p;
        memcpy(&p, e.bytes + k * 4, 4);
        uint32_t* d = at + (size_t)r * W + c;
        *d = e.keep_alpha ? (p & ~ALPHA_MASK) | (*d & ALPHA_MASK) : p;
      }
  }
}

// Writes the value along a run of pixels from the index.
void write_run(Cell* img, const Cell* v, const PixelEdit& e, uint64_t run) {
  // The run is capped at the pixels from idx to the tail.
  uint64_t room = image_pixel_count(img) - e.idx;
  uint32_t count = (uint32_t)(run < room ? run : room);
  uint32_t* at = image_pixels(img) + e.idx;
  if (v->type == T_TUPLE) {
    if (tuple_len(v) >= 4 && !e.keep_alpha) fill_image_color(at, tuple_to_pixel(v, 0), count, false);
    else fill_image_color(at, tuple_to_pixel(v, 0) & ~ALPHA_MASK, count, true);
  } else if (v->type == T_INTEGER) {
    fill_alpha(at, (uint8_t)VAL_INT(v), count);
  } else {
    // A binary of n pixels is repeated pass after pass, each pass starting again at its first
    // byte. Example: n 2 and /dup 3 give p0 p1 p0 p1 p0 p1; the last pass may be cut short by the
    // room.
    for (uint64_t done = 0; done < count;) {
      uint32_t k = (uint32_t)(count - done < e.n ? count - done : e.n);
      const uint8_t* bytes = VAL_BIN(v);   // re-read: the data may have moved
      for (uint32_t i = 0; i < k; i++) {
        uint32_t p;
        memcpy(&p, bytes + (size_t)i * 4, 4);
        uint32_t* d = at + done + i;
        *d = e.keep_alpha ? (p & ~ALPHA_MASK) | (*d & ALPHA_MASK) : p;
      }
      done += k;
    }
  }
}

Cell* insert_change(Cell* args, int action) {
  Cell* img = &args[ACT_VALUE];
  const Cell* v = &args[ACT_ARG];
  PixelEdit e;
  e.change = action == A_CHANGE;
  e.keep_alpha = ref_on(args, INS_ONLY) && e.change;
  e.W = img_width(img);
  // An image of width 0 has no rows to place anything in and is returned unchanged.
  if (e.W == 0) return img;
  e.idx = clamped_index(img);
  e.x = e.idx % e.W;
  e.y = e.idx / e.W;
  e.H = image_pixel_count(img) / e.W;
  // read_repeat must run first, because read_image_source keeps a rectangle that /dup has already
  // set.
  if (!read_repeat(args, e) || !read_source(args, v, e)) return img;

  // An image value repeated by a count is drawn that many times, each copy
  // below the one before.
  uint64_t tiles = v->type == T_IMAGE && ref_on(args, INS_DUP) && args[INS_COUNT].type == T_INTEGER ? e.reps : 1;
  // A run writes e.n pixels e.reps times.
  uint64_t run = e.rect ? 0 : e.n * e.reps;
  if (!e.rect && run > IMAGE_PIXEL_CAP) raise_error(ERR_NO_MEMORY);
  // Insert opens cleared pixels at idx before writing: rh*tiles full rows of W pixels for a
  // rectangle, or the run's length. Change writes over existing pixels and never grows the image.
  // Example: W 10 and /dup 3x2 open 20 pixels.
  if (!e.change) {
    uint64_t rows = e.rect ? (uint64_t)e.rh * tiles : 0;   // both below 2^31: no overflow
    if (rows > IMAGE_PIXEL_CAP) raise_error(ERR_NO_MEMORY);
    uint64_t open = e.rect ? rows * e.W : run;
    if (open > IMAGE_PIXEL_CAP) raise_error(ERR_NO_MEMORY);
    open_pixels(img, e.idx, open);
  }
  if (e.rect) write_rect(img, v, e, tiles);
  else write_run(img, v, e, run);
  // The height follows the new pixel count in full rows.
  image_update_height(img);
  forget_alpha(img);
  return img;
}

// ---- make, to, copy ---------------------------------------------------------------------------

Cell* to_image_from_binary(const Cell* bin, Cell* out) {
  uint32_t bytes = count_remaining_units(bin);
  uint32_t p = bytes / 4;
  // Fewer than 100 pixels give one row, fewer than 10000 give width 100, and more give width 500;
  // the height is rounded up. Example: 250 pixels give 100x3. No bytes gives 1x0.
  uint32_t w = p < 100 ? (p ? p : 1) : p < 10000 ? 100 : 500;
  uint32_t h = (p + w - 1) / w;
  new_image(nullptr, w, h, out);
  if (p) memcpy(image_pixels(out), VAL_BIN(bin), (size_t)p * 4);   // the rest of the last row stays clear
  return out;
}

Cell* make_to(Cell* args, int action, Cell* out) {
  const Cell* target = &args[ACT_VALUE];
  const Cell* spec = &args[ACT_ARG];
  // An image spec is copied from its index to its tail.
  if (spec->type == T_IMAGE) return copy_run(spec, image_pixel_count(spec) - clamped_index(spec), out);
  if (spec->type == T_OBJECT) {
    // An object is rendered through the render_face_image hook; failure raises.
    if (!render_face_image(spec, out)) raise_error_arg(ERR_INVALID_ARG, spec);
    return out;
  }
  if (action == A_TO) {
    // Besides an image or an object, to accepts only a binary.
    if (spec->type == T_BINARY) return to_image_from_binary(spec, out);
    raise_error_arg(ERR_INVALID_ARG, spec);
  }
  // make on an image with none or an empty block copies that image from its index.
  if (target->type == T_IMAGE && (spec->type == T_NONE || (spec->type == T_BLOCK && count_remaining_units(spec) == 0)))
    return copy_run(target, image_pixel_count(target) - clamped_index(target), out);
  // A pair makes a cleared image; new_image turns negative sides into 0.
  if (spec->type == T_PAIR) return new_image(nullptr, VAL_PAIR_X(spec), VAL_PAIR_Y(spec), out);
  if (spec->type == T_BLOCK) {
    if (!make_image_from_spec(VAL_BLK(spec), count_remaining_units(spec), out)) raise_error_arg(ERR_INVALID_ARG, spec);
    return out;
  }
  raise_error_arg(ERR_INVALID_ARG, spec);
}

Cell* copy_action(Cell* args, Cell* out) {
  Cell* img = &args[ARG_copy::value];
  uint32_t from = clamped_index(img), rest = image_pixel_count(img) - from;
  // Without /part the copy runs from the index to the tail.
  if (!ref_on(args, COPY_PART)) return copy_run(img, rest, out);
  const Cell* range = args + COPY_RANGE;
  if (range->type == T_INTEGER) {
    int64_t n = VAL_INT(range);
    // A count is clamped to 0..rest.
    return copy_run(img, n < 0 ? 0 : (uint64_t)n > rest ? rest : (uint32_t)n, out);
  }
  if (range->type == T_IMAGE) {
    // An image end must share the pixel series; pixels up to its clamped index are copied.
    if (range->w1 != img->w1) raise_error_arg(ERR_INVALID_ARG, range);
    uint32_t to = clamped_index(range);
    return copy_run(img, to > from ? to - from : 0, out);
  }
  // A pair copies that rectangle from the index's column and row, clipped to the image's full rows
  // and columns, into an image of exactly the clipped size.
  if (range->type == T_PAIR) {
    uint32_t W = img_width(img);
    uint32_t H = W ? image_pixel_count(img) / W : 0;
    int64_t x = W ? from % W : 0, y = W ? from / W : 0;
    int64_t w = VAL_PAIR_X(range), h = VAL_PAIR_Y(range);
    if (w > (int64_t)W - x) w = (int64_t)W - x;
    if (h > (int64_t)H - y) h = (int64_t)H - y;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    new_image(nullptr, w, h, out);
    copy_pixel_rect(img, x, y, out, 0, 0, w, h, false);
    return out;
  }
  raise_error_arg(ERR_INVALID_ARG, range);
}

}  // namespace

// ---- shared routines ------------------------------------------------------------------------

Cell* new_image(const Cell*, int64_t width, int64_t height, Cell* out) {
  // With no output cell the shared result cell is used.
  if (!out) out = RESULT_CELL;
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // Each side must fit in 32 bits, so their product fits in 64 bits before it is checked against
  // the cap.
  if (width > 0xFFFFFFFFLL || height > 0xFFFFFFFFLL) raise_error(ERR_NO_MEMORY);
  uint64_t n = (uint64_t)width * (uint64_t)height;
  if (n > IMAGE_PIXEL_CAP) raise_error(ERR_NO_MEMORY);
  // One extra pixel slot is made past the tail, and it is zeroed with the rest.
  SerH px = make_series((uint32_t)n + 1, 4);
  memset(SER_DATA(px), 0, ((size_t)n + 1) * 4);
  SER(px)->tail = (uint32_t)n;
  save_series(px);
  SerH info = make_string(nullptr, 12);
  // The info series holds width, height and the transparency flags, which start at 0 (unknown).
  ImageInfo ii = {(uint32_t)width, (uint32_t)height, 0};
  memcpy(STR_HEAD(info), &ii, sizeof ii);
  SER(info)->tail = 12;
  save_series(info);
  set_cell(out, T_IMAGE, px, 0, info);
  return out;
}

void image_update_height(Cell* img) {
  ImageInfo* info = image_info(img);
  // Full rows only; width 0 gives height 0.
  info->height = info->width ? image_pixel_count(img) / info->width : 0;
}

// A cached answer is returned as it is; otherwise the pixels are scanned until the first nonzero
// transparency byte, and the result is stored only when remember is set.
bool image_has_alpha(Cell* img, bool remember) {
  ImageInfo* info = image_info(img);
  if (info->flags & IMAGE_HAS_ALPHA) return true;
  if (info->flags & IMAGE_NO_ALPHA) return false;
  const uint32_t* px = image_pixels(img);
  bool any = false;
  for (uint32_t i = 0, n = image_pixel_count(img); i < n && !any; i++) any = (px[i] & ALPHA_MASK) != 0;
  if (remember) info->flags = any ? IMAGE_HAS_ALPHA : IMAGE_NO_ALPHA;
  return any;
}

bool make_image_from_spec(const Cell* cells, uint32_t count, Cell* out) {
  // The first cell must be a pair with non-negative sides; false lets the caller raise.
  if (count == 0 || cells[0].type != T_PAIR || VAL_PAIR_X(&cells[0]) < 0 || VAL_PAIR_Y(&cells[0]) < 0)
    return false;
  // The cells may sit in a block that allocation moves: keep the block's
  // values as copies.
  Cell spec[4] = {};
  // Only the first four cells are copied; any longer spec is rejected below, since at most three
  // cells are used.
  uint32_t n = count < 4 ? count : 4;
  for (uint32_t i = 0; i < n; i++) {
    spec[i] = cells[i];
    save_value(&spec[i]);
  }
  uint32_t used = 1;
  new_image(nullptr, VAL_PAIR_X(&spec[0]), VAL_PAIR_Y(&spec[0]), out);
  uint32_t total = image_pixel_count(out);
  uint32_t* px = image_pixels(out);
  bool alpha_given = false;
  // Forms accepted: size; size, rgb binary and optional alpha binary; size, tuple and optional
  // integer transparency; size and a block of tuples. A binary or block shorter than the size
  // raises, while a longer one is read only as far as it needs.
  if (n > 1 && spec[1].type == T_BINARY) {
    used = 2;
    uint32_t have = count_remaining_units(&spec[1]) / 3;
    if (have < total) raise_error_arg(ERR_INVALID_ARG, &spec[1]);   // too short for the size
    rgb_to_pixels(VAL_BIN(&spec[1]), total, px);
    if (n > 2 && spec[2].type == T_BINARY) {
      used = 3;
      if (count_remaining_units(&spec[2]) < total) raise_error_arg(ERR_INVALID_ARG, &spec[2]);
      alpha_to_pixels(VAL_BIN(&spec[2]), total, px);
      alpha_given = true;
    }
  } else if (n > 1 && spec[1].type == T_TUPLE) {
    used = 2;
    fill_image_color(px, tuple_to_pixel(&spec[1], 0), total, false);
    if (n > 2 && spec[2].type == T_INTEGER) {
      used = 3;
      if (VAL_INT(&spec[2]) < 0 || VAL_INT(&spec[2]) > 255) raise_error_arg(ERR_INVALID_ARG, &spec[2]);
      fill_alpha(px, (uint8_t)VAL_INT(&spec[2]), total);
      alpha_given = true;
    }
  } else if (n > 1 && spec[1].type == T_BLOCK) {
    used = 2;
    const Cell* blk = &spec[1];
    uint32_t have = count_remaining_units(blk);
    if (have < total) raise_error_arg(ERR_INVALID_ARG, blk);
    for (uint32_t i = 0; i < total; i++) {
      const Cell* t = VAL_BLK(blk) + i;
      if (t->type != T_TUPLE) raise_error_arg(ERR_INVALID_ARG, blk);
      image_pixels(out)[i] = tuple_to_pixel(t, 0);
    }
  }
  // Cells beyond those used raise, naming the first extra. Example: [2x2 255.0.0 128 5] uses 3 of
  // 4 cells and fails at 5.
  if (count > used) raise_error_arg(ERR_INVALID_ARG, &cells[used]);
  // The flags say what the pixels hold, given transparency or not.
  if (alpha_given) image_has_alpha(out, true);
  return true;
}


// The graphical editions render faces; elsewhere a face is no image spec.
bool render_face_image(const Cell* face, Cell* out) {
  // Without the hook no face is an image spec, and the answer is false.
  return hooks.render_face_image && hooks.render_face_image(face, out);
}

// Missing components become 0, and a missing fourth component keeps old's transparency. Example:
// 1.2.3 with old 0x7F000000 gives 0x7F010203.
uint32_t tuple_to_pixel(const Cell* t, uint32_t old) {
  const uint8_t* b = tuple_bytes(t);
  int len = tuple_len(t);
  uint32_t r = len > 0 ? b[0] : 0, g = len > 1 ? b[1] : 0, bl = len > 2 ? b[2] : 0;
  uint32_t a = len > 3 ? b[3] : old >> 24;
  return a << 24 | r << 16 | g << 8 | bl;
}

// The tuple always has four components: red, green, blue, then transparency.
void pixel_to_tuple(uint32_t p, Cell* out) {
  set_cell(out, T_TUPLE);
  set_tuple_len(out, 4);
  uint8_t* b = tuple_bytes(out);
  b[0] = (uint8_t)(p >> 16);
  b[1] = (uint8_t)(p >> 8);
  b[2] = (uint8_t)p;
  b[3] = (uint8_t)(p >> 24);
}

void fill_image_color(uint32_t* px, uint32_t color, uint32_t n, bool keep_alpha) {
  for (uint32_t i = 0; i < n; i++) px[i] = keep_alpha ? (color | (px[i] & ALPHA_MASK)) : color;
}

// pitch is the distance in pixels between the starts of successive rows.
void fill_pixel_rect(uint32_t* px, uint32_t color, uint32_t w, uint32_t h, uint32_t pitch, bool keep_alpha) {
  for (uint32_t r = 0; r < h; r++) fill_image_color(px + (size_t)r * pitch, color, w, keep_alpha);
}

void fill_alpha(uint32_t* px, uint8_t alpha, uint32_t n) {
  for (uint32_t i = 0; i < n; i++) px[i] = (px[i] & ~ALPHA_MASK) | (uint32_t)alpha << 24;
}

void fill_alpha_rect(uint32_t* px, uint8_t alpha, uint32_t w, uint32_t h, uint32_t pitch) {
  for (uint32_t r = 0; r < h; r++) fill_alpha(px + (size_t)r * pitch, alpha, w);
}

// Returns the offset of the first match, or -1.
int64_t find_pixel(const uint32_t* px, uint32_t n, uint32_t pixel, bool rgb_only) {
  uint32_t mask = rgb_only ? ~ALPHA_MASK : 0xFFFFFFFFu;
  for (uint32_t i = 0; i < n; i++)
    if ((px[i] & mask) == (pixel & mask)) return i;
  return -1;
}

int64_t find_alpha(const uint32_t* px, uint32_t n, uint8_t alpha) {
  for (uint32_t i = 0; i < n; i++)
    if ((px[i] >> 24) == alpha) return i;
  return -1;
}

// out must hold 3 bytes per pixel, or 4 with with_alpha.
void pixels_to_rgb(const uint32_t* px, uint32_t n, uint8_t* out, bool with_alpha) {
  for (uint32_t i = 0; i < n; i++) {
    *out++ = (uint8_t)(px[i] >> 16);
    *out++ = (uint8_t)(px[i] >> 8);
    *out++ = (uint8_t)px[i];
    if (with_alpha) *out++ = (uint8_t)(px[i] >> 24);
  }
}

void rgb_to_pixels(const uint8_t* rgb, uint32_t n, uint32_t* px) {
  for (uint32_t i = 0; i < n; i++, rgb += 3)
    px[i] = (px[i] & ALPHA_MASK) | (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
}

void copy_pixels(const uint32_t* src, uint32_t* dst, uint32_t n, bool keep_alpha) {
  if (!keep_alpha) {
    // memmove allows the two ranges to overlap, as when an image is copied into itself.
    memmove(dst, src, (size_t)n * 4);
    return;
  }
  for (uint32_t i = 0; i < n; i++) dst[i] = (src[i] & ~ALPHA_MASK) | (dst[i] & ALPHA_MASK);
}

void pixels_to_alpha(const uint32_t* px, uint32_t n, uint8_t* out) {
  for (uint32_t i = 0; i < n; i++) out[i] = (uint8_t)(px[i] >> 24);
}

void alpha_to_pixels(const uint8_t* alpha, uint32_t n, uint32_t* px) {
  for (uint32_t i = 0; i < n; i++) px[i] = (px[i] & ~ALPHA_MASK) | (uint32_t)alpha[i] << 24;
}

// The coordinates count from the head of each image, not its index. A negative start copies
// nothing, and the size is clipped to both images' full rows and columns.
void copy_pixel_rect(const Cell* src, int64_t sx, int64_t sy, Cell* dst, int64_t dx, int64_t dy, int64_t w,
                     int64_t h, bool keep_alpha) {
  int64_t sw = img_width(src), dw = img_width(dst);
  int64_t sh = sw ? image_pixel_count(src) / sw : 0, dh = dw ? image_pixel_count(dst) / dw : 0;
  if (sx < 0 || sy < 0 || dx < 0 || dy < 0) return;
  if (w > sw - sx) w = sw - sx;
  if (w > dw - dx) w = dw - dx;
  if (h > sh - sy) h = sh - sy;
  if (h > dh - dy) h = dh - dy;
  if (w <= 0 || h <= 0) return;
  const uint32_t* s = image_pixels(src);
  uint32_t* d = image_pixels(dst);
  for (int64_t r = 0; r < h; r++)
    copy_pixels(s + (sy + r) * sw + sx, d + (dy + r) * dw + dx, (uint32_t)w, keep_alpha);
}

// The size the molder shows.
bool image_size(const Cell* v, int32_t* w, int32_t* h) {
  // Without an info series there is no size to show.
  if (!v->w3) return false;
  *w = (int32_t)image_info(v)->width;
  *h = (int32_t)image_info(v)->height;
  return true;
}

Cell* T_Image(Cell* args, int action) {
  Cell* img = &args[ACT_VALUE];
  SaveMark mark;
  Cell out;
  set_none(&out);
  auto result = [&](Cell* r) {
    *RESULT_CELL = *r;
    return RESULT_CELL;
  };
  // make and to come before the info check, since their value need not be an image yet.
  if (action == A_MAKE || action == A_TO) return result(make_to(args, action, &out));
  // Every other action needs an image with its info series.
  if (!img->w3) raise_error_arg(ERR_INVALID_ARG, img);
  if (is_position_action(action)) return position_action(args, action);
  switch (action) {
    case A_AND: case A_OR: case A_XOR:
      // and, or and xor need an image on both sides.
      if (args[ACT_ARG].type != T_IMAGE) raise_cannot_use(img->type, action);
      return result(bitwise_images(action, img, &args[ACT_ARG], &out));
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ: case A_NOT_EQUALQ: case A_STRICT_NOT_EQUALQ:
    case A_GREATERQ: case A_LESSERQ: case A_GREATER_OR_EQUALQ: case A_LESSER_OR_EQUALQ:
    case A_MINIMUM: case A_MAXIMUM:
      return compare_action(args, action);
    case A_COMPLEMENT:
      return result(complement_image(img, &out));
    case A_PATH:
      return path_action(img, &args[ARG_path::selector], &args[ACT_PATH_STORE]);
    case A_FIND:
      return find_action(args);
    case A_COPY:
      return result(copy_action(args, &out));
    case A_INSERT: case A_CHANGE:
      return insert_change(args, action);
    // A tuple replaces the pixel, keeping its transparency when the tuple has three components; a
    // char or an integer 0..255 sets only the transparency byte. Poke answers the data it wrote.
    case A_POKE: {
      const Cell* index = &args[ARG_poke::index];
      int64_t p = pick_position(img, index);
      if (p < 0) raise_error_arg(ERR_OUT_OF_RANGE, index);
      const Cell* d = &args[ARG_poke::data];
      uint32_t* px = image_pixels(img) + p;
      if (d->type == T_TUPLE) *px = tuple_to_pixel(d, *px);
      else if (d->type == T_CHAR) *px = (*px & ~ALPHA_MASK) | (uint32_t)VAL_CHAR(d) << 24;
      else if (d->type == T_INTEGER && VAL_INT(d) >= 0 && VAL_INT(d) <= 255)
        *px = (*px & ~ALPHA_MASK) | (uint32_t)VAL_INT(d) << 24;
      else raise_error_arg(ERR_INVALID_ARG, d);
      forget_alpha(img);
      return &args[ARG_poke::data];
    }
    // One pixel by default; /part takes a count, clamped to the pixels that remain, or an end
    // position in the same image, which needs a nonzero width.
    case A_REMOVE: {
      uint32_t from = clamped_index(img), rest = image_pixel_count(img) - from;
      uint64_t n = 1;
      if (ref_on(args, REMOVE_PART)) {
        const Cell* r = args + REMOVE_RANGE;
        if (r->type == T_INTEGER) n = VAL_INT(r) < 0 ? 0 : (uint64_t)VAL_INT(r);
        else if (r->type == T_IMAGE && r->w1 == img->w1) {
          if (img_width(r) == 0) raise_error_arg(ERR_INVALID_ARG, r);
          uint32_t to = clamped_index(r);
          n = to > from ? to - from : 0;
        } else raise_error_arg(ERR_INVALID_ARG, r);
      }
      if (n > rest) n = rest;
      if (n) remove_series(VAL_SERIES(img), from, (int64_t)n);
      image_update_height(img);
      forget_alpha(img);
      return img;
    }
    // Clear removes everything from the index to the tail, and the height then follows.
    case A_CLEAR: {
      uint32_t from = clamped_index(img), n = image_pixel_count(img);
      if (from < n) remove_series(VAL_SERIES(img), from, n - from);
      image_update_height(img);
      forget_alpha(img);
      return img;
    }
    default:
      raise_cannot_use(img->type, action);
  }
}

// ---- row -------------------------------------------------------------------------

// make image! [WxH #{RGB...} #{T...}]: the pixels from the index, the
// transparency only when some pixel has any.  Under construction syntax an
// image not at its head is written whole, with its index + 1 after the
// pixels, so that it reads back at the same position.
static void mold_image(std::string& o, const Cell* v, uint32_t flags) {
  // The spec is the size followed by hex color bytes, ten pixels to a line.
  int32_t w = 0, h = 0;
  image_size(v, &w, &h);
  bool all = flags & MOLD_ALL;
  MoldLevel level;
  o += all ? "#[image! " : "make image! [";
  mold_int(o, w);
  o += 'x';
  mold_int(o, h);
  o += " #{";
  SerH s = VAL_SERIES(v);
  uint32_t tail = SER_TAIL(s), idx = VAL_INDEX(v), at = 0;
  // With construction syntax and a nonzero index, every pixel is written from 0 and the index is
  // kept in at.
  if (mold_all_constructs(flags) && idx) {
    at = idx < tail ? idx : tail;
    idx = 0;
  }
  bool transparent = false;
  for (uint32_t i = idx, k = 0; i < tail; i++, k++) {
    const uint8_t* px = STR_HEAD(s) + (size_t)i * 4;   // blue, green, red, transparency
    if (k % 10 == 0) o += '\n';
    // The bytes sit in memory as blue, green, red, so the offsets 2, 1, 0 emit them as red, green,
    // blue.
    for (int c : {2, 1, 0}) mold_hex_byte(o, px[c]);
    if (px[3]) transparent = true;
  }
  // The transparency binary is written only when some pixel from the start has a nonzero
  // transparency byte.
  if (transparent) {
    o += "\n} #{";
    for (uint32_t i = idx, k = 0; i < tail; i++, k++) {
      const uint8_t* px = STR_HEAD(s) + (size_t)i * 4;
      if (k % 10 == 0) o += '\n';
      mold_hex_byte(o, px[3]);
    }
  }
  o += "\n}";
  // The index is written one-based; at is 0 when no index needs writing.
  if (at) {
    o += ' ';
    mold_int(o, (int64_t)at + 1);
  }
  o += ']';
}

// Both the info series and the pixel series are flagged.
static void mark_image(const Cell* v) {
  gc_flag(v->w3);
  gc_flag(v->w1);
}

static int compare_images(const Cell* a, const Cell* b, bool) { return compare_binaries(a, b, true); }

// The bytes from the index's pixel are hashed with hash_bytes_nocase over the value's
// count_remaining_units.
static uint32_t hash_image(const Cell* v, uint32_t) {
  return hash_bytes_nocase(STR_HEAD(VAL_SERIES(v)) + (size_t)VAL_INDEX(v) * 4, count_remaining_units(v));
}

// #[image! size pixels ...]: the cells after image! are a make image! spec,
// optionally followed (after the pixel binaries) by the index + 1.
static bool construct_image(Cell* result, int, const Cell* spec, const Cell*) {
  uint32_t n = 0;
  while (spec[n].type != T_END) n++;
  int64_t at = 0;
  // A trailing integer after a binary is the index + 1 and is dropped from the spec. Example: [2x1
  // #{...} 2] gives index 1.
  if (n > 2 && spec[n - 1].type == T_INTEGER && spec[n - 2].type == T_BINARY) {
    at = VAL_INT(&spec[n - 1]) - 1;
    n--;
  }
  SaveMark mark;
  if (!make_image_from_spec(spec, n, result)) return false;
  // The index must lie within 0..pixel count.
  if (at < 0 || at > (int64_t)image_pixel_count(result)) raise_error_arg(ERR_INVALID_ARG, &spec[n]);
  result->w2 = (uint32_t)at;
  return true;
}

// The datatype table joins the action dispatcher with the collector marking, comparison, hashing,
// molding and construction hooks.
extern const TypeRow image_row = {.actions = T_Image,
                                  .mark = mark_image,
                                  .compare = compare_images,
                                  .hash = hash_image,
                                  .mold = mold_image,
                                  .construct = construct_image};
