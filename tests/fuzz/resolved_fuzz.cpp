// libFuzzer target: random programs that rewrite their own code, run once
// with the resolved forms of code turned off (the tree walker alone) and
// once with them on (blocks run from their compiled ops); the results and
// the counts of steps, calls and blocks must be the same.  The input is program text.  It runs three
// times in a row on its own copy (so forms are made and then used), in a
// fresh context whose words include `code`, the running program itself,
// functions that redefine each other, and objects of different layouts
// whose fields paths reach (one of the functions re-sets the word `o` to
// another object).
//
// Programs may use only a small vocabulary (control, series writers, ops);
// every other word is renamed to `x`, and paths must start with one of the
// context's data words, so nothing reaches files, the console or the
// network.  Growth is bounded by wrappers (append, repend and insert stop
// at 64 values, loop at 3 passes, join and rejoin answer at most 64; a
// program so pokes the wrapper's body, made anew for each run, not theirs) and every run by a budget of evaluation
// steps, spent through the escape poll: the same step halts both ways.
#include "tamed_program.h"
#include "kernel/mold.h"
#include "kernel/resolved.h"

namespace {

const char* const kSetup = R"(
fuzz-append: :append
fuzz-insert: :insert
fuzz-repend: :repend
fuzz-loop: :loop
fuzz-do: :do
fuzz-join: :join
fuzz-rejoin: :rejoin
fuzz-spec: [
    a: 1 b: 2 c: [1 2 3] d: "ab" x: y: none code: none
    o: make object! [a: 10 f: func [v] [v * 3] c: [4 5]]
    p: make object! [c: "p" x: 0 a: 20 f: 7]
    s: does [o: either 20 = o/a [make object! [f: func [v] [v - 1] a: 30]] [p]]
    f: func [v] [v + 1]
    g: does [code]
    h: does [f: either function? :f [5] [func [v] [v * 2]]]
    k: func [n] [either n < 1 [0] [n + k n - 1]]
    m: func [n] [either n < 1 [1] [(m n - 1) + f n]]
    q: func [n] [either n < 1 [0] [1 + (k n - 1) * m n - 1]]
    r: func [n] [either n < 1 [0] [(k n) + f + n]]
    append: func [s v] [either 64 > length? head s [fuzz-append s :v] [s]]
    insert: func [s v] [either 64 > length? head s [fuzz-insert s :v] [s]]
    repend: func [s v] [either 64 > length? head s [fuzz-repend s :v] [s]]
    loop: func [n body] [fuzz-loop min 3 n body]
    do: func [v] [either any [block? :v paren? :v] [fuzz-do :v] [:v]]
    join: func [v r /local t] [t: fuzz-join :v :r  if 64 < length? t [clear at t 65] t]
    rejoin: func [b /local t] [t: fuzz-rejoin :b  if all [series? :t 64 < length? t] [clear at t 65] :t]
    j: func [v] [v: either series? :v [copy v] [form :v] v]
]
fuzz-overflowed: false
fuzz-run: func [src [block!] /local ctx prog out r] [
    ctx: context copy/deep fuzz-spec
    prog: bind copy/deep src ctx
    ctx/code: prog
    out: copy []
    fuzz-loop 3 [
        fuzz-append/only out either error? set/any 'r try [fuzz-do prog] [
            r: get in disarm :r 'id
            either r = 'stack-overflow [fuzz-overflowed: true] [none]
            reduce ['error r]
        ] [get/any 'r]
    ]
    out
]
)";

const char* const kVocabulary[] = {
    "if", "either", "unless", "not", "loop", "repeat", "do", "all", "any", "poke", "change", "insert", "append",
    "remove", "clear", "reverse", "sort", "repend", "next", "back", "head", "tail", "first", "second",
    "pick", "length?", "find", "select", "at", "skip", "use", "set", "get", "+", "-", "*", "//", "=", "<", ">",
    "<>", "and", "or", "none", "true", "false", "f", "g", "h", "k", "s", "m", "q", "r",
    "join", "rejoin", "series?", "copy", "form", "j"};
const char* const kDataWords[] = {"a", "b", "c", "d", "x", "y", "code", "o", "p"};

const tamed_program::Words kWords = {kVocabulary, sizeof kVocabulary / sizeof *kVocabulary, kDataWords,
                                     sizeof kDataWords / sizeof *kDataWords};

// Results as text, walking blocks with a bound on the cells visited, so a
// block that holds itself, or a value shared many times over, stays small.
void describe(std::string& out, const Cell* v, int& budget) {
  if (--budget < 0) {
    out += "~";
    return;
  }
  if (is_any_block(v->type)) {
    out += "[";
    SerH s = VAL_SERIES(v);
    for (uint32_t i = VAL_INDEX(v); i < SER_TAIL(s) && budget > 0; i++) {
      describe(out, BLK_AT(s, i), budget);
      out += " ";
    }
    out += "]";
    return;
  }
  if (is_function_kind(v->type) || v->type == T_OBJECT || v->type == T_ERROR) {
    mold_type_name(out, v->type);
    return;
  }
  mold_to_text(out, v, 0);
}

std::string run_program(const Cell* program, bool forms) {
#if TOVRA_RESOLVED_FORM
  set_resolved_forms(forms);
#else
  (void)forms;
#endif
  tamed_program::polls_left = 200;
  // Both runs start their periodic checks at the same point, so a budget
  // spent halts both at the same step (the countdowns go on from wherever
  // the previous run left them).
  ev.stack_countdown = STEPS_PER_CHECK;
  ev.escape_countdown = CHECKS_PER_POLL;
  std::string text;
  // The counts are the walker's whichever way the steps ran.
  const uint32_t evals = ev.evals, calls = ev.calls, blocks = ev.blocks;
  // A run that overflowed the machine stack and then spent its budget has
  // no results to show it: fuzz-run notes the overflow here.
  const Sym overflow_word = canonical_of(intern_word("fuzz-overflowed"));
  set_logic(get_global_value(overflow_word), false);
  interp_start::Outcome how = interp_start::run([&] {
    Cell* r = invoke_function(interp_start::global_function("fuzz-run"), program, nullptr);
    Cell result = *r;
    int budget = 4000;
    reset_mold_state();
    describe(text, &result, budget);
  });
  if (how != interp_start::RETURNED) text += " outcome " + std::to_string((int)how);
  const Cell* overflowed = get_global_value(overflow_word);
  if (overflowed->type == T_LOGIC && VAL_LOGIC(overflowed)) text += " stack-overflow";
  text += " counts " + std::to_string(ev.evals - evals) + " " + std::to_string(ev.calls - calls) + " " +
          std::to_string(ev.blocks - blocks);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tamed_program::start(kSetup);
  SaveMark mark;
  Cell program;
  if (!tamed_program::load(kWords, data, size, &program)) return 0;
  tamed_program::GlobalValues globals = tamed_program::save_globals(kWords);
  std::string plain = run_program(&program, false);
  tamed_program::restore_globals(globals);
  std::string resolved = run_program(&program, true);
  tamed_program::restore_globals(globals);
  // How deep a recursion goes before the machine stack runs out depends on
  // how much stack each level takes, which the forms change: a run that
  // overflowed says nothing about the other.
  bool overflowed = plain.find("stack-overflow") != std::string::npos ||
                    resolved.find("stack-overflow") != std::string::npos;
  if (plain != resolved && !overflowed) {
    fprintf(stderr, "plain:    %s\nresolved: %s\n", plain.c_str(), resolved.c_str());
    __builtin_trap();
  }
  return 0;
}
