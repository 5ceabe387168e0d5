// The evaluator's trace lines, apart from the evaluation steps that call
// them only when tracing is on.
#include "eval_trace.h"
#include "boot_consts.h"
#include "kernel/print.h"

// ---- tracing ---------------------------------------------------------------

void trace_value(const char* with_value, const char* without, const Cell* v) {
  if (v->type > 20)
    print_format_line(with_value, v, datatype_names[v->type]);
  else
    print_format_line(without, datatype_names[v->type < T_MAX ? v->type : 0]);
}

void trace_call_enter(const Cell* word, int depth) {
  print_spaces(depth * 2);
  if (is_word_kind(word->type)) print_word_name(word);
  else print_cstr("??");
  print_newline();
}

void trace_infix(const Cell* op, int action) {
  print_format_line(BT_TRACE_INFIX_R_S_TEXT, op, action > 0 && action < A_MAX ? action_names[action] : "");
}
