// After boot, the edition's C tables filled again by the registration
// alone: what a process starting from the booted-heap image runs before
// reading it (the image carries the heap and the core's other statics,
// which tests/boot/boot-state.r compares with a cold boot).  The
// interpreter must go on the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "boot_consts.h"
#include "host/host.h"
#include "host/options.h"
#include "kernel/boot.h"
#include "kernel/memory.h"
#include "kernel/mold.h"
#include "ports/port.h"
#include "support/boot.h"

namespace {

std::string eval_mold(const char* text) {
  Cell r = *do_string(text);
  SerH s = mold_to_string(&r, 0);
  return std::string((const char*)STR_HEAD(s), SER_TAIL(s));
}

// Operators, actions by name, parse keywords, datatype words, natives by
// routine index, ports by scheme row, objects on the base object, system.
const char* const probes[] = {
    "1 + 2 * 3",
    "reduce [type? 1.5 integer? 3 datatype? string!]",
    "parse \"aab\" [some \"a\" to end]",
    "append copy [a] [b c]",
    "length? first system/words",
    "reduce [exists? %/ type? system/schemes/default length? read %/]",
    "o: make object! [x: 1] o/x",
    "reduce [system/version system/product]",
    "catch [throw 7]",
    "attempt [1 / 0]",
};

TEST(AttachState, TheRegistrationRunAgainKeepsTheInterpreterTheSame) {
  unsetenv("DISPLAY");
  boot_once();
  std::string before[sizeof probes / sizeof probes[0]];
  for (size_t i = 0; i < sizeof probes / sizeof probes[0]; i++) before[i] = eval_mold(probes[i]);
  Sym skip = builtin_word(W_SKIP);
  Sym integer = datatype_symbol(T_INTEGER);
  uint32_t routines = native_routine_count();
  uint32_t schemes = scheme_row_count();

  register_edition_tables();
  bind_scheme_words();

  EXPECT_EQ(native_routine_count(), routines);
  EXPECT_EQ(scheme_row_count(), schemes);
  EXPECT_EQ(builtin_word(W_SKIP), skip);
  EXPECT_EQ(datatype_symbol(T_INTEGER), integer);
  for (size_t i = 0; i < sizeof probes / sizeof probes[0]; i++) EXPECT_EQ(eval_mold(probes[i]), before[i]) << probes[i];
  // Enough new words to make the symbol table grow, and every earlier
  // word still found.
  EXPECT_EQ(eval_mold("repeat i 5000 [to word! join \"attach-probe-\" i] 'done"), "done");
  EXPECT_EQ(eval_mold("same? 'attach-probe-17 to word! \"attach-probe-17\""), "true");
  EXPECT_EQ(canonical_word("append"), canonical_of(intern_word("APPEND")));
  EXPECT_EQ(eval_mold(probes[0]), before[0]);
}

}  // namespace
