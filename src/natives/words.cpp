// Word, context and value natives: set, get, unset, value?, in, bind,
// unbind, bound?, alias, protect, unprotect, use, reduce, compose,
// construct, type?, new-line, new-line?, as-string, as-binary.
//
// Frames follow the specifications in src/boot/natives.r; slots are read by
// their generated names (ARG_<native>::<word>, boot_args.h).
#include <cstdio>

#include "boot_args.h"
#include "kernel/core.h"

namespace {

// ---- set ----------------------------------------------------------------------

// The value for target k of a block of values, or none past its end.
const Cell* nth_value(const Cell* values, uint32_t k) {
  return k < count_remaining_units(values) ? VAL_BLK(values) + k : NONE_CELL;
}

}  // namespace

Cell* N_set(Cell* args, Pos*) {
  Cell target = args[ARG_set::word];
  Cell value = args[ARG_set::value];
  bool any = ref_on(args, ARG_set::any), pad = ref_on(args, ARG_set::pad);
  if (!any && (value.type == T_UNSET || value.type == T_END)) raise_error_arg(ERR_NEED_VALUE, &target);

  if (is_word_kind(target.type)) {
    set_word_value(&target, &value);
    return &args[ARG_set::value];
  }
  // Several targets take the values of a block in turn (an empty block
  // counts as one none), or every one the value itself.
  bool spread = value.type == T_BLOCK;
  if (target.type == T_OBJECT) {
    CtxH c = VAL_CTX(&target);
    uint32_t n = CTX_LEN(c);
    uint32_t have = spread ? count_remaining_units(&value) : n;
    if (have == 0) have = 1;
    for (uint32_t i = 1, k = 0; i < n; i++) {
      if (is_free_key(CTX_KEY(c, i))) continue;
      if (spread && k >= have && !pad) break;
      if (CTX_KEY(c, i)->lflags & LF_PROTECTED) raise_error_arg(ERR_LOCKED_WORD, CTX_KEY(c, i));
      *CTX_VALUE(c, i) = spread ? *nth_value(&value, k) : value;
      k++;
    }
    return &args[ARG_set::value];
  }
  // A block of words.
  for (uint32_t k = 0; k < count_remaining_units(&target); k++) {
    Cell w = *(VAL_BLK(&target) + k);
    Cell v = spread ? *nth_value(&value, k) : value;
    if (w.type == T_WORD || w.type == T_LIT_WORD || w.type == T_SET_WORD) {
      set_word_value(&w, &v);
    } else if (w.type == T_GET_WORD) {
      if (v.type == T_WORD) v = *get_word_value(&v);
      set_word_value(&w, &v);
    } else {
      raise_error_arg(ERR_INVALID_ARG, &w);
    }
  }
  return &args[ARG_set::value];
}

Cell* N_get(Cell* args, Pos*) {
  Cell* w = &args[ARG_get::word];
  if (w->type == T_NONE) return NONE_CELL;
  if (w->type == T_OBJECT) {
    CtxH c = VAL_CTX(w);
    set_series(RESULT_CELL, T_BLOCK, context_values(c, 1));
    return RESULT_CELL;
  }
  return ref_on(args, ARG_get::any) ? get_word_value_unset_ok(w) : get_word_value(w);
}

Cell* N_unset(Cell* args, Pos*) {
  auto one = [](const Cell* w) {
    if (!is_word_kind(w->type) || !word_is_bound(w)) return;
    set_unset(get_word_value_unset_ok(w));
  };
  if (args[ARG_unset::word].type == T_BLOCK) {
    for (uint32_t k = 0; k < count_remaining_units(&args[ARG_unset::word]); k++) one(VAL_BLK(&args[ARG_unset::word]) + k);
  } else {
    one(&args[ARG_unset::word]);
  }
  return UNSET_CELL;
}

Cell* N_valueq(Cell* args, Pos*) {
  Cell* v = &args[ARG_valueq::value];
  if (!is_word_kind(v->type)) return result_logic(v->type != T_UNSET);
  if (!word_is_bound(v)) return FALSE_CELL;
  return result_logic(get_word_value_unset_ok(v)->type != T_UNSET);
}

Cell* N_in(Cell* args, Pos*) {
  CtxH c = VAL_CTX(&args[ARG_in::object]);
  int i = find_canon_index(c, VAL_CANON(&args[ARG_in::word]));
  if (i < 0) return NONE_CELL;
  Cell* r = RESULT_CELL;
  *r = args[ARG_in::word];
  bind_word_cell(r, c, (uint32_t)i);
  return r;
}

static CtxH context_of_known(const Cell* known) {
  if (known->type == T_OBJECT || known->type == T_PORT) return VAL_CTX(known);
  if (!word_is_bound(known) || !VAL_WORD_CTX(known)) raise_error_arg(ERR_NOT_DEFINED, known);
  return VAL_WORD_CTX(known);
}

Cell* N_bind(Cell* args, Pos*) {
  CtxH c = context_of_known(&args[ARG_bind::known_word]);
  Cell target = args[ARG_bind::words];
  if (is_word_kind(target.type)) {
    if (find_canon_index(c, VAL_CANON(&target)) >= 0) bind_word(c, &target, false);
    *RESULT_CELL = target;
    return RESULT_CELL;
  }
  SerH blk = VAL_SERIES(&target);
  if (ref_on(args, ARG_bind::copy)) blk = copy_block_part(blk, 0, 0, true);
  set_series(RESULT_CELL, T_BLOCK, blk);
  Cell keep = *RESULT_CELL;
  SaveMark mark;
  save_value(&keep);
  bind_block(c, BLK_HEAD(blk), false);
  block_changed(blk);
  *RESULT_CELL = keep;
  return RESULT_CELL;
}

Cell* N_unbind(Cell* args, Pos*) {
  Cell* t = &args[ARG_unbind::words];
  if (is_word_kind(t->type)) {
    unbind_word_cell(t);
  } else {
    unbind_block(VAL_SERIES(t), ref_on(args, ARG_unbind::deep));
  }
  return t;
}

Cell* N_boundq(Cell* args, Pos*) {
  Cell* w = &args[ARG_boundq::words];
  if (!word_is_bound(w) || !VAL_WORD_CTX(w)) return NONE_CELL;
  // An object's self slot is the object value itself (with its spec block),
  // so `same?` holds between it and the object the word came from.
  CtxH c = VAL_WORD_CTX(w);
  if (CTX_LEN(c) > 0 && CTX_VALUE(c, 0)->type == T_OBJECT && VAL_CTX(CTX_VALUE(c, 0)) == c) {
    *RESULT_CELL = *CTX_VALUE(c, 0);
    RESULT_CELL->flags &= (uint8_t)~CF_UNCHANGED;
  } else {
    set_cell(RESULT_CELL, T_OBJECT, c);
  }
  return RESULT_CELL;
}

Cell* N_alias(Cell* args, Pos*) {
  const char* name = (const char*)VAL_BIN(&args[ARG_alias::name]);
  uint32_t len = count_remaining_units(&args[ARG_alias::name]);
  Sym s = alias_word(VAL_CANON(&args[ARG_alias::word]), name, len);
  if (!s) raise_error_arg(ERR_ALREADY_USED, &args[ARG_alias::name]);
  Cell* r = &args[ARG_alias::word];
  init_word(r, s, r->type);
  return r;
}

static void mark_protected(const Cell* v, bool on) {
  auto one = [on](const Cell* w) {
    if (w->type != T_WORD) return;
    if (!word_is_bound(w) || !VAL_WORD_CTX(w)) raise_error_arg(ERR_NOT_DEFINED, w);
    CtxH c = VAL_WORD_CTX(w);
    int i = find_canon_index(c, VAL_CANON(w));
    if (i < 0) return;
    Cell* key = CTX_KEY(c, (uint32_t)i);
    if (on) key->lflags |= LF_PROTECTED;
    else key->lflags &= (uint8_t)~LF_PROTECTED;
  };
  if (v->type == T_BLOCK) {
    for (uint32_t k = 0; k < count_remaining_units(v); k++) one(VAL_BLK(v) + k);
  } else {
    one(v);
  }
}

Cell* N_protect(Cell* args, Pos*) {
  mark_protected(&args[ARG_protect::value], true);
  return UNSET_CELL;
}

Cell* N_unprotect(Cell* args, Pos*) {
  mark_protected(&args[ARG_unprotect::value], false);
  return UNSET_CELL;
}

Cell* N_use(Cell* args, Pos*) {
  Cell words = args[ARG_use::words];
  Cell body = args[ARG_use::body];
  SaveMark mark;
  save_value(&body);
  SerH wb = words.type == T_WORD ? make_block(&words, 1) : VAL_SERIES(&words);
  save_series(wb);
  uint32_t from = words.type == T_WORD ? 0 : VAL_INDEX(&words);
  uint32_t depth = call_frame_depth();
  CtxH c;
  {
    GcBlock hold;   // the new context is reachable only once pushed
    c = make_context_words(0, BLK_AT(wb, from));
    push_call_frame(c);
  }
  bind_block(c, VAL_BLK(&body), false);
  block_changed(VAL_SERIES(&body));
  try {
    Cell* r = do_block(VAL_SERIES(&body), VAL_INDEX(&body));
    unwind_call_frames(depth);
    return r;
  } catch (...) {
    unwind_call_frames(depth);
    throw;
  }
}

// A hash! or list! reduced: as a block, then made the same kind again by
// its handler.  Apart from N_reduce, whose usual cases (a block, or a
// value that is its own answer) then run without this one's frame and
// save mark.
[[gnu::noinline]] static Cell* reduce_as_block(Cell* v) {
  // A list's position is a node, not an index, so it is read as a block first.
  SaveMark mark;
  Cell src = *v;
  if (v->type == T_LIST) {
    src = *list_to_block(v);
    save_value(&src);
  }
  Cell r = *reduce_block(VAL_SERIES(&src), VAL_INDEX(&src));
  save_value(&r);
  Cell frame[ARG_to::COUNT + 1];
  init_datatype_cell(&frame[ARG_to::type], v->type);
  frame[ARG_to::spec] = r;
  set_none(&frame[ARG_to::COUNT]);
  return type_action_table[v->type](frame, A_TO);
}

Cell* N_reduce(Cell* args, Pos*) {
  Cell* v = &args[ARG_reduce::value];
  if (ref_on(args, ARG_reduce::only)) {
    if (v->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, v);
    return reduce_block_words(VAL_SERIES(v), VAL_INDEX(v), &args[ARG_reduce::words], nullptr);
  }
  if (v->type == T_BLOCK) return reduce_block(VAL_SERIES(v), VAL_INDEX(v));
  if (v->type == T_HASH || v->type == T_LIST) return reduce_as_block(v);
  return v;
}

// Answers false, with the throw value in *thrown, when a paren gave a break,
// return or throw: compose hands that on at once.  /deep recurses once per
// level of nesting, so the machine-stack check ends data nested too deep,
// or a block that holds itself, with the stack-overflow error, as copy/deep.
static bool compose_into(SerH out, const Cell* block, bool deep, bool only, Cell* thrown) {
  check_c_stack();
  Walking walk(VAL_SERIES(block));   // a paren may drop an inner block
  for (uint32_t i = VAL_INDEX(block); i < VAL_TAIL(block); i++) {
    Cell c = *BLK_AT(VAL_SERIES(block), i);
    if (c.type == T_PAREN) {
      Pos here = set_near_position(Pos{VAL_SERIES(block), i});
      Cell r = *do_block(VAL_SERIES(&c), VAL_INDEX(&c));
      set_near_position(here);
      SaveMark keep;
      save_value(&r);   // appending below may collect
      if (r.type == T_ERROR) {
        if (!is_throw_value(&r)) throw_to_catch(&r);
        *thrown = r;
        return false;
      }
      if (r.type == T_UNSET) continue;
      if (r.type == T_BLOCK && !only) {
        for (uint32_t j = VAL_INDEX(&r); j < VAL_TAIL(&r); j++) *append_value(out) = *BLK_AT(VAL_SERIES(&r), j);
      } else {
        *append_value(out) = r;
      }
    } else if (deep && c.type == T_BLOCK) {
      SaveMark keep;
      SerH inner = make_block(nullptr, count_remaining_units(&c));
      save_series(inner);
      set_series(append_value(out), T_BLOCK, inner);
      if (!compose_into(inner, &c, deep, only, thrown)) return false;
    } else {
      *append_value(out) = c;
    }
  }
  return true;
}

Cell* N_compose(Cell* args, Pos*) {
  Cell* v = &args[ARG_compose::value];
  if (v->type != T_BLOCK) return v;
  SaveMark mark;
  SerH out = make_block(nullptr, count_remaining_units(v));
  save_series(out);
  Cell thrown;
  if (!compose_into(out, v, ref_on(args, ARG_compose::deep), ref_on(args, ARG_compose::only), &thrown)) {
    *RESULT_CELL = thrown;
    return RESULT_CELL;
  }
  set_series(RESULT_CELL, T_BLOCK, out);
  return RESULT_CELL;
}

Cell* N_construct(Cell* args, Pos*) {
  if (ref_on(args, ARG_construct::with)) return build_object(&args[ARG_construct::block], VAL_CTX(&args[ARG_construct::object]), nullptr, BUILD_CONSTRUCT);
  return build_object(&args[ARG_construct::block], base_object_context, nullptr, BUILD_CONSTRUCT);
}

Cell* N_typeq(Cell* args, Pos*) {
  int t = args[ARG_typeq::value].type;
  if (ref_on(args, ARG_typeq::word)) {
    char name[40];
    snprintf(name, sizeof name, "%s!", datatype_names[t]);
    init_word(RESULT_CELL, intern_word(name));
    RESULT_CELL->flags |= CF_UNBOUND;
    bind_global_word(RESULT_CELL);
    return RESULT_CELL;
  }
  init_datatype_cell(RESULT_CELL, t);
  return RESULT_CELL;
}

Cell* N_new_line(Cell* args, Pos*) {
  Cell* b = &args[ARG_new_line::block];
  bool mark = is_true(&args[ARG_new_line::value]);
  bool all = ref_on(args, ARG_new_line::all), skip = ref_on(args, ARG_new_line::skip);
  int step = skip ? VAL_INT(&args[ARG_new_line::size]) : 1;
  if (step < 1) step = 1;
  uint32_t n = count_remaining_units(b);
  if (!all && !skip && n > 1) n = 1;
  if (n) block_changed(VAL_SERIES(b));
  for (uint32_t k = 0; k < n; k++) {
    Cell* c = VAL_BLK(b) + k;
    bool on = (k % (uint32_t)step == 0) == mark;
    if (on) c->lflags |= LF_NEWLINE;
    else c->lflags &= (uint8_t)~LF_NEWLINE;
  }
  return b;
}

Cell* N_new_lineq(Cell* args, Pos*) {
  Cell* b = &args[ARG_new_lineq::block];
  if (count_remaining_units(b) == 0) return FALSE_CELL;
  return result_logic(VAL_BLK(b)->lflags & LF_NEWLINE);
}

Cell* N_as_string(Cell* args, Pos*) {
  args[ARG_as_string::string].type = T_STRING;
  return &args[ARG_as_string::string];
}

Cell* N_as_binary(Cell* args, Pos*) {
  args[ARG_as_binary::string].type = T_BINARY;
  return &args[ARG_as_binary::string];
}
