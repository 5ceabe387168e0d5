// Control-flow natives run by the real evaluator over the core boot block's
// actions and natives (booted by hand, without the base code), checked by
// the molded result or the code of the error raised.
#include <gtest/gtest.h>

#include <string>

#include "kernel/eval.h"
#include "natives_support.h"

namespace {

// Case pairs a line of code with the exact text run_tovra must return for it: the molded value,
// "unset", or "error" followed by the error code.
struct Case {
  const char* code;
  const char* want;
};

class Control : public ::testing::Test {
 protected:
  // boot_core_for_natives does its work only on the first call, so global words set by one case or
  // test (n, x, out, lst and others) are still set for the ones after it.
  void SetUp() override { boot_core_for_natives(); }
  void check(std::initializer_list<Case> cases) {
    // Each case runs in its own run_tovra call. EXPECT rather than ASSERT lets the remaining cases
    // run after a failure, and the streamed code names the failing case.
    for (const Case& c : cases) EXPECT_EQ(run_tovra(c.code), c.want) << c.code;
  }
};

TEST_F(Control, Conditionals) {
  // Only none and false count as false here: 0 and an empty block both pick the true branch. A
  // branch that is not taken gives none.
  check({
      {"if true [1]", "1"},
      {"if false [1]", "none"},
      {"if none [1]", "none"},
      {"if 0 [1]", "1"},
      {"if/else false [1] [2]", "2"},
      {"if/else true [1] [2]", "1"},
      {"either [] [\"t\"] [\"f\"]", "\"t\""},
      {"either none [\"t\"] [\"f\"]", "\"f\""},
      {"unless false [3]", "3"},
      {"unless 1 [3]", "none"},
      {"not none", "true"},
      {"not false", "true"},
      {"not 0", "false"},
      {"not []", "false"},
  });
}

TEST_F(Control, AllAndAny) {
  // all stops at the first false or none and answers none, so later assignments never run and x
  // stays 1. any answers the first value that is neither false nor none. An error value made by
  // try counts as true, so all returns it and error? sees it.
  check({
      {"all []", "true"},
      {"all [1 2 3]", "3"},
      {"all [1 none 2]", "none"},
      {"all [1 false]", "none"},
      {"any []", "none"},
      {"any [none 3]", "3"},
      {"any [none 1 2]", "1"},
      {"any [false none]", "none"},
      {"x: 0 all [x: 1 none x: 2] x", "1"},
      {"x: 0 any [x: 1 x: 2] x", "1"},
      {"error? all [1 try [1 / 0]]", "true"},
  });
}

TEST_F(Control, Case) {
  // A condition with nothing after it answers the condition itself, and an empty body also answers
  // true. With /all every true branch runs and the last result is returned: n goes 0 → 1 → 11.
  // Without it only the first true branch runs, so n is 1. An error in a condition and an error in
  // a body give different codes.
  check({
      {"case [false 1 true 2]", "2"},
      {"case [false 1]", "none"},
      {"case []", "none"},
      {"case [true]", "true"},
      {"case [1 > 2 [\"a\"] 2 > 1 [\"b\"]]", "\"b\""},
      {"case [true []]", "true"},
      {"n: 0 case/all [true [n: n + 1] false [n: 99] true [n: n + 10]]", "11"},
      {"n: 0 case/all [true [n: n + 1] false [n: 99] true [n: n + 10]] n", "11"},
      {"n: 0 case [true [n: n + 1] true [n: n + 10]] n", "1"},
      {"case/all [false 1]", "none"},
      {"case [() 1]", "error 308"},
      {"case [true (1 / 0)]", "error 400"},
  });
}

TEST_F(Control, Switch) {
  // "B" matches "b", so string values compare without case. Several values in a row share the next
  // block. A match with no block after it gives none. /default takes either a block to evaluate or
  // a plain value (7). /all runs each matching block (1 then +10 = 11), and a throw from the first
  // one stops it.
  check({
      {"switch 2 [1 [\"one\"] 2 [\"two\"]]", "\"two\""},
      {"switch \"B\" [\"a\" [1] \"b\" [2]]", "2"},
      {"switch 1 [1 2 [\"x\"] 3 [\"y\"]]", "\"x\""},
      {"switch 3 [1 2 [\"x\"] 3 [\"y\"]]", "\"y\""},
      {"switch 5 [1 [\"a\"]]", "none"},
      {"switch 1 [1]", "none"},
      {"switch/default 5 [1 [\"a\"]] [\"d\"]", "\"d\""},
      {"switch/default 5 [1 [\"a\"]] 7", "7"},
      {"switch/default 1 [1 [\"a\"]] [\"d\"]", "\"a\""},
      {"n: 0 switch/all 1 [1 [n: n + 1] 2 [n: 100] 1 [n: n + 10]]", "11"},
      {"n: 0 switch 1 [1 [n: n + 1] 1 [n: n + 10]] n", "1"},
      {"catch [switch/all 1 [1 [throw 5] 1 [6]]]", "5"},
  });
}

TEST_F(Control, LoopRepeatWhileUntil) {
  // loop with a count of zero or less runs nothing and gives unset. The repeat cases show the
  // counter is read back from the word each round: setting i to 10 ends the loop after one round,
  // and setting it to 2147483647 ends it instead of wrapping. Series are walked from their current
  // position (next gives b and c). The loop word's outside value is restored afterwards.
  check({
      {"loop 0 [1]", "unset"},
      {"loop -5 [1]", "unset"},
      {"loop 3 [break/return 7]", "7"},
      {"n: 0 loop 4 [n: n + 1]", "4"},
      {"loop 3 [break]", "unset"},
      {"n: 0 repeat i 3 [n: n + i] n", "6"},
      {"n: 0 repeat i 3 [n: n + 1 i: 10] n", "1"},
      {"repeat i 0 [i]", "unset"},
      {"repeat c \"ab\" [c]", "#\"b\""},
      {"repeat b #{0102} [b]", "2"},
      {"out: copy [] repeat v next [a b c] [insert tail out v] out", "[b c]"},
      {"repeat i 5 [if i = 3 [break/return i * 10]]", "30"},
      {"i: 'outer repeat i 2 [] i", "outer"},
      {"n: 0 repeat i 2147483647 [n: n + 1 i: 2147483647] n", "1"},   // no wrap past the top
      {"n: 0 while [n < 3] [n: n + 1]", "3"},
      {"while [false] [1]", "none"},
      {"n: 0 while [true] [n: n + 1 if n = 5 [break/return n]]", "5"},
      {"while [()] [1]", "error 308"},
      {"n: 0 until [n: n + 1 n = 4]", "true"},
      {"n: 0 until [n: n + 1 n = 4] n", "4"},
      {"until [break/return \"out\"]", "\"out\""},
      {"until []", "error 308"},
  });
}

TEST_F(Control, ForeachAndRemoveEach) {
  // A block of words takes that many values a round and pads with none past the end: [1 2 3] gives
  // b = 2, then b = none. A word block holding a non-word, or an empty one, gives error 305. The
  // walk re-reads the tail, so the 4 appended during the walk is visited. remove-each returns the
  // series at its own position, so head shows the untouched 1. After break or throw, only the
  // removals decided before it are kept.
  check({
      {"out: copy [] foreach x [1 2 3] [insert tail out x * 2] out", "[2 4 6]"},
      {"out: copy [] foreach [a b] [1 2 3] [insert tail out b] out", "[2 none]"},
      {"foreach x [] [x]", "none"},
      {"foreach x [1 2 3] [x]", "3"},
      {"foreach x [1 2 3] [if x = 2 [break/return 'two]]", "two"},
      {"foreach c \"hi\" [c]", "#\"i\""},
      {"foreach b #{FF} [b]", "255"},
      {"x: 'outer foreach x [1] [] x", "outer"},
      {"foreach [a 1] [1 2] []", "error 305"},
      {"foreach [] [1 2] []", "error 305"},
      {"blk: [1 2 3] out: copy [] foreach x blk [insert tail out x if x = 1 [insert tail blk 4]] out",
       "[1 2 3 4]"},
      {"remove-each x [1 2 3 4] [even? x]", "[1 3]"},
      {"remove-each [a b] [1 2 3 4 5 6] [a = 3]", "[1 2 5 6]"},
      {"remove-each c \"a-b-c\" [c = #\"-\"]", "\"abc\""},
      {"remove-each x next [1 2 3 4] [true]", "[]"},
      {"head remove-each x next [1 2 3 4] [true]", "[1]"},
      {"blk: [1 2 3 4] remove-each x blk [if x = 3 [break] x = 1] blk", "[2 3 4]"},
      {"blk: [1 2 3 4] catch [remove-each x blk [if x = 3 [throw 9] x = 1]]", "9"},
      {"blk: [1 2 3 4] catch [remove-each x blk [if x = 3 [throw 9] x = 1]] blk", "[2 3 4]"},
      {"remove-each x [1 2 3] [1 / 0]", "error 400"},
  });
}

TEST_F(Control, ThrowsPassThroughNatives) {
  // return, exit and throw raised inside any native's condition or body pass out through it to the
  // function or catch. A break in the inner foreach ends only that loop, so the outer loop's last
  // round answers 'outer-next.
  check({
      {"f: make function! [] [while [return 'from-cond] [1] 'after] f", "from-cond"},
      {"f: make function! [] [foreach x [1 2] [if x = 2 [return x * 100]] 'after] f", "200"},
      {"f: make function! [] [loop 3 [case [true [either true [return 'deep] [1]]]] 'after] f", "deep"},
      {"f: make function! [] [all [1 exit] 'after] f", "unset"},
      {"f: make function! [] [any [none return 4] 'after] f", "4"},
      {"f: make function! [] [switch 1 [1 [until [return 'u]]] 'after] f", "u"},
      {"f: make function! [] [repeat i 3 [remove-each x [1 2] [return 'r]] 'after] f", "r"},
      {"loop 2 [foreach x [1 2] [if x = 2 [break/return 'inner]] 'outer-next]", "outer-next"},
      {"catch [loop 5 [throw 'thrown]]", "thrown"},
      {"catch [while [throw 'c] [1]]", "c"},
  });
}

TEST_F(Control, CatchAndThrow) {
  // A plain catch takes named throws too, both through an outer catch/name with another name and
  // from inside one. Names compare without case ('A meets 'a), and a block lists several names. An
  // unnamed throw reaching only catch/name escapes as error 2.
  check({
      {"catch [throw 1]", "1"},
      {"catch [1 + 1]", "2"},
      {"catch/name [throw/name 1 'a] 'a", "1"},
      {"catch/name [throw/name 1 'a] [b a]", "1"},
      {"catch [catch/name [throw/name 1 'a] 'b]", "1"},
      {"catch/name [catch [throw/name 2 'a]] 'b", "2"},
      {"catch/name [catch/name [throw/name 3 'A] 'b] 'a", "3"},
      {"catch/name [catch [throw 4]] 'x", "4"},
      {"catch/name [throw 5] 'x", "error 2"},
      {"catch [loop 1 [break/return 6]]", "6"},
  });
}

TEST_F(Control, TryDisarmCommentElse) {
  // try returns the error as a value instead of raising it, and disarm turns it into an object
  // whose code, id and type fields are read here (400 is zero-divide, math).
  check({
      {"try [1 + 2]", "3"},
      {"try [1 / 0]", "error 400"},
      {"e: disarm try [1 / 0] e/code", "400"},
      {"e: disarm try [1 / 0] e/id", "zero-divide"},
      {"e: disarm try [1 / 0] e/type", "math"},
      {"object? disarm try [1 / 0]", "true"},
      {"try [loop 2 [break/return 3]]", "3"},
      {"comment \"anything\"", "unset"},
      {"else", "error 320"},
      {"try [else]", "error 320"},
  });
}

}  // namespace

namespace {

// A list value made by hand in the list layout: w1 the value block, w2 the
// current node, w3 the {next, previous} links (entry 0 {first, last}, entry 1
// {free head, free count}, node k holds value k - 2).
struct Link { uint32_t next, prev; };

// Points a global word at a list built directly in the layout described above. Setting the word
// first makes sure its global slot exists before the slot is fetched.
Cell* make_test_list(const char* word, std::initializer_list<int32_t> values) {
  std::string set = std::string(word) + ": none";
  do_string(set.c_str());
  Cell* slot = get_global_value(canonical_of(intern_word(word)));
  GcBlock block;   // nothing refers to the two series until the slot does
  uint32_t n = (uint32_t)values.size();
  SerH vals = make_block(nullptr, n);
  for (int32_t v : values) set_integer(append_value(vals), v);
  // One 8-byte Link for each value, plus the two header entries.
  SerH links = make_series(n + 2, 8);
  SER(links)->tail = n + 2;
  Link* l = (Link*)SER_DATA(links);
  // An empty list has first and last both 0. Otherwise the first value's node is 2 and the last is
  // n + 1.
  l[0] = {n ? 2u : 0u, n ? n + 1 : 0u};
  l[1] = {0, 0};
  // Node k links to k + 1 except the last, which gets 0, and to k - 1 except the first, whose prev
  // would be the header entry 1 and so gets 0. For n = 3: l[2] = {3, 0}, l[3] = {4, 2}, l[4] = {0,
  // 3}.
  for (uint32_t k = 2; k < n + 2; k++) l[k] = {k + 1 < n + 2 ? k + 1 : 0u, k - 1 > 1 ? k - 1 : 0u};
  // The list's current node is the first one, or 0 when it is empty.
  set_cell(slot, T_LIST, vals, n ? 2 : 0, links);
  return slot;
}

TEST_F(Control, LoopsOverLists) {
  make_test_list("lst", {10, 20, 30});
  // foreach, a two-word foreach and repeat walk the links in order, like a block.
  check({
      {"out: copy [] foreach x lst [insert tail out x] out", "[10 20 30]"},
      {"out: copy [] foreach [a b] lst [insert tail out b] out", "[20 none]"},
      {"out: copy [] repeat x lst [insert tail out x] out", "[10 20 30]"},
      {"foreach x lst [if x = 20 [break/return 'hit]]", "hit"},
  });

  Cell* l = make_test_list("lst2", {1, 2, 3, 4});
  // The links handle is taken before remove-each so the series can be read directly afterwards.
  SerH links = l->w3;
  // Values 1 and 3 sit in nodes 2 and 4. Removing them leaves 3 ↔ 5, with the header pointing at 3
  // first and 5 last. The free list counts 2, and both removed nodes get an all-ones prev.
  EXPECT_EQ(run_tovra("list? remove-each x lst2 [any [x = 1 x = 3]]"), "true");
  Link* k = (Link*)SER_DATA(links);
  l = get_global_value(canonical_of(intern_word("lst2")));
  EXPECT_EQ(k[0].next, 3u) << "the first node is now the one of 2";
  EXPECT_EQ(k[3].next, 5u);
  EXPECT_EQ(k[5].prev, 3u);
  EXPECT_EQ(k[0].prev, 5u);
  EXPECT_EQ(k[1].prev, 2u) << "two nodes on the free list";
  EXPECT_EQ(k[4].prev, 0xFFFFFFFFu);
  EXPECT_EQ(k[2].prev, 0xFFFFFFFFu);
  // The word's own value still names the removed first node.
  EXPECT_EQ(run_tovra("foreach x lst2 [x]"), "error 315");
  // repeat refuses the stale node the same way foreach does.
  EXPECT_EQ(run_tovra("repeat x lst2 [x]"), "error 315");
  // A body that removes the node the walk goes to next: the walk follows
  // the links as they are after the body and goes on with the node after it.
  make_test_list("lst3", {1, 2, 3});
  // At 1 the body removes node 3 (value 2), so the next step follows the updated link to 3.
  EXPECT_EQ(run_tovra("out: copy [] foreach x lst3 [insert tail out x remove-each y lst3 [y = 2]] out"),
            "[1 3]");
  // A record the body removed itself is not freed a second time.
  Cell* l4 = make_test_list("lst4", {1, 2, 3});
  SerH links4 = l4->w3;
  // The inner remove-each frees node 3 while the outer walk stands on it. The outer condition then
  // also answers true for 2, but the node must go on the free list only once: head 3, count 1,
  // next 0, with 2 ↔ 4 left linked.
  EXPECT_EQ(run_tovra("list? remove-each x lst4 [if x = 2 [remove-each y lst4 [y = 2]] x = 2]"), "true");
  Link* k4 = (Link*)SER_DATA(links4);
  EXPECT_EQ(k4[1].prev, 1u) << "one node on the free list";
  EXPECT_EQ(k4[1].next, 3u);
  EXPECT_EQ(k4[3].next, 0u) << "the free list ends after it";
  EXPECT_EQ(k4[0].next, 2u);
  EXPECT_EQ(k4[2].next, 4u);
  EXPECT_EQ(k4[4].prev, 2u);
}

}  // namespace
