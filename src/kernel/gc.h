// The collector (gc.cpp) as its callers see it: the save stack, the series
// being walked, blocking collection for a scope, collecting and `recycle`,
// and what datatypes' mark hooks use.  Its pacing and state are the memory
// manager's own (memory.h).
#pragma once
#include "series_memory.h"

// ---- the save stack -----------------------------------------------------------
// Values pushed here stay alive until the depth is restored (SaveMark does
// it at the end of a scope; catch points do it when an error unwinds).
extern Cell* SAVE_STACK_CELL;   // for the inline depth; use saved_cell (a pointer as above)
void save_value(const Cell* v);
void save_series(SerH s);
inline uint32_t save_depth() { return SER_TAIL(VAL_SERIES(SAVE_STACK_CELL)); }
void restore_save_depth(uint32_t depth);
// The cell pushed at depth (the stack's data moves when it grows, so a
// saved cell is found again by its depth, never kept as a pointer).
inline Cell* saved_cell(uint32_t depth) { return BLK_AT(VAL_SERIES(SAVE_STACK_CELL), depth); }

struct SaveMark {
  uint32_t depth;
  SaveMark() : depth(save_depth()) {}
  ~SaveMark() { restore_save_depth(depth); }
};

// ---- series being walked ---------------------------------------------------------
// Code that walks a block it took from a cell (a paren, a path, a sub-rule,
// a body) may run code that takes the block out of every value holding it
// (`clear` of the block around a paren).  A Walking record kept for the
// walk holds it: the records chain through the walkers' own frames and the
// collector marks every series on the chain.  Leaving the scope by any path
// (an error, halt or quit passing through) takes the record off.
struct Walking;
extern Walking* walking_top;
struct Walking {
  SerH ser;
  Walking* prev;
  explicit Walking(SerH s) : ser(s), prev(walking_top) { walking_top = this; }
  ~Walking() { walking_top = prev; }
  Walking(const Walking&) = delete;
  Walking& operator=(const Walking&) = delete;
};

// ---- the collector, as its callers see it --------------------------------------
// Collection waits while this is non-zero: changed only by GcBlock (and by
// the collector and catch points, which restore it).
extern int gc_blocker;
struct GcBlock {
  GcBlock() { gc_blocker++; }
  ~GcBlock() {
    ASSERT(gc_blocker > 0, "collection blocks released once each");
    gc_blocker--;
  }
};

void collect_garbage();
// A collection after a library was unloaded: its routines and library
// values read as freed afterwards.
void collect_garbage_after_unloading(uint32_t library_serial);
// After boot (what boot interned stays): words read from then on, and the
// global slots of words no longer used, are reclaimed once nothing refers
// to them.
void start_reclaiming_words();
// `recycle`: collection off, on, or in torture mode (a collection at every
// allocation), then (unless turned off) a collection.  A torture run asked
// for from the environment (TOVRA_GC_TORTURE=1) stays one.
enum CollectorMode { COLLECTOR_KEEP, COLLECTOR_OFF, COLLECTOR_ON, COLLECTOR_TORTURE };
void recycle(CollectorMode mode);

// Marks what the cell refers to, through gc_mark and gc_flag below.  Null
// in a row: the cell refers to nothing the collector keeps.
typedef void (*MarkFn)(const Cell* v);

// ---- what datatypes' mark hooks use (typerow.h) -----------------------------
// A series to keep; a block series also has its values followed.
void gc_mark(SerH s);
// A series to keep without looking inside (bytes, pixels, index series).
void gc_flag(SerH s);

// The kernel's own mark hooks, for rows whose cells hold the usual payloads.
void mark_block_cell(const Cell* v);     // w1 a block series
void mark_indexed_cell(const Cell* v);   // w1 a block series, w3 an index series
void mark_bytes_cell(const Cell* v);     // w1 a byte series
void mark_context_cell(const Cell* v);   // w1 a context
void mark_object_cell(const Cell* v);    // w1 a context, w2 its value series
void mark_word_cell(const Cell* v);      // w3 the bound context, unless unbound
void mark_native_cell(const Cell* v);    // w1 the spec, w2 the argument frame
void mark_function_cell(const Cell* v);  // and w3 the body
// Builds the collector's table from the row records (the first collection
// does it too); set_mark_hook replaces one entry (set_type_row).
void init_mark_hooks();
void set_mark_hook(int type, MarkFn fn);
