// Fields of the checksum and compress port schemes, found by name so that a
// reordered template cannot make the handlers write into the wrong field.
#pragma once
#include "kernel/core.h"

// The field `name` of ctx; raises invalid-arg naming the word when absent.
Cell* named_field(CtxH ctx, const char* name);
// The same, for a field that must hold an object: that object's context.
CtxH named_object(CtxH ctx, const char* name);
// A fresh copy of the scheme's locals template, stored as the port's
// `locals` field (reachable from the port from then on), its `self` naming
// the copy.
CtxH make_port_locals(CtxH port_ctx, const Cell* locals_template);
// The checks opening both schemes' init: the host is cleared (they have
// none); a URL spec, or a locals template not yet installed, is refused.
void begin_port_init(CtxH port_ctx, const Cell* spec, const Cell* locals_template);
// Marks the port state open for direct binary transfer, with nothing
// buffered yet (the open action of both schemes).
void open_direct_port_state(CtxH port_state);
// The units a write takes from data: the port state's `num`, at most what
// data holds from its index.  Raises unless data is a string or binary.
uint32_t port_write_count(CtxH port_state, const Cell* data);
// The bytes free after the tail of a read buffer, one kept for the
// terminator (what is read there is taken in by advance_tail).  Raises
// unless buf is a string or binary.
uint64_t read_buffer_room(const Cell* buf);
