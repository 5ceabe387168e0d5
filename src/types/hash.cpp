// The hash datatype: a block whose values are also filed in an index
// (payload word 3), so find and select go straight to the candidates.
//
// Index layout: a series of 8-byte entries.  Entries 0 and 1 are the header
// {slot count, shift, free link, first unused link}; a power-of-two table of
// slots {tag, ref} follows, then the links {next, value}.  The tag is a
// value's whole hash; each tag in use owns one slot, found by linear probing
// from its home (the tag spread by a multiply, so that sequential integers
// do not crowd together).  The slot's ref is the one value index filed under
// the tag, or CHAIN | the first link of a list of all of them (values filed
// many times, or a rare clash of tags).  A lookup thus reads the slots from
// the home on, mostly within one cache line, and stops at its tag or at an
// empty slot, where a chained index would follow links to lines of their
// own.  A slot taken out is filled by moving later entries of its cluster
// back (no tombstones), so clusters never outlive the values in them.
//
// Every value of the block, from its head, is filed.  The index is grown in
// place, never replaced: every copy of a hash value names the same index
// node.  Searches compare every candidate with the block itself, so an entry
// that went stale costs time, never a wrong answer; a value the upkeep
// expects but does not find is repaired by a full rebuild.  The index is
// grown before the block changes, so that filing the changed values never
// allocates: running out of memory leaves the block and its index as they
// were, never a value the index has lost.
#include "series_frame.h"
#include "hash.h"
#include "typerow.h"
#include "kernel/gc.h"
#include "mold.h"
#include "series.h"
#include "compare.h"
#include "number.h"
#include "scan.h"
#include "kernel/fatal.h"

using namespace series_frame;

namespace {

struct Slot { uint32_t tag, ref; };
struct Link { uint32_t next, value; };
struct Header { uint32_t cap, shift, free, high; };
constexpr uint32_t NIL = 0xFFFFFFFFu;
constexpr uint32_t CHAIN = 0x80000000u;
constexpr uint32_t FIRST_SLOT = 2;   // entries the header takes

inline Header* header(SerH ix) { return (Header*)SER_DATA(ix); }
inline uint32_t slot_count(SerH ix) { return header(ix)->cap; }
inline Slot* slots(SerH ix) { return (Slot*)SER_DATA(ix) + FIRST_SLOT; }
// Links are numbered as entries of the whole index.
inline Link* links(SerH ix) { return (Link*)SER_DATA(ix); }

SerH new_index(uint32_t entry_count) {
  SerH ix = make_series(entry_count + 1, sizeof(Slot));
  SER(ix)->tail = entry_count;
  memset(SER_DATA(ix), 0xFF, (size_t)entry_count * sizeof(Slot));
  return ix;
}

// More entries at the end: half the entry count again.
void grow_hash_index(SerH ix, uint32_t at_least) {
  uint32_t tail = SER_TAIL(ix);
  uint32_t extra = tail / 2;
  if (extra < at_least) extra = at_least;
  if (extra < 16) extra = 16;
  expand_series(ix, tail, extra);
}

// Links never used yet (the free list aside).
inline uint32_t spare_links(SerH ix) { return SER_TAIL(ix) - header(ix)->high; }

void reserve_links(SerH ix, uint64_t count) {
  uint32_t spare = spare_links(ix);
  if (spare < count) grow_hash_index(ix, (uint32_t)(count - spare));
}

// Room to file count values into cap slots without growing again: no more
// links than values are ever in use after a full filing.
void reserve_index(SerH ix, uint32_t cap, uint64_t count) {
  uint64_t want = (uint64_t)FIRST_SLOT + cap + count;
  if (SER_TAIL(ix) < want) grow_hash_index(ix, (uint32_t)(want - SER_TAIL(ix)));
}

uint32_t take_link(SerH ix) {
  Header* h = header(ix);
  uint32_t e = h->free;
  if (e != NIL) {
    h->free = links(ix)[e].next;
    return e;
  }
  if (h->high >= SER_TAIL(ix)) grow_hash_index(ix, 1);
  return header(ix)->high++;
}

void free_link(SerH ix, uint32_t e) {
  Link* l = links(ix);
  l[e].value = NIL;
  l[e].next = header(ix)->free;
  header(ix)->free = e;
}

inline uint32_t home_of(uint32_t tag, uint32_t shift) { return (tag * 0x9E3779B1u) >> shift; }

// The values a table of cap slots files before it is rebuilt larger.
inline bool fits(uint64_t count, uint32_t cap) { return count * 5 <= (uint64_t)cap * 4; }

// Decimals and money are equal within a few units of their last place.
// Counted on a line where the doubles' order is the integers' (-0 at 0),
// two equal amounts are fewer than 64 apart; so an amount's tag is that of
// its cell of 64 doubles, and a search tries the cells either side too.
inline int64_t decimal_cell(const Cell* v) {
  double d = get_double(v);
  int64_t bits;
  memcpy(&bits, &d, sizeof bits);
  int64_t line = bits < 0 ? -(bits & INT64_MAX) : bits;
  return line >> 6;
}

inline uint32_t cell_tag(int64_t cell) {
  uint64_t h = (uint64_t)cell * 0x9E3779B97F4A7C15ull;
  return (uint32_t)(h ^ (h >> 32));
}

// A value's tag is its datatype row's hash hook; a datatype without one
// files all its values under one tag.  The usual keys' hooks, text and
// integers, are called here directly.
[[gnu::always_inline]] inline uint32_t tag_of(const Cell* v, uint32_t n) {
  HashFn f = v->type < T_MAX ? type_rows[v->type].hash : nullptr;
  if (f == hash_text_cell) return hash_text_key(VAL_BIN(v), count_remaining_units(v));
  if (f == hash_first_word) return v->w1;
  if (f == hash_decimal_cell) return cell_tag(decimal_cell(v));
  return f ? f(v, n) : (n / 5) * 3;
}

// The slot holding tag, or NIL.
[[gnu::always_inline]] inline uint32_t find_slot(SerH ix, uint32_t tag) {
  const Header* h = header(ix);
  const Slot* s = slots(ix);
  const uint32_t mask = h->cap - 1;
  for (uint32_t k = home_of(tag, h->shift);; k = (k + 1) & mask) {
    if (s[k].ref == NIL) return NIL;
    if (s[k].tag == tag) return k;
  }
}

[[gnu::always_inline]] inline void link_value(SerH ix, SerH blk, uint32_t i) {
  Header* h = header(ix);
  const uint32_t mask = h->cap - 1, tag = tag_of(BLK_AT(blk, i), h->cap);
  Slot* s = slots(ix);
  uint32_t k = home_of(tag, h->shift);
  while (s[k].ref != NIL && s[k].tag != tag) k = (k + 1) & mask;
  uint32_t ref = s[k].ref;
  if (ref == NIL) {
    s[k].tag = tag;
    s[k].ref = i;
    return;
  }
  // A second value of the tag: the first moves to a link of its own.
  uint32_t first = ref & CHAIN ? ref & ~CHAIN : NIL;
  if (first == NIL) {
    first = take_link(ix);
    links(ix)[first] = {NIL, ref};
  }
  uint32_t e = take_link(ix);
  links(ix)[e] = {first, i};
  slots(ix)[k].ref = CHAIN | e;
}

// Empties slot k, moving later entries of its cluster back into the gap
// where their home allows, so that no probe meets an empty slot early.
void delete_slot(SerH ix, uint32_t k) {
  const Header* h = header(ix);
  Slot* s = slots(ix);
  const uint32_t mask = h->cap - 1;
  uint32_t hole = k;
  for (uint32_t j = (k + 1) & mask; s[j].ref != NIL; j = (j + 1) & mask) {
    uint32_t home = home_of(s[j].tag, h->shift);
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      s[hole] = s[j];
      hole = j;
    }
  }
  s[hole].ref = NIL;
}

// Takes value index i out of the index; false when it is missing.
bool unlink_value(SerH ix, SerH blk, uint32_t i) {
  uint32_t k = find_slot(ix, tag_of(BLK_AT(blk, i), slot_count(ix)));
  if (k == NIL) return false;
  uint32_t ref = slots(ix)[k].ref;
  if (!(ref & CHAIN)) {
    if (ref != i) return false;
    delete_slot(ix, k);
    return true;
  }
  Link* l = links(ix);
  uint32_t head = ref & ~CHAIN, prev = NIL, e = head;
  while (e != NIL && l[e].value != i) prev = e, e = l[e].next;
  if (e == NIL) return false;
  if (prev == NIL) head = l[e].next;
  else l[prev].next = l[e].next;
  free_link(ix, e);
  if (l[head].next == NIL) {
    // one value left: back in the slot itself
    slots(ix)[k].ref = l[head].value;
    free_link(ix, head);
  } else {
    slots(ix)[k].ref = CHAIN | head;
  }
  return true;
}

// Every filed value index at or after p moves by d.
void shift_indexes(SerH ix, uint32_t p, int64_t d) {
  const uint32_t cap = slot_count(ix), high = header(ix)->high;
  Slot* s = slots(ix);
  // Without branches: empty and filled slots alternate at random, and a
  // branch on each would be mispredicted at every other slot.
  const uint32_t step = (uint32_t)d;
  for (uint32_t k = 0; k < cap; k++) {
    uint32_t r = s[k].ref;
    s[k].ref = r + ((r < CHAIN && r >= p) ? step : 0);
  }
  Link* l = links(ix);
  for (uint32_t e = FIRST_SLOT + cap; e < high; e++) {
    uint32_t v = l[e].value;
    l[e].value = v + ((v != NIL && v >= p) ? step : 0);
  }
}

// The index of a hash value, made when a value somehow lacks one.
SerH index_of(Cell* hash) {
  if (!hash->w3) block_to_hash(hash);
  return hash->w3;
}

inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

inline uint32_t up(const uint8_t* k, int i) { return upper_case_table[k[i]]; }

bool numeric_selector(const Cell* c) {
  return c->type == T_INTEGER || c->type == T_DECIMAL || c->type == T_LOGIC;
}

// Replaces the cell at p and keeps the index in step.
void store_cell(Cell* hash, uint32_t p, const Cell* data) {
  Cell copy = *data;   // data may be the cell being replaced
  hash_before_replace(hash, p, 1, 1);
  *blk_write(VAL_SERIES(hash), p) = copy;
  hash_after_replace(hash, p, 1);
}

Cell* path_action(Cell* hash, const Cell* sel, const Cell* newval) {
  bool setting = newval->type != T_UNSET && newval->type != T_END;
  if (numeric_selector(sel)) {
    int64_t p = series_pick_position(hash, sel);
    if (!setting) return p < 0 ? NONE_CELL : BLK_AT(VAL_SERIES(hash), (uint32_t)p);
    if (p < 0) raise_error_arg(ERR_OUT_OF_RANGE, sel);
    store_cell(hash, (uint32_t)p, newval);
    return (Cell*)newval;
  }
  uint32_t tail = VAL_TAIL(hash), index = VAL_INDEX(hash) < tail ? VAL_INDEX(hash) : tail;
  uint32_t at = hash_find_value(hash, index, tail - index, sel, 1, false, false, 1);
  if (at + 1 >= tail) raise_error_arg(ERR_INVALID_PATH, sel);
  if (!setting) return BLK_AT(VAL_SERIES(hash), at + 1);
  store_cell(hash, at + 1, newval);
  return (Cell*)newval;
}

}  // namespace

uint32_t hash_bytes_nocase(const uint8_t* k, uint32_t length) {
  uint32_t a = 0x9e3779b9u, b = 0x9e3779b9u, c = 0x9e3779b9u;
  uint32_t len = length;
  while (len >= 12) {
    a += up(k, 0) + (up(k, 1) << 8) + (up(k, 2) << 16) + (up(k, 3) << 24);
    b += up(k, 4) + (up(k, 5) << 8) + (up(k, 6) << 16) + (up(k, 7) << 24);
    c += up(k, 8) + (up(k, 9) << 8) + (up(k, 10) << 16) + (up(k, 11) << 24);
    mix(a, b, c);
    k += 12;
    len -= 12;
  }
  c += length;
  switch (len) {
    case 11: c += up(k, 10) << 24; [[fallthrough]];
    case 10: c += up(k, 9) << 16; [[fallthrough]];
    case 9: c += up(k, 8) << 8; [[fallthrough]];
    case 8: b += up(k, 7) << 24; [[fallthrough]];
    case 7: b += up(k, 6) << 16; [[fallthrough]];
    case 6: b += up(k, 5) << 8; [[fallthrough]];
    case 5: b += up(k, 4); [[fallthrough]];
    case 4: a += up(k, 3) << 24; [[fallthrough]];
    case 3: a += up(k, 2) << 16; [[fallthrough]];
    case 2: a += up(k, 1) << 8; [[fallthrough]];
    case 1: a += up(k, 0); break;
    default: break;
  }
  mix(a, b, c);
  return c;
}

// The index's hash of text: eight bytes a step, where lookup2 takes one
// byte at a time through the case table (checksum/hash keeps lookup2, whose
// numbers scripts see).  Text shorter than eight bytes is read as two
// overlapping halves, or its first, middle and last bytes.  Folding needs
// only that two texts equal but for case give equal words: an ASCII letter
// and its other case differ in bit 5 alone, so a word of ASCII bytes has
// that bit set throughout; a word with a byte from the upper half (where
// the table pairs some letters otherwise) goes through the table, and its
// other case has upper-half bytes in the same places.
namespace {
inline uint64_t load64(const uint8_t* p) { uint64_t w; memcpy(&w, p, 8); return w; }
inline uint64_t load32(const uint8_t* p) { uint32_t w; memcpy(&w, p, 4); return w; }

inline uint64_t fold_word(uint64_t w) {
  if (!(w & 0x8080808080808080ull)) return w | 0x2020202020202020ull;
  uint64_t r = 0;
  for (int i = 0; i < 64; i += 8) r |= (uint64_t)upper_case_table[(w >> i) & 0xFF] << i;
  return r;
}

inline uint64_t mix_word(uint64_t h, uint64_t w) {
  h = (h ^ fold_word(w)) * 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}
}  // namespace

uint32_t hash_text_key(const uint8_t* k, uint32_t len) {
  uint64_t h = 0x9E3779B97F4A7C15ull * (len + 1);
  if (len >= 8) {
    uint32_t i = 0;
    for (; i + 8 < len; i += 8) h = mix_word(h, load64(k + i));
    h = mix_word(h, load64(k + len - 8));
  } else if (len >= 4) {
    h = mix_word(h, load32(k) | load32(k + len - 4) << 32);
  } else if (len) {
    h = mix_word(h, (uint64_t)k[0] | (uint64_t)k[len / 2] << 8 | (uint64_t)k[len - 1] << 16);
  }
  h ^= h >> 32;
  h *= 0x94D049BB133111EBull;
  return (uint32_t)(h ^ (h >> 29));
}

uint32_t hash_text_cell(const Cell* v, uint32_t) { return hash_text_key(VAL_BIN(v), count_remaining_units(v)); }

uint32_t hash_tag(const Cell* v, uint32_t n) { return tag_of(v, n); }

uint32_t hash_home(uint32_t tag, uint32_t cap) { return home_of(tag, 32 - (uint32_t)__builtin_ctz(cap)); }

uint32_t hash_first_word(const Cell* v, uint32_t) { return v->w1; }

uint32_t hash_decimal_cell(const Cell* v, uint32_t) { return cell_tag(decimal_cell(v)); }

// The fewest slots a table has: small hashes are common.
constexpr uint32_t MIN_SLOTS = 16;

uint32_t hash_index_size(uint64_t count) {
  uint64_t n = MIN_SLOTS;
  while (!fits(count, (uint32_t)n)) {
    n *= 2;
    if (n >= CHAIN) fatal_error(FATAL_HASH_TOO_LARGE);
  }
  return (uint32_t)n;
}

// The size a table grows to once count values no longer fit its own.
static uint32_t grown_size(uint64_t count) { return hash_index_size(count + count / 2); }

// cap empty slots and no link in use.
static void empty_index(SerH ix, uint32_t cap) {
  Header* h = header(ix);
  h->cap = cap;
  h->shift = 32 - (uint32_t)__builtin_ctz(cap);
  h->free = NIL;
  h->high = FIRST_SLOT + cap;
  memset((void*)slots(ix), 0xFF, (size_t)cap * sizeof(Slot));
}

void rehash_values(Cell* hash, uint32_t n) {
  SerH ix = index_of(hash);
  SerH blk = VAL_SERIES(hash);
  uint32_t tail = SER_TAIL(blk);
  if (n == 0) {
    n = slot_count(ix);
    // (a block that grew without the upkeep: never a full table)
    if (!fits(tail, n)) reserve_index(ix, n = grown_size(tail), tail);
  }
  if (SER_TAIL(ix) < FIRST_SLOT + n) fatal_error(FATAL_HASH_INDEX_SHORT);
  empty_index(ix, n);
  for (uint32_t i = 0; i < tail; i++) link_value(ix, blk, i);
}

// The most slots a hash's room alone gets it (8 bytes each).
constexpr uint32_t ROOM_SLOTS_MAX = 1u << 19;

void block_to_hash(Cell* block, uint32_t room) {
  uint32_t count = SER_TAIL(VAL_SERIES(block));
  // Slots enough for room values, up to a bound: slots are written at
  // once, where the block's room is only reserved.
  uint32_t room_cap = hash_index_size(room < ROOM_SLOTS_MAX ? room : ROOM_SLOTS_MAX);
  if (room_cap > ROOM_SLOTS_MAX) room_cap = ROOM_SLOTS_MAX;
  uint32_t cap = hash_index_size(count);
  if (cap < room_cap) cap = room_cap;
  // Room for the slots and a first share of links.
  SerH ix = new_index(FIRST_SLOT + cap + 16 + count / 8);
  block->type = T_HASH;
  block->w3 = ix;
  rehash_values(block, cap);
}


namespace {

// A search of the block from start to last for count values.
struct Search {
  SerH blk;
  uint32_t start, last, tail, count, skip;
  bool cs, backward;
  const Cell* pat;
};

inline uint32_t word32(const uint8_t* p) { uint32_t w; memcpy(&w, p, 4); return w; }

// Whether two texts of one string kind are equal as compare_cells has it:
// a tag's candidates are mostly keys of the same length, so the lengths
// and then the bytes as they stand answer before any folding is done.
inline bool same_text(const Cell* a, const Cell* b, bool cs) {
  uint32_t n = count_remaining_units(a);
  if (n != count_remaining_units(b)) return false;
  const uint8_t *pa = VAL_BIN(a), *pb = VAL_BIN(b);
  // Keys of four to eight bytes: two overlapping words, not a call.
  if (n >= 4 && n <= 8 ? word32(pa) == word32(pb) && word32(pa + n - 4) == word32(pb + n - 4)
                       : memcmp(pa, pb, n) == 0)
    return true;
  if (cs || a->type == T_BINARY) return false;
  for (uint32_t i = 0; i < n; i++)
    if (upper_case_table[pa[i]] != upper_case_table[pb[i]]) return false;
  return true;
}

inline bool same_cell(const Cell* c, const Cell* p, bool cs) {
  if (c->type == p->type && is_any_string(c->type)) return same_text(c, p, cs);
  return same_kind(c->type, p->type) && compare_cells(c, p, cs) == 0;
}

// Whether the count values at h are the pattern's.
[[gnu::always_inline]] inline bool values_at(SerH blk, uint32_t h, const Cell* pat, uint32_t count, bool cs) {
  const Cell* c = BLK_AT(blk, h);
  if (c->type != pat->type) return false;
  bool same = true;
  for (uint32_t j = 0; j < count && same; j++) same = same_cell(&c[j], &pat[j], cs);
  return same;
}

// The better of best and the value index h a link names.
[[gnu::always_inline]] inline uint32_t better(const Search& q, uint32_t h, uint32_t best, uint32_t none) {
  if (h == NIL || h < q.start || h > q.last || (uint64_t)h + q.count > q.tail) return best;
  if (q.skip > 1 && (h - q.start) % q.skip) return best;
  if (best != none && (q.backward ? h < best : h > best)) return best;
  return values_at(q.blk, h, q.pat, q.count, q.cs) ? h : best;
}

// One value filed many times makes a list as long as the block, and
// walking it on each find of a replace/all or a loop of finds costs time
// quadratic in the length.  So once a list has run long, the block itself
// is searched from the start at the same pace as the rest of the list,
// and whichever ends first answers: the first place the block search
// finds is the one the list would have chosen.
constexpr uint32_t LONG_CHAIN = 8;

}  // namespace

namespace {

// The search of hash_find_value among the values filed under one tag.
[[gnu::always_inline]] inline uint32_t find_under_tag(const Cell* hash, uint32_t start, uint32_t len, const Cell* pat, uint32_t count, bool cs,
                        bool backward, uint32_t skip, uint32_t tag) {
  uint32_t none = start + len;
  SerH ix = hash->w3, blk = VAL_SERIES(hash);
  uint32_t tail = SER_TAIL(blk);
  uint32_t last = start + len - count;
  const uint32_t k = find_slot(ix, tag);
  if (k == NIL) return none;
  const uint32_t ref = slots(ix)[k].ref;
  if (!(ref & CHAIN)) {
    // the one value of the pattern's tag
    if (ref < start || ref > last || (uint64_t)ref + count > tail || (skip > 1 && (ref - start) % skip)) return none;
    return values_at(blk, ref, pat, count, cs) ? ref : none;
  }
  const Link* l = links(ix);
  uint32_t best = none, passed = 0;
  for (uint32_t e = ref & ~CHAIN; e != NIL; e = l[e].next) {
    uint32_t h = l[e].value;
    if (h < start || h > last || (uint64_t)h + count > tail || (best != none && (backward ? h < best : h > best))) {
      if (++passed > LONG_CHAIN) goto race;
      continue;
    }
    if (skip > 1 && (h - start) % skip) continue;
    if (!values_at(blk, h, pat, count, cs)) continue;
    // a better place than one found before: one value filed many times
    if (best != none && ++passed > LONG_CHAIN) goto race;
    best = h;
  }
  return best;
race: {
  // The list from its start again, a step of the block's search beside
  // each link.
  const Search q{blk, start, last, tail, count, skip, cs, backward, pat};
  best = none;
  uint64_t at = backward ? last - (last - start) % skip : start;
  uint32_t e = ref & ~CHAIN;
  for (uint64_t left = (last - start) / skip + 1; left; left--) {
    if (at + count <= tail && values_at(blk, (uint32_t)at, pat, count, cs)) return (uint32_t)at;
    if (e == NIL) return best;
    best = better(q, l[e].value, best, none);
    e = l[e].next;
    at = backward ? at - skip : at + skip;
  }
  return none;
}
}

// An amount equal to the pattern lies in its cell or a neighbour: the
// first (or last) place any of the three finds.
[[gnu::noinline]] uint32_t find_amount(const Cell* hash, uint32_t start, uint32_t len, const Cell* pat, uint32_t count,
                                       bool cs, bool backward, uint32_t skip) {
  const uint32_t none = start + len;
  const int64_t cell = decimal_cell(pat);
  uint32_t best = none;
  for (int64_t c = cell - 1; c <= cell + 1; c++) {
    uint32_t at = find_under_tag(hash, start, len, pat, count, cs, backward, skip, cell_tag(c));
    if (at != none && (best == none || (backward ? at > best : at < best))) best = at;
  }
  return best;
}

}  // namespace

uint32_t hash_find_value(const Cell* hash, uint32_t start, uint32_t len, const Cell* pat,
                         uint32_t count, bool cs, bool backward, uint32_t skip) {
  uint32_t none = start + len;
  if (count == 0 || count > len || !hash->w3) return none;
  if (skip < 1) skip = 1;
  if (pat->type == T_DECIMAL || pat->type == T_MONEY) return find_amount(hash, start, len, pat, count, cs, backward, skip);
  return find_under_tag(hash, start, len, pat, count, cs, backward, skip, tag_of(pat, slot_count(hash->w3)));
}

// Above this many values taken out at once, the index is filed anew.
constexpr uint32_t LONG_RANGE = 64;

// Files every value but the removed ones anew, where they will be once
// the block has them at index + new_count on (hash_after_replace files the
// new ones).
static void refile_around(const Cell* hash, uint32_t index, uint32_t removed, uint32_t new_count) {
  SerH ix = hash->w3, blk = VAL_SERIES(hash);
  uint32_t tail = SER_TAIL(blk);
  empty_index(ix, slot_count(ix));
  for (uint32_t i = 0; i < tail; i++)
    if (i - index >= removed) link_value(ix, blk, i);
  if (new_count != removed) shift_indexes(ix, index + removed, (int64_t)new_count - (int64_t)removed);
}

void hash_before_replace(const Cell* hash, uint32_t index, uint32_t old_count, uint32_t new_count) {
  SerH ix = hash->w3, blk = VAL_SERIES(hash);
  if (!ix) return;
  uint32_t tail = SER_TAIL(blk);
  // Everything hash_after_replace may file, made room for first.
  uint32_t removed = index >= tail ? 0 : old_count < tail - index ? old_count : tail - index;
  uint64_t after = (uint64_t)tail - removed + new_count;
  if (!fits(after, slot_count(ix))) {
    reserve_index(ix, grown_size(after), after);
  } else if (new_count) {
    // a value joining one of its tag takes two links at most
    reserve_links(ix, 2ull * new_count);
  }
  if (removed >= LONG_RANGE && removed >= tail / 4) {
    // Unlinking walks each value's list: over a long range of one value
    // filed many times that is quadratic, filing the rest anew is not.
    refile_around(hash, index, removed, new_count);
    return;
  }
  bool ok = true;
  for (uint32_t i = index; i < index + old_count && i < tail && ok; i++) ok = unlink_value(ix, blk, i);
  if (!ok) {
    // A value was missing: file everything anew, then unlink again.
    rehash_values((Cell*)hash, 0);
    for (uint32_t i = index; i < index + old_count && i < tail; i++) unlink_value(ix, blk, i);
  }
  if (new_count != old_count && index + old_count < tail)
    shift_indexes(ix, index + old_count, (int64_t)new_count - (int64_t)old_count);
}

void hash_after_replace(Cell* hash, uint32_t index, uint32_t new_count) {
  SerH ix = hash->w3, blk = VAL_SERIES(hash);
  if (!ix) return;
  uint32_t tail = SER_TAIL(blk);
  if (!fits(tail, slot_count(ix))) {
    uint32_t cap = grown_size(tail);
    reserve_index(ix, cap, tail);
    rehash_values(hash, cap);
    return;
  }
  for (uint32_t i = index; i < index + new_count && i < tail; i++) link_value(ix, blk, i);
}

bool hash_files_at_tail(const Cell* hash) {
  SerH ix = hash->w3;
  uint32_t tail = SER_TAIL(VAL_SERIES(hash));
  return fits(tail + 1ull, slot_count(ix)) && spare_links(ix) >= 2;
}

void hash_file_at_tail(const Cell* hash, uint32_t at) { link_value(hash->w3, VAL_SERIES(hash), at); }

Cell* T_Hash(Cell* args, int action) {
  Cell* v = &args[ACT_VALUE];
  switch (action) {
    case A_MAKE: case A_TO: case A_COPY: {
      Cell* r = handle_series_action(args, action);
      // A hash made with room for many values is filled next, as a rule:
      // its index is made for them, not rebuilt again and again as it grows.
      if (r->type == T_BLOCK) block_to_hash(r, action == A_MAKE ? SER_ROOM(VAL_SERIES(r)) : 0);
      return r;
    }
    case A_RANDOM: {
      Cell* r = handle_series_action(args, action);
      if (!ref_on(args, RANDOM_ONLY) && r != v && r->type == T_BLOCK) block_to_hash(r);
      return r;
    }
    case A_SORT: case A_CLEAR: {
      // Room to file every value anew is made first: once the values have
      // moved, filing them must not fail.
      SerH ix = index_of(v);
      reserve_index(ix, slot_count(ix), VAL_TAIL(v));
      Cell* r = handle_series_action(args, action);
      if (is_throw_value(r)) return r;   // a comparator's throw: nothing moved
      rehash_values(v, 0);
      return r;
    }
    case A_REMOVE: {
      if (VAL_INDEX(v) > VAL_TAIL(v)) return v;
      uint32_t count = ref_on(args, REMOVE_PART) ? resolve_part_count(v, args + REMOVE_RANGE) : 1;
      uint32_t index = VAL_INDEX(v), tail = VAL_TAIL(v);
      if (index < tail && count) {
        if (count > tail - index) count = tail - index;
        index_of(v);
        hash_before_replace(v, index, count, 0);
        remove_series(VAL_SERIES(v), index, count);
        hash_after_replace(v, index, 0);
      }
      return v;
    }
    case A_POKE: {
      const Cell* index = &args[ARG_poke::index];
      int64_t p = series_pick_position(v, index);
      if (p < 0) raise_error_arg(ERR_OUT_OF_RANGE, index);
      index_of(v);
      store_cell(v, (uint32_t)p, &args[ARG_poke::data]);
      return &args[ARG_poke::data];
    }
    case A_PATH:
      index_of(v);
      return path_action(v, &args[ARG_path::selector], &args[ACT_PATH_STORE]);
    case A_INSERT:
      index_of(v);
      if (Cell* r = insert_plain<PLAIN_HASH>(args)) return r;
      return series_find_insert(args, action);
    case A_FIND: case A_SELECT: case A_CHANGE:
      index_of(v);
      return series_find_insert(args, action);
    default:
      return handle_series_action(args, action);
  }
}

// ---- row -------------------------------------------------------------------------

// #[hash! [values] index]
static bool construct_hash(Cell* result, int, const Cell* values, const Cell* index) {
  if (values->type != T_BLOCK) return true;
  construct_series(result, T_BLOCK, values, index);
  block_to_hash(result);
  return true;
}

extern const TypeRow hash_row = {.actions = T_Hash,
                                 .mark = mark_indexed_cell,
                                 .compare = compare_blocks,
                                 .mold = mold_block_cell,
                                 .construct = construct_hash};
