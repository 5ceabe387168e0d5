// The slot names bootgen writes into boot_args.h must be the frame the
// interpreter builds from the same spec: a slot counted differently there
// (a spec token it skips or takes that the spec reader does not) would make
// every routine read the wrong cell.  Checked against the booted functions.
#include <gtest/gtest.h>

#include <string>

#include "boot_args.h"
#include "kernel/eval.h"
#include "kernel/words.h"
#include "natives_support.h"

namespace {

struct SlotCase {
  const char* function;
  int count;            // the generated COUNT
  int slot;             // one named slot
  const char* word;     // the spec word at that slot
};

const SlotCase cases[] = {
    {"find", ARG_find::COUNT, ARG_find::case_, "case"},
    {"find", ARG_find::COUNT, ARG_find::reverse, "reverse"},
    {"select", ARG_select::COUNT, ARG_select::size, "size"},
    {"insert", ARG_insert::COUNT, ARG_insert::count, "count"},
    {"copy", ARG_copy::COUNT, ARG_copy::deep, "deep"},
    {"sort", ARG_sort::COUNT, ARG_sort::comparator, "comparator"},
    {"random", ARG_random::COUNT, ARG_random::only, "only"},
    {"index?", ARG_indexq::COUNT, ARG_indexq::xy, "xy"},
    {"open", ARG_open::COUNT, ARG_open::new_, "new"},
    {"open", ARG_open::COUNT, ARG_open::no_wait, "no-wait"},
    {"read", ARG_read::COUNT, ARG_read::skip, "skip"},
    {"write", ARG_write::COUNT, ARG_write::append, "append"},
    {"checksum", ARG_checksum::COUNT, ARG_checksum::key_value, "key-value"},
    {"now", ARG_now::COUNT, ARG_now::precise, "precise"},
    {"set", ARG_set::COUNT, ARG_set::pad, "pad"},
    {"recycle", ARG_recycle::COUNT, ARG_recycle::torture, "torture"},
    {"foreach", ARG_foreach::COUNT, ARG_foreach::body, "body"},
    {"case", ARG_case::COUNT, ARG_case::all, "all"},
    {"unique", ARG_unique::COUNT, ARG_unique::size, "size"},
    {"query", ARG_query::COUNT, ARG_query::clear, "clear"},
};

class Slots : public BootedNatives {};

TEST_F(Slots, GeneratedNamesMatchTheBootedFrames) {
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.function);
    Cell* f = get_global_value(canonical_of(intern_word(c.function)));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(is_function_kind(f->type));
    CtxH args = VAL_FUNC_ARGS(f);
    EXPECT_EQ((int)CTX_LEN(args), c.count);
    ASSERT_LT(c.slot, c.count);
    EXPECT_EQ(std::string(symbol_name(CTX_KEY(args, (uint32_t)c.slot)->w3)), c.word);
  }
}

}  // namespace
