// Natives that switch interpreter services: recycle (the collector), stats
// (the memory manager's and the evaluator's counts), trace (evaluation and
// function-call tracing), now (the clock) and free (external libraries and
// kept structs).
#include "boot_args.h"
#include "natives/system.h"

#include "kernel/core.h"

namespace {

// The value cell of a global word, or null when the word was never defined.
Cell* global_value_named(const char* name) {
  return get_global_value(canonical_word(name));
}

// A field of an object value, or null.
Cell* object_field(const Cell* obj, const char* name) {
  if (!obj || (obj->type != T_OBJECT && obj->type != T_PORT)) return nullptr;
  return context_field(VAL_CTX(obj), name);
}

}  // namespace

// recycle /off /on /torture
Cell* N_recycle(Cell* args, Pos*) {
  recycle(ref_on(args, ARG_recycle::off)       ? COLLECTOR_OFF
          : ref_on(args, ARG_recycle::torture) ? COLLECTOR_TORTURE
          : ref_on(args, ARG_recycle::on)      ? COLLECTOR_ON
                                               : COLLECTOR_KEEP);
  return UNSET_CELL;
}

// stats: "System statistics.  Default is to return total memory used."
Cell* N_stats(Cell* args, Pos*) {
  bool clear = is_true(&args[ARG_stats::clear]);
  if (is_true(&args[ARG_stats::pools])) return memory_stats(STATS_POOLS, clear);
  if (is_true(&args[ARG_stats::types])) return memory_stats(STATS_TYPES, clear);
  if (is_true(&args[ARG_stats::series])) return memory_stats(STATS_SERIES, clear);
  if (is_true(&args[ARG_stats::frames])) return memory_stats(STATS_FRAMES, clear);
  if (is_true(&args[ARG_stats::recycle])) return memory_stats(STATS_RECYCLE, clear);
  if (is_true(&args[ARG_stats::evals])) return memory_stats(STATS_EVALS, clear);
  return memory_stats(STATS_TOTAL, clear);
}

// trace mode /net /function
Cell* N_trace(Cell* args, Pos*) {
  bool mode = VAL_LOGIC(&args[ARG_trace::mode]);
  if (ref_on(args, ARG_trace::net)) {
    if (Cell* w = global_value_named("net-watch")) set_logic(w, mode);
    return UNSET_CELL;
  }
  if (ref_on(args, ARG_trace::function)) {
    set_trace_functions(mode);
    return UNSET_CELL;
  }
  set_trace_steps(mode);
  if (Cell* t = object_field(object_field(global_value_named("system"), "options"), "trace"))
    set_logic(t, mode);
  return UNSET_CELL;
}

// now /year /month /day /time /zone /date /weekday /yearday /precise
Cell* N_now(Cell* args, Pos*) {
  int field = -1;
  // The field refinements are the slots before /precise, in this order.
  for (int i = ARG_now::year; i < ARG_now::precise; i++) {
    if (!ref_on(args, i)) continue;
    if (field >= 0) raise_error(ERR_TOO_MANY_REFINES);
    field = i;
  }
  Cell* d = RESULT_CELL;
  now_date(d, ref_on(args, ARG_now::precise));
  uint32_t w = VAL_DATE(d);
  switch (field) {
    case ARG_now::year: return result_int(date_year(w));
    case ARG_now::month: return result_int(date_month(w));
    case ARG_now::day: return result_int(date_day(w));
    case ARG_now::time:
      if (!date_has_time(d)) return NONE_CELL;
      set_time(d, VAL_DATE_TIME(d), VAL_DATE_NANO(d));
      return d;
    case ARG_now::zone: set_time(d, date_zone(w) * 1800, 0); return d;
    case ARG_now::date: set_date(d, pack_date(date_year(w), date_month(w), date_day(w), 0)); return d;
    case ARG_now::weekday: return result_int(date_weekday(w));
    case ARG_now::yearday: return result_int(date_day_of_year(w));
    default: return d;
  }
}

// The external-library component supplies these; an edition built without
// it (the packagers) answers that the feature is not there.
void free_library_value(Cell* library) {
  if (!hooks.free_library_value) raise_error(ERR_FEATURE_NA);
  hooks.free_library_value(library);
}
void release_kept_struct(Cell* st) {
  if (!hooks.release_kept_struct) raise_error(ERR_FEATURE_NA);
  hooks.release_kept_struct(st);
}

// free value [library! struct!]
Cell* N_free(Cell* args, Pos*) {
  if (args[ARG_free::value].type == T_LIBRARY) free_library_value(&args[ARG_free::value]);
  else release_kept_struct(&args[ARG_free::value]);
  return UNSET_CELL;
}
