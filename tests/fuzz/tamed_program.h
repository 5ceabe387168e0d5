// What the fuzz targets that run random programs share: the input scanned
// into a block whose words are cut down to a small vocabulary (every other
// word renamed to `x`, paths kept only when they start with one of the
// context's data words, refinements dropped), so nothing reaches files, the
// console or the network; and a budget of evaluation steps, spent through
// the escape poll.
#pragma once
#include <cstring>
#include <utility>
#include <vector>

#include "interp_start.h"
#include "kernel/hooks.h"

namespace tamed_program {

// The words a program may use: the vocabulary it may call and the data
// words of the context it runs in (which it may also set and name).
struct Words {
  const char* const* vocabulary;
  size_t vocabulary_count;
  const char* const* data;
  size_t data_count;
};

inline bool named_in(const char* name, const char* const* list, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (strcmp(name, list[i]) == 0) return true;
  return false;
}

inline bool data_word(const Words& w, Sym s) { return named_in(symbol_name(s), w.data, w.data_count); }

inline bool allowed_word(const Words& w, Sym s) {
  return data_word(w, s) || named_in(symbol_name(s), w.vocabulary, w.vocabulary_count);
}

// Renames what may not be used; false when the input is too deep.
inline bool tame(const Words& w, SerH blk, int depth) {
  if (depth > 32) return false;
  Sym x = intern_word("x");
  for (uint32_t i = 0; i < SER_TAIL(blk); i++) {
    Cell* c = BLK_AT(blk, i);
    uint8_t t = c->type;
    if (is_path_kind(t)) {
      SerH p = VAL_SERIES(c);
      const Cell* first = SER_TAIL(p) > VAL_INDEX(c) ? BLK_AT(p, VAL_INDEX(c)) : nullptr;
      if (!first || first->type != T_WORD || !data_word(w, VAL_SYM(first))) {
        set_integer(c, 0);
        continue;
      }
      if (!tame(w, p, depth + 1)) return false;
      continue;
    }
    if (t == T_REFINEMENT) {
      set_integer(c, 0);
      continue;
    }
    // Words that are set, read or named must be the context's own data.
    bool ok = t == T_WORD ? allowed_word(w, VAL_SYM(c)) : is_word_kind(t) && data_word(w, VAL_SYM(c));
    if (is_word_kind(t) && !ok) init_word(c, x, t);
    if (is_any_block(t) && !tame(w, VAL_SERIES(c), depth + 1)) return false;
  }
  return true;
}

// The step budget: the evaluator polls for an escape every thousand steps.
inline int polls_left = 0;
inline bool spend_budget() { return --polls_left < 0; }

// Starts the interpreter with the setup code and the step budget in place
// of the escape key.
inline void start(const char* setup) {
  interp_start::start(setup);
  hooks.poll_escape_key = spend_budget;
  hooks.divert_escape = nullptr;
}

// The input as a tamed block in *program, kept alive on the caller's save
// stack (the caller holds the SaveMark); its vocabulary bound to the global
// words, the context's own left to each run.  False when the input does not
// scan or is too deep.
inline bool load(const Words& w, const uint8_t* data, size_t size, Cell* program) {
  if (interp_start::run([&] { set_series(program, T_BLOCK, scan_source(data, size), 0); }) !=
      interp_start::RETURNED)
    return false;
  save_value(program);
  if (!tame(w, VAL_SERIES(program), 0)) return false;
  return interp_start::run([&] { bind_global_block(BLK_HEAD(VAL_SERIES(program))); }) ==
         interp_start::RETURNED;
}

// The vocabulary's global values.  A program may set a word of its
// vocabulary (`set first [*] 1` reaches the global `*`), so a target that
// runs one program twice to compare puts them back before the second run.
// The copies are kept alive on the caller's save stack.
using GlobalValues = std::vector<std::pair<Sym, Cell>>;

inline GlobalValues save_globals(const Words& w) {
  GlobalValues out;
  for (size_t i = 0; i < w.vocabulary_count; i++) {
    Sym canon = canonical_of(intern_word(w.vocabulary[i]));
    if (const Cell* v = get_global_value(canon)) {
      out.emplace_back(canon, *v);
      save_value(v);
    }
  }
  return out;
}

inline void restore_globals(const GlobalValues& saved) {
  for (const auto& [canon, value] : saved)
    if (Cell* v = get_global_value(canon)) *v = value;
}

}  // namespace tamed_program
