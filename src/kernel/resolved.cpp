// Making, marking and dropping the resolved forms of code blocks (see
// resolved.h); the evaluator reads them.  Forms live in the C heap, outside
// the series memory, since they are caches that the collector never needs
// to see: a form is dropped with its block, and a refused allocation only
// means the block runs without one.
#include "resolved.h"

#include <cstring>

#if TOVRA_RESOLVED_FORM

uintptr_t* resolved_slots = nullptr;
uint32_t resolved_slot_count = 0;
bool resolved_forms_on = true;

void set_resolved_forms(bool on) {
  if (!on)
    for (uint32_t h = 0; h < resolved_slot_count; h++) drop_resolved_form(h);
  resolved_forms_on = on;
}

static bool cover_handle(SerH h) {
  if (h < resolved_slot_count) return true;
  uint64_t want = resolved_slot_count ? (uint64_t)resolved_slot_count * 2 : 4096;
  while (want <= h) want *= 2;
  if (want > UINT32_MAX) want = UINT32_MAX;
  if (want <= h) return false;
  void* grown = realloc(resolved_slots, (size_t)want * sizeof(uintptr_t));
  if (!grown) return false;
  resolved_slots = (uintptr_t*)grown;
  memset(resolved_slots + resolved_slot_count, 0, (size_t)(want - resolved_slot_count) * sizeof(uintptr_t));
  resolved_slot_count = (uint32_t)want;
  return true;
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
