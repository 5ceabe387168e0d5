// find, select, insert and change on the string kinds and the block kinds,
// with the searches they use: plain text, wildcard text and block records.
//
// The value argument is first turned into units of the series (cells for a
// block, bytes for a string: raw bytes of a string kind, formed text of any
// other value).  A value that is the series itself is copied first, so
// inserting a series into itself inserts its old contents.  Short values
// (one cell, one char, a string) need no temporary series; formed values
// use one, kept on the save stack.
#include "series_frame.h"
#include "series.h"
#include "compare.h"
#include "hash.h"

#include "kernel/mold.h"

#include <charconv>
#include <emmintrin.h>

using namespace series_frame;

static inline uint8_t fold(uint8_t c, bool case_sensitive) {
  return case_sensitive ? c : upper_case_table[c];
}

// ---- plain text search ---------------------------------------------------------

static bool text_at(const uint8_t* t, const uint8_t* pat, uint32_t n, bool cs) {
  if (cs) return memcmp(t, pat, n) == 0;
  for (uint32_t i = 0; i < n; i++)
    if (upper_case_table[t[i]] != upper_case_table[pat[i]]) return false;
  return true;
}

// The bytes a search's first byte matches: itself, or (ignoring case) every
// byte of the same upper-case form.  Up to two are looked for sixteen bytes
// at a time; more fall back to a byte-by-byte scan.
static uint32_t first_byte_forms(uint8_t b, bool cs, uint8_t forms[2]) {
  if (cs) { forms[0] = forms[1] = b; return 1; }
  uint32_t k = 0;
  uint8_t up = upper_case_table[b];
  for (uint32_t c = 0; c < 256; c++) {
    if (upper_case_table[c] != up) continue;
    if (k == 2) return 3;
    forms[k++] = (uint8_t)c;
  }
  if (k == 1) forms[1] = forms[0];
  return k;
}

// The bytes of the sixteen at t that are either form, as a vector.
static inline __m128i first_byte_hits(const uint8_t* t, __m128i f0, __m128i f1) {
  __m128i x = _mm_loadu_si128((const __m128i*)(const void*)t);
  return _mm_or_si128(_mm_cmpeq_epi8(x, f0), _mm_cmpeq_epi8(x, f1));
}

// The candidates among the bits of m (byte k of the text from p at bit k):
// the first whose whole pattern matches, else -1.
static inline int64_t first_match(uint64_t m, const uint8_t* text, uint64_t p, const uint8_t* pat, uint32_t n,
                                  bool cs) {
  for (; m; m &= m - 1) {
    uint64_t q = p + (uint32_t)__builtin_ctzll(m);
    if (text_at(text + q, pat, n, cs)) return (int64_t)q;
  }
  return -1;
}

// Forward search with a step of one: candidates are found by their first
// byte, sixty-four at a time (a run without one passed by one test), then
// sixteen; each is then compared in full.
static uint32_t scan_forward(const uint8_t* text, uint32_t start, uint32_t last,
                             const uint8_t* pat, uint32_t n, bool cs, uint32_t none) {
  uint8_t forms[2];
  uint64_t p = start;
  if (last - start >= 32 && first_byte_forms(pat[0], cs, forms) <= 2) {
    const __m128i f0 = _mm_set1_epi8((char)forms[0]), f1 = _mm_set1_epi8((char)forms[1]);
    const uint64_t end = (uint64_t)last + 1;
    for (; p + 64 <= end; p += 64) {
      __m128i h0 = first_byte_hits(text + p, f0, f1), h1 = first_byte_hits(text + p + 16, f0, f1);
      __m128i h2 = first_byte_hits(text + p + 32, f0, f1), h3 = first_byte_hits(text + p + 48, f0, f1);
      if (!_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3)))) continue;
      uint64_t m = (uint64_t)(uint32_t)_mm_movemask_epi8(h0) | (uint64_t)(uint32_t)_mm_movemask_epi8(h1) << 16 |
                   (uint64_t)(uint32_t)_mm_movemask_epi8(h2) << 32 | (uint64_t)(uint32_t)_mm_movemask_epi8(h3) << 48;
      if (int64_t q = first_match(m, text, p, pat, n, cs); q >= 0) return (uint32_t)q;
    }
    for (; p + 16 <= end; p += 16) {
      uint32_t m = (uint32_t)_mm_movemask_epi8(first_byte_hits(text + p, f0, f1));
      if (int64_t q = first_match(m, text, p, pat, n, cs); q >= 0) return (uint32_t)q;
    }
  }
  uint8_t first = upper_case_table[pat[0]];
  for (; p <= last; p++) {
    if (upper_case_table[text[p]] != first) continue;
    if (text_at(text + p, pat, n, cs)) return (uint32_t)p;
  }
  return none;
}

uint32_t find_text(const Cell* series, uint32_t len, const uint8_t* pat, uint32_t n,
                   bool case_sensitive, bool backward, uint32_t skip) {
  uint32_t start = VAL_INDEX(series);
  uint32_t none = start + len;
  if (n == 0 || n > len) return none;
  if (skip < 1) skip = 1;
  const uint8_t* text = STR_HEAD(VAL_SERIES(series));
  uint32_t last = start + len - n;   // last candidate position
  uint8_t first = upper_case_table[pat[0]];
  if (!backward && skip == 1) return scan_forward(text, start, last, pat, n, case_sensitive, none);
  if (!backward) {
    for (uint64_t p = start; p <= last; p += skip) {
      if (upper_case_table[text[p]] != first) continue;
      if (text_at(text + p, pat, n, case_sensitive)) return (uint32_t)p;
    }
  } else {
    uint32_t p = start + ((last - start) / skip) * skip;
    for (;;) {
      if (upper_case_table[text[p]] == first && text_at(text + p, pat, n, case_sensitive)) return p;
      if (p < start + skip) break;
      p -= skip;
    }
  }
  return none;
}

// ---- wildcard text search ---------------------------------------------------------
//
// At a candidate the pattern's prefix up to its first run wildcard must
// match exactly there (the one-byte wildcard taking any byte).  The rest is
// segments separated by run wildcards; the match reaches as far right as
// the pattern allows: the segments before the last are placed leftmost
// (which is always possible when any placement is), and the last segment at
// the rightmost position after them.  A pattern ending in a run wildcard
// matches up to the end of the range.

struct Wild {
  const uint8_t* pat;
  uint32_t n;
  uint8_t one, run;
  bool cs;
  // The pattern's shape: the prefix [0, prefix_end) before the first run
  // wildcard; the last segment [last_b, last_e) after the last one (empty
  // when the pattern ends in run wildcards: open_end).
  uint32_t prefix_end, last_b, last_e;
  bool open_end;
  // Rightmost start of the last segment in the range, found once per
  // search: -2 not yet looked for, -1 nowhere.
  int64_t last_at = -2;
};

static bool seg_at(const Wild& w, const uint8_t* t, uint32_t pb, uint32_t pe) {
  for (uint32_t i = pb; i < pe; i++, t++) {
    uint8_t c = w.pat[i];
    if (c == w.one) continue;
    if (fold(c, w.cs) != fold(*t, w.cs)) return false;
  }
  return true;
}

static void shape_of(Wild& w) {
  uint32_t i = 0;
  while (i < w.n && w.pat[i] != w.run) i++;
  w.prefix_end = i;
  uint32_t pe = w.n;
  w.open_end = false;
  while (pe > i && w.pat[pe - 1] == w.run) { pe--; w.open_end = true; }
  uint32_t ls = pe;
  while (ls > i && w.pat[ls - 1] != w.run) ls--;
  w.last_b = ls;
  w.last_e = pe;
}

enum { WILD_NO_START = -1, WILD_NO_REST = -2 };

// Matches the pattern at text position c within [start, e): the end of the
// match, WILD_NO_START when the prefix does not match at c, or WILD_NO_REST
// when the prefix matched but the rest of the pattern cannot follow it.
static int64_t wild_match_at(Wild& w, const uint8_t* text, uint32_t start, uint32_t c, uint32_t e) {
  uint32_t p = c;
  for (uint32_t i = 0; i < w.prefix_end; i++, p++) {
    if (p >= e) return WILD_NO_START;   // text ran out before the pattern did
    if (w.pat[i] != w.one && fold(w.pat[i], w.cs) != fold(text[p], w.cs)) return WILD_NO_START;
  }
  if (w.prefix_end == w.n) return p;
  if (w.last_e <= w.prefix_end) return e;   // nothing but run wildcards left
  // Middle segments go leftmost, in order.
  uint32_t pos = p;
  for (uint32_t q = w.prefix_end; q < w.last_b;) {
    while (q < w.last_b && w.pat[q] == w.run) q++;
    if (q >= w.last_b) break;
    uint32_t se = q;
    while (se < w.last_b && w.pat[se] != w.run) se++;
    uint32_t sl = se - q;
    bool found = false;
    for (uint32_t t = pos; (uint64_t)t + sl <= e; t++) {
      if (seg_at(w, text + t, q, se)) { pos = t + sl; found = true; break; }
    }
    if (!found) return WILD_NO_REST;
    q = se;
  }
  // The last segment goes rightmost: its rightmost place in the whole range
  // serves every candidate, as long as it lies after the middle ones.
  uint32_t ll = w.last_e - w.last_b;
  if (w.last_at == -2) {
    w.last_at = -1;
    if ((uint64_t)start + ll <= e) {
      for (uint32_t t = e - ll;; t--) {
        if (seg_at(w, text + t, w.last_b, w.last_e)) { w.last_at = t; break; }
        if (t == start) break;
      }
    }
  }
  if (w.last_at < (int64_t)pos) return WILD_NO_REST;
  return w.open_end ? e : w.last_at + ll;
}

bool find_wildcard(const Cell* series, uint32_t len, const uint8_t* pat, uint32_t* n,
                   bool case_sensitive, bool backward, uint32_t skip, const uint8_t wild[2],
                   uint32_t* at) {
  uint32_t start = VAL_INDEX(series);
  if (skip < 1) skip = 1;
  Wild w{pat, *n, wild[0], wild[1], case_sensitive, 0, 0, 0, false};
  shape_of(w);
  const uint8_t* text = STR_HEAD(VAL_SERIES(series));
  uint32_t e = start + len;
  if (!backward) {
    for (uint64_t c = start; c < e; c += skip) {
      int64_t end = wild_match_at(w, text, start, (uint32_t)c, e);
      if (end >= 0) { *n = (uint32_t)(end - (int64_t)c); *at = (uint32_t)c; return true; }
      // A later start leaves less room for the rest, so it cannot do better.
      if (end == WILD_NO_REST) break;
    }
  } else {
    // Every candidate is tried: an earlier start leaves more room for the
    // rest, so one failure says nothing about the next.
    uint64_t c = start + (uint64_t)(len / skip) * skip;
    for (;;) {
      int64_t end = wild_match_at(w, text, start, (uint32_t)c, e);
      if (end >= 0) { *n = (uint32_t)(end - (int64_t)c); *at = (uint32_t)c; return true; }
      if (c < (uint64_t)start + skip) break;
      c -= skip;
    }
  }
  return false;
}

// ---- block record search -------------------------------------------------------------

static bool type_matches_datatype(const Cell* pat, const Cell* cand) {
  int dt = (int)pat->w1;
  if (is_typeset(dt)) return cand->type >= pat->w2 && cand->type <= pat->w3;
  return cand->type == dt;
}

static bool record_at(const Cell* rec, const Cell* pat, uint32_t count, bool cs) {
  for (uint32_t k = 0; k < count; k++) {
    const Cell* p = pat + k;
    const Cell* c = rec + k;
    if (p->type == T_DATATYPE && type_matches_datatype(p, c)) continue;
    if (!same_kind(p->type, c->type)) return false;
    if (compare_cells(c, p, cs) != 0) return false;
  }
  return true;
}

static bool quick_filter(const Cell* p, const Cell* c) {
  if (p->type == T_DATATYPE) {
    if (c->type == T_DATATYPE && c->w1 == p->w1) return true;
    return type_matches_datatype(p, c);
  }
  return c->type == p->type;
}

uint32_t find_in_block(const Cell* series, uint32_t start, uint32_t len, const Cell* pat,
                       uint32_t count, bool case_sensitive, bool backward, uint32_t skip) {
  uint32_t none = start + len;
  if (count == 0 || count > len) return none;
  if (skip < 1) skip = 1;
  SerH s = VAL_SERIES(series);
  uint32_t last = start + len - count;
  if (!backward) {
    for (uint64_t p = start; p <= last; p += skip) {
      const Cell* c = BLK_AT(s, (uint32_t)p);
      if (quick_filter(pat, c) && record_at(c, pat, count, case_sensitive)) return (uint32_t)p;
    }
  } else {
    uint32_t p = start + ((last - start) / skip) * skip;
    for (;;) {
      const Cell* c = BLK_AT(s, p);
      if (quick_filter(pat, c) && record_at(c, pat, count, case_sensitive)) return p;
      if (p < start + skip) break;
      p -= skip;
    }
  }
  return none;
}

// ---- the value as units of the series ------------------------------------------------

namespace {
struct Units {
  const Cell* cells = nullptr;     // block series
  const uint8_t* bytes = nullptr;  // string series
  uint32_t n = 0;
  uint8_t local[24];               // storage for a char or an integer's digits
  SerH temp = 0;                   // temporary series holding the units, if any
};
}  // namespace

// Formed text of any value, appended to a byte series.
static void form_into(SerH out, const Cell* v, bool raw_strings) {
  int t = v->type;
  if (is_any_string(t) && (raw_strings || (t != T_TAG && t != T_BINARY))) {
    uint32_t n = count_remaining_units(v);
    if (n) append_series(out, VAL_BIN(v), n);
    return;
  }
  if (v->type == T_CHAR) {
    uint8_t b = VAL_CHAR(v);
    append_series(out, &b, 1);
    return;
  }
  mold_value(out, v, MOLD_FORM);
}

// Re-reads data pointers from u.temp or the value: call after anything
// that may allocate or move series.
static void refresh_units(Units& u, const Cell* value, bool block_series) {
  if (u.temp) {
    if (block_series) u.cells = BLK_HEAD(u.temp);
    else u.bytes = STR_HEAD(u.temp);
    return;
  }
  if (u.bytes == u.local) return;
  if (block_series) {
    if (u.cells != value) u.cells = VAL_BLK(value);
  } else {
    u.bytes = VAL_BIN(value);
  }
}

// value may have been repositioned by a negative /part already.
static void value_units(Units& u, const Cell* series, const Cell* value, bool only) {
  bool block_series = is_any_block(series->type);
  SerH self = VAL_SERIES(series);
  if (block_series) {
    if (value->type == T_LIST && !only) {
      Cell* b = list_to_block(value);
      u.temp = VAL_SERIES(b);
      save_series(u.temp);
      u.n = SER_TAIL(u.temp);
      u.cells = BLK_HEAD(u.temp);
    } else if (!is_any_block(value->type) || only) {
      u.cells = value;
      u.n = 1;
    } else {
      u.n = count_remaining_units(value);
      if (VAL_SERIES(value) == self && u.n) {
        u.temp = copy_block_part(self, VAL_INDEX(value), u.n, false);
        save_series(u.temp);
        u.cells = BLK_HEAD(u.temp);
      } else {
        u.cells = u.n ? VAL_BLK(value) : nullptr;
      }
    }
    return;
  }
  int t = value->type;
  if (t >= T_STRING && t <= T_URL) {
    u.n = count_remaining_units(value);
    if (VAL_SERIES(value) == self && u.n) {
      u.temp = make_string(VAL_BIN(value), u.n);
      save_series(u.temp);
      u.bytes = STR_HEAD(u.temp);
    } else {
      u.bytes = VAL_BIN(value);
    }
    return;
  }
  if (t == T_CHAR) {
    u.local[0] = VAL_CHAR(value);
    u.bytes = u.local;
    u.n = 1;
    return;
  }
  if (t == T_INTEGER) {
    // An integer's formed text is its plain digits: written here, with no
    // temporary series (joining a number to a text is common).
    auto r = std::to_chars((char*)u.local, (char*)u.local + sizeof u.local, VAL_INT(value));
    u.bytes = u.local;
    u.n = (uint32_t)((uint8_t*)r.ptr - u.local);
    return;
  }
  bool into_binary = series->type == T_BINARY;
  u.temp = make_string(nullptr, 16);
  save_series(u.temp);
  if (t == T_LIST) {
    Cell* b = list_to_block(value);
    Cell blk = *b;
    save_value(&blk);
    uint32_t tail = SER_TAIL(VAL_SERIES(&blk));
    for (uint32_t i = 0; i < tail; i++) form_into(u.temp, BLK_AT(VAL_SERIES(&blk), i), into_binary);
  } else if (is_any_block(t)) {
    SerH b = VAL_SERIES(value);
    for (uint32_t i = VAL_INDEX(value); i < SER_TAIL(b); i++) form_into(u.temp, BLK_AT(b, i), into_binary);
  } else {
    mold_value(u.temp, value, MOLD_FORM);
  }
  u.n = SER_TAIL(u.temp);
  u.bytes = STR_HEAD(u.temp);
}

// A bitset searched in a string: the first (or with /reverse the last
// before the index) byte whose bit is set.  Codes beyond the bitset's size
// are not in it.
static Cell* find_bitset(Cell* series, const Cell* bits, uint32_t len, bool reverse) {
  SerH bs = VAL_SERIES(bits);
  uint32_t nbits = SER_TAIL(bs) * 8;
  const uint8_t* set = STR_HEAD(bs);
  const uint8_t* text = STR_HEAD(VAL_SERIES(series));
  auto in_set = [&](uint8_t c) { return c < nbits && (set[c >> 3] & (1u << (c & 7))); };
  uint32_t index = VAL_INDEX(series);
  if (!reverse) {
    for (uint32_t i = index; i < index + len; i++)
      if (in_set(text[i])) { series->w2 = i; return series; }
  } else {
    for (uint32_t i = index; i > 0; i--)
      if (in_set(text[i - 1])) { series->w2 = i - 1; return series; }
  }
  return NONE_CELL;
}

// ---- find and select ----------------------------------------------------------------

uint32_t find_skip_size(const Cell* args) {
  if (!ref_on(args, FIND_SKIP)) return 1;
  const Cell* s = args + FIND_SIZE;
  int64_t k = s->type == T_INTEGER ? VAL_INT(s) : s->type == T_DECIMAL ? (int64_t)get_double(s) : 1;
  return k < 1 ? 1 : (uint32_t)(k > 0x7fffffff ? 0x7fffffff : k);
}

static Cell* find_select(Cell* args, int action, uint32_t L, const Units& u) {
  Cell* series = &args[ACT_VALUE];
  bool block_series = is_any_block(series->type);
  bool is_find = action == A_FIND;
  bool cs = ref_on(args, FIND_CASE);
  uint32_t skip = find_skip_size(args);
  bool last = is_find && ref_on(args, FIND_LAST);
  bool reverse = is_find && ref_on(args, FIND_REVERSE);
  bool match = is_find && ref_on(args, FIND_MATCH);
  bool tail_ref = is_find && ref_on(args, FIND_TAIL);
  bool wildcard = !block_series && (ref_on(args, FIND_ANY) || ref_on(args, FIND_WITH));
  if (u.n == 0) return NONE_CELL;

  uint32_t index = VAL_INDEX(series);
  uint32_t start = index, len = L;
  bool backward = last;
  if (reverse) { start = 0; len = index; backward = true; }
  // /match without /tail can only succeed at the index: search nowhere else.
  if (match && !tail_ref && !backward && !wildcard && len > u.n) len = u.n;

  uint32_t n = u.n;
  uint32_t at;
  Cell pos = *series;
  pos.w2 = start;
  if (wildcard) {
    uint8_t wild[2] = {'?', '*'};
    if (ref_on(args, FIND_WITH)) {
      const Cell* w = args + FIND_WILD;
      if (is_any_string(w->type)) {
        uint32_t wl = count_remaining_units(w);
        if (wl > 0) wild[0] = VAL_BIN(w)[0];
        if (wl > 1) wild[1] = VAL_BIN(w)[1];
      } else if (w->type == T_CHAR) {
        wild[0] = VAL_CHAR(w);
      }
    }
    if (!find_wildcard(&pos, len, u.bytes, &n, cs, backward, skip, wild, &at)) return NONE_CELL;
  } else if (series->type == T_HASH) {
    at = hash_find_value(&pos, start, len, u.cells, u.n, cs, backward, skip);
  } else if (block_series) {
    at = find_in_block(&pos, start, len, u.cells, u.n, cs, backward, skip);
  } else {
    at = find_text(&pos, len, u.bytes, u.n, cs, backward, skip);
  }
  if (!wildcard && at >= start + len) return NONE_CELL;

  uint32_t tail = VAL_TAIL(series);
  if (action == A_SELECT) {
    uint64_t p = (uint64_t)at + n;
    SerH s = VAL_SERIES(series);
    if (skip <= 1) {
      if (p >= tail) return NONE_CELL;
      if (block_series) return BLK_AT(s, (uint32_t)p);
      set_char(CHAR_CELL, STR_HEAD(s)[p]);
      return CHAR_CELL;
    }
    uint32_t k = skip - 1;
    if (p + k > tail) return NONE_CELL;
    if (block_series) {
      SerH b = k ? copy_block_part(s, (uint32_t)p, k, false) : make_block(nullptr, 0);
      set_series(RESULT_CELL, T_BLOCK, b);
      if (series->type == T_HASH) block_to_hash(RESULT_CELL);
    } else {
      SerH b = make_string(STR_HEAD(s) + p, k);
      set_series(RESULT_CELL, T_STRING, b);
    }
    return RESULT_CELL;
  }

  if (match && !tail_ref) {
    if (at != index) return NONE_CELL;
    series->w2 = at + n;
  } else if (match && tail_ref) {
    if ((uint64_t)at + n != tail) return NONE_CELL;
    series->w2 = at;
  } else if (tail_ref) {
    series->w2 = at + n;
  } else {
    series->w2 = at;
  }
  return series;
}

// ---- insert and change ------------------------------------------------------------------

uint32_t insert_dup_count(const Cell* args) {
  if (!ref_on(args, INS_DUP)) return 1;
  const Cell* c = args + INS_COUNT;
  int64_t d;
  if (c->type == T_INTEGER) d = VAL_INT(c);
  else if (c->type == T_DECIMAL) {
    double x = get_double(c);
    d = x >= 2147483647.0 ? 2147483647 : x <= 0 ? 0 : (int64_t)x;
  } else {
    raise_error_arg(ERR_INVALID_ARG, c);
  }
  return d < 0 ? 0 : (uint32_t)d;
}

// Series data is addressed by 32-bit unit counts and byte sizes; a growth
// that would pass that is refused as out of memory rather than wrapped.
static const uint64_t SERIES_UNIT_CAP = (1u << 29) - 1;

static Cell* insert_change(Cell* args, int action, uint32_t L, bool part_limits_series, Units& u) {
  Cell* series = &args[ACT_VALUE];
  SerH s = VAL_SERIES(series);
  bool block_series = is_any_block(series->type);
  uint32_t width = SER_WIDTH(s);
  uint32_t d = insert_dup_count(args);
  uint64_t N = (uint64_t)d * u.n;
  uint64_t tail = SER_TAIL(s);
  uint32_t index = VAL_INDEX(series);
  if (N > SERIES_UNIT_CAP || (tail + N + 2) * width > 0x7fffffffull) raise_error(ERR_NO_MEMORY);

  // A hash files the values it loses and gains in its index.  The block's
  // room is made before the index is touched, so no-memory leaves both whole.
  bool hashed = series->type == T_HASH;
  if (hashed) {
    int64_t grow = action == A_INSERT ? (int64_t)N : (int64_t)N - (int64_t)L;
    if (grow > 0) reserve_series(s, (uint32_t)grow);
  }
  if (action == A_INSERT) {
    if (hashed) hash_before_replace(series, index, 0, (uint32_t)N);
    if (N) expand_series(s, index, (uint32_t)N);
  } else {
    int64_t G = (int64_t)N - (int64_t)L;
    if (hashed) hash_before_replace(series, index, G < 0 && !part_limits_series ? (uint32_t)N : L, (uint32_t)N);
    if (G > 0) expand_series(s, index + L, (uint32_t)G);
    else if (G < 0 && part_limits_series) remove_series(s, index, -G);
  }
  if (N) {
    block_changed(s);
    refresh_units(u, &args[ACT_ARG], block_series);
    if (block_series) {
      Cell* dst = BLK_AT(s, index);
      for (uint32_t k = 0; k < d; k++, dst += u.n) memcpy((void*)dst, u.cells, (size_t)u.n * sizeof(Cell));
    } else {
      uint8_t* dst = STR_HEAD(s) + index;
      for (uint32_t k = 0; k < d; k++, dst += u.n) memcpy(dst, u.bytes, u.n);
    }
  }
  if (hashed) hash_after_replace(series, index, (uint32_t)N);
  series->w2 = (uint32_t)(index + N);
  return series;
}

// The plain insert's general case (insert_plain in series.h): n units not
// written in place.  The steps of insert_change without gathering units.
Cell* insert_plain_room(Cell* args, const void* bytes, uint32_t n) {
  Cell* series = &args[ACT_VALUE];
  const Cell* value = &args[ACT_ARG];
  SerH s = VAL_SERIES(series);
  uint64_t tail = SER_TAIL(s);
  if (VAL_INDEX(series) > tail) series->w2 = (uint32_t)tail;
  uint32_t index = VAL_INDEX(series);
  if (n > SERIES_UNIT_CAP || (tail + n + 2) * SER_WIDTH(s) > 0x7fffffffull) raise_error(ERR_NO_MEMORY);
  bool hashed = series->type == T_HASH;
  if (hashed) {
    reserve_series(s, n);
    hash_before_replace(series, index, 0, n);
  }
  if (n) {
    expand_series(s, index, n);
    block_changed(s);
    if (is_any_block(series->type)) memcpy((void*)BLK_AT(s, index), value, sizeof(Cell));
    else memcpy(STR_HEAD(s) + index, bytes ? bytes : VAL_BIN(value), n);
  }
  if (hashed) hash_after_replace(series, index, n);
  series->w2 = index + n;
  return series;
}

Cell* copy_bytes_then(Cell* v, uint8_t* at, const void* bytes, uint32_t n) {
  memcpy(at, bytes, n);
  return v;
}

Cell* insert_plain_digits(Cell* args) {
  char digits[16];
  uint32_t n = (uint32_t)(std::to_chars(digits, digits + sizeof digits, VAL_INT(&args[ACT_ARG])).ptr - digits);
  return insert_plain_units<PLAIN_STRING>(args, digits, n, true);
}

// find and select on a hash without refinements, as keyed lookups make
// them: one value looked up forward from the index.  Anything else
// answers null.
static Cell* hash_lookup_plain(Cell* args, int action) {
  Cell* series = &args[ACT_VALUE];
  const Cell* value = &args[ACT_ARG];
  if (series->type != T_HASH || is_any_block(value->type)) return nullptr;
  for (int r : {FIND_PART, FIND_ONLY, FIND_CASE, FIND_ANY, FIND_WITH, FIND_SKIP})
    if (ref_on(args, r)) return nullptr;
  if (action == A_FIND)
    for (int r : {FIND_MATCH, FIND_TAIL, FIND_LAST, FIND_REVERSE})
      if (ref_on(args, r)) return nullptr;
  uint32_t tail = VAL_TAIL(series);
  if (VAL_INDEX(series) > tail) series->w2 = tail;
  uint32_t index = VAL_INDEX(series);
  uint32_t at = hash_find_value(series, index, tail - index, value, 1, false, false, 1);
  if (at >= tail) return NONE_CELL;
  if (action == A_FIND) {
    series->w2 = at;
    return series;
  }
  return at + 1 < tail ? BLK_AT(VAL_SERIES(series), at + 1) : NONE_CELL;
}

// ---- entry -------------------------------------------------------------------------------

Cell* series_find_insert(Cell* args, int action) {
  if (action == A_FIND || action == A_SELECT)
    if (Cell* r = hash_lookup_plain(args, action)) return r;
  SaveMark mark;
  Cell* series = &args[ACT_VALUE];
  Cell* value = &args[ACT_ARG];
  bool is_search = action == A_FIND || action == A_SELECT;
  bool only = ref_on(args, is_search ? (int)FIND_ONLY : (int)INS_ONLY);
  bool part = ref_on(args, FIND_PART);   // /part is slot 2 in every frame here
  const Cell* range = args + FIND_RANGE;

  // Clamp the index to the tail and keep it clamped.
  uint32_t tail = VAL_TAIL(series);
  if (VAL_INDEX(series) > tail) series->w2 = tail;

  bool part_limits_value = false;
  if (part) {
    if (action == A_INSERT) part_limits_value = true;
    else if (action == A_CHANGE && range->type == value->type && is_series_type(range->type) &&
             VAL_SERIES(range) == VAL_SERIES(value))
      part_limits_value = true;
  }

  uint32_t L = count_remaining_units(series);
  uint32_t value_limit = 0xffffffffu;
  if (part) {
    if (part_limits_value) value_limit = resolve_part_count(value, range);
    else L = resolve_part_count(series, range);
  }

  if (action == A_FIND && !is_any_block(series->type) && value->type == T_BITSET)
    return find_bitset(series, value, L, ref_on(args, FIND_REVERSE));

  Units u;
  value_units(u, series, value, only);
  if (part_limits_value && !only && value_limit < u.n) u.n = value_limit;

  if (is_search) return find_select(args, action, L, u);
  return insert_change(args, action, L, part && !part_limits_value, u);
}
