// The collector: a non-moving mark and sweep over the node arena, the save
// stack that keeps new series alive, and the finalising of unreachable ports.
//
// Marking starts at the root block and works from an explicit stack of block
// series still to scan, never by recursion, so data nested to any depth is
// marked in constant machine stack.  A series is marked when first reached;
// only series of cell width are pushed to be scanned, since their units are
// the only ones that are values.  Contexts are followed through their key and
// value series; a context node lives exactly as long as its value series.
// What a value cell refers to is said by its datatype row's mark hook
// (typerow.h), looked up in a table as wide as a datatype byte; the hooks
// of the common kinds are defined here, where the marking routines inline
// into them.
//
// Torture mode (ballast floor 0) collects at every allocation and poisons
// freed series instead of reusing them, so a stale reference is caught as
// fatal 7 the next time it is marked.
#include "gc.h"
#include "context.h"
#include "typerow.h"
#include "memory.h"
#include "error.h"
#include "fatal.h"

#include <cstdlib>

uint32_t sweep_series_nodes(uint64_t* live_bytes);
void for_each_context_node(void (*f)(ContextNode*, void*), void* ctx);
uint32_t pool_free_units(int p);

uint32_t gc_library_being_freed = 0;

// Allocation runs the collector through memory's hook (memory.h).
static const bool run_collector_filled = [] {
  run_collector = collect_garbage;
  return true;
}();

void collect_garbage_after_unloading(uint32_t library_serial) {
  gc_library_being_freed = library_serial;
  collect_garbage();
  gc_library_being_freed = 0;
}

void start_reclaiming_words() {
  start_reclaiming_global_slots();
  begin_transient_words();
}

void recycle(CollectorMode mode) {
  // A torture run asked for from the environment stays one: a script's
  // recycle must not quietly end the collector stress the tests rely on.
  int64_t budget = gc_torture_from_env() ? 0 : BALLAST_DEFAULT;
  gc.ballast_max = budget;
  gc.ballast = gc.budget = gc.growth_budget = budget;
  gc.growth_mark = 0;
  if (mode == COLLECTOR_OFF) {
    gc.enabled = false;
    return;
  }
  if (mode == COLLECTOR_ON) gc.enabled = true;
  if (mode == COLLECTOR_TORTURE) {
    gc.ballast_max = 0;
    gc.ballast = gc.budget = gc.growth_budget = 0;
    gc.enabled = true;
  }
  collect_garbage();
  // Asked for by the script: what died goes back to the system too, not
  // only to the pools of its own sizes.
  release_free_segments();
}


enum : uint32_t { PORT_CLOSE_PENDING = 0x8000000, PORT_FINALIZED = 0x4000000 };

bool gc_torture_from_env() {
  const char* v = getenv("TOVRA_GC_TORTURE");
  return v && *v && strcmp(v, "0") != 0;
}

// ---- marking ----------------------------------------------------------------

namespace {

// Block series marked but not yet scanned.  Kept between collections so a
// collection allocates only when the data is deeper than ever before.  The
// collector never raises: when the stack cannot grow, the series is marked
// but not queued, and the drain scans every marked block again (see
// drain_mark_stack), so a full heap still collects.
SerH* mark_stack = nullptr;
uint32_t mark_top = 0, mark_room = 0;
bool mark_overflow = false;

[[gnu::noinline]] void push_mark_grown(SerH h) {
  uint32_t room = mark_room ? mark_room * 2 : 4096;
  SerH* grown = room > mark_room ? (SerH*)realloc(mark_stack, (size_t)room * sizeof(SerH)) : nullptr;
  if (!grown) {
    mark_overflow = true;
    return;
  }
  mark_stack = grown;
  mark_room = room;
  mark_stack[mark_top++] = h;
}

inline void push_mark(SerH h) {
  if (mark_top < mark_room) mark_stack[mark_top++] = h;
  else push_mark_grown(h);
}

[[noreturn]] void crash_freed_series(SerH s) { fatal_error(FATAL_FREED_SERIES, (int64_t)s); }

// Marks a series; a block series is queued to have its values followed.
inline void mark(SerH h) {
  if (!h) return;
  SeriesNode* s = SER(h);
  if (s->freed) crash_freed_series(h);
  if (s->width == 0 || (s->flags & SF_MARK)) return;
  s->flags |= SF_MARK;
  if (s->width == 16) push_mark(h);
}

// Flags a series without looking inside (bytes, pixels, index series).
inline void flag(SerH h) {
  if (!h) return;
  SeriesNode* s = SER(h);
  if (s->freed) crash_freed_series(h);
  if (s->width == 0) return;
  s->flags |= SF_MARK;
}

inline void mark_context(CtxH c) {
  if (!c) return;
  ContextNode* n = CTX(c);
  ASSERT(!n->keys || !n->values || SER(n->keys)->tail == SER(n->values)->tail,
         "a context's keys and values are in step");
  mark(n->keys);
  mark(n->values);
}

// What each datatype's cells refer to is its row's mark hook (typerow.h);
// the hooks of the common kinds are the generic ones at the end of this
// file.  The table is 256 wide so that a corrupt datatype number lands on
// a fatal error instead of outside it.
MarkFn mark_hooks[256];

[[noreturn]] void crash_bad_type(const Cell* c) { fatal_error(FATAL_CORRUPT_DATATYPE, c->type, (int64_t)(uintptr_t)c); }

// The flags word of a port's state, once the port system has put its row
// in; null before (nothing to close then).
uint32_t* port_state_flags(const Cell* port) {
  StateFlagsFn f = type_rows[T_PORT].state_flags;
  return f ? f(port) : nullptr;
}

inline void mark_cell(const Cell* c) {
  MarkFn f = mark_hooks[c->type];
  if (f) f(c);
}

inline void scan_block(SerH h) {
  // Re-read the node each time: nothing moves during a collection, but the
  // scan must not hold a pointer past the tail it read.
  uint32_t tail = SER(h)->tail;
  const Cell* cells = (const Cell*)SER(h)->data;
  gc.marked_values += tail;
  for (uint32_t i = 0; i < tail; i++) mark_cell(&cells[i]);
}

void scan_mark_stack() {
  while (mark_top) scan_block(mark_stack[--mark_top]);
}

// A series dropped from a full stack is marked already: scanning every
// marked block once more reaches what it refers to.  Each pass that drops
// one has marked a series more, so the passes end.
void drain_mark_stack() {
  scan_mark_stack();
  while (mark_overflow) {
    mark_overflow = false;
    for_each_live_series(
        [](SeriesNode* s, void*) {
          if (s->width != 16 || !(s->flags & SF_MARK)) return;
          scan_block(ser_handle(s));
          scan_mark_stack();
        },
        nullptr);
  }
}

// A value series reachable without its context (an object cell keeps one in
// word 2) keeps the context node alive, so its keys must live too.
void mark_keys_of_live_contexts() {
  for_each_context_node(
      [](ContextNode* c, void*) {
        if (c->values && (SER(c->values)->flags & SF_MARK) && c->keys) mark(c->keys);
      },
      nullptr);
  drain_mark_stack();
}

void mark_port_list(SerH ports) {
  gc.close_pending = 0;
  uint32_t tail = SER(ports)->tail;
  for (uint32_t i = 0; i < tail; i++) {
    const Cell* p = BLK_AT(ports, i);
    if (p->type != T_PORT) fatal_error(FATAL_CORRUPT_DATATYPE, p->type, (int64_t)(uintptr_t)p);
    gc.marked_values++;
    if (!p->w1) continue;
    ContextNode* ctx = CTX(p->w1);
    mark(ctx->keys);
    drain_mark_stack();
    if (ctx->values && !(SER(ctx->values)->flags & SF_MARK)) {
      uint32_t* flags = port_state_flags(p);
      if (flags && !(*flags & PORT_FINALIZED)) {
        *flags |= PORT_CLOSE_PENDING;
        gc.close_pending++;
      }
    }
    mark(ctx->values);
    drain_mark_stack();
  }
}

}  // namespace

// Read from the row records themselves, which are constants, until
// start-up has filled type_rows (a collection may come first); from then on
// from type_rows, which holds the rows put in from above the core too.
static bool mark_hooks_ready = false;
static uint32_t mark_hooks_row_changes = 0;

void init_mark_hooks() {
  for (int t = T_MAX; t < 256; t++) mark_hooks[t] = crash_bad_type;
#define DT(n, N, w, row) mark_hooks[n] = row.mark;
#include "datatypes.def"
#undef DT
  if (type_rows_ready())
    for (int t = 0; t < T_MAX; t++) mark_hooks[t] = type_rows[t].mark;
  mark_hooks_ready = true;
  mark_hooks_row_changes = type_row_changes;
}

// ---- mark hooks -------------------------------------------------------------

void gc_mark(SerH s) { mark(s); }
void gc_flag(SerH s) { flag(s); }

void mark_block_cell(const Cell* c) {
  if (c->w1) {
    uint8_t w = SER(c->w1)->width;
    if (w != 16 && w != 4 && w != 0) fatal_error(FATAL_SERIES_WIDTH, 16, w, c->type);
    mark(c->w1);
  }
}

void mark_indexed_cell(const Cell* c) {
  flag(c->w3);
  mark(c->w1);
}

void mark_bytes_cell(const Cell* c) {
  if (c->w1) {
    uint8_t w = SER(c->w1)->width;
    if (w > 1 && !SER(c->w1)->freed) fatal_error(FATAL_SERIES_WIDTH, 1, w, c->type);
    flag(c->w1);
  }
}

void mark_context_cell(const Cell* c) { mark_context(c->w1); }

void mark_object_cell(const Cell* c) {
  mark(c->w2);
  mark_context(c->w1);
}

void mark_word_cell(const Cell* c) {
  if (c->w1 < symbol_mark_count) symbol_marks[c->w1] = 1;
  if (c->flags & CF_UNBOUND) return;
  if (c->w3 == global_context) mark_global_slot(c->w2);
  else mark_context(c->w3);
}

// The other function kinds: the spec and the argument frame.
void mark_native_cell(const Cell* c) {
  mark(c->w1);
  mark_context(c->w2);
}

// A function also keeps its body.
void mark_function_cell(const Cell* c) {
  mark(c->w3);
  mark_native_cell(c);
}

namespace {

// ---- sweeping ---------------------------------------------------------------

void sweep_series() {
  for_each_context_node(
      [](ContextNode* c, void*) {
        if (c->values && !(SER(c->values)->flags & SF_MARK)) free_context_node(ctx_handle(c));
      },
      nullptr);
  // Counted here rather than from the pool's free count, which torture
  // mode (nodes poisoned, never returned) would leave unchanged.
  gc.last_series_freed = sweep_series_nodes(&gc.live_bytes);
}

// ---- finalising ports ---------------------------------------------------------

void run_port_finalizers(SerH ports) {
  uint32_t i = 0;
  while (i < SER(ports)->tail) {
    Cell port = *BLK_AT(ports, i);
    uint32_t* flags = port.type == T_PORT ? port_state_flags(&port) : nullptr;
    if (!flags || !(*flags & PORT_CLOSE_PENDING) || (*flags & PORT_FINALIZED)) {
      i++;
      continue;
    }
    *flags &= ~PORT_CLOSE_PENDING;
    CatchState state;
    save_catch_state(&state);
    try {
      if (type_rows[T_PORT].close) type_rows[T_PORT].close(&port);
      pop_catch_state(&state);
    } catch (const RaiseSignal&) {
      // A failing close must not stop the collection; the port is done with.
      restore_catch_state(&state);
    }
    flags = port_state_flags(&port);
    if (flags) *flags |= PORT_FINALIZED;
    i = 0;   // closing takes the port off the list: walk again from the start
  }
}

}  // namespace

// ---- collection ---------------------------------------------------------------

// Pacing: the next collection comes after allocating a fixed share of what
// survived this one, never less than the ballast floor.  Marking costs in
// proportion to the live data, so with a fixed amount a program holding much
// data paid for it again every few megabytes; with a share, the collector's
// cost per byte allocated stays the same whatever the heap holds, and the
// heap grows past the live data by at most that share.  The share is of the
// data above the least that was ever live, which is the boot's data in most
// programs: counted in, it let a program holding 10 MB run 1.7 MB past it,
// where the floor of 1 MB, not the share, should be what bounds a small
// program's garbage.
int64_t paced_budget(uint64_t live_bytes) {
  if (gc.ballast_max == 0) return 0;   // torture: collect at every allocation
  uint64_t above = live_bytes > gc.least_live ? live_bytes - gc.least_live : 0;
  uint64_t share = above / GC_PACE_DIVISOR;
  return share > (uint64_t)BALLAST_FLOOR ? (int64_t)share : (int64_t)BALLAST_FLOOR;
}

void collect_garbage() {
  ASSERT(!gc.collecting, "the collector is not entered again while it marks and sweeps");
  if (gc_blocker) {
    gc.pending = true;
    return;
  }
  if (!root_cells) return;
  gc.collections++;
  if (!mark_hooks_ready || mark_hooks_row_changes != type_row_changes) init_mark_hooks();
  uint32_t contexts_free_before = pool_free_units(POOL_CONTEXT);
  gc.pending = false;
  gc_blocker = 1;
  // A halt or quit out of a port's close must not leave collection blocked.
  struct Unblock {
    ~Unblock() {
      gc_blocker = 0;
      gc.collecting = false;
    }
  } unblock;
  terminate_series(VAL_SERIES(SAVE_STACK_CELL));
  gc.marked_values = 0;
  gc.collecting = true;

  SerH ports = 0;
  if (OPEN_PORTS_CELL->type == T_BLOCK && OPEN_PORTS_CELL->w1) {
    ports = OPEN_PORTS_CELL->w1;
    set_none(OPEN_PORTS_CELL);
    SER(ports)->flags |= SF_MARK;
  }

  // A global slot no word names any more goes with the word.
  if (!global_context || !begin_word_marks() || !begin_global_slot_marks()) cancel_word_marks();
  mark(VAL_SERIES(ROOT_BLOCK));
  for (const Walking* w = walking_top; w; w = w->prev) mark(w->ser);
  drain_mark_stack();

  if (ports) {
    set_series(OPEN_PORTS_CELL, T_BLOCK, ports, 0);
    mark_port_list(ports);
  }
  mark_keys_of_live_contexts();
  if (symbol_mark_count) reclaim_global_slots();   // marks the symbols of the global words it keeps
  reclaim_words();

  sweep_series();
  gc.collecting = false;

  gc.last_contexts_freed = pool_free_units(POOL_CONTEXT) - contexts_free_before;
  gc.series_freed += gc.last_series_freed;
  gc.contexts_freed += gc.last_contexts_freed;
  if (gc.live_bytes < gc.least_live) gc.least_live = gc.live_bytes;
  // Garbage made in the units the sweep gave back costs no new memory, so
  // the ballast covers all of them when they are more than the paced share
  // (a program whose large structure just died then collects far less
  // often); the paced share still bounds what may come from new memory
  // before a collection (make_series_bytes), so the heap grows as before.
  gc.growth_budget = paced_budget(gc.live_bytes);
  uint64_t reusable = gc.growth_budget ? pool_reusable_bytes() : 0;
  gc.budget = reusable > (uint64_t)gc.growth_budget ? (int64_t)reusable : gc.growth_budget;
  gc.growth_mark = gc.budget - gc.growth_budget;
  gc.ballast = gc.budget;
  keep_no_memory_reserve();

  if (ports && gc.close_pending) {
    Cell* keep[] = {RESULT_CELL, RESULT2_CELL, STRING_CELL, STATS_CELL, INTEGER_CELL, CHAR_CELL};
    Cell saved[sizeof keep / sizeof keep[0]];
    for (size_t i = 0; i < sizeof keep / sizeof keep[0]; i++) saved[i] = *keep[i];
    run_port_finalizers(ports);
    for (size_t i = 0; i < sizeof keep / sizeof keep[0]; i++) *keep[i] = saved[i];
  }
}
