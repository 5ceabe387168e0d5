// List nodes: freed nodes are reused before the series grow, and a growth
// adds exactly the missing nodes in one step.
#include "series_support.h"
#include "types/series_frame.h"
#include "kernel/memory.h"
#include "types/list.h"
#include "support/catch.h"

using namespace series_frame;

namespace {

// Node link pair; free_count reads the prev field of entry 1 as the number of freed nodes.
struct Link { uint32_t next, prev; };

Cell make_list(const std::string& text) {
  Cell b = B(text);
  // The node count is the block's tail, so each of the four values gets one node.
  new_list(&b, SER_TAIL(VAL_SERIES(&b)), true);
  return b;
}
// Counts value slots, which stay allocated whether their node is in use or free.
uint32_t nodes_allocated(const Cell& l) { return SER_TAIL(VAL_SERIES(&l)); }
uint32_t free_count(const Cell& l) { return ((const Link*)SER_DATA(l.w3))[1].prev; }

TEST_F(Series, ListReusesFreedNodesBeforeGrowing) {
  Cell l = make_list("a b c d");
  EXPECT_EQ(nodes_allocated(l), 4u);
  // Taking two from the head frees their nodes; r is the list at the first remaining value.
  Cell r = run(A_REMOVE, l, {on(REMOVE_PART), {REMOVE_RANGE, I(2)}});
  EXPECT_EQ(free_count(l), 2u);
  EXPECT_EQ(M(*list_to_block(&r)), "[c d]");
  // Two values to insert and exactly two free nodes, so the tail stays at 4 and the free count
  // drops to 0.
  run(A_INSERT, r, {{1, B("x y")}});
  EXPECT_EQ(nodes_allocated(l), 4u) << "the two freed nodes are taken first";
  EXPECT_EQ(free_count(l), 0u);
  Cell h = run(A_HEAD, r);
  EXPECT_EQ(M(*list_to_block(&h)), "[x y c d]");
  // No free nodes remain, so three new values grow the series by 3, from 4 to 7.
  run(A_INSERT, run(A_TAIL, h), {{1, B("p q r")}});
  EXPECT_EQ(nodes_allocated(l), 7u) << "one growth by the three missing nodes";
  EXPECT_EQ(M(*list_to_block(&h)), "[x y c d p q r]");
  // list_free_nodes frees a run; the links around it are joined.
  Cell second = run(A_NEXT, h);
  Cell fifth = run(A_SKIP, h, {{1, I(4)}});
  // The run from second up to, but not including, fifth is freed: y, c and d, three nodes, which
  // leaves x p q r.
  list_free_nodes(&h, second.w2, fifth.w2);
  EXPECT_EQ(free_count(l), 3u);
  EXPECT_EQ(M(*list_to_block(&h)), "[x p q r]");
  // Stepping back from the tail follows the prev links, which checks that they were rejoined
  // around the freed run.
  Cell back_from_tail = run(A_BACK, run(A_TAIL, h));
  EXPECT_EQ(M(*list_to_block(&back_from_tail)), "[r]");
}

TEST_F(Series, ListFindMatchesBlockFindOnRecords) {
  Cell l = make_list("a 1 b 2 a 3 b 4");
  Cell b = B("a 1 b 2 a 3 b 4");
  struct { const char* pat; int skip; bool last; } cases[] = {
      {"a", 1, false}, {"a", 1, true}, {"[a 3]", 1, false}, {"[1 b]", 2, false}, {"[1 b]", 1, false},
      {"b", 2, true}, {"4", 1, false}, {"[b 4 a]", 1, false}, {"c", 1, false}};
  for (auto& c : cases) {
    // A pattern written in brackets becomes a block of the text inside; any other pattern becomes
    // a single value.
    Cell pat = c.pat[0] == '[' ? B(std::string(c.pat + 1, strlen(c.pat) - 2)) : V(c.pat);
    Slots s = {{1, pat}};
    if (c.skip > 1) { s.push_back(on(FIND_SKIP)); s.push_back({FIND_SIZE, I(c.skip)}); }
    if (c.last) s.push_back(on(FIND_LAST));
    Cell fl = run(A_FIND, l, s);
    Cell fb = run(A_FIND, b, s);
    ASSERT_EQ(fl.type == T_NONE, fb.type == T_NONE) << c.pat;
    if (fb.type == T_NONE) continue;
    // The list result is turned into block form so that its molded text can be matched against the
    // block search's result.
    EXPECT_EQ(M(*list_to_block(&fl)), M(fb)) << c.pat << " skip " << c.skip << " last " << c.last;
  }
}

// An insert or change that runs out of memory at any of its allocations
// leaves the list as it was, or as the edit makes it, with values and links
// in step.
TEST_F(Series, ListEditsOutOfMemoryLeaveTheListWhole) {
  if (!TOVRA_CHECKS) GTEST_SKIP() << "allocations fail on demand in checked builds only";
  struct Edit { const char* what; std::function<void(Cell&)> run; };
  Edit edits[] = {
      {"append", [](Cell& l) { run(A_INSERT, run(A_TAIL, l), {{1, B("x y z")}}); }},
      {"insert/dup", [](Cell& l) { run(A_INSERT, l, {{1, B("p q")}, on(INS_DUP), {INS_COUNT, I(40)}}); }},
      {"change past the tail", [](Cell& l) { run(A_CHANGE, run(A_SKIP, l, {{1, I(2)}}), {{1, B("1 2 3 4 5 6")}}); }},
  };
  for (Edit& e : edits) {
    // The k-th allocation of the edit fails. An edit that needs fewer allocations completes and
    // must match done.
    for (uint64_t k = 1; k <= 6; k++) {
      Cell l = make_list("a b c d");
      Cell done = make_list("a b c d");
      e.run(done);
      Cell done_head = run(A_HEAD, done);
      std::string before = M(*list_to_block(&l)), after = M(*list_to_block(&done_head));
      fail_allocation_after(k);
      bool failed = raises([&] { e.run(l); });
      // Normal allocation is restored before the list is read back, so molding it for the
      // comparison cannot fail.
      fail_allocation_after(0);
      Cell h = run(A_HEAD, l);
      std::string now = M(*list_to_block(&h));
      EXPECT_EQ(now, failed ? before : after) << e.what << ", allocation " << k;
      // Length is checked apart from the molded text: a failed edit must still report the original
      // 4 values.
      EXPECT_EQ(M(run(A_LENGTHQ, h)), failed ? "4" : M(run(A_LENGTHQ, done_head)))
          << e.what << ", allocation " << k;
    }
  }
}

}  // namespace
