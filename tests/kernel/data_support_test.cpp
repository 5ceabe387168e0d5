// Start-up for the kernel data tests, and stand-ins for the evaluator, error
// and print modules.  The stand-ins are weak: wherever the real module is
// linked it takes over, and these only keep the data layer testable alone.
#include "data_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The real evaluator and error module, when linked, need their cells and an
// error catalogue; without them the weak stand-ins below answer instead.
#pragma weak init_evaluator
#pragma weak init_errors_from
#pragma weak init_print_buffers

static Cell object_of_names(const std::vector<std::string>& names) {
  SerH blk = make_block(nullptr, (uint32_t)names.size());
  save_series(blk);
  for (const std::string& n : names) init_word(append_value(blk), intern_word(n.c_str()));
  Cell obj;
  set_cell(&obj, T_OBJECT, make_context_words(0, BLK_HEAD(blk)), 0);
  save_value(&obj);
  return obj;
}

// A catalogue with every category and enough ids for every code, so any
// error can be made; the tests read only the code.
static void install_test_error_catalogue() {
  SaveMark mark;
  Cell tmpl = object_of_names({"self", "code", "type", "id", "arg1", "arg2", "arg3", "near", "where"});
  pin_block_in_root(CTX_VALUES(VAL_CTX(&tmpl)));
  std::vector<std::string> ids, cats{"self"};
  for (int i = 0; i < 104; i++) ids.push_back("id" + std::to_string(i));
  for (int i = 0; i < 10; i++) cats.push_back("c" + std::to_string(i));
  Cell catalog = object_of_names(cats);
  pin_block_in_root(CTX_VALUES(VAL_CTX(&catalog)));
  for (uint32_t i = 1; i < CTX_LEN(VAL_CTX(&catalog)); i++) {
    Cell cat = object_of_names(ids);
    *CTX_VALUE(VAL_CTX(&catalog), i) = cat;
  }
  init_errors_from(&tmpl, &catalog);
}

void start_kernel_data() {
  static bool started = false;
  if (started) return;
  started = true;
  init_memory();
  init_symbol_table();
  init_global_context();
  init_type_action_table();
  // As boot does: the datatype words are the first global words.
  if (CTX_LEN(global_context) == 0) {
    for (int t = 0; t < T_MAX; t++) {
      std::string name = std::string(datatype_names[t]) + "!";
      init_datatype_cell(define_global(name.c_str(), T_DATATYPE, 0), t);
    }
  }
  if (init_evaluator) init_evaluator();
  if (init_print_buffers) init_print_buffers();
  if (init_errors_from) install_test_error_catalogue();
}

#define WEAK __attribute__((weak))
static Cell thrown_storage;
WEAK Cell* THROWN_CELL = &thrown_storage;
WEAK EvalState ev;
WEAK void raise_error(int code) {
  set_cell(THROWN_CELL, T_ERROR, 0, 0, (uint32_t)code);
  throw RaiseSignal{};
}
WEAK void raise_error_arg(int code, const Cell*) { raise_error(code); }
WEAK void raise_error_args(int code, const Cell*, const Cell*) { raise_error(code); }
WEAK void raise_expect_arg(int code, const Cell*, const Cell*, const Cell*) { raise_error(code); }
WEAK void raise_cannot_use(int, int) { raise_error(ERR_CANNOT_USE); }
WEAK void raise_type_error(int code, int, int) { raise_error(code); }
WEAK void fatal_error(int code, int64_t, int64_t, int64_t) {
  fprintf(stderr, "fatal error %d\n", code);
  _exit(100);
}
WEAK void check_c_stack() {}
WEAK void save_catch_state(CatchState*) {}
WEAK void restore_catch_state(const CatchState*) {}
WEAK void pop_catch_state(const CatchState*) {}
WEAK void print_format_line(const char*, ...) {}
WEAK SerH make_evals_stats_block(bool) { return make_block(nullptr, 3); }
WEAK Cell* do_block(SerH, uint32_t) { return UNSET_CELL; }
WEAK uint32_t call_frame_depth() { return SER_TAIL(VAL_SERIES(CALL_FRAMES_CELL)); }
WEAK Cell* action_cannot_use(Cell* args, int action) { raise_cannot_use(args[0].type, action); }
