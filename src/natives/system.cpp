// Natives that switch interpreter services: recycle (the collector), trace
// (evaluation and function-call tracing), now (the clock) and free
// (external libraries and kept structs).
#include "natives/system.h"

#include "kernel/eval.h"
#include "types/date.h"

namespace {

inline bool refinement(const Cell* c) { return is_true(c); }

// The value cell of a global word, or null when the word was never defined.
Cell* global_value_named(const char* name) {
  return get_global_value(canonical_of(intern_word(name)));
}

// A field of an object value, or null.
Cell* object_field(const Cell* obj, const char* name) {
  if (!obj || (obj->type != T_OBJECT && obj->type != T_PORT)) return nullptr;
  int i = find_canon_index(VAL_CTX(obj), canonical_of(intern_word(name)));
  return i < 0 ? nullptr : CTX_VALUE(VAL_CTX(obj), (uint32_t)i);
}

}  // namespace

// recycle /off /on /torture
Cell* N_recycle(Cell* args, Pos*) {
  // A torture run asked for from the environment stays one: a script's
  // recycle must not quietly end the collector stress the tests rely on.
  int64_t budget = gc_torture_from_env() ? 0 : BALLAST_DEFAULT;
  gc.ballast_max = budget;
  gc.ballast = gc.budget = budget;
  if (refinement(&args[0])) {
    gc.enabled = false;
    return UNSET_CELL;
  }
  if (refinement(&args[1])) gc.enabled = true;
  if (refinement(&args[2])) {
    gc.ballast_max = 0;
    gc.ballast = gc.budget = 0;
    gc.enabled = true;
  }
  collect_garbage();
  return UNSET_CELL;
}

// trace mode /net /function
Cell* N_trace(Cell* args, Pos*) {
  bool mode = VAL_LOGIC(&args[0]);
  if (refinement(&args[1])) {
    if (Cell* w = global_value_named("net-watch")) set_logic(w, mode);
    return UNSET_CELL;
  }
  if (refinement(&args[2])) {
    ev.trace_functions = mode;
    return UNSET_CELL;
  }
  ev.trace = mode;
  if (Cell* t = object_field(object_field(global_value_named("system"), "options"), "trace"))
    set_logic(t, mode);
  return UNSET_CELL;
}

// now /year /month /day /time /zone /date /weekday /yearday /precise
Cell* N_now(Cell* args, Pos*) {
  int field = -1;
  for (int i = 0; i < 8; i++) {
    if (!refinement(&args[i])) continue;
    if (field >= 0) raise_error(ERR_TOO_MANY_REFINES);
    field = i;
  }
  Cell* d = RESULT_CELL;
  now_date(d, refinement(&args[8]));
  uint32_t w = VAL_DATE(d);
  switch (field) {
    case 0: return result_int(date_year(w));
    case 1: return result_int(date_month(w));
    case 2: return result_int(date_day(w));
    case 3:
      if (!date_has_time(d)) return NONE_CELL;
      set_time(d, VAL_DATE_TIME(d), VAL_DATE_NANO(d));
      return d;
    case 4: set_time(d, date_zone(w) * 1800, 0); return d;
    case 5: set_date(d, pack_date(date_year(w), date_month(w), date_day(w), 0)); return d;
    case 6: return result_int(date_weekday(w));
    case 7: return result_int(date_day_of_year(w));
    default: return d;
  }
}

// The external-library component defines these; an edition built without it
// (the packagers) answers that the feature is not there.
__attribute__((weak)) void free_library_value(Cell*) { raise_error(ERR_FEATURE_NA); }
__attribute__((weak)) void release_kept_struct(Cell*) { raise_error(ERR_FEATURE_NA); }

// free value [library! struct!]
Cell* N_free(Cell* args, Pos*) {
  if (args[0].type == T_LIBRARY) free_library_value(&args[0]);
  else release_kept_struct(&args[0]);
  return UNSET_CELL;
}
