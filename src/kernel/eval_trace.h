// Trace lines of the evaluator (eval_trace.cpp); used by eval.cpp only.
#pragma once
#include "value.h"

void trace_value(const char* with_value, const char* without, const Cell* v);
void trace_call_enter(const Cell* word, int depth);   // the call's line, indented by depth
void trace_infix(const Cell* op, int action);
