// Symbols: the process-wide table that turns spellings into symbol numbers,
// the 24-bit CRC it hashes with, the case tables, small word helpers and the
// action handler of the word datatypes.
//
// The symbol series is a block of symbol cells indexed by symbol number:
//   w1 canonical symbol, w2 next spelling of the same canonical symbol
//   (0 at the end of the chain), w3 the name (NUL-terminated byte series).
// Entry 0 is a none cell, so 0 is never a symbol.  Only canonical symbols and
// aliases take hash slots (open addressing, double hashing, a prime table
// kept at most half full); case variants hang off their canonical symbol's
// spelling chain, so words compare and bind case-insensitively while each
// keeps the spelling it was written with.
//
// Spellings read from text at run time (load, to-word, names a peer sends)
// are transient: the collector gives such a symbol back once no word refers
// to it, its slot becomes a tombstone and its number goes on a free list, so
// the table holds what is live, not everything a process ever read.  Symbols
// the C code names are permanent (it keeps their numbers in statics), and so
// is everything made while booting.
#include "symbols.h"
#include "kernel/heap_image.h"
#include "fatal.h"
#include "memory.h"
#include "typerow.h"
#include "types/hash.h"

#include <utility>

// ---- case tables ------------------------------------------------------------

SerH symbol_series = 0;   // symbol cells by number (words.h reads it inline)

namespace {
// The one pair of case tables: the scanner, symbols, comparison, find,
// hashing, parse and the case natives all fold through them, so a letter
// that one of them folds every other one folds the same way.  Besides A-Z
// and Latin-1 0xC0-0xDE (but the multiplication sign), the four letters of
// the 0x80 row pair with theirs: S, Z and Y with caron or diaeresis.
struct CaseTables {
  uint8_t lower[256], upper[256];
  constexpr void pair(int up, int lo) {
    lower[up] = (uint8_t)lo;
    upper[lo] = (uint8_t)up;
  }
  constexpr CaseTables() : lower(), upper() {
    for (int i = 0; i < 256; i++) lower[i] = upper[i] = (uint8_t)i;
    for (int i = 'A'; i <= 'Z'; i++) pair(i, i + 32);
    for (int i = 0xC0; i <= 0xDE; i++)
      if (i != 0xD7) pair(i, i + 32);
    pair(0x8A, 0x9A);
    pair(0x8D, 0x9D);
    pair(0x8E, 0x9E);
    pair(0x9F, 0xFF);
  }
};
constexpr CaseTables case_tables;

struct CrcTable {
  uint32_t t[256];
  constexpr CrcTable() : t() {
    for (uint32_t b = 0; b < 256; b++) {
      uint32_t r = 0, d = b << 16;
      for (int k = 0; k < 8; k++) {
        r = ((r ^ d) & 0x800000) ? (r << 1) ^ 0x864CFB : r << 1;
        d <<= 1;
      }
      t[b] = r & 0xFFFFFF;
    }
  }
};
constexpr CrcTable crc_table;

const uint32_t symbol_table_sizes[] = {1021, 2039, 4093, 8191, 16381, 32749, 65521,
                                       131071, 262139, 524287, 999983};
constexpr int SIZE_COUNT = sizeof symbol_table_sizes / sizeof symbol_table_sizes[0];

SerH slot_series = 0;     // 32-bit slots: canonical symbol or alias, 0 empty
uint32_t slot_count = 0;
int size_index = 0;
uint32_t canon_count = 0;
uint32_t dead_slots = 0;           // tombstones left by reclaimed symbols
Sym free_symbols = 0;              // reclaimed entries, linked through w2
uint32_t transient_count = 0;      // live transient symbols

// An entry's spare byte: the collector may reclaim it.
enum : uint8_t { SYM_TRANSIENT = 1 };
enum : uint32_t { TOMBSTONE = 0xFFFFFFFFu };

inline Cell* entry(Sym s) { return BLK_AT(symbol_series, s); }

bool is_prime(uint32_t n) {
  if (n < 2) return false;
  for (uint32_t d = 2; (uint64_t)d * d <= n; d++)
    if (n % d == 0) return false;
  return true;
}
}  // namespace

SerH global_index_series = 0;   // integer cells: global slot by canonical symbol, -1 none

const uint8_t lower_case_table[256] = {
#define R(i) case_tables.lower[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R
};
const uint8_t upper_case_table[256] = {
#define R(i) case_tables.upper[i]
    R64(0), R64(64), R64(128), R64(192)
#undef R
#undef R8
#undef R64
};

// ---- CRC-24 -----------------------------------------------------------------

// The CRC of the bytes as `map` turns them (names hash case-folded).
template <class Map>
static inline uint32_t crc24(const uint8_t* bytes, size_t len, Map map) {
  uint32_t r = (uint32_t)len + (len ? map(bytes[0]) : 0);
  for (size_t i = 0; i < len; i++)
    r = ((r & 0xFFFF) << 8) ^ crc_table.t[((r >> 16) ^ map(bytes[i])) & 0xFF];
  return r & 0xFFFFFF;
}

uint32_t compute_crc24(const uint8_t* bytes, size_t len) {
  return crc24(bytes, len, [](uint8_t b) { return b; });
}

uint32_t hash_name(const uint8_t* bytes, size_t len) {
  return crc24(bytes, len, [](uint8_t b) { return lower_case_table[b]; });
}

// ---- the table --------------------------------------------------------------

// 2: byte-identical, 1: equal but for letter case, 0: different.
static int compare_symbol_name(SerH name, const uint8_t* bytes, size_t len) {
  if (SER_TAIL(name) != len) return 0;
  const uint8_t* n = STR_HEAD(name);
  if (memcmp(n, bytes, len) == 0) return 2;
  for (size_t i = 0; i < len; i++)
    if (lower_case_table[n[i]] != lower_case_table[bytes[i]]) return 0;
  return 1;
}

void init_symbol_table() {
  if (symbol_series) return;   // once per process
  // Sized for the words of the boot block and the components (about 1,700)
  // at under half full, so a start does not rehash them twice on the way.
  size_index = 2;
  canon_count = 0;
  slot_count = symbol_table_sizes[size_index];
  slot_series = make_series(slot_count, 4);
  clear_series(slot_series);
  SER(slot_series)->tail = slot_count;
  pin_block_in_root(RC_SYMBOL_SLOTS, slot_series);
  symbol_series = make_block(nullptr, 128);
  set_none(append_value(symbol_series));
  pin_block_in_root(RC_SYMBOLS, symbol_series);
  global_index_series = make_block(nullptr, 128);
  set_none(append_value(global_index_series));
  pin_block_in_root(RC_GLOBAL_INDEX, global_index_series);
}

static inline uint32_t* slots() { return (uint32_t*)SER_DATA(slot_series); }

static void rehash_symbols() {
  uint32_t new_count;
  if (slot_count / 4 >= canon_count) {
    new_count = slot_count;   // mostly tombstones: the same size, swept
  } else if (size_index + 1 < SIZE_COUNT) {
    new_count = symbol_table_sizes[size_index + 1];
  } else {
    // Past the listed sizes, keep doubling to the next prime.
    new_count = slot_count * 2 + 1;
    while (!is_prime(new_count)) new_count += 2;
  }
  GcBlock block;
  SerH fresh = make_series(new_count, 4);
  clear_series(fresh);
  SER(fresh)->tail = new_count;
  uint32_t* old = slots();
  uint32_t* neu = (uint32_t*)SER_DATA(fresh);
  for (uint32_t i = 0; i < slot_count; i++) {
    Sym s = old[i];
    if (!s || s == TOMBSTONE) continue;
    SerH name = entry(s)->w3;
    uint32_t h = hash_name(STR_HEAD(name), SER_TAIL(name));
    uint32_t slot = (h & 0xFFFF00) % new_count;
    uint32_t step = (h & 0xFFFF) % new_count;
    if (!step) step = 1;
    while (neu[slot]) slot = (slot + step) % new_count;
    neu[slot] = s;
  }
  SeriesNode* a = SER(slot_series);
  SeriesNode* b = SER(fresh);
  std::swap(a->data, b->data);
  std::swap(a->allocated, b->allocated);
  std::swap(a->tail, b->tail);
  std::swap(a->external, b->external);
  free_series(fresh);
  if (new_count != slot_count) size_index++;
  slot_count = new_count;
  dead_slots = 0;
}

// A new entry, a reclaimed one or one at the tail of the symbol series,
// with its global index -1.  Torture runs never reuse a number, so a stale
// one reads a freed entry rather than another word.
static Sym new_symbol(const uint8_t* bytes, size_t len, Sym canon, bool transient) {
  SerH name = make_string(bytes, (uint32_t)len);
  Sym s;
  Cell* e;
  if (free_symbols && gc.ballast_max != 0) {
    s = free_symbols;
    e = entry(s);
    free_symbols = e->w2;
  } else {
    s = SER_TAIL(symbol_series);
    e = append_value(symbol_series);
    set_integer(append_value(global_index_series), -1);
  }
  set_cell(e, T_SYMBOL, canon ? canon : s, 0, name);
  e->spare = transient ? SYM_TRANSIENT : 0;
  if (transient) transient_count++;
  return s;
}

// A spelling the C code names stays for good, and so does its canonical
// symbol, which binding goes through.
static void make_permanent(Sym s) {
  for (Sym m : {s, entry(s)->w1}) {
    if (entry(m)->spare & SYM_TRANSIENT) {
      entry(m)->spare = 0;
      transient_count--;
    }
  }
}

static bool words_reclaimable = false;

static Sym intern(const char* text, size_t len, bool transient) {
  if (len == 0) len = strlen(text);
  const uint8_t* bytes = (const uint8_t*)text;
  // A collection on the way would reclaim symbols under the look-up.
  GcBlock block;
  if (slot_count / 2 < canon_count + dead_slots) rehash_symbols();
  // Each table is checked on its own: when memory ran out between the two
  // reserves, the next word still finds room for its index entry before its
  // symbol entry is made, so the two never get out of step.
  if ((uint64_t)16 * (SER_TAIL(symbol_series) + 2) >= SER(symbol_series)->allocated)
    reserve_series(symbol_series, 256);
  if ((uint64_t)16 * (SER_TAIL(global_index_series) + 2) >= SER(global_index_series)->allocated)
    reserve_series(global_index_series, 256);
  uint32_t h = hash_name(bytes, len);
  uint32_t size = slot_count;
  uint32_t slot = (h & 0xFFFF00) % size;
  uint32_t step = (h & 0xFFFF) % size;
  if (!step) step = 1;
  uint32_t free_slot = TOMBSTONE;   // the first tombstone passed, where a new name goes
  auto found = [&](Sym n) {
    if (!transient) make_permanent(n);
    return n;
  };
  for (;;) {
    Sym n = slots()[slot];
    if (!n) break;
    if (n == TOMBSTONE) {
      if (free_slot == TOMBSTONE) free_slot = slot;
      slot = (slot + step) % size;
      continue;
    }
    int cmp = compare_symbol_name(entry(n)->w3, bytes, len);
    if (cmp == 2) return found(n);
    if (cmp == 1) {
      // A case variant: look along the whole chain of its canonical symbol.
      // Aliases on the chain are passed over, not taken as its end, so a
      // case variant met after an alias still joins the same word.
      Sym canon = entry(n)->w1;
      Sym last = canon;
      for (Sym m = canon; m; m = entry(m)->w2) {
        if (compare_symbol_name(entry(m)->w3, bytes, len) == 2) return found(m);
        last = m;
      }
      Sym s = new_symbol(bytes, len, canon, transient);
      entry(last)->w2 = s;
      if (!transient) make_permanent(s);
      return s;
    }
    slot = (slot + step) % size;
  }
  Sym s = new_symbol(bytes, len, 0, transient);
  if (free_slot != TOMBSTONE) {
    slot = free_slot;
    dead_slots--;
  }
  slots()[slot] = s;
  canon_count++;
  return s;
}

Sym intern_word(const char* text, size_t len) { return intern(text, len, false); }

Sym intern_transient(const char* text, size_t len) { return intern(text, len, words_reclaimable); }

void begin_transient_words() { words_reclaimable = true; }

Sym canonical_word(const char* name) { return canonical_of(intern_word(name)); }

Sym alias_symbol(Sym canon, const char* spelling, size_t len) {
  canon = canonical_of(canon);
  Sym s = intern_word(spelling, len);
  if (canonical_of(s) != s) return 0;   // already a spelling of another word
  if (s == canon) return 0;
  make_permanent(canon);
  make_permanent(s);
  // Move the whole chain of s (its case variants too) onto canon's chain, so
  // every spelling of it keeps agreeing on one canonical symbol.
  Sym last = canon;
  while (entry(last)->w2) last = entry(last)->w2;
  entry(last)->w2 = s;
  for (Sym m = s; m; m = entry(m)->w2) entry(m)->w1 = canon;
  return s;
}

const char* symbol_name(Sym s) {
  ASSERT(s != 0 && s < SER_TAIL(symbol_series), "a named symbol is in the table");
  return (const char*)STR_HEAD(BLK_AT(symbol_series, s)->w3);
}
uint32_t symbol_name_len(Sym s) {
  ASSERT(s != 0 && s < SER_TAIL(symbol_series), "a named symbol is in the table");
  return SER_TAIL(BLK_AT(symbol_series, s)->w3);
}
Sym get_last_symbol() { return SER_TAIL(symbol_series) - 1; }

// ---- reclaiming -------------------------------------------------------------

// One byte per symbol, set by the collector for each word it marks; the
// count is 0 when this collection reclaims nothing.  Process memory, never
// in the heap image: it is empty between collections.
uint8_t* symbol_marks = nullptr;
uint32_t symbol_mark_count = 0;
static uint32_t symbol_mark_room = 0;

bool symbol_is_transient(Sym s) { return entry(s)->spare & SYM_TRANSIENT; }

bool begin_word_marks() {
  symbol_mark_count = 0;
  if (!words_reclaimable || transient_count == 0) return false;
  uint32_t n = SER_TAIL(symbol_series);
  if (symbol_mark_room < n) {
    uint32_t room = n + n / 2;
    uint8_t* m = (uint8_t*)realloc(symbol_marks, room);
    if (!m) return false;   // nothing reclaimed this time
    symbol_marks = m;
    symbol_mark_room = room;
  }
  memset(symbol_marks, 0, n);
  symbol_mark_count = n;
  return true;
}

static void remove_hash_slot(Sym s) {
  SerH name = entry(s)->w3;
  uint32_t h = hash_name(STR_HEAD(name), SER_TAIL(name));
  uint32_t slot = (h & 0xFFFF00) % slot_count;
  uint32_t step = (h & 0xFFFF) % slot_count;
  if (!step) step = 1;
  for (uint32_t tries = 0; tries < slot_count; tries++) {
    uint32_t n = slots()[slot];
    if (n == s) {
      slots()[slot] = TOMBSTONE;
      dead_slots++;
      canon_count--;
      return;
    }
    if (n == 0) break;
    slot = (slot + step) % slot_count;
  }
  fatal_error(FATAL_CORRUPT_DATATYPE, T_SYMBOL, (int64_t)s);
}

static void unlink_spelling(Sym canon, Sym s) {
  for (Sym m = canon; entry(m)->w2; m = entry(m)->w2) {
    if (entry(m)->w2 == s) {
      entry(m)->w2 = entry(s)->w2;
      return;
    }
  }
}

void reclaim_words() {
  uint32_t n = symbol_mark_count;
  if (!n) return;
  symbol_mark_count = 0;
  uint8_t* live = symbol_marks;
  // A spelling in use keeps its canonical symbol.
  for (Sym s = 1; s < n; s++)
    if (live[s] && entry(s)->type == T_SYMBOL) live[entry(s)->w1] = 1;
  for (Sym s = 1; s < n; s++) {
    Cell* e = entry(s);
    if (live[s] || e->type != T_SYMBOL || !(e->spare & SYM_TRANSIENT)) continue;
    Sym canon = e->w1;
    if (canon == s) remove_hash_slot(s);
    else if (live[canon] || !(entry(canon)->spare & SYM_TRANSIENT)) unlink_spelling(canon, s);   // the canonical symbol stays
    // Only the entry refers to its name: the sweep that follows takes it.
    SER(e->w3)->flags &= (uint8_t)~SF_MARK;
    ASSERT(BLK_AT(global_index_series, s)->type != T_INTEGER || (int32_t)BLK_AT(global_index_series, s)->w1 < 0,
           "a reclaimed symbol names no global slot");
    set_none(e);
    e->w2 = free_symbols;
    free_symbols = s;
    transient_count--;
  }
}

// ---- word helpers -----------------------------------------------------------

static int compare_names(Sym a, Sym b, const uint8_t* table) {
  const uint8_t* x = (const uint8_t*)symbol_name(a);
  const uint8_t* y = (const uint8_t*)symbol_name(b);
  uint32_t lx = symbol_name_len(a), ly = symbol_name_len(b);
  uint32_t n = lx < ly ? lx : ly;
  for (uint32_t i = 0; i < n; i++) {
    int d = table ? (int)table[x[i]] - (int)table[y[i]] : (int)x[i] - (int)y[i];
    if (d) return d;
  }
  return (int)lx - (int)ly;
}

int compare_words(const Cell* a, const Cell* b, bool strict) {
  if (strict) return compare_names(VAL_SYM(a), VAL_SYM(b), nullptr);
  if (VAL_CANON(a) == VAL_CANON(b)) return 0;
  return compare_names(VAL_SYM(a), VAL_SYM(b), upper_case_table);
}

void init_word(Cell* c, Sym s, uint8_t type) {
  set_cell(c, type, s, 0, 0);
  c->flags = CF_UNBOUND;
}

void init_word_from(Cell* c, const Cell* word) {
  Sym s = VAL_SYM(word);
  set_cell(c, T_WORD, s, 0, canonical_of(s));
  c->flags = CF_UNBOUND;
}

void append_word(SerH blk, Sym s) { init_word(append_value(blk), s); }

int find_word_id(const Sym* table, const Cell* word, int first, int last, int dflt) {
  if (last == 0) {
    first = 1;
    last = 9999;
    dflt = -1;
  }
  Sym canon = VAL_CANON(word);
  for (int i = first; i <= last && table[i]; i++)
    if (table[i] == canon) return i - first;
  return dflt;
}

bool word_is(const Sym* table, const Cell* word, int n) { return table[n] == VAL_SYM(word); }

int find_symbol_position(const Sym* list, Sym s) {
  for (int i = 0; list[i]; i++)
    if (list[i] == s) return i + 1;
  return 0;
}

// The symbol table, for the booted-heap image.
static const ImageSlot symbol_slots[] = {
    IMAGE_SLOT(symbol_series, IMAGE_BYTES),
    IMAGE_SLOT(global_index_series, IMAGE_BYTES),
    IMAGE_SLOT(slot_series, IMAGE_BYTES),
    IMAGE_SLOT(slot_count, IMAGE_BYTES),
    IMAGE_SLOT(size_index, IMAGE_BYTES),
    IMAGE_SLOT(canon_count, IMAGE_BYTES),
    IMAGE_SLOT(dead_slots, IMAGE_BYTES),
    IMAGE_SLOT(free_symbols, IMAGE_BYTES),
    IMAGE_SLOT(transient_count, IMAGE_BYTES),
};
static ImageSlotsRegistration symbol_image_slots(symbol_slots);
