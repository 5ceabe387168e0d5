// libFuzzer target: struct specifications and field stores.  The input is
// scanned as a block: a spec, the initial values (none, a block, or a
// binary whose bytes are replaced by zeros; the word none stands for the
// value), then pairs of a field word and a value stored in that field.
// After each store every field is read, and the struct is molded, taken
// apart and built again from its mold.  Then the series the fields were
// set from grow far past their room, lose their heads and are cleared,
// with a collection after each, and the struct is read again; a struct*
// field is also set to a struct over a fresh binary that then grows.  Any
// error is fine; reading or writing outside the memory behind a field, or
// memory already freed, is not.  Construction syntax in the input is
// welcome: a struct it makes never points where its bytes say.
#include "interp_start.h"

namespace {

const char* const kSetup = R"(
fuzz-struct: func [input /local spec values s f v p nested b] [
    spec: pick input 1
    values: fuzz-none pick input 2
    if block? :values [values: copy values forall values [change values fuzz-none first values] values: head values]
    if binary? :values [values: head insert/dup make binary! 0 #{00} length? values]
    s: make struct! :spec :values
    fuzz-read s
    if block? :values [foreach v values [fuzz-grow :v s]]
    foreach [f v] skip input 2 [
        if word? :f [
            p: to set-path! reduce ['s f]
            v: fuzz-none :v
            attempt [do compose [(:p) :v]]
            fuzz-read s
            fuzz-grow :v s
            attempt [
                nested: second select first s f
                b: head insert/dup make binary! 8 #{00} 64
                do compose [(:p) make struct! nested b]
                fuzz-read s
                fuzz-grow b s
            ]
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
; A series a field was set from moves: it grows past its room, loses its
; head, is emptied; the struct is read after each, with a collection
; between, so the memory left behind is really freed.
fuzz-grow: func [v s] [
    if any [string? :v binary? :v] [
        attempt [insert/dup tail v either binary? v [#{5A}] [#"z"] 300 + (2 * length? v)]
        recycle
        fuzz-read s
        attempt [remove/part v 3]
        fuzz-read s
        attempt [clear v]
        recycle
        fuzz-read s
    ]
]
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  interp_start::start(kSetup);
  SaveMark mark;
  Cell input;
  if (interp_start::run([&] { set_series(&input, T_BLOCK, scan_source(data, size), 0); }) !=
      interp_start::RETURNED)
    return 0;
  save_value(&input);
  interp_start::run([&] { invoke_function(interp_start::global_function("fuzz-struct"), &input, nullptr); });
  return 0;
}
