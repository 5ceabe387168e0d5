// Errors, throws and catch points.
//
// An error value (datatype error) is a context copied from the error
// template `system/standard/error` (fields self code type id arg1 arg2 arg3
// near where), with payload word 1 the context, word 2 its value series and
// word 3 the error code.  `type` is the category word bound to `system/error`
// and `id` the id word bound to the category object, so their values are the
// category object and the message template.
//
// Raising copies the error into THROWN_CELL and unwinds with a C++
// RaiseSignal to the innermost catch point.  A catch point is a CatchState in
// the frame of the code that catches; save_catch_state makes it current and
// restore_catch_state (after a raise) or pop_catch_state (normal end) makes
// the previous one current again (CatchScope does the popping for a C++
// scope).  With no catch point at all a raise prints the error and halts.
//
// break, return/exit and throw are error values with codes 0, 1 and 2 that
// travel as results, never as exceptions.
#include "error.h"
#include "fatal.h"
#include "platform/signals.h"

static Cell* error_template() { return root_cell(RC_ERROR_TEMPLATE); }   // error cell: the template context
static Cell* error_scratch() { return root_cell(RC_ERROR_SCRATCH); }    // every new error is built here
static Cell* error_catalog() { return root_cell(RC_ERROR_CATALOG); }    // object: system/error
static Cell* missing_value() { return root_cell(RC_MISSING_VALUE); }    // "(missing value)"
static CatchState* current_catch = nullptr;
ErrorParts error_parts;

void init_error_cells() {
  if (missing_value()->type == T_STRING) return;
  set_none(THROWN_CELL);
  set_none(error_template());
  set_none(error_scratch());
  set_none(error_catalog());
  set_series(missing_value(), T_STRING, make_string_c("(missing value)"));
}

void init_errors_from(const Cell* template_object, const Cell* catalog_object) {
  init_error_cells();
  *error_template() = *template_object;
  error_template()->type = T_ERROR;
  *error_catalog() = *catalog_object;
}

Cell* error_field(const Cell* error, int field) {
  if (error->type != T_ERROR && error->type != T_OBJECT) return nullptr;
  CtxH c = VAL_CTX(error);
  if (!c || (uint32_t)field >= CTX_LEN(c)) return nullptr;
  return CTX_VALUE(c, (uint32_t)field);
}

// ---- making errors ---------------------------------------------------------

static void bind_key_word(Cell* out, CtxH ctx, uint32_t slot) {
  set_cell(out, T_WORD, VAL_SYM(CTX_KEY(ctx, slot)));
  bind_word_cell(out, ctx, slot);
}

// A fresh error in a scratch cell: copy it at once.
static Cell* make_error_object(int code) {
  if (!can_raise_errors()) fatal_error(FATAL_BOOT, code);
  CtxH catalog = VAL_CTX(error_catalog());
  uint32_t cat = (uint32_t)code / 100 + 1;
  if (error_catalog()->type != T_OBJECT || cat >= CTX_LEN(catalog)) fatal_error(FATAL_ERROR_CATEGORY, code);
  const Cell* category = CTX_VALUE(catalog, cat);
  if (category->type != T_OBJECT) fatal_error(FATAL_ERROR_CATEGORY, code);
  CtxH cat_ctx = VAL_CTX(category);
  uint32_t id = (uint32_t)code % 100 + 3;
  if (id >= CTX_LEN(cat_ctx)) fatal_error(FATAL_ERROR_INDEX, code);

  GcBlock block;
  CtxH e = copy_context(VAL_CTX(error_template()), false);
  uint32_t n = CTX_LEN(e);
  for (uint32_t i = ERRF_ARG1; i < n; i++) set_none(CTX_VALUE(e, i));
  set_cell(CTX_VALUE(e, ERRF_SELF), T_OBJECT, e, 0);
  set_integer(CTX_VALUE(e, ERRF_CODE), code);
  bind_key_word(CTX_VALUE(e, ERRF_TYPE), catalog, cat);
  bind_key_word(CTX_VALUE(e, ERRF_ID), cat_ctx, id);
  set_cell(error_scratch(), T_ERROR, e, CTX_VALUES(e), (uint32_t)code);
  return error_scratch();
}

void set_error_near(Cell* error, const Pos* near) {
  Cell* field = error_field(error, ERRF_NEAR);
  if (!field) return;
  if (!near || !near->ser) {
    set_none(field);
    return;
  }
  GcBlock block;
  uint32_t tail = SER_TAIL(near->ser);
  uint32_t start = near->idx < tail ? near->idx : tail;
  uint32_t n = tail - start < 5 ? tail - start : 5;
  SerH copy = copy_block_part(near->ser, start, n, false);
  if (n) BLK_HEAD(copy)->lflags &= (uint8_t)~LF_NEWLINE;
  field = error_field(error, ERRF_NEAR);
  set_series(field, T_BLOCK, copy);
}

Cell* make_error(int code, const Cell* arg1, const Cell* arg2, const Pos* near) {
  Cell a1, a2;
  if (arg1) a1 = *arg1; else set_none(&a1);
  if (arg2) a2 = *arg2; else set_none(&a2);
  GcBlock block;
  Cell* err = make_error_object(code);
  CtxH e = VAL_CTX(err);
  *CTX_VALUE(e, ERRF_ARG1) = a1;
  *CTX_VALUE(e, ERRF_ARG2) = a2;
  if (error_parts.func_word && is_word_kind(error_parts.func_word->type))
    *CTX_VALUE(e, ERRF_WHERE) = *error_parts.func_word;
  Pos p = near ? *near : error_parts.pos ? *error_parts.pos : Pos{0, 0};
  set_error_near(err, p.ser ? &p : nullptr);
  return err;
}

// ---- raising ---------------------------------------------------------------

void throw_to_catch(const Cell* value) {
  *THROWN_CELL = *value;
  if (!current_catch) {
    if (error_parts.uncaught) error_parts.uncaught(THROWN_CELL);
    do_halt();
  }
  throw RaiseSignal{};
}

void raise_error(int code) { throw_to_catch(make_error(code, nullptr, nullptr, nullptr)); }

void raise_error_arg(int code, const Cell* arg1) {
  throw_to_catch(make_error(code, arg1, nullptr, nullptr));
}

void raise_error_args(int code, const Cell* arg1, const Cell* arg2) {
  throw_to_catch(make_error(code, arg1, arg2, nullptr));
}

void raise_expect_arg(int code, const Cell* a1, const Cell* a2, const Cell* a3) {
  Cell third = *a3;
  Cell* err = make_error(code, a1, a2, nullptr);
  *error_field(err, ERRF_ARG3) = third;
  throw_to_catch(err);
}

void do_halt() {
  // A SIGTERM stops the evaluation the way an escape does, but the
  // interpreter is then to end (as `quit` does), not go back to the prompt.
  if (termination_requested()) do_quit(termination_exit_code());
  current_catch = nullptr;
  throw HaltSignal{};
}

void do_escape_halt() {
  if (termination_requested()) do_quit(termination_exit_code());
  current_catch = nullptr;
  throw HaltSignal{true};
}

void do_quit(int code) { throw QuitSignal{code}; }

// ---- catch points ------------------------------------------------------------

// Before the root cells exist (an allocation refused while making them)
// there is no template either.
bool can_raise_errors() { return root_filled(RC_ERROR_TEMPLATE) && error_template()->type == T_ERROR; }

bool have_catch_point() { return current_catch != nullptr; }
const CatchState* current_catch_point() { return current_catch; }
bool is_current_catch(const CatchState* s) { return current_catch == s; }

void save_catch_state(CatchState* s) {
  s->save_depth = save_depth();
  s->gc_blocker = gc_blocker;
  if (error_parts.save) error_parts.save(s);
  // A point saved again in the same place without being popped (a loop that
  // re-arms it) keeps the previous point it had, never itself.
  if (current_catch != s) s->prev = current_catch;
  current_catch = s;
}

void pop_catch_state(const CatchState* s) {
  // After a halt has cleared the chain, the points it passes pop themselves.
  ASSERT(current_catch == s || !current_catch, "catch points are popped innermost first");
  ASSERT(save_depth() >= s->save_depth, "a catch point finds the save stack it saved");
  if (error_parts.pop) error_parts.pop(s);
  current_catch = s->prev;
}

void restore_catch_state(const CatchState* s) {
  ASSERT(current_catch == s, "a raise lands at the current catch point");
  ASSERT(save_depth() >= s->save_depth, "a catch point finds the save stack it saved");
  current_catch = s->prev;
  gc_blocker = s->gc_blocker;
  if (error_parts.restore) error_parts.restore(s);
  restore_save_depth(s->save_depth);
}
