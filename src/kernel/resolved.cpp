// Making, marking and dropping the resolved forms of code blocks (see
// resolved.h); the evaluator reads them.  Forms live in the C heap, outside
// the series memory, since they are caches that the collector never needs
// to see: a form is dropped with its block, and a refused allocation only
// means the block runs without one.
#include "resolved.h"

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#if TOVRA_RESOLVED_FORM

uintptr_t* resolved_slots = nullptr;
uint32_t resolved_slot_count = 0;
bool resolved_forms_on = true;
static uint32_t highest_slot = 0;   // no entry above it was ever written

void set_resolved_forms(bool on) {
  if (!on && resolved_slots)
    for (uint32_t h = 0; h <= highest_slot; h++) drop_resolved_form(h);
  resolved_forms_on = on;
}

// The table covers every handle a node can have, reserved once and not
// committed: only the pages of entries written are touched, so it costs
// no more memory than the blocks that were run twice.  A reservation the
// address-space limit refuses leaves forms off.
static bool cover_handle(SerH h) {
  if (h > highest_slot) highest_slot = h;
  if (resolved_slots) return h < resolved_slot_count;
  static bool refused = false;
  if (refused) return false;
  // Handles are offsets of 8 bytes into a node arena of at most 16 GiB.
  const size_t count = size_t(1) << 31;
  void* table = mmap(nullptr, count * sizeof(uintptr_t), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (table == MAP_FAILED) {
    refused = true;
    return false;
  }
  resolved_slots = (uintptr_t*)table;
  resolved_slot_count = (uint32_t)count;
  return h < resolved_slot_count;
}

// What the block loop should try first at a cell.  A word is classed by
// what it holds now; that may change without the block changing, so it
// only chooses the order of two paths that give the same result.
static uint8_t classify(const Cell* c) {
  uint8_t t = c->type;
  if (t == T_SET_WORD || t == T_GET_WORD) return RS_FETCH;
  if (t == T_WORD) {
    if (c->flags & CF_UNBOUND) return RS_STEP;
    uint8_t vt = CTX_VALUE(VAL_WORD_CTX(c), VAL_WORD_INDEX(c))->type;
    if (is_function_kind(vt) || vt == T_OP || vt == T_ROUTINE) return RS_CALL;
    return RS_FETCH;
  }
  if (t < T_NONE || t >= T_MAX || t == T_PAREN || is_path_kind(t)) return RS_STEP;
  return RS_FETCH;
}

static const ResolvedForm* make_form(SerH blk) {
  const SeriesNode* s = SER(blk);
  uint32_t n = s->tail;
  ResolvedForm* f = (ResolvedForm*)malloc(sizeof(ResolvedForm) + n);
  if (!f) return nullptr;
#if defined(__SANITIZE_ADDRESS__)
  // Held only from the table, a mapping the leak checker does not read.
  __lsan_ignore_object(f);
#endif
  f->stamp = s->stamp;
  f->length = n;
  const Cell* cells = (const Cell*)s->data;
  for (uint32_t i = 0; i < n; i++) f->at[i] = classify(cells + i);
  resolved_slots[blk] = (uintptr_t)f;
  return f;
}

const ResolvedForm* note_block_run(SerH blk) {
  if (!resolved_forms_on || !cover_handle(blk)) return nullptr;
  uint32_t stamp = SER(blk)->stamp;
  uintptr_t mark = (uintptr_t)stamp << 1 | 1;
  uintptr_t e = resolved_slots[blk];
  if (e == mark) return make_form(blk);
  drop_resolved_form(blk);   // a stale form, or a mark of another stamp
  resolved_slots[blk] = mark;
  return nullptr;
}

#endif
