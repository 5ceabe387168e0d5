// The evaluator's inline pieces that its files share (eval.cpp,
// eval_path.cpp): the data stack's frames and the copy into the result
// cell.  Kernel only: natives reach the data stack through the routines in
// eval.h.
#pragma once
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kernel/checks.h"
#include "kernel/error.h"
#include "kernel/memory.h"

// The data stack's node, reached without the arena base (nodes never move),
// for the pushes and pops of every call, and its room in cells.
extern SeriesNode* data_stack_node;
extern uint32_t data_stack_cap;

inline void drop_data_frames(uint32_t depth) {
  SeriesNode* s = data_stack_node;
  ASSERT(depth <= s->tail, "argument frames are dropped in the order they were pushed");
  if (s->tail > depth) {
    s->tail = depth;
    set_end((Cell*)s->data + depth);
  }
}

// n none cells, one 16-byte store each (two 8-byte words elsewhere; the
// header word holds only the datatype).  Frames are small: a plain loop,
// since the compiler's own vector prologue cost more than it saved.
[[gnu::always_inline]] inline void fill_none(Cell* c, uint32_t n) {
#if defined(__SSE2__)
  // Frames of up to eight cells (nearly all) are stored straight through,
  // one store a cell, with no loop compare and branch between them.
  const __m128i none = _mm_set_epi64x(0, T_NONE);
#define STORE_NONE(k) _mm_storeu_si128((__m128i*)(void*)(c + (k)), none)
  switch (n) {
    case 8: STORE_NONE(7); [[fallthrough]];
    case 7: STORE_NONE(6); [[fallthrough]];
    case 6: STORE_NONE(5); [[fallthrough]];
    case 5: STORE_NONE(4); [[fallthrough]];
    case 4: STORE_NONE(3); [[fallthrough]];
    case 3: STORE_NONE(2); [[fallthrough]];
    case 2: STORE_NONE(1); [[fallthrough]];
    case 1: STORE_NONE(0); [[fallthrough]];
    case 0: return;
    default:
      for (uint32_t i = 0; i < n; i++) STORE_NONE(i);
  }
#undef STORE_NONE
#else
  uint64_t* w = (uint64_t*)(void*)c;
  for (uint32_t i = 0; i < 2 * n; i += 2) {
    w[i] = T_NONE;
    w[i + 1] = 0;
  }
#endif
}

// n cells on top of the data stack (its data never moves); none unless the
// caller fills every one itself before anything can run the collector.
[[gnu::always_inline]] inline Cell* push_frame(uint32_t n, bool fill = true) {
  SeriesNode* s = data_stack_node;
  uint32_t d = s->tail;
  if (d + n >= data_stack_cap) raise_error(ERR_STACK_OVERFLOW);
  ASSERT(s->allocated == (data_stack_cap + 1) * sizeof(Cell), "the data stack never moves or grows");
  Cell* c = (Cell*)s->data + d;
  if (fill) fill_none(c, n);
  set_end(c + n);
  s->tail = d + n;
  return c;
}

struct DataMark {
  uint32_t depth;
  DataMark() : depth(data_stack_node->tail) {}
  ~DataMark() { drop_data_frames(depth); }
};

// One cell copied as two whole words (the header's bytes not split apart).
inline void copy_cell_words(Cell* to, const Cell* from) {
  uint64_t w[2];
  memcpy(w, from, sizeof w);
  memcpy((void*)to, w, sizeof w);
}

// Copied as two words (r may be the result cell itself): a copy through a
// Cell temporary was split into its header bytes and reassembled.
inline Cell* set_result(const Cell* r) {
  uint64_t w[2];
  memcpy(w, r, sizeof w);
  Cell* out = RESULT_CELL;
  memcpy(out, w, sizeof w);
  return out;
}
