// The set natives: union, intersect, exclude, difference and unique, one
// routine for all five.
//
// Each operation says which input contributes records and under which
// test; a contributed record joins the result only when the result does not
// hold it yet, so results are free of duplicates and keep first-occurrence
// order.  Records are /skip units long.  Text sets compare records by their
// first character (case-folded unless /case); block sets compare whole
// records with the find rules.
//
// Block membership goes through a small open-addressing table over the
// first cell of each record, so large sets cost linear time.  Its hash only
// looks at what equality under find cannot ignore (the datatype, a folded
// name or text, an integer or char), so equal records always meet in one
// chain; the chain is then checked with the real comparison.
#include <vector>
#include "boot_args.h"
#include "kernel/core.h"

namespace {

enum SetOp { OP_UNION, OP_INTERSECT, OP_EXCLUDE, OP_DIFFERENCE, OP_UNIQUE };

// ---- hashing first cells -------------------------------------------------------

uint32_t mix(uint32_t h, uint32_t v) {
  h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2);
  return h;
}

uint32_t hash_cell(const Cell* c) {
  uint32_t h = mix(0, c->type);
  switch (c->type) {
    case T_INTEGER: case T_LOGIC: return mix(h, VAL_BITS(c));
    case T_CHAR: return mix(h, upper_case_table[VAL_CHAR(c)]);
    case T_WORD: case T_SET_WORD: case T_GET_WORD: case T_LIT_WORD: case T_REFINEMENT:
      return mix(h, VAL_CANON(c));
    case T_STRING: case T_ISSUE: case T_FILE: case T_EMAIL: case T_URL: case T_TAG: {
      uint32_t n = count_remaining_units(c);
      const uint8_t* p = VAL_BIN(c);
      for (uint32_t i = 0; i < n; i++) h = mix(h, upper_case_table[p[i]]);
      return h;
    }
    case T_BINARY: {
      uint32_t n = count_remaining_units(c);
      const uint8_t* p = VAL_BIN(c);
      for (uint32_t i = 0; i < n; i++) h = mix(h, p[i]);
      return h;
    }
    default:
      return h;   // decimals compare near-equal, blocks deeply: type only
  }
}

// Records already in the result, by position in the result block.
struct RecordTable {
  std::vector<uint32_t> slots;   // record start + 1; 0 empty
  uint32_t used = 0;
  void reset(size_t expected) {
    size_t n = 16;
    while (n < expected * 2) n *= 2;
    slots.assign(n, 0);
    used = 0;
  }
};

bool record_equal(const Cell* a, const Cell* b, uint32_t size, bool cs) {
  for (uint32_t k = 0; k < size; k++) {
    if (a[k].type != b[k].type && !(k > 0 && same_kind(a[k].type, b[k].type))) return false;
    if (compare_cells(a + k, b + k, cs) != 0) return false;
  }
  return true;
}

// Looks a record up in the table over block `s`; with insert, adds it when
// missing.  Answers whether it was present.
bool table_has(RecordTable& t, SerH s, const Cell* rec, uint32_t size, bool cs, bool insert,
               uint32_t rec_pos) {
  size_t mask = t.slots.size() - 1;
  size_t i = hash_cell(rec) & mask;
  while (t.slots[i]) {
    const Cell* other = BLK_AT(s, t.slots[i] - 1);
    if (record_equal(other, rec, size, cs)) return true;
    i = (i + 1) & mask;
  }
  if (insert) {
    t.slots[i] = rec_pos + 1;
    if (++t.used * 2 > t.slots.size()) {
      std::vector<uint32_t> old;
      old.swap(t.slots);
      t.slots.assign(old.size() * 2, 0);
      size_t m = t.slots.size() - 1;
      for (uint32_t v : old) {
        if (!v) continue;
        size_t j = hash_cell(BLK_AT(s, v - 1)) & m;
        while (t.slots[j]) j = (j + 1) & m;
        t.slots[j] = v;
      }
    }
  }
  return false;
}

// ---- blocks ------------------------------------------------------------------------

struct BlockSet {
  SerH s;
  uint32_t index, tail;
  RecordTable table;
};

void index_block(BlockSet& b, uint32_t size, bool cs) {
  uint32_t n = b.tail > b.index ? b.tail - b.index : 0;
  b.table.reset(n / size + 1);
  for (uint32_t p = b.index; p + size <= b.tail; p += size)
    table_has(b.table, b.s, BLK_AT(b.s, p), size, cs, true, p);
}

Cell* block_set(SetOp op, const Cell* set1, const Cell* set2, uint32_t size, bool cs) {
  SaveMark mark;
  BlockSet a{VAL_SERIES(set1), VAL_INDEX(set1), VAL_TAIL(set1), {}};
  BlockSet b{0, 0, 0, {}};
  bool two = op != OP_UNIQUE;
  if (two) b = BlockSet{VAL_SERIES(set2), VAL_INDEX(set2), VAL_TAIL(set2), {}};
  if (op == OP_INTERSECT || op == OP_EXCLUDE || op == OP_DIFFERENCE) index_block(b, size, cs);
  if (op == OP_DIFFERENCE) index_block(a, size, cs);

  uint32_t la = a.tail > a.index ? a.tail - a.index : 0;
  uint32_t lb = two && b.tail > b.index ? b.tail - b.index : 0;
  SerH out = make_block(nullptr, la + lb);
  save_series(out);
  RecordTable seen;
  seen.reset((la + lb) / size + 1);

  auto contribute = [&](BlockSet& from, BlockSet* other, bool want_in_other) {
    uint32_t tail = from.tail;
    for (uint32_t p = from.index; p < tail; p += size) {
      uint32_t units = tail - p < size ? tail - p : size;
      const Cell* rec = BLK_AT(from.s, p);
      if (other) {
        bool in_other = units == size && table_has(other->table, other->s, rec, size, cs, false, 0);
        if (in_other != want_in_other) continue;
      }
      if (units == size && table_has(seen, out, rec, size, cs, false, 0)) continue;
      uint32_t at = SER_TAIL(out);
      append_series(out, BLK_AT(from.s, p), units);   // may move out's data, not from's
      if (units == size) table_has(seen, out, BLK_AT(out, at), size, cs, true, at);
    }
  };
  switch (op) {
    case OP_UNION: contribute(a, nullptr, false); contribute(b, nullptr, false); break;
    case OP_INTERSECT: contribute(a, &b, true); break;
    case OP_EXCLUDE: contribute(a, &b, false); break;
    case OP_DIFFERENCE: contribute(a, &b, false); contribute(b, &a, false); break;
    case OP_UNIQUE: contribute(a, nullptr, false); break;
  }
  // A hash result gets an index of its own.
  set_series(RESULT_CELL, set1->type == T_HASH ? (uint8_t)T_BLOCK : set1->type, out);
  if (set1->type == T_HASH) block_to_hash(RESULT_CELL);
  return RESULT_CELL;
}

// ---- text --------------------------------------------------------------------------

// Records of text sets are compared by their first character only.
Cell* text_set(SetOp op, const Cell* set1, const Cell* set2, uint32_t size, bool cs) {
  SaveMark mark;
  auto first_chars = [&](const Cell* v, bool* table) {
    const uint8_t* p = VAL_BIN(v);
    uint32_t n = count_remaining_units(v);
    for (uint32_t i = 0; i < n; i += size) table[cs ? p[i] : upper_case_table[p[i]]] = true;
  };
  bool in1[256] = {}, in2[256] = {}, seen[256] = {};
  bool two = op != OP_UNIQUE;
  if (two) first_chars(set2, in2);
  if (op == OP_DIFFERENCE) first_chars(set1, in1);
  uint32_t la = count_remaining_units(set1), lb = two ? count_remaining_units(set2) : 0;
  SerH out = make_string(nullptr, la + lb);
  save_series(out);
  auto contribute = [&](const Cell* from, const bool* other, bool want_in_other) {
    uint32_t n = count_remaining_units(from);
    for (uint32_t i = 0; i < n; i += size) {
      const uint8_t* p = VAL_BIN(from);
      uint8_t key = cs ? p[i] : upper_case_table[p[i]];
      if (other && other[key] != want_in_other) continue;
      if (seen[key]) continue;
      seen[key] = true;
      append_series(out, p + i, n - i < size ? n - i : size);
    }
  };
  switch (op) {
    case OP_UNION: contribute(set1, nullptr, false); contribute(set2, nullptr, false); break;
    case OP_INTERSECT: contribute(set1, in2, true); break;
    case OP_EXCLUDE: contribute(set1, in2, false); break;
    case OP_DIFFERENCE: contribute(set1, in2, false); contribute(set2, in1, false); break;
    case OP_UNIQUE: contribute(set1, nullptr, false); break;
  }
  set_series(RESULT_CELL, T_STRING, out);
  return RESULT_CELL;
}

// ---- bitsets -----------------------------------------------------------------------

Cell* bitset_set(SetOp op, const Cell* set1, const Cell* set2) {
  SerH a = VAL_SERIES(set1);
  SerH b = op == OP_UNIQUE ? a : VAL_SERIES(set2);
  uint32_t la = SER_TAIL(a), lb = SER_TAIL(b);
  uint32_t n = la > lb ? la : lb;
  SerH out = make_string(nullptr, n);
  uint8_t* d = STR_HEAD(out);
  const uint8_t* pa = STR_HEAD(a);
  const uint8_t* pb = STR_HEAD(b);
  for (uint32_t i = 0; i < n; i++) {
    uint8_t x = i < la ? pa[i] : 0, y = i < lb ? pb[i] : 0;
    switch (op) {
      case OP_UNION: d[i] = x | y; break;
      case OP_INTERSECT: d[i] = x & y; break;
      case OP_EXCLUDE: d[i] = x & ~y; break;
      case OP_DIFFERENCE: d[i] = (x & ~y) | (y & ~x); break;
      case OP_UNIQUE: d[i] = x; break;
    }
  }
  set_series_tail(out, n);
  terminate_series(out);
  set_series(RESULT_CELL, T_BITSET, out);
  return RESULT_CELL;
}

// ---- the shared routine -------------------------------------------------------------------

// Frames: set1 set2 /case /skip size, or for unique: set /case /skip size.
// The two-set operations share union's slots.
static_assert(ARG_intersect::size == ARG_union::size && ARG_exclude::size == ARG_union::size &&
              ARG_difference::size == ARG_union::size);
Cell* set_operation(Cell* args, SetOp op) {
  bool unique = op == OP_UNIQUE;
  const Cell* set1 = args + (unique ? ARG_unique::set : ARG_union::set1);
  const Cell* set2 = unique ? set1 : args + ARG_union::set2;
  bool cs = ref_on(args, unique ? ARG_unique::case_ : ARG_union::case_);
  uint32_t size = 1;
  if (ref_on(args, unique ? ARG_unique::skip : ARG_union::skip)) {
    const Cell* k = args + (unique ? ARG_unique::size : ARG_union::size);
    if (k->type == T_INTEGER && VAL_INT(k) > 1) size = (uint32_t)VAL_INT(k);
  }
  if (op == OP_DIFFERENCE && (set1->type == T_DATE || set2->type == T_DATE)) {
    if (set1->type != T_DATE || set2->type != T_DATE) raise_error_arg(ERR_INVALID_ARG, set2);
    compute_date_difference(set1, set2, RESULT_CELL);
    return RESULT_CELL;
  }
  if (set1->type != set2->type) raise_type_error(ERR_EXPECT_SET, set1->type, set2->type);
  int t = set1->type;
  if (t == T_BITSET) return bitset_set(op, set1, set2);
  if (is_any_string(t)) return text_set(op, set1, set2, size, cs);
  if (is_plain_block(t) || t == T_HASH) return block_set(op, set1, set2, size, cs);
  if (t == T_LIST) {
    // A list is taken as the block of its values from its position; the
    // result is a new list of the result block's values.
    SaveMark mark;
    Cell a = *list_to_block(set1);
    save_value(&a);
    Cell b = unique ? a : *list_to_block(set2);
    save_value(&b);
    Cell* r = block_set(op, &a, &b, size, cs);
    new_list(r, SER_TAIL(VAL_SERIES(r)), true);
    return r;
  }
  raise_error_arg(ERR_INVALID_ARG, set1);
}

}  // namespace

Cell* N_union(Cell* args, Pos*) { return set_operation(args, OP_UNION); }
Cell* N_intersect(Cell* args, Pos*) { return set_operation(args, OP_INTERSECT); }
Cell* N_exclude(Cell* args, Pos*) { return set_operation(args, OP_EXCLUDE); }
Cell* N_difference(Cell* args, Pos*) { return set_operation(args, OP_DIFFERENCE); }
Cell* N_unique(Cell* args, Pos*) { return set_operation(args, OP_UNIQUE); }
