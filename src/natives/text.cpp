// Text and series natives: case conversion, tab conversion, reverse, bit
// shifting, the extreme-value search, hexadecimal text and the reversible
// scrambling of encloak / decloak.
//
// Except where noted they change their argument in place and return it;
// to-hex, dehex, detab and the extreme-value search answer new values.
#include "boot_args.h"
#include "kernel/crypto_lib.h"
#include "kernel/core.h"

namespace {

// Counts for /part: an integer, or a position in the same series measured
// from the index.  Raises invalid-arg for any other range.
int64_t part_distance(const Cell* series, const Cell* range) {
  if (range->type == T_INTEGER) return VAL_INT(range);
  if (is_series_type(range->type) && VAL_SERIES(range) == VAL_SERIES(series))
    return (int64_t)VAL_INDEX(range) - (int64_t)VAL_INDEX(series);
  raise_error_arg(ERR_INVALID_ARG, range);
}

uint32_t clamp_part(const Cell* series, int64_t n) {
  uint32_t rest = count_remaining_units(series);
  return (uint64_t)n > rest ? rest : (uint32_t)n;
}

// lowercase and uppercase: string /part range.
static_assert(ARG_lowercase::part == ARG_uppercase::part && ARG_lowercase::range == ARG_uppercase::range);
Cell* change_case(Cell* args, const uint8_t* table) {
  Cell* v = args + ARG_lowercase::string;
  if (v->type == T_CHAR) {
    set_char(CHAR_CELL, table[VAL_CHAR(v)]);
    return CHAR_CELL;
  }
  uint32_t n = count_remaining_units(v);
  if (ref_on(args, ARG_lowercase::part)) {
    int64_t k = part_distance(v, args + ARG_lowercase::range);
    if (k < 0) raise_error_arg(ERR_OUT_OF_RANGE, args + ARG_lowercase::range);
    n = clamp_part(v, k);
  }
  uint8_t* p = VAL_BIN(v);
  for (uint32_t i = 0; i < n; i++) p[i] = table[p[i]];
  return v;
}

// entab and detab: string /size number.
static_assert(ARG_entab::size == ARG_detab::size && ARG_entab::number == ARG_detab::number);
int tab_size(const Cell* args, bool allow_zero) {
  if (!ref_on(args, ARG_entab::size)) return 4;
  const Cell* n = args + ARG_entab::number;
  int32_t k = VAL_INT(n);
  if (k < 0 || (k == 0 && !allow_zero)) raise_error_arg(ERR_INVALID_ARG, n);
  return k;
}

}  // namespace

Cell* N_lowercase(Cell* args, Pos*) { return change_case(args, lower_case_table); }
Cell* N_uppercase(Cell* args, Pos*) { return change_case(args, upper_case_table); }

// Within the leading run of spaces and tabs of each line, every complete
// group of `size` spaces becomes a tab; spaces left over before a tab or a
// line end are dropped, those before the first other character stay.
Cell* N_entab(Cell* args, Pos*) {
  Cell* v = args;
  uint32_t size = (uint32_t)tab_size(args, false);
  SerH s = VAL_SERIES(v);
  uint32_t tail = SER_TAIL(s), index = VAL_INDEX(v);
  if (index >= tail) return v;
  uint8_t* p = STR_HEAD(s);
  uint32_t w = index;
  uint32_t r = index;
  while (r < tail) {
    uint32_t spaces = 0;
    while (r < tail && (p[r] == ' ' || p[r] == '\t')) {
      if (p[r] == '\t') { spaces = 0; p[w++] = '\t'; }
      else if (++spaces == size) { spaces = 0; p[w++] = '\t'; }
      r++;
    }
    if (r < tail && p[r] != '\n')
      for (; spaces; spaces--) p[w++] = ' ';
    while (r < tail && p[r] != '\n') p[w++] = p[r++];
    if (r < tail) p[w++] = p[r++];   // the newline
  }
  if (w < tail) remove_series(s, w, tail - w);
  return v;
}

// A new series replaces the argument's: tabs from the index become spaces
// up to the next multiple of `size` (columns counted from the index and
// from every line end); size 0 drops them.
Cell* N_detab(Cell* args, Pos*) {
  Cell* v = args;
  uint32_t size = (uint32_t)tab_size(args, true);
  SerH s = VAL_SERIES(v);
  uint32_t tail = SER_TAIL(s);
  uint32_t index = VAL_INDEX(v) < tail ? VAL_INDEX(v) : tail;
  uint64_t tabs = 0;
  for (uint32_t i = index; i < tail; i++) tabs += STR_HEAD(s)[i] == '\t';
  uint64_t room = (uint64_t)tail + tabs * (size ? size - 1 : 0);
  if (room >= (1u << 29)) raise_error(ERR_NO_MEMORY);
  SerH out = make_string(STR_HEAD(s), index);
  SaveMark mark;
  save_series(out);
  reserve_series(out, (uint32_t)(room - index) + 1);   // and the terminator
  uint8_t* d = STR_HEAD(out);
  const uint8_t* p = STR_HEAD(s);
  uint32_t w = index, col = 0;
  for (uint32_t i = index; i < tail; i++) {
    uint8_t c = p[i];
    if (c == '\t') {
      if (size) {
        uint32_t stop = (col / size + 1) * size;
        for (; col < stop; col++) d[w++] = ' ';
      }
      continue;
    }
    d[w++] = c;
    col = c == '\n' ? 0 : col + 1;
  }
  set_series_tail(out, w);
  terminate_series(out);
  set_val_series(v, out);
  return v;
}

Cell* N_reverse(Cell* args, Pos*) {
  Cell* v = args;
  if (v->type == T_PAIR) {
    set_pair(v, VAL_PAIR_Y(v), VAL_PAIR_X(v));
    return v;
  }
  if (v->type == T_TUPLE) {
    uint8_t* b = tuple_bytes(v);
    uint32_t n = tuple_len(v) > 10 ? 10 : (uint32_t)tuple_len(v);
    for (uint32_t i = 0; i < n / 2; i++) std::swap(b[i], b[n - 1 - i]);
    return v;
  }
  // A list is reversed by relinking its nodes; a hash is re-indexed after.
  if (v->type == T_LIST) return reverse_list(v, is_true(args + ARG_reverse::part) ? args + ARG_reverse::range : nullptr);
  uint32_t n = count_remaining_units(v);
  if (is_true(args + ARG_reverse::part)) {
    int64_t k = part_distance(v, args + ARG_reverse::range);
    if (k < 1) raise_error_arg(ERR_OUT_OF_RANGE, args + ARG_reverse::range);
    n = clamp_part(v, k);
  }
  if (n < 2) return v;
  SerH s = VAL_SERIES(v);
  block_changed(s);
  uint32_t w = SER_WIDTH(s);
  uint8_t* base = STR_HEAD(s) + (size_t)VAL_INDEX(v) * w;
  uint8_t tmp[sizeof(Cell)];
  for (uint32_t i = 0, j = n - 1; i < j; i++, j--) {
    memcpy(tmp, base + (size_t)i * w, w);
    memcpy(base + (size_t)i * w, base + (size_t)j * w, w);
    memcpy(base + (size_t)j * w, tmp, w);
  }
  if (v->type == T_HASH) rehash_values(v, 0);
  return v;
}

// Integers: right shifts are arithmetic unless /logical.  Binaries read
// /logical the other way round: a right shift zero-fills each byte by
// default and sign-fills it (the byte taken as signed) with /logical.
Cell* N_shift(Cell* args, Pos*) {
  Cell* v = args;
  uint32_t bits = (uint32_t)VAL_INT(args + ARG_shift::bits) & 31;
  bool left = is_true(args + ARG_shift::left), logical = is_true(args + ARG_shift::logical);
  if (v->type == T_INTEGER) {
    uint32_t x = VAL_BITS(v);
    if (left) x <<= bits;
    else if (logical) x >>= bits;
    else x = (uint32_t)((int32_t)x >> bits);
    return result_int((int32_t)x);
  }
  uint32_t n = count_remaining_units(v);
  if (is_true(args + ARG_shift::part)) {
    int32_t k = VAL_INT(args + ARG_shift::length);
    if (k < 1) raise_error_arg(ERR_OUT_OF_RANGE, args + ARG_shift::length);
    n = clamp_part(v, k);
  }
  uint8_t* p = VAL_BIN(v);
  for (uint32_t i = 0; i < n; i++) {
    if (left) p[i] = bits >= 8 ? 0 : (uint8_t)(p[i] << bits);
    else if (logical) p[i] = (uint8_t)((int8_t)p[i] >> (bits >= 8 ? 7 : bits));
    else p[i] = bits >= 8 ? 0 : (uint8_t)(p[i] >> bits);
  }
  return v;
}

Cell* N_to_hex(Cell* args, Pos*) {
  static const char digits[] = "0123456789ABCDEF";
  uint32_t x = VAL_BITS(args);
  char text[8];
  for (int i = 7; i >= 0; i--, x >>= 4) text[i] = digits[x & 15];
  SerH s = make_string(text, 8);
  set_series(RESULT_CELL, T_ISSUE, s);
  return RESULT_CELL;
}

static int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

Cell* N_dehex(Cell* args, Pos*) {
  const Cell* v = args;
  uint32_t n = count_remaining_units(v);
  SerH out = make_string(nullptr, n);
  const uint8_t* p = VAL_BIN(v);
  uint8_t* d = STR_HEAD(out);
  uint32_t w = 0;
  for (uint32_t i = 0; i < n;) {
    if (p[i] != '%') { d[w++] = p[i++]; continue; }
    if (n - i >= 3) {
      int hi = hex_value(p[i + 1]), lo = hex_value(p[i + 2]);
      if (hi >= 0 && lo >= 0 && (hi | lo)) { d[w++] = (uint8_t)(hi * 16 + lo); i += 3; continue; }
    }
    // An invalid (or zero) escape stays as written, with the byte after it.
    d[w++] = p[i++];
    if (i < n) d[w++] = p[i++];
  }
  set_series_tail(out, w);
  terminate_series(out);
  set_series(RESULT_CELL, v->type, out);
  return RESULT_CELL;
}

// ---- encloak / decloak --------------------------------------------------------------

namespace {

const uint8_t CLOAK_CHECK_START = 0xA5;

// The built-in key an empty key stands for (a build setting, see
// CMakeLists.txt): data cloaked with it must still decloak.
#ifndef TOVRA_CLOAK_KEY
#define TOVRA_CLOAK_KEY "Tovra2.7.8"
#endif
constexpr char CLOAK_DEFAULT_KEY[] = TOVRA_CLOAK_KEY;
static_assert(sizeof CLOAK_DEFAULT_KEY - 1 == 10, "the default cloak key has 10 bytes");

// The key from its index (an empty one is the default key); unless /with
// it is stretched to 20 bytes and replaced by their SHA-1 digest.
uint32_t cloak_key(const Cell* key, bool with, uint8_t out[64], const uint8_t** kp) {
  uint32_t n = count_remaining_units(key);
  const uint8_t* k = VAL_BIN(key);
  if (n == 0) {
    k = (const uint8_t*)CLOAK_DEFAULT_KEY;
    n = sizeof CLOAK_DEFAULT_KEY - 1;
  }
  if (with) { *kp = k; return n; }
  uint8_t fill[20];
  for (uint32_t i = 0; i < 20; i++) fill[i] = k[i % n];
  unsigned int len = 0;
  const CryptoLibrary& c = crypto();
  if (!c.EVP_Digest(fill, 20, out, &len, c.EVP_sha1(), nullptr) || len != 20)
    raise_error_arg(ERR_INVALID_ARG, key);
  *kp = out;
  return 20;
}

uint8_t check_byte(const uint8_t* d, uint32_t n) {
  uint8_t c = CLOAK_CHECK_START;
  for (uint32_t i = 1; i < n; i++) c = (uint8_t)(c + d[i]);
  return c;
}

// encloak and decloak: data key /with.
static_assert(ARG_encloak::key == ARG_decloak::key && ARG_encloak::with == ARG_decloak::with);
Cell* cloak_data(Cell* args, bool decode) {
  Cell* v = args + ARG_encloak::data;
  uint32_t n = count_remaining_units(v);
  if (n == 0) return v;
  uint8_t digest[64];
  const uint8_t* key;
  uint32_t kl = cloak_key(args + ARG_encloak::key, ref_on(args, ARG_encloak::with), digest, &key);
  uint8_t* d = VAL_BIN(v);   // no allocation since: the pointer stays valid
  if (!decode) {
    d[0] ^= check_byte(d, n);
    for (uint32_t i = 1; i < n; i++) d[i] ^= key[i % kl] ^ d[i - 1];
  } else {
    for (uint32_t i = n - 1; i >= 1; i--) d[i] ^= key[i % kl] ^ d[i - 1];
    d[0] ^= check_byte(d, n);
  }
  return v;
}

}  // namespace

Cell* N_encloak(Cell* args, Pos*) { return cloak_data(args, false); }
Cell* N_decloak(Cell* args, Pos*) { return cloak_data(args, true); }

// ---- minimum-of / maximum-of -----------------------------------------------------------

// minimum-of and maximum-of: series /skip size /case.
static_assert(ARG_minimum_of::skip == ARG_maximum_of::skip && ARG_minimum_of::size == ARG_maximum_of::size &&
              ARG_minimum_of::case_ == ARG_maximum_of::case_);
static Cell* min_max(Cell* args, bool want_max) {
  int skip = ref_on(args, ARG_minimum_of::skip) ? VAL_INT(args + ARG_minimum_of::size) : 1;
  bool cs = ref_on(args, ARG_minimum_of::case_);
  if (!series_min_max(args, skip, want_max, cs, RESULT_CELL)) return NONE_CELL;
  return RESULT_CELL;
}

Cell* N_minimum_of(Cell* args, Pos*) { return min_max(args, false); }
Cell* N_maximum_of(Cell* args, Pos*) { return min_max(args, true); }
