/*
 * Finds a context's fields by name, raising invalid-arg that names the missing word, and builds on
 * that lookup the steps port handlers share: installing a copy of a locals template as the port's
 * `locals`, the init checks, marking the state open, counting the units a write takes and
 * measuring a read buffer's free room. Every routine reaches fields only through named_field, so a
 * template that lacks a field fails with an error instead of writing into another slot.
 */
#include "natives/port_locals.h"

#include "kernel/core.h"
#include "ports/port.h"

#include <algorithm>

Cell* named_field(CtxH ctx, const char* name) {
  Cell* v = context_field(ctx, name);
  if (!v) {
    Cell w;
    init_word(&w, canonical_word(name));
    raise_error_arg(ERR_INVALID_ARG, &w);
  }
  return v;
}

CtxH named_object(CtxH ctx, const char* name) {
  Cell* v = named_field(ctx, name);
  if (v->type != T_OBJECT) raise_error_arg(ERR_INVALID_ARG, v);
  return VAL_CTX(v);
}

CtxH make_port_locals(CtxH port_ctx, const Cell* locals_template) {
  CtxH locals = copy_context(VAL_CTX(locals_template), false);
  Cell lv;
  set_cell(&lv, T_OBJECT, locals);
  *named_field(port_ctx, "locals") = lv;
  // The copy's `self` still names the template; point it at the copy.
  if (CTX_LEN(locals) > 0 && CTX_VALUE(locals, 0)->type == T_OBJECT &&
      VAL_CTX(CTX_VALUE(locals, 0)) == VAL_CTX(locals_template))
    *CTX_VALUE(locals, 0) = lv;
  return locals;
}

void begin_port_init(CtxH port_ctx, const Cell* spec, const Cell* locals_template) {
  set_none(named_field(port_ctx, "host"));
  if (spec->type == T_URL) raise_error_arg(ERR_INVALID_SPEC, spec);
  if (!locals_template || locals_template->type != T_OBJECT) raise_error_arg(ERR_INVALID_SPEC, spec);
}

void open_direct_port_state(CtxH port_state) {
  Cell* flags = named_field(port_state, "flags");
  // A flags field that is not yet an integer counts as no flags set, so the open bits are added to
  // zero.
  uint32_t old = flags->type == T_INTEGER ? (uint32_t)VAL_INT(flags) : 0;
  set_integer(flags, (int32_t)(old | PORT_DIRECT | PORT_BINARY));
  set_integer(named_field(port_state, "tail"), 0);
}

uint32_t port_write_count(CtxH port_state, const Cell* data) {
  if (!is_any_string(data->type)) raise_error_arg(ERR_INVALID_ARG, data);
  Cell* num = named_field(port_state, "num");
  int32_t want = num->type == T_INTEGER ? VAL_INT(num) : 0;
  // A negative `num` takes nothing. Otherwise the smaller of `num` and the units left from data's
  // index is taken: num 10 with 4 units left gives 4, num 3 gives 3.
  return want < 0 ? 0 : std::min<uint32_t>((uint32_t)want, count_remaining_units(data));
}

uint64_t read_buffer_room(const Cell* buf) {
  if (!is_any_string(buf->type)) raise_error_arg(ERR_INVALID_ARG, buf);
  SerH b = VAL_SERIES(buf);
  uint64_t alloc = SER_ROOM_BYTES(b), tail = SER_TAIL(b);
  // One byte is kept back for the terminator. With 16 bytes allocated and a tail of 10 the room is
  // 5; a tail of 15 or more gives 0, never a wrapped-round count.
  return alloc > tail + 1 ? alloc - tail - 1 : 0;
}
