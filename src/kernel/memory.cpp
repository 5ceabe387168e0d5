// Series memory: the node arena, the size-class pools, series operations,
// the root block and the memory statistics.
//
// Nodes (series and contexts) never move: they live in one reserved region
// of address space and are named by 32-bit handles (byte offset / 8), so a
// cell stays 16 bytes.  Data areas move whenever a series grows; growth swaps
// the new data into the old node, so every holder of the handle sees it.
//
// Pools 0-19 hand out data areas of 16 to 4096 bytes from heap segments;
// pools 20 (series nodes) and 21 (context nodes) carve their segments from
// the arena; row 22 only counts direct allocations (heap areas, and from
// 2 MB up mappings of their own: see alloc_direct).  Free units are
// chained through their first word, so allocating a unit never allocates.
//
// Sizes are computed in 64 bits: a request whose byte size would not fit the
// node's 32-bit `allocated` field is refused with no-memory instead of
// wrapping around to a small area that later writes would overrun.
#include "memory.h"
#include "scratch.h"
#include "error.h"
#include "fatal.h"
#include "stack_check.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <execinfo.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <unordered_map>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernel/image_stream.h"
#include "platform/prefault.h"
#if TOVRA_CHECKS
#include "symbols.h"  // a failing allocation's report names the word
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

#endif

// ---- the node arena ---------------------------------------------------------

uint8_t* node_arena = nullptr;

namespace {

// Handles are offset / 8 in 32 bits, so 32 GiB is addressable; 16 GiB of
// reserved (not committed) space is far more nodes than memory allows.
constexpr size_t ARENA_BYTES = size_t(16) << 30;
// Under an address-space limit (ulimit -v) the reservation takes at most a
// quarter of what is allowed, so the rest is left for series data; never
// less than this.
constexpr size_t ARENA_MIN_BYTES = size_t(16) << 20;
size_t arena_bytes = ARENA_BYTES;
// Offset 0 is handle 0, which means "no series": nodes start past it.
constexpr size_t ARENA_FIRST = 64;
size_t arena_used = ARENA_FIRST;

// Largest data area a series may have: a power of two that still fits the
// 32-bit allocated field after rounding.
constexpr uint64_t MAX_SERIES_BYTES = uint64_t(1) << 31;

struct PoolSegment {
  PoolSegment* next;
  size_t bytes;      // whole segment, header included
  // units follow
};

struct MemoryPool {
  uint32_t width;
  uint32_t units_per_segment;
  uint32_t free_units;
  PoolSegment* segments;
  void* free_list;
  uint32_t total_units;
  uint32_t segment_count;
  // Units of the newest segment not yet handed out, taken in address order:
  // cheaper than chaining every unit onto the free list at each refill.
  uint8_t* fresh;
  uint8_t* fresh_end;
};

MemoryPool pools[POOL_COUNT];
bool memory_ready = false;

void init_pools() {
  for (int i = 0; i < 16; i++) {
    pools[i].width = 16 * (i + 1);
    pools[i].units_per_segment = i == 0 ? 256 : i <= 2 ? 128 : i <= 4 ? 64 : 32;
  }
  pools[16] = {512, 16, 0, nullptr, nullptr, 0, 0, nullptr, nullptr};
  pools[17] = {1024, 8, 0, nullptr, nullptr, 0, 0, nullptr, nullptr};
  pools[18] = {2048, 8, 0, nullptr, nullptr, 0, 0, nullptr, nullptr};
  pools[19] = {4096, 4, 0, nullptr, nullptr, 0, 0, nullptr, nullptr};
  pools[POOL_SERIES] = {(uint32_t)sizeof(SeriesNode), 512, 0, nullptr, nullptr, 0, 0, nullptr, nullptr};
  pools[POOL_CONTEXT] = {(uint32_t)sizeof(ContextNode), 256, 0, nullptr, nullptr, 0, 0, nullptr, nullptr};
  pools[POOL_DIRECT] = {1, 1, 0, nullptr, nullptr, 0, 0, nullptr, nullptr};
}

// The end of the arena is held back: when the part before it is full the
// allocation that wanted a node raises no-memory, and the held part serves
// that error and what the script does after catching it.  After the next
// collection half of what is left is held back again, so each time the
// arena fills up a script gets the error; only an arena with nothing left
// to hold back is fatal.  0: nothing held (the error is being made).
size_t node_limit = 0;

void hold_node_reserve() {
  size_t end = arena_bytes;
  if (node_limit == 0) {
    size_t r = arena_bytes / 32;
    r = r < (size_t(1) << 20) ? size_t(1) << 20 : r > (size_t(64) << 20) ? size_t(64) << 20 : r;
    node_limit = end - r;
  }
  if (node_limit <= arena_used) node_limit = arena_used + (end - arena_used) / 2;
}

// Segments of the node pools come from the arena (zero-filled on first touch
// by the kernel); the others from the heap.  False when the heap has no room
// or only the arena's held-back end is left (the caller raises no-memory);
// the arena running out altogether is fatal.
bool refill_pool(int p) {
  MemoryPool& pool = pools[p];
  size_t bytes = (size_t)pool.units_per_segment * pool.width + sizeof(PoolSegment);
  PoolSegment* seg;
  if (p == POOL_SERIES || p == POOL_CONTEXT) {
    bytes = (bytes + 7) & ~size_t(7);
    if (node_limit && can_raise_errors() && arena_used + bytes > node_limit) return false;
    if (arena_used + bytes > arena_bytes) fatal_error(FATAL_NO_MEMORY, (int64_t)bytes);
    seg = (PoolSegment*)(node_arena + arena_used);
    arena_used += bytes;
#if defined(__SANITIZE_ADDRESS__)
    // Nodes hold the only pointers to heap data areas; the leak checker
    // must look inside them.
    __lsan_register_root_region(seg, bytes);
#endif
  } else {
    seg = (PoolSegment*)malloc(bytes);   // units are handed out uncleared, as reused ones are
    if (!seg) return false;
    prefault_heap_ahead((uintptr_t)seg + bytes);
  }
  seg->bytes = bytes;
  seg->next = pool.segments;
  pool.segments = seg;
  pool.segment_count++;
  // The list is empty whenever we refill: units come from the new segment
  // in address order.
  pool.fresh = (uint8_t*)(seg + 1);
  pool.fresh_end = pool.fresh + (size_t)pool.units_per_segment * pool.width;
  pool.free_units += pool.units_per_segment;
  pool.total_units += pool.units_per_segment;
  return true;
}

// A unit the pool has without refilling (its free list, else its fresh
// segment), or null.
[[gnu::always_inline]] inline void* unit_at_hand(MemoryPool& pool) {
  void* unit = pool.free_list;
  if (unit) {
    pool.free_list = *(void**)unit;
  } else if (pool.fresh != pool.fresh_end) {
    unit = pool.fresh;
    pool.fresh += pool.width;
  } else {
    return nullptr;
  }
  pool.free_units--;
  return unit;
}

inline void* alloc_unit(int p) {
  if (void* unit = unit_at_hand(pools[p])) return unit;
  return refill_pool(p) ? unit_at_hand(pools[p]) : nullptr;
}

inline void free_unit(MemoryPool& pool, void* unit) {
  *(void**)unit = pool.free_list;
  pool.free_list = unit;
  pool.free_units++;
}

inline void free_unit(int p, void* unit) { free_unit(pools[p], unit); }

template <class F>
void for_each_unit(int p, F f) {
  const MemoryPool& pool = pools[p];
  for (PoolSegment* seg = pool.segments; seg; seg = seg->next) {
    uint8_t* u = (uint8_t*)(seg + 1);
    for (uint32_t i = 0; i < pool.units_per_segment; i++, u += pool.width) f(u);
  }
}

}  // namespace

bool node_handle_in_arena(uint32_t h) {
  return node_arena && (size_t)h * 8 >= ARENA_FIRST && (size_t)h * 8 < arena_used;
}

size_t node_arena_size() { return arena_bytes; }

int pool_for_size(size_t n) {
  if (n <= SMALL_AREA_LIMIT) return small_pool_for_size(n);
  size_t m = n - 1;
  if (m < 512) return 16;
  if (m < 1024) return 17;
  if (m < 2048) return 18;
  if (m < POOL_LARGEST_AREA) return DATA_POOL_COUNT - 1;
  return POOL_DIRECT;
}

// Visits every series node that is in use (width not 0).
void for_each_live_series(void (*f)(SeriesNode*, void*), void* ctx) {
  for_each_unit(POOL_SERIES, [&](uint8_t* u) {
    SeriesNode* s = (SeriesNode*)u;
    if (s->width) f(s, ctx);
  });
}

// ---- large data areas -----------------------------------------------------
// Data areas past the pools come from the system heap; from BIG_AREA_BYTES
// up each gets a mapping of its own, advised to be backed by huge pages
// where the system offers them: on some hosts a page fault costs
// microseconds, and a 10 MB string touched in 4 KB pages took 2,500 of
// them.  Such a mapping grows with mremap (its pages move, nothing is
// copied) and goes back to the system whole when freed.  Which kind an area
// is follows from its size, so nothing is kept beside it.
namespace {

// From a whole huge page up: an area of 1 MB (series grow by doubling) in
// a mapping of whole huge pages would make twice its size resident.
constexpr uint64_t BIG_AREA_BYTES = uint64_t(2) << 20;
constexpr size_t HUGE_PAGE_BYTES = size_t(2) << 20;
// A native's scratch is given back when it returns, so a part of a huge
// page unused for a while costs nothing lasting: from 1 MB up.
constexpr uint64_t BIG_SCRATCH_BYTES = uint64_t(1) << 20;

inline bool is_big_area(uint64_t bytes) { return bytes >= BIG_AREA_BYTES; }

// Whole huge pages: a part of one at the end would be left in small pages.
inline size_t mapped_bytes(uint64_t bytes) {
  return ((size_t)bytes + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
}

// Fresh pages for a mapping of `bytes` (whole huge pages), on a huge-page
// boundary so that all of it can be backed by huge pages (when `huge`);
// null when refused.  The system places such mappings on the boundary
// itself as a rule; else a range a huge page longer is taken and trimmed,
// or, under an address-space limit that refuses it, the first one kept.
uint8_t* map_big_pages(size_t bytes, bool huge) {
  const int prot = PROT_READ | PROT_WRITE, flags = MAP_PRIVATE | MAP_ANONYMOUS;
  void* p = mmap(nullptr, bytes, prot, flags, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  uint8_t* at = (uint8_t*)p;
  if ((uintptr_t)at % HUGE_PAGE_BYTES != 0) {
    void* wide = mmap(nullptr, bytes + HUGE_PAGE_BYTES, prot, flags, -1, 0);
    if (wide != MAP_FAILED) {
      munmap(at, bytes);
      uint8_t* w = (uint8_t*)wide;
      at = (uint8_t*)(((uintptr_t)w + HUGE_PAGE_BYTES - 1) & ~(uintptr_t)(HUGE_PAGE_BYTES - 1));
      if (at > w) munmap(w, (size_t)(at - w));
      if (at < w + HUGE_PAGE_BYTES) munmap(at + bytes, (size_t)(w + HUGE_PAGE_BYTES - at));
    }
  }
  // Refused where huge pages are off or absent: the mapping works the same
  // in small pages.
  if (huge) (void)madvise(at, bytes, MADV_HUGEPAGE);
  return at;
}

// The leak checker looks inside the pools' segments; a big area may hold
// what they would (handles to heap memory), so it is looked inside too.
inline void watch_big_area(uint8_t* data, uint64_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_register_root_region(data, (size_t)bytes);
#else
  (void)data, (void)bytes;
#endif
}

inline void unwatch_big_area(uint8_t* data, uint64_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_unregister_root_region(data, (size_t)bytes);
#else
  (void)data, (void)bytes;
#endif
}

// A data area of `bytes` past the pools' largest: null when refused.  Not
// `huge`: one that is mostly room kept ahead and touched here and there
// (the booted image's global context), where a huge page would make
// megabytes resident for a few words.
uint8_t* alloc_direct(uint64_t bytes, bool huge = true) {
  if (!is_big_area(bytes)) return (uint8_t*)malloc((size_t)bytes);
  uint8_t* data = map_big_pages(mapped_bytes(bytes), huge);
  if (data) watch_big_area(data, bytes);
  return data;
}

void free_direct(uint8_t* data, uint64_t bytes) {
  if (!is_big_area(bytes)) {
    free(data);
    return;
  }
  unwatch_big_area(data, bytes);
  munmap(data, mapped_bytes(bytes));
}

// A direct area of `old` bytes made `bytes` long (more), its contents kept,
// as realloc does; null when refused, the old area left as it was.  A big
// mapping is extended where it lies when the addresses after it are free,
// else its pages are moved (the system keeps its huge-page advice).
uint8_t* grow_direct(uint8_t* data, uint64_t old, uint64_t bytes) {
  if (!is_big_area(bytes)) return (uint8_t*)realloc(data, (size_t)bytes);
  if (!is_big_area(old)) {
    uint8_t* big = alloc_direct(bytes);
    if (!big) return nullptr;
    memcpy(big, data, (size_t)old);
    free(data);
    return big;
  }
  void* p = mremap(data, mapped_bytes(old), mapped_bytes(bytes), MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return nullptr;
  unwatch_big_area(data, old);
  watch_big_area((uint8_t*)p, bytes);
  return (uint8_t*)p;
}

}  // namespace

void* alloc_scratch(size_t bytes) {
  if (bytes == 0) bytes = 1;
  void* p = bytes >= BIG_SCRATCH_BYTES ? map_big_pages(mapped_bytes(bytes), true) : malloc(bytes);
  if (!p) {
    if (std::new_handler refused = std::get_new_handler()) refused();
    throw std::bad_alloc();
  }
  return p;
}

void free_scratch(void* p, size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes >= BIG_SCRATCH_BYTES) munmap(p, mapped_bytes(bytes));
  else free(p);
}

// A series' data area given back (free_series_data), written into
// free_series and the sweep, which frees most series.
[[gnu::always_inline]] static inline void release_series_data(SeriesNode* s) {
  // Its flags go: a note taken against it must not outlive it.
  if (s->flags & SF_NOTED) type_note_epoch++;
  if (s->width == 0 || s->data == BAD_DATA) return;
  if (!(s->external & 1)) {
    gc.ballast += s->allocated;
    if (gc.ballast > gc.budget) gc.ballast = gc.budget;
    int p = pool_for_size(s->allocated);
    if (p != POOL_DIRECT) {
      free_unit(p, s->data);
    } else {
      free_direct(s->data, s->allocated);
      pools[POOL_DIRECT].free_units--;
      pools[POOL_DIRECT].total_units -= s->allocated;
    }
  }
  s->flags = 0;
  s->width = 0;
  s->data = BAD_DATA;
}

// A series given back whole, its data and its node, outside torture mode.
[[gnu::always_inline]] static inline void release_series_node(SeriesNode* s) {
  release_series_data(s);
  s->width = 0;
  s->flags = 0;
  free_unit(POOL_SERIES, s);
}

// The collector's sweep of the series nodes in one pass, with no call per
// node: a marked node is unmarked and its data counted live, an unmarked one
// in use is freed.  Returns the number freed.
uint32_t sweep_series_nodes(uint64_t* live_bytes) {
  const MemoryPool& pool = pools[POOL_SERIES];
  uint32_t freed = 0;
  uint64_t live = 0;
  for (PoolSegment* seg = pool.segments; seg; seg = seg->next) {
    uint8_t* u = (uint8_t*)(seg + 1);
    for (uint32_t i = 0; i < pool.units_per_segment; i++, u += pool.width) {
      SeriesNode* s = (SeriesNode*)u;
      if (!s->width) continue;
      if (s->flags & (uint8_t)~SF_NOTED) {
        s->flags &= (uint8_t)~SF_MARK;
        if (!(s->external & 1)) live += s->allocated;
      } else {
#if TOVRA_CHECKS
        free_series(ser_handle(s));
#else
        // free_series, written in for the usual collection.
        if (gc.ballast_max == 0) free_series(ser_handle(s));
        else release_series_node(s);
#endif
        freed++;
      }
    }
  }
  *live_bytes = live;
  return freed;
}

// Visits every context node unit (free ones included; their values are 0).
void for_each_context_node(void (*f)(ContextNode*, void*), void* ctx) {
  for_each_unit(POOL_CONTEXT, [&](uint8_t* u) { f((ContextNode*)u, ctx); });
}

uint32_t pool_free_units(int p) { return pools[p].free_units; }

uint64_t pool_reusable_bytes() {
  uint64_t bytes = 0;
  for (int p = 0; p < POOL_SERIES; p++) {
    const MemoryPool& pool = pools[p];
    uint64_t fresh = (uint64_t)(pool.fresh_end - pool.fresh) / pool.width;
    bytes += (pool.free_units - fresh) * (uint64_t)pool.width;
  }
  return bytes;
}

// ---- giving pool segments back ---------------------------------------------------
// A data pool keeps the units its series gave up, for series of its own
// size.  After a burst of one size has died, segments of which every unit
// is free go back to the heap, so that other sizes and the heap's large
// areas can have the memory (and the process's resident size falls).

namespace {

int compare_segments(const void* a, const void* b) {
  uintptr_t x = (uintptr_t)*(PoolSegment* const*)a, y = (uintptr_t)*(PoolSegment* const*)b;
  return x < y ? -1 : x > y ? 1 : 0;
}

// The segment (by place in the sorted array) holding a unit, or -1 for a
// unit outside them all (the booted image's run).
long segment_of(PoolSegment* const* segs, uint32_t n, const MemoryPool& pool, const void* unit) {
  long lo = 0, hi = (long)n - 1;
  uintptr_t u = (uintptr_t)unit;
  size_t span = (size_t)pool.units_per_segment * pool.width;
  while (lo <= hi) {
    long mid = (lo + hi) / 2;
    uintptr_t first = (uintptr_t)(segs[mid] + 1);
    if (u < first) hi = mid - 1;
    else if (u >= first + span) lo = mid + 1;
    else return mid;
  }
  return -1;
}

// Answers the bytes given back.  The work is in malloc'd arrays: nothing
// here may raise, since it runs where an allocation just failed.
size_t release_pool_segments(int p) {
  MemoryPool& pool = pools[p];
  uint32_t n = pool.segment_count;
  if (n == 0 || pool.free_units < pool.units_per_segment) return 0;
  PoolSegment** segs = (PoolSegment**)malloc(n * sizeof *segs);
  uint32_t* free_in = (uint32_t*)calloc(n, sizeof *free_in);
  if (!segs || !free_in) {
    free(segs);
    free(free_in);
    return 0;
  }
  uint32_t k = 0;
  for (PoolSegment* seg = pool.segments; seg && k < n; seg = seg->next) segs[k++] = seg;
  n = k;
  qsort(segs, n, sizeof *segs, compare_segments);
  for (void* u = pool.free_list; u; u = *(void**)u) {
    long i = segment_of(segs, n, pool, u);
    if (i >= 0) free_in[i]++;
  }
  // Units of the newest segment not handed out yet are free too.
  long fresh_seg = pool.fresh != pool.fresh_end ? segment_of(segs, n, pool, pool.fresh) : -1;
  if (fresh_seg >= 0) free_in[fresh_seg] += (uint32_t)((pool.fresh_end - pool.fresh) / pool.width);
  size_t released = 0;
  bool any = false;
  for (uint32_t i = 0; i < n; i++) any |= free_in[i] == pool.units_per_segment;
  if (any) {
    void** link = &pool.free_list;
    while (*link) {
      long i = segment_of(segs, n, pool, *link);
      if (i >= 0 && free_in[i] == pool.units_per_segment) *link = **(void***)link;
      else link = (void**)*link;
    }
    if (fresh_seg >= 0 && free_in[fresh_seg] == pool.units_per_segment) pool.fresh = pool.fresh_end = nullptr;
    PoolSegment** at = &pool.segments;
    while (*at) {
      PoolSegment* seg = *at;
      long i = segment_of(segs, n, pool, seg + 1);
      if (i >= 0 && free_in[i] == pool.units_per_segment) {
        *at = seg->next;
        released += seg->bytes;
        pool.free_units -= pool.units_per_segment;
        pool.total_units -= pool.units_per_segment;
        pool.segment_count--;
        free(seg);
      } else {
        at = &seg->next;
      }
    }
  }
  free(segs);
  free(free_in);
  return released;
}

}  // namespace

size_t release_free_segments() {
  if (gc.ballast_max == 0) return 0;   // torture: freed units are poisoned, never listed
  size_t released = 0;
  for (int p = 0; p < DATA_POOL_COUNT; p++) released += release_pool_segments(p);
  if (released) malloc_trim(0);
  return released;
}

// Whether a data area of this size would take memory never handed out
// before: a pool with no free unit, or the system heap.
static inline bool data_takes_new_memory(uint64_t bytes) {
  return bytes > 4096 || !pools[pool_for_size((size_t)bytes)].free_list;
}

[[noreturn]] static void raise_no_memory(uint64_t bytes);

// The arena has only its held-back end left: that end goes to the error,
// and the next allocation collects first.
[[noreturn]] static void refuse_node(uint64_t bytes) {
  node_limit = 0;
  gc.pending = true;
  raise_no_memory(bytes);
}

CtxH alloc_context_node() {
  ContextNode* c = (ContextNode*)alloc_unit(POOL_CONTEXT);
  if (!c) refuse_node(sizeof *c);
  memset(c, 0, sizeof *c);
  return ctx_handle(c);
}

void free_context_node(CtxH h) {
  ContextNode* c = CTX(h);
  memset(c, 0, sizeof *c);
  free_unit(POOL_CONTEXT, c);
}

// ---- failing allocation (checked builds) --------------------------------------
// TOVRA_FAIL_ALLOC_AT=N makes the Nth data-area allocation of the run fail as
// a full heap would, so the no-memory error can be tried at any point of a
// script; TOVRA_FAIL_ALLOC_AT=count fails none and writes the number of
// allocations to standard error at exit.  Either way a collection at exit
// marks everything that is left, so damage the error left behind (a context
// out of step, a freed series still referred to) is fatal there rather than
// silent.  The variable is taken out of the environment once read, so
// processes the run starts allocate normally.

namespace {
#if TOVRA_CHECKS
uint64_t allocation_count = 0;
uint64_t fail_allocation_at = 0;   // 0: none fails
std::unordered_set<uint64_t>* allocation_sites = nullptr;   // TOVRA_FAIL_ALLOC_AT=sites

// The first allocation made from each chain of callers (the allocator's
// own frames left out), by its number: failing those reaches every place
// that allocates without trying each of its millions of allocations.
void note_allocation_site() {
  void* frames[16];
  int n = backtrace(frames, 16);
  uint64_t key = 1469598103934665603ull;
  for (int i = 3; i < n && i < 13; i++) {
    Dl_info info;
    uintptr_t a = (uintptr_t)frames[i];
    if (dladdr(frames[i], &info) && info.dli_fbase) a -= (uintptr_t)info.dli_fbase;
    key = (key ^ a) * 1099511628211ull;
  }
  if (allocation_sites->insert(key).second)
    fprintf(stderr, "tovra: site %016llx first at %llu\n", (unsigned long long)key,
            (unsigned long long)allocation_count);
}

void after_failing_run() {
  if (fail_allocation_at == 0)
    fprintf(stderr, "tovra: %llu allocations\n", (unsigned long long)allocation_count);
  if (memory_ready && !gc_blocker && run_collector) run_collector();
}

void read_failing_allocation() {
  const char* v = getenv("TOVRA_FAIL_ALLOC_AT");
  if (!v || !*v) return;
  if (strcmp(v, "sites") == 0) allocation_sites = new std::unordered_set<uint64_t>;
  fail_allocation_at = strcmp(v, "count") == 0 || allocation_sites ? 0 : strtoull(v, nullptr, 10);
  unsetenv("TOVRA_FAIL_ALLOC_AT");
  atexit(after_failing_run);
}
#endif

// Counts a data-area allocation; true when it is the one asked to fail.
inline bool allocation_fails() {
#if TOVRA_CHECKS
  ++allocation_count;
  if (allocation_sites) note_allocation_site();
  if (allocation_count != fail_allocation_at) return false;
  // Named by the word being evaluated, when there is one, so a run's
  // report says where without a debugger.
  const char* near = "";
  const Pos* at = error_parts.pos;
  if (at && at->ser && node_handle_in_arena(at->ser) && SER(at->ser)->width == sizeof(Cell) &&
      at->idx < SER(at->ser)->tail) {
    const Cell* c = (const Cell*)SER(at->ser)->data + at->idx;
    if (is_word_kind(c->type) && c->w1 && c->w1 <= get_last_symbol()) near = symbol_name(c->w1);
  }
  fprintf(stderr, "tovra: allocation %llu fails as asked (near %s)\n", (unsigned long long)allocation_count, near);
  return true;
#else
  return false;
#endif
}
}  // namespace

void fail_allocation_after(uint64_t n) {
#if TOVRA_CHECKS
  fail_allocation_at = n ? allocation_count + n : 0;
#else
  (void)n;
#endif
}

// No room for a data area.  Before the error catalogue is loaded there is no
// error to raise, so that is fatal, as the arena running out always is.

// ---- series ---------------------------------------------------------------

// The system heap refused a data area.  Up to a share of the live data may
// be garbage waiting for the next collection (see paced_budget), so under a
// memory limit it is collected before giving up; true when that ran.  The
// node already taken for the series has width 0, so the sweep passes it by.
static bool collect_for_room(SeriesNode* node) {
  if (!gc.enabled || gc_blocker != 0) return release_free_segments() > 0;
  if (!run_collector) return release_free_segments() > 0;
  node->width = 0;
  run_collector();
  release_free_segments();
  return true;
}

// Heap let go when the system refuses a data area, so the no-memory error
// itself (an object and its near block, made with collection held off) can
// still be built; taken again after the next collection.  A refusal while
// that error is being made ends the process rather than recursing.
static void* no_memory_reserve;
static bool making_no_memory_error;
enum : size_t { NO_MEMORY_RESERVE = 256 * 1024 };

void keep_no_memory_reserve() {
  hold_node_reserve();
  if (!no_memory_reserve) no_memory_reserve = malloc(NO_MEMORY_RESERVE);
}

[[noreturn]] static void raise_no_memory(uint64_t bytes) {
  if (!can_raise_errors()) fatal_error(FATAL_NO_MEMORY, (int64_t)bytes);
  free(no_memory_reserve);
  no_memory_reserve = nullptr;
  if (making_no_memory_error) fatal_error(FATAL_NO_MEMORY, (int64_t)bytes);
  making_no_memory_error = true;
  Cell* err = make_error(ERR_NO_MEMORY, nullptr, nullptr, nullptr);
  making_no_memory_error = false;
  throw_to_catch(err);
}

#if TOVRA_CHECKS
// What each block looked like when it was last evaluated (see
// block_changed).  Blocks longer than this are not hashed: the check runs
// on every evaluation, and code bodies are short.
enum : uint32_t { STAMP_CHECK_CELLS = 128 };
struct StampSeen {
  uint32_t stamp;
  uint64_t hash;
};
static std::unordered_map<SerH, StampSeen>* stamps_seen = new std::unordered_map<SerH, StampSeen>;

void check_block_stamp(SerH h) {
  const SeriesNode* s = SER(h);
  if (s->width != sizeof(Cell) || s->tail > STAMP_CHECK_CELLS) return;
  uint64_t hash = 1469598103934665603ull ^ s->tail;
  const uint64_t* p = (const uint64_t*)s->data;
  for (size_t i = 0; i < (size_t)s->tail * 2; i++) hash = (hash ^ p[i]) * 0x100000001b3ull + (hash >> 29);
  auto seen = stamps_seen->find(h);
  if (seen != stamps_seen->end() && seen->second.stamp == s->stamp && seen->second.hash != hash)
    assert_failed("block cells change only through block_changed", __FILE__, __LINE__);
  (*stamps_seen)[h] = StampSeen{s->stamp, hash};
}

static void forget_block_stamp(SerH h) { stamps_seen->erase(h); }
#else
static inline void forget_block_stamp(SerH) {}
#endif

// operator new (containers, the codecs' buffers) refused: on the
// interpreter's thread that is the same no-memory error as a series
// refused, where a std::bad_alloc nobody catches would abort the process.
// Other threads get the ordinary exception.
static pthread_t memory_thread;

static void refused_new() {
  if (!pthread_equal(pthread_self(), memory_thread)) throw std::bad_alloc();
  raise_no_memory(0);
}

// One test on the way through every allocation: the ballast is past the
// growth mark whenever it is used up, so nothing else need be looked at.
[[gnu::always_inline]] static inline bool collection_may_be_due() { return gc.ballast <= gc.growth_mark || gc.pending; }

// A new series in node s, its data taken: empty, counted against the ballast.
[[gnu::always_inline]] static inline SerH start_series(SeriesNode* s, uint8_t* data, uint32_t allocated, uint8_t width) {
  s->tail = 0;
  s->allocated = allocated;
  s->data = data;
  s->width = width;
  s->flags = 0;
  s->freed = 0;
  s->external = 0;
  // The node's stamp goes on from its last series' (nodes are zero when
  // first handed out): never back, so what is kept about a block under its
  // stamp cannot be taken for a later block made in the same node.
  s->stamp++;
  gc.ballast -= allocated;
  return ser_handle(s);
}

[[gnu::always_inline]] static inline SerH make_series_bytes(uint64_t bytes, uint8_t width, bool power_of_two) {
  if (width == 0) fatal_error(FATAL_ZERO_WIDTH);
  ASSERT(!gc.collecting, "nothing allocates while the collector marks and sweeps");
  if (collection_may_be_due() && gc.enabled && gc_blocker == 0 &&
      (gc.ballast <= 0 || gc.pending || data_takes_new_memory(bytes)) && run_collector)
    run_collector();
  if (bytes > MAX_SERIES_BYTES) raise_error(ERR_NO_MEMORY);
  SeriesNode* s = (SeriesNode*)alloc_unit(POOL_SERIES);
  if (!s) refuse_node(bytes);
  uint32_t allocated;
  uint8_t* data;
  if (bytes <= POOL_LARGEST_AREA) {
    int p = pool_for_size((size_t)bytes);
    bool injected = allocation_fails();
    data = injected ? nullptr : (uint8_t*)alloc_unit(p);
    if (!data && !injected && collect_for_room(s)) data = (uint8_t*)alloc_unit(p);
    if (!data) {
      s->width = 0;
      free_unit(POOL_SERIES, s);
      raise_no_memory(bytes);
    }
    allocated = pools[p].width;
  } else {
    uint64_t size;
    if (power_of_two) {
      size = 2048;
      while (size < bytes) size <<= 1;
    } else {
      size = (bytes + 2047) & ~uint64_t(2047);
    }
    bool injected = allocation_fails();
    data = injected ? nullptr : alloc_direct(size);
    if (!data && !injected && collect_for_room(s)) data = alloc_direct(size);
    if (!data) {
      s->width = 0;
      free_unit(POOL_SERIES, s);
      raise_no_memory(bytes);
    }
    allocated = (uint32_t)size;
    pools[POOL_DIRECT].free_units++;
    pools[POOL_DIRECT].total_units += allocated;
  }
  return start_series(s, data, allocated, width);
}

static SerH make_series_units(uint64_t units, uint8_t width, bool power_of_two = false) {
  if (units > MAX_SERIES_BYTES) raise_error(ERR_NO_MEMORY);
  return make_series_bytes(units * width, width, power_of_two);
}

SerH make_series(uint32_t units, uint8_t width, bool power_of_two) {
  return make_series_units(units, width, power_of_two);
}

void free_series_data(SerH h) { release_series_data(SER(h)); }

// Data areas of series released in torture mode (see free_series).
// Never destroyed, so it still holds them when the leak check runs at exit.
static std::vector<void*>* const poisoned_areas = new std::vector<void*>;

void free_series(SerH h) {
  SeriesNode* s = SER(h);
  ASSERT(s->width != 0 && !s->freed, "a series is freed once");
  forget_block_stamp(h);
  if (gc.ballast_max != 0) {
    release_series_node(s);
    return;
  }
  // Torture mode: poison rather than reuse, so a stale reference is caught.
  if (s->flags & SF_NOTED) type_note_epoch++;
  if (s->width && s->data != BAD_DATA && !(s->external & 1)) {
    memset(s->data, 0xFF, s->allocated);
    // Heap data areas stay poisoned, never reused, but stay reachable: the
    // leak checker is not to report what torture mode keeps on purpose.
    if (pool_for_size(s->allocated) == POOL_DIRECT) poisoned_areas->push_back(s->data);
  }
  s->width = 0;
  s->flags = 0;
  s->tail = s->allocated = 0xdeadbeef;
  s->data = (uint8_t*)(uintptr_t)0xdeadbeef;
  s->freed = 1;
}

// Units of the data area at and after index that exist (terminator included
// when there is room for it): series made without a terminator (quad series)
// may fill their area exactly.
static inline uint32_t units_to_move(const SeriesNode* s, uint32_t index) {
  uint32_t room = s->allocated / s->width;
  uint32_t upto = s->tail + 1 < room ? s->tail + 1 : room;
  return upto > index ? upto - index : 0;
}

void expand_series(SerH h, uint32_t index, uint32_t count) {
  if (count & 0xA0000000u) raise_error(ERR_PAST_END);
  if (count == 0) return;
  block_changed(h);
  SeriesNode* s = SER(h);
  ASSERT(s->width != 0 && !s->freed, "only a series in use grows");
  uint32_t w = s->width;
  if (index > s->tail) index = s->tail;
  uint64_t need = (uint64_t)w * ((uint64_t)s->tail + count + 1);
  if (need < s->allocated) {
    memmove(s->data + (size_t)(index + count) * w, s->data + (size_t)index * w,
            (size_t)units_to_move(s, index) * w);
    if (w != 1) memset(s->data + (size_t)index * w, 0, (size_t)count * w);
    s->tail += count;
    return;
  }
  if (s->flags & SF_FIXED) raise_error(ERR_GLOBALS_FULL);
  uint64_t units = (uint64_t)s->tail + count + 2;
  // A large heap-owned area grows in place with realloc: big blocks are
  // remapped rather than copied, and no fresh pages are touched for the old
  // contents (page faults dominated appending to long strings and blocks).
  // Torture mode keeps the copying path so stale pointers stay detectable.
  if (s->allocated > POOL_LARGEST_AREA && !(s->external & 1) && gc.ballast_max != 0 &&
      units * w <= MAX_SERIES_BYTES) {
    uint64_t size = 2048;
    while (size < units * w) size <<= 1;
    bool injected = allocation_fails();
    uint8_t* data = injected ? nullptr : grow_direct(s->data, s->allocated, size);
    if (!data && !injected && release_free_segments()) data = grow_direct(s->data, s->allocated, size);
    if (!data) raise_no_memory(size);
    uint32_t grown = (uint32_t)size - s->allocated;
    s->data = data;
    memmove(data + (size_t)(index + count) * w, data + (size_t)index * w,
            (size_t)units_to_move(s, index) * w);
    s->allocated = (uint32_t)size;
    if (w != 1) memset(data + (size_t)index * w, 0, (size_t)count * w);
    s->tail += count;
    gc.ballast -= grown;
    pools[POOL_DIRECT].total_units += grown;
    gc.expansions++;
    return;
  }
  GcBlock block;
  SerH nh = make_series_units(units, (uint8_t)w, true);
  s = SER(h);
  SeriesNode* n = SER(nh);
  memcpy(n->data, s->data, (size_t)index * w);
  memcpy(n->data + (size_t)(index + count) * w, s->data + (size_t)index * w,
         (size_t)units_to_move(s, index) * w);
  if (w != 1) memset(n->data + (size_t)index * w, 0, (size_t)count * w);
  n->tail = s->tail + count;
  // Swap the data into the old node so every holder of the handle sees it;
  // the old node's own flags stay with it.
  std::swap(s->tail, n->tail);
  std::swap(s->allocated, n->allocated);
  std::swap(s->data, n->data);
  std::swap(s->external, n->external);
  gc.expansions++;
  free_series(nh);
}

void reserve_series(SerH h, uint32_t count) {
  SeriesNode* s = SER(h);
  if ((uint64_t)s->width * ((uint64_t)s->tail + count + 1) < s->allocated) return;
  uint32_t tail = s->tail;
  expand_series(h, tail, count);
  SER(h)->tail = tail;
  terminate_series(h);
}

uint8_t* reserve_at_tail(SerH h, uint32_t count) {
  reserve_series(h, count);
  return SER_DATA(h) + (size_t)SER_TAIL(h) * SER_WIDTH(h);
}

void advance_tail(SerH h, uint32_t count) {
  set_series_tail(h, SER_TAIL(h) + count);
  terminate_series(h);
}

// A source inside the series itself would be left behind when the data moves:
// copy it out first.
static const void* stable_source(SerH h, const void* src, uint32_t count, std::vector<uint8_t>& tmp) {
  const SeriesNode* s = SER(h);
  const uint8_t* p = (const uint8_t*)src;
  if (p >= s->data && p < s->data + s->allocated) {
    tmp.assign(p, p + (size_t)count * s->width);
    return tmp.data();
  }
  return src;
}

uint32_t insert_series(SerH h, uint32_t index, const void* src, uint32_t count) {
  if (index > SER(h)->tail) index = SER(h)->tail;
  std::vector<uint8_t> tmp;
  src = stable_source(h, src, count, tmp);
  expand_series(h, index, count);
  SeriesNode* s = SER(h);
  if (count) memcpy(s->data + (size_t)index * s->width, src, (size_t)count * s->width);
  return index + count;
}

uint32_t append_series(SerH h, const void* src, uint32_t count) {
  uint32_t tail = SER(h)->tail;
  std::vector<uint8_t> tmp;
  src = stable_source(h, src, count, tmp);
  expand_series(h, tail, count);
  SeriesNode* s = SER(h);
  if (count) memcpy(s->data + (size_t)tail * s->width, src, (size_t)count * s->width);
  terminate_series(h);
  return s->tail;
}

void append_text(SerH h, const char* text) { append_series(h, text, (uint32_t)strlen(text)); }

void append_bytes(SerH h, const void* bytes, size_t n) {
  if (n > MAX_SERIES_BYTES) raise_error(ERR_NO_MEMORY);
  append_series(h, bytes, (uint32_t)n);
}

Cell* append_value(SerH h) {
  block_changed(h);
  SeriesNode* s = SER(h);
  uint32_t tail = s->tail;
  if ((uint64_t)16 * (tail + 2) < s->allocated) {
    s->tail = tail + 1;
  } else {
    expand_series(h, tail, 1);
  }
  Cell* c = BLK_AT(h, tail);
  set_none(c);
  set_end(c + 1);
  return c;
}

void remove_series(SerH h, uint32_t index, int64_t count) {
  SeriesNode* s = SER(h);
  ASSERT(s->width != 0 && !s->freed, "only a series in use shrinks");
  if (count <= 0 || index >= s->tail) return;
  block_changed(h);
  uint32_t w = s->width;
  if ((uint64_t)index + (uint64_t)count < s->tail) {
    uint32_t from = index + (uint32_t)count;
    memmove(s->data + (size_t)index * w, s->data + (size_t)from * w, (size_t)units_to_move(s, from) * w);
    s->tail -= (uint32_t)count;
  } else {
    s->tail = index;
    terminate_series(h);
  }
}

void clear_series(SerH h) {
  block_changed(h);
  memset(SER(h)->data, 0, SER(h)->allocated);
}

void terminate_series(SerH h) {
  SeriesNode* s = SER(h);
  if ((uint64_t)(s->tail + 1) * s->width <= s->allocated) memset(s->data + (size_t)s->tail * s->width, 0, s->width);
}

// Strings are made more than any other series (copies, parse captures,
// formed values): the allocation is written in here, not called.
[[gnu::noinline]] static SerH make_string_bytes(const void* bytes, uint32_t n) {
  SerH h = make_series_bytes((uint64_t)n + 1, 1, false);
  SeriesNode* s = SER(h);
  if (bytes) {
    memcpy(s->data, bytes, n);
    s->tail = n;
  }
  s->data[s->tail] = 0;
  return h;
}

// A byte series over memory the interpreter does not own (a struct an
// external function returned): the collector frees the node, never the bytes.
SerH make_external_series(void* data, uint32_t bytes) {
  SerH h = make_series(0, 1);
  free_series_data(h);
  SeriesNode* s = SER(h);
  s->width = 1;
  s->data = (uint8_t*)data;
  s->allocated = bytes;
  s->tail = bytes;
  s->external = 1;
  return h;
}

// Most strings made are short ones (a field copied, a word formed), made
// while no collection is due and both pools have a unit at hand: those two
// units are taken here, with nothing else to keep in registers.
// Every other string is made by make_string_bytes, the general way.
SerH make_string(const void* bytes, uint32_t n) {
#if !TOVRA_CHECKS
  // n + 1 bytes, with the terminator.
  if (n < SMALL_AREA_LIMIT && !collection_may_be_due()) {
    MemoryPool& area = pools[small_pool_for_size((size_t)n + 1)];
    uint8_t* data = (uint8_t*)unit_at_hand(area);
    SeriesNode* s = data ? (SeriesNode*)unit_at_hand(pools[POOL_SERIES]) : nullptr;
    if (data && !s) free_unit(area, data);
    if (s) {
      if (bytes) memcpy(data, bytes, n);
      else n = 0;
      data[n] = 0;
      SerH h = start_series(s, data, area.width, 1);
      s->tail = n;
      return h;
    }
  }
#endif
  if ((uint64_t)n + 1 > MAX_SERIES_BYTES) raise_error(ERR_NO_MEMORY);
  return make_string_bytes(bytes, n);
}

SerH make_string_c(const char* text) { return make_string(text, (uint32_t)strlen(text)); }

Cell* init_string_value(Cell* c, const void* bytes, uint32_t n) {
  SerH h = make_string(bytes, n);
  if (!c) c = RESULT_CELL;
  set_series(c, T_STRING, h, 0);
  return c;
}

SerH make_quad_series(const void* src, uint32_t n) {
  SerH h = make_series_units(n, 4);
  if (src) {
    memcpy(SER(h)->data, src, (size_t)n * 4);
    SER(h)->tail = n;
  }
  return h;
}

SerH make_block(const Cell* cells, uint32_t n) {
  SerH h = make_series_units((uint64_t)n + 1, 16);
  SeriesNode* s = SER(h);
  if (cells) {
    memcpy(s->data, cells, (size_t)n * 16);
    s->tail = n;
  }
  set_end(BLK_AT(h, s->tail));
  return h;
}

SerH copy_series(SerH h) {
  GcBlock block;
  uint32_t tail = SER(h)->tail;
  uint8_t w = SER(h)->width;
  SerH n = make_series_units((uint64_t)tail + 1, w);
  memcpy(SER(n)->data, SER(h)->data, (size_t)tail * w);
  SER(n)->tail = tail;
  terminate_series(n);
  return n;
}

SerH copy_block_part(SerH blk, uint32_t index, uint32_t count, bool deep) {
  GcBlock block;
  uint32_t tail = SER(blk)->tail;
  uint32_t remain = index < tail ? tail - index : 0;
  if (count == 0 || count > remain) count = remain;
  SerH n = make_block(nullptr, count);
  if (count) memcpy(SER(n)->data, BLK_AT(blk, index), (size_t)count * 16);
  SER(n)->tail = count;
  set_end(BLK_AT(n, count));
  if (deep) copy_nested(n);
  return n;
}

CtxH copy_context(CtxH c, bool copy_keys) {
  GcBlock block;
  SerH values = copy_block_part(CTX_VALUES(c), 0, 0, true);
  SerH keys = copy_keys ? copy_block_part(CTX_KEYS(c), 0, 0, true) : CTX_KEYS(c);
  CtxH n = alloc_context_node();
  ContextNode* node = CTX(n);
  node->flags = CTX(c)->flags;
  node->parent = CTX(c)->parent;
  node->keys = keys;
  node->values = values;
  return n;
}

void copy_nested(SerH blk) {
  uint32_t tail = SER(blk)->tail;
  for (uint32_t i = 0; i < tail; i++) {
    Cell* c = BLK_AT(blk, i);
    if (c->type > T_TUPLE && c->w1) copy_value_series(c, c);
  }
}

bool copy_value_series(Cell* target, const Cell* source) {
  check_c_stack();
  GcBlock block;
  Cell src = *source;
  SerH s = VAL_SERIES(&src);
  if (src.type < T_BLOCK) {
    SerH n;
    if (SER_WIDTH(s) == 4) n = make_quad_series(SER_DATA(s), SER_TAIL(s));
    else n = make_string(SER_DATA(s), SER_TAIL(s));
    *target = src;
    target->w1 = n;
    return false;
  }
  SerH n = copy_block_part(s, 0, 0, true);
  *target = src;
  target->w1 = n;
  if ((src.type == T_HASH || src.type == T_LIST) && src.w3) target->w3 = copy_series(src.w3);
  return true;
}

// ---- root cells -----------------------------------------------------------

// Named cells at the positions of roots.def and the subsystems' slots, then
// the ones handed out at run time (an FFI library's callbacks: three for
// each of its 16 slots).
enum : uint32_t { RUN_TIME_ROOTS = 3 * 16 + 8 };

Cell* root_cells = nullptr;
static SerH root_series = 0;
// The named cells: roots.def's, then the subsystems' slots placed before
// memory starts.
static uint32_t named_roots = RC_COUNT;

// The root block never grows: its cells are handed out as fixed pointers.
Cell* alloc_root_cell() {
  SeriesNode* s = SER(root_series);
  if ((uint64_t)(s->tail + 2) * 16 > s->allocated) fatal_error(FATAL_ROOT_FULL);
  Cell* c = BLK_AT(root_series, s->tail++);
  set_unset(c);
  set_end(c + 1);
  return c;
}

Cell* pin_block_in_root(RootName n, SerH blk) {
  Cell* c = root_cell(n);
  set_series(c, T_BLOCK, blk, 0);
  return c;
}

Cell* pin_string_in_root(RootName n, SerH str) {
  Cell* c = root_cell(n);
  set_series(c, T_STRING, str, 0);
  return c;
}

// A record registered once memory is up (a unit test adding one after boot)
// takes its cells from the run-time ones.
void place_root_slot(RootSlot& r) {
  if (r.position != RC_ABSENT) return;
  r.position = root_cells ? (uint32_t)(alloc_root_cell() - root_cells) : named_roots++;
}

Cell* pin_block_in_root(const RootSlot& r, SerH blk) {
  ASSERT(r.position != RC_ABSENT, "a root slot is placed before it is filled");
  Cell* c = root_cell(r);
  set_series(c, T_BLOCK, blk, 0);
  return c;
}

Cell* pin_block_in_root(SerH blk) {
  Cell* c = alloc_root_cell();
  set_series(c, T_BLOCK, blk, 0);
  return c;
}

// The pointers kept beside root_cells for the hot shared cells.
Cell* UNSET_CELL;
Cell* NONE_CELL;
Cell* TRUE_CELL;
Cell* FALSE_CELL;
Cell* RESULT_CELL;
Cell* RESULT2_CELL;
Cell* LAST_RESULT_CELL;
Cell* INTEGER_CELL;
Cell* CHAR_CELL;
Cell* STRING_CELL;
Cell* SAVE_STACK_CELL;
Cell* THROWN_CELL;

void attach_root_cells(SerH series) {
  root_series = series;
  root_cells = BLK_HEAD(series);
  const struct {
    Cell** cell;
    RootName name;
  } kept[] = {{&UNSET_CELL, RC_UNSET},     {&NONE_CELL, RC_NONE},       {&TRUE_CELL, RC_TRUE},
              {&FALSE_CELL, RC_FALSE},     {&RESULT_CELL, RC_RESULT},   {&RESULT2_CELL, RC_RESULT2},
              {&LAST_RESULT_CELL, RC_LAST_RESULT}, {&INTEGER_CELL, RC_INTEGER}, {&CHAR_CELL, RC_CHAR},
              {&STRING_CELL, RC_STRING},   {&SAVE_STACK_CELL, RC_SAVE_STACK}, {&THROWN_CELL, RC_THROWN}};
  for (const auto& k : kept) *k.cell = root_cell(k.name);
}

// Every named cell at its place, unset until its owner fills it.
static void make_root_cells() {
  root_series = make_block(nullptr, named_roots + RUN_TIME_ROOTS);
  attach_root_cells(root_series);
  for (uint32_t i = 0; i < named_roots; i++) alloc_root_cell();
  set_series(ROOT_BLOCK, T_BLOCK, root_series, 0);
}

GcState gc;
int gc_blocker = 0;
void (*run_collector)() = nullptr;
Walking* walking_top = nullptr;
uint32_t type_note_epoch = 1;

// ---- save stack -------------------------------------------------------------

void save_value(const Cell* v) {
  SerH s = VAL_SERIES(SAVE_STACK_CELL);
  SeriesNode* n = SER(s);
  if ((uint64_t)(n->tail + 2) * 16 > n->allocated) {
    Cell copy = *v;   // v may point into the stack itself
    GcBlock block;
    reserve_series(s, SER_ROOM(s));
    n = SER(s);
    BLK_HEAD(s)[n->tail++] = copy;
    return;
  }
  BLK_HEAD(s)[n->tail++] = *v;
}

void save_series(SerH s) {
  Cell c;
  set_series(&c, SER_WIDTH(s) == 1 ? T_STRING : T_BLOCK, s, 0);
  save_value(&c);
}

void restore_save_depth(uint32_t depth) {
  SeriesNode* n = SER(VAL_SERIES(SAVE_STACK_CELL));
  ASSERT(depth <= n->tail, "the save stack is popped in the order it was pushed");
  if (depth < n->tail) n->tail = depth;
}

// Past its first ARENA_SMALL_PAGES bytes the arena is advised huge pages:
// a program holding hundreds of thousands of series touches megabytes of
// nodes, a page fault each 4 KB, while start-up and small programs use less
// than a megabyte and keep small pages and their small resident size.  A
// refusal (huge pages off or absent) changes nothing else.
static void advise_arena_pages(uint8_t* region, size_t bytes) {
  constexpr size_t ARENA_SMALL_PAGES = size_t(2) << 20;
  if (bytes > ARENA_SMALL_PAGES) (void)madvise(region + ARENA_SMALL_PAGES, bytes - ARENA_SMALL_PAGES, MADV_HUGEPAGE);
}

// Reserves the node arena and sets the pools and the collector to empty.
static void map_arena() {
#if TOVRA_CHECKS
  read_failing_allocation();
#endif
  size_t want = ARENA_BYTES;
  for (int limit : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit rl;
    if (getrlimit(limit, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur / 4 < want)
      want = rl.rlim_cur / 4;
  }
  want &= ~(size_t)0xFFFF;
  if (want < ARENA_MIN_BYTES) want = ARENA_MIN_BYTES;
  void* region = MAP_FAILED;
  for (; want >= ARENA_MIN_BYTES; want /= 2) {
    region = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region != MAP_FAILED) break;
  }
  if (region == MAP_FAILED) fatal_error(FATAL_NO_MEMORY, (int64_t)ARENA_MIN_BYTES);
  arena_bytes = want;
  node_arena = (uint8_t*)region;
  advise_arena_pages(node_arena, arena_bytes);
  memory_thread = pthread_self();
  std::set_new_handler(refused_new);
  init_pools();
  gc = GcState{};
  gc.least_live = UINT64_MAX;   // no collection yet
  gc_blocker = 0;
  gc.enabled = false;
  gc.ballast_max = gc_torture_from_env() ? 0 : BALLAST_DEFAULT;
  gc.ballast = gc.budget = gc.growth_budget = gc.ballast_max;
  gc.growth_mark = 0;
}

void init_memory() {
  if (memory_ready) return;
  map_arena();
  make_root_cells();
  set_none(NONE_CELL);
  set_logic(TRUE_CELL, true);
  set_logic(FALSE_CELL, false);
  set_none(RESULT_CELL);
  set_none(RESULT2_CELL);
  set_none(LAST_RESULT_CELL);
  set_integer(INTEGER_CELL, 0);
  set_char(CHAR_CELL, 0);
  set_series(STRING_CELL, T_STRING, make_string(nullptr, 0), 0);
  set_series(STATS_CELL, T_BLOCK, root_series, 0);
  for (RootName n : {RC_CALL_FRAMES, RC_LIBRARY_LIST, RC_SAVE_STACK, RC_EVENT_QUEUE, RC_MOLD_STACK})
    pin_block_in_root(n, make_block(nullptr, 64));
  memory_ready = true;
  keep_no_memory_reserve();
  gc.enabled = true;
}

// ---- the booted-heap image ---------------------------------------------------
// The arena is copied as it stands, so every handle stays valid; what holds
// an address is written as an arena offset and linked again on reading: the
// node pools' segment chains and free lists, and each series' data pointer.
// The node records start on a page of the image, followed by zeros to the
// end of their last page, so that they can be mapped into the arena rather
// than copied.  The data areas that come from the pools are laid out at
// build time, each at its offset in one run that starts on a page of the
// image, and the node records in the image carry their addresses in the run
// as if it lay at IMAGE_RUN_ADDRESS.  It never does: a start uses the run
// where the image lies (its pages come from the executable as they are
// first touched, copied only when written) and one pass over the nodes
// moves each pointer by the difference.  The few larger areas follow with
// their nodes' handles and are allocated and copied each.

static uint64_t arena_offset(const void* p) { return p ? (uint64_t)((const uint8_t*)p - node_arena) : 0; }
static uint8_t* arena_address(uint64_t off) { return off ? node_arena + off : nullptr; }

static void write_node_pool(ImageWriter& out, int p) {
  const MemoryPool& pool = pools[p];
  out.put32(pool.segment_count);
  for (PoolSegment* seg = pool.segments; seg; seg = seg->next) out.put64(arena_offset(seg));
  uint32_t listed = 0;
  for (void* u = pool.free_list; u; u = *(void**)u) listed++;
  out.put32(listed);
  for (void* u = pool.free_list; u; u = *(void**)u) out.put64(arena_offset(u));
  out.put64(arena_offset(pool.fresh));
  out.put64(arena_offset(pool.fresh_end));
  out.put32(pool.free_units);
  out.put32(pool.total_units);
}

// Bytes of a series' data worth keeping: its units and the terminator.
static uint32_t data_in_use(const SeriesNode* s) {
  uint64_t n = ((uint64_t)s->tail + 1) * s->width;
  return n < s->allocated ? (uint32_t)n : s->allocated;
}

static bool has_image_data(const SeriesNode* s) { return s->width && s->data != BAD_DATA; }
static bool in_data_pool(const SeriesNode* s) { return s->allocated <= POOL_LARGEST_AREA; }

// The node records and the run start on pages of the image, so that they
// can be mapped.
constexpr size_t IMAGE_RUN_ALIGN = 4096;
// The address the nodes' data pointers are written for.  The run is never
// mapped there: a fixed address for the heap's data would hand a known
// place to anyone exploiting a memory fault, so a start moves the pointers
// to where the run is (one pass, ~0.2 M instructions).
constexpr uint64_t IMAGE_RUN_ADDRESS = 0x3e0000000000;

// Where the data areas go: the run's offset of each pool-sized one in the
// copy of the node records (larger ones marked BAD_DATA there and listed).
struct DataLayout {
  std::vector<uint8_t> nodes;     // the arena from ARENA_FIRST, data fields rewritten
  std::vector<SeriesNode*> run;   // in run order
  std::vector<SeriesNode*> large;
  uint32_t units[DATA_POOL_COUNT] = {};
  uint64_t run_bytes = 0;
};

static bool lay_out_data(DataLayout& l) {
  l.nodes.assign(node_arena + ARENA_FIRST, node_arena + arena_used);
  bool ok = true;
  for_each_unit(POOL_SERIES, [&](uint8_t* u) {
    SeriesNode* s = (SeriesNode*)u;
    if (!has_image_data(s)) return;
    if (s->external & 1) {
      fprintf(stderr, "heap image: a series holds data the memory manager does not own\n");
      ok = false;
    }
    SeriesNode* copy = (SeriesNode*)(l.nodes.data() + (u - node_arena - ARENA_FIRST));
    if (in_data_pool(s)) {
      copy->data = (uint8_t*)(uintptr_t)(IMAGE_RUN_ADDRESS + l.run_bytes);
      l.run_bytes += s->allocated;
      l.units[pool_for_size(s->allocated)]++;
      l.run.push_back(s);
    } else {
      copy->data = BAD_DATA;
      l.large.push_back(s);
    }
  });
  return ok;
}

bool write_memory_image(ImageWriter& out) {
  DataLayout l;
  if (!lay_out_data(l)) return false;
  out.put64(arena_used);
  out.pad_to(IMAGE_RUN_ALIGN);
  static const uint8_t no_node[ARENA_FIRST] = {};
  out.put(no_node, sizeof no_node);
  out.put(l.nodes.data(), l.nodes.size());
  out.pad_to(IMAGE_RUN_ALIGN);
  write_node_pool(out, POOL_SERIES);
  write_node_pool(out, POOL_CONTEXT);
  out.put32(root_series);
  out.put(l.units, sizeof l.units);
  out.put64(IMAGE_RUN_ADDRESS);
  out.put64(l.run_bytes);
  out.pad_to(IMAGE_RUN_ALIGN);
  size_t at = out.bytes.size();
  out.bytes.resize(at + l.run_bytes, 0);   // the unused end of each area zero
  for (SeriesNode* s : l.run) {
    memcpy(out.bytes.data() + at, s->data, data_in_use(s));
    at += s->allocated;
  }
  out.pad_to(IMAGE_RUN_ALIGN);
  out.put32((uint32_t)l.large.size());
  for (SeriesNode* s : l.large) {
    uint32_t n = data_in_use(s);
    out.put32(ser_handle(s));
    out.put32(n);
    out.put(s->data, n);
  }
  return true;
}

// Units of each data pool that live in the image's run (counted by stats
// as one more segment of the pool).
static uint32_t image_units[DATA_POOL_COUNT];

static bool read_node_pool(ImageReader& in, int p) {
  MemoryPool& pool = pools[p];
  uint32_t count = in.get32();
  PoolSegment** link = &pool.segments;
  for (uint32_t i = 0; i < count && in.ok; i++) {
    uint64_t off = in.get64();
    if (off < ARENA_FIRST || off >= arena_used) return false;
    PoolSegment* seg = (PoolSegment*)arena_address(off);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_register_root_region(seg, seg->bytes);
#endif
    *link = seg;
    link = &seg->next;
  }
  *link = nullptr;
  pool.segment_count = count;
  uint32_t listed = in.get32();
  void** next = &pool.free_list;
  for (uint32_t i = 0; i < listed && in.ok; i++) {
    uint64_t off = in.get64();
    if (off < ARENA_FIRST || off >= arena_used) return false;
    *next = arena_address(off);
    next = (void**)*next;
  }
  *next = nullptr;
  pool.fresh = arena_address(in.get64());
  pool.fresh_end = arena_address(in.get64());
  pool.free_units = in.get32();
  pool.total_units = in.get32();
  return in.ok;
}

// The larger data areas, each allocated and filled; their nodes are read
// already and say BAD_DATA.
static bool read_large_data(ImageReader& in) {
  uint32_t count = in.get32();
  for (uint32_t i = 0; i < count && in.ok; i++) {
    uint32_t h = in.get32();
    uint32_t n = in.get32();
    const uint8_t* bytes = in.take(n);
    if (!bytes || !node_handle_in_arena(h)) return false;
    SeriesNode* s = SER(h);
    if (!s->width || s->data != BAD_DATA || in_data_pool(s) || n > s->allocated) return false;
    s->data = alloc_direct(s->allocated, false);
    if (!s->data) fatal_error(FATAL_NO_MEMORY, (int64_t)s->allocated);
    pools[POOL_DIRECT].free_units++;
    pools[POOL_DIRECT].total_units += s->allocated;
    prefault_pages(s->data, n);
    memcpy(s->data, bytes, n);
  }
  return in.ok;
}

// Points each node with pool-sized data at its area in the run at run
// rather than at address.  False when one lies outside the run.
static bool move_run(uint8_t* run, uint64_t address, uint64_t run_bytes) {
  const MemoryPool& pool = pools[POOL_SERIES];
  for (PoolSegment* seg = pool.segments; seg; seg = seg->next) {
    SeriesNode* s = (SeriesNode*)(seg + 1);
    for (uint32_t i = 0; i < pool.units_per_segment; i++, s++) {
      if (!s->width || s->data == BAD_DATA) continue;
      uint64_t off = (uintptr_t)s->data - address;
      if (off >= run_bytes || s->allocated > run_bytes - off) return false;
      s->data = run + off;
    }
  }
  return true;
}

// Where the run goes: in place when the image is this process's own copy
// and the areas fall on their alignment there, else copied into one
// allocation; the nodes are moved to it.
static uint8_t* moved_run(ImageReader& in, const uint8_t* image, uint64_t address, uint64_t bytes) {
  uint8_t* run = (uint8_t*)image;
  if (in.writable && (uintptr_t)run % 16 == 0) {
    in.used_in_place = image;
    in.used_in_place_bytes = bytes;
  } else {
    run = (uint8_t*)malloc(bytes ? bytes : 1);
    if (!run) fatal_error(FATAL_NO_MEMORY, (int64_t)bytes);
    memcpy(run, image, bytes);
  }
  return move_run(run, address, bytes) ? run : nullptr;
}

bool read_memory_image(ImageReader& in) {
  map_arena();
  uint64_t used = in.get64();
  if (!in.ok || used < ARENA_FIRST || used > arena_bytes) return false;
  in.skip_to(IMAGE_RUN_ALIGN);
  size_t pages = (used + IMAGE_RUN_ALIGN - 1) / IMAGE_RUN_ALIGN * IMAGE_RUN_ALIGN;
  const uint8_t* nodes = in.take(pages);
  if (!nodes) return false;
  if (!in.section || !in.section->map_at(node_arena, nodes, pages))
    memcpy(node_arena + ARENA_FIRST, nodes + ARENA_FIRST, used - ARENA_FIRST);
  arena_used = used;
  if (!read_node_pool(in, POOL_SERIES) || !read_node_pool(in, POOL_CONTEXT)) return false;
  root_series = in.get32();
  uint32_t units[DATA_POOL_COUNT];
  in.get(units, sizeof units);
  uint64_t address = in.get64();
  uint64_t run_bytes = in.get64();
  in.skip_to(IMAGE_RUN_ALIGN);
  uint64_t run_pages = (run_bytes + IMAGE_RUN_ALIGN - 1) / IMAGE_RUN_ALIGN * IMAGE_RUN_ALIGN;
  const uint8_t* run_image = in.ok && run_bytes <= arena_bytes ? in.take(run_pages) : nullptr;
  if (!run_image) return false;
  // Either way the run lives as long as the process: a unit of it freed
  // goes on its pool's free list like any.
  uint8_t* run = moved_run(in, run_image, address, run_pages);
  if (!run) return false;
#if defined(__SANITIZE_ADDRESS__)
  // Like the pools' own segments, the run holds data the leak checker must
  // look inside.
  __lsan_register_root_region(run, run_bytes);
#endif
  if (!read_large_data(in) || !node_handle_in_arena(root_series) ||
      SER(root_series)->width != sizeof(Cell) || SER(root_series)->tail < named_roots)
    return false;
  for (int p = 0; p < DATA_POOL_COUNT; p++) {
    pools[p].total_units += units[p];
    image_units[p] = units[p];
  }
  attach_root_cells(root_series);
  return true;
}

// Once the image's slots are in: the memory manager takes requests.
void finish_memory_image() {
  memory_thread = pthread_self();
  memory_ready = true;
  keep_no_memory_reserve();
  gc.enabled = true;
}


// ---- statistics -------------------------------------------------------------

static inline int32_t clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : (int32_t)v; }

Cell* stats_total() {
  int64_t total = 0;
  for (int p = 0; p < POOL_COUNT; p++)
    total += (int64_t)(pools[p].total_units - pools[p].free_units) * pools[p].width;
  return result_int(clamp32(total));
}

static void append_int(SerH blk, int64_t n) { set_integer(append_value(blk), clamp32(n)); }

// A new block of the given counts.
static SerH int_block(std::initializer_list<int64_t> ns) {
  GcBlock block;
  SerH out = make_block(nullptr, (uint32_t)ns.size());
  for (int64_t n : ns) append_int(out, n);
  return out;
}

SerH stats_pools_block() {
  GcBlock block;
  SerH out = make_block(nullptr, POOL_COUNT);
  for (int p = 0; p < POOL_COUNT; p++) {
    const MemoryPool& pool = pools[p];
    int64_t bytes = 0;
    for (PoolSegment* seg = pool.segments; seg; seg = seg->next) bytes += (int64_t)seg->bytes;
    int64_t segments = pool.segment_count;
    if (p < DATA_POOL_COUNT && image_units[p]) {
      segments++;
      bytes += (int64_t)image_units[p] * pool.width;
    }
    SerH row = int_block({pool.width, pool.total_units, pool.free_units, pool.units_per_segment,
                          segments, bytes});
    set_series(append_value(out), T_BLOCK, row, 0);
  }
  return out;
}

namespace {
struct SeriesCounts { int64_t total, blocks, strings, other, avail; };
}

SerH stats_series_block() {
  SeriesCounts n{};
  for_each_unit(POOL_SERIES, [&](uint8_t* u) {
    SeriesNode* s = (SeriesNode*)u;
    n.total++;
    if (s->width == 16) n.blocks++;
    else if (s->width == 1) n.strings++;
    else if (s->width == 0) n.avail++;
    else n.other++;
  });
  return int_block({n.total, n.blocks, n.strings, n.other, n.avail, pools[POOL_SERIES].free_units,
                    gc.expansions});
}

SerH stats_frames_block() {
  int64_t total = 0, used = 0, values = 0;
  for_each_unit(POOL_CONTEXT, [&](uint8_t* u) {
    ContextNode* c = (ContextNode*)u;
    total++;
    if (c->values) {
      used++;
      values += SER(c->values)->tail;
    }
  });
  return int_block({total, used, total - used, pools[POOL_CONTEXT].free_units, values});
}

SerH stats_recycle_block() {
  return int_block({gc.collections, gc.series_freed, gc.last_series_freed, gc.contexts_freed,
                    gc.last_contexts_freed, gc.ballast});
}
