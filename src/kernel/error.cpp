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
#include "eval.h"
#include "error.h"
#include "dispatch.h"
#include "fatal.h"
#include "kernel/mold.h"
#include "kernel/print.h"
#include "typerow.h"
#include "platform/signals.h"

static Cell* error_template() { return root_cell(RC_ERROR_TEMPLATE); }   // error cell: the template context
static Cell* error_scratch() { return root_cell(RC_ERROR_SCRATCH); }    // every new error is built here
static Cell* error_catalog() { return root_cell(RC_ERROR_CATALOG); }    // object: system/error
static Cell* missing_value() { return root_cell(RC_MISSING_VALUE); }    // "(missing value)"
static CatchState* current_catch = nullptr;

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

static const Cell* object_field(const Cell* obj, const char* name) {
  if (!obj || obj->type != T_OBJECT) return nullptr;
  int i = find_canon_index(VAL_CTX(obj), canonical_of(intern_word(name)));
  return i < 0 ? nullptr : CTX_VALUE(VAL_CTX(obj), (uint32_t)i);
}

void init_errors() {
  const Cell* system = get_global_value(canonical_of(intern_word("system")));
  const Cell* catalog = object_field(system, "error");
  const Cell* tmpl = object_field(object_field(system, "standard"), "error");
  if (!catalog || !tmpl || tmpl->type != T_OBJECT) fatal_error(FATAL_BOOT, 0);
  init_errors_from(tmpl, catalog);
}

Cell* error_field(const Cell* error, int field) {
  if (error->type != T_ERROR && error->type != T_OBJECT) return nullptr;
  CtxH c = VAL_CTX(error);
  if (!c || (uint32_t)field >= CTX_LEN(c)) return nullptr;
  return CTX_VALUE(c, (uint32_t)field);
}

// ---- making errors ---------------------------------------------------------

static void bind_key_word(Cell* out, CtxH ctx, uint32_t slot) {
  init_word(out, VAL_SYM(CTX_KEY(ctx, slot)));
  out->flags &= (uint8_t)~CF_UNBOUND;
  out->w2 = slot;
  out->w3 = ctx;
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
  if (is_word_kind(ev.func_word.type)) *CTX_VALUE(e, ERRF_WHERE) = ev.func_word;
  Pos p = near ? *near : ev.pos;
  set_error_near(err, p.ser ? &p : nullptr);
  return err;
}

// ---- raising ---------------------------------------------------------------

void throw_to_catch(const Cell* value) {
  *THROWN_CELL = *value;
  if (!current_catch) {
    ev.uncaught_errors++;
    print_error(THROWN_CELL);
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
  s->eval_pos = ev.pos;
  s->call_depth = call_frame_depth();
  s->save_depth = save_depth();
  s->gc_blocker = gc_blocker;
  s->trace_depth = ev.trace_depth;
  s->func_word = ev.func_word;
  s->mold_depth = mold_depth;
  s->data_depth = data_stack_depth();
  // A point saved again in the same place without being popped (a loop that
  // re-arms it) keeps the previous point it had, never itself.
  if (current_catch != s) s->prev = current_catch;
  current_catch = s;
}

// The stacks a catch point saved are popped in order: by the time it is
// popped or restored, nothing it saved has been popped past.
static void check_catch_depths(const CatchState* s) {
  ASSERT(save_depth() >= s->save_depth, "a catch point finds the save stack it saved");
  ASSERT(call_frame_depth() >= s->call_depth, "a catch point finds the call frames it saved");
  ASSERT(data_stack_depth() >= s->data_depth, "a catch point finds the data stack it saved");
}

void pop_catch_state(const CatchState* s) {
  // After a halt has cleared the chain, the points it passes pop themselves.
  ASSERT(current_catch == s || !current_catch, "catch points are popped innermost first");
  check_catch_depths(s);
  ev.pos = s->eval_pos;
  current_catch = s->prev;
}

void restore_catch_state(const CatchState* s) {
  ASSERT(current_catch == s, "a raise lands at the current catch point");
  check_catch_depths(s);
  ev.func_word = s->func_word;
  ev.trace_depth = s->trace_depth;
  current_catch = s->prev;
  gc_blocker = s->gc_blocker;
  unwind_call_frames(s->call_depth, true);
  restore_save_depth(s->save_depth);
  drop_data_stack(s->data_depth);
  reset_mold_state();
  ev.pos = s->eval_pos;
}

Cell* do_block_caught(const Pos& block, bool return_errors) {
  CatchState s;
  save_catch_state(&s);
  try {
    ev.blocks++;
    Pos p = block;
    Cell* r = UNSET_CELL;
    while (p.idx < SER_TAIL(p.ser)) {
      r = do_next_value(p, false);
      if (r->type == T_ERROR) {
        if (VAL_ERR_CODE(r) <= 2 || return_errors) break;
        throw_to_catch(r);
      }
    }
    if (r != RESULT_CELL) *RESULT_CELL = *r;
    pop_catch_state(&s);
    return RESULT_CELL;
  } catch (RaiseSignal&) {
    restore_catch_state(&s);
    *RESULT_CELL = *THROWN_CELL;
    return RESULT_CELL;
  } catch (...) {
    // halt and quit go on to their own targets; this point is no longer current
    pop_catch_state(&s);
    throw;
  }
}

// ---- printing an uncaught error ------------------------------------------------

static void append_cut(SerH out, SerH text, uint32_t limit) {
  save_series(text);   // out may grow
  uint32_t n = SER_TAIL(text);
  append_series(out, STR_HEAD(text), n > limit ? limit : n);
  if (n > limit) append_text(out, "...");
}

static const Cell* bound_word_value(const Cell* w) {
  if (!is_word_kind(w->type) || !word_is_bound(w) || !VAL_WORD_CTX(w)) return nullptr;
  CtxH c = VAL_WORD_CTX(w);
  if (VAL_WORD_INDEX(w) >= CTX_LEN(c)) return nullptr;
  return CTX_VALUE(c, VAL_WORD_INDEX(w));
}

// The message: the template with the error's fields put in place of the
// words naming them.  Nothing is evaluated, so an argument that is a
// function value is shown, never called.
static SerH error_message(const Cell* error, const Cell* tmpl) {
  SerH out = make_string(nullptr, 128);
  save_series(out);
  if (tmpl->type != T_BLOCK) {
    mold_value(out, tmpl, MOLD_FORM);
    return out;
  }
  CtxH e = VAL_CTX(error);
  SerH parts = make_block(nullptr, count_remaining_units(tmpl));
  save_series(parts);
  for (uint32_t i = VAL_INDEX(tmpl); i < SER_TAIL(VAL_SERIES(tmpl)); i++) {
    Cell c = *BLK_AT(VAL_SERIES(tmpl), i);
    if (is_word_kind(c.type)) {
      int slot = find_canon_index(e, canonical_of(VAL_SYM(&c)));
      if (slot >= 0) {
        c = *CTX_VALUE(e, (uint32_t)slot);
        if (c.type == T_UNSET || c.type == T_END) c = *missing_value();
      }
    }
    *append_value(parts) = c;
  }
  Cell blk;
  set_series(&blk, T_BLOCK, parts);
  mold_value(out, &blk, MOLD_FORM);
  return out;
}

// The lines the console shows for an error, each ended by a newline; the
// string and its parts are on the save stack (the caller holds a SaveMark).
SerH error_report(const Cell* error_in) {
  SerH out = make_string(nullptr, 256);
  save_series(out);
  Cell error = *error_in;
  save_value(&error);
  if (error.type != T_ERROR || !VAL_CTX(&error)) {
    append_text(out, "** Error: ");
    mold_value(out, &error, 0);
    append_text(out, "\n");
    return out;
  }
  const Cell* category = bound_word_value(error_field(&error, ERRF_TYPE));
  const Cell* tmpl = bound_word_value(error_field(&error, ERRF_ID));
  const Cell* type_text = category ? object_field(category, "type") : nullptr;
  if (!type_text || !tmpl) {
    append_text(out, "** Error: code ");
    append_text(out, std::to_string(VAL_ERR_CODE(&error)).c_str());
  } else {
    append_text(out, "** ");
    mold_value(out, type_text, MOLD_FORM);
    append_text(out, ": ");
    append_cut(out, error_message(&error, tmpl), 120);
  }
  append_text(out, "\n");
  const Cell* where = error_field(&error, ERRF_WHERE);
  if (where && where->type != T_NONE) {
    append_text(out, "** Where: ");
    append_cut(out, mold_to_string(where, 0), 120);
    append_text(out, "\n");
  }
  const Cell* near = error_field(&error, ERRF_NEAR);
  if (near && near->type != T_NONE) {
    append_text(out, "** Near: ");
    if (is_any_string(near->type)) {
      append_series(out, VAL_BIN(near), count_remaining_units(near));
    } else {
      append_cut(out, mold_to_string(near, is_any_block(near->type) ? (uint32_t)MOLD_ONLY : 0u), 120);
    }
    append_text(out, "\n");
  }
  return out;
}

void print_error(const Cell* error) {
  SaveMark mark;
  set_none(&ev.func_word);
  SerH text = error_report(error);
  print_bytes(STR_HEAD(text), SER_TAIL(text));
}

// ---- the error datatype: make and to ---------------------------------------------

static Cell* make_error_from_block(const Cell* spec) {
  Cell items[6];
  uint32_t n = count_remaining_units(spec);
  if (n > 6) n = 6;
  for (uint32_t i = 0; i < n; i++) items[i] = VAL_BLK(spec)[i];
  if (n < 2) raise_error_arg(ERR_INVALID_ARG, n ? &items[0] : spec);
  if (error_catalog()->type != T_OBJECT) raise_error_arg(ERR_INVALID_ARG, &items[0]);
  CtxH catalog = VAL_CTX(error_catalog());
  int cat = is_word_kind(items[0].type) ? find_canon_index(catalog, canonical_of(VAL_SYM(&items[0]))) : -1;
  if (cat < 1 || CTX_VALUE(catalog, (uint32_t)cat)->type != T_OBJECT)
    raise_error_arg(ERR_INVALID_ARG, &items[0]);
  CtxH cat_ctx = VAL_CTX(CTX_VALUE(catalog, (uint32_t)cat));
  int id = is_word_kind(items[1].type) ? find_canon_index(cat_ctx, canonical_of(VAL_SYM(&items[1]))) : -1;
  if (id < 3) raise_error_arg(ERR_INVALID_ARG, &items[1]);
  int code = (cat - 1) * 100 + (id - 3);
  Pos near{0, 0};
  bool has_near = n >= 6 && items[5].type == T_BLOCK;
  if (has_near) near = Pos{VAL_SERIES(&items[5]), VAL_INDEX(&items[5])};
  Cell* err = make_error(code, n > 2 ? &items[2] : nullptr, n > 3 ? &items[3] : nullptr,
                         has_near ? &near : nullptr);
  if (n > 4) *error_field(err, ERRF_ARG3) = items[4];
  return err;
}

Cell* T_Error(Cell* args, int action) {
  if (action != A_MAKE && action != A_TO) action_cannot_use(args, action);
  const Cell* spec = &args[ACT_ARG];
  Cell* err;
  if (spec->type == T_STRING) err = make_error(ERR_MESSAGE, spec, nullptr, nullptr);
  else if (spec->type == T_BLOCK) err = make_error_from_block(spec);
  else raise_error_arg(ERR_INVALID_ARG, spec);
  *RESULT_CELL = *err;
  return RESULT_CELL;
}

extern const TypeRow error_row = {.actions = T_Error, .mark = mark_object_cell};
