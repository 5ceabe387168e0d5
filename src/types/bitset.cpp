// The bitset datatype: a byte series (at index 0) where bit n lives in byte
// n / 8 under the mask 1 << (n mod 8).  A character set has 256 bits.
#include "series_frame.h"
#include "series.h"
#include "compare.h"
#include "typerow.h"
#include "kernel/gc.h"
#include "mold.h"
#include "kernel/heap_image.h"

using namespace series_frame;

namespace {

// Capacity in bits, eight per stored byte: a 32-byte series holds 256 bits.
inline uint32_t bit_count(const Cell* bs) { return SER_TAIL(VAL_SERIES(bs)) * 8; }

// The tail is set to the full byte count so that bit_count sees every zeroed byte as part of the
// set.
SerH new_bits(uint32_t bytes) {
  SerH s = make_string(nullptr, bytes);
  memset(STR_HEAD(s), 0, bytes);
  SER(s)->tail = bytes;
  terminate_series(s);
  return s;
}

// Sets or clears bit n; a bit outside the set is refused with `culprit`.
void put_bit(const Cell* bs, int64_t n, bool on, const Cell* culprit) {
  // Bits past the capacity are refused, not grown into. Bit n sits in byte n >> 3 under mask 1 <<
  // (n & 7); bit 10 is byte 1, mask 0x04.
  if (n < 0 || n >= (int64_t)bit_count(bs)) raise_error_arg(ERR_INVALID_ARG, culprit);
  uint8_t* d = STR_HEAD(VAL_SERIES(bs));
  uint8_t mask = (uint8_t)(1u << (n & 7));
  if (on) d[n >> 3] |= mask;
  else d[n >> 3] &= (uint8_t)~mask;
}

// Unlike put_bit, a bit past the capacity reads as clear instead of raising.
bool get_bit(const Cell* bs, uint32_t n) {
  return n < bit_count(bs) && (STR_HEAD(VAL_SERIES(bs))[n >> 3] & (1u << (n & 7)));
}

// insert and remove: an integer bit, a char's code, or every byte of a
// string kind from its index.
void put_value(const Cell* bs, const Cell* v, bool on) {
  if (v->type == T_INTEGER) {
    put_bit(bs, VAL_INT(v), on, v);
  } else if (v->type == T_CHAR) {
    put_bit(bs, VAL_CHAR(v), on, v);
  } else if (is_any_string(v->type)) {
    // Each byte from the string's index is taken as a bit number, so "AB" touches bits 65 and 66.
    uint32_t n = count_remaining_units(v);
    for (uint32_t i = 0; i < n; i++) {
      uint8_t b = VAL_BIN(v)[i];
      // A 16-bit set refuses any byte of 16 or more with the whole string as culprit.
      if (b >= bit_count(bs)) raise_error_arg(ERR_INVALID_ARG, v);
      put_bit(bs, b, on, v);
    }
  } else {
    raise_error_arg(ERR_INVALID_ARG, v);
  }
}

// The word of a char range, interned at first use (boot makes bitsets with
// ranges, so the booted-heap image carries it).
Sym range_dash = 0;

// The block spec of make: chars, char - char ranges, string kinds.
void put_block(const Cell* bs, const Cell* spec) {
  // Only chars, char ranges and string kinds are accepted; anything else raises with that cell.
  SerH b = VAL_SERIES(spec);
  uint32_t tail = SER_TAIL(b);
  for (uint32_t i = VAL_INDEX(spec); i < tail; i++) {
    const Cell* c = BLK_AT(b, i);
    if (c->type == T_CHAR) {
      const Cell* next = i + 1 < tail ? BLK_AT(b, i + 1) : nullptr;
      // A char followed by the word `-` starts an inclusive range: #"a" - #"c" sets bits 97 to 99.
      if (next && next->type == T_WORD && VAL_CANON(next) == canon_sym(&range_dash, "-")) {
        // A trailing `-` with nothing after it leaves hi on the word, which then fails the char
        // test.
        const Cell* hi = i + 2 < tail ? BLK_AT(b, i + 2) : next;
        if (hi->type != T_CHAR || VAL_CHAR(hi) < VAL_CHAR(c)) raise_error_arg(ERR_PAST_END, hi);
        for (uint32_t k = VAL_CHAR(c); k <= VAL_CHAR(hi); k++) put_bit(bs, k, true, hi);
        // Together with the loop's own step this skips the `-` and the high char.
        i += 2;
      } else {
        put_bit(bs, VAL_CHAR(c), true, c);
      }
    } else if (is_any_string(c->type)) {
      put_value(bs, c, true);
    } else {
      raise_error_arg(ERR_INVALID_ARG, c);
    }
  }
}

// Builds the set in RESULT_CELL first, then fills it, so the fill helpers have a bitset cell to
// write into.
Cell* make_bitset(const Cell* spec) {
  int64_t bits;
  switch (spec->type) {
    case T_INTEGER: bits = VAL_INT(spec); break;
    // Chars, strings and blocks always get 256 bits, whatever their contents.
    case T_CHAR: case T_STRING: case T_BLOCK: bits = 256; break;
    case T_BINARY: bits = (int64_t)count_remaining_units(spec) * 8; break;
    default: raise_error_arg(ERR_INVALID_ARG, spec);
  }
  // A negative size is refused like a size that is not a whole number of bytes.
  if (bits < 0 || bits % 8) raise_error_arg(ERR_INVALID_ARG, spec);
  // Beyond 2^28 bytes the size is treated as out of memory. An integer spec of 24 gives 3 zeroed
  // bytes; 20 is refused.
  if (bits / 8 > (1 << 28)) raise_error(ERR_NO_MEMORY);
  SerH s = new_bits((uint32_t)(bits / 8));
  set_series(RESULT_CELL, T_BITSET, s);
  if (spec->type == T_BINARY) {
    uint32_t n = count_remaining_units(spec);
    if (n) memcpy(STR_HEAD(s), VAL_BIN(spec), n);
  } else if (spec->type == T_CHAR || spec->type == T_STRING) {
    put_value(RESULT_CELL, spec, true);
  } else if (spec->type == T_BLOCK) {
    put_block(RESULT_CELL, spec);
  }
  return RESULT_CELL;
}

// Answers TRUE_CELL or NONE_CELL. Chars and integers past the capacity raise rather than answer
// none.
Cell* find_in_bitset(const Cell* bs, const Cell* v) {
  switch (v->type) {
    case T_CHAR:
      if (VAL_CHAR(v) >= bit_count(bs)) raise_error_arg(ERR_INVALID_ARG, v);
      return get_bit(bs, VAL_CHAR(v)) ? TRUE_CELL : NONE_CELL;
    case T_INTEGER:
      if (VAL_INT(v) < 0 || (uint32_t)VAL_INT(v) >= bit_count(bs)) raise_error_arg(ERR_INVALID_ARG, v);
      return get_bit(bs, (uint32_t)VAL_INT(v)) ? TRUE_CELL : NONE_CELL;
    default:
      if (!is_any_string(v->type)) raise_error_arg(ERR_INVALID_ARG, v);
      // A string against a zero-bit set raises out of range. Against any other set, an empty
      // string answers true because nothing is tested.
      if (bit_count(bs) == 0) raise_error_arg(ERR_OUT_OF_RANGE, v);
      uint32_t n = count_remaining_units(v);
      for (uint32_t i = 0; i < n; i++)
        if (!get_bit(bs, VAL_BIN(v)[i])) return NONE_CELL;
      return TRUE_CELL;
  }
}

}  // namespace

Cell* T_Bitset(Cell* args, int action) {
  Cell* bs = &args[ACT_VALUE];
  switch (action) {
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ: case A_NOT_EQUALQ: case A_STRICT_NOT_EQUALQ:
    case A_GREATERQ: case A_LESSERQ: case A_GREATER_OR_EQUALQ: case A_LESSER_OR_EQUALQ:
    case A_MINIMUM: case A_MAXIMUM: {
      Cell* b = &args[ACT_ARG];
      // A bitset compared with another type goes to the mismatched-comparison path instead of a
      // byte compare.
      if (b->type != T_BITSET) return mismatched_comparison(action, bs, b);
      return comparison_result(action, compare_strings(bs, b, true), bs, b);
    }
    // Both actions flip every byte into a new series of the same length; the argument is not
    // changed.
    case A_NEGATE: case A_COMPLEMENT: {
      uint32_t n = SER_TAIL(VAL_SERIES(bs));
      SerH s = new_bits(n);
      const uint8_t* from = STR_HEAD(VAL_SERIES(bs));
      for (uint32_t i = 0; i < n; i++) STR_HEAD(s)[i] = (uint8_t)~from[i];
      set_series(RESULT_CELL, T_BITSET, s);
      return RESULT_CELL;
    }
    // True when no bit is set, whatever the capacity.
    case A_TAILQ: {
      SerH s = VAL_SERIES(bs);
      for (uint32_t i = 0; i < SER_TAIL(s); i++)
        if (STR_HEAD(s)[i]) return FALSE_CELL;
      return TRUE_CELL;
    }
    // The capacity in bits, not the count of set bits.
    case A_LENGTHQ: return result_int((int32_t)bit_count(bs));
    case A_FIND: return find_in_bitset(bs, &args[ARG_find::value]);
    case A_MAKE: case A_TO: return make_bitset(&args[ACT_ARG]);
    case A_COPY: {
      SerH s = VAL_SERIES(bs);
      SerH c = new_bits(SER_TAIL(s));
      memcpy(STR_HEAD(c), STR_HEAD(s), SER_TAIL(s));
      set_series(RESULT_CELL, T_BITSET, c);
      return RESULT_CELL;
    }
    // Insert and remove change the set in place and answer the same cell.
    case A_INSERT:
      put_value(bs, &args[ARG_insert::value], true);
      return bs;
    case A_REMOVE:
      // Remove needs its part refinement; the range argument names the bits to clear.
      if (!ref_on(args, REMOVE_PART)) raise_error_arg(ERR_INVALID_ARG, bs);
      put_value(bs, args + REMOVE_RANGE, false);
      return bs;
    case A_CLEAR:
      // All bits are cleared but the capacity stays.
      memset(STR_HEAD(VAL_SERIES(bs)), 0, SER_TAIL(VAL_SERIES(bs)));
      return bs;
    default:
      raise_cannot_use(bs->type, action);
  }
}

// ---- row -------------------------------------------------------------------------

static int compare_bitsets(const Cell* a, const Cell* b, bool) { return compare_strings(a, b, true); }

static void mold_bitset(std::string& o, const Cell* v, uint32_t flags) {
  // Construction syntax only for mold/all; form and plain mold give the `make bitset!` form.
  bool all = (flags & MOLD_ALL) && !(flags & MOLD_FORM);
  MoldLevel construct(all);
  o += all ? "#[bitset! " : "make bitset! ";
  SerH s = VAL_SERIES(v);
  mold_binary_bytes(o, STR_HEAD(s), SER_TAIL(s));
  if (all) o += ']';
}

// #[bitset! #{bits}]
static bool construct_bitset(Cell* result, int, const Cell* bits, const Cell*) {
  if (bits->type != T_BINARY) return false;
  // The binary's own series becomes the bitset's, read from index 0.
  set_series(result, T_BITSET, VAL_SERIES(bits), 0);
  return true;
}

extern const TypeRow bitset_row = {
    .actions = T_Bitset,
    .mark = mark_bytes_cell,
    .compare = compare_bitsets,
    .mold = mold_bitset,
    .construct = construct_bitset};

// Keeps the interned range word in the booted-heap image, since boot-time bitsets intern it.
static const ImageSlot bitset_slots[] = {IMAGE_SLOT(range_dash, IMAGE_BYTES)};
static ImageSlotsRegistration bitset_image_slots(bitset_slots);
