// Series and contexts as code outside the memory manager sees them: the
// accessors, making, growing and copying series, the shared result cells,
// root cells, the save stack and blocking the collector for a scope.
//
// Series nodes and context nodes live in one reserved, never-moving arena and
// are named by 32-bit handles.  A node's data area may move whenever the
// series grows, so code re-reads SER_DATA after anything that can allocate.
// New series stay alive by being pushed on the save stack (save_series /
// SaveMark) until a reachable value refers to them; GcBlock defers
// collection while native code holds raw data pointers across allocations.
//
// How the arena, the pools and the collector work is the memory manager's
// own (memory.h, read only inside the core).  The node records below are
// here only so that the accessors can be inline; code above the core goes
// through the accessors and routines, never the records (the layer check
// refuses SER(, CTX( and the record names there).
#pragma once
#include "value.h"

// ---- node records (read through the accessors below) ------------------------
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
// What a series' node takes besides its data area, for code that bounds
// the memory of the series it makes.
constexpr uint32_t SERIES_NODE_BYTES = sizeof(SeriesNode);

struct ContextNode {
  uint32_t flags;       // bit 0 busy (a call of this function is running)
  CtxH parent;
  SerH keys;
  SerH values;
};
static_assert(sizeof(ContextNode) == 16, "context node is 16 bytes");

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

// ---- series accessors ---------------------------------------------------------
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
// Units the data area holds (the terminator's unit included).
inline uint32_t SER_ROOM(SerH h) { return SER(h)->allocated / SER(h)->width; }
// Bytes of the data area.
inline uint32_t SER_ROOM_BYTES(SerH h) { return SER(h)->allocated; }
// Whether the data belongs to someone else (make_external_series).
inline bool series_is_external(SerH h) { return SER(h)->external & 1; }

// Sets the length of a series of bytes or units after its data was written
// in place (within SER_ROOM); the caller terminates it when it needs to.
// Blocks change through append_value, insert_series and blk_write instead.
inline void set_series_tail(SerH h, uint32_t units) {
  ASSERT((uint64_t)units * SER(h)->width <= SER(h)->allocated, "series length within its data area");
  SER(h)->tail = units;
}

// The change stamp.  Every write of a block's cells, its length or a cell's
// binding goes through block_changed (blk_write for one cell), so anything
// kept beside a block about its contents can tell it is stale by comparing
// stamps.  A new series goes on from the last stamp its node had, so a
// stamp kept about a block never matches a later block in the same node.
// Checked builds remember, at each evaluation of a block, its stamp and a
// hash of its cells, and stop with fatal 412 when a later evaluation finds
// the cells changed under the same stamp: a write that bypassed this.
//
// A type note of a compiled call holds the type note epoch rather than
// stamps: a series a note was taken against (a spec, a type block) carries
// SF_NOTED, and its change or release moves the epoch on, which makes every
// note stale at once.  A note is then checked by one compare.
enum : uint8_t { SF_NOTED = 0x80 };
extern uint32_t type_note_epoch;
inline void block_changed(SerH h) {
  SeriesNode* s = SER(h);
  s->stamp++;
  if (__builtin_expect(s->flags & SF_NOTED, 0)) type_note_epoch++;
}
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

// ---- series ---------------------------------------------------------------
// Sizes are computed in 64 bits; a request past the cap raises no-memory (316).
SerH make_series(uint32_t units, uint8_t width, bool power_of_two = false);
void free_series(SerH s);
void expand_series(SerH s, uint32_t index, uint32_t count);  // gap is zero-filled for cell series
void reserve_series(SerH s, uint32_t count);   // room for count more units and the terminator
// Reading into a series: room for count more units after the tail (and
// the terminator), answering where they go; then advance_tail counts in
// the units written there and terminates the series.
uint8_t* reserve_at_tail(SerH s, uint32_t count);
void advance_tail(SerH s, uint32_t count);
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
// A copy of a context: its values copied deep, its keys shared unless
// copy_keys (a function's arguments, an error made from its template).
CtxH copy_context(CtxH c, bool copy_keys);
bool copy_value_series(Cell* target, const Cell* source);

// ---- root cells -----------------------------------------------------------
// Cells the collector always reaches (they live as long as the process),
// each named in roots.def and found by that name: at the same position in
// every run, so a routine needs no pointer of its own set at first use.
enum RootName : uint32_t {
#define ROOT(name, what) name,
#include "kernel/roots.def"
#undef ROOT
  RC_COUNT
};
extern Cell* root_cells;   // the root series' cells; its data never moves
inline Cell* root_cell(RootName n) { return root_cells + n; }
// Whether the cell's owner has filled it yet (false before memory starts).
inline bool root_filled(RootName n) { return root_cells && root_cells[n].type != T_UNSET; }
Cell* pin_block_in_root(RootName n, SerH blk);
Cell* pin_string_in_root(RootName n, SerH str);

// A root cell a subsystem keeps a value in, named by the subsystem's record
// (ports/subsystem.h) instead of roots.def.  The edition's registration
// places it (place_root_slot) after the named cells, in table order, before
// memory starts, so every run of an edition, and a process restoring its
// booted-heap image, finds it at the same position.  Records sharing code
// list the same slot; it is placed once.  Until placed it reads the unset
// cell RC_ABSENT, as it would in an edition without the subsystem.
struct RootSlot {
  const char* what;
  uint32_t position = RC_ABSENT;
};
void place_root_slot(RootSlot& r);
inline Cell* root_cell(const RootSlot& r) { return root_cells + r.position; }
inline bool root_filled(const RootSlot& r) {
  return root_cells && r.position != RC_ABSENT && root_cells[r.position].type != T_UNSET;
}
Cell* pin_block_in_root(const RootSlot& r, SerH blk);
// One more cell, past the named ones, for what is made at run time only
// (an FFI library's callbacks, tests); nothing boot makes may use them.
Cell* alloc_root_cell();
Cell* pin_block_in_root(SerH blk);

// Shared constants and result cells.  A routine may answer a result cell;
// its caller copies it at once.  The hot ones are kept as pointers of their
// own (one load where root_cell costs two), set with root_cells itself
// (attach_root_cells) so they never point anywhere else.
extern Cell* UNSET_CELL;
extern Cell* NONE_CELL;
extern Cell* TRUE_CELL;
extern Cell* FALSE_CELL;
extern Cell* RESULT_CELL;    // shared result; callers copy it at once
extern Cell* RESULT2_CELL;
extern Cell* INTEGER_CELL;
extern Cell* CHAR_CELL;
extern Cell* STRING_CELL;
extern Cell* LAST_RESULT_CELL;   // the prompt's last result, kept alive

inline Cell* result_int(int32_t i) { set_integer(INTEGER_CELL, i); return INTEGER_CELL; }
inline Cell* result_logic(bool b) { return b ? TRUE_CELL : FALSE_CELL; }

// The list of open ports (a block of port values in a root cell the port
// layer fills); unset until ports start.  The collector keeps the list but
// closes ports that nothing else reaches.
#define OPEN_PORTS_CELL (root_cell(RC_OPEN_PORTS))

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

// ---- blocking the collector for a scope -------------------------------------------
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
