// The series action handler shared by the string kinds and the block kinds
// (and used by the hash and list handlers), with the routines it is built
// from: /part ranges, find/select/insert/change, trim and sort.
// The slots these read are in series_frame.h.
#pragma once
#include "kernel/typerow.h"
#include "kernel/random.h"
#include "kernel/series_memory.h"
#include "series_frame.h"
#include "hash.h"

#include <charconv>

Cell* handle_series_action(Cell* args, int action);
Cell* T_String(Cell* args, int action);
Cell* T_Block(Cell* args, int action);
Cell* T_Hash(Cell* args, int action);

// Values whose head and tail the series handler answers by moving the index
// (a hash leaves those two to it as well).
inline bool moves_by_index(uint8_t type) {
  ActionFn a = type_action_table[type];
  return a == T_String || a == T_Block || a == T_Hash;
}

// Length covered by a /part range; a negative range moves series' index
// back so that the range lies before the position.
uint32_t resolve_part_count(Cell* series, const Cell* range);

// Offsets of skip, at, pick and poke: integer, truncated decimal (clipped to
// +-2^32), or logic (true 1, false 2).  Raises on any other value.
int64_t series_offset(const Cell* offset);
// The position pick and poke reach from series' index (clamped to the
// tail) with such an offset; -1 when outside the series.
int64_t series_pick_position(const Cell* series, const Cell* offset);

// ---- position actions (position.cpp) ------------------------------------------
// Where a value's positions lie: moves stay within 0..tail and count from
// base; elements lie below reach.
struct PositionSpan {
  uint32_t index;   // the index as stored in the value
  uint32_t base;    // where moves, index? and element positions count from
  uint32_t tail;
  uint32_t reach;
};
// The span of a series-like value: counted from the index clamped to the tail.
inline PositionSpan position_span(uint32_t index, uint32_t tail) {
  return {index, index < tail ? index : tail, tail, tail};
}
inline bool is_position_action(int action) { return action >= A_HEAD && action <= A_LAST; }

enum PositionDo : uint8_t {
  POS_NOT_POSITION,   // not a position action
  POS_MOVE,           // set the index to `at`; the value is the result
  POS_ANSWER,         // `answer` (a shared result cell) is the result
  POS_ELEMENT,        // the element at `at` is the result
  POS_NONE,           // pick outside the elements: none
  POS_PAST_END,       // first...last outside the elements: the past-end error
};
struct PositionStep {
  PositionDo what;
  uint32_t at;
  Cell* answer;
};
// What position action `action` does on span; arg is the offset of skip, at
// and pick (not read by the others).  Raises on a bad offset.
PositionStep position_step(int action, const PositionSpan& span, const Cell* arg);

// find, select, insert and change in general (a handler tries insert_plain
// first).
Cell* series_find_insert(Cell* args, int action);
// The record size of a find or select frame: 1 without /skip, a decimal
// truncated, anything below 1 as 1.
uint32_t find_skip_size(const Cell* args);
// The /dup count of an insert or change frame: 1 without /dup, a decimal
// truncated, anything below 0 as 0.
uint32_t insert_dup_count(const Cell* args);
Cell* trim_string(Cell* args);
// Null when sorted; a comparator's break, return or throw value (in the
// shared result cell) when one ended the sort, the series then untouched.
Cell* sort_series(Cell* args, Cell* series, uint32_t index, uint32_t count);

// The construction syntax of the series kinds: #[type! data index] makes a
// value of the data's series at the 1-based index (clipped to the series);
// data of another kind leaves the construct block itself as the result.
bool construct_series(Cell* result, int type, const Cell* data, const Cell* index);

// The list datatype's block view (its values from the current node).
Cell* list_to_block(const Cell* list);

// ---- the plain insert ----------------------------------------------------------
// The common insert, as `append` makes it: neither /part nor /dup; into a
// block kind or a hash one value as one cell (a block to splice only with
// /only); into a width-1 string kind, without /only, a text's bytes (not
// the series' own, which the general insert copies first) or an integer's
// digits.  At or past the tail, with room for the new units and the end
// marker (and in a hash room in the index and no rehash due), they are
// written in place: no growth, no clearing, no end marker moved.
// Otherwise insert_plain_room makes room as the general insert does.  Null
// with nothing done for any other insert, which series_find_insert does.
// Each handler names its own family, so that it compiles only that branch
// and the common appends cost no call.
enum PlainFamily { PLAIN_STRING, PLAIN_BLOCK, PLAIN_HASH };
// bytes: an integer's digits; null for a text's bytes or a cell, read from
// the value after growing.
[[gnu::returns_nonnull]] Cell* insert_plain_room(Cell* args, const void* bytes, uint32_t n);
// The plain insert of an integer's digits into a width-1 string kind, out of
// line so that a text's insert keeps no digit buffer and saves no registers.
[[gnu::returns_nonnull]] Cell* insert_plain_digits(Cell* args);

// n bytes copied to at (no overlap), v the result: the short texts most
// appends add without a call, longer ones by a tail call.
[[gnu::returns_nonnull]] Cell* copy_bytes_then(Cell* v, uint8_t* at, const void* bytes, uint32_t n);
inline Cell* copy_short_bytes(Cell* v, uint8_t* at, const void* bytes, uint32_t n) {
  const uint8_t* b = (const uint8_t*)bytes;
  uint64_t w, x;
  uint32_t h, k;
  if (n > 16) return copy_bytes_then(v, at, bytes, n);
  if (n >= 8) {   // two words, overlapping when n < 16
    memcpy(&w, b, 8); memcpy(&x, b + n - 8, 8);
    memcpy(at, &w, 8); memcpy(at + n - 8, &x, 8);
  } else if (n >= 4) {
    memcpy(&h, b, 4); memcpy(&k, b + n - 4, 4);
    memcpy(at, &h, 4); memcpy(at + n - 4, &k, 4);
  } else {
    for (uint32_t i = 0; i < n; i++) at[i] = b[i];
  }
  return v;
}

// The plain insert once its units are known (bytes: a string's new bytes as
// they lie now, unread for the block kinds).
template <PlainFamily K>
inline Cell* insert_plain_units(Cell* args, const void* bytes, uint32_t n, bool digits) {
  using namespace series_frame;
  Cell* v = &args[ACT_VALUE];
  SerH h = VAL_SERIES(v);
  SeriesNode* s = SER(h);
  constexpr uint32_t width = K == PLAIN_STRING ? 1 : sizeof(Cell);
  uint32_t tail = s->tail;
  // A string's units and end marker also stay below 2^31 - 1.
  const uint64_t room = K == PLAIN_STRING && s->allocated > 0x7fffffffu ? 0x7fffffffu : s->allocated;
  bool in_place = VAL_INDEX(v) >= tail && width * ((uint64_t)tail + n + 1) < room;
  if constexpr (K == PLAIN_HASH) in_place = in_place && hash_files_at_tail(v);
  if (!in_place) return insert_plain_room(args, digits ? bytes : nullptr, n);
  block_changed(h);
  s->tail = tail + n;
  v->w2 = tail + n;
  if constexpr (K == PLAIN_STRING) {
    uint8_t* at = s->data + tail;
    at[n] = at[0];   // the end marker, where growing would have moved it
    return copy_short_bytes(v, at, bytes, n);
  } else {
    Cell* at = (Cell*)s->data + tail;
    at[0] = args[ACT_ARG];
    memset((void*)(at + 1), 0, sizeof(Cell));
  }
  if constexpr (K == PLAIN_HASH) hash_file_at_tail(v, tail);
  return v;
}

template <PlainFamily K>
inline Cell* insert_plain(Cell* args) {
  using namespace series_frame;
  Cell* v = &args[ACT_VALUE];
  const Cell* value = &args[ACT_ARG];
  if (ref_on(args, INS_PART) || ref_on(args, INS_DUP)) return nullptr;
  if constexpr (K == PLAIN_STRING) {
    SerH h = VAL_SERIES(v);
    if (ref_on(args, INS_ONLY) || SER(h)->width != 1) return nullptr;
    int vt = value->type;
    if (vt == T_INTEGER) return insert_plain_digits(args);
    if (vt < T_STRING || vt > T_URL || VAL_SERIES(value) == h) return nullptr;
    return insert_plain_units<K>(args, VAL_BIN(value), count_remaining_units(value), false);
  } else {
    if (is_any_block(value->type) && !ref_on(args, INS_ONLY)) return nullptr;
    return insert_plain_units<K>(args, nullptr, 1, false);
  }
}
