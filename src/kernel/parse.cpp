// The parse dialect: rule blocks run over text (every any-string datatype,
// binary included) or over blocks (every any-block datatype), and the simple
// split of text at delimiter characters.
//
// Positions are absolute indexes into the input series; PARSE_FAIL (all
// ones, larger than any tail) means the rule failed.  The input may be
// changed by parens while a parse runs, so the tail and the data pointer are
// read afresh after anything that evaluates, and every position a rule hands
// back is clamped to the tail then current.
//
// One rule block is one call of parse_rules; a sub-rule block or `into` is a
// nested call, counted against PARSE_DEPTH_LIMIT so that recursive grammars
// end in an error instead of exhausting the machine stack.  Nothing here
// allocates per match: a rule is prepared once (words looked up, issues and
// tags formed) and then tried as often as its repetition asks.
//
// A throw (break, return, throw) coming out of a paren ends the whole parse
// and becomes its result.  It travels up the nested rule calls as the C++
// exception ParseThrown, caught by N_parse; errors raised in a paren
// travel as the evaluator's own RaiseSignal.  Both leave through RAII guards,
// so the save stack and the collector blocker come back as they were.
#include "parse.h"
#include <new>
#include <vector>
#include "kernel/heap_image.h"
#include "boot_args.h"
#include "boot_consts.h"
#include "kernel/boot.h"
#include "kernel/eval.h"
#include "kernel/error.h"
#include "kernel/dispatch.h"
#include "kernel/stack_check.h"
#include "kernel/escape.h"
#include "kernel/mold.h"
#include "kernel/print.h"
#include "kernel/scan.h"
#include "types/compare.h"
#include "types/series.h"

namespace {

constexpr int PARSE_DEPTH_LIMIT = 512;
constexpr uint32_t PARSE_FAIL = 0xFFFFFFFFu;
constexpr uint32_t UNLIMITED = 0xFFFFFFFFu;

// ---- keywords ---------------------------------------------------------------
// Recognised by canonical symbol, never looked up as variables.

enum Keyword {
  K_NONE = 0, K_SKIP, K_END, K_TO, K_INTO, K_THRU, K_COPY, K_SET, K_SOME, K_ANY, K_OPT,
  K_BAR, K_BREAK, K_COUNT
};
Sym keyword_syms[K_COUNT];
// The keyword of each canonical symbol up to the largest keyword's: every
// word of a rule block is looked up here, many times a parse.  Made at the
// first parse of a run: the symbols may have come with a heap image.
std::vector<uint8_t> keyword_by_sym;
// The table's bytes and length, read directly by keyword_of.
const uint8_t* keyword_table;
size_t keyword_table_len;

void init_keywords() {
  if (!keyword_by_sym.empty()) return;
  static const int positions[K_COUNT] = {0,      W_SKIP, W_END,  W_TO,   W_INTO, W_THRU, W_COPY,
                                         W_SET,  W_SOME, W_ANY,  W_OPT,  W_BAR,  W_BREAK};
  Sym top = 0;
  for (int k = 1; k < K_COUNT; k++) {
    if (!keyword_syms[k]) keyword_syms[k] = canonical_of(builtin_word(positions[k]));
    if (keyword_syms[k] > top) top = keyword_syms[k];
  }
  keyword_by_sym.assign((size_t)top + 1, K_NONE);
  for (int k = 1; k < K_COUNT; k++) keyword_by_sym[keyword_syms[k]] = (uint8_t)k;
  keyword_table = keyword_by_sym.data();
  keyword_table_len = keyword_by_sym.size();
}

inline int keyword_of(const Cell* c) {
  if (c->type != T_WORD) return K_NONE;
  Sym s = VAL_CANON(c);
  return s < keyword_table_len ? (int)keyword_table[s] : (int)K_NONE;
}

inline bool is_bar(const Cell* c) { return c->type == T_WORD && VAL_CANON(c) == keyword_syms[K_BAR]; }

// ---- one parse ----------------------------------------------------------------

struct ParseThrown {};

struct ParseRun {
  SerH ser;          // the input series
  uint8_t type;      // the input's datatype (captures and set-words keep it)
  bool text;         // text interpreter, else block interpreter
  bool all, cs;
  Cell* thrown;      // where the throw value goes while ParseThrown unwinds
};

inline uint32_t tail_of(const ParseRun& r) { return SER_TAIL(r.ser); }
inline uint32_t clamp_pos(const ParseRun& r, uint32_t p) {
  uint32_t t = tail_of(r);
  return p < t ? p : t;
}

// The whitespace class of the scanner: space, control characters other than
// LF and CR, 127 and 160.
inline bool is_parse_space(uint8_t c) { return is_scan_space(c); }
inline bool is_split_space(uint8_t c) { return is_scan_space(c) || c == '\n' || c == '\r'; }

[[noreturn]] void bad_rule(const Cell* c) { raise_error_arg(ERR_INVALID_ARG, c); }

// A word's value as get_word_value reads it, its errors left to it: rules
// read a word for every try of a rule block.
inline const Cell* word_value(const Cell* c) {
  if (!(c->flags & CF_UNBOUND)) {
    const Cell* v = CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c));
    if (v->type != T_UNSET) return v;
  }
  return get_word_value(c);
}

// A rule value as written, with words and paths replaced by their values.
// A block or paren that came from a variable is kept on the save stack: a
// paren may set the variable to something else while the old one still
// runs.  Other values are only read while no code runs.
[[gnu::noinline]] Cell resolve_slow(const Cell* c) {
  Cell v;
  if (c->type == T_WORD) v = *word_value(c);
  else v = *eval_path_get(c);
  if (v.type == T_BLOCK || v.type == T_PAREN) save_value(&v);
  return v;
}

// Most rule words name a charset or a string, read where they stand.
inline Cell resolve(const Cell* c) {
  if (c->type == T_WORD && !(c->flags & CF_UNBOUND)) {
    const Cell* v = CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c));
    if (v->type != T_UNSET && v->type != T_BLOCK && v->type != T_PAREN) return *v;
  }
  if (c->type != T_WORD && c->type != T_PATH) return *c;
  return resolve_slow(c);
}

enum ItemKind : uint8_t { IT_VALUE, IT_SKIP, IT_END, IT_TO, IT_THRU, IT_INTO };

// A rule prepared for matching.  For to/thru, `value` is the target (none
// with to_end for the word end); for into, the rule block.
struct Item {
  ItemKind kind;
  bool to_end;
  Cell value;
  Cell shown;   // the rule as written, for trace output
};

uint32_t parse_rules(ParseRun& r, uint32_t start, SerH rules, uint32_t ridx, int depth, bool* brk);

// ---- tracing -----------------------------------------------------------------

void trace_match(const ParseRun& r, const Item& it, uint32_t p) {
  print_format_line("Match: %r", &it.shown);
  uint32_t t = tail_of(r);
  if (r.text) {
    char buf[61];
    uint32_t n = p < t ? t - p : 0;
    if (n > 60) n = 60;
    memcpy(buf, STR_HEAD(r.ser) + p, n);
    buf[n] = 0;
    print_format_line("Input: %s", buf);
  } else if (p < t) {
    Cell v = *BLK_AT(r.ser, p);
    print_format_line("Input: %r", &v);
  } else {
    print_line("Input: (tail)");
  }
}

// ---- shared item work -------------------------------------------------------------

uint32_t eval_paren(ParseRun& r, const Cell* paren, uint32_t p) {
  Cell* res = do_block(VAL_SERIES(paren), VAL_INDEX(paren));
  if (is_throw_value(res)) {
    *r.thrown = *res;
    throw ParseThrown{};
  }
  return clamp_pos(r, p);
}

uint32_t run_sub_rules(ParseRun& r, const Cell* block, uint32_t p, int depth, bool* brk) {
  return parse_rules(r, p, VAL_SERIES(block), VAL_INDEX(block), depth + 1, brk);
}

// to / thru: an integer position, the tail, or a search (text or block).
uint32_t to_thru(ParseRun& r, const Item& it, uint32_t p) {
  uint32_t t = tail_of(r);
  if (it.to_end) return it.kind == IT_TO ? t : PARSE_FAIL;
  const Cell& v = it.value;
  if (v.type == T_INTEGER) {
    int64_t n = (int64_t)VAL_INT(&v) - 1;
    if (n < 0) n = 0;
    return n > t ? t : (uint32_t)n;
  }
  if (p >= t) return PARSE_FAIL;
  Cell at;
  set_series(&at, r.type, r.ser, p);
  uint32_t found, n = 1;
  if (r.text) {
    uint8_t ch;
    const uint8_t* pat;
    if (v.type == T_CHAR) {
      ch = VAL_CHAR(&v);
      pat = &ch;
    } else {
      pat = VAL_BIN(&v);
      n = count_remaining_units(&v);
      if (n == 0) return PARSE_FAIL;
    }
    found = find_text(&at, t - p, pat, n, r.cs, false, 1);
  } else {
    found = find_in_block(&at, p, t - p, &v, 1, r.cs, false, 1);
  }
  if (found >= t) return PARSE_FAIL;
  return it.kind == IT_TO ? found : found + n;
}

// ---- text items ------------------------------------------------------------------

uint32_t parse_string_item(ParseRun& r, const Item& it, uint32_t p, int depth, bool* brk) {
  if (ev.trace) trace_match(r, it, p);
  uint32_t t = tail_of(r);
  switch (it.kind) {
    case IT_SKIP: return p < t ? p + 1 : PARSE_FAIL;
    case IT_END: return p >= t ? p : PARSE_FAIL;
    case IT_TO: case IT_THRU: return to_thru(r, it, p);
    case IT_INTO: bad_rule(&it.shown);
    case IT_VALUE: break;
  }
  const Cell& v = it.value;
  const uint8_t* s = STR_HEAD(r.ser);
  switch (v.type) {
    case T_CHAR: {
      if (p >= t) return PARSE_FAIL;
      uint8_t c = VAL_CHAR(&v);
      bool ok = r.cs ? s[p] == c : upper_case_table[s[p]] == upper_case_table[c];
      return ok ? p + 1 : PARSE_FAIL;
    }
    case T_STRING: case T_BINARY: case T_EMAIL: {
      uint32_t n = count_remaining_units(&v);
      if (n == 0) return p;
      if (p >= t || n > t - p) return PARSE_FAIL;
      const uint8_t* pat = VAL_BIN(&v);
      const uint8_t* q = s + p;
      if (r.cs) return memcmp(q, pat, n) == 0 ? p + n : PARSE_FAIL;
      for (uint32_t i = 0; i < n; i++)
        if (lower_case_table[q[i]] != lower_case_table[pat[i]]) return PARSE_FAIL;
      return p + n;
    }
    case T_BITSET: {
      if (p >= t) return PARSE_FAIL;
      uint8_t c = s[p];
      SerH bits = VAL_SERIES(&v);
      if ((uint32_t)(c >> 3) >= SER_TAIL(bits)) return PARSE_FAIL;
      return (STR_HEAD(bits)[c >> 3] & (1u << (c & 7))) ? p + 1 : PARSE_FAIL;
    }
    case T_DATATYPE: {
      if (v.w1 != T_INTEGER) return p;
      uint32_t q = p;
      while (q < t && is_digit_char(s[q])) q++;
      return q > p ? q : PARSE_FAIL;
    }
    case T_NONE: return p;
    case T_BLOCK: return run_sub_rules(r, &v, p, depth, brk);
    case T_PAREN: return eval_paren(r, &v, p);
    default: bad_rule(&v);
  }
}

// ---- block items -----------------------------------------------------------------

uint32_t parse_block_item(ParseRun& r, const Item& it, uint32_t p, int depth, bool* brk) {
  if (ev.trace) trace_match(r, it, p);
  uint32_t t = tail_of(r);
  switch (it.kind) {
    case IT_SKIP: return p < t ? p + 1 : PARSE_FAIL;
    case IT_END: return p >= t ? p : PARSE_FAIL;
    case IT_TO: case IT_THRU: return to_thru(r, it, p);
    case IT_INTO: {
      if (p >= t) return PARSE_FAIL;
      Cell sub = *BLK_AT(r.ser, p);
      if (!(is_plain_block(sub.type) || sub.type == T_HASH)) return PARSE_FAIL;
      // The value is matched as an input of its own; a break inside stops
      // only its rules.
      ParseRun inner = r;
      inner.ser = VAL_SERIES(&sub);
      inner.type = sub.type;
      bool inner_brk = false;
      uint32_t start = VAL_INDEX(&sub);
      if (start > SER_TAIL(inner.ser)) start = SER_TAIL(inner.ser);
      Walking walk(inner.ser);   // a paren may take the value out of the outer input
      uint32_t q = run_sub_rules(inner, &it.value, start, depth, &inner_brk);
      if (q == PARSE_FAIL || q < SER_TAIL(inner.ser)) return PARSE_FAIL;
      return clamp_pos(r, p + 1);
    }
    case IT_VALUE: break;
  }
  const Cell& v = it.value;
  switch (v.type) {
    case T_BLOCK: return run_sub_rules(r, &v, p, depth, brk);
    case T_PAREN: return eval_paren(r, &v, p);
    case T_NONE: return p;
    default: break;
  }
  if (p >= t) return PARSE_FAIL;
  const Cell* c = BLK_AT(r.ser, p);
  bool ok;
  switch (v.type) {
    case T_DATATYPE:
      if (is_typeset((int)v.w1)) {
        TypesetRange range = typeset_range((int)v.w1);
        ok = c->type >= range.lo && c->type <= range.hi;
      } else {
        ok = c->type == v.w1;
      }
      break;
    case T_LIT_WORD: ok = c->type == T_WORD && VAL_CANON(c) == VAL_CANON(&v); break;
    case T_LIT_PATH: ok = c->type == T_PATH && compare_blocks(c, &v, r.cs) == 0; break;
    default: ok = cells_equal(c, &v, r.cs); break;
  }
  return ok ? p + 1 : PARSE_FAIL;
}

// ---- preparing a rule ------------------------------------------------------------

// The cell after position rp of the rules, or 305 with `after` when the
// block ends there.
const Cell* next_rule_cell(SerH rules, uint32_t& rp, const Cell* after) {
  if (rp >= SER_TAIL(rules)) bad_rule(after);
  return BLK_AT(rules, rp++);
}

// Text rules take issues, files and tags as their formed text (a tag with
// its angle brackets); the formed string lives on the save stack.
Cell as_text_pattern(const Cell& v) {
  if (v.type == T_STRING || v.type == T_BINARY || v.type == T_EMAIL) return v;
  SerH s;
  if (v.type == T_TAG) {
    uint32_t n = count_remaining_units(&v);
    s = make_string(nullptr, n + 2);
    append_bytes(s, "<", 1);
    append_bytes(s, VAL_BIN(&v), n);
    append_bytes(s, ">", 1);
  } else {
    s = mold_to_string(&v, MOLD_FORM);
  }
  save_series(s);
  Cell out;
  set_series(&out, T_STRING, s, 0);
  return out;
}

// How a rule value is tried against text: as it stands, formed into a text
// pattern first, or not at all (a bad rule).
enum TextRule { TEXT_AS_IS, TEXT_PATTERN, TEXT_BAD };
inline TextRule text_rule_of(uint8_t type) {
  switch (type) {
    case T_CHAR: case T_STRING: case T_BINARY: case T_EMAIL: case T_BITSET: case T_DATATYPE:
    case T_NONE: case T_BLOCK: case T_PAREN:
      return TEXT_AS_IS;
    case T_ISSUE: case T_FILE: case T_TAG: return TEXT_PATTERN;
    default: return TEXT_BAD;
  }
}

// Builds the item from the rule cell `raw` (already resolved into `val` when
// that is not null), reading a target or sub-rule after it when the keyword
// takes one.  k: raw's keyword, which the caller has just read.
void prepare_item(ParseRun& r, SerH rules, uint32_t& rp, const Cell& raw, int k, const Cell* val, Item& it) {
  it.shown = raw;
  it.to_end = false;
  if (val) k = K_NONE;
  switch (k) {
    case K_NONE: break;
    case K_SKIP: it.kind = IT_SKIP; set_none(&it.value); return;
    case K_END: it.kind = IT_END; set_none(&it.value); return;
    case K_TO: case K_THRU: {
      it.kind = k == K_TO ? IT_TO : IT_THRU;
      set_none(&it.value);
      const Cell* target = next_rule_cell(rules, rp, &raw);
      if (keyword_of(target) == K_END) {
        it.to_end = true;
        return;
      }
      Cell v = resolve(target);
      if (v.type == T_INTEGER) {
        it.value = v;
      } else if (r.text) {
        if (v.type == T_CHAR) it.value = v;
        else if (is_any_string(v.type)) it.value = as_text_pattern(v);
        else bad_rule(&v);
      } else if (v.type == T_LIT_WORD) {
        it.value = v;
        it.value.type = T_WORD;
      } else {
        it.value = v;
      }
      return;
    }
    case K_INTO: {
      if (r.text) bad_rule(&raw);
      it.kind = IT_INTO;
      Cell v = resolve(next_rule_cell(rules, rp, &raw));
      if (v.type != T_BLOCK) bad_rule(&v);
      it.value = v;
      return;
    }
    default: bad_rule(&raw);   // copy, set, some, any, opt, | or break in a rule's place
  }
  it.kind = IT_VALUE;
  it.value = val ? *val : resolve(&raw);
  if (r.text) {
    switch (text_rule_of(it.value.type)) {
      case TEXT_AS_IS: break;
      case TEXT_PATTERN: it.value = as_text_pattern(it.value); break;
      case TEXT_BAD: bad_rule(&it.value);   // a url included
    }
  }
}

inline uint32_t count_of(const Cell* v) { return VAL_INT(v) < 0 ? 0 : (uint32_t)VAL_INT(v); }

inline uint32_t skip_space(const ParseRun& r, uint32_t p) {
  uint32_t t = tail_of(r);
  const uint8_t* s = STR_HEAD(r.ser);
  while (p < t && is_parse_space(s[p])) p++;
  return p;
}

[[gnu::always_inline]] inline void set_capture(ParseRun& r, const Cell* word, bool copy, uint32_t begin, uint32_t end,
                                               uint32_t count) {
  Cell out;
  uint32_t t = tail_of(r);
  if (end > t) end = t;
  if (count == 0 || begin >= end) {
    set_none(&out);
  } else if (!copy) {
    out = *BLK_AT(r.ser, begin);
  } else if (r.text) {
    set_series(&out, r.type, make_string(STR_HEAD(r.ser) + begin, end - begin), 0);
  } else {
    set_series(&out, T_BLOCK, copy_block_part(r.ser, begin, end - begin, false), 0);
  }
  set_word_value(word, &out);
}

// ---- single-character items ---------------------------------------------------------
// skip, a char or a bitset over text consume exactly one character per try
// and evaluate nothing, so their repetition runs here in one tight loop
// with the input's bytes in a local: the common tokenizer rules (`some
// digit`, `any non-delimiter`) cost a few instructions per character.

// The kind of single-character item `it` is (UNIT_SKIP, UNIT_BITSET or
// UNIT_CHAR), or UNIT_NOT for every other item.
enum UnitMode : int { UNIT_NOT = -1, UNIT_SKIP, UNIT_BITSET, UNIT_CHAR };
inline int unit_mode(const Item& it) {
  if (it.kind == IT_SKIP) return UNIT_SKIP;
  if (it.kind != IT_VALUE) return UNIT_NOT;
  return it.value.type == T_BITSET ? UNIT_BITSET : it.value.type == T_CHAR ? UNIT_CHAR : UNIT_NOT;
}

// The last few charsets scanned over text as one byte a character (1: in
// it), a load and a test a character where its bits take a shift and a bit
// test.  Each is kept with a copy of the bits it was made from and checked
// against them on every use: a charset can be changed in place.  More than
// one: tokenizers alternate between charsets (digits, letters), and
// remaking the table at each switch cost more than the scans saved.
struct CharsetBytes {
  uint8_t bits[32];
  uint8_t in[256];
};
enum { CHARSET_TABLES = 4 };
CharsetBytes charset_bytes[CHARSET_TABLES];
int charset_tables_made = 0;
int charset_table_last = 0;   // the one used last, tried first

// bits: a charset's first 32 bytes, every character a byte can hold.  Made
// in the next table round the ring.
[[gnu::noinline]] const uint8_t* make_charset_bytes(const uint8_t* bits) {
  int i = charset_tables_made < CHARSET_TABLES ? charset_tables_made++ : (charset_table_last + 1) % CHARSET_TABLES;
  CharsetBytes& t = charset_bytes[i];
  memcpy(t.bits, bits, 32);
  for (int c = 0; c < 256; c++) t.in[c] = (bits[c >> 3] >> (c & 7)) & 1;
  charset_table_last = i;
  return t.in;
}

[[gnu::noinline]] const uint8_t* other_charset_bytes(const uint8_t* bits) {
  for (int i = 0; i < charset_tables_made; i++) {
    if (i != charset_table_last && memcmp(charset_bytes[i].bits, bits, 32) == 0) {
      charset_table_last = i;
      return charset_bytes[i].in;
    }
  }
  return make_charset_bytes(bits);
}

inline const uint8_t* charset_bytes_of(const uint8_t* bits) {
  const CharsetBytes& t = charset_bytes[charset_table_last];
  if (memcmp(t.bits, bits, 32) == 0) return t.in;   // unmade: empty, right for the empty charset
  return other_charset_bytes(bits);
}

// The end of the run of bytes from at that are in a charset of at least 32
// bytes (bits): the usual token scan.
inline const uint8_t* charset_run_end(const uint8_t* bits, const uint8_t* at, const uint8_t* stop) {
  const uint8_t* in = charset_bytes_of(bits);
  while (at < stop && in[*at]) at++;
  return at;
}

// Same outcome as the general loop: the position after the last match, the
// count, and where the first try began (after its whitespace).
uint32_t repeat_units(const ParseRun& r, const Item& it, int mode, uint32_t pos, uint32_t max, uint32_t* count,
                      uint32_t* begin) {
  const uint8_t* s = STR_HEAD(r.ser);
  const uint32_t t = tail_of(r);
  const uint8_t* bits = nullptr;
  uint32_t bit_bytes = 0;
  uint8_t c1 = 0, c2 = 0;
  if (mode == UNIT_BITSET) {
    bits = STR_HEAD(VAL_SERIES(&it.value));
    bit_bytes = SER_TAIL(VAL_SERIES(&it.value));
  } else if (mode == UNIT_CHAR) {
    c1 = VAL_CHAR(&it.value);
    c2 = r.cs ? c1 : upper_case_table[c1];
  }
  if (r.all) {
    // No whitespace to pass over: each match is the next byte.
    uint32_t end = pos < t ? t : pos;
    if (max < end - pos) end = pos + max;
    uint32_t q = pos;
    if (mode == UNIT_SKIP) {
      q = end;
    } else if (mode == UNIT_BITSET && bit_bytes >= 32) {
      q = (uint32_t)(charset_run_end(bits, s + q, s + end) - s);
    } else if (mode == UNIT_BITSET) {
      while (q < end && (uint32_t)(s[q] >> 3) < bit_bytes && (bits[s[q] >> 3] & (1u << (s[q] & 7)))) q++;
    } else if (r.cs) {
      while (q < end && s[q] == c1) q++;
    } else {
      while (q < end && (s[q] == c1 || upper_case_table[s[q]] == c2)) q++;
    }
    *begin = pos;
    *count = q - pos;
    return q;
  }
  uint32_t n = 0;
  while (n < max) {
    uint32_t q = pos;
    if (!r.all)
      while (q < t && is_parse_space(s[q])) q++;
    if (n == 0) *begin = q;
    if (q >= t) break;
    uint8_t c = s[q];
    bool ok = mode == UNIT_SKIP     ? true
              : mode == UNIT_BITSET ? ((uint32_t)(c >> 3) < bit_bytes && (bits[c >> 3] & (1u << (c & 7))))
                          : (c == c1 || (!r.cs && upper_case_table[c] == c2));
    if (!ok) break;
    pos = q + 1;
    n++;
  }
  *count = n;
  return pos;
}

// ---- running a rule block --------------------------------------------------------

// Rules can loop for a long time without evaluating anything, so escape
// and termination are polled here as the evaluator polls them: once every
// so many rule steps, since a poll reads the clock.
enum : int { PARSE_ESCAPE_EVERY = 256 };
int parse_escape_countdown = PARSE_ESCAPE_EVERY;
inline void poll_escape_now_and_then() {
  if (--parse_escape_countdown > 0) return;
  parse_escape_countdown = PARSE_ESCAPE_EVERY;
  check_escape();
}

// A rule's repetition prefix (some, any, opt, a count or a range of
// counts), read from rule on, rp and k moved to the item after it, min and
// max set.  Answers the item's value resolved into *first when the item is
// not a keyword, else null.
static const Cell* repeat_prefix(SerH rules, uint32_t& rp, Cell& rule, int& k, uint32_t* min, uint32_t* max,
                                 Cell* first) {
  const Cell* resolved = nullptr;
  if (k == K_SOME || k == K_ANY || k == K_OPT) {
    *min = k == K_SOME ? 1 : 0;
    *max = k == K_OPT ? 1 : UNLIMITED;
    rule = *next_rule_cell(rules, rp, &rule);
    k = keyword_of(&rule);
  } else if (k == K_NONE) {
    *first = resolve(&rule);
    resolved = first;
    if (first->type == T_INTEGER) {
      *min = *max = count_of(first);
      Cell after = *next_rule_cell(rules, rp, &rule);
      resolved = nullptr;
      if (keyword_of(&after) == K_NONE) {
        Cell second = resolve(&after);
        if (second.type == T_INTEGER) {
          *max = count_of(&second);
          after = *next_rule_cell(rules, rp, &after);
        } else {
          *first = second;
          resolved = first;
        }
      }
      rule = after;
      k = keyword_of(&rule);
    }
  }
  if (k == K_NONE && !resolved) {
    *first = resolve(&rule);
    resolved = first;
  }
  return resolved;
}

// The tries of an item that is not a single character, from pos until max
// or the first failure; *count and *begin (where the first try began, after
// its whitespace) as repeat_units sets them.  A try that succeeds without
// moving would succeed the same way for ever, so once min is reached it
// ends the repetition.  A sub-rule block is entered straight from here
// while untraced.
static uint32_t repeat_tries(ParseRun& r, Item& it, uint32_t pos, uint32_t min, uint32_t max, int depth, bool* brk,
                             uint32_t* count, uint32_t* begin) {
  bool sub = it.kind == IT_VALUE && it.value.type == T_BLOCK;
  while (*count < max) {
    if (!sub) poll_escape_now_and_then();   // a rule block polls as it is entered
    uint32_t p = (r.text && !r.all) ? skip_space(r, pos) : pos;
    if (*count == 0) *begin = p;
    uint32_t q = sub && !ev.trace ? run_sub_rules(r, &it.value, p, depth, brk)
                 : r.text         ? parse_string_item(r, it, p, depth, brk)
                                  : parse_block_item(r, it, p, depth, brk);
    if (q == PARSE_FAIL) break;
    (*count)++;
    bool moved = q != pos;
    pos = q;
    if (*brk) {
      *brk = false;
      break;
    }
    if (!moved && *count >= min) break;
  }
  return pos;
}

// ---- prepared rule blocks ---------------------------------------------------------
// A rule block entered again under the same change stamp has its common
// rules prepared: for each cell that can begin a rule, what the cells from
// there say (a capture word, a paren, skip, a repetition of a word, a
// value as written or a block), so the loop reads one op instead of
// looking keywords up and reading repetition prefixes every time.  Word
// values are still read at every try: a value the op does not take as it
// stands (a count, a pattern to form, an error to raise) leaves the rule
// to the general loop, as do a changed stamp (a paren may change the
// block while it runs) and trace.

enum RuleOpKind : uint8_t { RO_GENERAL, RO_CAPTURE, RO_PAREN, RO_SKIP, RO_REPEAT_WORD, RO_REPEAT_VALUE, RO_REPEAT_BLOCK };

struct RuleOp {
  RuleOpKind kind;
  uint8_t capture;   // RO_CAPTURE: K_COPY or K_SET
  uint32_t next;     // the rule cell after this rule's
  uint32_t min, max;
  Cell cell;         // the capture word, the paren, the repeated word or block
};

// Plain data, all zero at start: a table with nothing to construct at
// start-up or destroy at exit.
struct RuleForm {
  SerH rules;
  uint32_t index;
  uint32_t stamp;
  bool ready;        // false: seen once under the stamp, not yet prepared
  uint32_t users;    // rule loops running with it: it is not replaced meanwhile
  uint32_t room;     // ops allocated
  RuleOp* ops;       // one per cell from index
};

// A few blocks' forms, found by handle and index.
enum { RULE_FORM_SLOTS = 64 };
RuleForm rule_forms[RULE_FORM_SLOTS];

// A rule cell matched as it stands: not a word or path (read for their
// values), set-word or get-word (positions), integer (a repetition count),
// paren or block (each an op of its own).
inline bool literal_rule(uint8_t t) {
  return t != T_WORD && t != T_PATH && t != T_SET_WORD && t != T_GET_WORD && t != T_INTEGER && t != T_PAREN &&
         t != T_BLOCK && t != T_UNSET;
}

// A rule value that prepare_item would take as it is, with no pattern
// formed and no error: the general loop takes every other.
inline bool tries_value(const ParseRun& r, const Cell* v) {
  if (v->type == T_INTEGER || v->type == T_UNSET) return false;
  return !r.text || text_rule_of(v->type) == TEXT_AS_IS;
}

// False, with nothing prepared, when there is no memory for the ops.
[[gnu::noinline]] bool prepare_rule_form(RuleForm& f) {
  const uint32_t t = SER_TAIL(f.rules);
  if (f.room < t - f.index) {
    delete[] f.ops;
    f.ops = new (std::nothrow) RuleOp[t - f.index];
    f.room = f.ops ? t - f.index : 0;
    if (!f.ops) return false;   // no memory: the general loop only
  }
  for (uint32_t i = f.index; i < t; i++) {
    RuleOp& o = f.ops[i - f.index];
    o.kind = RO_GENERAL;
    const Cell* c = BLK_AT(f.rules, i);
    const Cell* n = i + 1 < t ? c + 1 : nullptr;
    int k = keyword_of(c);
    auto repeat_of = [&](const Cell* v, uint32_t min, uint32_t max, uint32_t next) {
      if (v->type == T_BLOCK) o.kind = RO_REPEAT_BLOCK;
      else if (v->type == T_WORD && keyword_of(v) == K_NONE && !(v->flags & CF_UNBOUND)) o.kind = RO_REPEAT_WORD;
      else if (literal_rule(v->type)) o.kind = RO_REPEAT_VALUE;
      else return;
      o.cell = *v;
      o.min = min;
      o.max = max;
      o.next = next;
    };
    if (c->type == T_PAREN) {
      o.kind = RO_PAREN;
      o.cell = *c;
      o.next = i + 1;
    } else if (k == K_SKIP) {
      o.kind = RO_SKIP;
      o.next = i + 1;
    } else if ((k == K_COPY || k == K_SET) && n && n->type == T_WORD) {
      o.kind = RO_CAPTURE;
      o.capture = (uint8_t)k;
      o.cell = *n;
      o.next = i + 2;
    } else if ((k == K_SOME || k == K_ANY || k == K_OPT) && n) {
      repeat_of(n, k == K_SOME ? 1 : 0, k == K_OPT ? 1 : UNLIMITED, i + 2);
    } else if (k == K_NONE) {
      repeat_of(c, 1, 1, i + 1);
    }
  }
  f.ready = true;
  return true;
}

// The prepared form of rules from index, null when it has none (yet): a
// block is prepared at its second entry under one stamp.
inline RuleForm* rule_form(SerH rules, uint32_t index) {
  RuleForm& f = rule_forms[(rules * 7 + index) & (RULE_FORM_SLOTS - 1)];
  const SeriesNode* s = SER(rules);
  if (f.rules == rules && f.index == index && f.stamp == s->stamp) {
    if (f.ready) return &f;
    if (index >= s->tail || !prepare_rule_form(f)) return nullptr;
    return &f;
  }
  if (f.users) return nullptr;   // a loop outside runs with it
  f.rules = rules;
  f.index = index;
  f.stamp = s->stamp;
  f.ready = false;
  return nullptr;
}

// After a rule's tries: its capture taken, or when it failed (count below
// min) rp and pos moved to the next alternative; false when there is none.
inline bool rule_done(ParseRun& r, SerH rules, uint32_t& rp, uint32_t& pos, uint32_t start, int& capture,
                      const Cell& capture_word, uint32_t min, uint32_t count, uint32_t begin) {
  if (count < min) {
    // This alternative failed: go on with the next one, from the start.
    uint32_t t = SER_TAIL(rules);
    while (rp < t && !is_bar(BLK_AT(rules, rp))) rp++;
    if (rp >= t) return false;
    rp++;
    pos = start;
    capture = K_NONE;
    if (ev.trace && rp < t) {
      Cell next = *BLK_AT(rules, rp);
      print_format_line("Recover: %r", &next);
    }
    return true;
  }
  if (capture != K_NONE) {
    set_capture(r, &capture_word, capture == K_COPY, begin, pos, count);
    capture = K_NONE;
  }
  return true;
}

// A paren written as the rule: run once where the input stands, as the
// general tries would run it (the evaluator polls escape).
inline uint32_t paren_rule(ParseRun& r, const Cell* paren, uint32_t pos, uint32_t& begin, uint32_t& count) {
  begin = (r.text && !r.all) ? skip_space(r, pos) : pos;
  count = 1;
  return eval_paren(r, paren, begin);
}

// What parse_rules does after a rule's prepared op.
enum RuleNext { RN_GENERAL, RN_NEXT, RN_END, RN_SKIP, RN_TRIES };

// The rule at o, taken as prepared: RN_GENERAL when its values are not
// what the op takes as they stand (nothing changed then); otherwise the
// loop's state moved on as the general reading would move it.
[[gnu::always_inline]] inline RuleNext take_prepared(ParseRun& r, const RuleOp& o, uint32_t& pos, uint32_t& rp,
                                                     uint32_t& min, uint32_t& max, uint32_t& count, uint32_t& begin,
                                                     int& mode, int& capture, Cell& capture_word, Item& it) {
  switch (o.kind) {
    case RO_CAPTURE:
      if (o.capture == K_SET && r.text) return RN_GENERAL;
      capture_word = o.cell;
      capture = o.capture;
      rp = o.next;
      return RN_NEXT;
    case RO_PAREN:
      rp = o.next;
      pos = paren_rule(r, &o.cell, pos, begin, count);
      return RN_END;
    case RO_SKIP:
      if (!r.text) return RN_GENERAL;
      rp = o.next;
      return RN_SKIP;
    case RO_REPEAT_WORD: case RO_REPEAT_VALUE: case RO_REPEAT_BLOCK: {
      const Cell* v = o.kind == RO_REPEAT_WORD ? CTX_VALUE(VAL_WORD_CTX(&o.cell), VAL_WORD_INDEX(&o.cell)) : &o.cell;
      it.kind = IT_VALUE;
      if (r.text && (v->type == T_BITSET || v->type == T_CHAR)) {
        mode = v->type == T_BITSET ? UNIT_BITSET : UNIT_CHAR;
        if (r.all && o.max == UNLIMITED && mode == UNIT_BITSET && SER_TAIL(VAL_SERIES(v)) >= 32) {
          // The usual token scan (`some letter`), as repeat_units makes it.
          const uint8_t* s = STR_HEAD(r.ser);
          count = (uint32_t)(charset_run_end(STR_HEAD(VAL_SERIES(v)), s + pos, s + tail_of(r)) - s) - pos;
          pos += count;
          min = o.min;
          rp = o.next;
          return RN_END;
        }
      } else if (!tries_value(r, v)) {
        return RN_GENERAL;
      } else {
        it.to_end = false;
        it.shown = o.cell;
      }
      it.value = *v;
      // As resolve reads a word: a block or paren kept while it runs.
      if (o.kind == RO_REPEAT_WORD && (v->type == T_BLOCK || v->type == T_PAREN)) save_value(&it.value);
      min = o.min;
      max = o.max;
      rp = o.next;
      return RN_TRIES;
    }
    default: return RN_GENERAL;
  }
}

uint32_t parse_rules(ParseRun& r, uint32_t start, SerH rules, uint32_t ridx, int depth, bool* brk) {
  poll_escape_now_and_then();
  if (depth > PARSE_DEPTH_LIMIT) {
    Cell w;
    init_word(&w, intern_word("parse"));
    raise_error_arg(ERR_LIMIT_HIT, &w);
  }
  // The stack's margin holds far more than the levels between two checks.
  if ((depth & 15) == 1) check_c_stack();
  // Prepared rules and formed patterns live until the block ends.  Most
  // blocks push nothing, so the stack is cut back only when they did.
  struct RuleSaves {
    uint32_t depth = save_depth();
    ~RuleSaves() {
      if (save_depth() != depth) restore_save_depth(depth);
    }
  } saves;
  // A paren may drop the last reference to the rule block being run
  // (`clear` on the block holding it); the input is kept where it is
  // entered (parse_series, into).
  Walking walk(rules);
  uint32_t pos = start;
  uint32_t rp = ridx;
  int capture = K_NONE;   // K_COPY or K_SET when a capture word waits for its rule
  Cell capture_word;
  Item it;
  struct FormUse {
    RuleForm* f;
    explicit FormUse(RuleForm* form) : f(form) {
      if (f) f->users++;
    }
    ~FormUse() {
      if (f) f->users--;
    }
  } use(rule_form(rules, ridx));
  // The prepared ops (the first for ridx) and the stamp they hold for.
  const RuleOp* ops = use.f ? use.f->ops : nullptr;
  const uint32_t ops_stamp = use.f ? use.f->stamp : 0;

  for (;;) {
    const SeriesNode* rs = SER(rules);   // a paren may move the rules' cells
    if (rp >= rs->tail) break;
    uint32_t min = 1, max = 1;
    uint32_t count = 0, begin = pos;
    int mode = UNIT_NOT;   // how the tries of `it` run
    if (ops && ops_stamp == rs->stamp && !ev.trace) {
      // The rule from its prepared op; one whose values it does not take
      // goes on to the general reading below.
      switch (take_prepared(r, ops[rp - ridx], pos, rp, min, max, count, begin, mode, capture, capture_word, it)) {
        case RN_NEXT: continue;
        case RN_END: goto rule_end;
        case RN_SKIP: goto lone_skip;
        case RN_TRIES: goto tries;
        case RN_GENERAL: break;
      }
    }
    {
      Cell rule = ((const Cell*)rs->data)[rp++];
      int k = keyword_of(&rule);

      switch (rule.type) {
        case T_WORD: {
          if (k == K_BAR) return pos;
          if (k == K_BREAK) {
            *brk = true;
            return pos;
          }
          if (k == K_COPY || k == K_SET) {
            if (k == K_SET && r.text) bad_rule(&rule);
            const Cell* w = next_rule_cell(rules, rp, &rule);
            if (w->type != T_WORD) bad_rule(w);
            capture_word = *w;
            capture = k;
            continue;
          }
          break;
        }
        case T_SET_WORD: {
          Cell at;
          set_series(&at, r.type, r.ser, clamp_pos(r, pos));
          set_word_value(&rule, &at);
          continue;
        }
        case T_GET_WORD: {
          const Cell* v = get_word_value(&rule);
          bool kind_ok = r.text ? is_any_string(v->type) : is_any_block(v->type);
          if (!kind_ok || VAL_SERIES(v) != r.ser) bad_rule(v);
          pos = clamp_pos(r, VAL_INDEX(v));
          continue;
        }
        default: break;
      }

      if (k == K_NONE && rule.type == T_PAREN && !ev.trace) {
        pos = paren_rule(r, &rule, pos, begin, count);
        goto rule_end;
      }
      if (k == K_SKIP && r.text && !ev.trace) goto lone_skip;
      Cell first;
      const Cell* resolved = repeat_prefix(rules, rp, rule, k, &min, &max, &first);
      bool units = r.text && !ev.trace;
      if (units && resolved && (resolved->type == T_BITSET || resolved->type == T_CHAR)) {
        // A charset or a character over text needs nothing else prepared.
        it.kind = IT_VALUE;
        it.value = *resolved;
        mode = resolved->type == T_BITSET ? UNIT_BITSET : UNIT_CHAR;
      } else {
        prepare_item(r, rules, rp, rule, k, resolved, it);
        if (units) mode = unit_mode(it);
      }
    }
  tries:
    // Tries until the maximum or the first failure.
    if (mode != UNIT_NOT) {
      pos = repeat_units(r, it, mode, pos, max, &count, &begin);
    } else {
      pos = repeat_tries(r, it, pos, min, max, depth, brk, &count, &begin);
    }
    goto rule_end;
  lone_skip: {
    // A lone skip over text: the next character, after whitespace.
    uint32_t p = r.all ? pos : skip_space(r, pos);
    begin = p;
    if (p < tail_of(r)) {
      pos = p + 1;
      count = 1;
    }
  }
  rule_end:
    if (!rule_done(r, rules, rp, pos, start, capture, capture_word, min, count, begin)) return PARSE_FAIL;
  }
  return pos;
}

// ---- split mode --------------------------------------------------------------------

Cell* parse_split_cell(const Cell* input, const Cell* rules, bool all) {
  bool delim[256] = {};
  if (rules->type == T_NONE) {
    delim[(uint8_t)','] = delim[(uint8_t)';'] = true;
  } else {
    const uint8_t* d = VAL_BIN(rules);
    for (uint32_t i = 0, n = count_remaining_units(rules); i < n; i++) delim[d[i]] = true;
  }
  GcBlock block;   // the input's bytes are read across the allocations below
  SerH ser = VAL_SERIES(input);
  uint32_t t = SER_TAIL(ser);
  uint32_t i = VAL_INDEX(input) < t ? VAL_INDEX(input) : t;
  // Every delimiter ends at most one field: room for that many up front
  // saves regrowing a large result (whitespace-separated fields still grow it).
  uint32_t room = 1;
  for (const uint8_t *s = STR_HEAD(ser) + i, *e = STR_HEAD(ser) + t; s < e; s++) room += delim[*s];
  SerH out = make_block(nullptr, room);
  for (;;) {
    const uint8_t* s = STR_HEAD(ser);
    if (!all)
      while (i < t && is_split_space(s[i])) i++;
    if (i >= t) break;
    uint32_t from, to;
    if (s[i] == '"') {
      from = ++i;
      while (i < t && s[i] != '"') i++;
      to = i;
      if (i < t) i++;
    } else {
      from = i;
      while (i < t && !delim[s[i]] && (all || !is_split_space(s[i]))) i++;
      to = i;
    }
    SerH field = make_string(s + from, to - from);
    set_series(append_value(out), T_STRING, field, 0);
    s = STR_HEAD(ser);
    if (!all)
      while (i < t && is_split_space(s[i])) i++;
    if (i < t && delim[s[i]]) i++;
  }
  set_series(RESULT_CELL, T_BLOCK, out, 0);
  return RESULT_CELL;
}

}  // namespace

// ---- entry points ----------------------------------------------------------------------

// PARSE_FAIL when the rules fail; a throw unwinds as ParseThrown.
uint32_t parse_series(const Cell* input, const Pos& rules, int options, int depth, Cell* thrown) {
  init_keywords();
  ParseRun r;
  r.ser = VAL_SERIES(input);
  r.type = input->type;
  if (is_any_string(input->type)) r.text = true;
  else if (is_any_block(input->type)) r.text = false;
  else raise_error_arg(ERR_INVALID_ARG, input);
  r.all = options & PF_ALL;
  r.cs = options & PF_CASE;
  r.thrown = thrown;
  uint32_t start = VAL_INDEX(input) < SER_TAIL(r.ser) ? VAL_INDEX(input) : SER_TAIL(r.ser);
  SaveMark mark;   // a paren may drop the caller's last reference to the input
  save_series(r.ser);
  bool brk = false;
  return parse_rules(r, start, rules.ser, rules.idx, depth, &brk);
}

// parse input [series!] rules [block! string! none!] /all /case
Cell* N_parse(Cell* args, Pos*) {
  Cell* input = &args[ARG_parse::input];
  const Cell* rules = &args[ARG_parse::rules];
  bool all = is_true(&args[ARG_parse::all]);
  bool cs = is_true(&args[ARG_parse::case_]);
  if (input->type == T_LIST) *input = *list_to_block(input);   // the frame keeps it alive

  if (rules->type == T_BLOCK) {
    Cell thrown;
    int options = (all ? PF_ALL : 0) | (cs ? PF_CASE : 0);
    try {
      uint32_t end = parse_series(input, Pos{VAL_SERIES(rules), VAL_INDEX(rules)}, options, 1, &thrown);
      return result_logic(end != PARSE_FAIL && end >= SER_TAIL(VAL_SERIES(input)));
    } catch (ParseThrown&) {
      *RESULT_CELL = thrown;
      return RESULT_CELL;
    }
  }
  if (!is_any_string(input->type)) raise_type_error(ERR_EXPECT_SET, T_ANY_STRING, input->type);
  return parse_split_cell(input, rules, all);
}

static const ImageSlot parse_slots[] = {IMAGE_SLOT(keyword_syms, IMAGE_BYTES)};
static ImageSlotsRegistration parse_image_slots(parse_slots);
