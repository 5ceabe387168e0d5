// Series memory, the node arena, root cells, the save stack and the collector.
//
// Series nodes and context nodes live in one reserved, never-moving arena and
// are named by 32-bit handles (byte offset / 8; handle 0 is never a node).
// A node's data area may move whenever the series grows, so code re-reads
// SER_DATA after anything that can allocate.  Data areas up to 4096 bytes come
// from size-class pools with intrusive free lists; larger ones come from the
// system heap and are charged to the direct-allocation row.
//
// Every allocation is charged against the ballast; when it runs out, the next
// make_series runs the collector first.  A collection refills the ballast
// with a share of the data that survived it, at least 3,000,000 bytes (see
// paced_budget in gc.cpp).  New series stay
// alive by being pushed on the save stack (save_series / SaveMark) until a
// reachable value refers to them; GcBlock defers collection while native code
// holds raw data pointers across allocations.
#pragma once
#include "value.h"

struct SeriesNode {
  uint32_t tail;        // units in use, terminator not counted
  uint32_t allocated;   // bytes of the data area
  uint8_t* data;        // BAD_DATA once released
  uint8_t width;        // bytes per unit; 0 marks a free node
  uint8_t flags;        // bit 0 marked; any non-zero value keeps the series
  uint8_t freed;        // released in torture mode: marking it is fatal 7
  uint8_t external;     // bit 0: data not owned by the memory manager
  uint32_t stamp;       // bumped by every change of the cells (see block_changed)
};
static_assert(sizeof(SeriesNode) == 24, "series node is 24 bytes on 64-bit");

struct ContextNode {
  uint32_t flags;       // bit 0 busy (a call of this function is running)
  CtxH parent;
  SerH keys;
  SerH values;
};
static_assert(sizeof(ContextNode) == 16, "context node is 16 bytes");

enum : uint8_t { SF_MARK = 1 };
enum : uint32_t { CTXF_BUSY = 1 };
#define BAD_DATA ((uint8_t*)(uintptr_t)0xbad1bad1)

extern uint8_t* node_arena;
// True when h lies in the part of the arena handed out to nodes (checks).
bool node_handle_in_arena(uint32_t h);
inline SeriesNode* SER(SerH h) {
  ASSERT(node_handle_in_arena(h), "series handle names a node");
  return (SeriesNode*)(node_arena + (size_t)h * 8);
}
inline ContextNode* CTX(CtxH h) {
  ASSERT(node_handle_in_arena(h), "context handle names a node");
  return (ContextNode*)(node_arena + (size_t)h * 8);
}
inline SerH ser_handle(const SeriesNode* s) { return (SerH)(((const uint8_t*)s - node_arena) / 8); }
inline CtxH ctx_handle(const ContextNode* c) { return (CtxH)(((const uint8_t*)c - node_arena) / 8); }

inline uint32_t SER_TAIL(SerH h) { return SER(h)->tail; }
inline uint8_t* SER_DATA(SerH h) { return SER(h)->data; }
inline uint8_t SER_WIDTH(SerH h) { return SER(h)->width; }
inline Cell* BLK_HEAD(SerH h) { return (Cell*)SER(h)->data; }
inline Cell* BLK_AT(SerH h, uint32_t i) {
  ASSERT(SER(h)->width == sizeof(Cell) && (uint64_t)i * sizeof(Cell) < SER(h)->allocated,
         "block cell within its series");
  return (Cell*)SER(h)->data + i;
}
inline Cell* BLK_TAIL(SerH h) { return (Cell*)SER(h)->data + SER(h)->tail; }
inline uint8_t* STR_HEAD(SerH h) { return SER(h)->data; }
inline uint32_t SER_ROOM(SerH h) { return SER(h)->allocated / SER(h)->width; }

// The change stamp.  Every write of a block's cells, its length or a cell's
// binding goes through block_changed (blk_write for one cell), so anything
// kept beside a block about its contents can tell it is stale by comparing
// stamps.  A new series starts at 0, so what is kept about a block goes
// when the block is freed (free_series), never outliving its node.
// Checked builds remember, at each evaluation of a block, its stamp and a
// hash of its cells, and stop with fatal 412 when a later evaluation finds
// the cells changed under the same stamp: a write that bypassed this.
inline void block_changed(SerH h) { SER(h)->stamp++; }
inline Cell* blk_write(SerH h, uint32_t i) {
  block_changed(h);
  return BLK_AT(h, i);
}
#if TOVRA_CHECKS
void check_block_stamp(SerH h);
#endif

// Series value helpers: data at the cell's index.
inline Cell* VAL_BLK(const Cell* v) { return BLK_AT(VAL_SERIES(v), VAL_INDEX(v)); }
inline uint8_t* VAL_BIN(const Cell* v) { return STR_HEAD(VAL_SERIES(v)) + VAL_INDEX(v); }
inline uint32_t VAL_TAIL(const Cell* v) { return SER_TAIL(VAL_SERIES(v)); }
// Units from the index to the tail; 0 when the index is past the tail.
inline uint32_t count_remaining_units(const Cell* v) {
  uint32_t t = SER_TAIL(VAL_SERIES(v)), i = VAL_INDEX(v);
  return i < t ? t - i : 0;
}

// Context helpers (slot 0 of an object is `self`).
inline SerH CTX_KEYS(CtxH c) { return CTX(c)->keys; }
inline SerH CTX_VALUES(CtxH c) { return CTX(c)->values; }
inline Cell* CTX_KEY(CtxH c, uint32_t n) { return BLK_AT(CTX(c)->keys, n); }
inline Cell* CTX_VALUE(CtxH c, uint32_t n) { return BLK_AT(CTX(c)->values, n); }
inline uint32_t CTX_LEN(CtxH c) { return SER_TAIL(CTX(c)->values); }

// ---- pools ----------------------------------------------------------------
enum { POOL_COUNT = 23, POOL_SERIES = 20, POOL_CONTEXT = 21, POOL_DIRECT = 22 };
int pool_for_size(size_t n);

// ---- series ---------------------------------------------------------------
// Sizes are computed in 64 bits; a request past the cap raises no-memory (316).
SerH make_series(uint32_t units, uint8_t width, bool power_of_two = false);
void free_series_data(SerH s);
void free_series(SerH s);
void expand_series(SerH s, uint32_t index, uint32_t count);  // gap is zero-filled for cell series
void reserve_series(SerH s, uint32_t count);
uint32_t insert_series(SerH s, uint32_t index, const void* src, uint32_t count);
uint32_t append_series(SerH s, const void* src, uint32_t count);
void append_text(SerH s, const char* text);
void append_bytes(SerH s, const void* bytes, size_t n);
Cell* append_value(SerH block);            // new cell (none) before a fresh end cell
void remove_series(SerH s, uint32_t index, int64_t count);
void clear_series(SerH s);
void terminate_series(SerH s);
SerH make_string(const void* bytes, uint32_t n);   // bytes may be null: empty, room for n
SerH make_string_c(const char* text);
// Bytes not owned by the memory manager; never grown, never freed by it.
SerH make_external_series(void* data, uint32_t bytes);
Cell* init_string_value(Cell* c, const void* bytes, uint32_t n);  // c null: result cell
SerH make_quad_series(const void* src, uint32_t n);
SerH make_block(const Cell* cells, uint32_t n);    // cells may be null: empty, room for n
SerH copy_series(SerH s);
SerH copy_block_part(SerH blk, uint32_t index, uint32_t count, bool deep);
void copy_nested(SerH blk);
bool copy_value_series(Cell* target, const Cell* source);

// ---- root cells -----------------------------------------------------------
Cell* alloc_root_cell();
Cell* pin_block_in_root(SerH blk);
Cell* pin_string_in_root(SerH str);

// Shared constants and result cells, handed out at start in this order.
extern Cell* ROOT_BLOCK;     // the root block itself
extern Cell* UNSET_CELL;
extern Cell* NONE_CELL;
extern Cell* TRUE_CELL;
extern Cell* FALSE_CELL;
extern Cell* RESULT_CELL;    // shared result; callers copy it at once
extern Cell* RESULT2_CELL;
extern Cell* LAST_RESULT_CELL;
extern Cell* INTEGER_CELL;
extern Cell* CHAR_CELL;
extern Cell* STRING_CELL;
extern Cell* STATS_CELL;
extern Cell* CALL_FRAMES_CELL;   // block: call-frame stack
extern Cell* LIBRARY_LIST_CELL;
extern Cell* SAVE_STACK_CELL;
extern Cell* EVENT_QUEUE_CELL;
extern Cell* MOLD_STACK_CELL;

inline Cell* result_int(int32_t i) { set_integer(INTEGER_CELL, i); return INTEGER_CELL; }
inline Cell* result_logic(bool b) { return b ? TRUE_CELL : FALSE_CELL; }

void init_memory();

// ---- ballast and collector ------------------------------------------------
struct GcState {
  bool enabled;
  bool pending;
  bool collecting;   // marking or sweeping: nothing may allocate or collect then
  int blocker;
  int64_t ballast;       // bytes left to allocate before the next collection
  int64_t ballast_max;   // the floor of the budget; 0 is torture mode
  int64_t budget;        // what the last collection refilled the ballast to
  uint64_t live_bytes;   // data bytes that survived the last collection
  uint32_t collections, series_freed, last_series_freed, contexts_freed, last_contexts_freed;
  uint32_t marked_values;
  uint32_t close_pending;
  uint32_t expansions;
};
extern GcState gc;
enum { BALLAST_DEFAULT = 3000000 };
// The ballast after a collection: the live data divided by this, or the
// floor when that is more.  An eighth keeps the garbage a collection leaves
// small beside the live data (peak memory) while the marking work stays a
// small share of what is allocated.
enum { GC_PACE_DIVISOR = 8 };
int64_t paced_budget(uint64_t live_bytes);

void save_value(const Cell* v);
void save_series(SerH s);
inline uint32_t save_depth() { return SER_TAIL(VAL_SERIES(SAVE_STACK_CELL)); }
void restore_save_depth(uint32_t depth);
void collect_garbage();
void keep_no_memory_reserve();   // heap held back so the no-memory error can be made
bool gc_torture_from_env();   // TOVRA_GC_TORTURE=1 in the environment
// Checked builds: the nth data allocation from now fails with no-memory as
// a full heap would, so tests can see what the error leaves behind (0
// cancels).  Release builds ignore it: allocations there are not counted.
void fail_allocation_after(uint64_t n);

// RAII helpers: pop the save stack back / block collection for a scope.
struct SaveMark {
  uint32_t depth;
  SaveMark() : depth(save_depth()) {}
  ~SaveMark() { restore_save_depth(depth); }
};
struct GcBlock {
  GcBlock() { gc.blocker++; }
  ~GcBlock() {
    ASSERT(gc.blocker > 0, "collection blocks released once each");
    gc.blocker--;
  }
};

// Open-ports list (a block of port values in a root cell the port layer
// takes); null until ports start.  The collector keeps the list but closes
// ports that nothing else reaches.
extern Cell* OPEN_PORTS_CELL;
// Module handle of the library `free` is releasing, for one collection: the
// routines and library values of it read as freed afterwards.
extern uint32_t gc_library_being_freed;

// Context nodes come from pool 21 of the arena.
CtxH alloc_context_node();
void free_context_node(CtxH c);

// Statistics for the `stats` native.
Cell* stats_total();                  // total memory in use (integer cell)
SerH stats_pools_block();
SerH stats_types_block();
SerH stats_series_block();
SerH stats_frames_block();
SerH stats_recycle_block();
