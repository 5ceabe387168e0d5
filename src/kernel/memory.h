// The memory manager's own view: the node arena, the pools, the ballast
// and the collector's state, the kernel's root cells, statistics.  Read only
// inside the core; everything else goes through series_memory.h (the
// accessors, making series, root cells, the save stack, GcBlock).
//
// Handles are byte offset / 8 into the arena (handle 0 is never a node).
// Data areas up to 4096 bytes come from size-class pools with intrusive free
// lists; larger ones come from the system heap and are charged to the
// direct-allocation row.
//
// Every allocation is charged against the ballast; when it runs out, the next
// make_series runs the collector first.  The first ballast is 6,000,000 bytes
// (the boot runs without a collection); a collection refills it with a share
// of the data that survived it, at least 1,000,000 bytes (see paced_budget in
// gc.cpp), or with the bytes of the pools' free units when they are more;
// past the share, an allocation that needs new memory collects first.
#pragma once
#include "series_memory.h"

// SF_FIXED: the data area never moves (the global context's keys and
// values, which words point into); growing one past its room raises
// globals-full.  Like any flag, it keeps the series.
enum : uint8_t { SF_MARK = 1, SF_FIXED = 4 };
enum : uint32_t { CTXF_BUSY = 1 };
#define BAD_DATA ((uint8_t*)(uintptr_t)0xbad1bad1)

inline SerH ser_handle(const SeriesNode* s) { return (SerH)(((const uint8_t*)s - node_arena) / 8); }
inline CtxH ctx_handle(const ContextNode* c) { return (CtxH)(((const uint8_t*)c - node_arena) / 8); }

// ---- pools ----------------------------------------------------------------
// Pools 0 to DATA_POOL_COUNT - 1 hand out data areas of up to
// POOL_LARGEST_AREA bytes; larger ones are direct heap allocations.
enum { DATA_POOL_COUNT = 20, POOL_SERIES = DATA_POOL_COUNT, POOL_CONTEXT, POOL_DIRECT, POOL_COUNT };
enum : uint32_t { POOL_LARGEST_AREA = 4096 };
int pool_for_size(size_t n);
// Pools 0-15 step by 16 bytes up to SMALL_AREA_LIMIT: an area of n bytes
// up to it comes from pool (n - 1) / 16 (none: pool 0).  Inline, so the
// short string path takes its pool without a call.
enum : uint32_t { SMALL_AREA_LIMIT = 256 };
[[gnu::always_inline]] inline int small_pool_for_size(size_t n) { return (int)((n ? n - 1 : 0) / 16); }

// The kernel's own root cells (roots.def; the shared constants and result
// cells are in series_memory.h).
#define ROOT_BLOCK (root_cell(RC_ROOT_BLOCK))
#define STATS_CELL (root_cell(RC_STATS))
#define CALL_FRAMES_CELL (root_cell(RC_CALL_FRAMES))
#define LIBRARY_LIST_CELL (root_cell(RC_LIBRARY_LIST))
#define EVENT_QUEUE_CELL (root_cell(RC_EVENT_QUEUE))
#define MOLD_STACK_CELL (root_cell(RC_MOLD_STACK))

// Attaching the root series of a restored heap gives every named root cell
// back (root_cell reads through it).
void attach_root_cells(SerH series);

void free_series_data(SerH s);

void init_memory();
// After the booted-heap image is read (image_stream.h): the manager takes
// requests from here on.
void finish_memory_image();

// ---- ballast and collector ------------------------------------------------
struct GcState {
  bool enabled;
  bool pending;
  bool collecting;   // marking or sweeping: nothing may allocate or collect then
  int64_t ballast;       // bytes left to allocate before the next collection
  int64_t ballast_max;   // the ballast at start and after recycle; 0 is torture mode
  int64_t budget;        // what the last collection refilled the ballast to
  // Bytes allocated since the last collection past which an allocation that
  // needs new memory (a data pool with no free unit, a direct allocation)
  // collects first; the ballast may be larger (see collect_garbage).
  int64_t growth_budget;
  int64_t growth_mark;   // budget − growth_budget: the ballast from which that test is made
  uint64_t live_bytes;   // data bytes that survived the last collection
  uint64_t least_live;   // the fewest live_bytes any collection has left
  uint32_t collections, series_freed, last_series_freed, contexts_freed, last_contexts_freed;
  uint32_t marked_values;
  uint32_t close_pending;
  uint32_t expansions;
};
extern GcState gc;
// The collector (gc.cpp fills in collect_garbage before anything runs), run
// when the ballast is used up or the system heap refuses a data area; null:
// nothing is collected.
extern void (*run_collector)();
size_t node_arena_size();   // the node arena's reserved bytes
enum { BALLAST_DEFAULT = 6000000 };
// The ballast after a collection: the live data above the least ever live
// (the boot's data, mostly) divided by this, or the floor when that is more.
// A fifth keeps the garbage a collection leaves small beside what the
// program holds while the marking work stays a small share of what is
// allocated: against an eighth, a program holding 50 MB and making garbage
// ran 7 % fewer instructions for 7 % more peak memory (a quarter: 9 % fewer
// for 11 % more).
enum { GC_PACE_DIVISOR = 5, BALLAST_FLOOR = 1000000 };
int64_t paced_budget(uint64_t live_bytes);
// Bytes of the data pools' free units (units already handed out once).
uint64_t pool_reusable_bytes();
// Gives data-pool segments whose every unit is free back to the heap (and
// the heap's free pages to the system); the bytes given back.  Raises
// nothing.
size_t release_free_segments();

void keep_no_memory_reserve();   // heap held back so the no-memory error can be made
bool gc_torture_from_env();   // TOVRA_GC_TORTURE=1 in the environment
// Checked builds: the nth data allocation from now fails with no-memory as
// a full heap would, so tests can see what the error leaves behind (0
// cancels).  Release builds ignore it: allocations there are not counted.
void fail_allocation_after(uint64_t n);

// Module handle of the library `free` is releasing, for one collection: the
// routines and library values of it read as freed afterwards.
extern uint32_t gc_library_being_freed;

// Context nodes come from pool 21 of the arena.
CtxH alloc_context_node();
void free_context_node(CtxH c);

// Calls f with every series node in use.
void for_each_live_series(void (*f)(SeriesNode*, void*), void* ctx);
// Statistics for the `stats` native (stats.h).
Cell* stats_total();                  // total memory in use (integer cell)
SerH stats_pools_block();
SerH stats_series_block();
SerH stats_frames_block();
SerH stats_recycle_block();
