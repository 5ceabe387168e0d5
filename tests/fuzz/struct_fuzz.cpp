// libFuzzer target: struct specifications and field stores.  The input is
// scanned as a block: a spec, the initial values (none, a block, or a
// binary whose bytes are replaced by zeros; the word none stands for the
// value), then pairs of a field word and
// a value stored in that field.  After each store every field is read, and
// the struct is molded, taken apart and built again from its mold.  Any
// error is fine; reading or writing outside the memory behind a field is
// not.  Raw bytes with addresses in them are kept out: a struct over bytes
// the script wrote reads what those bytes point at, by design.
#include "interp_start.h"

namespace {

const char* const kSetup = R"(
fuzz-struct: func [input /local spec values s f p] [
    spec: pick input 1
    values: fuzz-none pick input 2
    if block? :values [values: copy values forall values [change values fuzz-none first values] values: head values]
    if binary? :values [values: head insert/dup make binary! 0 #{00} length? values]
    s: make struct! :spec :values
    fuzz-read s
    foreach [f v] skip input 2 [
        if word? :f [
            p: to set-path! reduce ['s f]
            v: fuzz-none :v
            attempt [do compose [(:p) :v]]
            fuzz-read s
        ]
    ]
    attempt [make struct! s none]
    attempt [load mold/all s]
]
; The scanned word none stands for the value.
fuzz-none: func [v] [either all [word? :v 'none = :v] [none] [:v]]
fuzz-read: func [s /local spec] [
    attempt [mold second s]
    attempt [length? third s]
    attempt [mold s]
    spec: first s
    foreach w spec [
        if word? :w [attempt [do to-path reduce ['s w]]]
    ]
]
)";

// True when the scanned input holds a struct or a binary anywhere: either
// could carry addresses the fuzzer chose.  A binary given as the initial
// values is allowed; its bytes are zeroed by the setup code.
bool holds_raw_memory(SerH blk, uint32_t from, int depth) {
  if (depth > 64) return true;
  for (uint32_t i = from; i < SER_TAIL(blk); i++) {
    const Cell* c = BLK_AT(blk, i);
    if (c->type == T_STRUCT || c->type == T_IMAGE) return true;
    if (c->type == T_BINARY && !(depth == 0 && i == 1)) return true;
    if (is_any_block(c->type) && holds_raw_memory(VAL_SERIES(c), 0, depth + 1)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  interp_start::start(kSetup);
  SaveMark mark;
  Cell input;
  if (interp_start::run([&] { set_series(&input, T_BLOCK, scan_source(data, size), 0); }) !=
      interp_start::RETURNED)
    return 0;
  save_value(&input);
  if (holds_raw_memory(VAL_SERIES(&input), 0, 0)) return 0;
  interp_start::run([&] { invoke_function(interp_start::global_function("fuzz-struct"), &input, nullptr); });
  return 0;
}
