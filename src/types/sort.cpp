// sort on the string kinds and the block kinds: records of one or more
// units, ordered by a default field comparison, a field offset, a
// comparator block of field numbers and modes, or a comparator function.
//
// The records are sorted through an index of record numbers, with a
// bottom-up merge sort: stable (equal records keep their order, also under
// /reverse), bounded whatever a comparator answers, and free of any C
// library frame an error could unwind through.  A comparator function may
// change the series while the sort runs, so with one the records are
// compared in a private copy of the range, and the result is written back
// only as far as the series still reaches: nothing is ever read or written
// out of bounds.  Without one no code runs until the order is known, so the
// series itself is compared and then permuted in place (a copy of a large
// block would double the memory a sort needs).  An error
// from a comparator leaves the series untouched, and so does a break, return
// or throw out of it: that unwinds the merge as SortThrown and becomes the
// result of sort, which hands it on like any native that runs code.
#include <algorithm>
#include <vector>
#include "series_frame.h"
#include "series.h"
#include "compare.h"
#include "kernel/eval.h"
#include "kernel/scratch.h"

// The sort's index and key vectors: a million records' worth is megabytes.
template <typename T>
using ScratchVector = std::vector<T, ScratchAllocator<T>>;

using namespace series_frame;

namespace {

enum SortMode { SORT_DEFAULT, SORT_SUBBLOCK, SORT_FUNCTION, SORT_BLOCK };

struct SortState {
  SortMode mode;
  bool strings;         // records are bytes, not cells
  bool reverse, cs, all, skip;
  uint32_t size;        // units per record
  uint32_t offset;      // field offset (0-based)
  SerH data;            // the records: a private copy of the range, or the series
  uint32_t base;        // units before the first record in data (0 in a copy)
  Cell comparator;      // a copy: the frame keeps the original alive
  SerH scratch[2];      // /skip /all with a function: the two records as blocks
  Cell* thrown;         // where a comparator's throw value goes while SortThrown unwinds
};

struct SortThrown {};

struct Words { Sym to, all, reverse, forward, case_, no_case; };
const Words& sort_words() {
  static Words w{};
  if (!w.to) {
    w.to = canonical_of(intern_word("to"));
    w.all = canonical_of(intern_word("all"));
    w.reverse = canonical_of(intern_word("reverse"));
    w.forward = canonical_of(intern_word("forward"));
    w.case_ = canonical_of(intern_word("case"));
    w.no_case = canonical_of(intern_word("no-case"));
  }
  return w;
}

inline int sign3(int r) { return (r > 0) - (r < 0); }

// Units [from, to) of two records compared; bytes fold unless cs.
int compare_units(const SortState& st, uint32_t ra, uint32_t rb, uint32_t from, uint32_t to, bool cs) {
  if (st.strings) {
    const uint8_t* a = STR_HEAD(st.data) + st.base + (size_t)ra * st.size;
    const uint8_t* b = STR_HEAD(st.data) + st.base + (size_t)rb * st.size;
    for (uint32_t k = from; k < to; k++) {
      uint8_t x = cs ? a[k] : upper_case_table[a[k]];
      uint8_t y = cs ? b[k] : upper_case_table[b[k]];
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }
  const Cell* a = BLK_AT(st.data, st.base + ra * st.size);
  const Cell* b = BLK_AT(st.data, st.base + rb * st.size);
  for (uint32_t k = from; k < to; k++) {
    int r = compare_cells(a + k, b + k, cs);
    if (r) return sign3(r);
  }
  return 0;
}

// Values [from, to) of two sub-block records (to may be UINT32_MAX: to the
// end of both).  A sub-block that runs out first orders first.
int compare_sub(const SortState& st, uint32_t ra, uint32_t rb, uint32_t from, uint32_t to, bool cs) {
  const Cell* a = BLK_AT(st.data, st.base + ra);
  const Cell* b = BLK_AT(st.data, st.base + rb);
  uint32_t la = count_remaining_units(a), lb = count_remaining_units(b);
  for (uint32_t k = from; k < to; k++) {
    bool ha = k < la, hb = k < lb;
    if (!ha && !hb) return 0;
    if (!ha) return -1;
    if (!hb) return 1;
    int r = compare_cells(VAL_BLK(a) + k, VAL_BLK(b) + k, cs);
    if (r) return sign3(r);
  }
  return 0;
}

int compare_fields(const SortState& st, uint32_t ra, uint32_t rb, uint32_t from, uint32_t to, bool cs) {
  if (st.skip) return compare_units(st, ra, rb, from, to < st.size ? to : st.size, cs);
  return compare_sub(st, ra, rb, from, to, cs);
}

int compare_with_block(const SortState& st, uint32_t ra, uint32_t rb) {
  const Words& w = sort_words();
  SerH blk = VAL_SERIES(&st.comparator);
  bool cs = st.cs, backward = false, to_next = false;
  uint32_t i = 1;
  uint32_t tail = SER_TAIL(blk);
  for (uint32_t p = 0; p < tail; p++) {
    const Cell* item = BLK_AT(blk, p);
    uint32_t from, to;
    if (item->type == T_INTEGER) {
      if (VAL_INT(item) < 1) raise_error_arg(ERR_INVALID_ARG, item);
      uint32_t n = (uint32_t)VAL_INT(item);
      if (to_next) { from = i; to = n; to_next = false; }
      else { from = n; to = n; }
    } else if (item->type == T_WORD) {
      Sym c = VAL_CANON(item);
      if (c == w.to) { to_next = true; continue; }
      if (c == w.reverse) { backward = true; continue; }
      if (c == w.forward) { backward = false; continue; }
      if (c == w.case_) { cs = true; continue; }
      if (c == w.no_case) { cs = false; continue; }
      if (c != w.all) raise_error_arg(ERR_INVALID_ARG, item);
      from = i;
      to = st.skip ? st.size : UINT32_MAX;
      p = tail;   // all ends the block
    } else {
      raise_error_arg(ERR_INVALID_ARG, item);
    }
    int r = 0;
    if (to >= from) {
      r = compare_fields(st, ra, rb, from - 1, to, cs);   // fields from..to, 1-based
      i = to == UINT32_MAX ? to : to + 1;
    }
    if (r) return (backward != st.reverse) ? -r : r;
  }
  return 0;
}

void fill_scratch(const SortState& st, SerH b, uint32_t rec) {
  uint32_t tail = SER_TAIL(b);
  if (tail != st.size) {
    if (tail) remove_series(b, 0, tail);
    expand_series(b, 0, st.size);
  }
  for (uint32_t k = 0; k < st.size; k++) {
    Cell* c = BLK_AT(b, k);
    if (st.strings) set_char(c, STR_HEAD(st.data)[(size_t)rec * st.size + k]);
    else *c = *BLK_AT(st.data, rec * st.size + k);
  }
}

int compare_with_function(const SortState& st, uint32_t ra, uint32_t rb) {
  Cell argv[2];
  if (st.skip && st.all) {
    fill_scratch(st, st.scratch[0], ra);
    fill_scratch(st, st.scratch[1], rb);
    set_series(argv + 0, T_BLOCK, st.scratch[0]);
    set_series(argv + 1, T_BLOCK, st.scratch[1]);
  } else if (st.strings) {
    set_char(argv + 0, STR_HEAD(st.data)[(size_t)ra * st.size]);
    set_char(argv + 1, STR_HEAD(st.data)[(size_t)rb * st.size]);
  } else {
    argv[0] = *BLK_AT(st.data, ra * st.size);
    argv[1] = *BLK_AT(st.data, rb * st.size);
  }
  Cell func = st.comparator;
  Cell* res = call_function_list(&func, argv, 2);
  if (is_throw_value(res)) {
    *st.thrown = *res;
    throw SortThrown{};
  }
  int r;
  if (res->type == T_LOGIC) r = VAL_LOGIC(res) ? -1 : 1;
  else if (res->type == T_INTEGER) r = VAL_INT(res);
  else raise_error_arg(ERR_INVALID_ARG, res);
  return st.reverse ? -sign3(r) : r;
}

int compare_records(const SortState& st, uint32_t ra, uint32_t rb) {
  int r;
  switch (st.mode) {
    case SORT_FUNCTION: return compare_with_function(st, ra, rb);
    case SORT_BLOCK: return compare_with_block(st, ra, rb);
    case SORT_SUBBLOCK:
      r = compare_sub(st, ra, rb, st.offset, st.all ? UINT32_MAX : st.offset + 1, st.cs);
      break;
    default:
      r = compare_units(st, ra, rb, st.offset, (st.all && st.skip) ? st.size : st.offset + 1, st.cs);
      break;
  }
  return st.reverse ? -r : r;
}

// Bottom-up merge sort of record numbers; a left record wins ties, which
// keeps equal records in their first order.
void merge_sort(const SortState& st, ScratchVector<uint32_t>& a) {
  size_t n = a.size();
  ScratchVector<uint32_t> b(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = lo + width < n ? lo + width : n;
      size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        if (compare_records(st, a[i], a[j]) <= 0) b[k++] = a[i++];
        else b[k++] = a[j++];
      }
      while (i < mid) b[k++] = a[i++];
      while (j < hi) b[k++] = a[j++];
    }
    a.swap(b);
  }
}

// Record k of the series becomes record order[k] (the low 32 bits of an
// entry), cycle by cycle, with one record held aside; bit 31 of an entry
// marks a place filled.
template <typename Entry>
void permute_records(const SortState& st, Entry* order, size_t n) {
  enum : uint32_t { PLACED = 0x80000000u };
  size_t w = st.strings ? 1 : sizeof(Cell);
  size_t bytes = (size_t)st.size * w;
  std::vector<uint8_t> held(bytes);
  block_changed(st.data);
  uint8_t* data = SER_DATA(st.data) + (size_t)st.base * w;
  auto rec = [&](size_t r) { return data + r * bytes; };
  for (size_t start = 0; start < n; start++) {
    if (order[start] & PLACED) continue;
    if ((uint32_t)order[start] == start) {
      order[start] |= PLACED;
      continue;
    }
    memcpy(held.data(), rec(start), bytes);
    size_t k = start;
    for (;;) {
      size_t from = (uint32_t)order[k];
      order[k] |= PLACED;
      if (from == start) {
        memcpy(rec(k), held.data(), bytes);
        break;
      }
      memcpy(rec(k), rec(from), bytes);
      k = from;
    }
  }
}

bool is_sub_block(const Cell* c) { return is_plain_block(c->type) || c->type == T_HASH; }

// The common case of a block of integers compared whole: each record's key
// and number packed into one word (the key, offset from the least, above
// the record number), so one plain sort of distinct words gives the stable
// order without a comparison call per step, in the memory the merge sort's
// two index vectors would take.  False, with nothing done, when a record's
// field is not an integer.
bool sort_integer_keys(const SortState& st, uint32_t n) {
  if (st.strings || st.mode != SORT_DEFAULT || (st.all && st.skip) || n < 2) return false;
  const Cell* field = BLK_AT(st.data, st.base + st.offset);
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (uint32_t r = 0; r < n; r++) {
    const Cell* c = field + (size_t)r * st.size;
    if (c->type != T_INTEGER) return false;
    int64_t v = VAL_INT(c);
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  ScratchVector<uint64_t> packed(n);
  for (uint32_t r = 0; r < n; r++) {
    uint64_t key = (uint64_t)VAL_INT(field + (size_t)r * st.size) - (uint64_t)lo;
    if (st.reverse) key = (uint64_t)hi - (uint64_t)lo - key;
    packed[r] = key << 32 | r;
  }
  std::sort(packed.begin(), packed.end());
  permute_records(st, packed.data(), n);
  return true;
}

}  // namespace

Cell* sort_series(Cell* args, Cell* series, uint32_t index, uint32_t count) {
  SaveMark mark;
  SortState st{};
  Cell thrown;
  st.thrown = &thrown;
  st.strings = is_any_string(series->type);
  st.cs = ref_on(args, SORT_CASE);
  st.reverse = ref_on(args, SORT_REVERSE);
  st.all = ref_on(args, SORT_ALL);
  st.skip = ref_on(args, SORT_SKIP);
  st.size = 1;
  st.mode = SORT_DEFAULT;
  if (st.skip) {
    const Cell* sz = args + SORT_SIZE;
    int64_t k = sz->type == T_INTEGER ? VAL_INT(sz) : sz->type == T_DECIMAL ? (int64_t)get_double(sz) : 0;
    if (k < 1 || count % (uint64_t)k) raise_error_arg(ERR_INVALID_ARG, sz);
    st.size = (uint32_t)k;
  }
  uint32_t n = count / st.size;
  SerH s = VAL_SERIES(series);

  if (ref_on(args, SORT_COMPARE)) {
    const Cell* cmp = args + SORT_COMPARATOR;
    st.comparator = *cmp;
    if ((cmp->type == T_INTEGER || cmp->type == T_BLOCK) && !st.skip) {
      if (st.strings) raise_error_arg(ERR_INVALID_ARG, cmp);
      for (uint32_t k = 0; k < count; k++)
        if (!is_sub_block(BLK_AT(s, index + k))) raise_error_arg(ERR_INVALID_ARG, BLK_AT(s, index + k));
    }
    if (is_function_kind(cmp->type)) {
      if (count_args_before_refinement(cmp) != 2) raise_error_arg(ERR_INVALID_ARG, cmp);
      st.mode = SORT_FUNCTION;
    } else if (cmp->type == T_INTEGER) {
      if (VAL_INT(cmp) < 1) raise_error_arg(ERR_INVALID_ARG, cmp);
      st.offset = (uint32_t)VAL_INT(cmp) - 1;
      if (st.skip) {
        if (st.offset >= st.size) raise_error_arg(ERR_INVALID_ARG, cmp);
      } else {
        for (uint32_t k = 0; k < count; k++)
          if (count_remaining_units(BLK_AT(s, index + k)) <= st.offset) raise_error_arg(ERR_PAST_END, cmp);
        st.mode = SORT_SUBBLOCK;
      }
    } else if (cmp->type == T_BLOCK) {
      st.mode = SORT_BLOCK;
      st.all = false;
      const Words& w = sort_words();
      SerH cb = VAL_SERIES(cmp);
      for (uint32_t p = 0; p < SER_TAIL(cb); p++) {
        const Cell* item = BLK_AT(cb, p);
        if (item->type == T_INTEGER) {
          if (VAL_INT(item) < 1) raise_error_arg(ERR_INVALID_ARG, item);
          if (st.skip && (uint32_t)VAL_INT(item) > st.size) raise_error_arg(ERR_PAST_END, item);
        } else if (item->type == T_WORD) {
          Sym c = VAL_CANON(item);
          if (c != w.to && c != w.all && c != w.reverse && c != w.forward && c != w.case_ && c != w.no_case)
            raise_error_arg(ERR_INVALID_ARG, item);
        } else {
          raise_error_arg(ERR_INVALID_ARG, item);
        }
      }
    } else {
      raise_error_arg(ERR_INVALID_ARG, cmp);
    }
  }
  if (!st.skip && st.mode != SORT_SUBBLOCK) st.all = false;

  // A comparator function sees only a private copy of the range.
  bool in_place = st.mode != SORT_FUNCTION;
  if (in_place) {
    st.data = s;
    st.base = index;
  } else {
    if (st.strings) st.data = make_string(STR_HEAD(s) + index, count);
    else st.data = copy_block_part(s, index, count, false);
    save_series(st.data);
  }
  if (st.mode == SORT_FUNCTION && st.skip && st.all) {
    for (int k = 0; k < 2; k++) {
      st.scratch[k] = make_block(nullptr, st.size);
      save_series(st.scratch[k]);
      expand_series(st.scratch[k], 0, st.size);
    }
  }

  if (in_place && sort_integer_keys(st, n)) return nullptr;

  ScratchVector<uint32_t> order(n);
  for (uint32_t k = 0; k < n; k++) order[k] = k;
  try {
    merge_sort(st, order);
  } catch (const SortThrown&) {
    *RESULT_CELL = thrown;   // nothing has allocated since the comparator answered it
    return RESULT_CELL;
  }

  if (in_place) {
    permute_records(st, order.data(), n);
    return nullptr;
  }

  // Write the records back, as far as the series still reaches.
  uint32_t tail = SER_TAIL(s);
  uint64_t room = index < tail ? tail - index : 0;
  block_changed(s);
  for (uint32_t k = 0; k < n; k++) {
    uint64_t at = (uint64_t)k * st.size;
    if (at >= room) break;
    uint32_t units = (uint32_t)(room - at < st.size ? room - at : st.size);
    if (st.strings)
      memcpy(STR_HEAD(s) + index + at, STR_HEAD(st.data) + (size_t)order[k] * st.size, units);
    else
      memcpy((void*)BLK_AT(s, (uint32_t)(index + at)), BLK_AT(st.data, order[k] * st.size), (size_t)units * sizeof(Cell));
  }
  return nullptr;
}
