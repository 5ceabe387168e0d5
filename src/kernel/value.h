// Value cells: every value the interpreter handles is one 16-byte Cell.
//
// Layout (fixed; the collector, the evaluator and every handler read it):
//   byte 0   datatype number 0-53 (datatypes.def)
//   byte 1   flags: bit 0 word unbound, bit 2 unchanged (object fields),
//            bits 4-6 event modifiers
//   byte 2   line flags: bit 0 new-line marker, bit 1 protected (context keys)
//   byte 3   spare (always zero; copied with the cell)
//   words 1-3  payload, meaning chosen by the datatype (see datatypes.def's
//            families and the comments on the accessors below).
//
// Series and contexts are named by 32-bit handles into a never-moving node
// arena (memory.h), so a cell stays 16 bytes on 64-bit Linux.  Doubles
// (decimal, money) are stored in words 1 and 2 and read with memcpy, never
// through a cast, so the compiler cannot assume alignment or aliasing.
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstring>

#include "checks.h"
#include "platform/event_modifiers.h"

typedef uint32_t SerH;   // series node handle; 0 = no series
typedef uint32_t CtxH;   // context node handle; 0 = no context
typedef uint32_t Sym;    // symbol number; 0 = no symbol

// Both lists run without gaps (typerow.cpp checks), so the count
// follows the last entry.
enum Datatype : uint8_t {
#define DT(n, N, ...) T_##N = n,
#include "datatypes.def"
#undef DT
  T_MAX
};

enum Action : int {
#define ACT(n, N, w) A_##N = n,
#include "actions.def"
#undef ACT
  A_MAX
};

struct Cell {
  uint8_t type;
  uint8_t flags;
  uint8_t lflags;
  uint8_t spare;
  uint32_t w1, w2, w3;
};
static_assert(sizeof(Cell) == 16, "a value cell is 16 bytes");
static_assert(offsetof(Cell, w1) == 4 && offsetof(Cell, w2) == 8 && offsetof(Cell, w3) == 12,
              "payload words follow the header word");

// flags
// (an event keeps its modifiers in the high half: EVM_BITS)
enum : uint8_t { CF_UNBOUND = 1, CF_UNCHANGED = 4 };
// line flags
enum : uint8_t { LF_NEWLINE = 1, LF_PROTECTED = 2 };

// ---- typesets ------------------------------------------------------------
// A typeset is a range of datatype numbers, listed in datatypes.def.
struct TypesetRange { uint8_t lo, hi; };
constexpr TypesetRange typeset_range(int t) {
  switch (t) {
#define DT(...)
#define TYPESET(N, lo, hi) case T_##N: return {T_##lo, T_##hi};
#include "datatypes.def"
#undef TYPESET
#undef DT
    default: return {0, 0};
  }
}
constexpr bool in_typeset(int t, int typeset) {
  return t >= typeset_range(typeset).lo && t <= typeset_range(typeset).hi;
}
inline bool is_typeset(int t) { return typeset_range(t).hi != 0; }

inline bool is_word_kind(int t) { return in_typeset(t, T_ANY_WORD); }
inline bool is_function_kind(int t) { return in_typeset(t, T_ANY_FUNCTION); }
inline bool is_any_string(int t) { return in_typeset(t, T_ANY_STRING); }
inline bool is_any_block(int t) { return in_typeset(t, T_ANY_BLOCK); }
inline bool is_series_type(int t) { return in_typeset(t, T_SERIES); }
inline bool is_path_kind(int t) { return t >= T_PATH && t <= T_LIT_PATH; }
// Block kinds whose series holds cells and that binding and copying recurse into.
inline bool is_plain_block(int t) { return t >= T_BLOCK && t <= T_LIT_PATH; }
// Datatypes whose payload word 1 is a byte series (bitset and the strings).
inline bool is_byte_series_type(int t) { return t >= T_BITSET && t <= T_TAG; }

// ---- cell construction -----------------------------------------------------
inline void set_cell(Cell* c, uint8_t t, uint32_t a = 0, uint32_t b = 0, uint32_t d = 0) {
  c->type = t; c->flags = 0; c->lflags = 0; c->spare = 0;
  c->w1 = a; c->w2 = b; c->w3 = d;
}
inline void set_end(Cell* c) { set_cell(c, T_END); }
inline void set_unset(Cell* c) { set_cell(c, T_UNSET); }
inline void set_none(Cell* c) { set_cell(c, T_NONE); }
inline void set_logic(Cell* c, bool b) { set_cell(c, T_LOGIC, b ? 1 : 0); }
inline void set_integer(Cell* c, int32_t i) { set_cell(c, T_INTEGER, (uint32_t)i); }
inline void set_char(Cell* c, uint8_t ch) { set_cell(c, T_CHAR, ch); }
inline void set_pair(Cell* c, int32_t x, int32_t y) { set_cell(c, T_PAIR, (uint32_t)x, (uint32_t)y); }
inline void set_series(Cell* c, uint8_t t, SerH s, uint32_t index = 0) { set_cell(c, t, s, index); }

inline double get_double(const Cell* c) { double d; uint64_t u = (uint64_t)c->w1 | ((uint64_t)c->w2 << 32); memcpy(&d, &u, 8); return d; }
inline void put_double(Cell* c, double d) { uint64_t u; memcpy(&u, &d, 8); c->w1 = (uint32_t)u; c->w2 = (uint32_t)(u >> 32); }
inline void set_decimal(Cell* c, double d) { set_cell(c, T_DECIMAL); put_double(c, d); }

// ---- payload accessors -----------------------------------------------------
inline int32_t VAL_INT(const Cell* c) { return (int32_t)c->w1; }
inline bool VAL_LOGIC(const Cell* c) { return c->w1 != 0; }
inline uint8_t VAL_CHAR(const Cell* c) { return (uint8_t)c->w1; }
inline int32_t VAL_PAIR_X(const Cell* c) { return (int32_t)c->w1; }
inline int32_t VAL_PAIR_Y(const Cell* c) { return (int32_t)c->w2; }
// series kinds: w1 series, w2 index (0-based), w3 extra (hash index, list
// links, image info)
inline SerH VAL_SERIES(const Cell* c) { return c->w1; }
inline uint32_t VAL_INDEX(const Cell* c) { return c->w2; }
// words: w1 symbol, w2 slot, w3 bound context (keys: canonical symbol)
inline Sym VAL_SYM(const Cell* c) { return c->w1; }
inline uint32_t VAL_WORD_INDEX(const Cell* c) { return c->w2; }
inline CtxH VAL_WORD_CTX(const Cell* c) { return c->w3; }
inline bool word_is_bound(const Cell* c) { return !(c->flags & CF_UNBOUND); }
// functions: w1 spec block series, w2 argument context, w3 routine/action/body
inline SerH VAL_FUNC_SPEC(const Cell* c) { return c->w1; }
inline CtxH VAL_FUNC_ARGS(const Cell* c) { return c->w2; }
// object, port, error: w1 context
inline CtxH VAL_CTX(const Cell* c) { return c->w1; }

// ---- writing payloads in place -------------------------------------------
// A series value moved to another position or series, the type and flags
// kept.
inline void set_val_index(Cell* c, uint32_t index) { c->w2 = index; }
inline void set_val_series(Cell* c, SerH s) { c->w1 = s; }
// list: w2 the current node (0 the tail), w3 the links series
inline uint32_t VAL_LIST_NODE(const Cell* c) { return c->w2; }
inline SerH VAL_LIST_LINKS(const Cell* c) { return c->w3; }
// An object or port value naming another context.
inline void set_val_ctx(Cell* c, CtxH ctx) { c->w1 = ctx; }
// A word bound to slot index of ctx, or unbound (its spelling kept).
inline void bind_word_cell(Cell* c, CtxH ctx, uint32_t index) {
  c->flags &= (uint8_t)~CF_UNBOUND;
  c->w2 = index;
  c->w3 = ctx;
}
inline void unbind_word_cell(Cell* c) {
  c->flags |= CF_UNBOUND;
  c->w3 = 0;
}
// A context's key cell: its canonical symbol.
inline Sym VAL_KEY_CANON(const Cell* key) { return key->w3; }
// datatype: w1 the datatype number
inline int VAL_TYPE_KIND(const Cell* c) { return (int)c->w1; }
// integer and logic, as the bits they hold
inline uint32_t VAL_BITS(const Cell* c) { return c->w1; }
// An integer's bits rewritten with its spare word (w2) kept: a port's flag
// cell lends that word to the collector.
inline void set_integer_bits(Cell* c, uint32_t bits) { c->w1 = bits; }
inline uint32_t* integer_spare_word(Cell* c) { return &c->w2; }

// ---- values of the upper layers' datatypes -------------------------------
// struct: w1 spec block, w2 values block, w3 data binary
inline SerH VAL_STRUCT_SPEC(const Cell* c) { return c->w1; }
inline SerH VAL_STRUCT_VALUES(const Cell* c) { return c->w2; }
inline SerH VAL_STRUCT_DATA(const Cell* c) { return c->w3; }
// library and routine: w2 their record series, w3 the serial of the library
// they came from (0 once it is freed)
inline SerH VAL_LIB_RECORD(const Cell* c) { return c->w2; }
inline uint32_t VAL_LIB_SERIAL(const Cell* c) { return c->w3; }
inline void set_lib_serial(Cell* c, uint32_t serial) { c->w3 = serial; }
// event: w1 its kind (bits 0-7), character (8-15), special key (16-23) and
// window index (24-31); w2 the offset, x and y as signed 16-bit halves; w3
// the time in milliseconds; the modifiers in the flags byte
enum EventKind : uint8_t {
#define EVENT_KIND(name, word) name,
#include "events.def"
#undef EVENT_KIND
  EVENT_KIND_COUNT
};
inline void set_event(Cell* e, int kind, int chr, int key, int window, int x, int y, int modifiers,
                      uint32_t time) {
  set_cell(e, T_EVENT,
           (uint32_t)(kind & 0xFF) | (uint32_t)(chr & 0xFF) << 8 | (uint32_t)(key & 0xFF) << 16 |
               (uint32_t)(window & 0xFF) << 24,
           (uint32_t)(x & 0xFFFF) | (uint32_t)(y & 0xFFFF) << 16, time);
  e->flags = (uint8_t)(modifiers & EVM_BITS);
}
inline int VAL_EVENT_TYPE(const Cell* e) { return (int)(e->w1 & 0xFF); }
inline int VAL_EVENT_CHAR(const Cell* e) { return (int)((e->w1 >> 8) & 0xFF); }
inline int VAL_EVENT_KEY(const Cell* e) { return (int)((e->w1 >> 16) & 0xFF); }
inline int VAL_EVENT_WINDOW(const Cell* e) { return (int)(e->w1 >> 24); }
inline bool event_has(const Cell* e, EventModifier m) { return e->flags & m; }
inline int VAL_EVENT_X(const Cell* e) { return (int16_t)(e->w2 & 0xFFFF); }
inline int VAL_EVENT_Y(const Cell* e) { return (int16_t)(e->w2 >> 16); }
inline uint32_t VAL_EVENT_TIME(const Cell* e) { return e->w3; }
inline void set_event_offset(Cell* e, int x, int y) {
  e->w2 = (uint32_t)(x & 0xFFFF) | (uint32_t)(y & 0xFFFF) << 16;
}
// image: w3 the ImageInfo series (types/image.h)
inline SerH VAL_IMAGE_INFO(const Cell* c) { return c->w3; }
// A none cell that carries three words a routine keeps for itself (a cache
// in a block no script reads by value); word is 1, 2 or 3.
inline void set_none_carrying(Cell* c, uint32_t a, uint32_t b, uint32_t d) {
  set_cell(c, T_NONE, a, b, d);
}
inline uint32_t carried_word(const Cell* c, int word) { return word == 1 ? c->w1 : word == 2 ? c->w2 : c->w3; }

// Truth: none and false are false; everything else (unset included) is true.
inline bool is_true(const Cell* c) { return !(c->type == T_NONE || (c->type == T_LOGIC && c->w1 == 0)); }

// Whether the refinement in a routine's frame slot was given: a true value
// there.  The evaluator leaves none in a refinement not given and true in
// one given; frames built in C++ (the port layer's) leave unset in the slots
// they do not fill, and that too means not given.  Slots are named by the
// generated ARG_<routine> enums (boot_args.h).
inline bool ref_on(const Cell* frame, int slot) {
  return is_true(frame + slot) && frame[slot].type != T_UNSET;
}

extern const char* const datatype_names[T_MAX];   // "end", "unset", ... (no "!")
extern const char* const action_names[A_MAX];     // index by action number; [0] = ""

