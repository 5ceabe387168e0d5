// Fields of the checksum and compress port schemes, found by name so that a
// reordered template cannot make the handlers write into the wrong field.
#pragma once
#include "kernel/eval.h"

// The field `name` of ctx; raises invalid-arg naming the word when absent.
Cell* named_field(CtxH ctx, const char* name);
// The same, for a field that must hold an object: that object's context.
CtxH named_object(CtxH ctx, const char* name);
// A fresh copy of the scheme's locals template, stored as the port's
// `locals` field (reachable from the port from then on), its `self` naming
// the copy.
CtxH make_port_locals(CtxH port_ctx, const Cell* locals_template);
// Marks the port state open for direct binary transfer, with nothing
// buffered yet (the open action of both schemes).
void open_direct_port_state(CtxH port_state);
