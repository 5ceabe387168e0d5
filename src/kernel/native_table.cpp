// The native routine table: the routines natives call, by the index a
// native value keeps in payload word 3, and making natives from their specs.
#include "native_table.h"
#include "kernel/heap_image.h"
#include "context.h"
#include "error.h"
#include "fatal.h"

#include <cstring>

#include "kernel/scan.h"

std::vector<NativeFn> native_routines(1, nullptr);  // 0: no routine
RoutineRows routine_rows;

// Where the next native made at boot is expected in the table: boot makes
// them in the order they were registered, so the search is one compare.
static uint32_t next_native = 1;

void reset_native_routines() {
  native_routines.assign(1, nullptr);
  if (routine_rows.reset) routine_rows.reset();
  next_native = 1;
}

uint32_t register_native_routine(NativeFn fn) {
  native_routines.push_back(fn);
  if (routine_rows.add) routine_rows.add(fn);
  return (uint32_t)(native_routines.size() - 1);
}

uint32_t native_routine_count() { return (uint32_t)native_routines.size(); }

// The registered index of a routine (a component an edition skips leaves
// its routines unused, so the expected place may be further on).
static uint32_t native_index(NativeFn fn) {
  uint32_t n = (uint32_t)native_routines.size();
  if (next_native < n && native_routines[next_native] == fn) return next_native++;
  for (uint32_t i = 1; i < n; i++)
    if (native_routines[i] == fn) {
      next_native = i + 1;
      return i;
    }
  return register_native_routine(fn);
}

// kind native, or action for a type test (no routine: action number 0).
static void make_native_kind(Cell* out, SerH spec, NativeFn routine, uint8_t kind) {
  SaveMark mark;
  save_series(spec);
  CtxH ctx = make_args_context(0, spec);
  uint32_t w3 = routine ? native_index(routine) : 0;
  set_cell(out, kind, spec, ctx, w3);
}

void make_native(Cell* out, SerH spec, NativeFn routine) { make_native_kind(out, spec, routine, T_NATIVE); }

void define_native(const char* spec_text, NativeFn routine, uint8_t kind) {
  SerH blk = 0;
  {
    CatchScope scope;
    try {
      blk = scan_source((const uint8_t*)spec_text, strlen(spec_text));
    } catch (RaiseSignal&) {
      scope.restore();
      fatal_error(FATAL_BAD_NATIVE_SPEC);
    }
  }
  if (!blk || SER_TAIL(blk) == 0 || BLK_HEAD(blk)->type != T_WORD) fatal_error(FATAL_BAD_NATIVE_SPEC);
  SaveMark mark;
  save_series(blk);
  Cell name = *BLK_HEAD(blk);
  bind_global_word(&name);
  if (CTX_VALUE(global_context, VAL_WORD_INDEX(&name))->type == T_NATIVE) fatal_error(FATAL_NATIVE_TWICE);
  SerH spec = copy_block_part(blk, 1, SER_TAIL(blk) - 1, false);
  Cell v;
  make_native_kind(&v, spec, routine, kind);
  *CTX_VALUE(global_context, VAL_WORD_INDEX(&name)) = v;
}

// Where boot's natives got to, for the booted-heap image.
static const ImageSlot native_table_slots[] = {
    IMAGE_SLOT(next_native, IMAGE_BYTES),
};
static ImageSlotsRegistration native_table_image_slots(native_table_slots);
