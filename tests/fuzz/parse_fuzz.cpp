// libFuzzer target: `parse` with random rules over random input.  The input
// is rules text, a NUL, then the data (text, or a block when the first data
// byte is '['); the first rules byte also picks /all and /case.  Any rules
// either match, fail or raise an error; nothing crashes or hangs.
//
// Rules may not run code or change words outside the fuzzing context: parens
// and set-paths (in the rules and in block data, which `copy` can turn into
// rules) are refused, and every other word that is not a parse
// keyword, a datatype or one of the context's words is renamed to `x`.
#include <cstring>

#include "interp_start.h"

namespace {

const char* const kSetup = R"(
fuzz-body: [
    a: b: c: x: none
    digit: charset "0123456789"
    alpha: charset [#"a" - #"z" #"A" - #"Z"]
    r1: ["a" r1 | "b"]
    r2: [some digit | alpha]
    r3: [any [r2 | skip]]
]
fuzz-ctx: context fuzz-body
; A run may have set any of the words: each starts from the same values.
fuzz-reset: does [do bind fuzz-body fuzz-ctx]
fuzz-parse: func [data rules flags] [
    fuzz-reset
    bind rules fuzz-ctx
    switch flags [
        0 [parse data rules]
        1 [parse/all data rules]
        2 [parse/case data rules]
        3 [parse/all/case data rules]
    ]
]
)";

const char* const kKeywords[] = {
    "|", "skip", "end", "some", "any", "opt", "none", "to", "thru", "copy", "set", "break",
    "into", "then", "not", "fail", "reject", "while", "accept", "limit", "return", "and"};
const char* const kContextWords[] = {"a", "b", "c", "x", "digit", "alpha", "r1", "r2", "r3"};

bool named_in(const char* name, const char* const* list, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (strcmp(name, list[i]) == 0) return true;
  return false;
}

// A word that may be set (a set-word, get-word, or the word after `set` or
// `copy`) must be one of the context's; a plain word may also be a keyword
// or a datatype.
bool allowed(Sym s, bool settable) {
  const char* name = symbol_name(s);
  if (named_in(name, kContextWords, sizeof kContextWords / sizeof *kContextWords)) return true;
  if (settable) return false;
  size_t n = strlen(name);
  if (n > 1 && name[n - 1] == '!') return true;
  return named_in(name, kKeywords, sizeof kKeywords / sizeof *kKeywords);
}

bool is_setter(const Cell* c) {
  if (c->type != T_WORD) return false;
  const char* name = symbol_name(VAL_SYM(c));
  return strcmp(name, "set") == 0 || strcmp(name, "copy") == 0;
}

// False when the rules hold code, or repeat counts whose product along a
// nesting reaches a million (a count over a rule that matches without moving
// tries it that many times: slow, not faulty); renames words otherwise.
bool tame(SerH blk, int depth, int64_t repeats) {
  if (depth > 64) return false;
  Sym x = intern_word("x");
  int64_t most = 1;
  for (uint32_t i = 0; i < SER_TAIL(blk); i++) {
    Cell* c = BLK_AT(blk, i);
    if (c->type == T_INTEGER && VAL_INT(c) > most) most = VAL_INT(c);
  }
  repeats *= most;
  if (repeats >= 1000000) return false;
  for (uint32_t i = 0; i < SER_TAIL(blk); i++) {
    Cell* c = BLK_AT(blk, i);
    if (c->type == T_PAREN || c->type == T_SET_PATH) return false;
    // Jumping back (a get-word, or `to`/`thru` a position number) makes
    // rules that never end (only an escape stops them, and a fuzzing run
    // sends none), so such inputs would be reported as hangs again and again.
    if (c->type == T_GET_WORD) return false;
    if (c->type == T_INTEGER && i > 0 && BLK_AT(blk, i - 1)->type == T_WORD) {
      const char* before = symbol_name(VAL_SYM(BLK_AT(blk, i - 1)));
      if (strcmp(before, "to") == 0 || strcmp(before, "thru") == 0) return false;
    }
    bool settable = c->type != T_WORD || (i > 0 && is_setter(BLK_AT(blk, i - 1)));
    if (is_word_kind(c->type) && c->type != T_REFINEMENT && !allowed(VAL_SYM(c), settable)) {
      uint8_t t = c->type;
      init_word(c, x, t);
    }
    if (is_plain_block(c->type) && !tame(VAL_SERIES(c), depth + 1, repeats)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  interp_start::start(kSetup);
  SaveMark mark;
  std::string rules_text, input;
  interp_start::split_at_nul(data, size, &rules_text, &input);
  int flags = rules_text.empty() ? 0 : (uint8_t)rules_text[0] & 3;

  Cell rules;
  if (interp_start::run([&] {
        set_series(&rules, T_BLOCK,
                   scan_source((const uint8_t*)rules_text.data(), rules_text.size()), 0);
      }) != interp_start::RETURNED)
    return 0;
  save_value(&rules);
  if (!tame(VAL_SERIES(&rules), 0, 1)) return 0;
  // Datatype-like words are kept, so binding may find the global context full.
  if (interp_start::run([&] { bind_global_block(BLK_HEAD(VAL_SERIES(&rules))); }) !=
      interp_start::RETURNED)
    return 0;

  Cell subject;
  if (!input.empty() && input[0] == '[') {
    if (interp_start::run([&] {
          set_series(&subject, T_BLOCK,
                     scan_source((const uint8_t*)input.data() + 1, input.size() - 1), 0);
        }) != interp_start::RETURNED)
      return 0;
    // What `copy` takes from a block can be used as a rule later: the
    // same limits hold for it.
    if (!tame(VAL_SERIES(&subject), 0, 1)) return 0;
  } else {
    subject = interp_start::string_cell((const uint8_t*)input.data(), input.size());
  }
  save_value(&subject);
  Cell f;
  set_integer(&f, flags);
  interp_start::run([&] {
    invoke_function(interp_start::global_function("fuzz-parse"), &subject, &rules, &f, nullptr);
  });
  return 0;
}
