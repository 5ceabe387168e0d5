// Action handlers of object! and of the function kinds (native!, action!,
// op!, function!).
//
// Object values: w1 the object's context (slot 0 is `self`), w2 a block kept
// with it.  Function values: w1 the spec block, w2 the argument context, w3
// the routine index, the action number or the body block.
//
// Objects compare by identity (same context and kept block); functions by
// their three payload words.  Everything an object can do beyond the field
// access here (make with a prototype, merging) goes through build_object.
//
// Events: w1 the type code (byte 0), key char (byte 1), special-key number
// (byte 2) and window number (byte 3); w2 the offset as two signed 16-bit
// halves (x low); w3 the time; the flag byte the modifiers.
#include "boot_args.h"
#include "object.h"
#include "kernel/dispatch.h"
#include "kernel/error.h"
#include "kernel/words.h"
#include "kernel/eval.h"
#include "kernel/fatal.h"
#include "kernel/boot.h"
#include "kernel/hooks.h"
#include "boot_consts.h"
#include "typerow.h"
#include "kernel/gc.h"
#include "mold.h"

namespace {

Cell* same_result(const Cell* a, const Cell* b, int action, bool same) {
  bool r = a->type == b->type && same;
  if (action == A_NOT_EQUALQ || action == A_STRICT_NOT_EQUALQ) r = !r;
  return result_logic(r);
}

bool is_comparison(int action) { return action >= A_SAMEQ && action <= A_STRICT_NOT_EQUALQ; }

// The index of pick: an integer or logic (true 1, false 2); functions and
// events also take a truncated decimal.
int pick_index(const Cell* obj, const Cell* index) {
  switch (index->type) {
    case T_INTEGER: return VAL_INT(index);
    case T_DECIMAL:
      if (obj->type == T_OBJECT) break;
      return (int)get_double(index);
    case T_LOGIC: return VAL_LOGIC(index) ? 1 : 2;
    default: break;
  }
  raise_error_arg(ERR_INVALID_ARG, obj);
}

// A block of the keys of a context as plain words (from slot `first`).
SerH context_words(CtxH c, uint32_t first, bool bind_to) {
  uint32_t n = CTX_LEN(c);
  SerH blk = make_block(nullptr, n > first ? n - first : 0);
  for (uint32_t i = first; i < n; i++) {
    if (is_free_key(CTX_KEY(c, i))) continue;
    Cell* w = append_value(blk);
    init_word(w, CTX_KEY(c, i)->w1);
    if (bind_to) {
      w->w2 = i;
      w->w3 = c;
    }
  }
  return blk;
}

}  // namespace

// Set-word / value pairs of the fields after `self`, the set-words bound to
// the object.
static SerH object_to_block(const Cell* obj) {
  CtxH c = VAL_CTX(obj);
  uint32_t n = CTX_LEN(c);
  SerH blk = make_block(nullptr, n > 1 ? 2 * (n - 1) : 0);
  for (uint32_t i = 1; i < n; i++) {
    if (is_free_key(CTX_KEY(c, i))) continue;
    Cell* w = append_value(blk);
    init_word(w, CTX_KEY(c, i)->w1, T_SET_WORD);
    w->w2 = i;
    w->w3 = c;
    *append_value(blk) = *CTX_VALUE(c, i);
  }
  return blk;
}

Cell* T_Object(Cell* args, int action) {
  Cell* obj = &args[ACT_VALUE];
  if (is_comparison(action)) {
    // An object is its context: a cell made from the context alone (as
    // native code makes them) and the script's own cell, which also carries
    // the spec, are the same object.
    const Cell* b = &args[ACT_ARG];
    return same_result(obj, b, action, obj->w1 == b->w1);
  }

  switch (action) {
    case A_PICK:
    case A_FIRST:
    case A_SECOND:
    case A_THIRD: {
      int n = action == A_PICK ? pick_index(obj, &args[ARG_pick::index]) : action - A_FIRST + 1;
      CtxH c = VAL_CTX(obj);
      SerH blk;
      if (n == 1) blk = context_words(c, 0, false);
      else if (n == 2) blk = context_values(c, 0);
      else if (n == 3 && action != A_PICK) blk = object_to_block(obj);
      else raise_error(ERR_PAST_END);
      set_series(RESULT_CELL, T_BLOCK, blk);
      return RESULT_CELL;
    }

    case A_PATH: {
      Cell* sel = &args[ARG_path::selector];
      if (!is_word_kind(sel->type)) raise_error_arg(ERR_INVALID_PATH, sel);
      int i = find_canon_index(VAL_CTX(obj), VAL_CANON(sel));
      if (i < 0) raise_error_arg(ERR_INVALID_PATH, sel);
      Cell* field = CTX_VALUE(VAL_CTX(obj), (uint32_t)i);
      if (args[ACT_PATH_STORE].type == T_UNSET) return field;
      if (CTX_KEY(VAL_CTX(obj), (uint32_t)i)->lflags & LF_PROTECTED) raise_error_arg(ERR_LOCKED_WORD, sel);
      *field = args[ACT_PATH_STORE];
      field->flags &= (uint8_t)~CF_UNCHANGED;
      return &args[ACT_PATH_STORE];
    }

    case A_FIND:
    case A_SELECT: {
      Cell* w = &args[ACT_ARG];
      if (!is_word_kind(w->type)) raise_error_arg(ERR_INVALID_ARG, w);
      int i = find_canon_index(VAL_CTX(obj), VAL_CANON(w));
      if (action == A_FIND) return result_logic(i >= 0);
      return i < 0 ? NONE_CELL : CTX_VALUE(VAL_CTX(obj), (uint32_t)i);
    }

    case A_MAKE: {
      Cell* spec = &args[ARG_make::spec];
      if (obj->type == T_DATATYPE) {
        if (obj->w1 != T_OBJECT || spec->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, spec);
        return build_object(spec, base_object_context, nullptr, BUILD_EVALUATE);
      }
      if (spec->type == T_BLOCK) return build_object(spec, VAL_CTX(obj), nullptr, BUILD_EVALUATE);
      if (spec->type == T_OBJECT) return build_object(spec, VAL_CTX(obj), spec, BUILD_EVALUATE);
      raise_error_arg(ERR_INVALID_ARG, spec);
    }

    case A_QUERY:   // the query native on an object: query object /clear
      return query_object_changes(obj, is_true(&args[ARG_query::clear]));

    case A_COPY: {
      CtxH c = copy_context(VAL_CTX(obj), false);
      set_cell(RESULT_CELL, T_OBJECT, c, obj->w2);
      return RESULT_CELL;
    }

    default:
      return action_cannot_use(args, action);
  }
}

Cell* T_Function(Cell* args, int action) {
  Cell* f = &args[ACT_VALUE];
  if (is_comparison(action)) {
    const Cell* b = &args[ACT_ARG];
    return same_result(f, b, action, f->w1 == b->w1 && f->w2 == b->w2 && f->w3 == b->w3);
  }
  switch (action) {
    case A_PICK:
    case A_FIRST:
    case A_SECOND:
    case A_THIRD: {
      int n = action == A_PICK ? pick_index(f, &args[ARG_pick::index]) : action - A_FIRST + 1;
      if (n == 1) {
        // The argument words of the function, in order, as a new block.
        CtxH c = VAL_FUNC_ARGS(f);
        SerH blk = make_block(nullptr, c ? CTX_LEN(c) : 0);
        for (uint32_t i = 0; c && i < CTX_LEN(c); i++) {
          Cell* k = CTX_KEY(c, i);
          Cell* w = append_value(blk);
          init_word(w, k->w1, is_word_kind(k->type) ? k->type : (uint8_t)T_WORD);
        }
        set_series(RESULT_CELL, T_BLOCK, blk);
        return RESULT_CELL;
      }
      if (n == 2) {
        if (f->type == T_FUNCTION) set_series(RESULT_CELL, T_BLOCK, f->w3);
        else if (f->type == T_ACTION || f->type == T_OP) set_integer(RESULT_CELL, (int32_t)f->w3);
        else set_none(RESULT_CELL);
        return RESULT_CELL;
      }
      if (n == 3) {
        set_series(RESULT_CELL, T_BLOCK, VAL_FUNC_SPEC(f));
        return RESULT_CELL;
      }
      raise_error(ERR_PAST_END);
    }
    default:
      return action_cannot_use(args, action);
  }
}

// ---- making objects ---------------------------------------------------------------

// Copies a value into a new object: functions are cloned for it, series are
// copied and blocks rebound from the object they came from.
static void copy_field_value(Cell* slot, const Cell* value, CtxH new_obj, CtxH old_obj) {
  if (value->type == T_FUNCTION) {
    clone_function(slot, value, new_obj, old_obj);
  } else if (value->type >= T_BITSET && value->w1) {
    if (copy_value_series(slot, value) && old_obj) rebind_block(new_obj, BLK_HEAD(slot->w1), old_obj);
  } else {
    *slot = *value;
  }
}

Cell* build_object(const Cell* spec_block, CtxH parent, const Cell* second_object, int mode) {
  if (parent && SER_TAIL(CTX_KEYS(parent)) != SER_TAIL(CTX_VALUES(parent))) fatal_error(FATAL_CONTEXT_OUT_OF_STEP);
  SaveMark keep;
  save_value(spec_block);
  if (second_object) save_value(second_object);

  CtxH second = second_object ? VAL_CTX(second_object) : 0;
  // A parent without keys has no self slot to inherit: start as from none.
  CtxH made_from = parent;
  if (parent && SER_TAIL(CTX_KEYS(parent)) == 0) parent = 0;
  uint32_t base = parent ? SER_TAIL(CTX_KEYS(parent)) : 1;

  // Set-words that will need new slots (an upper bound: repeats are trimmed).
  uint32_t extra = 0;
  if (second) {
    for (uint32_t i = 1; i < CTX_LEN(second); i++)
      if (!is_free_key(CTX_KEY(second, i)) && (!parent || find_canon_index(parent, CTX_KEY(second, i)->w3) < 0))
        extra++;
  } else {
    for (const Cell* c = VAL_BLK(spec_block); c->type != T_END; c++)
      if (c->type == T_SET_WORD && (!parent || find_canon_index(parent, VAL_CANON(c)) < 0)) extra++;
  }

  CtxH ctx;
  {
    GcBlock block;
    ctx = make_context(parent, base + extra, parent && extra == 0);
    CTX(ctx)->parent = made_from;
    push_call_frame_object(ctx);
  }

  // Keys: the parent's, then the new set-words once each.
  uint32_t filled = base;
  if (!(parent && extra == 0)) {
    if (parent) {
      memcpy(BLK_HEAD(CTX_KEYS(ctx)), BLK_HEAD(CTX_KEYS(parent)), (size_t)base * sizeof(Cell));
    } else {
      make_key(CTX_KEY(ctx, 0), intern_word("self"));
    }
    auto add_key = [&](Sym sym) {
      Sym canon = canonical_of(sym);
      if (find_canon_index(ctx, canon) >= 0) return;
      make_key(CTX_KEY(ctx, filled++), sym);
    };
    // Keys past `filled` are still zero, so the search above only finds real ones.
    if (second) {
      for (uint32_t i = 1; i < CTX_LEN(second); i++)
        if (!is_free_key(CTX_KEY(second, i))) add_key(CTX_KEY(second, i)->w1);
    } else if (mode == BUILD_PAIRS_ONLY) {
      // Construction: set-word and value pairs, so a value that is itself
      // a set-word names no field (what mold/all writes loads back as it was).
      for (const Cell* c = VAL_BLK(spec_block); c->type == T_SET_WORD; c += 2) {
        add_key(VAL_SYM(c));
        if (c[1].type == T_END) break;
      }
    } else {
      for (const Cell* c = VAL_BLK(spec_block); c->type != T_END; c++)
        if (c->type == T_SET_WORD) add_key(VAL_SYM(c));
    }
    SER(CTX_KEYS(ctx))->tail = filled;
    set_end(CTX_KEY(ctx, filled));
    SER(CTX_VALUES(ctx))->tail = filled;
    set_end(CTX_VALUE(ctx, filled));
  }

  // Values: the parent's, copied for the new object.
  if (parent) {
    for (uint32_t i = 1; i < base; i++) {
      Cell v = *CTX_VALUE(parent, i);
      copy_field_value(CTX_VALUE(ctx, i), &v, ctx, parent);
    }
  }
  set_cell(CTX_VALUE(ctx, 0), T_OBJECT, ctx, spec_block->type == T_BLOCK ? VAL_SERIES(spec_block) : 0);

  if (second) {
    for (uint32_t i = 1; i < CTX_LEN(second); i++) {
      if (is_free_key(CTX_KEY(second, i))) continue;
      int slot = find_canon_index(ctx, CTX_KEY(second, i)->w3);
      if (slot <= 0) continue;
      Cell v = *CTX_VALUE(second, i);
      copy_field_value(CTX_VALUE(ctx, (uint32_t)slot), &v, ctx, second);
    }
  } else {
    bind_block(ctx, VAL_BLK(spec_block), false);
    block_changed(VAL_SERIES(spec_block));
    if (mode == BUILD_EVALUATE) {
      // A break, return or throw out of the spec ends the making and goes
      // on in place of the object.
      Cell* r = do_block(VAL_SERIES(spec_block), VAL_INDEX(spec_block));
      if (is_throw_value(r)) {
        pop_call_frame();
        return r;
      }
    } else if (mode == BUILD_CONSTRUCT) {
      Cell* pos = VAL_BLK(spec_block);
      while (pos->type != T_END) construct_next_value(ctx, pos, true);
    } else {
      SerH s = VAL_SERIES(spec_block);
      for (uint32_t i = VAL_INDEX(spec_block); i + 1 < SER_TAIL(s); i += 2) {
        const Cell* w = BLK_AT(s, i);
        if (w->type != T_SET_WORD) break;
        int slot = find_word_index(ctx, w);
        if (slot > 0) *CTX_VALUE(ctx, (uint32_t)slot) = *BLK_AT(s, i + 1);
      }
    }
  }

  pop_call_frame();
  uint32_t n = CTX_LEN(ctx);
  for (uint32_t i = 0; i < n; i++) CTX_VALUE(ctx, i)->flags |= CF_UNCHANGED;
  return CTX_VALUE(ctx, 0);
}

// ---- query on objects ----------------------------------------------------------

Cell* query_object_changes(const Cell* obj, bool clear) {
  CtxH c = VAL_CTX(obj);
  uint32_t n = CTX_LEN(c), changed = 0;
  auto changed_at = [c](uint32_t i) {
    return !(CTX_VALUE(c, i)->flags & CF_UNCHANGED) && !is_free_key(CTX_KEY(c, i));
  };
  for (uint32_t i = 1; i < n; i++)
    if (changed_at(i)) changed++;
  if (!changed) return NONE_CELL;
  SerH blk = make_block(nullptr, changed);
  for (uint32_t i = 1; i < n; i++) {
    if (!changed_at(i)) continue;
    Cell* v = CTX_VALUE(c, i);
    Cell* w = append_value(blk);
    init_word(w, CTX_KEY(c, i)->w1);
    w->flags &= (uint8_t)~CF_UNBOUND;
    w->w2 = i;
    w->w3 = c;
    if (clear) v->flags |= CF_UNCHANGED;
  }
  set_series(RESULT_CELL, T_BLOCK, blk);
  return RESULT_CELL;
}

// ---- events ---------------------------------------------------------------------

// The face of an event's window; the window layer supplies it.
Cell* event_window_face(uint32_t window) { return hooks.event_window_face ? hooks.event_window_face(window) : nullptr; }

namespace {

const char* const event_type_names[EVENT_KIND_COUNT] = {
#define EVENT_KIND(name, word) word,
#include "kernel/events.def"
#undef EVENT_KIND
};
// An event's fields, numbered from 1 as pick and path selectors count them.
#define EVENT_FIELD_ROWS(X) \
  X(EF_TYPE, "type")        \
  X(EF_KEY, "key")          \
  X(EF_OFFSET, "offset")    \
  X(EF_TIME, "time")        \
  X(EF_SHIFT, "shift")      \
  X(EF_CONTROL, "control")  \
  X(EF_FACE, "face")        \
  X(EF_DOUBLE_CLICK, "double-click")
#define EVENT_FIELD_ENUM(row, word) row,
#define EVENT_FIELD_WORD(row, word) word,
enum EventField { EF_NONE, EVENT_FIELD_ROWS(EVENT_FIELD_ENUM) EF_END };
const char* const event_field_names[] = {EVENT_FIELD_ROWS(EVENT_FIELD_WORD)};
#undef EVENT_FIELD_ENUM
#undef EVENT_FIELD_WORD
// Special key codes count from the `w_v:` group of the built-in words.
enum { EVENT_FIELDS = EF_END - 1, KEY_WORD_BASE = WG_W_V };

// The field number of a word, 0 when it names none.
int event_field_of(const Cell* w) {
  static Sym fields[EVENT_FIELDS] = {};
  if (!fields[0])
    for (int i = 0; i < EVENT_FIELDS; i++) fields[i] = canonical_of(intern_word(event_field_names[i]));
  Sym s = VAL_CANON(w);
  for (int i = 0; i < EVENT_FIELDS; i++)
    if (fields[i] == s) return i + 1;
  return EF_NONE;
}

Cell* event_field(const Cell* ev, int n) {
  int kind = VAL_EVENT_TYPE(ev);
  switch (n) {
    case EF_TYPE:
      if (kind >= EVENT_KIND_COUNT) return NONE_CELL;
      init_word(RESULT_CELL, intern_word(event_type_names[kind]));
      return RESULT_CELL;
    case EF_KEY: {
      if (kind != EVT_KEY) return NONE_CELL;
      int special = VAL_EVENT_KEY(ev);
      if (!special) {
        set_char(RESULT_CELL, (uint8_t)VAL_EVENT_CHAR(ev));
        return RESULT_CELL;
      }
      Sym s = builtin_word(KEY_WORD_BASE + special);
      if (!s) return NONE_CELL;
      init_word(RESULT_CELL, s);
      return RESULT_CELL;
    }
    case EF_OFFSET: set_pair(RESULT_CELL, VAL_EVENT_X(ev), VAL_EVENT_Y(ev)); return RESULT_CELL;
    case EF_TIME: return result_int((int32_t)VAL_EVENT_TIME(ev));
    case EF_SHIFT: return result_logic(event_has(ev, EVM_SHIFT));
    case EF_CONTROL: return result_logic(event_has(ev, EVM_CONTROL));
    case EF_FACE: {
      Cell* face = event_window_face((uint32_t)VAL_EVENT_WINDOW(ev));
      return face ? face : NONE_CELL;
    }
    case EF_DOUBLE_CLICK: return result_logic(event_has(ev, EVM_DOUBLE));
    default: return NONE_CELL;
  }
}

bool same_event(const Cell* a, const Cell* b) {
  return b->type == T_EVENT && a->w1 == b->w1 && a->w2 == b->w2 && a->w3 == b->w3;
}

}  // namespace

int compare_events(const Cell* a, const Cell* b) {
  const uint32_t wa[3] = {a->w1, a->w2, a->w3}, wb[3] = {b->w1, b->w2, b->w3};
  for (int i = 0; i < 3; i++)
    if (wa[i] != wb[i]) return wa[i] < wb[i] ? -1 : 1;
  return 0;
}

Cell* T_Event(Cell* args, int action) {
  Cell* ev = &args[ACT_VALUE];
  switch (action) {
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ:
      return result_logic(same_event(ev, &args[ACT_ARG]));
    case A_NOT_EQUALQ: case A_STRICT_NOT_EQUALQ:
      return result_logic(!same_event(ev, &args[ACT_ARG]));
    case A_PICK: {
      int n = pick_index(ev, &args[ARG_pick::index]);
      return n >= 1 && n <= EVENT_FIELDS ? event_field(ev, n) : NONE_CELL;
    }
    case A_FIRST: case A_SECOND: case A_THIRD: case A_FOURTH: case A_FIFTH: case A_SIXTH: case A_SEVENTH:
      return event_field(ev, EF_TYPE + (action - A_FIRST));
    case A_PATH: {
      const Cell* sel = &args[ARG_path::selector];
      // Event fields are read-only.
      Cell* store = &args[ACT_PATH_STORE];
      if (store->type != T_UNSET && store->type != T_END) raise_error_arg(ERR_INVALID_PATH, sel);
      if (sel->type == T_INTEGER) {
        int n = VAL_INT(sel);
        return n >= 1 && n <= EVENT_FIELDS ? event_field(ev, n) : NONE_CELL;
      }
      int n = sel->type == T_WORD ? event_field_of(sel) : 0;
      if (!n) raise_error_arg(ERR_INVALID_PATH, sel);
      return event_field(ev, n);
    }
    case A_MAKE:
      set_cell(RESULT_CELL, T_EVENT);
      return RESULT_CELL;
    default:
      return action_cannot_use(args, action);
  }
}

// ---- the rows of the function, object and event datatypes --------------------

// Functions and contexts are ordered by the node that identifies them.
int compare_function_cells(const Cell* a, const Cell* b, bool) { return (a->w3 > b->w3) - (a->w3 < b->w3); }
int compare_context_cells(const Cell* a, const Cell* b, bool) { return (a->w1 > b->w1) - (a->w1 < b->w1); }

// Handles count 8-byte units; context nodes are 16 bytes.
static uint32_t hash_object(const Cell* v, uint32_t) { return v->w1 / 2; }

static int compare_event_cells(const Cell* a, const Cell* b, bool) { return compare_events(a, b); }

// make object! [...], or #[object! [...]] under /all; formed, one field a line.
void mold_object_cell(std::string& o, const Cell* v, uint32_t flags) {
  CtxH ctx = VAL_CTX(v);
  uint32_t len = CTX_LEN(ctx);
  bool form = flags & MOLD_FORM, all = flags & MOLD_ALL;
  if (form) {
    for (uint32_t i = 1; i < len; i++) {
      if (is_free_key(CTX_KEY(ctx, i))) continue;
      o += symbol_name(VAL_SYM(CTX_KEY(ctx, i)));
      o += ": ";
      mold_cell(o, CTX_VALUE(ctx, i), flags & ~(uint32_t)MOLD_FORM);
      o += '\n';
    }
    return;
  }
  // A port has no construction syntax: #[port! ...] would not load.
  if (all && v->type == T_PORT) raise_error_arg(ERR_INVALID_ARG, v);
  const char* kind = v->type == T_PORT ? "port" : "object";
  MoldLevel construct(all), block;
  o += all ? "#[" : "make ";
  o += kind;
  o += "! [";
  if (on_mold_stack(ctx | MOLD_CTX_TAG)) {
    mold_met_itself(v, flags);
    o += "...]";
    if (all) o += ']';
    return;
  }
  MoldGuard guard(ctx | MOLD_CTX_TAG);
  {
    MoldNest nest;
    for (uint32_t i = 1; i < len; i++) {
      if (is_free_key(CTX_KEY(ctx, i))) continue;
      mold_indent(o, flags);
      if (all) mold_check_word(CTX_KEY(ctx, i), T_SET_WORD, VAL_SYM(CTX_KEY(ctx, i)));
      o += symbol_name(VAL_SYM(CTX_KEY(ctx, i)));
      o += ": ";
      const Cell* val = CTX_VALUE(ctx, i);
      // A word value gets a quote so that it loads as a word; the operator
      // and slash words cannot take one and are written bare.
      if (val->type == T_WORD && !all && !strchr("<>/", symbol_name(VAL_SYM(val))[0])) o += '\'';
      mold_cell(o, val, flags);
    }
  }
  mold_indent(o, flags);
  o += ']';
  if (all) o += ']';
}

// A function's spec and body; formed, only its name.
static void mold_function(std::string& o, const Cell* v, uint32_t flags) {
  if (flags & MOLD_FORM) {
    mold_plain_name(o, v, flags);
    return;
  }
  Cell spec, body;
  set_series(&spec, T_BLOCK, VAL_FUNC_SPEC(v), 0);
  set_series(&body, T_BLOCK, v->w3, 0);
  mold_two_blocks(o, "#[function! ", "func ", &spec, &body, flags);
}

// An event has no text.
static void mold_event(std::string&, const Cell*, uint32_t) {}

static bool construct_function(Cell* result, int, const Cell* spec, const Cell* body) {
  if (spec->type != T_BLOCK || body->type != T_BLOCK) return false;
  make_function(result, spec, body, global_context);
  return true;
}

static bool construct_object(Cell* result, int, const Cell* body, const Cell*) {
  if (body->type != T_BLOCK) return false;
  *result = *build_object(body, 0, nullptr, BUILD_PAIRS_ONLY);
  return true;
}

extern const TypeRow native_row = {
    .actions = T_Function, .mark = mark_native_cell, .compare = compare_function_cells};
extern const TypeRow function_row = {.actions = T_Function,
                                     .mark = mark_function_cell,
                                     .compare = compare_function_cells,
                                     .mold = mold_function,
                                     .construct = construct_function};
// A port is a port object's context; the port system brings its actions
// (ports/port_actions.cpp), which raise cannot-use until it starts.
extern const TypeRow port_row = {
    .actions = action_cannot_use, .mark = mark_context_cell, .compare = compare_context_cells, .mold = mold_object_cell};
extern const TypeRow object_row = {.actions = T_Object,
                                   .mark = mark_object_cell,
                                   .compare = compare_context_cells,
                                   .hash = hash_object,
                                   .mold = mold_object_cell,
                                   .construct = construct_object};
extern const TypeRow event_row = {.actions = T_Event, .compare = compare_event_cells, .mold = mold_event};
