// The collector (gc.cpp) as its callers see it: collecting and `recycle`,
// and what datatypes' mark hooks use.  What keeps a series alive from code
// (the save stack, the series being walked) and blocking collection for a
// scope are the memory manager's (series_memory.h); its pacing and state
// are memory.h's.
#pragma once
#include "series_memory.h"
#include "typerow.h"

// ---- the collector, as its callers see it --------------------------------------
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
// Builds the collector's table of mark hooks from the rows; a collection
// does it again when a row was put in since (type_row_changes).
void init_mark_hooks();
