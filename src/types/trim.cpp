// trim on the string kinds: whitespace off the head, the tail, every line,
// all of the text or given characters, re-indenting (/auto) and folding
// lines (/lines).
//
// Work is in place from the index: kept bytes move toward the index (a
// write position never passes the read position) and the tail is cut after
// the last one.  Only /auto can lengthen a line (a tab partly inside the
// removed indent is written back as spaces), so it builds its text in a
// scratch series first.
#include "series_frame.h"
#include "series.h"
#include "kernel/error.h"
#include "kernel/words.h"

using namespace series_frame;

static inline bool is_ws(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
static inline bool is_line_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r'; }
static inline bool is_blank_class(uint8_t c) { return c <= 32 || c == 127 || c == 160; }

static void cut_at(SerH s, uint32_t w) {
  if (w < SER_TAIL(s)) remove_series(s, w, (int64_t)SER_TAIL(s) - w);
}

static void refuse_with(const char* word) {
  Cell w;
  init_word(&w, intern_word(word));
  raise_error_arg(ERR_INVALID_PATH, &w);
}

static Cell* trim_lines(Cell* str) {
  SerH s = VAL_SERIES(str);
  uint32_t index = VAL_INDEX(str), tail = SER_TAIL(s);
  if (index >= tail) return str;
  uint8_t* p = STR_HEAD(s);
  uint32_t w = index;
  bool pending = false;
  for (uint32_t r = index; r < tail; r++) {
    if (is_blank_class(p[r])) { pending = w > index; continue; }
    if (pending) { p[w++] = ' '; pending = false; }
    p[w++] = p[r];
  }
  cut_at(s, w);
  return str;
}

// Column after a line blank at column col: a space counts one, any other
// line blank moves to the next multiple of 4.
static inline uint32_t next_column(uint8_t c, uint32_t col) {
  return c == ' ' ? col + 1 : (col / 4 + 1) * 4;
}

static void trim_auto(SerH s, uint32_t index) {
  uint32_t tail = SER_TAIL(s);
  const uint8_t* p = STR_HEAD(s);
  // Blank lines before the first line with text go; that line's indent,
  // measured before it is removed, is what every line loses.
  uint32_t first = index;
  uint32_t r = index;
  while (r < tail && is_ws(p[r])) {
    if (p[r] == '\n') first = r + 1;
    r++;
  }
  uint32_t indent = 0;
  for (uint32_t q = first; q < tail && is_line_blank(p[q]); q++) indent = next_column(p[q], indent);

  SaveMark mark;
  SerH out = make_string(nullptr, tail - first + 16);
  save_series(out);
  p = STR_HEAD(s);
  r = first;
  while (r < tail) {
    uint32_t col = 0;
    while (r < tail && is_line_blank(p[r]) && col < indent) {
      uint32_t next = next_column(p[r], col);
      r++;
      if (next > indent) {
        for (uint32_t k = indent; k < next; k++) append_bytes(out, " ", 1);
        p = STR_HEAD(s);
      }
      col = next;
    }
    uint32_t e = r;
    while (e < tail && p[e] != '\n') e++;
    if (e < tail) e++;   // keep the newline
    if (e > r) append_series(out, p + r, e - r);
    p = STR_HEAD(s);
    r = e;
  }
  uint32_t n = SER_TAIL(out);
  uint32_t have = tail - index;
  if (n > have) expand_series(s, tail, n - have);
  memcpy(STR_HEAD(s) + index, STR_HEAD(out), n);
  cut_at(s, index + n);
}

static void trim_default(SerH s, uint32_t index) {
  uint32_t tail = SER_TAIL(s);
  uint8_t* p = STR_HEAD(s);
  uint32_t r = index, w = index;
  while (r < tail && is_ws(p[r])) r++;
  bool line_start = true;
  for (; r < tail; r++) {
    uint8_t c = p[r];
    if (c == '\n') {
      while (w > index && is_line_blank(p[w - 1])) w--;
      p[w++] = '\n';
      line_start = true;
    } else if (line_start && is_line_blank(c)) {
      continue;
    } else {
      p[w++] = c;
      line_start = false;
    }
  }
  bool had_newline = false;
  while (w > index && is_ws(p[w - 1])) {
    if (p[w - 1] == '\n') had_newline = true;
    w--;
  }
  if (had_newline) p[w++] = '\n';
  cut_at(s, w);
}

Cell* trim_string(Cell* args) {
  Cell* v = args;
  SerH s = VAL_SERIES(v);
  bool head = ref_on(args, TRIM_HEAD), tail_ref = ref_on(args, TRIM_TAIL);
  bool autoi = ref_on(args, TRIM_AUTO), lines = ref_on(args, TRIM_LINES);
  bool all = ref_on(args, TRIM_ALL), with = ref_on(args, TRIM_WITH);
  if ((all || with) && (head || tail_ref || autoi || lines)) refuse_with(all ? "all" : "with");
  if (autoi && (head || tail_ref || lines || all || with)) refuse_with("auto");

  uint32_t tail = SER_TAIL(s);
  uint32_t index = VAL_INDEX(v);
  if (index >= tail) return v;

  if (all || with) {
    bool drop[256] = {};
    if (with) {
      const Cell* str = args + TRIM_STR;
      if (str->type == T_CHAR) drop[VAL_CHAR(str)] = true;
      else if (is_any_string(str->type)) {
        uint32_t n = count_remaining_units(str);
        const uint8_t* q = VAL_BIN(str);
        for (uint32_t i = 0; i < n; i++) drop[q[i]] = true;
      } else {
        raise_error_arg(ERR_INVALID_ARG, str);
      }
    } else {
      drop[(uint8_t)' '] = drop[(uint8_t)'\t'] = drop[(uint8_t)'\n'] = drop[(uint8_t)'\r'] = true;
    }
    uint8_t* p = STR_HEAD(s);
    uint32_t w = index;
    for (uint32_t r = index; r < tail; r++)
      if (!drop[p[r]]) p[w++] = p[r];
    cut_at(s, w);
    return v;
  }
  if (autoi) { trim_auto(s, index); return v; }
  if (lines) return trim_lines(v);
  if (head || tail_ref) {
    uint8_t* p = STR_HEAD(s);
    uint32_t e = tail;
    if (tail_ref) while (e > index && is_ws(p[e - 1])) e--;
    uint32_t b = index;
    if (head) while (b < e && is_ws(p[b])) b++;
    if (b > index) memmove(p + index, p + b, e - b);
    cut_at(s, index + (e - b));
    return v;
  }
  trim_default(s, index);
  return v;
}
