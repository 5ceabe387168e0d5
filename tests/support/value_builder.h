// Values of every datatype that has a text, built directly from a stream of
// bytes (not scanned from text), and the exact comparison of a value with
// what its text loads back as.  Shared by the round-trip fuzz target (the
// bytes are the fuzz input) and the round-trip property test (the bytes are
// random with a fixed seed).
//
// Every series made is put on the save stack at once, so a collection at
// any allocation (torture runs, the full interpreter) keeps what is built;
// callers hold a SaveMark around a build.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "catch.h"
#include "kernel/eval.h"
#include "kernel/mold.h"
#include "kernel/scan.h"
#include "kernel/typerow.h"
#include "kernel/words.h"
#include "types/date.h"
#include "types/number.h"
#include "types/object.h"
#include "types/series.h"

namespace value_builder {

// The bytes the values are built from; past the end every byte is 0.
struct Bytes {
  const uint8_t* p;
  size_t n;
  size_t at = 0;
  uint32_t byte() { return at < n ? p[at++] : 0; }
  uint32_t u16() { return byte() | byte() << 8; }
  uint32_t u32() { return u16() | u16() << 16; }
  uint64_t u64() { return (uint64_t)u32() | (uint64_t)u32() << 32; }
  // 0 .. k-1
  uint32_t below(uint32_t k) { return k ? u32() % k : 0; }
  bool done() const { return at >= n; }
};

// Word names: mostly ordinary ones, now and then any bytes at all (which
// under /all must either read back or be refused).
inline std::string word_name(Bytes& b) {
  static const char* const common[] = {"a", "b", "x", "foo-bar", "a1", "e", "E10", "none", "true",
                                       "a.b", "a'b", "?", "!", "+", "-", "*", "a+", "a-1", "set",
                                       "<", ">", "<=", "<>", ">>", "/", "//", "=", "==", "|", "~"};
  uint32_t k = b.byte();
  if (k < 200) return common[k % (sizeof common / sizeof *common)];
  std::string s;
  for (uint32_t n = 1 + b.below(6); n > 0; n--) s += (char)(k < 240 ? "ab1-.:/#@%$'<>[\"x "[b.below(19)] : b.byte());
  return s;
}

inline SerH bytes_series(Bytes& b, uint32_t max) {
  uint32_t n = b.below(max + 1);
  std::string s;
  uint32_t mode = b.byte() % 4;
  for (uint32_t i = 0; i < n; i++) {
    uint32_t c = b.byte();
    // Mostly printable text, sometimes anything (NUL, control, high bytes).
    if (mode < 3) c = 32 + c % 95;
    s += (char)c;
  }
  SerH ser = make_string(s.data(), (uint32_t)s.size());
  Cell keep;
  set_series(&keep, T_STRING, ser, 0);
  save_value(&keep);
  return ser;
}

// A decimal: most often one of at most 15 significant digits (which every
// text keeps exactly), else any finite double, or one near the ends.
inline double decimal_from(Bytes& b) {
  switch (b.byte() % 8) {
    case 0: {
      uint64_t u = b.u64();
      double d;
      memcpy(&d, &u, 8);
      return std::isfinite(d) ? d : 0.0;
    }
    case 1: {
      static const double ends[] = {1.7976931348623157e308, 1.797693134862315e308, 1.79769313486231e308,
                                    4.9e-324, 2.2250738585072014e-308, 1e308, 1e-308, 0.1, 1e15,
                                    999999999999999.0, 123456789012345.0, 1e-5};
      double d = ends[b.below(sizeof ends / sizeof *ends)];
      return b.byte() & 1 ? -d : d;
    }
    default: {
      char buf[64];
      snprintf(buf, sizeof buf, "%s%llue%d", b.byte() & 1 ? "-" : "",
               (unsigned long long)(b.u64() % 1000000000000000ull), (int)b.below(600) - 310);
      return strtod(buf, nullptr);
    }
  }
}

inline void build(Bytes& b, int depth, Cell* out);

inline void fill_block(Bytes& b, int depth, SerH blk, uint32_t n) {
  for (uint32_t i = 0; i < n; i++) {
    Cell v;
    build(b, depth - 1, &v);
    Cell* slot = append_value(blk);
    *slot = v;
    if (b.byte() < 40) slot->lflags |= LF_NEWLINE;
  }
}

inline SerH new_block(uint32_t room) {
  SerH blk = make_block(nullptr, room);
  Cell keep;
  set_series(&keep, T_BLOCK, blk, 0);
  save_value(&keep);
  return blk;
}

// A path of elements a path can hold when it reads back (words, integers,
// parens), or now and then of anything.
inline void build_path(Bytes& b, int depth, int type, Cell* out) {
  uint32_t n = b.below(5);
  SerH blk = new_block(n);
  bool odd = b.byte() < 30;
  for (uint32_t i = 0; i < n; i++) {
    Cell v;
    uint32_t k = b.byte() % 8;
    if (odd) build(b, depth - 1, &v);
    else if (i > 0 && k == 0) set_integer(&v, (int32_t)b.below(100));
    else if (i > 0 && k == 1 && depth > 0) {
      SerH p = new_block(2);
      fill_block(b, depth - 1, p, b.below(3));
      set_series(&v, T_PAREN, p, 0);
    } else {
      init_word(&v, intern_word(word_name(b).c_str()), i == 0 && type == T_PATH && k == 2 ? T_GET_WORD : T_WORD);
    }
    *append_value(blk) = v;
  }
  set_series(out, (uint8_t)type, blk, b.byte() < 20 ? b.below(n + 1) : 0);
}

inline void build(Bytes& b, int depth, Cell* out) {
  static const uint8_t kinds[] = {
      T_NONE, T_LOGIC, T_INTEGER, T_DECIMAL, T_MONEY, T_TIME, T_DATE, T_CHAR, T_PAIR, T_TUPLE,
      T_BITSET, T_STRING, T_ISSUE, T_BINARY, T_FILE, T_EMAIL, T_URL, T_TAG, T_WORD, T_SET_WORD,
      T_GET_WORD, T_LIT_WORD, T_REFINEMENT, T_DATATYPE, T_UNSET, T_IMAGE, T_BLOCK, T_PAREN, T_PATH,
      T_SET_PATH, T_LIT_PATH, T_HASH, T_LIST, T_OBJECT, T_FUNCTION};
  uint32_t scalars = 26;   // the kinds before T_BLOCK
  uint32_t k = b.byte() % (depth > 0 ? sizeof kinds : scalars);
  int type = kinds[k];
  switch (type) {
    case T_NONE: set_none(out); return;
    case T_UNSET: set_unset(out); return;
    case T_LOGIC: set_logic(out, b.byte() & 1); return;
    case T_INTEGER: set_integer(out, (int32_t)b.u32()); return;
    case T_DECIMAL: set_decimal(out, decimal_from(b)); return;
    case T_MONEY: {
      // Whole cents, as money is written with two decimals.
      int64_t cents = (int64_t)(b.u64() % 9000000000000000ull) >> b.below(50);
      double amount = (double)cents / 100;
      if (b.byte() & 1) amount = -amount;
      uint32_t cur = 0;
      uint32_t len = b.below(4);
      for (uint32_t i = 0; i < len; i++) ((char*)&cur)[i] = (char)('A' + b.below(26));
      set_money(out, amount, cur);
      return;
    }
    case T_TIME: {
      int64_t s = (int32_t)b.u32() >> b.below(32);
      int64_t ns = b.byte() & 1 ? b.below(1000000000) : 0;
      if (s < 0) ns = -ns;
      else if (s == 0 && b.byte() & 1) ns = -ns;
      set_time(out, (int32_t)s, (int32_t)ns);
      return;
    }
    case T_DATE: {
      int year = (int)(b.byte() < 30 ? b.below(65536) : 1900 + b.below(200));
      int month = 1 + (int)b.below(12);
      int day = 1 + (int)b.below((uint32_t)days_in_month(month - 1, year));
      int zone = (int)b.below(128) - 64;
      int32_t secs = NO_TIME, nanos = 0;
      if (b.byte() & 1) {
        secs = (int32_t)b.below(86400);
        if (b.byte() & 1) nanos = (int32_t)b.below(1000000000);
      } else if (b.byte() & 1) {
        zone = 0;
      }
      set_date(out, pack_date(year, month, day, zone), secs, nanos);
      return;
    }
    case T_CHAR: set_char(out, (uint8_t)b.byte()); return;
    case T_PAIR: set_pair(out, (int32_t)b.u32(), (int32_t)b.u32()); return;
    case T_TUPLE: {
      set_cell(out, T_TUPLE);
      int n = 3 + (int)b.below(TUPLE_MAX - 2);
      set_tuple_len(out, n);
      for (int i = 0; i < n; i++) tuple_bytes(out)[i] = (uint8_t)b.byte();
      return;
    }
    case T_BITSET: set_series(out, T_BITSET, bytes_series(b, 40), 0); return;
    case T_STRING: case T_ISSUE: case T_BINARY: case T_FILE: case T_EMAIL: case T_URL: case T_TAG: {
      SerH s = bytes_series(b, 60);
      uint32_t len = SER_TAIL(s);
      set_series(out, (uint8_t)type, s, b.byte() < 40 ? b.below(len + 1) : 0);
      return;
    }
    case T_WORD: case T_SET_WORD: case T_GET_WORD: case T_LIT_WORD: case T_REFINEMENT:
      init_word(out, intern_word(word_name(b).c_str()), (uint8_t)type);
      return;
    case T_DATATYPE: {
      // The datatypes whose names are words the construction reads.
      init_datatype_cell(out, T_ERROR + (int)b.below(T_MAX - T_ERROR));
      return;
    }
    case T_IMAGE: {
      uint32_t w = b.below(4), h = b.below(4);
      std::string px;
      for (uint32_t i = 0; i < w * h * 3; i++) px += (char)b.byte();
      Cell args[3];
      set_pair(&args[0], (int32_t)w, (int32_t)h);
      set_series(&args[1], T_BINARY, make_string(px.data(), (uint32_t)px.size()), 0);
      save_value(&args[1]);
      set_end(&args[2]);
      if (!type_rows[T_IMAGE].construct(out, T_IMAGE, args, &args[1])) set_none(out);
      save_value(out);
      return;
    }
    case T_PATH: case T_SET_PATH: case T_LIT_PATH:
      build_path(b, depth, type, out);
      save_value(out);
      return;
    case T_BLOCK: case T_PAREN: case T_HASH: case T_LIST: {
      uint32_t n = b.below(6);
      SerH blk = new_block(n);
      fill_block(b, depth, blk, n);
      if (b.byte() < 60) BLK_TAIL(blk)->lflags |= LF_NEWLINE;
      set_series(out, T_BLOCK, blk, 0);
      Cell values = *out, no_index;
      set_end(&no_index);
      if ((type == T_HASH || type == T_LIST) && !type_rows[type].construct(out, type, &values, &no_index))
        set_none(out);
      else if (type == T_BLOCK || type == T_PAREN) {
        out->type = (uint8_t)type;
        if (b.byte() < 40) out->w2 = b.below(n + 1);
      }
      save_value(out);
      return;
    }
    case T_OBJECT: {
      // Set-word and value pairs, built as the construction syntax does.
      uint32_t n = b.below(4);
      SerH spec = new_block(2 * n);
      for (uint32_t i = 0; i < n; i++) {
        Cell w, v;
        init_word(&w, intern_word(word_name(b).c_str()), T_SET_WORD);
        build(b, depth - 1, &v);
        *append_value(spec) = w;
        *append_value(spec) = v;
      }
      Cell spec_cell;
      set_series(&spec_cell, T_BLOCK, spec, 0);
      *out = *build_object(&spec_cell, 0, nullptr, 0);
      save_value(out);
      return;
    }
    case T_FUNCTION: {
      static const char* const params[] = {"a", "b", "/c", "d"};
      SerH spec = new_block(4), body = new_block(4);
      for (uint32_t i = 0, n = b.below(4); i < n; i++) {
        const char* p = params[i];
        Cell w;
        if (p[0] == '/') init_word(&w, intern_word(p + 1), T_REFINEMENT);
        else init_word(&w, intern_word(p));
        *append_value(spec) = w;
      }
      fill_block(b, depth, body, b.below(4));
      Cell s, bd;
      set_series(&s, T_BLOCK, spec, 0);
      set_series(&bd, T_BLOCK, body, 0);
      make_function(out, &s, &bd, global_context);
      save_value(out);
      return;
    }
  }
  set_none(out);
}

// ---- comparison -------------------------------------------------------------------

inline std::string mold_of(const Cell* v, uint32_t flags) {
  std::string t;
  mold_to_text(t, v, flags);
  return t;
}

// A value's text for a fault report, under a catch point: mold/all refuses
// some values (a word whose name has no text, one loaded back wrongly
// among them), and the report must not end the run with an uncaught error.
// Then the plain text, marked so.
inline std::string report_text(const Cell* v, uint32_t flags) {
  std::string t;
  if (!raises([&] { mold_to_text(t, v, flags); })) return t;
  int code = (int)VAL_ERR_CODE(THROWN_CELL);
  t.clear();
  if ((flags & MOLD_ALL) && !raises([&] { mold_to_text(t, v, flags & ~(uint32_t)MOLD_ALL); }))
    return t + "\n(plain mold: mold/all raised error " + std::to_string(code) + ")";
  return "(no text: mold raised error " + std::to_string(code) + ")";
}

// Whether b (loaded back from a's text) is a: the same datatype and
// content.  With `all` positions and whole series count (construction
// syntax keeps them); otherwise the values from the position.  A decimal
// is the same when its bits are, or when both write the same text (15
// digits are what the text keeps).
inline bool same(const Cell* a, const Cell* b, bool all) {
  if (a->type != b->type) return false;
  switch (a->type) {
    case T_NONE: case T_UNSET: return true;
    case T_LOGIC: return VAL_LOGIC(a) == VAL_LOGIC(b);
    case T_DECIMAL:
      return memcmp(&a->w1, &b->w1, 8) == 0 || mold_of(a, 0) == mold_of(b, 0);
    case T_MONEY: return get_double(a) == get_double(b) && a->w3 == b->w3;
    case T_DATATYPE: return a->w1 == b->w1;
    case T_INTEGER: case T_CHAR: case T_PAIR: case T_TIME: case T_DATE: case T_TUPLE:
      return a->w1 == b->w1 && a->w2 == b->w2 && a->w3 == b->w3;
    case T_WORD: case T_SET_WORD: case T_GET_WORD: case T_LIT_WORD: case T_REFINEMENT:
      return strcmp(symbol_name(VAL_SYM(a)), symbol_name(VAL_SYM(b))) == 0;
    case T_IMAGE: return mold_of(a, MOLD_ALL) == mold_of(b, MOLD_ALL);
    case T_BITSET:
      return SER_TAIL(VAL_SERIES(a)) == SER_TAIL(VAL_SERIES(b)) &&
             memcmp(STR_HEAD(VAL_SERIES(a)), STR_HEAD(VAL_SERIES(b)), SER_TAIL(VAL_SERIES(a))) == 0;
    case T_OBJECT: {
      CtxH x = VAL_CTX(a), y = VAL_CTX(b);
      if (CTX_LEN(x) != CTX_LEN(y)) return false;
      for (uint32_t i = 1; i < CTX_LEN(x); i++) {
        if (strcmp(symbol_name(VAL_SYM(CTX_KEY(x, i))), symbol_name(VAL_SYM(CTX_KEY(y, i)))) != 0) return false;
        if (!same(CTX_VALUE(x, i), CTX_VALUE(y, i), all)) return false;
      }
      return true;
    }
    case T_FUNCTION: {
      Cell sa, sb, ba, bb;
      set_series(&sa, T_BLOCK, VAL_FUNC_SPEC(a), 0);
      set_series(&sb, T_BLOCK, VAL_FUNC_SPEC(b), 0);
      set_series(&ba, T_BLOCK, a->w3, 0);
      set_series(&bb, T_BLOCK, b->w3, 0);
      return same(&sa, &sb, all) && same(&ba, &bb, all);
    }
    case T_LIST: {
      Cell la = *list_to_block(a);
      save_value(&la);
      Cell lb = *list_to_block(b);
      save_value(&lb);
      return same(&la, &lb, all);
    }
  }
  if (is_any_string(a->type)) {
    uint32_t from_a = all ? 0 : VAL_INDEX(a), from_b = all ? 0 : VAL_INDEX(b);
    if (all && VAL_INDEX(a) != VAL_INDEX(b)) return false;
    uint32_t na = SER_TAIL(VAL_SERIES(a)) - from_a, nb = SER_TAIL(VAL_SERIES(b)) - from_b;
    return na == nb && memcmp(STR_HEAD(VAL_SERIES(a)) + from_a, STR_HEAD(VAL_SERIES(b)) + from_b, na) == 0;
  }
  if (is_any_block(a->type)) {
    uint32_t from_a = all ? 0 : VAL_INDEX(a), from_b = all ? 0 : VAL_INDEX(b);
    if (all && VAL_INDEX(a) != VAL_INDEX(b)) return false;
    uint32_t na = SER_TAIL(VAL_SERIES(a)) - from_a, nb = SER_TAIL(VAL_SERIES(b)) - from_b;
    if (na != nb) return false;
    for (uint32_t i = 0; i < na; i++)
      if (!same(BLK_AT(VAL_SERIES(a), from_a + i), BLK_AT(VAL_SERIES(b), from_b + i), all)) return false;
    return true;
  }
  return false;
}

// ---- the round trip ---------------------------------------------------------------

// Code the check runs: load/all of a text, and save (with or without /all)
// into a binary loaded back with load, as a file would be.
inline const char* setup_code() {
  return "rt-load-all: func [text] [load/all text]\n"
         "rt-save-load: func [value all? /local b] [\n"
         "    b: copy #{} either all? [save/all b :value] [save b :value] load to string! b\n"
         "]\n";
}

// Values plain mold writes as literals that read back as they are (no
// none, logic, objects, functions, hashes, lists; no issue that loses its
// delimiters).
inline bool literal(const Cell* v) {
  switch (v->type) {
    case T_NONE: case T_LOGIC: case T_UNSET: case T_DATATYPE: case T_OBJECT: case T_FUNCTION:
    case T_HASH: case T_LIST: case T_BITSET: case T_IMAGE:
      return false;
    case T_ISSUE:
      for (uint32_t i = VAL_INDEX(v); i < SER_TAIL(VAL_SERIES(v)); i++)
        if (is_delimiter(STR_HEAD(VAL_SERIES(v))[i])) return false;
      return true;
  }
  if (is_any_block(v->type)) {
    for (uint32_t i = VAL_INDEX(v); i < SER_TAIL(VAL_SERIES(v)); i++)
      if (!literal(BLK_AT(VAL_SERIES(v), i))) return false;
  }
  return true;
}

enum Outcome { KEPT, REFUSED, FAULT };

struct Check {
  Outcome outcome = KEPT;
  std::string what;   // the fault, with the text
};

inline Cell* global_fn(const char* name) { return get_global_value(canonical_of(intern_word(name))); }

// mold/all then load/all, save/all then load, and for literals plain save
// then load: each gives the value back, or mold refuses it with an error
// (too deep to read back, a word whose name has no text).
inline Check check_round_trip(const Cell* v) {
  Check r;
  SaveMark mark;
  std::string text;
  if (raises([&] { mold_to_text(text, v, MOLD_ALL); })) {
    int code = (int)VAL_ERR_CODE(THROWN_CELL);
    if (code == ERR_STACK_OVERFLOW || code == ERR_INVALID_ARG) {
      r.outcome = REFUSED;
      return r;
    }
    r.outcome = FAULT;
    r.what = "mold/all raised " + std::to_string(code);
    return r;
  }
  Cell str;
  init_string_value(&str, text.data(), (uint32_t)text.size());
  save_value(&str);
  Cell back;
  if (raises([&] { back = *invoke_function(global_fn("rt-load-all"), &str, nullptr); })) {
    r.outcome = FAULT;
    r.what = "mold/all text does not load (error " + std::to_string(VAL_ERR_CODE(THROWN_CELL)) + "):\n" + text;
    return r;
  }
  save_value(&back);
  if (back.type != T_BLOCK || count_remaining_units(&back) != 1 || !same(v, VAL_BLK(&back), true)) {
    r.outcome = FAULT;
    r.what = "mold/all text loads back as another value:\n" + text + "\n----\n" + report_text(&back, MOLD_ALL);
    return r;
  }
  if (v->type == T_UNSET) return r;   // save takes a value
  for (bool all : {true, false}) {
    if (!all && !literal(v)) continue;
    Cell flag;
    set_logic(&flag, all);
    Cell loaded;
    if (raises([&] { loaded = *invoke_function(global_fn("rt-save-load"), v, &flag, nullptr); })) {
      r.outcome = FAULT;
      r.what = std::string(all ? "save/all" : "save") + " then load raised " +
               std::to_string(VAL_ERR_CODE(THROWN_CELL)) + ":\n" + text;
      return r;
    }
    save_value(&loaded);
    // A block of several values is saved without its brackets, from its
    // position, and loads back as a new block of those values.
    bool spread = v->type == T_BLOCK && count_remaining_units(v) > 1;
    if (!same(v, &loaded, all && !spread)) {
      r.outcome = FAULT;
      r.what = std::string(all ? "save/all" : "save") + " then load gives another value:\n" +
               report_text(v, all ? (uint32_t)MOLD_ALL : 0u) + "\n----\n" + report_text(&loaded, MOLD_ALL) +
               "\n(the value under mold/all: " + text + ")";
      return r;
    }
  }
  return r;
}

}  // namespace value_builder
