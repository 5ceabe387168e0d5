// libFuzzer target: random programs that clear, shorten and change the code
// that is running and the specs of the functions being called, with
// collections in between (`churn` collects, then allocates over what was
// freed).  Nothing is compared: a crash, a sanitizer finding or a fatal
// error is the finding.  The input is program text, run in a fresh context
// whose words include `code` (the running program itself), blocks that
// hold parens, paths and sub-blocks, functions with typed arguments (their
// specs reached by `third :f`) and parse rules.
//
// Programs may use only a small vocabulary (control, series writers,
// dialects); every other word is renamed to `x`, and paths must start with
// one of the context's data words, so nothing reaches files, the console or
// the network.  Growth is bounded by wrappers and every run by a budget of
// evaluation steps, spent through the escape poll.
#include <cstring>

#include "interp_start.h"
#include "kernel/hooks.h"

namespace {

const char* const kSetup = R"(
fuzz-append: :append
fuzz-insert: :insert
fuzz-loop: :loop
fuzz-do: :do
fuzz-spec: [
    a: [1 (2) [3 (4)] a/1] b: [(5) b/(1) [6]] c: [x: 1 [2] (3)] d: "ab" x: y: none code: none
    r: ["a" (7) ["b" (8)] | skip]
    o: make object! [a: [1 2] f: func [v [integer!]] [v * 3]]
    f: func [v [integer!] w [block!]] [do w v]
    g: func ["doc" v [integer! block!] /k z [string!]] [v]
    h: does [code]
    churn: does [recycle fuzz-loop 20 [copy "xxxxxxxxxxxxxxxxxxxxxxxx"] 1]
    append: func [s v] [either 64 > length? head s [fuzz-append s :v] [s]]
    insert: func [s v] [either 64 > length? head s [fuzz-insert s :v] [s]]
    loop: func [n body] [fuzz-loop min 3 n body]
    do: func [v] [either any [block? :v paren? :v] [fuzz-do :v] [:v]]
]
fuzz-run: func [src [block!] /local ctx prog] [
    ctx: context copy/deep fuzz-spec
    prog: bind copy/deep src ctx
    ctx/code: prog
    fuzz-loop 2 [try [fuzz-do prog]]
]
)";

const char* const kVocabulary[] = {
    "if", "either", "unless", "not", "loop", "do", "all", "any", "case", "switch", "compose", "reduce",
    "parse", "foreach", "while", "try", "poke", "change", "insert", "append", "remove", "clear", "reverse",
    "next", "back", "head", "tail", "first", "second", "third", "pick", "copy", "churn", "length?", "set",
    "get", "+", "-", "=", "<", "none", "true", "false", "skip", "some", "any", "into", "|", "h"};
const char* const kDataWords[] = {"a", "b", "c", "d", "x", "y", "code", "o", "r", "f", "g", "v", "w", "z", "k"};

bool named_in(const char* name, const char* const* list, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (strcmp(name, list[i]) == 0) return true;
  return false;
}

bool data_word(Sym s) { return named_in(symbol_name(s), kDataWords, sizeof kDataWords / sizeof *kDataWords); }

bool allowed_word(Sym s) {
  return data_word(s) || named_in(symbol_name(s), kVocabulary, sizeof kVocabulary / sizeof *kVocabulary);
}

// Renames what may not be used; false when the input is too deep.
bool tame(SerH blk, int depth) {
  if (depth > 32) return false;
  Sym x = intern_word("x");
  for (uint32_t i = 0; i < SER_TAIL(blk); i++) {
    Cell* c = BLK_AT(blk, i);
    uint8_t t = c->type;
    if (is_path_kind(t)) {
      SerH p = VAL_SERIES(c);
      const Cell* first = SER_TAIL(p) > VAL_INDEX(c) ? BLK_AT(p, VAL_INDEX(c)) : nullptr;
      if (!first || first->type != T_WORD || !data_word(VAL_SYM(first))) {
        set_integer(c, 0);
        continue;
      }
      if (!tame(p, depth + 1)) return false;
      continue;
    }
    if (t == T_REFINEMENT) {
      set_integer(c, 0);
      continue;
    }
    bool ok = t == T_WORD ? allowed_word(VAL_SYM(c)) : is_word_kind(t) && data_word(VAL_SYM(c));
    if (is_word_kind(t) && !ok) init_word(c, x, t);
    if (is_any_block(t) && !tame(VAL_SERIES(c), depth + 1)) return false;
  }
  return true;
}

// The step budget: the evaluator polls for an escape every thousand steps.
int polls_left = 0;
bool spend_budget() { return --polls_left < 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  interp_start::start(kSetup);
  hooks.poll_escape_key = spend_budget;
  hooks.divert_escape = nullptr;
  SaveMark mark;
  Cell program;
  if (interp_start::run([&] { set_series(&program, T_BLOCK, scan_source(data, size), 0); }) !=
      interp_start::RETURNED)
    return 0;
  save_value(&program);
  if (!tame(VAL_SERIES(&program), 0)) return 0;
  if (interp_start::run([&] { bind_global_block(BLK_HEAD(VAL_SERIES(&program))); }) !=
      interp_start::RETURNED)
    return 0;
  polls_left = 100;
  interp_start::run([&] { invoke_function(interp_start::global_function("fuzz-run"), &program, nullptr); });
  return 0;
}
