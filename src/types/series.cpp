// The action handler of the string kinds (string, issue, binary, file,
// email, url, tag) and the block kinds (block, paren, path, set-path,
// lit-path); the hash and list handlers build on it.
//
// A series value is (node, index): payload word 1 the series, word 2 the
// 0-based index.  Units are bytes for the string kinds and cells for the
// block kinds.  Every action except make and to treats an index past the
// tail as the tail without storing that, so a value whose series shrank
// under it keeps its position for when the series grows again.
//
// Results are the series argument changed in place, a cell inside the
// series, a shared constant, or one of the shared result cells, which the
// evaluator copies at once.
#include "series_frame.h"
#include "series.h"
#include "compare.h"
#include "hash.h"
#include "typerow.h"
#include "kernel/gc.h"
#include "mold.h"
#include <charconv>

#include "kernel/mold.h"
#include "kernel/scan.h"

using namespace series_frame;

// Treats an index past the tail as the tail without storing it, so a value whose series shrank
// keeps its stored position. For example, index 7 with tail 5 gives 5.
static inline uint32_t clamped_index(const Cell* v) {
  uint32_t t = VAL_TAIL(v), i = VAL_INDEX(v);
  return i < t ? i : t;
}

// ---- /part ranges -----------------------------------------------------------

uint32_t resolve_part_count(Cell* series, const Cell* range) {
  // A bitset counts as a series here. An integer count is allowed for series and ports. A position
  // is allowed only when it lies in the same series as the value.
  bool is_series = is_series_type(series->type) || series->type == T_BITSET;
  int64_t count;
  if (range->type == T_INTEGER) {
    if (!is_series && series->type != T_PORT) raise_error_arg(ERR_INVALID_PART, series);
    count = VAL_INT(range);
  } else if (is_series && (is_series_type(range->type) || range->type == T_BITSET) &&
             VAL_SERIES(range) == VAL_SERIES(series)) {
    // A count taken from a position is the distance between the two indexes. With the series at 2
    // and the range at 6 the count is 4; with the range at 0 it is -2, which moves backward below.
    count = (int64_t)VAL_INDEX(range) - (int64_t)VAL_INDEX(series);
  } else {
    raise_error_arg(ERR_INVALID_PART, range);
  }
  // A port takes the count as it is, with negatives raised to 0, and never has its index moved.
  if (series->type == T_PORT) return count < 0 ? 0 : (uint32_t)count;
  uint32_t index = VAL_INDEX(series);
  // A negative count moves the caller's index back, but never before the head, and answers how far
  // it moved. At index 5, a count of -3 stores index 2 and answers 3, while -9 stores 0 and
  // answers 5.
  if (count < 0) {
    uint64_t back = (uint64_t)(-count);
    if (back > index) back = index;
    series->w2 = index - (uint32_t)back;
    return (uint32_t)back;
  }
  // A positive count is capped at the units left: a count of 10 with 4 left answers 4.
  uint32_t rest = count_remaining_units(series);
  return (uint64_t)count > rest ? rest : (uint32_t)count;
}

// ---- elements ----------------------------------------------------------------

// The element at p: a char (an integer for binary) in the shared cell, or
// the cell inside a block.
static Cell* element_at(const Cell* series, uint32_t p) {
  // The returned cell is shared. Binary bytes come back in the result cell and other string bytes
  // in CHAR_CELL, so the next call overwrites them.
  SerH s = VAL_SERIES(series);
  if (is_any_block(series->type)) return BLK_AT(s, p);
  uint8_t b = STR_HEAD(s)[p];
  if (series->type == T_BINARY) return result_int(b);
  set_char(CHAR_CELL, b);
  return CHAR_CELL;
}

// The offset is 1-based from the series index, as in pick. An offset of 0, or one that falls
// outside the span, raises out-of-range.
static Cell* poke_at(Cell* series, const Cell* offset, const Cell* data) {
  int64_t p = series_pick_position(series, offset);
  if (p < 0) raise_error_arg(ERR_OUT_OF_RANGE, offset);
  SerH s = VAL_SERIES(series);
  if (is_any_block(series->type)) {
    *blk_write(s, (uint32_t)p) = *data;
  } else {
    // String kinds take only a char, stored as one byte. The answer is the data written, not the
    // series.
    if (data->type != T_CHAR) raise_error_arg(ERR_INVALID_ARG, data);
    STR_HEAD(s)[p] = VAL_CHAR(data);
  }
  return (Cell*)data;
}

// ---- bitwise actions ------------------------------------------------------------------

static Cell* bitwise_strings(int action, Cell* a, const Cell* b) {
  // b is copied so that clamping it leaves the caller's cell alone; a's clamped index is stored in
  // a itself.
  if (!is_any_string(b->type)) raise_cannot_use(b->type, action);
  Cell bv = *b;
  a->w2 = clamped_index(a);
  bv.w2 = clamped_index(&bv);
  uint32_t la = count_remaining_units(a), lb = count_remaining_units(&bv);
  // The result starts as a copy of the longer remainder, so only the first m bytes are combined.
  // With "ab" and "xyz" the third byte stays 'z'. The result always takes a's type, even when b is
  // the longer one.
  const Cell* longer = la >= lb ? a : &bv;
  uint32_t n = la >= lb ? la : lb, m = la >= lb ? lb : la;
  SerH r = make_string(VAL_BIN(longer), n);
  uint8_t* d = STR_HEAD(r);
  const uint8_t* pa = VAL_BIN(a);
  const uint8_t* pb = VAL_BIN(&bv);
  for (uint32_t i = 0; i < m; i++) {
    switch (action) {
      case A_AND: d[i] = pa[i] & pb[i]; break;
      case A_OR: d[i] = pa[i] | pb[i]; break;
      default: d[i] = pa[i] ^ pb[i]; break;
    }
  }
  set_series(RESULT_CELL, a->type, r);
  return RESULT_CELL;
}

// Copies the remainder and flips every bit of each byte; the original series is not touched.
static Cell* complement_string(Cell* v) {
  uint32_t n = count_remaining_units(v);
  SerH r = make_string(VAL_BIN(v), n);
  uint8_t* d = STR_HEAD(r);
  for (uint32_t i = 0; i < n; i++) d[i] = (uint8_t)~d[i];
  set_series(RESULT_CELL, v->type, r);
  return RESULT_CELL;
}

// ---- comparisons -----------------------------------------------------------------------

static Cell* compare_action(Cell* args, int action) {
  Cell* a = &args[ACT_VALUE];
  Cell* b = &args[ACT_ARG];
  // Values of different types go to mismatched_comparison without looking at their contents.
  if (a->type != b->type) return mismatched_comparison(action, a, b);
  // same? asks only whether both are the same series at the same index, whatever the contents.
  if (action == A_SAMEQ)
    return result_logic(VAL_SERIES(a) == VAL_SERIES(b) && VAL_INDEX(a) == VAL_INDEX(b));
  if (VAL_INDEX(b) > VAL_TAIL(b)) raise_error_arg(ERR_PAST_END, b);
  // Only the strict variants compare case-sensitively.
  bool cs = action == A_STRICT_EQUALQ || action == A_STRICT_NOT_EQUALQ;
  return comparison_result(action, compare_cells(a, b, cs), a, b);
}

// ---- random ----------------------------------------------------------------------------

static Cell* random_action(Cell* args) {
  Cell* v = &args[ARG_random::value];
  bool secure = ref_on(args, RANDOM_SECURE);
  uint32_t index = clamped_index(v);
  uint32_t n = count_remaining_units(v);
  // With /only, picks one element of the remainder at index plus a random offset below n. An empty
  // remainder answers none.
  if (ref_on(args, RANDOM_ONLY)) {
    if (n == 0) return NONE_CELL;
    return element_at(v, index + next_random(secure) % n);
  }
  // An empty remainder comes back as the same value, with no copy.
  if (n == 0) return v;
  SerH s = VAL_SERIES(v);
  SerH r;
  uint8_t type;
  // Block kinds shuffle into a plain block; string kinds keep their type.
  if (is_any_block(v->type)) {
    r = copy_block_part(s, index, n, false);
    type = T_BLOCK;
  } else {
    r = make_string(STR_HEAD(s) + index, n);
    type = v->type;
  }
  set_series(RESULT_CELL, type, r);
  if (type == T_BLOCK) {
    // Each slot i swaps with a slot j drawn from i up to n-1, so every element can end up anywhere
    // and no element is lost.
    for (uint32_t i = 0; i < n; i++) {
      uint32_t j = i + next_random(secure) % (n - i);
      Cell t = *BLK_AT(r, i); *BLK_AT(r, i) = *BLK_AT(r, j); *BLK_AT(r, j) = t;
    }
  } else {
    uint8_t* d = STR_HEAD(r);
    for (uint32_t i = 0; i < n; i++) {
      uint32_t j = i + next_random(secure) % (n - i);
      uint8_t t = d[i]; d[i] = d[j]; d[j] = t;
    }
  }
  return RESULT_CELL;
}

// ---- path ----------------------------------------------------------------------------------

static bool numeric_selector(const Cell* c) {
  return c->type == T_INTEGER || c->type == T_DECIMAL || c->type == T_LOGIC;
}

// The symbols for user and host are looked up on first use and cached in the statics.
static Cell* email_path(Cell* v, const Cell* sel, const Cell* newval) {
  static Sym user_sym = 0, host_sym = 0;
  bool is_user;
  if (is_word_kind(sel->type) && VAL_CANON(sel) == canon_sym(&user_sym, "user")) is_user = true;
  else if (is_word_kind(sel->type) && VAL_CANON(sel) == canon_sym(&host_sym, "host")) is_user = false;
  else raise_error_arg(ERR_INVALID_PATH, sel);
  SerH s = VAL_SERIES(v);
  uint32_t index = clamped_index(v), tail = SER_TAIL(s);
  const uint8_t* p = STR_HEAD(s);
  uint32_t at = index;
  while (at < tail && p[at] != '@') at++;
  bool has_at = at < tail;
  uint32_t b = is_user ? index : (has_at ? at + 1 : tail);
  uint32_t e = is_user ? at : tail;
  // A get answers a new email holding only the chosen part; the series is left as it was.
  if (newval->type == T_UNSET || newval->type == T_END) {
    SerH r = make_string(p + b, e - b);
    set_series(RESULT_CELL, T_EMAIL, r);
    return RESULT_CELL;
  }
  SaveMark mark;
  // The new text is built apart from the email and passed to save_series under the scope's
  // SaveMark before any molding.
  SerH text = make_string(nullptr, 16);
  save_series(text);
  if (newval->type != T_NONE) {
    // Strings other than tag and binary go in as raw bytes; every other value is molded. None
    // leaves the text empty, which erases the part.
    if (is_any_string(newval->type) && newval->type != T_TAG && newval->type != T_BINARY)
      append_series(text, VAL_BIN(newval), count_remaining_units(newval));
    else
      mold_value(text, newval, MOLD_FORM);
  }
  // Setting a host on an email without an '@' first appends one, then puts the host at the new
  // tail.
  if (!is_user && !has_at) {
    uint8_t c = '@';
    append_series(s, &c, 1);
    b = e = SER_TAIL(s);
  }
  uint32_t n = SER_TAIL(text);
  uint32_t old = e - b;
  if (n > old) expand_series(s, e, n - old);
  else if (n < old) remove_series(s, b + n, old - n);
  if (n) memcpy(STR_HEAD(s) + b, STR_HEAD(text), n);
  return v;
}

// Answers a new value of the same type; the original file or url is not changed.
static Cell* file_path(Cell* v, const Cell* sel) {
  uint32_t n = count_remaining_units(v);
  SerH r = make_string(VAL_BIN(v), n);
  SaveMark mark;
  save_series(r);
  // A slash goes between the two parts only when the remainder does not already end in one, and a
  // leading slash of the molded selector is dropped. So %dir with x and %dir/ with "/x" both give
  // dir/x.
  if (n == 0 || STR_HEAD(r)[n - 1] != '/') { uint8_t c = '/'; append_series(r, &c, 1); }
  SerH text = make_string(nullptr, 16);
  save_series(text);
  mold_value(text, sel, MOLD_FORM);
  uint32_t tl = SER_TAIL(text);
  const uint8_t* t = STR_HEAD(text);
  if (tl && t[0] == '/') { t++; tl--; }
  if (tl) append_series(r, t, tl);
  set_series(RESULT_CELL, v->type, r);
  return RESULT_CELL;
}

static Cell* path_action(Cell* args) {
  Cell* v = &args[ARG_path::value];
  const Cell* sel = &args[ARG_path::selector];
  const Cell* newval = &args[ACT_PATH_STORE];
  // A get passes unset (or no third cell at all: the frame's end cell).
  bool setting = newval->type != T_UNSET && newval->type != T_END;
  if (is_any_string(v->type)) {
    if (v->type == T_EMAIL) return email_path(v, sel, newval);
    if (v->type == T_FILE || v->type == T_URL) return file_path(v, sel);
    // String kinds other than email, file and url accept only integer, decimal or logic selectors.
    if (!numeric_selector(sel)) raise_error_arg(ERR_INVALID_PATH, sel);
  }
  if (numeric_selector(sel)) {
    if (setting) return poke_at(v, sel, newval);
    int64_t p = series_pick_position(v, sel);
    return p < 0 ? NONE_CELL : element_at(v, (uint32_t)p);
  }
  uint32_t index = clamped_index(v), tail = VAL_TAIL(v);
  // For a non-numeric selector, the selector is searched for in the remainder and the path answers
  // the cell after the match. It raises unless that next cell lies before the tail.
  uint32_t at = find_in_block(v, index, tail - index, sel, 1, false, false, 1);
  if (at + 1 >= tail) raise_error_arg(ERR_INVALID_PATH, sel);
  Cell* slot = BLK_AT(VAL_SERIES(v), at + 1);
  if (setting) {
    // block_changed is called before the slot is overwritten.
    block_changed(VAL_SERIES(v));
    *slot = *newval;
    return (Cell*)newval;
  }
  return slot;
}

// ---- make and to -------------------------------------------------------------------------

struct JoinRule { uint8_t type; uint8_t least; const char* first; const char* later; };
static const JoinRule join_rules[] = {
    {T_EMAIL, 2, "@", "."},
    {T_FILE, 1, "/", "/"},
    {T_URL, 2, "://", "/"},
    {T_ISSUE, 1, "", ""},
};

static SerH join_block(int t, const Cell* spec) {
  SerH b = VAL_SERIES(spec);
  uint32_t index = VAL_INDEX(spec), n = count_remaining_units(spec);
  // When the block is empty, the spec itself is named in the error.
  const Cell* first = n ? BLK_AT(b, index) : spec;
  const JoinRule* rule = nullptr;
  // If several rules matched, the last one would win; the table has one row per type.
  for (const JoinRule& r : join_rules)
    if (r.type == t) rule = &r;
  if (!rule || n < rule->least) raise_error_arg(ERR_INVALID_ARG, first);
  SerH out = make_string(nullptr, 32);
  SaveMark mark;
  save_series(out);
  for (uint32_t i = 0; i < n; i++) {
    const Cell* c = BLK_AT(b, index + i);
    if (i > 0) {
      const char* sep = i == 1 ? rule->first : rule->later;
      uint32_t tl = SER_TAIL(out);
      // For file, a separator is skipped when the text already ends with a slash.
      if (!(t == T_FILE && tl && STR_HEAD(out)[tl - 1] == '/')) append_text(out, sep);
    }
    // Words add their symbol's name and strings add their remaining bytes; any other part raises.
    if (is_word_kind(c->type)) append_text(out, symbol_name(VAL_SYM(c)));
    else if (is_any_string(c->type)) {
      uint32_t cn = count_remaining_units(c);
      if (cn) append_series(out, VAL_BIN(c), cn);
    } else {
      raise_error_arg(ERR_INVALID_ARG, c);
    }
  }
  return out;
}

static Cell* make_to_action(Cell* args, int action) {
  const Cell* target = &args[ACT_VALUE];
  Cell* spec = &args[ACT_ARG];
  int t = make_target_type(target);
  // A list target is built as a block. A hash target gets its series built like a block's, and the
  // result is typed as a block through rt.
  if (t == T_LIST) t = T_BLOCK;
  bool t_block = is_any_block(t);
  bool t_string = is_any_string(t);
  int st = spec->type;
  if (is_any_string(st) || is_plain_block(st) || st == T_HASH) {
    // Unlike other actions, make and to store the clamped index in the spec.
    if (VAL_INDEX(spec) > VAL_TAIL(spec)) spec->w2 = VAL_TAIL(spec);
  }
  SerH r = 0;
  int rt = t == T_HASH ? T_BLOCK : t;

  if (st == T_LIST && t_block) {
    r = VAL_SERIES(list_to_block(spec));
  } else if (t == st || (t_block && is_any_block(st))) {
    uint32_t n = count_remaining_units(spec);
    if (t_block) {
      if (t == T_PATH) {
        // A path needs at least one element, and its first element's type must lie in the range
        // from T_SYMBOL to T_REFINEMENT.
        const Cell* first = n ? VAL_BLK(spec) : spec;
        if (!n || !(first->type >= T_SYMBOL && first->type <= T_REFINEMENT))
          raise_error_arg(ERR_INVALID_ARG, first);
      }
      // An empty block spec gets a fresh empty block instead of a part copy.
      r = n ? copy_block_part(VAL_SERIES(spec), VAL_INDEX(spec), n, false) : make_block(nullptr, 0);
    } else {
      r = make_string(VAL_BIN(spec), n);
    }
  } else if (t == T_BINARY && st == T_BITSET) {
    r = make_string(VAL_BIN(spec), count_remaining_units(spec));
  } else if (t == T_BINARY && st == T_TUPLE) {
    uint8_t bytes[12];
    // The tuple's first payload byte is taken as a count, capped at 10, of the bytes that follow
    // it.
    memcpy(bytes, &spec->w1, 12);
    uint32_t len = bytes[0] > 10 ? 10 : bytes[0];
    r = make_string(bytes + 1, len);
  } else if (t == T_BINARY && st == T_IMAGE) {
    uint32_t n = count_remaining_units(spec);
    // Each image unit is 4 bytes, so the offset and the length are both scaled by 4.
    r = make_string(STR_HEAD(VAL_SERIES(spec)) + (size_t)VAL_INDEX(spec) * 4, n * 4);
  } else if (t_string && st == T_WORD) {
    r = make_string_c(symbol_name(VAL_SYM(spec)));
  } else if (is_any_string(st)) {
    uint32_t n = count_remaining_units(spec);
    // A string converted to a block kind is scanned as source; to another string kind its bytes
    // are copied.
    if (t_block) r = scan_source(VAL_BIN(spec), n);
    else r = make_string(VAL_BIN(spec), n);
  } else if (t == T_STRING && st == T_CHAR) {
    uint8_t c = VAL_CHAR(spec);
    r = make_string(&c, 1);
  } else if (is_any_block(st) && t_string) {
    SerH b = VAL_SERIES(spec);
    uint32_t index = VAL_INDEX(spec), n = count_remaining_units(spec);
    if (t == T_STRING || t == T_BINARY) {
      r = make_string(nullptr, n * 4);
      SaveMark mark;
      save_series(r);
      for (uint32_t i = 0; i < n; i++) {
        const Cell* c = BLK_AT(b, index + i);
        if (t == T_BINARY) {
          if (c->type != T_INTEGER) raise_error_arg(ERR_INVALID_ARG, c);
          // Only the low byte of each integer is kept, so 256 gives 0 and -1 gives 255.
          uint8_t byte = (uint8_t)VAL_INT(c);
          append_series(r, &byte, 1);
        } else {
          // A string is made by molding each element in turn, with nothing between them.
          mold_value(r, c, MOLD_FORM);
        }
      }
    } else {
      r = join_block(t, spec);
    }
  } else if (action == A_MAKE) {
    int64_t size;
    if (st == T_INTEGER) size = VAL_INT(spec);
    else if (st == T_DECIMAL) {
      double d = get_double(spec);
      // A decimal above 2147483647 is capped there. A decimal below -2147483648 becomes -1, which
      // the next step then turns into 1.
      size = d > 2147483647.0 ? 2147483647 : d < -2147483648.0 ? -1 : (int64_t)d;
    } else if (st == T_NONE) size = 1;
    else raise_error_arg(ERR_INVALID_ARG, spec);
    // Sizes below 0 become 1, and so does none. A size above the limit raises no-memory before
    // anything is allocated.
    if (size < 0) size = 1;
    if ((uint64_t)size > ((1u << 29) - 2)) raise_error(ERR_NO_MEMORY);
    r = t_block ? make_block(nullptr, (uint32_t)size) : make_string(nullptr, (uint32_t)size);
  } else if (t_string) {
    // Any other value made into a string kind is its molded form.
    r = make_string(nullptr, 16);
    SaveMark mark;
    save_series(r);
    mold_value(r, spec, MOLD_FORM);
  } else {
    // Any other value made into a block kind becomes a block holding that one value.
    r = make_block(spec, 1);
  }
  set_series(RESULT_CELL, (uint8_t)rt, r);
  return RESULT_CELL;
}

// ---- copy, remove, clear, sort ---------------------------------------------------------------

static Cell* copy_action(Cell* args) {
  Cell* v = &args[ARG_copy::value];
  v->w2 = clamped_index(v);   // the copy is new: clamping the frame's value is invisible
  uint32_t count = ref_on(args, COPY_PART) ? resolve_part_count(v, args + COPY_RANGE)
                                           : count_remaining_units(v);
  // The index is read again because a negative /part may have moved it back.
  uint32_t index = clamped_index(v);
  SerH s = VAL_SERIES(v);
  SerH r;
  // A hash copies out as a plain block.
  uint8_t type = v->type == T_HASH ? (uint8_t)T_BLOCK : v->type;
  if (is_any_block(v->type)) {
    // /deep copies nested series only for block and hash; other block kinds always copy shallow.
    bool deep = ref_on(args, COPY_DEEP) && (v->type == T_BLOCK || v->type == T_HASH);
    r = count ? copy_block_part(s, index, count, deep) : make_block(nullptr, 0);
  } else {
    r = make_string(STR_HEAD(s) + index, count);
  }
  set_series(RESULT_CELL, type, r);
  return RESULT_CELL;
}

static Cell* sort_action(Cell* args) {
  Cell* v = &args[ARG_sort::series];
  uint32_t index = clamped_index(v);
  uint32_t count = count_remaining_units(v);
  if (ref_on(args, SORT_PART)) {
    const Cell* len = args + SORT_LENGTH;
    int64_t n;
    // The /part length is an integer, a decimal truncated toward zero, or a position in the same
    // series, giving its distance from the index. For example, index 2 with the length at position
    // 5 gives 3.
    if (len->type == T_INTEGER) n = VAL_INT(len);
    else if (len->type == T_DECIMAL) n = (int64_t)get_double(len);
    else if (is_series_type(len->type) && VAL_SERIES(len) == VAL_SERIES(v))
      n = (int64_t)VAL_INDEX(len) - (int64_t)index;
    else raise_error_arg(ERR_INVALID_ARG, len);
    // A negative length raises invalid-argument, and a length beyond the remainder raises
    // past-end.
    if (n < 0) raise_error_arg(ERR_INVALID_ARG, len);
    if ((uint64_t)n > count) raise_error_arg(ERR_PAST_END, len);
    count = (uint32_t)n;
  }
  // Fewer than two elements need no sort. A cell answered by sort_series is passed straight up
  // instead of the series.
  if (count > 1) {
    if (Cell* thrown = sort_series(args, v, index, count)) return thrown;
  }
  return v;
}

// ---- the handler ---------------------------------------------------------------------------

// The actions other than the position moves.
[[gnu::noinline]] static Cell* other_series_action(Cell* args, int action) {
  Cell* v = &args[ACT_VALUE];
  bool block = is_any_block(v->type);
  switch (action) {
    case A_AND: case A_OR: case A_XOR:
      // and, or, xor, complement and trim work only on string kinds and raise for block kinds.
      if (block) raise_cannot_use(v->type, action);
      return bitwise_strings(action, v, &args[ACT_ARG]);
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ: case A_NOT_EQUALQ:
    case A_STRICT_NOT_EQUALQ: case A_GREATERQ: case A_LESSERQ: case A_GREATER_OR_EQUALQ:
    case A_LESSER_OR_EQUALQ: case A_MINIMUM: case A_MAXIMUM:
      return compare_action(args, action);
    case A_COMPLEMENT:
      if (block) raise_cannot_use(v->type, action);
      return complement_string(v);
    case A_RANDOM:
      return random_action(args);

    case A_PATH:
      return path_action(args);
    case A_INSERT: case A_FIND: case A_SELECT: case A_CHANGE:
      return series_find_insert(args, action);
    case A_MAKE: case A_TO:
      return make_to_action(args, action);
    case A_COPY:
      return copy_action(args);
    case A_REMOVE: {
      // A remove past the tail answers the value unchanged. Without /part it removes one element,
      // and at the tail it removes nothing.
      if (VAL_INDEX(v) > VAL_TAIL(v)) return v;
      uint32_t count = ref_on(args, REMOVE_PART) ? resolve_part_count(v, args + REMOVE_RANGE) : 1;
      if (VAL_INDEX(v) < VAL_TAIL(v) && count) remove_series(VAL_SERIES(v), VAL_INDEX(v), count);
      return v;
    }
    case A_POKE:
      return poke_at(v, &args[ARG_poke::index], &args[ARG_poke::data]);
    case A_CLEAR: {
      SerH s = VAL_SERIES(v);
      uint32_t i = VAL_INDEX(v);
      // clear removes from the stored index to the tail; from an index at or past the tail it
      // removes nothing.
      if (i < SER_TAIL(s)) remove_series(s, i, SER_TAIL(s) - i);
      return v;
    }
    case A_TRIM:
      if (block) raise_cannot_use(v->type, action);
      return trim_string(args);
    case A_SORT:
      return sort_action(args);
    default:
      raise_cannot_use(v->type, action);
  }
}

// head, tail and the other position moves, apart from the rest so that
// each runs with only the register saves it needs.
[[gnu::noinline]] static Cell* position_action(Cell* args, int action) {
  Cell* v = &args[ACT_VALUE];
  // head and tail, the moves most library functions make, before the
  // general position step.
  if (action == A_HEAD) {
    // head and tail store the index directly; tail stores the series' current tail.
    v->w2 = 0;
    return v;
  }
  if (action == A_TAIL) {
    v->w2 = VAL_TAIL(v);
    return v;
  }
  PositionStep step = position_step(action, position_span(VAL_INDEX(v), VAL_TAIL(v)), &args[ACT_ARG]);
  switch (step.what) {
    // A move stores the new index in the frame's value, which is then returned.
    case POS_MOVE: v->w2 = step.at; return v;
    case POS_ANSWER: return step.answer;
    case POS_ELEMENT: return element_at(v, step.at);
    case POS_NONE: return NONE_CELL;
    case POS_PAST_END: raise_error_arg(ERR_PAST_END, v);
    // position_step did not treat the action as a position move, so it is handled like the other
    // actions.
    case POS_NOT_POSITION: break;
  }
  return other_series_action(args, action);
}

Cell* handle_series_action(Cell* args, int action) {
  return is_position_action(action) ? position_action(args, action) : other_series_action(args, action);
}

Cell* T_String(Cell* args, int action) {
  // insert_plain returns null when it does not handle the insert, and the general handler then
  // runs.
  if (action == A_INSERT)
    if (Cell* r = insert_plain<PLAIN_STRING>(args)) return r;
  // length?, which tokenizers take of every piece they copy, before the
  // general position step.
  if (action == A_LENGTHQ) {
    const Cell* v = &args[ACT_VALUE];
    uint32_t i = VAL_INDEX(v), t = VAL_TAIL(v);
    // Counts from the stored index without clamping it: index 7 with tail 5 gives 0.
    return result_int((int32_t)(i < t ? t - i : 0));
  }
  return handle_series_action(args, action);
}
Cell* T_Block(Cell* args, int action) {
  if (action == A_INSERT)
    if (Cell* r = insert_plain<PLAIN_BLOCK>(args)) return r;
  return handle_series_action(args, action);
}

// ---- rows of the string and block kinds -------------------------------------------

static int compare_string_cells(const Cell* a, const Cell* b, bool case_sensitive) {
  // Binaries compare byte by byte, with the case flag ignored.
  if (a->type == T_BINARY) return compare_binaries(a, b, false);
  return compare_strings(a, b, case_sensitive);
}

bool construct_series(Cell* result, int type, const Cell* data, const Cell* index) {
  // The data must be a string kind for a string type, or a plain block for a block type. Otherwise
  // the result is left unwritten, though true is still returned.
  if (is_any_string(type) ? !is_any_string(data->type) : data->type != T_BLOCK) return true;
  *result = *data;
  result->type = (uint8_t)type;
  result->lflags = 0;
  if (index->type == T_INTEGER) {
    // The index is 1-based and clamped to the data's length: 3 stores 2, 0 or below stores 0, and
    // anything past the length stores the length.
    int64_t i = (int64_t)VAL_INT(index) - 1;
    uint32_t len = SER_TAIL(VAL_SERIES(data));
    result->w2 = (uint32_t)(i < 0 ? 0 : i > len ? len : i);
  }
  return true;
}

// The string and block rows both use construct_series; only the string row gives a hash function.
extern const TypeRow string_row = {.actions = T_String,
                                   .mark = mark_bytes_cell,
                                   .compare = compare_string_cells,
                                   .hash = hash_text_cell,
                                   .mold = mold_string_cell,
                                   .construct = construct_series};
extern const TypeRow block_row = {.actions = T_Block,
                                  .mark = mark_block_cell,
                                  .compare = compare_blocks,
                                  .mold = mold_block_cell,
                                  .construct = construct_series};
