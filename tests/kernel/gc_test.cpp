// The collector: what it frees, what the save stack, the root block and the
// collection blocker keep, deep nesting, and the checks that catch corrupt
// or freed data.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kernel/gc.h"
#include "data_support.h"
#include "kernel/memory.h"
#include "kernel/typerow.h"

namespace {

class Collector : public KernelData {};

bool is_freed(SerH s) { return SER(s)->width == 0; }

TEST_F(Collector, SaveStackKeepsUntilLowered) {
  uint32_t depth = save_depth();
  SerH kept = make_string_c("kept");
  save_series(kept);
  SerH lost = make_string_c("lost");
  collect_garbage();
  EXPECT_FALSE(is_freed(kept));
  EXPECT_STREQ((const char*)SER_DATA(kept), "kept");
  EXPECT_TRUE(is_freed(lost));
  restore_save_depth(depth);
  collect_garbage();
  EXPECT_TRUE(is_freed(kept));
}

TEST_F(Collector, SaveStackGrowsPastItsFirstRoom) {
  SaveMark mark;
  std::vector<SerH> all;
  for (int i = 0; i < 300; i++) {
    SerH s = make_string_c("x");
    save_series(s);
    all.push_back(s);
  }
  collect_garbage();
  for (SerH s : all) ASSERT_FALSE(is_freed(s));
}

TEST_F(Collector, RootBlockKeepsForGood) {
  SerH s = make_block(nullptr, 1);
  pin_block_in_root(s);
  SerH inner = make_string_c("inner");
  set_series(append_value(s), T_STRING, inner, 0);
  collect_garbage();
  collect_garbage();
  EXPECT_FALSE(is_freed(s));
  EXPECT_FALSE(is_freed(inner));
}

TEST_F(Collector, BlockerDefersToTheNextAllocation) {
  SerH lost = make_string_c("lost");
  uint32_t runs = gc.collections;
  {
    GcBlock block;
    collect_garbage();
    EXPECT_TRUE(gc.pending);
    EXPECT_EQ(gc.collections, runs);
    make_string_c("still blocked");
    EXPECT_EQ(gc.collections, runs);
    EXPECT_FALSE(is_freed(lost));
  }
  make_string_c("runs it");   // may reuse the node of a freed one
  EXPECT_EQ(gc.collections, runs + 1);
  EXPECT_FALSE(gc.pending);
  EXPECT_GE(gc.last_series_freed, 2u);
}

TEST_F(Collector, BallastRunsOutThenCollectsAndResets) {
  if (gc.ballast_max == 0) GTEST_SKIP() << "torture mode";
  uint32_t runs = gc.collections;
  gc.ballast = 0;
  make_string_c("x");
  EXPECT_EQ(gc.collections, runs + 1);
  EXPECT_GT(gc.ballast, BALLAST_FLOOR - 100);
}

// The next collection comes after a share of what survived this one, never
// sooner than the floor: a large live heap is not marked again every few
// megabytes.
TEST_F(Collector, PacingFollowsTheLiveData) {
  if (gc.ballast_max == 0) GTEST_SKIP() << "torture mode";
  collect_garbage();
  uint64_t base = gc.live_bytes;
  EXPECT_EQ(gc.growth_budget, paced_budget(base));
  EXPECT_GE(gc.budget, (int64_t)BALLAST_FLOOR);
  EXPECT_LE(gc.least_live, base);

  SaveMark mark;
  const uint32_t big = 16u << 20;
  std::vector<SerH> held;
  for (int i = 0; i < 4; i++) {
    held.push_back(make_string(nullptr, big));
    save_series(held.back());
  }
  collect_garbage();
  EXPECT_GE(gc.live_bytes, base + 4 * (uint64_t)big);
  EXPECT_EQ(gc.growth_budget, (int64_t)((gc.live_bytes - gc.least_live) / GC_PACE_DIVISOR));
  EXPECT_EQ(gc.budget, std::max(gc.growth_budget, (int64_t)pool_reusable_bytes()));
  EXPECT_EQ(gc.ballast, gc.budget);
  // Series freed by hand give back their bytes, up to the budget.
  SerH spare = make_string(nullptr, 1 << 20);
  int64_t before = gc.ballast;
  free_series(spare);
  EXPECT_EQ(gc.ballast, std::min(before + (1 << 20) + 2048, gc.budget));

  // Once the data is gone the budget falls back to the floor.
  held.clear();
  restore_save_depth(mark.depth);
  collect_garbage();
  EXPECT_EQ(gc.growth_budget, paced_budget(gc.live_bytes));
  EXPECT_LT(gc.growth_budget, 2 * (int64_t)BALLAST_DEFAULT);

  // Only the data above the least ever live counts: what the boot left
  // does not widen the garbage a small program may leave.
  EXPECT_EQ(paced_budget(base), std::max((int64_t)((base - gc.least_live) / GC_PACE_DIVISOR), (int64_t)BALLAST_FLOOR));
  EXPECT_EQ(paced_budget(gc.least_live), (int64_t)BALLAST_FLOOR);
  EXPECT_EQ(paced_budget(gc.least_live + (uint64_t(80) << 20)), (int64_t)(uint64_t(16) << 20));

  // Torture mode collects at every allocation whatever is live.
  int64_t floor = gc.ballast_max;
  gc.ballast_max = 0;
  EXPECT_EQ(paced_budget(uint64_t(1) << 30), 0);
  gc.ballast_max = floor;
}

// Units a collection gave back are garbage's first room: allocations that
// reuse them run on past the paced share without a collection, and the
// first allocation after that share which needs new memory collects.
TEST_F(Collector, FreedUnitsWidenTheBallastNotTheHeap) {
  if (gc.ballast_max == 0) GTEST_SKIP() << "torture mode";
  const uint32_t pairs = 200000;   // 48-byte data areas: 9.6 MB
  {
    SaveMark mark;
    SerH all = make_block(nullptr, pairs);
    save_series(all);
    for (uint32_t i = 0; i < pairs; i++) {
      SerH pair = make_block(nullptr, 2);
      set_series(append_value(all), T_BLOCK, pair, 0);
    }
  }
  collect_garbage();
  int64_t paced = paced_budget(gc.live_bytes);
  EXPECT_EQ(gc.growth_budget, paced);
  ASSERT_GE(pool_reusable_bytes(), uint64_t(pairs) * 48);
  EXPECT_EQ(gc.budget, (int64_t)pool_reusable_bytes());
  EXPECT_EQ(gc.ballast, gc.budget);

  uint32_t runs = gc.collections;
  int64_t made = 0;
  while (made < paced + 100000) {   // garbage in the freed units only
    make_block(nullptr, 2);
    made += 48;
  }
  EXPECT_EQ(gc.collections, runs);
  SerH big = make_string(nullptr, 10000);   // from the system heap
  EXPECT_EQ(gc.collections, runs + 1);
  EXPECT_FALSE(is_freed(big));
}

TEST_F(Collector, FollowsBlocksWordsAndContexts) {
  SaveMark mark;
  Sym field = intern_word("field");
  SerH blk = make_block(nullptr, 1);
  save_series(blk);
  CtxH ctx = make_context(0, 1, false);
  Cell* key = CTX_KEY(ctx, 0);
  set_cell(key, T_WORD, field, 0, canonical_of(field));
  key->flags = CF_UNBOUND;
  // A word bound to the context keeps it (bound before the next allocation).
  Cell* w = append_value(blk);
  init_word(w, field);
  bind_word(ctx, w, false);
  SerH str = make_string_c("value");
  set_series(CTX_VALUE(ctx, 0), T_STRING, str, 0);
  SerH keys = CTX_KEYS(ctx), values = CTX_VALUES(ctx);
  collect_garbage();
  EXPECT_FALSE(is_freed(keys));
  EXPECT_FALSE(is_freed(values));
  EXPECT_FALSE(is_freed(str));
  // Unbinding the only word frees the context: its node and its series.
  uint32_t contexts = gc.contexts_freed;
  init_word(w, intern_word("field"));
  collect_garbage();
  EXPECT_TRUE(is_freed(values));
  EXPECT_TRUE(is_freed(str));
  EXPECT_EQ(gc.contexts_freed, contexts + 1);
}

TEST_F(Collector, MillionLevelsDeep) {
  SaveMark mark;
  const int depth = 1000000;
  SerH head;
  {
    GcBlock block;
    head = make_block(nullptr, 0);
    for (int i = 1; i < depth; i++) {
      SerH outer = make_block(nullptr, 1);
      set_series(append_value(outer), T_BLOCK, head, 0);
      head = outer;
    }
    save_series(head);
  }
  uint32_t before = gc.series_freed;
  collect_garbage();
  EXPECT_FALSE(is_freed(head));
  EXPECT_GE(gc.marked_values, (uint32_t)depth - 1);
  SerH walk = head;
  int levels = 1;
  while (SER_TAIL(walk)) {
    walk = BLK_AT(walk, 0)->w1;
    levels++;
  }
  EXPECT_EQ(levels, depth);
  restore_save_depth(mark.depth);
  collect_garbage();
  EXPECT_GE(gc.series_freed - before, (uint32_t)depth);
  EXPECT_TRUE(is_freed(head));
}

TEST_F(Collector, ShallowBlockKindsOfWidthFourAreNotReadAsCells) {
  SaveMark mark;
  // Units that read as a cell would be a string naming a block series,
  // which marking rejects as corrupt (fatal 8).
  SerH cells = make_block(nullptr, 1);
  save_series(cells);
  uint32_t fake[8] = {T_STRING, cells, 0, 0, T_STRING, cells, 0, 0};
  SerH quads = make_quad_series(fake, 8);
  Cell v;
  set_series(&v, T_BLOCK, quads, 0);
  save_value(&v);
  collect_garbage();
  EXPECT_FALSE(is_freed(quads));
  EXPECT_EQ(SER_TAIL(quads), 8u);
}

TEST_F(Collector, SelfReferenceAndSharing) {
  SaveMark mark;
  SerH a = make_block(nullptr, 3);
  save_series(a);
  set_series(append_value(a), T_BLOCK, a, 0);
  SerH shared = make_string_c("s");
  set_series(append_value(a), T_STRING, shared, 0);
  set_series(append_value(a), T_STRING, shared, 0);
  collect_garbage();
  EXPECT_FALSE(is_freed(a));
  EXPECT_FALSE(is_freed(shared));
}

// A series a compiled call noted a type against (SF_NOTED): each way it
// can change or go moves the type note epoch on, a plain series moves it
// by none of them, and the flag alone does not keep a series alive.
TEST_F(Collector, NotedSeriesMoveTheTypeNoteEpoch) {
  struct Way {
    const char* name;
    void (*run)(SerH);
  };
  const Way ways[] = {
      {"changed", [](SerH s) { block_changed(s); }},
      {"one cell written", [](SerH s) { set_none(blk_write(s, 0)); }},
      {"freed", [](SerH s) { free_series(s); }},
      {"data released", [](SerH s) { free_series_data(s); }},
      {"collected", [](SerH) { collect_garbage(); }},
  };
  for (const Way& w : ways) {
    for (bool flagged : {true, false}) {
      SerH s = make_block(nullptr, 1);
      set_none(append_value(s));
      if (flagged) SER(s)->flags |= SF_NOTED;
      const uint32_t before = type_note_epoch;
      w.run(s);
      EXPECT_EQ(type_note_epoch != before, flagged) << w.name << (flagged ? " (noted)" : " (plain)");
    }
  }
  SerH kept = make_block(nullptr, 1);
  SaveMark mark;
  save_series(kept);
  SER(kept)->flags |= SF_NOTED;
  const uint32_t before = type_note_epoch;
  collect_garbage();
  EXPECT_FALSE(is_freed(kept));
  EXPECT_EQ(type_note_epoch, before) << "a noted series still in use is kept and moves nothing";
}

TEST_F(Collector, TortureFromEnvironment) {
  const char* old = getenv("TOVRA_GC_TORTURE");
  std::string saved = old ? old : "";
  setenv("TOVRA_GC_TORTURE", "1", 1);
  EXPECT_TRUE(gc_torture_from_env());
  setenv("TOVRA_GC_TORTURE", "0", 1);
  EXPECT_FALSE(gc_torture_from_env());
  unsetenv("TOVRA_GC_TORTURE");
  EXPECT_FALSE(gc_torture_from_env());
  if (old) setenv("TOVRA_GC_TORTURE", saved.c_str(), 1);
}

TEST_F(Collector, TortureCollectsEveryAllocationAndPoisons) {
  int64_t max = gc.ballast_max;
  gc.ballast_max = 0;
  gc.ballast = 0;
  uint32_t runs = gc.collections;
  SerH a = make_string_c("a");
  SerH b = make_string_c("b");
  EXPECT_EQ(gc.collections, runs + 2);
  EXPECT_EQ(SER(a)->freed, 1);   // collected by the allocation of b
  EXPECT_EQ(SER(a)->tail, 0xdeadbeefu);
  (void)b;
  gc.ballast_max = max;
  gc.ballast = max;
}

// Ports for the finalizer test: slot 1 of the port object holds the state
// flags; closing takes the port off the open-ports list.
std::vector<CtxH> closed_ports;
CtxH failing_port = 0;

uint32_t* test_port_flags(const Cell* port) { return &CTX_VALUE(VAL_CTX(port), 1)->w1; }

void test_close_port(const Cell* port) {
  closed_ports.push_back(VAL_CTX(port));
  SerH list = VAL_SERIES(OPEN_PORTS_CELL);
  for (uint32_t i = 0; i < SER_TAIL(list); i++)
    if (BLK_AT(list, i)->w1 == VAL_CTX(port)) {
      remove_series(list, i, 1);
      break;
    }
  if (VAL_CTX(port) == failing_port) raise_error(ERR_CANNOT_OPEN);
}

TEST_F(Collector, UnreachableOpenPortsAreClosedOnce) {
  SaveMark mark;
  if (!root_filled(RC_OPEN_PORTS)) pin_block_in_root(RC_OPEN_PORTS, make_block(nullptr, 4));
  TypeRow saved_row = type_rows[T_PORT];
  TypeRow row = saved_row;
  row.state_flags = test_port_flags;
  row.close = test_close_port;
  set_type_row(T_PORT, row);
  closed_ports.clear();
  SerH list = VAL_SERIES(OPEN_PORTS_CELL);
  uint32_t first = SER_TAIL(list);
  auto open_port = [&](bool keep) {
    CtxH c = make_context(0, 2, false);
    Cell port;
    set_cell(&port, T_PORT, c);
    save_value(&port);
    set_integer(CTX_VALUE(c, 1), 0);
    *append_value(list) = port;
    if (!keep) restore_save_depth(save_depth() - 1);
    return c;
  };
  CtxH kept = open_port(true);
  CtxH lost = open_port(false);
  CtxH failing = open_port(false);
  failing_port = failing;
  SerH lost_values = CTX_VALUES(lost);
  Cell result_before = *RESULT_CELL;
  set_integer(RESULT_CELL, 4321);

  collect_garbage();
  EXPECT_EQ(gc_blocker, 0);
  ASSERT_EQ(closed_ports.size(), 2u);
  EXPECT_EQ(closed_ports[0], lost);
  EXPECT_EQ(closed_ports[1], failing);
  EXPECT_EQ(SER_TAIL(list), first + 1);   // both closed ports left the list
  EXPECT_EQ(BLK_AT(list, first)->w1, kept);
  EXPECT_FALSE(is_freed(lost_values));   // kept through the collection that closed it
  EXPECT_TRUE(CTX_VALUE(lost, 1)->w1 & 0x4000000);
  EXPECT_EQ(VAL_INT(RESULT_CELL), 4321);   // a close cannot disturb the result cells

  collect_garbage();
  EXPECT_EQ(closed_ports.size(), 2u);
  EXPECT_TRUE(is_freed(lost_values));
  EXPECT_EQ(CTX_VALUE(kept, 1)->w1 & 0x8000000, 0u);

  *RESULT_CELL = result_before;
  remove_series(list, first, 1);
  set_type_row(T_PORT, saved_row);
  failing_port = 0;
}

TEST_F(Collector, FreedLibraryReadsAsFreed) {
  SaveMark mark;
  SerH holder = make_block(nullptr, 3);
  save_series(holder);
  SerH rec1 = make_string_c("routine record");
  save_series(rec1);
  SerH rec2 = make_string_c("library record");
  save_series(rec2);
  set_cell(append_value(holder), T_ROUTINE, 0, rec1, 77);
  set_cell(append_value(holder), T_LIBRARY, 0, rec2, 77);
  set_cell(append_value(holder), T_LIBRARY, 0, 0, 78);
  restore_save_depth(save_depth() - 2);   // only the values keep the records now
  gc_library_being_freed = 77;
  collect_garbage();
  gc_library_being_freed = 0;
  EXPECT_EQ(BLK_AT(holder, 0)->w3, 0u);
  EXPECT_EQ(BLK_AT(holder, 1)->w3, 0u);
  EXPECT_EQ(BLK_AT(holder, 2)->w3, 78u);
  EXPECT_FALSE(is_freed(rec1));
  EXPECT_FALSE(is_freed(rec2));
}

using CollectorDeath = Collector;

TEST_F(CollectorDeath, MarkingAFreedSeriesIsFatal) {
  EXPECT_DEATH(
      {
        gc.ballast_max = 0;
        SerH gone = make_string_c("gone");
        collect_garbage();
        SerH holder = make_block(nullptr, 1);
        save_series(holder);
        set_series(append_value(holder), T_STRING, gone, 0);
        collect_garbage();
      },
      "");
}

TEST_F(CollectorDeath, CorruptDatatypeIsFatal) {
  EXPECT_DEATH(
      {
        SerH holder = make_block(nullptr, 1);
        save_series(holder);
        append_value(holder)->type = 60;
        collect_garbage();
      },
      "");
}

TEST_F(CollectorDeath, TextSeriesOfCellsIsFatal) {
  EXPECT_DEATH(
      {
        SerH cells = make_block(nullptr, 1);
        Cell v;
        set_series(&v, T_STRING, cells, 0);
        save_value(&v);
        collect_garbage();
      },
      "");
}

// Debug builds check the stated invariants; popping the save stack past
// where a mark left it, or releasing a collection block twice, is fatal
// there at once instead of freeing live series later.
TEST_F(CollectorDeath, BrokenInvariantsAreFatalInCheckedBuilds) {
  if (!TOVRA_CHECKS) GTEST_SKIP() << "checks are compiled out of this build";
  EXPECT_EXIT(
      {
        SaveMark outer;
        save_series(make_string_c("x"));
        restore_save_depth(save_depth() + 1);
      },
      ::testing::ExitedWithCode(100), "save stack is popped in the order(.|\n)*#412 Broken invariant");
  EXPECT_EXIT(
      {
        GcBlock block;
        gc_blocker = 0;
      },
      ::testing::ExitedWithCode(100), "collection blocks released once each");
}

}  // namespace
