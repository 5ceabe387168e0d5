// Word, context and value natives: set, get, unset, value?, in, bind,
// unbind, bound?, alias, protect, unprotect, use, reduce, compose,
// construct, type?, new-line, new-line?, as-string, as-binary.
//
// Frames follow the specifications in src/boot/natives.r: arguments in
// order, each refinement a logic/none cell followed by its arguments.
#include <cstdio>

#include "eval.h"
#include "types/series.h"

namespace {

inline bool ref(const Cell* c) { return is_true(c) && c->type != T_UNSET; }

// ---- set ----------------------------------------------------------------------

// The value for target k of a block of values, or none past its end.
const Cell* nth_value(const Cell* values, uint32_t k) {
  return k < count_remaining_units(values) ? VAL_BLK(values) + k : NONE_CELL;
}

}  // namespace

Cell* N_set(Cell* args, Pos*) {
  Cell target = args[0];
  Cell value = args[1];
  bool any = ref(&args[2]), pad = ref(&args[3]);
  if (!any && (value.type == T_UNSET || value.type == T_END)) raise_error_arg(ERR_NEED_VALUE, &target);

  if (is_word_kind(target.type)) {
    set_word_value(&target, &value);
    return &args[1];
  }
  // Several targets take the values of a block in turn (an empty block
  // counts as one none), or every one the value itself.
  bool spread = value.type == T_BLOCK;
  if (target.type == T_OBJECT) {
    CtxH c = VAL_CTX(&target);
    uint32_t n = CTX_LEN(c);
    uint32_t have = spread ? count_remaining_units(&value) : n;
    if (have == 0) have = 1;
    for (uint32_t i = 1; i < n; i++) {
      uint32_t k = i - 1;
      if (spread && k >= have && !pad) break;
      if (CTX_KEY(c, i)->lflags & LF_PROTECTED) raise_error_arg(ERR_LOCKED_WORD, CTX_KEY(c, i));
      *CTX_VALUE(c, i) = spread ? *nth_value(&value, k) : value;
    }
    return &args[1];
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
  return &args[1];
}

Cell* N_get(Cell* args, Pos*) {
  Cell* w = &args[0];
  if (w->type == T_NONE) return NONE_CELL;
  if (w->type == T_OBJECT) {
    CtxH c = VAL_CTX(w);
    SerH blk = CTX_LEN(c) > 1 ? copy_block_part(CTX_VALUES(c), 1, CTX_LEN(c) - 1, false)
                              : make_block(nullptr, 0);
    set_series(RESULT_CELL, T_BLOCK, blk);
    return RESULT_CELL;
  }
  return ref(&args[1]) ? get_word_value_unset_ok(w) : get_word_value(w);
}

Cell* N_unset(Cell* args, Pos*) {
  auto one = [](const Cell* w) {
    if (!is_word_kind(w->type) || !word_is_bound(w)) return;
    set_unset(get_word_value_unset_ok(w));
  };
  if (args[0].type == T_BLOCK) {
    for (uint32_t k = 0; k < count_remaining_units(&args[0]); k++) one(VAL_BLK(&args[0]) + k);
  } else {
    one(&args[0]);
  }
  return UNSET_CELL;
}

Cell* N_valueq(Cell* args, Pos*) {
  Cell* v = &args[0];
  if (!is_word_kind(v->type)) return result_logic(v->type != T_UNSET);
  if (!word_is_bound(v)) return FALSE_CELL;
  return result_logic(get_word_value_unset_ok(v)->type != T_UNSET);
}

Cell* N_in(Cell* args, Pos*) {
  CtxH c = VAL_CTX(&args[0]);
  int i = find_canon_index(c, VAL_CANON(&args[1]));
  if (i < 0) return NONE_CELL;
  Cell* r = RESULT_CELL;
  *r = args[1];
  r->flags &= (uint8_t)~CF_UNBOUND;
  r->w2 = (uint32_t)i;
  r->w3 = c;
  return r;
}

static CtxH context_of_known(const Cell* known) {
  if (known->type == T_OBJECT || known->type == T_PORT) return VAL_CTX(known);
  if (!word_is_bound(known) || !VAL_WORD_CTX(known)) raise_error_arg(ERR_NOT_DEFINED, known);
  return VAL_WORD_CTX(known);
}

Cell* N_bind(Cell* args, Pos*) {
  CtxH c = context_of_known(&args[1]);
  Cell target = args[0];
  if (is_word_kind(target.type)) {
    if (find_canon_index(c, VAL_CANON(&target)) >= 0) bind_word(c, &target, false);
    *RESULT_CELL = target;
    return RESULT_CELL;
  }
  SerH blk = VAL_SERIES(&target);
  if (ref(&args[2])) blk = copy_block_part(blk, 0, 0, true);
  set_series(RESULT_CELL, T_BLOCK, blk);
  Cell keep = *RESULT_CELL;
  SaveMark mark;
  save_value(&keep);
  bind_block(c, BLK_HEAD(blk), false);
  *RESULT_CELL = keep;
  return RESULT_CELL;
}

Cell* N_unbind(Cell* args, Pos*) {
  Cell* t = &args[0];
  if (is_word_kind(t->type)) {
    t->flags |= CF_UNBOUND;
    t->w3 = 0;
  } else {
    unbind_block(VAL_SERIES(t), ref(&args[1]));
  }
  return t;
}

Cell* N_boundq(Cell* args, Pos*) {
  Cell* w = &args[0];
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
  const char* name = (const char*)VAL_BIN(&args[1]);
  uint32_t len = count_remaining_units(&args[1]);
  Sym s = alias_word(VAL_CANON(&args[0]), name, len);
  if (!s) raise_error_arg(ERR_ALREADY_USED, &args[1]);
  Cell* r = &args[0];
  r->w1 = s;
  r->flags |= CF_UNBOUND;
  r->w2 = 0;
  r->w3 = 0;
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
  mark_protected(&args[0], true);
  return UNSET_CELL;
}

Cell* N_unprotect(Cell* args, Pos*) {
  mark_protected(&args[0], false);
  return UNSET_CELL;
}

Cell* N_use(Cell* args, Pos*) {
  Cell words = args[0];
  Cell body = args[1];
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
  try {
    Cell* r = do_block(VAL_SERIES(&body), VAL_INDEX(&body));
    unwind_call_frames(depth);
    return r;
  } catch (...) {
    unwind_call_frames(depth);
    throw;
  }
}

Cell* N_reduce(Cell* args, Pos*) {
  Cell* v = &args[0];
  if (ref(&args[1])) {
    if (v->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, v);
    return reduce_block_words(VAL_SERIES(v), VAL_INDEX(v), &args[2], nullptr);
  }
  if (v->type == T_BLOCK) return reduce_block(VAL_SERIES(v), VAL_INDEX(v));
  if (v->type == T_HASH || v->type == T_LIST) {
    // Reduced as a block, then made the same kind again by its handler.  A
    // list's position is a node, not an index, so it is read as a block first.
    SaveMark mark;
    Cell src = *v;
    if (v->type == T_LIST) {
      src = *list_to_block(v);
      save_value(&src);
    }
    Cell r = *reduce_block(VAL_SERIES(&src), VAL_INDEX(&src));
    save_value(&r);
    Cell frame[3];
    init_datatype_cell(&frame[0], v->type);
    frame[1] = r;
    set_none(&frame[2]);
    return type_action_table[v->type](frame, A_TO);
  }
  return v;
}

// Answers false, with the throw value in *thrown, when a paren gave a break,
// return or throw: compose hands that on at once.  /deep recurses once per
// level of nesting, so the machine-stack check ends data nested too deep,
// or a block that holds itself, with the stack-overflow error, as copy/deep.
static bool compose_into(SerH out, const Cell* block, bool deep, bool only, Cell* thrown) {
  check_c_stack();
  for (uint32_t i = VAL_INDEX(block); i < VAL_TAIL(block); i++) {
    Cell c = *BLK_AT(VAL_SERIES(block), i);
    if (c.type == T_PAREN) {
      Pos here = ev.pos;
      ev.pos = Pos{VAL_SERIES(block), i};
      Cell r = *do_block(VAL_SERIES(&c), VAL_INDEX(&c));
      ev.pos = here;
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
  Cell* v = &args[0];
  if (v->type != T_BLOCK) return v;
  SaveMark mark;
  SerH out = make_block(nullptr, count_remaining_units(v));
  save_series(out);
  Cell thrown;
  if (!compose_into(out, v, ref(&args[1]), ref(&args[2]), &thrown)) {
    *RESULT_CELL = thrown;
    return RESULT_CELL;
  }
  set_series(RESULT_CELL, T_BLOCK, out);
  return RESULT_CELL;
}

Cell* N_construct(Cell* args, Pos*) {
  if (ref(&args[1])) return build_object(&args[0], VAL_CTX(&args[2]), nullptr, 2);
  return build_object(&args[0], base_object_context, nullptr, 2);
}

Cell* N_typeq(Cell* args, Pos*) {
  int t = args[0].type;
  if (ref(&args[1])) {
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
  Cell* b = &args[0];
  bool mark = is_true(&args[1]);
  bool all = ref(&args[2]), skip = ref(&args[3]);
  int step = skip ? VAL_INT(&args[4]) : 1;
  if (step < 1) step = 1;
  uint32_t n = count_remaining_units(b);
  if (!all && !skip && n > 1) n = 1;
  for (uint32_t k = 0; k < n; k++) {
    Cell* c = VAL_BLK(b) + k;
    bool on = (k % (uint32_t)step == 0) == mark;
    if (on) c->lflags |= LF_NEWLINE;
    else c->lflags &= (uint8_t)~LF_NEWLINE;
  }
  return b;
}

Cell* N_new_lineq(Cell* args, Pos*) {
  Cell* b = &args[0];
  if (count_remaining_units(b) == 0) return FALSE_CELL;
  return result_logic(VAL_BLK(b)->lflags & LF_NEWLINE);
}

Cell* N_as_string(Cell* args, Pos*) {
  args[0].type = T_STRING;
  return &args[0];
}

Cell* N_as_binary(Cell* args, Pos*) {
  args[0].type = T_BINARY;
  return &args[0];
}
