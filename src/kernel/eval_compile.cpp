// The evaluator's compiler: a block's leading steps, from an index, into a
// short list of ops (eval_ops.def) that eval_run.cpp runs.  Made once per
// stamp of the block, at its second run under that stamp.  The compiler looks
// only at the cells and what the words held when it ran: the kind of each
// step (a plain value or a chain of integer ops, set into a word or not; a
// call of if, either or unless with such a condition and literal blocks; an
// expression of terms with a paren or a call among them; a word holding a
// function, native or action) and where each word is bound.  Nothing it
// notes is trusted later without a check: the runner reads every word's
// value again and hands the step back to the tree walker when it is not
// what the op needs.  Compiling stops at the first step of no such kind
// and at CODE_OPS_MAX ops; the walker takes the steps after that.  Where a
// call's arguments end is known only when they are taken: the compiler goes
// on from where they would end now, and the runner takes those ops only
// when the call did end there.
#include "kernel/eval_protocol.h"

#if TOVRA_RESOLVED_FORM

namespace {

struct Compiler;
bool compile_native(Compiler& c, uint32_t at, uint32_t* end, bool* open);
void compile_paren_call(Compiler& c, uint32_t term);
bool compile_step(Compiler& c, uint32_t at, uint32_t* end, bool* open);
bool expr_end(const Compiler& c, uint32_t at, uint32_t* end, int depth);
bool function_word(const Cell* x);

// How deep picks hold their blocks' steps (a held block's pick holds its
// own): each level compiles on the stack.
enum : uint32_t { HELD_DEPTH_MAX = 2 };

struct Compiler {
  const Cell* data;
  uint32_t tail;
  uint32_t count;
  uint32_t depth = 0;   // picks' held blocks around it
  CodeOp op[CODE_OPS_MAX];
};

bool emit(Compiler& c, uint8_t code, uint8_t kind, uint32_t at, CtxH ctx = 0, uint32_t slot = 0) {
  if (c.count >= CODE_OPS_MAX) return false;
  c.op[c.count++] = CodeOp{code, kind, 0, at, ctx, slot};
  return true;
}

bool bound_word(const Cell* c) { return (c->type == T_WORD || c->type == T_GET_WORD) && !(c->flags & CF_UNBOUND); }

// An operand: a literal integer or a bound word or get-word; alone (no op
// after it), any cell the walker takes as a plain value.
bool compile_operand(Compiler& c, uint32_t at, bool alone) {
  const Cell* x = c.data + at;
  if (x->type == T_INTEGER) return emit(c, OP_OPERAND, OPERAND_INTEGER, at, 0, (uint32_t)VAL_INT(x));
  // A word holding a function now is a call, not an operand.
  if (bound_word(x) &&
      (x->type == T_GET_WORD || !is_function_kind(CTX_VALUE(VAL_WORD_CTX(x), VAL_WORD_INDEX(x))->type)))
    return emit(c, OP_OPERAND, x->type == T_WORD ? OPERAND_WORD : OPERAND_GET_WORD, at, VAL_WORD_CTX(x),
                VAL_WORD_INDEX(x));
  if (alone && x->type != T_WORD && x->type != T_GET_WORD && plain_value(x)) return emit(c, OP_OPERAND, OPERAND_LITERAL, at);
  return false;
}

// An operand and the (op, operand) pairs after it: what the walker takes
// without an evaluation step when every operand is an integer.  Answers
// how many ops, or -1; *end: the cell after the last operand.
int compile_chain(Compiler& c, uint32_t at, uint32_t* end) {
  if (at >= c.tail) return -1;
  bool alone = at + 1 >= c.tail || !is_op_word(c.data + at + 1);
  uint32_t head = c.count;
  if (!compile_operand(c, at, alone)) return -1;
  int ops = 0;
  uint32_t k = at + 1;
  while (k < c.tail && is_op_word(c.data + k)) {
    const Cell* w = c.data + k;
    if ((w->flags & CF_UNBOUND) || k + 1 >= c.tail) return -1;
    if (!emit(c, OP_OP, 0, k, VAL_WORD_CTX(w), VAL_WORD_INDEX(w)) || !compile_operand(c, k + 1, false)) return -1;
    ops++;
    k += 2;
  }
  c.op[head].n = (uint16_t)ops;
  *end = k;
  return ops;
}

// A step the walker takes without evaluating: `x: x + 1`, `n < 2`, `n`.
bool compile_value_step(Compiler& c, uint32_t at, uint32_t* end) {
  const Cell* x = c.data + at;
  uint32_t head = c.count;
  bool set = x->type == T_SET_WORD;
  if (set && (x->flags & CF_UNBOUND)) return false;
  if (!emit(c, OP_STEP_VALUE, set, at, set ? VAL_WORD_CTX(x) : 0, set ? VAL_WORD_INDEX(x) : 0)) return false;
  int ops = compile_chain(c, at + set, end);
  if (ops < 0) return false;
  c.op[head].n = (uint16_t)ops;
  return true;
}

// The one step of the block at cell b as its own form would hold it, into
// bc's ops; false when it has none such or more than one.
bool compile_held_step(Compiler& bc, const Cell* b) {
  const SerH blk = VAL_SERIES(b);
  const uint32_t index = VAL_INDEX(b);
  bc.data = BLK_HEAD(blk);
  bc.tail = SER_TAIL(blk);
  bc.count = 0;
  uint32_t end;
  bool open;
  if (index >= bc.tail || !compile_step(bc, index, &end, &open)) return false;
  return (!open || expr_end(bc, index, &end, 0)) && end == bc.tail;
}

// The steps of the pick at op head's literal blocks (at cell k), each
// held when it is one step the compiler takes: its HELD_BLOCK (after the
// held callee) notes the block's stamp and where its step's ops are, put
// after the condition's; the held callee's spare byte counts them.  The
// runner takes a block's step while the block keeps the stamp noted.  A
// block not held notes a stamp it has had (stamps only rise), which it
// never has again.
void compile_held_blocks(Compiler& c, uint32_t head, uint32_t k, uint32_t blocks) {
  const uint32_t mark = c.count;
  for (uint32_t i = 0; i < blocks; i++) {
    const Cell* b = c.data + k + i;
    CodeOp& h = c.op[head + AT_HELD_BLOCKS + i];
    h = CodeOp{OP_HELD_BLOCK, 0, 0, VAL_INDEX(b), VAL_SERIES(b), SER(VAL_SERIES(b))->stamp - 1};
    if (c.depth >= HELD_DEPTH_MAX) continue;
    Compiler bc;
    bc.depth = c.depth + 1;
    if (!compile_held_step(bc, b) || c.count + bc.count > CODE_OPS_MAX || c.count + bc.count - mark > UINT8_MAX)
      continue;
    h.kind = bc.op[0].code == OP_STEP_VALUE ? HELD_VALUE : HELD_STEP;
    h.n = (uint16_t)(c.count - (head + AT_HELD_BLOCKS + i));
    h.slot++;   // its stamp now
    memcpy(c.op + c.count, bc.op, bc.count * sizeof(CodeOp));
    c.count += bc.count;
  }
  ((uint8_t*)&c.op[head + AT_HELD])[offsetof(Cell, spare)] = (uint8_t)(c.count - mark);
}

// A word holding if, either or unless, a condition the walker takes
// without evaluating, then the literal blocks with no op after them.
bool compile_pick_step(Compiler& c, uint32_t at, uint8_t kind, uint32_t* end) {
  const Cell* w = c.data + at;
  uint32_t head = c.count;
  uint32_t blocks = kind == SC_EITHER ? 2u : 1u;
  uint32_t k;
  if (!emit(c, OP_STEP_PICK, kind, at, VAL_WORD_CTX(w), VAL_WORD_INDEX(w)) || c.count + 3 > CODE_OPS_MAX) return false;
  // The callee as it is now, in the next op's room (same_callee reads it),
  // then room for the blocks' HELD_BLOCKs (the second none of if's).
  memcpy((void*)&c.op[c.count++], CTX_VALUE(VAL_WORD_CTX(w), VAL_WORD_INDEX(w)), sizeof(Cell));
  c.op[c.count + 1] = CodeOp{OP_HELD_BLOCK, 0, 0, 0, 0, 0};
  c.count += 2;
  uint32_t mark = c.count;
  int ops = compile_chain(c, at + 1, &k);
  bool call = false;
  if (ops < 0) {
    // A condition that is a call of its own (`series? :value`).
    c.count = mark;
    bool open = false;
    call = true;
    ops = compile_native(c, at + 1, &k, &open) && !open ? 0 : -1;
  }
  // A call's n is where the blocks are, from the word.
  if (call && ops == 0) ops = k - at > UINT16_MAX ? -1 : (int)(k - at);
  if (ops < 0 || k + blocks > c.tail || c.data[k].type != T_BLOCK || (blocks == 2 && c.data[k + 1].type != T_BLOCK) ||
      (k + blocks < c.tail && is_op_word(c.data + k + blocks)))
    return false;
  c.op[head].n = (uint16_t)ops;
  *end = k + blocks;
  compile_held_blocks(c, head, k, blocks);
  return true;
}

// An argument of a compiled call: a chain the walker takes without a
// step, a call of if, either or unless, a call of a native or action, or
// a call of a function (a STEP_CALL, whose end is expr_end's guess: the
// runner goes on with the ops after it only when it ended there).
bool compile_arg(Compiler& c, uint32_t at, uint32_t* end) {
  const Cell* x = c.data + at;
  uint32_t mark = c.count;
  if (x->type == T_WORD && !(x->flags & CF_UNBOUND) && !is_op_word(x)) {
    const Cell* v = CTX_VALUE(VAL_WORD_CTX(x), VAL_WORD_INDEX(x));
    uint8_t kind = v->type == T_NATIVE ? native_shortcut(v->w3) : (uint8_t)SC_NONE;
    if (kind == SC_IF || kind == SC_EITHER || kind == SC_UNLESS) {
      if (compile_pick_step(c, at, kind, end)) return true;
      c.count = mark;
      return false;
    }
  }
  bool open = false;
  if (compile_native(c, at, end, &open) && !open) return true;
  c.count = mark;
  if (compile_chain(c, at, end) >= 0) return true;
  c.count = mark;
  if (function_word(x) && expr_end(c, at, end, 0))
    return emit(c, OP_STEP_CALL, 0, at, VAL_WORD_CTX(x), VAL_WORD_INDEX(x));
  return false;
}

// A call of a native or action (not make, nor if, either, unless or not)
// through a bound word, or through a path of such a word and a refinement
// that takes no arguments (`insert/only`): the callee as it was, then its
// arguments, as many as compile (*open when not all of them did).
bool compile_native(Compiler& c, uint32_t at, uint32_t* end, bool* open) {
  const Cell* x = c.data + at;
  const Cell* w = x;
  SerH ps = 0;
  if (x->type == T_PATH) {
    ps = VAL_SERIES(x);
    uint32_t pi = VAL_INDEX(x);
    if (SER_TAIL(ps) != pi + 2) return false;
    w = BLK_AT(ps, pi);
    if (!is_word_kind(w[1].type)) return false;
  }
  if (w->type != T_WORD || (w->flags & CF_UNBOUND) || is_op_word(w)) return false;
  const Cell* v = CTX_VALUE(VAL_WORD_CTX(w), VAL_WORD_INDEX(w));
  if (!(v->type == T_ACTION && v->w3 != A_MAKE) && !(v->type == T_NATIVE && native_shortcut(v->w3) == SC_NONE))
    return false;
  CtxH args = VAL_FUNC_ARGS(v);
  uint32_t n = CTX_LEN(args);
  const Cell* keys = BLK_HEAD(CTX_KEYS(args));
  uint32_t refine = 0;
  if (ps) {
    Sym want = canonical_of(VAL_SYM(w + 1));
    for (refine = 0; refine < n; refine++)
      if (keys[refine].type == T_REFINEMENT && keys[refine].w3 == want) break;
    if (refine >= n || refine > 254 || (refine + 1 < n && keys[refine + 1].type != T_REFINEMENT)) return false;
    refine++;
  }
  uint32_t plain = 0;
  while (plain < n && keys[plain].type == T_WORD) plain++;
  uint32_t head = c.count;
  if (n > UINT8_MAX || !emit(c, OP_CALL_NATIVE, (uint8_t)refine, at, VAL_WORD_CTX(w), VAL_WORD_INDEX(w)) ||
      c.count + 2 > CODE_OPS_MAX)
    return false;
  memcpy((void*)&c.op[c.count], v, sizeof(Cell));
  ((uint8_t*)&c.op[c.count++])[offsetof(Cell, spare)] = (uint8_t)n;   // same_callee does not compare it
  const bool index_move = !ps && is_index_move(v);
  emit(c, OP_ARGS, (uint8_t)((ps ? ARGS_PATH : 0) | (index_move ? ARGS_INDEX_MOVE : 0)), 0, ps,
       ps ? SER(ps)->stamp : 0);
  uint32_t k = at + 1, done = 0;
  for (; done < plain && k < c.tail; done++) {
    uint32_t e;
    if (!compile_arg(c, k, &e)) break;
    k = e;
  }
  *open = done < plain || (plain < n && keys[plain].type != T_REFINEMENT);
  for (uint32_t i = 0; i < done; i++) {
    if (!emit(c, OP_ARG_TYPES, 0, 0)) return false;
    if (!keys[i].w2) c.op[c.count - 1].n = NOTE_UNTYPED;
  }
  CodeOp& rest = c.op[head + AT_ARGS];
  const bool move_chain =
      index_move && done == 1 && c.op[head + AT_ARGUMENTS].code == OP_OPERAND && !(k < c.tail && is_op_word(c.data + k));
  const bool action = !*open && !refine && v->type == T_ACTION && v->w3 != 0;
  // A type test (an action without an action number) of one argument that
  // is a chain: one that is a call takes the frame's way at once.
  const bool type_test =
      n == 1 && done == 1 && v->type == T_ACTION && v->w3 == 0 && c.op[head + AT_ARGUMENTS].code == OP_OPERAND;
  rest.kind |= (*open ? 0 : ARGS_CLOSED) | (move_chain ? ARGS_MOVE_CHAIN : 0) | (action ? ARGS_ACTION : 0) |
               (type_test ? ARGS_TYPE_TEST : 0);
  c.op[head].n = (uint16_t)done;
  rest.n = (uint16_t)(c.count - head);
  rest.at = c.count - head - done;
  *end = k;
  return true;
}

// A bound word, not an op, holding a function.
bool function_word(const Cell* x) {
  return x->type == T_WORD && !(x->flags & CF_UNBOUND) && !is_op_word(x) &&
         CTX_VALUE(VAL_WORD_CTX(x), VAL_WORD_INDEX(x))->type == T_FUNCTION;
}

// A call of the function v through the bound word at `at`: the call's op,
// the callee as it was, an ARGS with the spec's stamp, a note for each
// leading argument word, then those arguments that are chains, up to the
// last with an op (ARGS' at: how many).  A CALL_CHAINS (a TERM_CHAINS when
// term, the last term of a STEP_TERMS) when there is one; else a
// CALL_FUNCTION when a leading argument word has a type block, a plain
// TERM_CALL when term.  Other calls are STEP_CALLs.
bool compile_function_call(Compiler& c, uint32_t at, const Cell* v, bool term = false) {
  const Cell* x = c.data + at;
  CtxH args = VAL_FUNC_ARGS(v);
  const uint32_t n = CTX_LEN(args);
  const Cell* keys = BLK_HEAD(CTX_KEYS(args));
  uint32_t plain = 0;
  bool typed = false;
  for (; plain < n && keys[plain].type == T_WORD; plain++) typed = typed || keys[plain].w2;
  const uint32_t head = c.count;
  if (plain <= UINT8_MAX && c.count + 3 + plain <= CODE_OPS_MAX) {
    emit(c, OP_CALL_FUNCTION, 0, at, VAL_WORD_CTX(x), VAL_WORD_INDEX(x));
    memcpy((void*)&c.op[c.count++], v, sizeof(Cell));
    // Closed: no argument words after the noted ones, only refinements.
    emit(c, OP_ARGS, plain == n || keys[plain].type == T_REFINEMENT ? ARGS_CLOSED : 0, 0, 0, spec_stamp_of(v));
    for (uint32_t i = 0; i < plain; i++) {
      emit(c, OP_ARG_TYPES, 0, 0);
      if (!keys[i].w2) c.op[c.count - 1].n = NOTE_UNTYPED;
    }
    // The walker's reading of a value alone is the quicker: chains are
    // kept up to the last with an op.
    const uint32_t notes_end = c.count;
    uint32_t chains = 0, k = at + 1, kept = 0, kept_count = c.count;
    for (; chains < plain; chains++) {
      const int ops = compile_chain(c, k, &k);
      if (ops < 0) break;
      if (ops > 0) kept = chains + 1, kept_count = c.count;
    }
    c.count = kept ? kept_count : notes_end;
    c.op[head].n = (uint16_t)plain;
    c.op[head + AT_ARGS].n = (uint16_t)(c.count - head);
    c.op[head + AT_ARGS].at = kept;
    if (kept) {
      c.op[head].code = term ? OP_TERM : OP_CALL_CHAINS;
      c.op[head].kind = term ? TERM_CHAINS : 0;
      return true;
    }
    if (typed && !term) return true;
  }
  c.count = head;
  return term && emit(c, OP_TERM, TERM_CALL, at, VAL_WORD_CTX(x), VAL_WORD_INDEX(x));
}

// A bound word or a path holding a native or action the runner calls from
// a CALL_NATIVE.
bool native_word(const Cell* x) {
  if (x->type == T_PATH) return true;   // compile_native reads the rest
  if (x->type != T_WORD || (x->flags & CF_UNBOUND) || is_op_word(x)) return false;
  const uint8_t t = CTX_VALUE(VAL_WORD_CTX(x), VAL_WORD_INDEX(x))->type;
  return t == T_NATIVE || t == T_ACTION;
}

// What a term at `at` would be, or 0: first, a literal integer, a word
// holding data or a paren; after an op, a plain value, a paren or a word
// holding a function.
uint8_t term_kind(const Compiler& c, uint32_t at, bool first) {
  const Cell* x = c.data + at;
  if (x->type == T_PAREN) return TERM_PAREN;
  if (first) return x->type == T_INTEGER ? TERM_INTEGER : x->type == T_WORD && plain_value(x) ? TERM_VALUE : 0;
  if (function_word(x)) return TERM_CALL;
  return plain_value(x) ? TERM_VALUE : 0;
}

// One expression of terms joined by ops, a paren or call among them: what
// the walker evaluates step by step (`(fib n - 1) + fib n - 2`).
bool compile_terms_step(Compiler& c, uint32_t at, uint32_t* end, bool* open) {
  uint32_t head = c.count;
  if (!emit(c, OP_STEP_TERMS, 0, at)) return false;
  uint32_t k = at, pairs = 0;
  bool calls = false, parens = false, native = false;
  for (;;) {
    uint8_t kind = term_kind(c, k, k == at);
    // A native's call after an op: its ops in the term's place, the last
    // term as a function's call is.  Only one that takes evaluated
    // arguments alone, at least one: the last takes any op after it, so the
    // call's own ops after it are none, as after a term.
    if (!kind && k != at && native_word(c.data + k)) {
      uint32_t e;
      bool native_open;
      const uint32_t call = c.count;
      if (!compile_native(c, k, &e, &native_open) || native_open || !c.op[call].n) return false;
      calls = native = *open = true;
      break;
    }
    if (!kind) return false;
    calls = calls || kind == TERM_PAREN || kind == TERM_CALL;
    parens = parens || kind == TERM_PAREN;
    const Cell* x = c.data + k;
    bool ok = kind == TERM_CALL ? compile_function_call(c, k, CTX_VALUE(VAL_WORD_CTX(x), VAL_WORD_INDEX(x)), true)
                                : emit(c, OP_TERM, kind, k);
    if (!ok) return false;
    // A call's arguments run on: it is the last term.
    if (kind == TERM_CALL) {
      *open = true;
      break;
    }
    if (k + 1 >= c.tail || !is_op_word(c.data + k + 1)) break;
    const Cell* w = c.data + k + 1;
    if ((w->flags & CF_UNBOUND) || k + 2 >= c.tail) return false;
    if (!emit(c, OP_OP, 0, k + 1, VAL_WORD_CTX(w), VAL_WORD_INDEX(w))) return false;
    pairs++;
    k += 2;
  }
  if (!calls) return false;
  c.op[head].n = (uint16_t)pairs;
  c.op[head].kind = (uint8_t)((parens ? TERMS_PAREN : 0) | (native ? TERMS_NATIVE : 0) |
                              (c.data[at].type == T_WORD ? TERMS_WORD : 0));
  const uint32_t own = c.count;
  if (c.op[head + 1].kind == TERM_PAREN) compile_paren_call(c, head + 1);
  c.op[head].slot = c.count - own;
  *end = k + 1;
  return true;
}

// Where the expression at `at` would end if it ran now, read from the
// cells and what the words hold: terms joined by ops, a term a plain cell
// or a call whose arguments are such expressions.  Only a guess for the
// compiler to go on with after a call: the runner goes on with the ops
// compiled there only when the call did end there.
enum : int { EXPR_DEPTH_MAX = 16 };

bool term_end(const Compiler& c, uint32_t at, uint32_t* end, int depth) {
  if (at >= c.tail || depth > EXPR_DEPTH_MAX) return false;
  const Cell* x = c.data + at;
  if (x->type == T_SET_WORD) return expr_end(c, at + 1, end, depth + 1);
  if (x->type == T_PATH || is_op_word(x)) return false;
  uint32_t k = at + 1;
  if (x->type == T_WORD && !(x->flags & CF_UNBOUND)) {
    const Cell* v = CTX_VALUE(VAL_WORD_CTX(x), VAL_WORD_INDEX(x));
    if (v->type == T_FUNCTION || v->type == T_NATIVE || v->type == T_ACTION) {
      CtxH args = VAL_FUNC_ARGS(v);
      const Cell* keys = BLK_HEAD(CTX_KEYS(args));
      for (uint32_t i = 0, n = CTX_LEN(args); i < n && keys[i].type != T_REFINEMENT; i++) {
        if (keys[i].type == T_WORD ? !expr_end(c, k, &k, depth + 1) : k++ >= c.tail) return false;
      }
    } else if (is_function_kind(v->type)) {
      return false;
    }
  }
  *end = k;
  return true;
}

bool expr_end(const Compiler& c, uint32_t at, uint32_t* end, int depth) {
  uint32_t k;
  if (!term_end(c, at, &k, depth)) return false;
  while (k < c.tail && is_op_word(c.data + k))
    if (!term_end(c, k + 1, &k, depth + 1)) return false;
  *end = k;
  return true;
}

// The paren of the TERM_PAREN at op term (a step's first term) when it is
// one call of a function with chain arguments, as its own form would hold
// it: that call's ops (a TERM_CHAINS made of the paren's cells) put after
// c's, the term's n where they are and its slot the paren's stamp.  The
// runner takes them only while the paren keeps that stamp.
void compile_paren_call(Compiler& c, uint32_t term) {
  const Cell* x = c.data + c.op[term].at;
  const SerH blk = VAL_SERIES(x);
  const uint32_t index = VAL_INDEX(x);
  Compiler pc;
  pc.data = BLK_HEAD(blk);
  pc.tail = SER_TAIL(blk);
  pc.count = 0;
  if (index >= pc.tail || !function_word(pc.data + index)) return;
  const Cell* w = pc.data + index;
  uint32_t end;
  if (!compile_function_call(pc, index, CTX_VALUE(VAL_WORD_CTX(w), VAL_WORD_INDEX(w)), true) ||
      pc.op[0].kind != TERM_CHAINS || !expr_end(pc, index, &end, 0) || end != pc.tail ||
      c.count + pc.count > CODE_OPS_MAX)
    return;
  memcpy(c.op + c.count, pc.op, pc.count * sizeof(CodeOp));
  c.op[term].n = (uint16_t)(c.count - term);
  c.op[term].slot = SER(blk)->stamp;
  c.count += pc.count;
}

// One step at `at`; false, with nothing kept, when it is of no kind the
// runner takes.  *open: its end is known only when it is taken.
bool compile_step(Compiler& c, uint32_t at, uint32_t* end, bool* open) {
  const Cell* x = c.data + at;
  uint32_t mark = c.count;
  *open = false;
  if (x->type == T_WORD && !(x->flags & CF_UNBOUND) && !is_op_word(x)) {
    const Cell* v = CTX_VALUE(VAL_WORD_CTX(x), VAL_WORD_INDEX(x));
    if (v->type == T_FUNCTION || v->type == T_NATIVE || v->type == T_ACTION) {
      uint8_t kind = v->type == T_NATIVE ? native_shortcut(v->w3) : (uint8_t)SC_NONE;
      if ((kind == SC_IF || kind == SC_EITHER || kind == SC_UNLESS) && compile_pick_step(c, at, kind, end)) return true;
      c.count = mark;
      if (compile_native(c, at, end, open)) return true;
      c.count = mark;
      *open = true;
      if (v->type == T_FUNCTION && compile_function_call(c, at, v)) return true;
      c.count = mark;
      return emit(c, OP_STEP_CALL, 0, at, VAL_WORD_CTX(x), VAL_WORD_INDEX(x));
    }
  }
  if (x->type == T_PATH) {
    if (compile_native(c, at, end, open)) return true;
    c.count = mark;
    return false;
  }
  if (x->type == T_SET_WORD && !(x->flags & CF_UNBOUND) && at + 1 < c.tail) {
    // A word set to a call's value (`value: either series? :value [...] [...]`).
    const Cell* y = c.data + at + 1;
    if ((y->type == T_WORD || y->type == T_PATH) && emit(c, OP_STEP_SET, 0, at, VAL_WORD_CTX(x), VAL_WORD_INDEX(x))) {
      uint32_t inner = c.count;
      if (y->type == T_WORD && !(y->flags & CF_UNBOUND) && !is_op_word(y)) {
        const Cell* v = CTX_VALUE(VAL_WORD_CTX(y), VAL_WORD_INDEX(y));
        uint8_t kind = v->type == T_NATIVE ? native_shortcut(v->w3) : (uint8_t)SC_NONE;
        if ((kind == SC_IF || kind == SC_EITHER || kind == SC_UNLESS) && compile_pick_step(c, at + 1, kind, end))
          return true;
      }
      c.count = inner;
      if (compile_native(c, at + 1, end, open)) return true;
      c.count = inner;
      // A word set to terms joined by ops (`total: total + length? s`).
      if (compile_terms_step(c, at + 1, end, open)) return true;
    }
    c.count = mark;
  }
  if (compile_value_step(c, at, end)) return true;
  c.count = mark;
  if (compile_terms_step(c, at, end, open)) return true;
  c.count = mark;
  return false;
}

}  // namespace

CodeForm* compile_block(SerH blk, uint32_t index) {
  if (!resolved_forms_on) return nullptr;
  const CodeForm* old = code_form_of(blk);
  // A first run under this stamp only notes itself.  Another index under
  // the same stamp: the form stays that index's (a runner may be reading
  // it), and this run is the walker's.
  const uint32_t stamp = SER(blk)->stamp;
  if (!old || old->stamp != stamp) {
    if (CodeForm* f = make_code_form(blk, 0)) {
      f->stamp = stamp;
      f->index = CODE_FIRST_RUN;
    }
    return nullptr;
  }
  if (old->index != CODE_FIRST_RUN) return nullptr;
  Compiler c;
  c.data = BLK_HEAD(blk);
  c.tail = SER_TAIL(blk);
  c.count = 0;
  uint32_t at = index, steps = 0;
  while (at < c.tail) {
    uint32_t end = at;
    bool open = false;
    if (!compile_step(c, at, &end, &open)) break;
    steps++;
    if (open && !expr_end(c, at, &end, 0)) break;
    at = end;
  }
  CodeForm* f = make_code_form(blk, c.count);
  if (!f) return nullptr;
  f->stamp = stamp;
  f->index = index;
  f->count = c.count;
  f->whole = steps == 1 && c.op[0].code == OP_STEP_VALUE && at >= c.tail;
  f->first = (uint16_t)(c.count ? step_size(c.op) : 0);
  f->step_first = c.count && c.op[0].code != OP_STEP_VALUE;
  memcpy(f->op, c.op, c.count * sizeof(CodeOp));
  return f;
}

#endif
