// Contexts and binding: the global context and its index, binding and
// rebinding blocks, reading and writing words, argument contexts, functions,
// objects, constructed objects and reading paths.
//
// A context node holds a key block and a value block of equal length.  Keys
// are word cells in key form: w1 the spelling, w2 (argument keys) the spec
// position of the type block, w3 the canonical symbol, flags unbound.  The
// global context is searched through the global index table (canonical
// symbol -> slot); every other context is small and searched linearly.
//
// Binding walks nested blocks with an explicit work list and marks the
// blocks it has queued, so data of any depth, and blocks that contain
// themselves, are bound in bounded machine stack and finite time.
#include "context.h"
#include "kernel/heap_image.h"
#include "memory.h"
#include "error.h"
#include "typerow.h"
#include "fatal.h"

#include <cstdlib>
#include <vector>

extern SerH global_index_series;   // symbols.cpp

CtxH global_context = 0;

namespace {

enum { GLOBAL_ROOM = 32768 };
// Series flag used while a bind walk has a block queued; any non-zero flag
// keeps a series through a sweep, and the walk clears it before returning.
enum : uint8_t { SF_BIND_SEEN = 0x40 };

// Entry 0 (no symbol) is a none cell, so it never names a slot.
inline int32_t global_slot(Sym canon) {
  const Cell* e = BLK_AT(global_index_series, canon);
  return e->type == T_INTEGER ? (int32_t)e->w1 : -1;
}
inline void set_global_slot(Sym canon, uint32_t slot) { set_integer(BLK_AT(global_index_series, canon), (int32_t)slot); }

// Block series to visit, with the series seen so far; small walks use the
// inline room and never touch the heap.  While a block is queued its stamp
// word holds the lowest index queued: a block already queued is queued again
// only from an earlier index than before, so every word from any
// reference's index on is visited, and a block holding itself is walked a
// bounded number of times.  The walk keeps the stamp and puts it back bumped
// when it ends, as the walk changes the bindings of the block's words.
class BlockWalk {
 public:
  BlockWalk() = default;
  BlockWalk(const BlockWalk&) = delete;
  BlockWalk& operator=(const BlockWalk&) = delete;
  ~BlockWalk() {
    for (uint32_t i = 0; i < seen_n_; i++) {
      Seen s = seen_at(i);
      SeriesNode* n = SER(s.s);
      n->flags &= (uint8_t)~SF_BIND_SEEN;
      n->stamp = s.stamp + 1;
      if (n->flags & SF_NOTED) type_note_epoch++;
    }
  }
  void push(SerH s, uint32_t index) {
    SeriesNode* n = SER(s);
    if (n->width != 16) return;
    if (n->flags & SF_BIND_SEEN) {
      if (index >= n->stamp) return;
    } else {
      n->flags |= SF_BIND_SEEN;
      Seen seen{s, n->stamp};
      if (seen_n_ < INLINE) seen_[seen_n_] = seen;
      else more_seen_.push_back(seen);
      seen_n_++;
    }
    n->stamp = index;
    if (todo_n_ < INLINE) todo_[todo_n_] = {s, index};
    else more_todo_.push_back({s, index});
    todo_n_++;
  }
  bool pop(SerH* s, uint32_t* index) {
    if (!todo_n_) return false;
    todo_n_--;
    Item it = todo_n_ < INLINE ? todo_[todo_n_] : more_todo_.back();
    if (todo_n_ >= INLINE) more_todo_.pop_back();
    *s = it.s;
    *index = it.index;
    return true;
  }

 private:
  struct Item { SerH s; uint32_t index; };
  struct Seen { SerH s; uint32_t stamp; };
  enum { INLINE = 16 };
  Seen seen_at(uint32_t i) const { return i < INLINE ? seen_[i] : more_seen_[i - INLINE]; }
  Item todo_[INLINE];
  Seen seen_[INLINE];
  uint32_t todo_n_ = 0, seen_n_ = 0;
  std::vector<Item> more_todo_;
  std::vector<Seen> more_seen_;
};

// Words that binding attaches (refinements stay unbound).
inline bool is_bindable_word(int t) { return t >= T_WORD && t <= T_LIT_WORD; }

// Walks a cell run (until the end cell) and every plain block inside it.
template <class F>
void walk_words(Cell* cells, F f) {
  BlockWalk walk;
  SerH ser = 0;
  uint32_t index = 0;
  for (;;) {
    // Cells of a queued block are re-read from the node: binding with add
    // may allocate, and nothing may keep a stale data pointer across that.
    for (uint32_t i = 0;; i++) {
      Cell* c = ser ? BLK_AT(ser, index + i) : cells + i;
      if (ser && index + i >= SER_TAIL(ser)) break;
      if (c->type == T_END) break;
      if (is_bindable_word(c->type)) f(c);
      else if (is_plain_block(c->type) && c->w1) walk.push(c->w1, c->w2);
    }
    if (!walk.pop(&ser, &index)) break;
  }
}

// The same walk for visitors that never allocate, so never move a block:
// it keeps plain pointers into each block instead of going through the
// block's handle at every cell.
template <class F>
void walk_words_still(Cell* cells, F f) {
  BlockWalk walk;
  Cell* c = cells;
  Cell* end = nullptr;   // the first run ends at its end cell
  for (;;) {
    for (; c != end && c->type != T_END; c++) {
      if (is_bindable_word(c->type)) f(c);
      else if (is_plain_block(c->type) && c->w1) walk.push(c->w1, c->w2);
    }
    SerH ser;
    uint32_t index;
    if (!walk.pop(&ser, &index)) break;
    end = BLK_AT(ser, SER_TAIL(ser));
    c = index < SER_TAIL(ser) ? BLK_AT(ser, index) : end;
  }
}

}  // namespace

void push_call_frame_object(CtxH ctx) {
  SerH s = VAL_SERIES(CALL_FRAMES_CELL);
  if ((uint64_t)16 * (SER_TAIL(s) + 3) > SER(s)->allocated) reserve_series(s, 32);
  Cell* c = BLK_AT(s, SER(s)->tail++);
  set_cell(c, T_OBJECT, ctx, 0, 0);
  set_end(c + 1);
}

void pop_call_frame() {
  SerH s = VAL_SERIES(CALL_FRAMES_CELL);
  if (SER(s)->tail) SER(s)->tail--;
  set_end(BLK_AT(s, SER(s)->tail));
}

void make_key(Cell* key, Sym sym, uint8_t type) {
  set_cell(key, type, sym, 0, canonical_of(sym));
  key->flags = CF_UNBOUND;
}

// ---- the global context -------------------------------------------------------

void init_global_context() {
  if (global_context) return;   // once per process
  // The room for every global word is reserved at once, so global values
  // never move, but left untouched: the system heap hands out an area this
  // large as fresh pages, and only the pages words are defined in are ever
  // faulted in (clearing it all cost more than the rest of start-up's page
  // faults together).
  GcBlock block;
  SerH keys = make_block(nullptr, GLOBAL_ROOM);
  SerH values = make_block(nullptr, GLOBAL_ROOM);
  global_context = alloc_context_node();
  CTX(global_context)->keys = keys;
  CTX(global_context)->values = values;
  pin_block_in_root(RC_GLOBAL_KEYS, keys);
  pin_block_in_root(RC_GLOBAL_VALUES, values);
  SER(keys)->flags |= SF_FIXED;
  SER(values)->flags |= SF_FIXED;
}

Cell* get_global_key(Sym canon) {
  canon = canonical_of(canon);
  int32_t slot = global_slot(canon);
  return slot < 0 ? nullptr : CTX_KEY(global_context, (uint32_t)slot);
}

Cell* get_global_value(Sym canon) {
  canon = canonical_of(canon);
  int32_t slot = global_slot(canon);
  return slot < 0 ? nullptr : CTX_VALUE(global_context, (uint32_t)slot);
}

Cell* get_global_key_at(uint32_t slot) { return CTX_KEY(global_context, slot); }

Sym alias_word(Sym canon, const char* spelling, size_t len) {
  if (global_context && get_global_key(intern_word(spelling, len))) return 0;
  return alias_symbol(canon, spelling, len);
}

// ---- reclaiming global slots ------------------------------------------------
// A global slot whose word is transient, holds no value, is not protected
// and has no word bound to it is given back by the collector.  Its key then
// spells `unset` outside the index with canonical symbol 0 (`is_free_key`:
// no field, so reflection and mold pass over it) and links the free slots
// through w2 (slot + 1, 0 at the end); new words take free slots before the
// tail, so the room bounds the words live at once.  Slots cannot be moved
// together instead: every bound word names its slot.

// One byte per slot of the keys' room (which the allocator rounds past
// GLOBAL_ROOM); null until the first collection that reclaims.
static uint8_t* global_slot_marks = nullptr;
static uint32_t global_mark_count = 0;   // 0: no marks taken
static uint32_t free_global_slots = 0;     // first free slot + 1, 0 none
static uint32_t globals_since_collection = 0;
static Sym hole_sym = 0;

bool begin_global_slot_marks() {
  SerH keys = CTX_KEYS(global_context);
  if (!global_slot_marks) {
    global_slot_marks = (uint8_t*)malloc(SER_ROOM(keys));
    if (!global_slot_marks) return false;
  }
  memset(global_slot_marks, 0, SER_TAIL(keys));
  // The keys name nothing the marks should count: the pass below decides
  // which of their symbols stay.
  SER(keys)->flags |= SF_MARK;
  global_mark_count = SER_TAIL(keys);
  globals_since_collection = 0;
  return true;
}

// A bound word the collector reached; the global context is marked
// through the root anyway.
void mark_global_slot(uint32_t slot) {
  if (slot < global_mark_count) global_slot_marks[slot] = 1;
}

void reclaim_global_slots() {
  uint32_t n = global_mark_count;
  global_mark_count = 0;
  SerH keys = CTX_KEYS(global_context);
  ASSERT(n == SER_TAIL(keys), "no global word is made while the collector marks");
  for (uint32_t i = 0; i < n; i++) {
    Cell* k = BLK_AT(keys, i);
    Sym canon = k->w3;
    if (!canon) continue;   // free already
    const Cell* v = CTX_VALUE(global_context, i);
    if (hole_sym && !global_slot_marks[i] && v->type == T_UNSET && !k->lflags && symbol_is_transient(canon) &&
        symbol_is_transient(k->w1)) {
      set_integer(BLK_AT(global_index_series, canon), -1);
      set_cell(k, T_WORD, hole_sym, free_global_slots, 0);
      k->flags = CF_UNBOUND;
      free_global_slots = i + 1;
      continue;
    }
    symbol_marks[k->w1] = 1;
    symbol_marks[canon] = 1;
  }
}

SerH context_values(CtxH c, uint32_t first) {
  uint32_t n = CTX_LEN(c);
  SerH blk = make_block(nullptr, n > first ? n - first : 0);
  for (uint32_t i = first; i < n; i++)
    if (!is_free_key(CTX_KEY(c, i))) *append_value(blk) = *CTX_VALUE(c, i);
  return blk;
}

static uint32_t append_global(Sym canon) {
  uint32_t slot;
  if (free_global_slots) {
    slot = free_global_slots - 1;
    Cell* k = CTX_KEY(global_context, slot);
    free_global_slots = k->w2;
    make_key(k, canon);
    set_unset(CTX_VALUE(global_context, slot));
  } else {
    slot = SER_TAIL(CTX_KEYS(global_context));
    make_key(append_value(CTX_KEYS(global_context)), canon);
    set_unset(append_value(CTX_VALUES(global_context)));
  }
  set_global_slot(canon, slot);
  // Past half the room with no free slot, many new global words since the
  // last collection ask for one at the next allocation, so the room holds
  // the words in use and not the ones that were only read once.
  if (hole_sym && !free_global_slots && slot >= GLOBAL_ROOM / 2 && ++globals_since_collection >= GLOBAL_ROOM / 16)
    gc.pending = true;
  return slot;
}

void drop_global_words_from(uint32_t keep) {
  SerH keys = CTX_KEYS(global_context), values = CTX_VALUES(global_context);
  uint32_t len = SER_TAIL(keys);
  if (keep >= len) return;
  for (uint32_t i = keep; i < len; i++)
    if (BLK_AT(keys, i)->w3) set_global_slot(BLK_AT(keys, i)->w3, (uint32_t)-1);
  // Free slots past the new tail leave the list.
  uint32_t* link = &free_global_slots;
  while (*link) {
    Cell* k = BLK_AT(keys, *link - 1);
    if (*link - 1 >= keep) *link = k->w2;
    else link = &k->w2;
  }
  for (SerH s : {keys, values}) {
    set_series_tail(s, keep);
    set_end(BLK_AT(s, keep));
    block_changed(s);
  }
}

void start_reclaiming_global_slots() {
  // The key of a free slot spells `unset`, which boot has interned.
  hole_sym = intern_word("unset");
}

Cell* define_global(const char* name, uint8_t type, uint32_t w1) {
  Sym canon = canonical_of(intern_word(name));
  if (global_slot(canon) >= 0) fatal_error(FATAL_GLOBAL_TWICE, canon);
  uint32_t slot = append_global(canon);
  Cell* v = CTX_VALUE(global_context, slot);
  set_cell(v, type, w1);
  return v;
}

// ---- lookup and binding ------------------------------------------------------------

int find_canon_index(CtxH c, Sym canon) {
  if (c == global_context) return global_slot(canon);
  SerH keys = CTX_KEYS(c);
  uint32_t n = SER_TAIL(keys);
  const Cell* k = BLK_HEAD(keys);
  for (uint32_t i = 0; i < n; i++)
    if (k[i].w3 == canon) return (int)i;
  return -1;
}

int find_word_index(CtxH c, const Cell* word) { return find_canon_index(c, VAL_CANON(word)); }

Cell* find_word_value(CtxH c, const Cell* word) {
  int i = find_word_index(c, word);
  return i < 0 ? nullptr : CTX_VALUE(c, (uint32_t)i);
}

int bind_word(CtxH c, Cell* word, bool add) {
  Sym canon = VAL_CANON(word);
  int slot = find_canon_index(c, canon);
  if (slot < 0) {
    if (c == global_context) {
      slot = (int)append_global(canon);
    } else if (add) {
      slot = (int)SER_TAIL(CTX_KEYS(c));
      Cell key;
      make_key(&key, VAL_SYM(word));
      *append_value(CTX_KEYS(c)) = key;
      set_unset(append_value(CTX_VALUES(c)));
    } else {
      return -1;
    }
  }
  word->w3 = c;
  word->w2 = (uint32_t)slot;
  word->flags &= (uint8_t)~CF_UNBOUND;
  return slot;
}

// Key slot + 1 by canonical symbol, for one binding at a time: filled from
// a context's keys (the first key of a symbol wins, as in a search from the
// front) and emptied again when the binding ends, however it ends.  Binding
// never nests, and it allocates nothing once the table has grown to the
// symbol count.
enum : uint32_t { BIND_TABLE_FROM = 8 };
struct BindTable {
  static std::vector<uint32_t>& slots() {
    static std::vector<uint32_t> table;
    return table;
  }
  const Cell* keys;
  uint32_t n;
  BindTable(const Cell* k, uint32_t count) : keys(k), n(count) {
    std::vector<uint32_t>& t = slots();
    uint32_t symbols = get_last_symbol() + 1;
    if (t.size() < symbols) t.resize(symbols + symbols / 2, 0);
    for (uint32_t i = n; i-- > 0;)
      if (keys[i].w3 < t.size()) t[keys[i].w3] = i + 1;
  }
  ~BindTable() {
    std::vector<uint32_t>& t = slots();
    for (uint32_t i = 0; i < n; i++)
      if (keys[i].w3 < t.size()) t[keys[i].w3] = 0;
  }
  uint32_t slot_of(Sym canon) const {
    const std::vector<uint32_t>& t = slots();
    return canon < t.size() ? t[canon] : 0;
  }
};

void bind_block(CtxH c, Cell* cells, bool add) {
  if (c == global_context) {
    bind_global_block(cells);   // the global context always takes new words
    return;
  }
  if (add) {
    walk_words(cells, [&](Cell* w) { bind_word(c, w, true); });
    return;
  }
  // Without adding nothing is allocated, so the keys stay where they are
  // (the lookup is find_canon_index's: the first key of the symbol).
  const Cell* symbols = symbol_cells();
  const Cell* keys = BLK_HEAD(CTX_KEYS(c));
  uint32_t n = SER_TAIL(CTX_KEYS(c));
  if (n < BIND_TABLE_FROM) {
    walk_words_still(cells, [&](Cell* w) {
      Sym canon = symbols[VAL_SYM(w)].w1;
      for (uint32_t i = 0; i < n; i++) {
        if (keys[i].w3 == canon) {
          w->w3 = c;
          w->w2 = i;
          w->flags &= (uint8_t)~CF_UNBOUND;
          return;
        }
      }
    });
    return;
  }
  // Objects and functions with many fields: each word costs one look in a
  // table by symbol instead of a pass over the keys.
  BindTable table(keys, n);
  walk_words_still(cells, [&](Cell* w) {
    uint32_t slot = table.slot_of(symbols[VAL_SYM(w)].w1);
    if (slot) {
      w->w3 = c;
      w->w2 = slot - 1;
      w->flags &= (uint8_t)~CF_UNBOUND;
    }
  });
}

// Every word kind from symbol to refinement loses its context; with deep,
// in the blocks and parens inside too, each from its head.  The same work
// list as binding, so any depth and blocks holding themselves are fine.
void unbind_block(SerH blk, bool deep) {
  block_changed(blk);
  BlockWalk walk;
  SerH ser = blk;
  uint32_t index = 0;
  for (;;) {
    for (uint32_t i = index; i < SER_TAIL(ser); i++) {
      Cell* c = BLK_AT(ser, i);
      if (c->type >= T_SYMBOL && c->type <= T_REFINEMENT) {
        c->flags |= CF_UNBOUND;
        c->w3 = 0;
      } else if (deep && (c->type == T_BLOCK || c->type == T_PAREN) && c->w1) {
        walk.push(c->w1, 0);
      }
    }
    if (!walk.pop(&ser, &index)) break;
  }
}

// Binding to the global context, the walk every script and every boot
// section takes.  It never allocates: the context's room is reserved (a full
// one raises globals-full) and the symbol tables grow only when a word is
// interned, so the tables stay where they are too.
void bind_global_block(Cell* cells) {
  const Cell* symbols = symbol_cells();
  const Cell* slots = BLK_HEAD(global_index_series);
  walk_words_still(cells, [&](Cell* w) {
    Sym canon = symbols[VAL_SYM(w)].w1;
    const Cell* slot = &slots[canon];   // as global_slot reads it: -1 is none
    bool known = slot->type == T_INTEGER && (int32_t)slot->w1 >= 0;
    w->w2 = known ? slot->w1 : append_global(canon);
    w->w3 = global_context;
    w->flags &= (uint8_t)~CF_UNBOUND;
  });
}
void bind_global_word(Cell* word) { bind_word(global_context, word, true); }

void rebind_block(CtxH new_ctx, Cell* cells, CtxH old_ctx) {
  walk_words_still(cells, [&](Cell* w) {
    if (!(w->flags & CF_UNBOUND) && w->w3 == old_ctx) w->w3 = new_ctx;
  });
}

Cell* get_word_value(const Cell* word) {
  if (word->flags & CF_UNBOUND) raise_error_arg(ERR_NOT_DEFINED, word);
  Cell* v = CTX_VALUE(VAL_WORD_CTX(word), VAL_WORD_INDEX(word));
  if (v->type == T_UNSET) raise_error_arg(ERR_NO_VALUE, word);
  return v;
}

Cell* get_word_value_unset_ok(const Cell* word) {
  if (word->flags & CF_UNBOUND) raise_error_arg(ERR_NOT_DEFINED, word);
  return CTX_VALUE(VAL_WORD_CTX(word), VAL_WORD_INDEX(word));
}

Cell* set_word_value(const Cell* word, const Cell* value) {
  if (word->flags & CF_UNBOUND) raise_error_arg(ERR_NOT_DEFINED, word);
  CtxH c = VAL_WORD_CTX(word);
  uint32_t slot = VAL_WORD_INDEX(word);
  if (CTX_KEY(c, slot)->lflags & LF_PROTECTED) raise_error_arg(ERR_LOCKED_WORD, word);
  Cell* v = CTX_VALUE(c, slot);
  *v = *value;
  v->flags &= (uint8_t)~CF_UNCHANGED;
  return v;
}

// ---- contexts ---------------------------------------------------------------------

Cell* context_field(CtxH c, const char* name) {
  int i = find_canon_index(c, canonical_word(name));
  return i < 0 ? nullptr : CTX_VALUE(c, (uint32_t)i);
}

CtxH make_context(CtxH parent, uint32_t n, bool share_keys) {
  GcBlock block;
  SerH keys;
  if (share_keys && parent) {
    keys = CTX_KEYS(parent);
  } else {
    keys = make_block(nullptr, n);
    memset(SER_DATA(keys), 0, (size_t)n * sizeof(Cell));
    SER(keys)->tail = n;
    set_end(BLK_AT(keys, n));
  }
  SerH values = make_block(nullptr, n);
  for (uint32_t i = 0; i < n; i++) set_unset(BLK_AT(values, i));
  SER(values)->tail = n;
  set_end(BLK_AT(values, n));
  CtxH c = alloc_context_node();
  ContextNode* node = CTX(c);
  node->flags = 0;
  node->parent = parent;
  node->keys = keys;
  node->values = values;
  return c;
}

CtxH make_context_words(CtxH parent, const Cell* cells) {
  uint32_t n = 0;
  for (const Cell* c = cells; c->type != T_END; c++)
    if (c->type == T_WORD || c->type == T_SET_WORD) n++;
  GcBlock block;
  CtxH ctx = make_context(parent, n, false);
  uint32_t filled = 0;
  for (const Cell* c = cells; c->type != T_END; c++) {
    if (c->type != T_WORD && c->type != T_SET_WORD) continue;
    Sym canon = VAL_CANON(c);
    bool dup = false;
    for (uint32_t i = 0; i < filled && !dup; i++) dup = CTX_KEY(ctx, i)->w3 == canon;
    if (dup) continue;   // one slot per word, however often it is listed
    make_key(CTX_KEY(ctx, filled++), VAL_SYM(c));
  }
  SER(CTX_KEYS(ctx))->tail = filled;
  set_end(CTX_KEY(ctx, filled));
  SER(CTX_VALUES(ctx))->tail = filled;
  set_end(CTX_VALUE(ctx, filled));
  return ctx;
}

// ---- functions -----------------------------------------------------------------------

// Compiles a type block in place into datatype values.
static void compile_type_block(SerH blk) {
  uint32_t n = SER_TAIL(blk);
  for (uint32_t i = 0; i < n; i++) {
    Cell* c = BLK_AT(blk, i);
    if (c->type == T_DATATYPE) continue;
    if (c->type == T_WORD) {
      Cell* v = get_global_value(VAL_CANON(c));
      if (!v || v->type != T_DATATYPE) raise_error_arg(ERR_INVALID_ARG, c);
      *c = *v;
    } else {
      init_datatype_cell(c, c->type);
    }
  }
}

CtxH make_args_context(CtxH parent, SerH spec) {
  GcBlock block;
  uint32_t tail = SER_TAIL(spec);
  uint32_t n = 0;
  for (uint32_t i = 0; i < tail; i++) {
    const Cell* c = BLK_AT(spec, i);
    if (c->type == T_SET_WORD) raise_error_arg(ERR_INVALID_ARG, c);
    if (is_word_kind(c->type)) n++;
  }
  CtxH ctx = make_context(parent, n, false);
  uint32_t k = 0;
  for (uint32_t i = 0; i < tail; i++) {
    Cell* c = BLK_AT(spec, i);
    if (is_word_kind(c->type)) {
      Sym canon = VAL_CANON(c);
      for (uint32_t j = 0; j < k; j++)
        if (CTX_KEY(ctx, j)->w3 == canon) raise_error_arg(ERR_DUP_VARS, c);
      make_key(CTX_KEY(ctx, k++), VAL_SYM(c), c->type);
    } else if (c->type == T_BLOCK && k > 0 && i > 0 && is_word_kind(BLK_AT(spec, i - 1)->type)) {
      CTX_KEY(ctx, k - 1)->w2 = i;
      compile_type_block(c->w1);
    }
  }
  return ctx;
}

void make_action(Cell* out, SerH spec, int number, uint8_t kind) {
  CtxH args = make_args_context(0, spec);
  set_cell(out, kind, spec, args, (uint32_t)number);
}

bool is_word_block(const Cell* v) {
  if (v->type != T_BLOCK) return true;
  for (const Cell* c = VAL_BLK(v); c->type != T_END; c++)
    if (c->type != T_WORD) return false;
  return true;
}

void make_function(Cell* out, const Cell* spec, const Cell* body, CtxH ctx) {
  if (spec->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, spec);
  if (VAL_INDEX(spec) < VAL_TAIL(spec) && !is_word_block(VAL_BLK(spec))) raise_error_arg(ERR_INVALID_ARG, spec);
  if (body->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, body);
  GcBlock block;
  SerH spec_copy = copy_block_part(VAL_SERIES(spec), VAL_INDEX(spec), 0, true);
  SerH body_copy = copy_block_part(VAL_SERIES(body), VAL_INDEX(body), 0, true);
  CtxH args = make_args_context(ctx, spec_copy);
  bind_block(args, BLK_HEAD(body_copy), false);
  set_cell(out, T_FUNCTION, spec_copy, args, body_copy);
}

void clone_function(Cell* out, const Cell* func, CtxH new_obj, CtxH old_obj) {
  GcBlock block;
  Cell f = *func;
  CtxH args = copy_context(VAL_FUNC_ARGS(&f), false);
  SerH body = copy_block_part(f.w3, 0, 0, true);
  rebind_block(new_obj, BLK_HEAD(body), old_obj);
  bind_block(args, BLK_HEAD(body), false);
  set_cell(out, T_FUNCTION, f.w1, args, body);
}

// ---- construction ------------------------------------------------------------------

static Cell* construct_plain_value(Cell*& pos, bool convert_words);

// A run of set-words takes the value after it, the last set-word first (so
// a: b: 1 sets both, and a set-word the context lacks passes none on to the
// ones before it).  The run is walked in a loop, however long it is.
Cell* construct_next_value(CtxH c, Cell*& pos, bool convert_words) {
  Cell* first = pos;
  while (pos->type == T_SET_WORD) pos++;
  Cell* run_end = pos;
  Cell* value = construct_plain_value(pos, convert_words);
  for (Cell* w = run_end; w != first;) {
    --w;
    int slot = find_word_index(c, w);
    if (slot < 0) {
      value = NONE_CELL;
      continue;
    }
    *CTX_VALUE(c, (uint32_t)slot) = *value;
    value = CTX_VALUE(c, (uint32_t)slot);
  }
  return value;
}

// The words construct turns into none and logic values, interned at first
// use (boot uses them, so the booted-heap image carries them).
static struct {
  Sym none, false_, off, no, true_, on, yes;
} plain_words;

// One value that is not a set-word, converted in place; none at the end.
static Cell* construct_plain_value(Cell*& pos, bool convert_words) {
  if (pos->type == T_END) return NONE_CELL;
  Cell* v = pos++;
  switch (v->type) {
    case T_WORD:
      if (convert_words) {
        auto& w = plain_words;
        if (!w.none) {
          w.none = canonical_of(intern_word("none"));
          w.false_ = canonical_of(intern_word("false"));
          w.off = canonical_of(intern_word("off"));
          w.no = canonical_of(intern_word("no"));
          w.true_ = canonical_of(intern_word("true"));
          w.on = canonical_of(intern_word("on"));
          w.yes = canonical_of(intern_word("yes"));
        }
        Sym s = VAL_CANON(v);
        if (s == w.none) set_none(v);
        else if (s == w.false_ || s == w.off || s == w.no) set_logic(v, false);
        else if (s == w.true_ || s == w.on || s == w.yes) set_logic(v, true);
      }
      break;
    case T_GET_WORD:
    case T_LIT_WORD:
      v->type = T_WORD;
      break;
    case T_SET_PATH:
    case T_LIT_PATH:
      v->type = T_PATH;
      break;
    default:
      break;
  }
  return v;
}

// ---- paths --------------------------------------------------------------------------

Cell* eval_path_get(const Cell* path) {
  SerH s = VAL_SERIES(path);
  uint32_t i = VAL_INDEX(path);
  if (i >= SER_TAIL(s)) raise_error_arg(ERR_INVALID_PATH, path);
  const Cell* first = BLK_AT(s, i);
  if (first->type != T_WORD) raise_error_arg(ERR_INVALID_PATH, first);
  SaveMark keep;
  save_value(path);
  SerH frame = make_block(nullptr, 3);
  save_series(frame);
  Cell* cur = get_word_value(first);
  if (is_function_kind(cur->type)) raise_error_arg(ERR_INVALID_PATH, first);
  Cell value = *cur;
  for (i++; i < SER_TAIL(s); i++) {
    Cell sel = *BLK_AT(s, i);
    if (sel.type == T_GET_WORD) sel = *get_word_value(&sel);
    Cell* f = BLK_HEAD(frame);
    f[0] = value;
    f[1] = sel;
    set_unset(&f[2]);
    set_end(&f[3]);
    SER(frame)->tail = 3;
    Cell* r = type_action_table[value.type](f, A_PATH);
    if (is_function_kind(r->type)) raise_error_arg(ERR_INVALID_PATH, BLK_AT(s, i));
    value = *r;
    // The value may be a fresh series only the frame refers to.
    BLK_HEAD(frame)[0] = value;
  }
  *RESULT_CELL = value;
  return RESULT_CELL;
}

static const ImageSlot context_slots[] = {
    IMAGE_SLOT(global_context, IMAGE_BYTES),
    IMAGE_SLOT(free_global_slots, IMAGE_BYTES),
    IMAGE_SLOT(plain_words, IMAGE_BYTES),
};
static ImageSlotsRegistration context_image_slots(context_slots);
