// The list datatype's action handler and the routines other modules use to
// read lists (list_to_block, compare_lists).
//
// Inserting and removing relink nodes and move no values.  Freed nodes go
// on a free list and are reused before the series grow; a growth adds all
// missing nodes in one step.  Searches copy the nodes searched into a
// temporary block and use the block search, so lists and blocks match
// values by the same rules.
#include "series_frame.h"
#include "list.h"
#include "series.h"
#include "compare.h"
#include "scan.h"
#include "typerow.h"
#include "kernel/gc.h"
#include "mold.h"
#include "kernel/eval.h"
#include "kernel/stack_check.h"

#include <vector>

using namespace series_frame;

namespace {

struct Link { uint32_t next, prev; };
constexpr uint32_t FREE = 0xFFFFFFFFu;

inline Link* links(const Cell* l) { return (Link*)SER_DATA(l->w3); }
inline Cell* node_cell(const Cell* l, uint32_t k) { return BLK_AT(VAL_SERIES(l), k - 2); }
inline bool node_free(const Cell* l, uint32_t k) { return k && links(l)[k].prev == FREE; }
inline uint32_t next_of(const Cell* l, uint32_t k) { return links(l)[k].next; }
inline uint32_t prev_of(const Cell* l, uint32_t k) { return links(l)[k].prev; }
inline uint32_t first_node(const Cell* l) { return links(l)[0].next; }
inline uint32_t last_node(const Cell* l) { return links(l)[0].prev; }

// A list whose current node was removed names no position.
void check_position(const Cell* l) {
  if (node_free(l, l->w2)) raise_error(ERR_PAST_END);
}

uint32_t forward(const Cell* l, uint32_t k, uint64_t n) {
  while (n-- && k) k = next_of(l, k);
  return k;
}

uint32_t count_to_tail(const Cell* l, uint32_t k) {
  uint32_t n = 0;
  for (; k; k = next_of(l, k)) n++;
  return n;
}

// The node pick and poke reach from the current node; 0 when none.
uint32_t pick_node(const Cell* l, const Cell* offset) {
  int64_t n = series_offset(offset);
  uint32_t k = l->w2;
  if (n == 0) return 0;
  if (n > 0) return forward(l, k, (uint64_t)(n - 1));
  for (int64_t i = 0; i < -n; i++) {
    k = prev_of(l, k);
    if (!k) return 0;
  }
  return k;
}

// The node `at` moves to.
uint32_t at_node(const Cell* l, const Cell* offset) {
  int64_t n = series_offset(offset);
  uint32_t k = l->w2;
  if (n <= 0) {
    for (int64_t i = 0; i < -n; i++) {
      uint32_t p = prev_of(l, k);
      if (!p) return first_node(l);   // ran past the head
      k = p;
    }
    return k;
  }
  if (!k) k = first_node(l);
  return forward(l, k, (uint64_t)(n - 1));
}

// Nodes for a growth: taken from the free list; when it runs short, the
// value series and the links grow by all the missing nodes at once.
void reserve_nodes(Cell* l, uint64_t need) {
  uint32_t free_count = links(l)[1].prev;
  if (need <= free_count) return;
  uint64_t g = need - free_count;
  SerH blk = VAL_SERIES(l);
  uint32_t t = SER_TAIL(blk);
  if ((uint64_t)t + g + 2 > (1u << 27)) raise_error(ERR_NO_MEMORY);
  // Both series get their room before either grows, so running out of
  // memory leaves values and links in step.
  SerH ls = l->w3;
  reserve_series(blk, (uint32_t)g);
  reserve_series(ls, (uint32_t)g);
  expand_series(blk, t, (uint32_t)g);
  for (uint32_t i = 0; i < g; i++) set_unset(BLK_AT(blk, t + i));
  expand_series(ls, SER_TAIL(ls), (uint32_t)g);
  // Put them on the free list so that they are taken in order.
  Link* L = links(l);
  for (uint32_t i = (uint32_t)g; i-- > 0;) {
    uint32_t k = t + 2 + i;
    L[k].prev = FREE;
    L[k].next = L[1].next;
    L[1].next = k;
    L[1].prev++;
  }
}

uint32_t take_node(Cell* l) {
  Link* L = links(l);
  uint32_t k = L[1].next;
  L[1].next = L[k].next;
  L[1].prev--;
  return k;
}

// Links node k in before node p (0: at the tail).
void link_before(const Cell* l, uint32_t k, uint32_t p) {
  Link* L = links(l);
  uint32_t prev = L[p].prev;
  L[k].prev = prev;
  L[k].next = p;
  L[prev].next = k;
  L[p].prev = k;
}

// Cuts n nodes from k out of the chain onto the free list; answers the
// node after them.
uint32_t free_run(const Cell* l, uint32_t k, uint32_t n) {
  Link* L = links(l);
  while (n-- && k) {
    uint32_t next = L[k].next;
    L[L[k].prev].next = next;
    L[next].prev = L[k].prev;
    L[k].next = L[1].next;
    L[k].prev = FREE;
    L[1].next = k;
    L[1].prev++;
    set_unset(node_cell(l, k));
    k = next;
  }
  return k;
}

// A new block of the values of n nodes from k (saved on the save stack).
SerH nodes_to_block(const Cell* l, uint32_t k, uint32_t n) {
  SerH blk = make_block(nullptr, n);
  save_series(blk);
  for (uint32_t i = 0; i < n && k; i++, k = next_of(l, k)) {
    Cell v = *node_cell(l, k);
    *append_value(blk) = v;
  }
  return blk;
}

// Turns the block in RESULT_CELL into a linked list.
Cell* result_list_of(SerH blk) {
  set_series(RESULT_CELL, T_BLOCK, blk);
  new_list(RESULT_CELL, SER_TAIL(blk), true);
  return RESULT_CELL;
}

// /part for lists: a node count; a negative count or an earlier list
// position moves the current node back.
uint32_t list_part_count(Cell* l, const Cell* range) {
  if (range->type == T_INTEGER) {
    int64_t n = VAL_INT(range);
    if (n >= 0) {
      uint32_t c = 0;
      for (uint32_t k = l->w2; k && c < n; k = next_of(l, k)) c++;
      return c;
    }
    uint32_t c = 0, k = l->w2;
    while (c < -n) {
      uint32_t p = prev_of(l, k);
      if (!p) break;
      k = p;
      c++;
    }
    l->w2 = k;
    return c;
  }
  if (range->type == T_LIST && range->w1 == l->w1) {
    if (node_free(range, range->w2)) raise_error(ERR_PAST_END);
    uint32_t target = range->w2;
    uint32_t c = 0;
    for (uint32_t k = l->w2;; k = next_of(l, k)) {
      if (k == target) return c;
      if (!k) break;
      c++;
    }
    // The range's node lies before the current one.
    c = 0;
    for (uint32_t k = target; k && k != l->w2; k = next_of(l, k)) c++;
    l->w2 = target;
    return c;
  }
  raise_error_arg(ERR_INVALID_PART, range);
}

// Units of a /part that limits the value (a block or string kind, or a list).
uint32_t value_part_count(Cell* value, const Cell* range) {
  if (value->type == T_LIST) return list_part_count(value, range);
  return resolve_part_count(value, range);
}

Cell* compare_action(Cell* args, int action) {
  Cell* a = &args[ACT_VALUE];
  Cell* b = &args[ACT_ARG];
  if (b->type != T_LIST) return mismatched_comparison(action, a, b);
  check_position(b);
  if (action == A_SAMEQ) return result_logic(a->w1 == b->w1 && a->w2 == b->w2);
  bool cs = action == A_STRICT_EQUALQ || action == A_STRICT_NOT_EQUALQ;
  return comparison_result(action, compare_lists(a, b, cs), a, b);
}

Cell* path_action(Cell* l, const Cell* sel, const Cell* newval) {
  bool setting = newval->type != T_UNSET && newval->type != T_END;
  uint32_t k;
  if (sel->type == T_INTEGER || sel->type == T_DECIMAL || sel->type == T_LOGIC) {
    k = pick_node(l, sel);
    if (!setting) return k ? node_cell(l, k) : NONE_CELL;
    if (!k) raise_error_arg(ERR_PAST_END, sel);
  } else {
    uint32_t at = list_find_value(l, l->w2, 0, sel, 1, false, false, false, 1);
    k = at ? next_of(l, at) : 0;
    if (!k) raise_error_arg(ERR_INVALID_PATH, sel);
    if (!setting) return node_cell(l, k);
  }
  *node_cell(l, k) = *newval;
  return (Cell*)newval;
}

Cell* make_action(Cell* args, int action) {
  SaveMark mark;   // the answer is in RESULT_CELL; blocks made on the way need no keeping
  Cell* spec = &args[ACT_ARG];
  if (action == A_TO) {
    Cell* r = handle_series_action(args, A_TO);   // a block of the spec
    return result_list_of(VAL_SERIES(r));
  }
  switch (spec->type) {
    case T_NONE:
      set_series(RESULT_CELL, T_BLOCK, make_block(nullptr, 0));
      new_list(RESULT_CELL, 0, false);
      return RESULT_CELL;
    case T_INTEGER: {
      int64_t n = VAL_INT(spec);
      if (n < 0) n = 0;
      if (n > (1 << 26)) raise_error(ERR_NO_MEMORY);
      set_series(RESULT_CELL, T_BLOCK, make_block(nullptr, (uint32_t)n));
      new_list(RESULT_CELL, (uint32_t)n, false);
      return RESULT_CELL;
    }
    case T_LIST:
      check_position(spec);
      return result_list_of(nodes_to_block(spec, spec->w2, count_to_tail(spec, spec->w2)));
    default:
      if (!is_any_block(spec->type)) raise_error_arg(ERR_INVALID_ARG, spec);
      uint32_t n = count_remaining_units(spec);
      SerH b = n ? copy_block_part(VAL_SERIES(spec), VAL_INDEX(spec), n, false) : make_block(nullptr, 0);
      return result_list_of(b);
  }
}

// find and select.
Cell* find_select(Cell* args, int action, uint32_t limit, const Cell* pat, uint32_t n) {
  Cell* l = &args[ACT_VALUE];
  bool is_find = action == A_FIND;
  if (n == 0) return NONE_CELL;
  bool cs = ref_on(args, FIND_CASE);
  uint32_t skip = find_skip_size(args);
  bool last = is_find && ref_on(args, FIND_LAST);
  bool reverse = is_find && ref_on(args, FIND_REVERSE);
  bool match = is_find && ref_on(args, FIND_MATCH);
  bool tail_ref = is_find && ref_on(args, FIND_TAIL);
  uint32_t lim = limit;
  // /match without /tail can only succeed at the current node.
  if (match && !tail_ref && !last && !reverse) {
    uint32_t have = limit ? limit : count_to_tail(l, l->w2);
    if (have < n) return NONE_CELL;
    lim = n;
  }
  uint32_t at = list_find_value(l, l->w2, lim, pat, n, cs, last, reverse, skip);
  if (!at) return NONE_CELL;
  uint32_t after = forward(l, at, n);
  if (!is_find) {
    if (skip <= 1) return after ? node_cell(l, after) : NONE_CELL;
    uint32_t k = skip - 1;
    if (count_to_tail(l, after) < k) return NONE_CELL;
    SaveMark mark;
    return result_list_of(nodes_to_block(l, after, k));
  }
  if (match && !tail_ref) {
    if (at != l->w2) return NONE_CELL;
    l->w2 = after;
  } else if (match && tail_ref) {
    if (after != 0) return NONE_CELL;
    l->w2 = at;
  } else {
    l->w2 = tail_ref ? after : at;
  }
  return l;
}

// insert and change.  src/first/n name the value cells in a series that
// stays put (or the single value cell when src is 0).
Cell* insert_change(Cell* args, int action, bool part_limits_list, uint32_t L, SerH src, uint32_t first,
                    uint32_t n) {
  Cell* l = &args[ACT_VALUE];
  uint64_t d = insert_dup_count(args);
  uint64_t total = d * n;
  if (total > (1u << 26)) raise_error(ERR_NO_MEMORY);
  auto value = [&](uint64_t i) -> const Cell* {
    return src ? BLK_AT(src, first + (uint32_t)(i % n)) : &args[ACT_ARG];
  };
  uint32_t k = l->w2;
  uint64_t written = 0;
  uint64_t room = action == A_CHANGE ? (part_limits_list ? L : 0xFFFFFFFFull) : 0;
  {
    // The nodes a change cannot overwrite are taken before any value is
    // changed: with no memory for them the list stays as it was.
    uint64_t over = 0;
    for (uint32_t j = k; over < total && over < room && j; j = next_of(l, j)) over++;
    if (total > over) reserve_nodes(l, total - over);
  }
  if (action == A_CHANGE) {
    while (written < total && written < room && k) {
      *node_cell(l, k) = *value(written);
      written++;
      k = next_of(l, k);
    }
    if (part_limits_list && written < L) k = free_run(l, k, (uint32_t)(L - written));
  }
  uint64_t rest = total - written;
  if (rest) {
    reserve_nodes(l, rest);
    for (uint64_t i = written; i < total; i++) {
      uint32_t nk = take_node(l);
      *node_cell(l, nk) = *value(i);
      link_before(l, nk, k);
    }
  }
  l->w2 = k;
  return l;
}

Cell* find_insert(Cell* args, int action) {
  SaveMark mark;
  Cell* l = &args[ACT_VALUE];
  Cell* value = &args[ACT_ARG];
  bool search = action == A_FIND || action == A_SELECT;
  bool only = ref_on(args, search ? (int)FIND_ONLY : (int)INS_ONLY);
  bool part = ref_on(args, FIND_PART);
  const Cell* range = args + FIND_RANGE;
  bool part_limits_value = false;
  if (part) {
    if (action == A_INSERT) part_limits_value = true;
    else if (action == A_CHANGE && range->type == value->type && is_series_type(range->type) &&
             VAL_SERIES(range) == VAL_SERIES(value))
      part_limits_value = true;
  }
  uint32_t L = 0, value_limit = 0xFFFFFFFFu;
  if (part) {
    if (part_limits_value) value_limit = value_part_count(value, range);
    else L = list_part_count(l, range);
  }
  // The value as cells: one cell, or a series' cells from its position.
  SerH src = 0;
  uint32_t first = 0, n = 1;
  if (only || !is_any_block(value->type)) {
    n = 1;
  } else if (value->type == T_LIST) {
    check_position(value);
    src = nodes_to_block(value, value->w2, count_to_tail(value, value->w2));
    n = SER_TAIL(src);
  } else {
    src = VAL_SERIES(value);
    n = count_remaining_units(value);
    first = VAL_INDEX(value);
    if (src == VAL_SERIES(l)) {   // cannot happen for a list, but stay safe
      src = n ? copy_block_part(src, first, n, false) : make_block(nullptr, 0);
      save_series(src);
      first = 0;
    }
  }
  if (part_limits_value && !only && value_limit < n) n = value_limit;
  if (search) {
    if (part && L == 0) return NONE_CELL;   // (a limit of 0 would mean "to the tail")
    if (!src) return find_select(args, action, part ? L : 0, value, 1);
    return find_select(args, action, part ? L : 0, n ? BLK_AT(src, first) : nullptr, n);
  }
  return insert_change(args, action, part && !part_limits_value, L, src, first, n);
}

}  // namespace

// ---- routines shared with other modules -------------------------------------------

void new_list(Cell* c, uint32_t count, bool linked) {
  SaveMark mark;
  SerH blk = VAL_SERIES(c);
  save_series(blk);
  SerH ls = make_series(count + 3, 8);
  SER(ls)->tail = 2;
  Link* L = (Link*)SER_DATA(ls);
  L[0] = {0, 0};
  L[1] = {0, 0};
  if (linked) {
    SER(ls)->tail = count + 2;
    for (uint32_t i = 0; i < count; i++) {
      uint32_t k = i + 2;
      L[k].prev = i ? k - 1 : 0;
      L[k].next = i + 1 < count ? k + 1 : 0;
    }
    if (count) L[0] = {2, count + 1};
  } else if (SER_TAIL(blk)) {
    remove_series(blk, 0, SER_TAIL(blk));
  }
  c->type = T_LIST;
  c->w2 = L[0].next;
  c->w3 = ls;
}

// The list's values in link order from its position, as a block; under
// construction syntax the whole list and its position counted along the
// links.  The block is new and nothing else holds it: it is kept on the
// save stack, as molding its values can allocate (a path or tag is scanned
// to see whether its text reads back) and so collect.
static void mold_list(std::string& o, const Cell* v, uint32_t flags) {
  bool all = (flags & MOLD_ALL) && !(flags & MOLD_FORM);
  Cell whole = *v;
  uint32_t at = 0;
  if (all) {
    check_position(v);
    whole.w2 = first_node(v);
    at = count_to_tail(v, whole.w2) - count_to_tail(v, v->w2);
  }
  SaveMark mark;
  Cell linear = *list_to_block(&whole);
  save_value(&linear);
  if (flags & MOLD_FORM) {
    form_block_values(o, VAL_SERIES(&linear), VAL_INDEX(&linear), flags);
    return;
  }
  MoldLevel level(all);
  o += all ? "#[list! " : "make list! ";
  mold_block_values(o, VAL_SERIES(&linear), VAL_INDEX(&linear), "[]", flags);
  if (!all) return;
  if (at) {
    o += ' ';
    mold_int(o, (int64_t)at + 1);
  }
  o += ']';
}

// #[list! [values] index]
static bool construct_list(Cell* result, int, const Cell* values, const Cell* index) {
  if (values->type != T_BLOCK) return true;
  construct_series(result, T_BLOCK, values, index);
  uint32_t at = VAL_INDEX(result);
  uint32_t count = SER_TAIL(VAL_SERIES(result));
  new_list(result, count, true);
  result->w2 = at < count ? at + 2 : 0;
  return true;
}

Cell* list_to_block(const Cell* list) {
  check_position(list);
  SaveMark mark;
  SerH b = nodes_to_block(list, list->w2, count_to_tail(list, list->w2));
  set_series(RESULT_CELL, T_BLOCK, b);
  return RESULT_CELL;
}

int compare_lists(const Cell* a, const Cell* b, bool cs) {
  // As for blocks: one list at one node is equal to itself, and lists nested
  // in lists recurse through compare_cells, so the machine stack is checked.
  if (a->w1 == b->w1 && a->w2 == b->w2) return 0;
  check_c_stack();
  uint32_t ka = a->w2, kb = b->w2;
  for (; ka; ka = next_of(a, ka), kb = next_of(b, kb)) {
    if (!kb) return 1;
    const Cell* ca = node_cell(a, ka);
    const Cell* cb = node_cell(b, kb);
    if (ca->type != cb->type) return (int)ca->type - (int)cb->type;
    int r = compare_cells(ca, cb, cs);
    if (r) return r;
  }
  return kb ? -1 : 0;
}

uint32_t list_find_value(const Cell* l, uint32_t start, uint32_t limit, const Cell* pat, uint32_t count,
                         bool cs, bool last, bool reverse, uint32_t skip) {
  if (count == 0) return 0;
  // The nodes searched, in order, and a block of their values.
  static std::vector<uint32_t> nodes;
  nodes.clear();
  if (reverse) {
    for (uint32_t k = first_node(l); k && k != start; k = next_of(l, k)) nodes.push_back(k);
  } else {
    for (uint32_t k = start; k && (!limit || nodes.size() < limit); k = next_of(l, k)) nodes.push_back(k);
  }
  uint32_t m = (uint32_t)nodes.size();
  if (m < count) return 0;
  SaveMark mark;
  SerH blk = make_block(nullptr, m);
  save_series(blk);
  for (uint32_t i = 0; i < m; i++) {
    Cell v = *node_cell(l, nodes[i]);
    *append_value(blk) = v;
  }
  Cell bv;
  set_series(&bv, T_BLOCK, blk);
  uint32_t at = find_in_block(&bv, 0, m, pat, count, cs, last || reverse, skip);
  return at < m ? nodes[at] : 0;
}

void list_free_nodes(const Cell* list, uint32_t from, uint32_t upto) {
  Link* L = links(list);
  uint32_t n = 0;
  for (uint32_t k = from; k && k != upto; k = L[k].next) n++;
  free_run(list, from, n);
}

Cell* reverse_list(Cell* l, const Cell* range) {
  check_position(l);
  uint32_t n;
  if (range) {
    if (range->type == T_INTEGER && VAL_INT(range) < 1) raise_error_arg(ERR_OUT_OF_RANGE, range);
    n = list_part_count(l, range);
    if (n < 1) raise_error_arg(ERR_OUT_OF_RANGE, range);
  } else {
    n = count_to_tail(l, l->w2);
  }
  if (n < 2) return l;
  uint32_t first = l->w2;
  uint32_t before = prev_of(l, first);
  uint32_t last = forward(l, first, n - 1);
  uint32_t after = next_of(l, last);
  Link* L = links(l);
  // Walk the run swapping each node's links; the ends are joined after.
  for (uint32_t k = first, i = 0; i < n; i++) {
    uint32_t next = L[k].next;
    L[k].next = L[k].prev;
    L[k].prev = next;
    k = next;
  }
  L[before].next = last;
  L[last].prev = before;
  L[first].next = after;
  L[after].prev = first;
  l->w2 = last;
  return l;
}

Cell* T_List(Cell* args, int action) {
  Cell* l = &args[ACT_VALUE];
  if (action == A_MAKE || action == A_TO) return make_action(args, action);
  if (action != A_HEAD && action != A_TAIL && action != A_LAST) check_position(l);
  switch (action) {
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ: case A_NOT_EQUALQ:
    case A_STRICT_NOT_EQUALQ: case A_GREATERQ: case A_LESSERQ: case A_GREATER_OR_EQUALQ:
    case A_LESSER_OR_EQUALQ: case A_MINIMUM: case A_MAXIMUM:
      return compare_action(args, action);
    case A_RANDOM: {
      SaveMark mark;
      uint32_t n = count_to_tail(l, l->w2);
      if (ref_on(args, RANDOM_ONLY)) {
        if (n == 0) return NONE_CELL;
        return node_cell(l, forward(l, l->w2, next_random(ref_on(args, RANDOM_SECURE)) % n));
      }
      Cell frame[5];
      set_series(&frame[0], T_BLOCK, nodes_to_block(l, l->w2, n));
      for (int i = 1; i < 4; i++) frame[i] = args[i];
      set_end(&frame[4]);
      Cell* r = handle_series_action(frame, A_RANDOM);
      return result_list_of(VAL_SERIES(r));
    }
    case A_HEAD: l->w2 = first_node(l); return l;
    case A_TAIL: l->w2 = 0; return l;
    case A_HEADQ: return result_logic(l->w2 == first_node(l));
    case A_TAILQ: return result_logic(l->w2 == 0);
    case A_NEXT: if (l->w2) l->w2 = next_of(l, l->w2); return l;
    case A_BACK: {
      uint32_t p = prev_of(l, l->w2);
      if (p) l->w2 = p;
      return l;
    }
    case A_SKIP: {
      const Cell* o = &args[ARG_skip::offset];
      int64_t n = o->type == T_LOGIC ? (VAL_LOGIC(o) ? 1 : 0) : series_offset(o);
      uint32_t k = l->w2;
      if (n >= 0) k = forward(l, k, (uint64_t)n);
      else {
        for (int64_t i = 0; i < -n; i++) {
          uint32_t p = prev_of(l, k);
          if (!p) break;
          k = p;
        }
      }
      l->w2 = k;
      return l;
    }
    case A_AT: l->w2 = at_node(l, &args[ARG_at::index]); return l;
    case A_INDEXQ: {
      int32_t i = 1;
      for (uint32_t k = first_node(l); k && k != l->w2; k = next_of(l, k)) i++;
      return result_int(i);
    }
    case A_LENGTHQ: return result_int((int32_t)count_to_tail(l, l->w2));
    case A_PICK: {
      uint32_t k = pick_node(l, &args[ARG_pick::index]);
      return k ? node_cell(l, k) : NONE_CELL;
    }
    case A_FIRST: case A_SECOND: case A_THIRD: case A_FOURTH: case A_FIFTH:
    case A_SIXTH: case A_SEVENTH: case A_EIGHTH: case A_NINTH: case A_TENTH: {
      uint32_t k = l->w2 ? forward(l, l->w2, (uint64_t)(action - A_FIRST)) : 0;
      if (!k) raise_error_arg(ERR_PAST_END, l);
      return node_cell(l, k);
    }
    case A_LAST: {
      uint32_t k = last_node(l);
      if (!k) raise_error_arg(ERR_PAST_END, l);
      return node_cell(l, k);
    }
    case A_PATH:
      return path_action(l, &args[ARG_path::selector], &args[ACT_PATH_STORE]);
    case A_FIND: case A_SELECT: case A_INSERT: case A_CHANGE:
      return find_insert(args, action);
    case A_COPY: {
      SaveMark mark;
      uint32_t n = ref_on(args, COPY_PART) ? list_part_count(l, args + COPY_RANGE) : count_to_tail(l, l->w2);
      SerH b = nodes_to_block(l, l->w2, n);
      if (ref_on(args, COPY_DEEP)) copy_nested(b);
      return result_list_of(b);
    }
    case A_REMOVE: {
      uint32_t n = ref_on(args, REMOVE_PART) ? list_part_count(l, args + REMOVE_RANGE) : 1;
      l->w2 = free_run(l, l->w2, n);
      return l;
    }
    case A_POKE: {
      const Cell* index = &args[ARG_poke::index];
      uint32_t k = pick_node(l, index);
      if (!k) raise_error_arg(ERR_PAST_END, index);
      *node_cell(l, k) = args[ARG_poke::data];
      return l;
    }
    case A_CLEAR:
      l->w2 = free_run(l, l->w2, 0xFFFFFFFFu);
      return l;
    default:
      raise_cannot_use(l->type, action);
  }
}

extern const TypeRow list_row = {
    .actions = T_List, .mark = mark_indexed_cell, .compare = compare_lists, .mold = mold_list, .construct = construct_list};
