// libFuzzer target: text conversions.  Any text given to `to-date`,
// `to-time` and the other conversions from text (`to <type>`, `load` with
// its header handling, the file-name and hex/base conversions) converts or
// raises an error; what converts molds and forms without trouble.
#include "interp_start.h"

namespace {

const char* const kSetup = R"(
fuzz-types: [
    date! time! integer! decimal! money! tuple! pair! char! logic! word! set-word!
    get-word! lit-word! refinement! issue! email! url! file! tag! binary! block!
    paren! path! set-path! lit-path! bitset! string! hash! list! none!
]
fuzz-convert: func [text [string!] /local r] [
    foreach t fuzz-types [
        if not error? set/any 'r try [to get t text] [
            mold/all :r form :r
        ]
    ]
    foreach f [to-date to-time to-integer to-decimal to-money to-tuple to-pair to-local-file
            to-tovra-file dehex load] [
        if not error? set/any 'r try [do get f text] [mold/all :r]
    ]
    foreach f [[load/header text] [load/all text] [load/next text] [debase text]
            [debase/base text 16] [debase/base text 2] [to-hex text] [enbase text]] [
        if not error? set/any 'r try f [mold/all :r]
    ]
]
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  interp_start::start(kSetup);
  SaveMark mark;
  Cell text = interp_start::string_cell(data, size);
  save_value(&text);
  interp_start::run([&] { invoke_function(interp_start::global_function("fuzz-convert"), &text, nullptr); });
  return 0;
}
