// The evaluator, errors and catch points, datatype dispatch, the formatter
// and fatal errors, on a kernel started by hand: the datatype words, an
// action section, a few natives and an error catalogue built here, so these
// tests do not wait for the boot block.  Integer, pair and block handlers are
// small stand-ins installed in the dispatch table, so the results depend on
// the evaluator alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

#include "kernel/eval.h"
#include "kernel/error.h"
#include "kernel/dispatch.h"
#include "kernel/hooks.h"
#include "kernel/typerow.h"
#include "kernel/stats.h"
#include "kernel/boot.h"
#include "types/object.h"
#include "kernel/fatal.h"
#include "kernel/native_table.h"
#include "kernel/big_stack.h"
#include "kernel/memory.h"
#include "kernel/print.h"
#include "kernel/scan.h"
#include "platform/signals.h"

namespace {

// ---- stand-in handlers and natives --------------------------------------------

std::string out_log;

// Renders a value the way the tests compare it: words keep their sigil, blocks are bracketed and
// space-separated, paths are joined by slashes, and any other datatype shows as its name in angle
// brackets, which is why a paren prints "<paren>".
void show(std::string& o, const Cell* v) {
  switch (v->type) {
    case T_INTEGER: o += std::to_string(VAL_INT(v)); break;
    case T_PAIR: o += std::to_string(VAL_PAIR_X(v)) + "x" + std::to_string(VAL_PAIR_Y(v)); break;
    case T_NONE: o += "none"; break;
    case T_UNSET: o += "unset"; break;
    case T_LOGIC: o += VAL_LOGIC(v) ? "true" : "false"; break;
    case T_DATATYPE: o += std::string(datatype_names[v->w1]) + "!"; break;
    case T_WORD: o += symbol_name(VAL_SYM(v)); break;
    case T_SET_WORD: o += std::string(symbol_name(VAL_SYM(v))) + ":"; break;
    case T_GET_WORD: o += std::string(":") + symbol_name(VAL_SYM(v)); break;
    case T_LIT_WORD: o += std::string("'") + symbol_name(VAL_SYM(v)); break;
    case T_REFINEMENT: o += std::string("/") + symbol_name(VAL_SYM(v)); break;
    // A string is shown from its current index for its remaining units only.
    case T_STRING: o += std::string((const char*)VAL_BIN(v), count_remaining_units(v)); break;
    case T_BLOCK: case T_PATH: {
      o += v->type == T_BLOCK ? "[" : "";
      bool first = true;
      // Starts at the value's index and walks to the end cell that closes the block's storage.
      for (const Cell* c = VAL_BLK(v); c->type != T_END; c++) {
        if (!first) o += v->type == T_BLOCK ? " " : "/";
        first = false;
        show(o, c);
      }
      o += v->type == T_BLOCK ? "]" : "";
      break;
    }
    default: o += std::string("<") + datatype_names[v->type] + ">";
  }
}

// Integer handler for the dispatch table: a[0] is the value the action applies to and a[1] its
// second argument; only the actions the tests need are handled.
Cell* test_integer(Cell* a, int action) {
  int32_t x = VAL_INT(&a[0]);
  // The second argument is checked only when an action reads it, so negate never looks at a[1]; a
  // non-integer there raises invalid-arg naming it.
  auto y = [&]() {
    if (a[1].type != T_INTEGER) raise_error_arg(ERR_INVALID_ARG, &a[1]);
    return VAL_INT(&a[1]);
  };
  switch (action) {
    case A_ADD: return result_int(x + y());
    case A_SUBTRACT: return result_int(x - y());
    case A_MULTIPLY: return result_int(x * y());
    case A_DIVIDE: {
      int32_t d = y();
      // Zero is checked before dividing so the script sees the zero-divide error instead of a
      // machine fault.
      if (d == 0) raise_error(ERR_ZERO_DIVIDE);
      return result_int(x / d);
    }
    case A_NEGATE: return result_int(-x);
    // Equality answers false for a non-integer second argument instead of raising, unlike the
    // ordered comparisons that go through y.
    case A_EQUALQ: return result_logic(a[1].type == T_INTEGER && x == VAL_INT(&a[1]));
    case A_LESSERQ: return result_logic(x < y());
    case A_GREATERQ: return result_logic(x > y());
    // Every other action is refused through action_cannot_use.
    default: action_cannot_use(a, action);
  }
}

// pair/x and pair/y, get and set; a set answers the changed pair.
Cell* test_pair(Cell* a, int action) {
  // Only path access is handled: a[1] is the selector and a[2] the new value, unset when the path
  // is only read.
  if (action != A_PATH) action_cannot_use(a, action);
  // Any selector other than a word spelled x, an integer included, addresses the y half.
  bool is_x = is_word_kind(a[1].type) && std::string(symbol_name(VAL_SYM(&a[1]))) == "x";
  if (a[2].type == T_UNSET) return result_int(is_x ? VAL_PAIR_X(&a[0]) : VAL_PAIR_Y(&a[0]));
  // A set copies the integer's w1 into the chosen half and answers the changed pair itself, so
  // "p/x: 10" turns 1x2 into 10x2.
  if (is_x) a[0].w1 = a[2].w1;
  else a[0].w2 = a[2].w1;
  return &a[0];
}

// block/n: the cell inside the block; a set pokes it.
Cell* test_block(Cell* a, int action) {
  if (action != A_PATH || a[1].type != T_INTEGER) action_cannot_use(a, action);
  // Path indexes count from 1 relative to the block's current index, so b/2 on a block at index 0
  // reaches storage slot 1.
  uint32_t i = VAL_INDEX(&a[0]) + (uint32_t)VAL_INT(&a[1]) - 1;
  if (i >= VAL_TAIL(&a[0])) raise_error_arg(ERR_INVALID_PATH, &a[1]);
  Cell* c = BLK_AT(VAL_SERIES(&a[0]), i);
  // The poke writes straight into the block's storage and the same cell is answered, so a
  // set-path's result is the stored value.
  if (a[2].type != T_UNSET) *c = a[2];
  return c;
}

// Appends the shown value and a newline to out_log, which run_out answers, so tests compare
// printed output without touching stdout.
Cell* n_out(Cell* args, Pos*) {
  show(out_log, &args[0]);
  out_log += "\n";
  return UNSET_CELL;
}
Cell* n_func(Cell* args, Pos*) {
  make_function(RESULT_CELL, &args[0], &args[1], 0);
  return RESULT_CELL;
}
// return, exit, break and throw each answer an error value carrying their argument in arg1 rather
// than raising; the tests below check how calls, catch and try treat these codes.
Cell* n_return(Cell* args, Pos*) { return make_error(ERR_NO_FUNCTION, &args[0], nullptr, nullptr); }
Cell* n_exit(Cell*, Pos*) { return make_error(ERR_NO_FUNCTION, UNSET_CELL, nullptr, nullptr); }
Cell* n_break(Cell*, Pos*) { return make_error(ERR_NO_LOOP, UNSET_CELL, nullptr, nullptr); }
Cell* n_throw(Cell* args, Pos*) { return make_error(ERR_NO_CATCH, &args[0], nullptr, nullptr); }
// A throw's error is unwrapped to the thrown value in arg1; any other result, other errors
// included, passes through unchanged.
Cell* n_catch(Cell* args, Pos*) {
  Cell* r = do_block(VAL_SERIES(&args[0]), VAL_INDEX(&args[0]));
  if (r->type == T_ERROR && VAL_ERR_CODE(r) == ERR_NO_CATCH) return error_field(r, ERRF_ARG1);
  return r;
}
// Evaluates the block under a catch point so a raised error comes back as a value, which error?
// and several tests below rely on.
Cell* n_try(Cell* args, Pos*) {
  Pos p{VAL_SERIES(&args[0]), VAL_INDEX(&args[0])};
  return do_block_caught(p, true);
}
// The branch is chosen by is_true, so none and false take the false block and every other value
// the true one.
Cell* n_either(Cell* args, Pos*) {
  const Cell* b = is_true(&args[0]) ? &args[1] : &args[2];
  return do_block(VAL_SERIES(b), VAL_INDEX(b));
}
// kind-of shares this native but declares :value, so its argument is not evaluated: kind-of out
// reports native! and kind-of :out reports get-word!.
Cell* n_type_of(Cell* args, Pos*) {
  init_datatype_cell(RESULT_CELL, args[0].type);
  return RESULT_CELL;
}
// Calls the function from native code with exactly one argument, the way a callback would.
Cell* n_call_with(Cell* args, Pos*) { return call_function_list(&args[0], &args[1], 1); }
// Never returns normally; EscapeHalts ends it through the pending escape.
Cell* n_loop_forever(Cell* args, Pos*) {
  for (;;) do_block(VAL_SERIES(&args[0]), VAL_INDEX(&args[0]));
}

// ---- the kernel ------------------------------------------------------------------

SerH scan(const std::string& text) { return scan_source((const uint8_t*)text.data(), text.size()); }

// Scans the spec text and builds an object from it; the spec and the object are both saved, as
// run() saves its block and result.
Cell make_object_from(const std::string& spec_text) {
  Cell spec;
  set_series(&spec, T_BLOCK, scan(spec_text), 0);
  save_value(&spec);
  // The object cell is copied out of build_object's result before it is saved.
  Cell obj = *build_object(&spec, 0, nullptr, 0);
  save_value(&obj);
  return obj;
}

// Message templates of the errors these tests print; the others get a
// template naming their id.
const char* template_of(int code) {
  // Codes group by hundreds into the categories of build_error_catalog: 0 to 99 throw, 300s
  // script, 400s math, 800s user, 900s internal.
  switch (code) {
    case 0: return R"(["Nothing to break"])";
    case 1: return R"(["Return or exit not in function"])";
    case 2: return R"(["No catch for throw:" :arg1])";
    case 300: return R"([:arg1 "has no value"])";
    case 301: return R"([:arg1 "needs a value"])";
    case 302: return R"([:arg1 "is missing its" :arg2 "argument"])";
    case 303: return R"([:arg1 "expected" :arg2 "argument of type:" :arg3])";
    case 305: return R"(["Invalid argument:" :arg1])";
    case 306: return R"(["Invalid operator:" :arg1])";
    // A template may be a plain string instead of a block.
    case 307: return R"("Operator is missing an argument")";
    case 309: return R"([:arg1 "word has no context"])";
    case 310: return R"([:arg1 "has no refinement called" :arg2])";
    case 311: return R"(["Invalid path value:" :arg1])";
    case 312: return R"(["Cannot use" :arg1 "on" :arg2 "value"])";
    case 323: return R"(["Cannot use" :arg1 "on this type port"])";
    case 325: return R"(["Word" :arg1 "is protected, cannot modify"])";
    case 400: return R"("Attempt to divide by zero")";
    // The user template is the bare word arg1, so make error! "oops" prints just oops.
    case 800: return R"([arg1])";
    case 902: return R"(["Stack overflow"])";
    default: return nullptr;
  }
}

// Builds one object per category from the codes in errors.def, each holding code, type text and a
// message template per id, then hands the catalogue and the error template to init_errors_from.
void build_error_catalog() {
  struct Err { int code; const char* id; };
  static const Err errs[] = {
#define ERR(c, N, id) {c, id},
#include "kernel/errors.def"
#undef ERR
  };
  // The category at index k owns codes k*100 to k*100+99; index 7 has no errors and is skipped
  // below, so its catalogue field stays none.
  static const char* const cats[] = {"throw", "note", "syntax", "script", "math", "access",
                                     "command", "resv700", "user", "internal"};
  static const char* const texts[] = {"Throw Error", "Note", "Syntax Error", "Script Error",
                                      "Math Error", "Access Error", "Command Error", "",
                                      "User Error", "Internal Error"};
  std::string catalog_spec;
  // Category k lands at context value k+1 of the catalogue, which the loop below fills.
  for (const char* c : cats) catalog_spec += std::string(c) + ": none ";
  Cell catalog = make_object_from(catalog_spec);
  for (int k = 0; k < 10; k++) {
    if (k == 7) continue;
    // For example k = 4 starts "code: 400 type: \"Math Error\" " and then gets the zero-divide
    // template of case 400.
    std::string spec = "code: " + std::to_string(k * 100) + " type: \"" + texts[k] + "\" ";
    for (const Err& e : errs) {
      // Integer division by 100 picks the category, so code 302 goes into category 3, script.
      if (e.code / 100 != k) continue;
      const char* t = template_of(e.code);
      // An id with no template gets ["id" :arg1], so its message names the id and its first
      // argument.
      spec += std::string(e.id) + ": " + (t ? t : "[\"" + std::string(e.id) + "\" :arg1]") + " ";
    }
    *CTX_VALUE(VAL_CTX(&catalog), (uint32_t)k + 1) = make_object_from(spec);
  }
  // Every error object carries these fields: code, type, id, three arguments, near and where.
  Cell tmpl = make_object_from("code: 0 type: none id: none arg1: none arg2: none arg3: none near: none where: none");
  init_errors_from(&tmpl, &catalog);
}

// Builds the action section as source: each action from 1 to A_SORT gets a spec by its arity, make
// and to take a type and a spec, and each operator word is declared infix over its action.
std::string action_section_text() {
  static const char* const one_arg[] = {"negate", "complement", "absolute", "odd?", "even?", "negative?",
                                        "positive?", "zero?", "head", "tail", "length?", "first"};
  std::string s;
  for (int a = 1; a <= A_SORT; a++) {
    bool single = false;
    for (const char* w : one_arg) single |= std::string(w) == action_names[a];
    // make and to are tested first because they take a datatype and a spec, not one or two values.
    if (a == A_MAKE || a == A_TO) s += std::string(action_names[a]) + ": action [type spec]\n";
    else s += std::string(action_names[a]) + (single ? ": action [value]\n" : ": action [value1 value2]\n");
  }
  // Each row maps an infix word to the action it calls; both <> and != go to not-equal?.
  static const char* const ops[][2] = {
      {"+", "add"},       {"-", "subtract"}, {"*", "multiply"},  {"/", "divide"},        {"//", "remainder"},
      {"**", "power"},    {"and", "and~"},   {"or", "or~"},      {"xor", "xor~"},        {"=?", "same?"},
      {"=", "equal?"},    {"==", "strict-equal?"}, {"<>", "not-equal?"}, {"!=", "not-equal?"},
      {"!==", "strict-not-equal?"}, {">", "greater?"}, {"<", "lesser?"}, {">=", "greater-or-equal?"},
      {"<=", "lesser-or-equal?"}};
  for (auto& op : ops) s += std::string("infix \"") + op[0] + "\" " + op[1] + "\n";
  return s;
}

// Starts the kernel once per process: memory, symbols and the global context unless already made,
// then print buffers, datatype words, actions, the test handlers, natives, the error catalogue and
// the none and true words.
void start_eval_kernel() {
  static bool started = false;
  if (started) return;
  started = true;
  // A global context already made by another start-up in the same binary is reused rather than
  // made again.
  if (!global_context) {
    init_memory();
    init_symbol_table();
    init_global_context();
  }
  init_print_buffers();
  init_datatype_words();
  Cell section;
  // The action section is scanned from text and saved before init_actions reads it.
  set_series(&section, T_BLOCK, scan(action_section_text()), 0);
  save_value(&section);
  init_actions(&section);
  init_datatypes_finish();
  // Installed after the datatype set-up so integer, pair and block results come from the handlers
  // above.
  type_action_table[T_INTEGER] = test_integer;
  type_action_table[T_PAIR] = test_pair;
  type_action_table[T_BLOCK] = test_block;
  // Each native spec is source text: the name, then its arguments with optional type blocks and
  // 'lit or :get markers.
  define_native("out value [any-type!]", n_out, T_NATIVE);
  define_native("func spec [block!] body [block!]", n_func, T_NATIVE);
  define_native("return value [any-type!]", n_return, T_NATIVE);
  define_native("exit", n_exit, T_NATIVE);
  define_native("break", n_break, T_NATIVE);
  define_native("throw value [any-type!]", n_throw, T_NATIVE);
  define_native("catch block [block!]", n_catch, T_NATIVE);
  define_native("try block [block!]", n_try, T_NATIVE);
  define_native("either condition true-block [block!] false-block [block!]", n_either, T_NATIVE);
  define_native("type-of value [any-type!]", n_type_of, T_NATIVE);
  define_native("kind-of :value [any-type!]", n_type_of, T_NATIVE);
  define_native("call-with fn [any-function!] value", n_call_with, T_NATIVE);
  define_native("loop-forever block [block!]", n_loop_forever, T_NATIVE);
  build_error_catalog();
  // none and true are plain globals so scripts, either and refinement results can read them.
  set_none(define_global("none", T_NONE, 0));
  set_logic(define_global("true", T_LOGIC, 1), true);
}

// Every test shares the one kernel and starts with an empty out_log.
class Eval : public ::testing::Test {
 protected:
  void SetUp() override {
    start_eval_kernel();
    out_log.clear();
  }
};

// A null cell shows as the empty string.
std::string shown(const Cell* v) {
  std::string o;
  if (v) show(o, v);
  return o;
}

// Shows one field of an error object so a test can compare arg1, near or where as text.
std::string field(const Cell& err, int f) { return shown(error_field(&err, f)); }

// Evaluates text under a catch point: an error comes back as its value.
Cell run(const std::string& text) {
  SerH b = scan(text);
  save_series(b);   // kept for the whole process: results may refer into it
  // Words are bound to the global context before evaluation; an unbound word raises not-defined,
  // as EvaluationErrors shows.
  bind_global_block(BLK_HEAD(b));
  // The result is copied out of the evaluator's cell and saved, so the next run cannot overwrite
  // it.
  Cell r = *do_block_caught(Pos{b, 0}, true);
  save_value(&r);
  return r;
}

// Answers what out printed, or for an error a line "error <code> <arg1> <arg2> near <near>".
std::string run_out(const std::string& text) {
  out_log.clear();
  Cell r = run(text);
  if (r.type == T_ERROR)
    return "error " + std::to_string(VAL_ERR_CODE(&r)) + " " + field(r, ERRF_ARG1) + " " + field(r, ERRF_ARG2) +
           " near " + field(r, ERRF_NEAR);
  return out_log;
}

// Everything written to standard output while f runs.
std::string capture_stdout(const std::function<void()>& f) {
  // Flushed first so output buffered earlier does not land in the capture; fd 1 then points at a
  // temporary file while f runs.
  fflush(stdout);
  FILE* tmp = tmpfile();
  int saved = dup(1);
  dup2(fileno(tmp), 1);
  f();
  // Flushed again before restoring fd 1 so f's buffered output reaches the file and not the real
  // stdout.
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string text;
  rewind(tmp);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, tmp)) > 0) text.append(buf, n);
  fclose(tmp);
  return text;
}

// Calls f under a catch point; answers the raised error (none when nothing raised).
Cell raised(const std::function<void()>& f) {
  // Arms a catch point for f; a normal return pops it, while a RaiseSignal restores it and the
  // thrown cell is copied out and saved.
  CatchState s;
  save_catch_state(&s);
  try {
    f();
    pop_catch_state(&s);
  } catch (RaiseSignal&) {
    restore_catch_state(&s);
    Cell e = *THROWN_CELL;
    save_value(&e);
    return e;
  }
  // None stands for nothing raised, since every raised value here is an error.
  Cell none;
  set_none(&none);
  return none;
}

// ---- evaluation ------------------------------------------------------------------

TEST_F(Eval, ExpressionsAndOperators) {
  struct Case { const char* code; const char* out; };
  const Case cases[] = {
      {"out 1 + 2 * 3", "9\n"},             // left to right, no precedence
      {"out 2 * 3 + 1", "7\n"},
      {"out - 5", "-5\n"},
      {"x: - 5 out x", "-5\n"},
      {"out 10 - - 3", "13\n"},
      {"out (1 + 2) * (3 + 4)", "21\n"},
      {"out 1 + (2 * 3)", "7\n"},
      {"a: b: 4 out a + b", "8\n"},
      {"out 'word", "word\n"},
      {"p: 'a/b/c out p", "a/b/c\n"},
      {"out type-of 1 out kind-of out out kind-of :out out type-of :out", "integer!\nnative!\nget-word!\nnative!\n"},
      {"out integer? 1 out integer? 'x out series? [] out any-word? 'x", "true\nfalse\ntrue\ntrue\n"},
      {"out kind-of + out kind-of add out type-of :either", "op!\naction!\nnative!\n"},
  };
  // Each case starts from an empty out_log and compares every printed line.
  for (const Case& c : cases) EXPECT_EQ(run_out(c.code), c.out) << c.code;
}

TEST_F(Eval, EvaluationErrors) {
  struct Case { const char* code; int error; };
  const Case cases[] = {
      {"zzz-unset-word", ERR_NO_VALUE},
      {"x:", ERR_NEED_VALUE},
      {"x: out 1", ERR_NEED_VALUE},   // an unset result cannot be assigned
      {"1 +", ERR_NO_OP_ARG},
      {"1 + out 2", ERR_NO_OP_ARG},
      {"-", ERR_NO_OP_ARG},
      {"1 / 0", ERR_ZERO_DIVIDE},
      {"x: 5 x/y", ERR_CANNOT_USE},
      {"1x2 / 2", ERR_CANNOT_USE},
  };
  for (const Case& c : cases) {
    // run answers a raised error as a value rather than letting it escape.
    Cell r = run(c.code);
    ASSERT_EQ(r.type, T_ERROR) << c.code;
    EXPECT_EQ(VAL_ERR_CODE(&r), c.error) << c.code;
  }
  // A word bound to nothing, set or read.
  Cell w;
  // The word is interned but never bound, so reading it raises not-defined.
  init_word(&w, intern_word("nowhere-word"));
  Cell e = raised([&] { get_word_value(&w); });
  EXPECT_EQ(VAL_ERR_CODE(&e), ERR_NOT_DEFINED);
  Cell code[2];
  code[0] = w;
  code[0].type = T_SET_WORD;
  set_integer(&code[1], 1);
  SerH b = make_block(code, 2);
  save_series(b);
  // The hand-built [nowhere-word: 1] block skips bind_global_block, so the set-word is unbound and
  // setting it raises not-defined too.
  e = raised([&] { Pos p{b, 0}; do_next_value(p, false); });
  EXPECT_EQ(VAL_ERR_CODE(&e), ERR_NOT_DEFINED);
  EXPECT_EQ(VAL_ERR_CODE(&e), ERR_NOT_DEFINED);
  // An operator word whose value is not an operator.
  Cell* plus = get_global_value(canonical_of(intern_word("+")));
  Cell saved = *plus;
  set_integer(plus, 5);
  Cell r = run("1 + 2");
  *plus = saved;
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_INVALID_OP);
  EXPECT_EQ(field(r, ERRF_ARG1), "+");
}

// Without the external-library subsystem its hooks are null: make
// struct!/routine! cannot be used, a routine reads as not open, and the
// struct construct is invalid.
TEST_F(Eval, LibraryHooksAbsentAnswerTheirDefaults) {
  Cell spec, none, routine;
  set_series(&spec, T_BLOCK, make_block(nullptr, 0));
  save_value(&spec);
  set_none(&none);
  set_cell(&routine, T_ROUTINE, 0, 0, 1);
  Cell e = raised([&] { make_struct_value(&spec, &none); });
  EXPECT_EQ(VAL_ERR_CODE(&e), ERR_CANNOT_USE);
  e = raised([&] { make_routine_value(&spec, &none, &none); });
  EXPECT_EQ(VAL_ERR_CODE(&e), ERR_CANNOT_USE);
  e = raised([&] { Pos p{VAL_SERIES(&spec), 0}; call_routine(&routine, &p, nullptr); });
  EXPECT_EQ(VAL_ERR_CODE(&e), ERR_NOT_OPEN_LIB);
  Cell args[2] = {spec, none}, out;
  // The struct construct answers false rather than raising.
  EXPECT_FALSE(construct_struct_value(&out, args));
}

TEST_F(Eval, ProtectedWordCannotBeSet) {
  run("guarded: 1");
  Cell* key = get_global_key(canonical_of(intern_word("guarded")));
  // The flag goes on the word's key, not its value, and is cleared right after the failing set so
  // the word stays usable with its old value 1.
  key->lflags |= LF_PROTECTED;
  Cell r = run("guarded: 2");
  key->lflags &= (uint8_t)~LF_PROTECTED;
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_LOCKED_WORD);
  EXPECT_EQ(run_out("out guarded"), "1\n");
}

TEST_F(Eval, ArgumentKinds) {
  // a takes an evaluated argument, 'b a literal one, and :c a word's value fetched without
  // evaluating it further.
  run("y: 5 z: 6 args3: func [a 'b :c] [out a out b out c]");
  EXPECT_EQ(run_out("args3 1 + 2 x y"), "3\nx\n5\n");      // word, lit-word, get-word of a set word
  EXPECT_EQ(run_out("args3 1 :z (9)"), "1\n6\n<paren>\n");  // a get-word at a lit-word argument is fetched
  EXPECT_EQ(run_out("args3 1 b :out"), "1\nb\n:out\n");
  // Unevaluated arguments at the end of the block are unset, not an error.
  run("lit-end: func ['w] [out kind-of w] get-end: func [:w] [out kind-of w]");
  EXPECT_EQ(run_out("lit-end"), "unset!\n");
  EXPECT_EQ(run_out("get-end"), "unset!\n");
  // A key kind that is not an argument is refused.
  run("two: func [a b] [a]");
  // The missing second argument is reported with the function name in arg1 and the parameter name
  // in arg2.
  Cell r = run("two 1");
  ASSERT_EQ(VAL_ERR_CODE(&r), ERR_NO_ARG);
  EXPECT_EQ(field(r, ERRF_ARG1), "two");
  EXPECT_EQ(field(r, ERRF_ARG2), "b");
}

TEST_F(Eval, TypeChecks) {
  run("typed: func [a [integer! series!] b [any-type!]] [out a out kind-of b]");
  EXPECT_EQ(run_out("typed 1 2"), "1\ninteger!\n");
  EXPECT_EQ(run_out("typed [] 'x"), "[]\nword!\n");
  EXPECT_EQ(run_out("typed 1"), "1\nunset!\n");   // any-type! admits a missing argument
  Cell r = run("typed 'x 1");
  ASSERT_EQ(VAL_ERR_CODE(&r), ERR_EXPECT_ARG);
  EXPECT_EQ(field(r, ERRF_ARG1), "typed");
  EXPECT_EQ(field(r, ERRF_ARG2), "a");
  // arg3 shows the parameter's type block as written in the spec.
  EXPECT_EQ(field(r, ERRF_ARG3), "[integer! series!]");
  EXPECT_EQ(field(r, ERRF_NEAR), "[typed 'x 1]");
  // Nothing left to evaluate is a missing argument even with a type block.
  EXPECT_EQ(VAL_ERR_CODE(&(r = run("typed"))), ERR_NO_ARG);
  // An error value handed to an argument without a type block is raised.
  run("plain: func [a] [a]");
  EXPECT_EQ(VAL_ERR_CODE(&(r = run("plain try [1 / 0]"))), ERR_ZERO_DIVIDE);
}

// Refinement arguments are filled in the order the path names them, not spec order: refs/b/a 0 1 2
// gives y 1 and x 2; unused refinements and their arguments are none.
TEST_F(Eval, RefinementsInAnyOrder) {
  run("refs: func [p /a x /b y /c] [out p out a out x out b out y out c]");
  EXPECT_EQ(run_out("refs/b/a 0 1 2"), "0\ntrue\n2\ntrue\n1\nnone\n");
  EXPECT_EQ(run_out("refs/a/b 0 1 2"), "0\ntrue\n1\ntrue\n2\nnone\n");
  EXPECT_EQ(run_out("refs 0"), "0\nnone\nnone\nnone\nnone\nnone\n");
  EXPECT_EQ(run_out("refs/c 0"), "0\nnone\nnone\nnone\nnone\ntrue\n");
  Cell r = run("refs/d 0");
  ASSERT_EQ(VAL_ERR_CODE(&r), ERR_NO_REFINE);
  EXPECT_EQ(field(r, ERRF_ARG1), "refs");
  EXPECT_EQ(field(r, ERRF_ARG2), "d");
}

TEST_F(Eval, RecursionKeepsEachCallsArguments) {
  run("sum-down: func [n] [either n = 0 [0] [n + sum-down n - 1]]");
  // sum-down 10 adds 10 down to 0, which is 55, so each level must keep its own n.
  EXPECT_EQ(run_out("out sum-down 10"), "55\n");
  run("nest: func [n m] [either n = 0 [m] [nest n - 1 m + n]]");
  // nest 3 100 carries 100+3+2+1 = 106 through m, and no call frame remains afterwards.
  EXPECT_EQ(run_out("out nest 10 0 out nest 3 100"), "55\n106\n");
  EXPECT_EQ(call_frame_depth(), 0u);
}

// A call that raised and was caught further up must not leave its
// arguments in place of the caller's.
TEST_F(Eval, CaughtErrorRestoresTheCallersArguments) {
  // An error a block yields is raised again: error? takes it as a value.
  run("reenter: func [n] [either n = 0 [1 / 0] [error? try [reenter 0] n]]");
  // reenter 5 calls itself with 0 inside try; after the caught error the outer call must still see
  // n as 5.
  EXPECT_EQ(run_out("out reenter 5"), "5\n");
  run("via-callback: func [n] [either n = 0 [1 / 0] [error? try [call-with :via-callback 0] n]]");
  EXPECT_EQ(run_out("out via-callback 7"), "7\n");
  EXPECT_EQ(call_frame_depth(), 0u);
  // Nothing stays busy: a plain call uses the context's own values again.
  run("once: func [v] [v]");
  run("once 1");
  Cell* f = get_global_value(canonical_of(intern_word("once")));
  // After calls that returned, and ones unwound by an error, no argument context stays marked
  // busy.
  EXPECT_EQ(CTX(VAL_FUNC_ARGS(f))->flags & CTXF_BUSY, 0u);
  EXPECT_EQ(CTX(VAL_FUNC_ARGS(get_global_value(canonical_of(intern_word("reenter")))))->flags & CTXF_BUSY, 0u);
}

TEST_F(Eval, ReturnExitThrowAndAttributes) {
  struct Case { const char* code; const char* out; };
  const Case cases[] = {
      {"f: func [] [return 5 out 99] out f", "5\n"},
      {"f: func [] [exit out 99] out type-of f", "unset!\n"},
      {"out error? try [1 / 0] out error? try [1]", "true\nfalse\n"},
      {"out catch [f: func [] [throw 7 out 99] f out 98]", "7\n"},
      // [throw]: the return passes on, so the caller returns it.
      {"inner: func [[throw]] [return 5] outer: func [] [inner 10] out outer", "5\n"},
      {"inner: func [] [return 5] outer: func [] [inner 10] out outer", "10\n"},
      {"inner: func [\"doc\" [throw]] [return 6] outer: func [] [inner 10] out outer", "6\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run_out(c.code), c.out) << c.code;
  // break passes through a function unchanged.
  Cell r = run("f: func [] [break] f");
  ASSERT_EQ(r.type, T_ERROR);
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_NO_LOOP);
  // [catch]: a thrown error is raised again at the call.
  r = run("thrower: func [[catch]] [throw make error! \"boom\"] try [thrower 1]");
  ASSERT_EQ(r.type, T_ERROR);
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_MESSAGE);
  // near points at the call, since [catch] raises the thrown error again where the function was
  // called.
  EXPECT_EQ(field(r, ERRF_NEAR), "[thrower 1]");
}

TEST_F(Eval, SetPathsWriteScalarsBack) {
  // pair p keeps its y while x becomes 10, and p/y reads the unchanged 2.
  EXPECT_EQ(run_out("p: 1x2 p/x: 10 out p out p/y"), "10x2\n2\n");
  EXPECT_EQ(run_out("b: [1x2 3x4] b/2/y: 7 out b out b/1/x"), "[1x2 3x7]\n1\n");
  EXPECT_EQ(run_out("b: [1 2 3] out b/2: 9 out b"), "9\n[1 9 3]\n");
  EXPECT_EQ(run_out("b: [1 2 3] i: 3 out b/:i out b/(i - 1)"), "3\n2\n");
  // p still holds 10x2 from the first case, as globals persist between runs; p/x: 4 answers 4 and
  // leaves 4x2.
  EXPECT_EQ(run_out("out p/x: 4 out p"), "4\n4x2\n");
  // A set-path with nothing after it needs a value.
  Cell r = run("p/x:");
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_NEED_VALUE);
  // Index 5 in a one-value block passes the tail, so test_block raises invalid-path.
  r = run("b: [1] b/5");
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_INVALID_PATH);
  // q/1 is an integer, and the integer handler refuses path access.
  r = run("q: [1 2] q/1/2");
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_CANNOT_USE);
  // A function in a path is called with the rest as refinements.
  run("rf: func [/a] [out a] holder: [0] holder/1: :rf");
  // rf/a outputs true; holder/1 fetches the function through a path and calls it with no
  // refinement, so a is none.
  EXPECT_EQ(run_out("rf/a holder/1"), "true\nnone\n");
}

TEST_F(Eval, ErrorObjects) {
  // The error carries near at the failing expression in the body and where as the function's name.
  Cell r = run("divider: func [a b] [a / b] divider 1 0");
  ASSERT_EQ(r.type, T_ERROR);
  EXPECT_EQ(VAL_ERR_CODE(&r), 400);
  EXPECT_EQ(field(r, ERRF_CODE), "400");
  EXPECT_EQ(field(r, ERRF_TYPE), "math");
  EXPECT_EQ(field(r, ERRF_ID), "zero-divide");
  EXPECT_EQ(field(r, ERRF_ARG1), "none");
  EXPECT_EQ(field(r, ERRF_NEAR), "[a / b]");
  EXPECT_EQ(field(r, ERRF_WHERE), "divider");

  r = run("make error! \"oops\"");
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_MESSAGE);
  EXPECT_EQ(field(r, ERRF_TYPE), "user");
  EXPECT_EQ(field(r, ERRF_ARG1), "oops");
  r = run("make error! [script no-value x]");
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_NO_VALUE);
  EXPECT_EQ(field(r, ERRF_ID), "no-value");
  EXPECT_EQ(field(r, ERRF_ARG1), "x");
  r = run("make error! [math zero-divide 1 2 3 [here we are]]");
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_ZERO_DIVIDE);
  EXPECT_EQ(field(r, ERRF_ARG3), "3");
  EXPECT_EQ(field(r, ERRF_NEAR), "[here we are]");
  // Near is at most five values from the error's position.
  r = run("1 / 0 a b c d e f g");
  // Only five values from the error's position are kept: 1 / 0 a b.
  EXPECT_EQ(field(r, ERRF_NEAR), "[1 / 0 a b]");
  // An unknown category, an unknown id or a spec that is neither string nor block gives
  // invalid-arg naming the offending value.
  struct Bad { const char* code; const char* arg; };
  const Bad bads[] = {{"make error! [nothing no-value]", "nothing"},
                      {"make error! [script nothing]", "nothing"},
                      {"make error! 12", "12"}};
  for (const Bad& b : bads) {
    r = run(b.code);
    EXPECT_EQ(VAL_ERR_CODE(&r), ERR_INVALID_ARG) << b.code;
    EXPECT_EQ(field(r, ERRF_ARG1), b.arg) << b.code;
  }
}

TEST_F(Eval, PrintedErrorForm) {
  struct Case { const char* code; const char* text; };
  const Case cases[] = {
      {"make error! \"oops\"", "** User Error: oops\n** Near: make error! \"oops\"\n"},
      {"make error! [script no-value x]", "** Script Error: x has no value\n"},
      {"needs2: func [a b] [a] needs2 1", "** Script Error: needs2 is missing its b argument\n"},
      {"1 + 2 + add", "** Script Error: add is missing its value1 argument\n"},
      {"make error! [script no-refine f]", "** Script Error: f has no refinement called none\n"},
      {"make error! [math zero-divide]", "** Math Error: Attempt to divide by zero\n"},
      {"wrapper: func [] [1 / 0] wrapper",
       "** Math Error: Attempt to divide by zero\n** Where: wrapper\n** Near: 1 / 0\n"},
  };
  // Each expected text is compared as a prefix of the printed form, so lines after it may follow.
  for (const Case& c : cases) {
    Cell r = run(c.code);
    ASSERT_EQ(r.type, T_ERROR) << c.code;
    std::string text = capture_stdout([&] { print_error(&r); });
    EXPECT_EQ(text.substr(0, strlen(c.text)), c.text) << c.code;
  }
  // An argument the template names but the error leaves unset.
  Cell r = run("make error! [script no-refine f]");
  // A named argument left unset prints as (missing value) in the message.
  set_unset(error_field(&r, ERRF_ARG2));
  std::string text = capture_stdout([&] { print_error(&r); });
  EXPECT_EQ(text.rfind("** Script Error: f has no refinement called (missing value)\n", 0), 0u);
}

TEST_F(Eval, PrintedErrorPartsAreCutAt120) {
  std::string long_text(200, 'm');
  Cell r = run("make error! \"" + long_text + "\"");
  std::string text = capture_stdout([&] { print_error(&r); });
  // The message is cut to 120 characters and "..." follows: 15 characters of heading, then 123.
  EXPECT_EQ(text.substr(0, 15 + 123), "** User Error: " + long_text.substr(0, 120) + "...");
  std::string near_line = text.substr(text.find("** Near: ") + 9);
  // The near line is cut the same way: 120 characters, "..." and a newline.
  EXPECT_EQ(near_line.size(), 120u + 3 + 1);
  EXPECT_EQ(near_line.substr(120), "...\n");
}

// Printing an error shows its arguments; it never calls a function that
// happens to be one of them.
TEST_F(Eval, PrintingAnErrorEvaluatesNothing) {
  run("noisy: func [] [out 'called 'result]");
  Cell r = run("make error! [script invalid-arg :noisy]");
  ASSERT_EQ(VAL_ERR_CODE(&r), ERR_INVALID_ARG);
  *error_field(&r, ERRF_ARG1) = *get_global_value(canonical_of(intern_word("noisy")));
  out_log.clear();
  std::string text = capture_stdout([&] { print_error(&r); });
  EXPECT_EQ(out_log, "");
  EXPECT_EQ(text.rfind("** Script Error: Invalid argument: ", 0), 0u);
}

TEST_F(Eval, UncaughtErrorPrintsAndHalts) {
  SerH b = scan("make error! \"lost\"");
  save_series(b);
  bind_global_block(BLK_HEAD(b));
  // With no catch point armed, the error is printed, counted in uncaught_errors and ends in a
  // halt.
  ASSERT_FALSE(have_catch_point());
  uint32_t before = ev.uncaught_errors;
  bool halted = false;
  std::string text = capture_stdout([&] {
    try {
      do_block(b, 0);
    } catch (HaltSignal&) {
      halted = true;
    }
  });
  EXPECT_TRUE(halted);
  EXPECT_EQ(ev.uncaught_errors, before + 1);
  EXPECT_EQ(text.rfind("** User Error: lost\n", 0), 0u);
}

TEST_F(Eval, CatchPointRestoresState) {
  // Depths and the collection blocker are taken before an error raised 20 calls deep and compared
  // once it is caught.
  uint32_t save = save_depth(), frames = call_frame_depth(), data = data_stack_depth();
  int blocker = gc_blocker;
  Cell r = run("deep: func [n] [either n = 0 [1 / 0] [deep n - 1]] deep 20");
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_ZERO_DIVIDE);
  EXPECT_EQ(call_frame_depth(), frames);
  EXPECT_EQ(data_stack_depth(), data);
  EXPECT_EQ(gc_blocker, blocker);
  EXPECT_GE(save_depth(), save);   // run() itself keeps its block and result
  EXPECT_FALSE(have_catch_point());
  EXPECT_EQ(ev.func_word.type, T_NONE);
}

// A catch point never outlives the scope that armed it, however the scope
// is left, and re-arming one in a loop never makes it its own predecessor.
TEST_F(Eval, CatchScopesNest) {
  ASSERT_FALSE(have_catch_point());
  {
    CatchScope outer;
    for (int i = 0; i < 3; i++) {
      CatchScope inner;
      EXPECT_TRUE(is_current_catch(&inner.state));
      // continue still ends inner's scope, so each iteration's catch point is gone before the next
      // is armed.
      if (i == 1) continue;
    }
    EXPECT_TRUE(is_current_catch(&outer.state));
    try {
      // A scope left by an exception is popped as well, leaving outer current.
      CatchScope inner;
      throw QuitSignal{3};
    } catch (QuitSignal&) {
    }
    EXPECT_TRUE(is_current_catch(&outer.state));
  }
  EXPECT_FALSE(have_catch_point());
  CatchState loop;
  // Arming the same state twice must not link it to itself, so one pop leaves no catch point.
  for (int i = 0; i < 2; i++) save_catch_state(&loop);   // armed twice, popped once
  pop_catch_state(&loop);
  EXPECT_FALSE(have_catch_point());
}

TEST_F(Eval, StackOverflowRaisesItsError) {
  Cell r;
  // Run on a big stack, the endless recursion comes back as a stack-overflow error value with
  // every call frame unwound.
  run_on_big_stack([&] { r = run("forever-down: func [] [forever-down] forever-down"); });
  ASSERT_EQ(r.type, T_ERROR);
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_STACK_OVERFLOW);
  EXPECT_EQ(call_frame_depth(), 0u);
  // The interpreter goes on normally afterwards.
  run_on_big_stack([&] { r = run("1 + 1"); });
  EXPECT_EQ(VAL_INT(&r), 2);
}

TEST_F(Eval, EscapeHalts) {
  SerH b = scan("loop-forever [1 + 1]");
  save_series(b);
  bind_global_block(BLK_HEAD(b));
  // An escape pending before evaluation stops the endless loop; it prints "(escape)", clears the
  // flag and halts.
  escape_pending = 1;
  bool halted = false;
  std::string text = capture_stdout([&] {
    try {
      Pos p{b, 0};
      do_block_caught(p, true);
    } catch (HaltSignal&) {
      halted = true;
    }
  });
  EXPECT_TRUE(halted);
  EXPECT_EQ(text, "(escape)\n");
  EXPECT_EQ(escape_pending, 0);
  EXPECT_FALSE(have_catch_point());
}

TEST_F(Eval, TraceLines) {
  SerH b = scan("x: 1 + 2");
  save_series(b);
  bind_global_block(BLK_HEAD(b));
  ev.trace = true;
  std::string text = capture_stdout([&] { do_block(b, 0); });
  ev.trace = false;
  // Trace shows each value with its datatype, and an infix call as op with its action name.
  EXPECT_EQ(text, "Trace:  x: (set-word)\nTrace:  1 (integer)\nInfix:  op (add)\nTrace:  2 (integer)\n");
  run("leaf: func [] [1] branch: func [] [leaf leaf]");
  b = scan("branch");
  save_series(b);
  bind_global_block(BLK_HEAD(b));
  ev.trace_functions = true;
  text = capture_stdout([&] { do_block(b, 0); });
  ev.trace_functions = false;
  // Function trace indents each nested call by two spaces, and the depth is back to 0 afterwards.
  EXPECT_EQ(text, "branch\n  leaf\n  leaf\n");
  EXPECT_EQ(ev.trace_depth, 0);
}

TEST_F(Eval, EvalsStatistics) {
  // Counting starts afresh with true; false then reads the counters into a three-value block.
  make_evals_stats_block(true);
  run("1 + 2");
  SerH b = make_evals_stats_block(false);
  ASSERT_EQ(SER_TAIL(b), 3u);
  EXPECT_EQ(VAL_INT(BLK_AT(b, 0)), 2);   // 1 and 2
  EXPECT_EQ(VAL_INT(BLK_AT(b, 1)), 1);   // the + call
  EXPECT_EQ(VAL_INT(BLK_AT(b, 2)), 1);
}

TEST_F(Eval, CallFunctionListFromNativeCode) {
  run("cb: func [a b /r x] [out a out b out r out x a]");
  Cell* f = get_global_value(canonical_of(intern_word("cb")));
  Cell args[2];
  set_integer(&args[0], 4);
  set_integer(&args[1], 5);
  out_log.clear();
  // Refinements not given are none, and the function's result is its first argument.
  Cell* r = call_function_list(f, args, 2);
  EXPECT_EQ(VAL_INT(r), 4);
  EXPECT_EQ(out_log, "4\n5\nnone\nnone\n");
  out_log.clear();
  // Arguments past the count given are none.
  r = call_function_list(f, args, 1);   // missing arguments are none
  EXPECT_EQ(out_log, "4\nnone\nnone\nnone\n");
  // invoke_function calls an action with its arguments directly, so add 4 5 answers 9.
  r = invoke_function(get_global_value(canonical_of(intern_word("add"))), &args[0], &args[1], nullptr);
  EXPECT_EQ(VAL_INT(r), 9);
}

// ---- dispatch ----------------------------------------------------------------------

TEST_F(Eval, DispatchTableIsComplete) {
  // A null entry would leave its datatype with no handler at all.
  for (int t = 0; t < T_MAX; t++) EXPECT_NE(type_action_table[t], nullptr) << datatype_names[t];
}

TEST_F(Eval, UnsupportedActionsRaiseCannotUse) {
  // The datatypes with no handler of their own, and the error datatype for
  // everything but make and to.
  const int bare[] = {T_END, T_UNSET, T_CONTEXT, T_ANY_TYPE, T_ANY_WORD, T_ANY_FUNCTION,
                      T_NUMBER, T_SERIES, T_ANY_STRING, T_ANY_BLOCK, T_ERROR};
  for (int t : bare) {
    for (int a = 1; a < A_MAX; a++) {
      // error! handles make and to itself, so those are left out.
      if (t == T_ERROR && (a == A_MAKE || a == A_TO)) continue;
      // The frame is the value, an integer and none as arguments, then an end cell.
      Cell frame[4];
      set_cell(&frame[0], (uint8_t)t);
      set_integer(&frame[1], 1);
      set_none(&frame[2]);
      set_end(&frame[3]);
      Cell e = raised([&] { type_action_table[t](frame, a); });
      ASSERT_EQ(e.type, T_ERROR) << t << " " << a;
      ASSERT_EQ(VAL_ERR_CODE(&e), ERR_CANNOT_USE) << t << " " << a;
      EXPECT_EQ(field(e, ERRF_ARG1), action_names[a]);
      EXPECT_EQ(field(e, ERRF_ARG2), std::string(datatype_names[t]) + "!");
    }
  }
  // A port gets its own code, bad-port-action, naming only the action.
  Cell e = raised([] { raise_cannot_use(T_PORT, A_PICK); });
  EXPECT_EQ(VAL_ERR_CODE(&e), ERR_BAD_PORT_ACTION);
  EXPECT_EQ(field(e, ERRF_ARG1), "pick");
  // none's handler is swapped for action_cannot_use to see the error through the evaluator, and
  // put back before checking.
  ActionFn none_handler = type_action_table[T_NONE];
  type_action_table[T_NONE] = action_cannot_use;
  e = run("add none 1");   // through the evaluator, with the printed form
  type_action_table[T_NONE] = none_handler;
  std::string text = capture_stdout([&] { print_error(&e); });
  EXPECT_EQ(text.rfind("** Script Error: Cannot use add on none! value\n", 0), 0u) << text;
  // raise_type_error names both datatypes in its arguments.
  e = raised([] { raise_type_error(ERR_WRONG_DENOM, T_MONEY, T_INTEGER); });
  EXPECT_EQ(field(e, ERRF_ARG1), "money!");
  EXPECT_EQ(field(e, ERRF_ARG2), "integer!");
}

TEST_F(Eval, DatatypeHandler) {
  struct Case { const char* code; const char* out; };
  const Case cases[] = {
      {"out to datatype! 'integer!", "integer!\n"},
      {"out to datatype! 'list!", "list!\n"},
      {"out make datatype! 'INTEGER!", "integer!\n"},
      {"out to datatype! block!", "block!\n"},
      {"out integer! = integer! out integer! = block! out integer! <> block!", "true\nfalse\ntrue\n"},
      {"out first datatypes out length? datatypes", "end!\n54\n"},
  };
  // This block handler answers first and length? so datatypes can be read; other actions fall to
  // test_block, which is put back after the cases.
  type_action_table[T_BLOCK] = [](Cell* a, int action) -> Cell* {
    if (action == A_FIRST) return VAL_BLK(&a[0]);
    if (action == A_LENGTHQ) return result_int((int32_t)count_remaining_units(&a[0]));
    return test_block(a, action);
  };
  for (const Case& c : cases) EXPECT_EQ(run_out(c.code), c.out) << c.code;
  type_action_table[T_BLOCK] = test_block;
  // An unknown datatype word is invalid-arg, and datatypes refuse arithmetic.
  Cell r = run("to datatype! 'foo");
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_INVALID_ARG);
  r = run("add integer! 1");
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_CANNOT_USE);
  // make of another datatype goes to that datatype's handler.
  r = run("make integer! 1");
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_CANNOT_USE);
  EXPECT_EQ(field(r, ERRF_ARG1), "make");
}

TEST_F(Eval, MakeFunctionReadsItsBody) {
  EXPECT_EQ(run_out("f: make function! [a] [out a + 1] f 4"), "5\n");
  // The body must be a block, so an integer body is invalid-arg.
  Cell r = run("make function! [a] 5");
  EXPECT_EQ(VAL_ERR_CODE(&r), ERR_INVALID_ARG);
}

// ---- the formatter and print primitives ------------------------------------------------

TEST_F(Eval, FormatterLanguage) {
  Cell word;
  init_word(&word, intern_word("trace-me"));
  Cell text;
  set_series(&text, T_STRING, make_string_c("two words"), 0);
  struct Case { std::string got, want; };
  // 199 leaves room in the 200-byte buffer for the closing NUL.
  auto fmt = [](const char* f, auto... args) {
    uint8_t buf[200];
    format_text(buf, 199, f, args...);
    return std::string((const char*)buf);
  };
  const Case cases[] = {
      {fmt("a%cb", 'x'), "axb"},
      {fmt("%d|%5d|%3d|%d", 42, 42, -5, 0), "42|00042|-005|0"},
      {fmt("%12d", 7), "0000000007"},   // width capped at 10
      {fmt("%x %X", 255u, 0u), "#FF #0"},
      {fmt("%s and %S", "one", "two"), "one and two"},
      {fmt("%s", (const char*)50), "#[BAD-PTR]"},
      {fmt("100%% %q"), "100% q"},
      {fmt("Trace:  %r (%s)", &word, "word"), "Trace:  trace-me (word)"},
      {fmt("%r|%v", &text, &text), "\"two words\"|two words"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // Output never passes the limit; the text is NUL-terminated there.
  uint8_t small[8];
  // The limit counts characters written: 5 keeps "abcde" and answers 5, and digits are cut at 4
  // the same way.
  EXPECT_EQ(format_text(small, 5, "%s", "abcdefgh"), 5u);
  EXPECT_STREQ((const char*)small, "abcde");
  EXPECT_EQ(format_text(small, 4, "%d", 123456), 4u);
  EXPECT_STREQ((const char*)small, "1234");
}

TEST_F(Eval, NumberHelpers) {
  char buf[40];
  format_int_width(buf, -5, 3);
  EXPECT_STREQ(buf, "-005");
  format_int_width(buf, 0, 1);
  EXPECT_STREQ(buf, "0");
  // INT32_MIN prints in full, with its sign.
  format_int_width(buf, INT32_MIN, 1);
  EXPECT_STREQ(buf, "-2147483648");
  format_hex(buf, 255, 1);
  EXPECT_STREQ(buf, "FF");
  format_hex(buf, 255, 4);
  EXPECT_STREQ(buf, "00FF");
  // Width 12 does not pad a 32-bit value past its eight digits.
  format_hex(buf, 0xDEADBEEF, 12);
  EXPECT_STREQ(buf, "DEADBEEF");
  int64_t v;
  // scan_signed_int answers the text after the number, and a leading + is accepted.
  EXPECT_STREQ(scan_signed_int("-42x", &v), "x");
  EXPECT_EQ(v, -42);
  EXPECT_STREQ(scan_signed_int("+7", &v), "");
  EXPECT_EQ(v, 7);
}

TEST_F(Eval, PrintPrimitives) {
  // print_spaces stops at 78 spaces however many are asked.
  EXPECT_EQ(capture_stdout([] { print_spaces(100); }), std::string(78, ' '));
  // A null C string prints as !!!NULL!!!.
  EXPECT_EQ(capture_stdout([] { print_spaces(3); print_cstr(nullptr); print_newline(); }),
            "   !!!NULL!!!\n");
  // print_format_line ends the formatted text with a newline.
  EXPECT_EQ(capture_stdout([] { print_format_line("%d-%s", 5, "x"); }), "5-x\n");
  Cell w;
  init_word(&w, intern_word("named"));
  EXPECT_EQ(capture_stdout([&] { print_word_name(&w); print_line("!"); }), "named!\n");
}

// ---- fatal errors ----------------------------------------------------------------

TEST(FatalErrors, Texts) {
  char text[512];
  // Each text starts with the internal error heading, then the code with its message, extra values
  // filled in where the message takes them.
  build_fatal_text(text, sizeof text, FATAL_ROOT_FULL, 0, 0, 0);
  EXPECT_EQ(std::string(text).rfind("TOVRA Internal Error: #401 Root block full\n\nProgram terminated abnormally.\n"
                                    "This should never happen.\n", 0), 0u);
  build_fatal_text(text, sizeof text, FATAL_GLOBAL_TWICE, 77, 0, 0);
  EXPECT_EQ(std::string(text).rfind("TOVRA Internal Error: #404 Global word defined twice (symbol 77)\n\n", 0), 0u);
  // A number outside the list is still shown, by its number alone.
  build_fatal_text(text, sizeof text, 499, 0, 0, 0);
  EXPECT_EQ(std::string(text).rfind("TOVRA Internal Error: #499\n\nProgram terminated abnormally.\n", 0), 0u);
  // This code prints its message with no number, with 99 and 3 filled in.
  build_fatal_text(text, sizeof text, 6, 99, 3, 0);
  EXPECT_EQ(std::string(text).rfind("TOVRA Internal Error: Corrupt datatype: 99 at 3\n\n", 0), 0u);
  // A wanted size past 32 bits is shown as 2147483647.
  build_fatal_text(text, sizeof text, 3, 5000000000LL, 0, 0);
  EXPECT_EQ(std::string(text).rfind("TOVRA Internal Error: Not enough memory (wanted 2147483647)", 0), 0u);
}

TEST(FatalErrorsDeathTest, EndsWithCode100OnStandardError) {
  // fatal_error ends the process with exit code 100, and its text goes to standard error, where
  // EXPECT_EXIT matches it.
  EXPECT_EXIT(fatal_error(FATAL_STACK_OVERFLOW, 1), ::testing::ExitedWithCode(100), "TOVRA Internal Error: Stack overflow");
}

// The memory dump before a corrupt-value fatal error goes to standard error;
// standard output (a script's data) gets nothing.
TEST(FatalErrorsDeathTest, CorruptValueDumpGoesToStandardError) {
  // Standard output goes to a temporary file around the death test; it must stay empty after the
  // child exits.
  fflush(stdout);
  FILE* tmp = tmpfile();
  int saved = dup(1);
  dup2(fileno(tmp), 1);
  Cell cells[12] = {};
  // Type 77 is past T_MAX; the cells around it give the dump something to show.
  cells[6].type = 77;
  EXPECT_EXIT(crash_bad_value(&cells[6], 1), ::testing::ExitedWithCode(100),
              "[0-9A-F]{8} ([0-9A-F]{8} ){4}[.M]*\n(.|\n)*Corrupt datatype: 77 at 1");
  dup2(saved, 1);
  close(saved);
  fseek(tmp, 0, SEEK_END);
  // Zero length means nothing reached standard output.
  EXPECT_EQ(ftell(tmp), 0L);
  fclose(tmp);
}

}  // namespace
