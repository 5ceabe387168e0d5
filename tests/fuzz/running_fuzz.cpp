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
#include "tamed_program.h"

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

const tamed_program::Words kWords = {kVocabulary, sizeof kVocabulary / sizeof *kVocabulary, kDataWords,
                                     sizeof kDataWords / sizeof *kDataWords};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tamed_program::start(kSetup);
  SaveMark mark;
  Cell program;
  if (!tamed_program::load(kWords, data, size, &program)) return 0;
  tamed_program::polls_left = 100;
  interp_start::run([&] { invoke_function(interp_start::global_function("fuzz-run"), &program, nullptr); });
  return 0;
}
