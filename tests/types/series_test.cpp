// Series actions on strings, binaries and blocks: navigation, element
// access, find/select, insert/change, remove/clear/copy, make/to, trim and
// sort, at the edges (empty series, index past the tail, zero and negative
// offsets, ranges beyond the tail).
#include "kernel/gc.h"
#include "series_support.h"
#include "types/series_frame.h"
#include "kernel/memory.h"

#include <random>
#include <regex>

// Declared here so the union native can be called directly through call_native in the collection
// test.
Cell* N_union(Cell*, Pos*);
static NativeFn N_union_for_tests() { return N_union; }

using namespace series_frame;

namespace {

// The series index straight from the cell, with no clamping to the tail.
int idx(const Cell& v) { return (int)VAL_INDEX(&v); }
// truth, num and chr report a wrong result datatype as a test failure and still read the payload.
bool truth(const Cell& v) { EXPECT_EQ(v.type, T_LOGIC); return VAL_LOGIC(&v); }
int num(const Cell& v) { EXPECT_EQ(v.type, T_INTEGER); return VAL_INT(&v); }
int chr(const Cell& v) { EXPECT_EQ(v.type, T_CHAR); return VAL_CHAR(&v); }
SerH ser(const Cell& v) { return VAL_SERIES(&v); }

// ---- navigation ------------------------------------------------------------------

struct NavCase { const char* name; int action; int start; Cell arg; int want_index; };

// Every case runs on a string, a binary and a block of 5 units; at_index sets the start, the
// argument goes in slot 1, and only the index of the result is checked.
TEST_F(Series, NavigationTableOnStringBinaryAndBlock) {
  // Each series has 5 units; the index after the action is checked.
  std::vector<NavCase> cases = {
      {"head", A_HEAD, 3, NON(), 0},
      {"tail", A_TAIL, 1, NON(), 5},
      {"next", A_NEXT, 1, NON(), 2},
      {"next at tail stays", A_NEXT, 5, NON(), 5},
      {"next past tail clamps", A_NEXT, 9, NON(), 9},
      {"back", A_BACK, 2, NON(), 1},
      {"back at head stays", A_BACK, 0, NON(), 0},
      {"back past tail", A_BACK, 9, NON(), 4},
      {"skip 2", A_SKIP, 1, I(2), 3},
      {"skip -1", A_SKIP, 1, I(-1), 0},
      {"skip far forward", A_SKIP, 1, I(1000), 5},
      {"skip far back", A_SKIP, 3, I(-1000), 0},
      {"skip 0", A_SKIP, 2, I(0), 2},
      {"skip decimal truncates", A_SKIP, 0, D(2.9), 2},
      {"skip negative decimal", A_SKIP, 3, D(-1.9), 2},
      {"skip true stays", A_SKIP, 2, LOG(true), 2},
      {"skip false moves one", A_SKIP, 2, LOG(false), 3},
      {"at 1 stays", A_AT, 2, I(1), 2},
      {"at 0 stays", A_AT, 2, I(0), 2},
      {"at 3", A_AT, 1, I(3), 3},
      {"at -1", A_AT, 2, I(-1), 1},
      {"at far", A_AT, 0, I(99), 5},
      {"at far back", A_AT, 2, I(-99), 0},
      {"at false", A_AT, 0, LOG(false), 1},
  };
  for (Cell base : {S("abcde"), Bin("\x01\x02\x03\x04\x05"), B("1 2 3 4 5")}) {
    for (auto& c : cases) {
      // Reading the rows: skip moves by the truncated number (2.9 moves 2, -1.9 moves -1) and
      // clamps to 0..5; at counts from 1, so at 3 from 1 lands on 1 + 3 - 1 = 3 and at -1 from 2
      // lands on 1; next leaves a start of 9 where it is, while back from 9 gives 4, one before
      // the tail.
      Cell r = run(c.action, at_index(base, c.start), {{1, c.arg}});
      EXPECT_EQ(idx(r), c.want_index) << c.name << " on " << M(base);
    }
  }
}

// On 3-unit series index? counts from 1, and a start of 7 past the tail reads as the tail: index
// 4, length 0, tail? true.
TEST_F(Series, PositionQueries) {
  struct Q { int start; bool head, tail; int index, length; };
  std::vector<Q> qs = {{0, true, false, 1, 3}, {1, false, false, 2, 2}, {3, false, true, 4, 0},
                       {7, false, true, 4, 0}};
  for (Cell base : {S("abc"), Bin("xyz"), B("a b c")}) {
    for (auto& q : qs) {
      Cell v = at_index(base, q.start);
      EXPECT_EQ(truth((run(A_HEADQ, v))), q.head) << q.start;
      EXPECT_EQ(truth((run(A_TAILQ, v))), q.tail) << q.start;
      EXPECT_EQ(num((run(A_INDEXQ, v))), q.index) << q.start;
      EXPECT_EQ(num((run(A_LENGTHQ, v))), q.length) << q.start;
    }
  }
  Cell empty = S("");
  EXPECT_TRUE(truth((run(A_TAILQ, empty))));
  EXPECT_EQ(num((run(A_LENGTHQ, B("")))), 0);
}

// ---- element access -------------------------------------------------------------------

TEST_F(Series, PickTable) {
  struct P { int start; Cell off; const char* want; };
  std::vector<P> ps = {
      {0, I(1), "#\"a\""}, {0, I(4), "#\"d\""}, {0, I(5), "none"}, {0, I(0), "none"},
      {2, I(-1), "#\"b\""}, {2, I(-2), "#\"a\""}, {2, I(-3), "none"}, {2, I(1), "#\"c\""},
      {0, LOG(true), "#\"a\""}, {0, LOG(false), "#\"b\""}, {0, D(2.7), "#\"b\""},
      {9, I(-1), "#\"d\""},   // an index past the tail counts as the tail
  };
  // pick counts from 1 at the index, so from 2 offset 1 gives c and -1 gives b; 0 and offsets
  // outside the series give none; true counts as 1, false as 2 and 2.7 truncates to 2; a start of
  // 9 reads as the tail 4, so -1 gives d.
  for (auto& p : ps) EXPECT_EQ(M(run(A_PICK, at_index(S("abcd"), p.start), {{1, p.off}})), p.want);
  // A binary picks integers, so byte FF gives 255.
  EXPECT_EQ(M(run(A_PICK, Bin("\x07\xff"), {{1, I(2)}})), "255");   // binary gives integers
  EXPECT_EQ(M(run(A_PICK, B("a [b] c"), {{1, I(2)}})), "[b]");
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_PICK, S("abc"), {{1, S("x")}}));
}

TEST_F(Series, FirstToLast) {
  Cell s = S("abcdefghijk");
  const char* want = "abcdefghij";
  // first to tenth have consecutive action codes, so A_FIRST + k walks them; the 11-letter string
  // keeps every one in range.
  for (int k = 0; k < 10; k++) EXPECT_EQ(chr((run(A_FIRST + k, s))), want[k]);
  EXPECT_EQ(M(run(A_LAST, s)), "#\"k\"");
  EXPECT_EQ(M(run(A_LAST, at_index(B("1 2 3"), 2))), "3");
  EXPECT_EQ(M(run(A_FIRST, Bin("\x80"))), "128");
  // On an empty series first and last raise ERR_PAST_END instead of answering none as pick does.
  for (Cell empty : {S(""), B(""), Bin("")}) {
    EXPECT_RAISES(ERR_PAST_END, run(A_FIRST, empty));
    EXPECT_RAISES(ERR_PAST_END, run(A_LAST, empty));
  }
  EXPECT_RAISES(ERR_PAST_END, run(A_SECOND, S("a")));
  EXPECT_RAISES(ERR_PAST_END, run(A_TENTH, B("1 2 3 4 5 6 7 8 9")));
  // last at the tail, index 2 of "ab", raises as well.
  EXPECT_RAISES(ERR_PAST_END, run(A_LAST, at_index(S("ab"), 2)));
}

TEST_F(Series, Poke) {
  Cell s = S("abc");
  // poke answers the value it wrote and changes the series in place, so s reads "aXc" afterwards.
  EXPECT_EQ(M(run(A_POKE, s, {{1, I(2)}, {2, CH('X')}})), "#\"X\"");
  EXPECT_EQ(T(s), "aXc");
  Cell b = B("1 2 3");
  // Offset -1 from index 1 writes slot 0, and a block value goes in as a single element.
  run(A_POKE, at_index(b, 1), {{1, I(-1)}, {2, V("[x]")}});
  EXPECT_EQ(M(b), "[[x] 2 3]");
  // The offset must land inside the series: 4 on three letters and 0 both raise ERR_OUT_OF_RANGE.
  EXPECT_RAISES(ERR_OUT_OF_RANGE, run(A_POKE, s, {{1, I(4)}, {2, CH('x')}}));
  EXPECT_RAISES(ERR_OUT_OF_RANGE, run(A_POKE, s, {{1, I(0)}, {2, CH('x')}}));
  // A string accepts only chars from poke, and a binary refuses a string.
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_POKE, s, {{1, I(1)}, {2, I(65)}}));
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_POKE, Bin("a"), {{1, I(1)}, {2, S("x")}}));
}

TEST_F(Series, PathSelectors) {
  Cell b = B("a 1 b 2 \"k\" 3");
  // A word selector finds the value after the matching word, ignoring case; a string key works the
  // same way, and an integer picks by position, so 2 gives the second element, 1.
  EXPECT_EQ(M(run(A_PATH, b, {{1, WRD("b")}, {2, UNS()}})), "2");
  EXPECT_EQ(M(run(A_PATH, b, {{1, WRD("B")}, {2, UNS()}})), "2");   // case-insensitive
  EXPECT_EQ(M(run(A_PATH, b, {{1, S("K")}, {2, UNS()}})), "3");
  EXPECT_EQ(M(run(A_PATH, b, {{1, I(2)}, {2, UNS()}})), "1");
  // A missing key raises, as does a key that is the last element with nothing after it.
  EXPECT_RAISES(ERR_INVALID_PATH, run(A_PATH, b, {{1, WRD("zz")}, {2, UNS()}}));
  EXPECT_RAISES(ERR_INVALID_PATH, run(A_PATH, B("a 1 b"), {{1, WRD("b")}, {2, UNS()}}));   // selector last
  // A value in slot 2 turns the read into a write: the element after a becomes 9, whereas UNS() in
  // slot 2 means read.
  run(A_PATH, b, {{1, WRD("a")}, {2, I(9)}});
  EXPECT_EQ(M(b), "[a 9 b 2 \"k\" 3]");
  EXPECT_EQ(M(run(A_PATH, S("abc"), {{1, I(3)}, {2, UNS()}})), "#\"c\"");
  EXPECT_RAISES(ERR_INVALID_PATH, run(A_PATH, S("abc"), {{1, WRD("x")}, {2, UNS()}}));
  // File paths join with exactly one slash: "dir" and f.r gain one, while "dir/" and "/x" share
  // one.
  EXPECT_EQ(M(run(A_PATH, S("dir", T_FILE), {{1, WRD("f.r")}, {2, UNS()}})), "%dir/f.r");
  EXPECT_EQ(M(run(A_PATH, S("dir/", T_FILE), {{1, S("/x", T_FILE)}, {2, UNS()}})), "%dir/x");
  Cell mail = S("joe@example.com", T_EMAIL);
  // An email's user and host are the parts before and after @; setting the user rewrites the value
  // in place.
  EXPECT_EQ(T(run(A_PATH, mail, {{1, WRD("user")}, {2, UNS()}})), "joe");
  EXPECT_EQ(T(run(A_PATH, mail, {{1, WRD("host")}, {2, UNS()}})), "example.com");
  run(A_PATH, mail, {{1, WRD("user")}, {2, S("ann")}});
  EXPECT_EQ(T(mail), "ann@example.com");
  Cell bare = S("bob", T_EMAIL);
  // Setting the host of an email that has no @ appends @ and the host.
  run(A_PATH, bare, {{1, WRD("host")}, {2, S("h.org")}});
  EXPECT_EQ(T(bare), "bob@h.org");
  EXPECT_RAISES(ERR_INVALID_PATH, run(A_PATH, mail, {{1, WRD("domain")}, {2, UNS()}}));
}

// ---- comparisons --------------------------------------------------------------------

TEST_F(Series, ComparisonActions) {
  // equal? ignores case and strict-equal? does not; a string never equals a file with the same
  // text.
  EXPECT_TRUE(truth((run(A_EQUALQ, S("abc"), {{1, S("ABC")}}))));
  EXPECT_FALSE(truth((run(A_STRICT_EQUALQ, S("abc"), {{1, S("ABC")}}))));
  EXPECT_TRUE(truth((run(A_STRICT_NOT_EQUALQ, S("abc"), {{1, S("ABC")}}))));
  EXPECT_FALSE(truth((run(A_EQUALQ, S("abc"), {{1, S("abc", T_FILE)}}))));
  EXPECT_TRUE(truth((run(A_NOT_EQUALQ, S("abc"), {{1, B("a")}}))));
  // lesser? and greater? order by contents, so "1 3" is greater than "1 2 3" because 3 beats 2 at
  // the second element; comparing a string with a block raises ERR_EXPECT_SET.
  EXPECT_TRUE(truth((run(A_LESSERQ, S("ab"), {{1, S("abc")}}))));
  EXPECT_TRUE(truth((run(A_GREATERQ, B("1 3"), {{1, B("1 2 3")}}))));
  EXPECT_RAISES(ERR_EXPECT_SET, run(A_LESSERQ, S("a"), {{1, B("a")}}));
  Cell s = S("abc");
  // same? needs the same series at the same index; an equal copy is not the same.
  EXPECT_TRUE(truth((run(A_SAMEQ, s, {{1, s}}))));
  EXPECT_FALSE(truth((run(A_SAMEQ, s, {{1, at_index(s, 1)}}))));
  EXPECT_FALSE(truth((run(A_SAMEQ, s, {{1, S("abc")}}))));
  // An operand indexed past its tail makes the comparison raise ERR_PAST_END.
  EXPECT_RAISES(ERR_PAST_END, run(A_EQUALQ, s, {{1, at_index(S("x"), 5)}}));
  // minimum and maximum answer one of the two strings, chosen by text order.
  EXPECT_EQ(T(run(A_MINIMUM, S("b"), {{1, S("a")}})), "a");
  EXPECT_EQ(T(run(A_MAXIMUM, S("b"), {{1, S("a")}})), "b");
}

TEST_F(Series, BitwiseAndComplement) {
  // The result is as long as the longer operand, and bytes the shorter one lacks pass through:
  // F0&3C=30, 0F&3C=0C, and FF stays FF.
  Cell r = run(A_AND, Bin("\xF0\x0F\xFF"), {{1, Bin("\x3C\x3C")}});
  EXPECT_EQ(M(r), "#{300CFF}");
  EXPECT_EQ(M(run(A_OR, Bin("\x01"), {{1, Bin("\x10\x20")}})), "#{1120}");
  // xor starts at the index, so only 0F meets 0F, giving 00.
  EXPECT_EQ(M(run(A_XOR, at_index(Bin("\xFF\x0F"), 1), {{1, Bin("\x0F")}})), "#{00}");
  // complement inverts each byte; it also accepts a string and keeps its type, while and on
  // strings or blocks, and complement on a block, raise ERR_CANNOT_USE.
  EXPECT_EQ(M(run(A_COMPLEMENT, Bin(std::string("\x00\xF0", 2)))), "#{FF0F}");
  EXPECT_EQ(run(A_COMPLEMENT, S("a")).type, T_STRING);
  EXPECT_RAISES(ERR_CANNOT_USE, run(A_AND, S("a"), {{1, I(1)}}));
  EXPECT_RAISES(ERR_CANNOT_USE, run(A_AND, B("a"), {{1, B("a")}}));
  EXPECT_RAISES(ERR_CANNOT_USE, run(A_COMPLEMENT, B("1")));
}

// ---- find and select -------------------------------------------------------------------

struct FindCase { const char* text; int start; const char* pat; Slots refs; int want; };   // want -1: none

TEST_F(Series, FindInTextTable) {
  std::vector<FindCase> cases = {
      {"abcabc", 0, "bc", {}, 1},
      {"abcabc", 2, "bc", {}, 4},
      {"abcabc", 0, "BC", {}, 1},
      {"abcabc", 0, "BC", {on(FIND_CASE)}, -1},
      {"abcABC", 0, "BC", {on(FIND_CASE)}, 4},
      {"abcabc", 0, "bc", {on(FIND_LAST)}, 4},
      {"abcabc", 0, "bc", {on(FIND_TAIL)}, 3},
      {"abcabc", 0, "ab", {on(FIND_MATCH)}, 2},
      {"abcabc", 0, "bc", {on(FIND_MATCH)}, -1},          // only later: none
      {"abcabc", 4, "bc", {on(FIND_MATCH), on(FIND_TAIL)}, 4},
      {"abcabc", 0, "ab", {on(FIND_MATCH), on(FIND_TAIL)}, -1},
      {"abcabc", 5, "bc", {on(FIND_REVERSE)}, 1},
      {"abcabc", 4, "bc", {on(FIND_REVERSE)}, 1},
      {"abcabc", 0, "bc", {on(FIND_REVERSE)}, -1},
      {"abcabc", 0, "", {}, -1},
      {"abc", 0, "abcd", {}, -1},                         // longer than the range
      {"abc", 0, "abcd", {on(FIND_LAST)}, -1},
      {"abc", 3, "a", {}, -1},
      {"abc", 9, "a", {}, -1},
      // /skip 3: only positions 0 and 3 are candidates
      {"abcbxx", 0, "b", {on(FIND_SKIP), {FIND_SIZE, I(3)}}, 3},
      {"abcaxx", 0, "b", {on(FIND_SKIP), {FIND_SIZE, I(3)}}, -1},
      {"abcbxb", 0, "b", {on(FIND_SKIP), {FIND_SIZE, I(3)}, on(FIND_LAST)}, 3},
      {"abcabc", 0, "c", {on(FIND_SKIP), {FIND_SIZE, I(0)}}, 2},   // below 1 counts 1
      // /part limits the searched range
      {"abcabc", 0, "c", {on(FIND_PART), {FIND_RANGE, I(2)}}, -1},
      {"abcabc", 0, "c", {on(FIND_PART), {FIND_RANGE, I(3)}}, 2},
      {"abcabc", 0, "c", {on(FIND_PART), {FIND_RANGE, I(99)}}, 2},
      {"abcabc", 4, "a", {on(FIND_PART), {FIND_RANGE, I(-2)}}, 3},
      {"abcabc", 4, "b", {on(FIND_PART), {FIND_RANGE, I(-2)}}, -1},
      {"abcabc", 4, "c", {on(FIND_PART), {FIND_RANGE, I(-3)}}, 2},
  };
  // want is the index answered, the match start or with /tail the position after it, and -1 means
  // none: /tail on bc at 1 gives 3; /skip 3 leaves only positions 0 and 3; /part 2 from 0 searches
  // "ab", so the c at 2 is outside; /part -2 from 4 searches indices 2 and 3, finding a at 3 but
  // not b at 4.
  for (auto& c : cases) {
    Cell s = at_index(S(c.text), c.start);
    Slots slots = c.refs;
    // The pattern goes into slot 1 after the row's refinements.
    slots.push_back({1, S(c.pat)});
    Cell r = run(A_FIND, s, slots);
    if (c.want < 0) {
      EXPECT_EQ(r.type, T_NONE) << c.text << " / " << c.pat << " from " << c.start;
    } else {
      EXPECT_EQ(r.type, T_STRING) << c.text << " / " << c.pat;
      EXPECT_EQ(idx(r), c.want) << c.text << " / " << c.pat << " from " << c.start;
    }
  }
}

// /part may also be a position in the searched series: up to index 2 leaves out the c at 2, and up
// to 3 includes it; a different series or a word raises ERR_INVALID_PART.
TEST_F(Series, FindPartAsPosition) {
  Cell s = S("abcabc");
  Cell r = run(A_FIND, s, {{1, S("c")}, on(FIND_PART), {FIND_RANGE, at_index(s, 2)}});
  EXPECT_EQ(r.type, T_NONE);
  r = run(A_FIND, s, {{1, S("c")}, on(FIND_PART), {FIND_RANGE, at_index(s, 3)}});
  EXPECT_EQ(idx(r), 2);
  EXPECT_RAISES(ERR_INVALID_PART, run(A_FIND, s, {{1, S("c")}, on(FIND_PART), {FIND_RANGE, S("abc")}}));
  EXPECT_RAISES(ERR_INVALID_PART, run(A_FIND, s, {{1, S("c")}, on(FIND_PART), {FIND_RANGE, WRD("x")}}));
}

TEST_F(Series, FindWildcards) {
  // The run wildcard stretches as far right as the text allows: *X in xaXbXc ends after the X at
  // 4, giving tail 5; an all-* pattern with /last matches the empty text at the end, 5; /with "%+"
  // makes % the single-char wildcard and + the run wildcard, so * is plain there.
  struct W { const char* text; const char* pat; Slots refs; int want; int want_tail; };   // tail index after /tail
  std::vector<W> ws = {
      {"xaXbXc", "*X", {}, 0, 5},          // a run wildcard reaches the last X
      {"abc", "a?c", {}, 0, 3},
      {"abd", "a?c", {}, -1, 0},
      {"zzabc", "?b", {}, 2, 4},
      {"ab a", "a*b", {on(FIND_LAST)}, 0, 2},    // every backward candidate is tried
      {"ab ab", "a*b", {on(FIND_LAST)}, 3, 5},
      {"hello", "h*", {}, 0, 5},
      {"hello", "*", {on(FIND_LAST)}, 5, 5},     // only run wildcards: matches at the end
      {"hello", "*l*o", {}, 0, 5},
      {"hello", "H*L", {}, 0, 4},
      {"hello", "H*L", {on(FIND_CASE)}, -1, 0},
      {"a+b", "a+", {on(FIND_WITH), {FIND_WILD, S("%+")}}, 0, 3},   // + is the run wildcard
      {"axb", "a%b", {on(FIND_WITH), {FIND_WILD, S("%+")}}, 0, 3},
      {"a*b", "a*b", {on(FIND_WITH), {FIND_WILD, S("%+")}}, 0, 3},   // * is plain here
      {"axb", "a*b", {on(FIND_WITH), {FIND_WILD, S("%+")}}, -1, 0},
      {"abcdef", "c*", {on(FIND_PART), {FIND_RANGE, I(4)}}, 2, 4},
  };
  for (auto& w : ws) {
    Slots slots = w.refs;
    slots.push_back({1, S(w.pat)});
    // FIND_ANY is added unless the row uses /with; want_tail is the index answered when the same
    // search runs again with /tail.
    if (!std::count_if(slots.begin(), slots.end(), [](auto& p) { return p.first == FIND_WITH; }))
      slots.push_back(on(FIND_ANY));
    Cell r = run(A_FIND, S(w.text), slots);
    if (w.want < 0) { EXPECT_EQ(r.type, T_NONE) << w.text << " " << w.pat; continue; }
    ASSERT_EQ(r.type, T_STRING) << w.text << " " << w.pat;
    EXPECT_EQ(idx(r), w.want) << w.text << " " << w.pat;
    slots.push_back(on(FIND_TAIL));
    EXPECT_EQ(idx(run(A_FIND, S(w.text), slots)), w.want_tail) << w.text << " " << w.pat << " /tail";
  }
}

// Wildcard search against a regular-expression model: the match starts at
// the first (with /last the last) position where the pattern can match and
// reaches as far right as it allows.
TEST_F(Series, WildcardSearchMatchesARegexModel) {
  // A fixed seed makes the 3000 rounds identical on every run.
  std::mt19937 rng(99);
  auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };
  for (int round = 0; round < 3000; round++) {
    std::string text, pat, rx;
    // The text is 0 to 8 letters from a, b, A and B, and the pattern 1 to 4 symbols from a, b, ?
    // and *; ? maps to . and * to .*, matched ignoring case as the search is.
    for (int k = pick(9); k > 0; k--) text.push_back("abAB"[pick(4)]);
    for (int k = 1 + pick(4); k > 0; k--) pat.push_back("ab?*"[pick(4)]);
    for (char c : pat) rx += c == '?' ? std::string(".") : c == '*' ? std::string(".*") : std::string(1, c);
    std::regex re(rx, std::regex::icase);
    bool last = pick(2);
    int want = -1, want_end = -1;
    for (int c = 0; c <= (int)text.size(); c++) {
      // A forward search tries no candidate at the end of the text, while /last tries that
      // position too, where only an all-* pattern can match.
      if (!last && c == (int)text.size()) break;   // forward candidates stop before the end
      std::smatch m;
      std::string rest = text.substr((size_t)c);
      // match_continuous anchors the regex at c, so only matches that start there count.
      if (std::regex_search(rest, m, re, std::regex_constants::match_continuous)) {
        // the longest match from c
        int best = -1;
        // Prefixes are tried from the longest down; the first full match gives the farthest end,
        // which the search must report with /tail.
        for (int e = (int)rest.size(); e >= 0 && best < 0; e--)
          if (std::regex_match(rest.substr(0, (size_t)e), re)) best = e;
        want = c;
        want_end = c + best;
        // A forward search keeps the first candidate, while /last keeps overwriting and ends with
        // the last one.
        if (!last) break;
      }
    }
    Slots slots = {{1, S(pat)}, on(FIND_ANY)};
    if (last) slots.push_back(on(FIND_LAST));
    Cell r = run(A_FIND, S(text), slots);
    if (want < 0) {
      ASSERT_EQ(r.type, T_NONE) << text << " " << pat << (last ? " /last" : "");
      continue;
    }
    ASSERT_EQ(r.type, T_STRING) << text << " " << pat << (last ? " /last" : "");
    ASSERT_EQ(idx(r), want) << text << " " << pat << (last ? " /last" : "");
    slots.push_back(on(FIND_TAIL));
    ASSERT_EQ(idx(run(A_FIND, S(text), slots)), want_end) << text << " " << pat << (last ? " /last" : "") << " /tail";
  }
}

TEST_F(Series, FindBitsetInText) {
  Cell bits;
  // 32 bytes give 256 bits, one per byte code; only the bit for 'x' is set, and code 120 sits at
  // byte 15, bit 0.
  set_series(&bits, T_BITSET, make_string(nullptr, 32));
  memset(STR_HEAD(VAL_SERIES(&bits)), 0, 32);
  // The tail is set by hand after the bytes are cleared, so the whole 32-byte set counts.
  SER(VAL_SERIES(&bits))->tail = 32;
  STR_HEAD(VAL_SERIES(&bits))['x' >> 3] |= 1 << ('x' & 7);
  EXPECT_EQ(idx(run(A_FIND, S("abxcx"), {{1, bits}})), 2);
  // /reverse from index 4 finds the x at 2, not the one at 4.
  EXPECT_EQ(idx(run(A_FIND, at_index(S("abxcx"), 4), {{1, bits}, on(FIND_REVERSE)})), 2);
  EXPECT_EQ(run(A_FIND, S("abc"), {{1, bits}}).type, T_NONE);
  Cell small;   // a bitset of 8 bits: higher codes are not in it
  set_series(&small, T_BITSET, make_string("\xff", 1));
  EXPECT_EQ(run(A_FIND, S("xyz"), {{1, small}}).type, T_NONE);
}

TEST_F(Series, FindInBlockTable) {
  struct BC { const char* blk; int start; Cell val; Slots refs; int want; };
  std::vector<BC> cs = {
      {"a b c b", 0, WRD("b"), {}, 1},
      {"a b c b", 0, WRD("B"), {}, 1},
      {"a b c b", 0, WRD("b"), {on(FIND_LAST)}, 3},
      {"a b c b", 2, WRD("b"), {}, 3},
      {"a b c b", 0, WRD("b"), {on(FIND_TAIL)}, 2},
      {"1 2 3 1 2", 0, B("1 2"), {on(FIND_LAST)}, 3},
      {"1 2 3 1 2", 0, B("2 1"), {}, -1},
      {"1 [2] 3", 0, B("2"), {}, -1},
      {"1 [2] 3", 0, B("2"), {on(FIND_ONLY)}, 1},
      {"1 2.0 3", 0, I(2), {}, -1},              // the first cell needs the same datatype
      {"1 \"a\" x", 0, TYPE(T_STRING), {}, 1},   // a datatype finds a value of it
      {"1 \"a\" x", 0, TYPE(T_ANY_WORD), {}, 2},
      {"1 \"a\" x", 0, TYPE(T_DECIMAL), {}, -1},
      {"a 1 b 2 c 3", 0, WRD("2"), {}, -1},
      {"a 1 b 2 c 3", 0, I(2), {on(FIND_SKIP), {FIND_SIZE, I(2)}}, -1},
      {"a 1 b 2 c 3", 0, WRD("c"), {on(FIND_SKIP), {FIND_SIZE, I(2)}}, 4},
      {"a b c", 0, B(""), {}, -1},
      {"a b c", 0, WRD("c"), {on(FIND_PART), {FIND_RANGE, I(2)}}, -1},
      {"a b c", 2, WRD("a"), {on(FIND_REVERSE)}, 0},
      {"a b c", 0, WRD("a"), {on(FIND_MATCH)}, 1},
      {"a b c", 0, WRD("b"), {on(FIND_MATCH)}, -1},
      {"\"abc\" \"ABC\"", 0, S("ABC"), {on(FIND_CASE)}, 1},
  };
  for (auto& c : cs) {
    Slots slots = c.refs;
    slots.push_back({1, c.val});
    // Word matches ignore case; a block value matches as a run of elements unless /only asks for
    // the block itself; integer 2 matches neither 2.0 nor a word spelled 2; a datatype or
    // T_ANY_WORD finds the first value of that kind; /skip 2 tries indices 0, 2 and 4 only, so c
    // at 4 is found but 2 at 3 is not; /match answers the index after the match.
    Cell r = run(A_FIND, at_index(B(c.blk), c.start), slots);
    if (c.want < 0) {
      EXPECT_EQ(r.type, T_NONE) << c.blk << " / " << M(c.val);
    } else {
      ASSERT_EQ(r.type, T_BLOCK) << c.blk << " / " << M(c.val);
      EXPECT_EQ(idx(r), c.want) << c.blk << " / " << M(c.val);
    }
  }
}

TEST_F(Series, SelectTable) {
  // select answers the value after the match, or none when the match is last or absent; with /skip
  // 3 a block answers the rest of the record as a block, or none when the record is short.
  EXPECT_EQ(M(run(A_SELECT, B("a 1 b 2"), {{1, WRD("b")}})), "2");
  EXPECT_EQ(M(run(A_SELECT, B("a 1 b 2"), {{1, I(2)}})), "none");
  EXPECT_EQ(M(run(A_SELECT, B("a 1 b 2"), {{1, WRD("x")}})), "none");
  EXPECT_EQ(M(run(A_SELECT, B("a b"), {{1, B("a b")}})), "none");
  // A string select answers the next char, and so does a binary; with /skip 3, "ab-cd" has c at 3
  // but only one char after it, so none, while "abcdef" gives "ef".
  EXPECT_EQ(M(run(A_SELECT, S("abc"), {{1, S("b")}})), "#\"c\"");
  EXPECT_EQ(M(run(A_SELECT, Bin("abc"), {{1, S("a")}})), "#\"b\"");   // a char, also for binary
  EXPECT_EQ(M(run(A_SELECT, B("a 1 2 b 3 4"), {{1, WRD("b")}, on(FIND_SKIP), {FIND_SIZE, I(3)}})), "[3 4]");
  EXPECT_EQ(M(run(A_SELECT, B("a 1 2 b 3"), {{1, WRD("b")}, on(FIND_SKIP), {FIND_SIZE, I(3)}})), "none");
  EXPECT_EQ(M(run(A_SELECT, S("ab-cd"), {{1, S("c")}, on(FIND_SKIP), {FIND_SIZE, I(3)}})), "none");
  EXPECT_EQ(M(run(A_SELECT, S("abcdef"), {{1, S("d")}, on(FIND_SKIP), {FIND_SIZE, I(3)}})), "\"ef\"");
  // h*o stretches to the last o in "hello wo", so the next char is r.
  EXPECT_EQ(M(run(A_SELECT, S("hello world"), {{1, S("h*o")}, on(FIND_ANY)})), "#\"r\"");
}

TEST_F(Series, BinaryTable) {
  auto bin = [](std::initializer_list<int> b) { std::string s; for (int x : b) s.push_back((char)x); return Bin(s); };
  Cell b = bin({1, 2, 3, 2, 0x61});
  // b holds 01 02 03 02 61; with /tail the match of 02 03 at 1 answers 3.
  EXPECT_EQ(idx(run(A_FIND, b, {{1, bin({2})}})), 1);
  EXPECT_EQ(idx(run(A_FIND, b, {{1, bin({2})}, on(FIND_LAST)})), 3);
  EXPECT_EQ(idx(run(A_FIND, b, {{1, bin({2, 3})}, on(FIND_TAIL)})), 3);
  // Byte 41 finds 61 at index 4 through letter folding but not with /case; an empty pattern finds
  // nothing.
  EXPECT_EQ(idx(run(A_FIND, b, {{1, bin({0x41})}})), 4);   // text search folds letters, also here
  EXPECT_EQ(run(A_FIND, b, {{1, bin({0x41})}, on(FIND_CASE)}).type, T_NONE);
  EXPECT_EQ(run(A_FIND, b, {{1, bin({})}}).type, T_NONE);
  // Selecting after 03 answers the following 02 as a char.
  EXPECT_EQ(M(run(A_SELECT, b, {{1, bin({3})}})), "#\"\x02\"");
  EXPECT_EQ(M(run(A_COPY, at_index(b, 1), {on(COPY_PART), {COPY_RANGE, I(2)}})), "#{0203}");
  EXPECT_EQ(M(run(A_COPY, at_index(b, 9))), "#{}");
  Cell e = bin({});
  // /dup 2 inserts the two bytes twice: 09 08 09 08.
  run(A_INSERT, e, {{1, bin({9, 8})}, on(INS_DUP), {INS_COUNT, I(2)}});
  EXPECT_EQ(M(e), "#{09080908}");
  // change at 3 overwrites the one remaining byte and appends the other: 09 08 09 01 01.
  run(A_CHANGE, at_index(e, 3), {{1, bin({1, 1})}});
  EXPECT_EQ(M(e), "#{0908090101}");
  // /part 3 from index 1 removes 08 09 01, leaving 09 01.
  run(A_REMOVE, at_index(e, 1), {on(REMOVE_PART), {REMOVE_RANGE, I(3)}});
  EXPECT_EQ(M(e), "#{0901}");
  Cell srt = bin({3, 0xff, 1, 0x80});
  run(A_SORT, srt);
  EXPECT_EQ(M(srt), "#{010380FF}");   // unsigned bytes
  Cell ws = Bin("  ab \n");
  run(A_TRIM, ws);
  EXPECT_EQ(T(ws), "ab\n");   // the trailing newline comes back once
  // Poking a char into a binary answers that char.
  EXPECT_EQ(M(run(A_POKE, bin({1, 2}), {{1, I(2)}, {2, CH(0x41)}})), "#\"A\"");
}

// ---- insert and change -----------------------------------------------------------------

struct InsCase { int action; const char* start; int at; Cell value; Slots refs; const char* want; int want_index; };

// Each case on a series made from its start text, at its index: the text
// `shown` reads from the result's head, and the index the result is at.
void run_inserts(const std::vector<InsCase>& cs, Cell (*make)(const char*), std::string (*shown)(const Cell&)) {
  // make builds each series from the row's start text, and shown renders the result from its head,
  // so the row checks the whole series plus the index answered.
  for (auto& c : cs) {
    Cell s = at_index(make(c.start), c.at);
    Slots slots = c.refs;
    slots.push_back({1, c.value});
    Cell r = run(c.action, s, slots);
    EXPECT_EQ(shown(at_index(r, 0)), c.want) << action_names[c.action] << " " << c.start << " " << M(c.value);
    EXPECT_EQ(idx(r), c.want_index) << action_names[c.action] << " " << c.start << " " << M(c.value);
  }
}

TEST_F(Series, InsertAndChangeOnStrings) {
  std::vector<InsCase> cs = {
      {A_INSERT, "abc", 0, S("xy"), {}, "xyabc", 2},
      {A_INSERT, "abc", 3, S("xy"), {}, "abcxy", 5},
      {A_INSERT, "abc", 9, S("xy"), {}, "abcxy", 5},   // past the tail: at the tail
      {A_INSERT, "abc", 1, CH('-'), {}, "a-bc", 2},
      {A_INSERT, "abc", 1, I(42), {}, "a42bc", 3},
      {A_INSERT, "abc", 1, B("1 x \"s\""), {}, "a1xsbc", 4},
      {A_INSERT, "abc", 0, S("xyz"), {on(INS_PART), {INS_RANGE, I(2)}}, "xyabc", 2},
      {A_INSERT, "abc", 0, S("-"), {on(INS_DUP), {INS_COUNT, I(3)}}, "---abc", 3},
      {A_INSERT, "abc", 1, S("-"), {on(INS_DUP), {INS_COUNT, I(0)}}, "abc", 1},
      {A_INSERT, "abc", 1, S("-"), {on(INS_DUP), {INS_COUNT, I(-4)}}, "abc", 1},
      {A_INSERT, "abc", 1, S("-"), {on(INS_DUP), {INS_COUNT, D(2.9)}}, "a--bc", 3},
      {A_INSERT, "", 0, S(""), {}, "", 0},
      {A_CHANGE, "abcde", 1, S("XY"), {}, "aXYde", 3},
      {A_CHANGE, "abcde", 4, S("XYZ"), {}, "abcdXYZ", 7},   // grows at the tail
      {A_CHANGE, "abcde", 5, S("XY"), {}, "abcdeXY", 7},
      {A_CHANGE, "abcde", 1, S("X"), {on(INS_PART), {INS_RANGE, I(3)}}, "aXe", 2},
      {A_CHANGE, "abcde", 1, S("XYZW"), {on(INS_PART), {INS_RANGE, I(1)}}, "aXYZWcde", 5},
      {A_CHANGE, "abcde", 1, S(""), {on(INS_PART), {INS_RANGE, I(2)}}, "ade", 1},
      {A_CHANGE, "abcde", 1, CH('z'), {on(INS_DUP), {INS_COUNT, I(3)}}, "azzze", 4},
      {A_CHANGE, "abcde", 1, S("XY"), {on(INS_PART), {INS_RANGE, I(99)}}, "aXY", 3},
  };
  // The index answered lies just past the new text: xy at 0 gives 2, and 42 at 1 gives 3 because
  // an integer goes in as its digits; a block goes in as its values' text, 1xs. /dup counts of 0
  // or below insert nothing, and 2.9 inserts twice. change overwrites as many units as the value
  // has and grows at the tail; /part n removes n units first, so X over bcd gives aXe at 2, and
  // part 99 stops at the tail.
  run_inserts(cs, [](const char* t) { return S(t); }, T);
}

TEST_F(Series, InsertIntoBinaryTakesRawBytes) {
  Cell b = Bin("");
  // A string goes into a binary as its bytes, and the block after it as the text of "a" and 1.
  run(A_INSERT, b, {{1, S("hi")}});
  // Inserting at the position run(A_TAIL, b) answers appends to b.
  run(A_INSERT, run(A_TAIL, b), {{1, B("\"a\" 1")}});
  EXPECT_EQ(T(b), "hia1");
  run(A_INSERT, b, {{1, Bin(std::string("\x00\x01", 2))}});
  EXPECT_EQ(T(b), std::string("\x00\x01hia1", 6));
}

TEST_F(Series, InsertAndChangeOnBlocks) {
  std::vector<InsCase> cs = {
      {A_INSERT, "a b", 0, B("x y"), {}, "[x y a b]", 2},
      {A_INSERT, "a b", 1, B("x y"), {on(INS_ONLY)}, "[a [x y] b]", 2},
      {A_INSERT, "a b", 2, I(5), {}, "[a b 5]", 3},
      {A_INSERT, "a b", 0, B("x y z"), {on(INS_PART), {INS_RANGE, I(2)}}, "[x y a b]", 2},
      {A_INSERT, "a", 0, B("x"), {on(INS_DUP), {INS_COUNT, I(3)}}, "[x x x a]", 3},
      {A_INSERT, "a", 0, B("x y"), {on(INS_ONLY), on(INS_DUP), {INS_COUNT, I(2)}}, "[[x y] [x y] a]", 2},
      {A_INSERT, "a", 0, B(""), {}, "[a]", 0},
      {A_CHANGE, "a b c", 0, WRD("z"), {}, "[z b c]", 1},
      {A_CHANGE, "a b c", 1, B("x y z"), {}, "[a x y z]", 4},
      {A_CHANGE, "a b c", 0, B("x"), {on(INS_PART), {INS_RANGE, I(2)}}, "[x c]", 1},
      {A_CHANGE, "a b c", 0, B("x y"), {on(INS_ONLY), on(INS_PART), {INS_RANGE, I(3)}}, "[[x y]]", 1},
  };
  // A block value is spliced in element by element unless /only nests it, and /dup with /only
  // nests two copies, index 2; change replaces one element per inserted value, so x y z from index
  // 1 replaces b and c and extends to [a x y z].
  run_inserts(cs, [](const char* t) { return B(t); }, M);
}

TEST_F(Series, InsertSeriesIntoItselfInsertsOldContents) {
  Cell s = S("abc");
  // Inserting s into itself uses its contents from before the insert: abc at 1 gives a, abc, bc.
  run(A_INSERT, at_index(s, 1), {{1, s}});
  EXPECT_EQ(T(s), "aabcbc");
  Cell b = B("1 2");
  // Duplicating the block at its own tail repeats the original two values twice.
  run(A_INSERT, run(A_TAIL, b), {{1, b}, on(INS_DUP), {INS_COUNT, I(2)}});
  EXPECT_EQ(M(b), "[1 2 1 2 1 2]");
  Cell c = S("abcdef");
  // Changing from the head with the same series at index 3 writes def over abc.
  run(A_CHANGE, c, {{1, at_index(c, 3)}});
  EXPECT_EQ(T(c), "defdef");
  // change/part with a range in the value's own series limits the value
  Cell v = S("xyzw");
  Cell t = S("abcde");
  // The value is limited to xy, which overwrites ab.
  run(A_CHANGE, t, {{1, v}, on(INS_PART), {INS_RANGE, at_index(v, 2)}});
  EXPECT_EQ(T(t), "xycde");
}

TEST_F(Series, DupOverflowRaisesNoMemory) {
  Cell s = S("ab");
  // The growth needed overflows: 8 * 0x7fffffff, 3 * 0x55555556 = 0x100000002, which exceeds 32
  // bits, and 2 * 0x40000000 = 2^31 for the block; each raises ERR_NO_MEMORY.
  EXPECT_RAISES(ERR_NO_MEMORY, run(A_INSERT, s, {{1, S("abcdefgh")}, on(INS_DUP), {INS_COUNT, I(0x7fffffff)}}));
  EXPECT_RAISES(ERR_NO_MEMORY, run(A_INSERT, s, {{1, S("abc")}, on(INS_DUP), {INS_COUNT, I(0x55555556)}}));
  EXPECT_RAISES(ERR_NO_MEMORY, run(A_CHANGE, B("a"), {{1, B("a b")}, on(INS_DUP), {INS_COUNT, I(0x40000000)}}));
  // The string is unchanged after the failed inserts.
  EXPECT_EQ(T(s), "ab");
}

// ---- remove, clear, copy -----------------------------------------------------------------

TEST_F(Series, RemoveClearCopy) {
  struct RC { const char* text; int at; Slots refs; const char* want; };
  std::vector<RC> rs = {
      {"abcde", 0, {}, "bcde"}, {"abcde", 4, {}, "abcd"}, {"abcde", 5, {}, "abcde"},
      {"abcde", 9, {}, "abcde"}, {"abcde", 1, {on(REMOVE_PART), {REMOVE_RANGE, I(2)}}, "ade"},
      {"abcde", 1, {on(REMOVE_PART), {REMOVE_RANGE, I(99)}}, "a"},
      {"abcde", 3, {on(REMOVE_PART), {REMOVE_RANGE, I(-2)}}, "ade"},
      {"abcde", 1, {on(REMOVE_PART), {REMOVE_RANGE, I(-5)}}, "bcde"},
      {"abcde", 1, {on(REMOVE_PART), {REMOVE_RANGE, I(0)}}, "abcde"},
      {"", 0, {}, ""},
  };
  for (auto& r : rs) {
    Cell s = at_index(S(r.text), r.at);
    // Without /part, remove takes one unit at the index and nothing at or past the tail; a
    // negative /part removes units before the index, so -2 from 3 removes b and c, and -5 from 1
    // stops at the head, removing only a; /part 0 removes nothing.
    run(A_REMOVE, s, r.refs);
    EXPECT_EQ(T(at_index(s, 0)), r.want) << r.text << " at " << r.at;
  }
  Cell b = B("1 2 3 4");
  // /part up to index 3 of the same series removes 2 and 3, and the answer stays at index 1.
  Cell after = run(A_REMOVE, at_index(b, 1), {on(REMOVE_PART), {REMOVE_RANGE, at_index(b, 3)}});
  EXPECT_EQ(M(b), "[1 4]");
  EXPECT_EQ(idx(after), 1);
  Cell c = S("abcd");
  // clear cuts the series at its index and does nothing past the tail.
  run(A_CLEAR, at_index(c, 2));
  EXPECT_EQ(T(c), "ab");
  run(A_CLEAR, at_index(c, 7));
  EXPECT_EQ(T(c), "ab");
  Cell cb = B("1 [2] 3");
  run(A_CLEAR, cb);
  EXPECT_EQ(M(cb), "[]");

  struct CC { Cell v; Slots refs; const char* want; };
  Cell src = S("abcdef");
  std::vector<CC> cc = {
      {src, {}, "\"abcdef\""},
      {at_index(src, 2), {}, "\"cdef\""},
      {at_index(src, 2), {on(COPY_PART), {COPY_RANGE, I(2)}}, "\"cd\""},
      {at_index(src, 2), {on(COPY_PART), {COPY_RANGE, I(-2)}}, "\"ab\""},
      {at_index(src, 2), {on(COPY_PART), {COPY_RANGE, I(-9)}}, "\"ab\""},
      {at_index(src, 2), {on(COPY_PART), {COPY_RANGE, I(99)}}, "\"cdef\""},
      {at_index(src, 2), {on(COPY_PART), {COPY_RANGE, at_index(src, 5)}}, "\"cde\""},
      {at_index(src, 9), {}, "\"\""},
      {at_index(B("1 2 3"), 1), {}, "[2 3]"},
      {at_index(B("1 2 3"), 1), {on(COPY_PART), {COPY_RANGE, I(0)}}, "[]"},
      {at_index(B("1 2 3"), 3), {}, "[]"},
  };
  // A negative /part copies the units before the index, clipped at the head, and a count past the
  // tail stops there; a start past the tail gives an empty copy, and a file copy stays a file.
  for (auto& c2 : cc) EXPECT_EQ(M(run(A_COPY, c2.v, c2.refs)), c2.want) << M(c2.v);
  EXPECT_EQ(run(A_COPY, S("x", T_FILE)).type, T_FILE);
  // /deep copies nested series of a block; without it they are shared
  Cell nested = B("[1] \"s\"");
  Cell flat = run(A_COPY, nested);
  Cell deep = run(A_COPY, nested, {on(COPY_DEEP)});
  // A flat copy shares the nested [1] series, while /deep makes a new one with the same contents.
  EXPECT_EQ(VAL_SERIES(VAL_BLK(&flat)), VAL_SERIES(VAL_BLK(&nested)));
  EXPECT_NE(VAL_SERIES(VAL_BLK(&deep)), VAL_SERIES(VAL_BLK(&nested)));
  EXPECT_EQ(M(deep), "[[1] \"s\"]");
}

// ---- make and to ------------------------------------------------------------------------

TEST_F(Series, MakeAndTo) {
  EXPECT_EQ(M(to(T_STRING, B("a b"))), "\"ab\"");
  EXPECT_EQ(M(to(T_FILE, B("a b"))), "%a/b");
  EXPECT_EQ(M(to(T_URL, B("http www.x.com index.html"))), "http://www.x.com/index.html");
  EXPECT_EQ(M(to(T_EMAIL, B("joe example com"))), "joe@example.com");
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_EMAIL, B("joe")));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_TAG, B("a b")));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_FILE, B("a 1")));
  EXPECT_EQ(M(to(T_ISSUE, B("a \"b\""))), "#ab");
  // Block to binary takes each integer as one byte, and a word in the block raises.
  EXPECT_EQ(M(to(T_BINARY, B("1 2 255"))), "#{0102FF}");
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_BINARY, B("1 x")));
  EXPECT_EQ(M(to(T_STRING, WRD("hello"))), "\"hello\"");
  EXPECT_EQ(M(to(T_STRING, CH('q'))), "\"q\"");
  EXPECT_EQ(M(to(T_STRING, I(12))), "\"12\"");
  EXPECT_EQ(M(to(T_BLOCK, I(12))), "[12]");
  EXPECT_EQ(M(to(T_PAREN, at_index(B("1 2 3"), 1))), "(2 3)");
  EXPECT_EQ(M(to(T_FILE, S("abc"))), "%abc");
  EXPECT_EQ(M(to(T_BINARY, TUP({1, 2, 3}))), "#{010203}");
  // make with a number, none or a negative number gives an empty series, and make from a tuple
  // raises.
  EXPECT_EQ(M(mk(T_STRING, I(10))), "\"\"");
  EXPECT_EQ(M(mk(T_BLOCK, D(2.9))), "[]");
  EXPECT_EQ(M(mk(T_STRING, NON())), "\"\"");
  EXPECT_EQ(M(mk(T_BLOCK, I(-5))), "[]");
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_STRING, TUP({1, 2, 3})));
  EXPECT_EQ(M(mk(T_STRING, at_index(S("abc"), 9))), "\"\"");   // index clamped to the tail
  // to path refuses a block that starts with an integer and an empty block; a block of words gives
  // a path.
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_PATH, B("1 a")));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_PATH, B("")));
  EXPECT_EQ(to(T_PATH, B("a b")).type, T_PATH);
}

// ---- random --------------------------------------------------------------------------------

TEST_F(Series, RandomShufflesIntoANewSeries) {
  Cell s = S("abcdefgh");
  // random shuffles into a new series with the same letters, so sorting both texts makes them
  // equal.
  Cell r = rnd(s);
  EXPECT_EQ(r.type, T_STRING);
  EXPECT_NE(VAL_SERIES(&r), VAL_SERIES(&s));
  std::string a = T(r), b = T(s);
  std::sort(a.begin(), a.end());
  EXPECT_EQ(a, b);
  Cell p = B("a b c");
  p.type = T_PATH;
  // A path shuffles into a block.
  EXPECT_EQ(rnd(p).type, T_BLOCK);
  Cell t = at_index(S("ab"), 2);
  // At the tail there is nothing to shuffle, and the same series comes back.
  EXPECT_EQ(ser((rnd(t))), VAL_SERIES(&t));
  // /only picks one element, here always 7, and gives none for an empty block.
  Cell only = run(A_RANDOM, B("7 7 7"), {on(RANDOM_ONLY)});
  EXPECT_EQ(M(only), "7");
  EXPECT_EQ(run(A_RANDOM, B(""), {on(RANDOM_ONLY)}).type, T_NONE);
}

// ---- trim --------------------------------------------------------------------------------------

TEST_F(Series, TrimTable) {
  struct TC { const char* in; Slots refs; const char* want; };
  std::vector<TC> ts = {
      {"  a b  ", {}, "a b"},
      {"\n\n  a  \n  b  \n\n", {}, "a\nb\n"},
      {"a  \nb  \n", {}, "a\nb\n"},
      {" \t\n ", {}, ""},
      {"", {}, ""},
      {"  a  ", {on(TRIM_HEAD)}, "a  "},
      {"  a  ", {on(TRIM_TAIL)}, "  a"},
      {"  a  ", {on(TRIM_HEAD), on(TRIM_TAIL)}, "a"},
      {"abc", {on(TRIM_HEAD)}, "abc"},
      {" a \t b\n c ", {on(TRIM_ALL)}, "abc"},
      {"a-b_c", {on(TRIM_WITH), {TRIM_STR, S("-_")}}, "abc"},
      {"a-b-c", {on(TRIM_WITH), {TRIM_STR, CH('-')}}, "abc"},
      {"  a\t\tb \n c  ", {on(TRIM_LINES)}, "a b c"},
      {"  a\t\tb \n c  ", {on(TRIM_LINES), on(TRIM_HEAD)}, "a b c"},
      {"    a\n        b\n", {on(TRIM_AUTO)}, "a\n    b\n"},
      {"\n  \n    a\n      b\n  c", {on(TRIM_AUTO)}, "a\n  b\nc"},
      {"  a\n\tb", {on(TRIM_AUTO)}, "a\n  b"},   // a tab past the indent leaves spaces
  };
  // Plain trim drops each line's leading and trailing whitespace and blank lines, keeping one
  // break per line; /all drops every whitespace char; /with drops the given chars; /lines joins
  // lines and runs of blanks into single spaces; /auto removes the first nonblank line's indent
  // from every line, so 4 spaces taken from 8 leave "    b".
  for (auto& t : ts) {
    Cell s = S(t.in);
    run(A_TRIM, s, t.refs);
    EXPECT_EQ(T(s), t.want) << "[" << t.in << "]";
  }
  Cell part = at_index(S("ab   cd   "), 2);
  // Trim works only from the index: "   cd   " becomes "cd" after the untouched "ab".
  run(A_TRIM, part);
  EXPECT_EQ(T(at_index(part, 0)), "abcd");
  // /all with /head, /with with /lines, and /auto with /tail are refused with ERR_INVALID_PATH; a
  // block raises ERR_CANNOT_USE.
  EXPECT_RAISES(ERR_INVALID_PATH, run(A_TRIM, S("x"), {on(TRIM_ALL), on(TRIM_HEAD)}));
  EXPECT_RAISES(ERR_INVALID_PATH, run(A_TRIM, S("x"), {on(TRIM_WITH), {TRIM_STR, S("a")}, on(TRIM_LINES)}));
  EXPECT_RAISES(ERR_INVALID_PATH, run(A_TRIM, S("x"), {on(TRIM_AUTO), on(TRIM_TAIL)}));
  EXPECT_RAISES(ERR_CANNOT_USE, run(A_TRIM, B("a")));
}

// ---- sort ----------------------------------------------------------------------------------------

std::string sorted(Cell v, Slots refs = {}) {
  // Sorts in place, then renders from the head, molded for any-block types and as plain text
  // otherwise.
  run(A_SORT, v, refs);
  return is_any_block(v.type) ? M(at_index(v, 0)) : T(at_index(v, 0));
}

TEST_F(Series, SortTable) {
  struct SC { Cell v; Slots refs; const char* want; };
  std::vector<SC> ss = {
      {B("3 1 2 1"), {}, "[1 1 2 3]"},
      {B("3 1 2"), {on(SORT_REVERSE)}, "[3 2 1]"},
      {S("dBca"), {}, "aBcd"},
      {S("dBca"), {on(SORT_CASE)}, "Bacd"},
      {B("\"b\" \"A\" \"a\" \"B\""), {}, "[\"A\" \"a\" \"b\" \"B\"]"},        // stable among equals
      {B("\"b\" \"A\" \"a\" \"B\""), {on(SORT_REVERSE)}, "[\"b\" \"B\" \"A\" \"a\"]"},
      {B("\"b\" \"A\" \"a\" \"B\""), {on(SORT_CASE)}, "[\"A\" \"B\" \"a\" \"b\"]"},
      {B("b 2 a 1"), {on(SORT_SKIP), {SORT_SIZE, I(2)}}, "[a 1 b 2]"},
      {B("b 2 a 9 a 1"), {on(SORT_SKIP), {SORT_SIZE, I(2)}}, "[a 9 a 1 b 2]"},
      {B("b 2 a 9 a 1"), {on(SORT_SKIP), {SORT_SIZE, I(2)}, on(SORT_ALL)}, "[a 1 a 9 b 2]"},
      {B("b 2 a 9 a 1"), {on(SORT_SKIP), {SORT_SIZE, I(2)}, on(SORT_COMPARE), {SORT_COMPARATOR, I(2)}}, "[a 1 b 2 a 9]"},
      {B("[1 b] [2 a] [0 c]"), {on(SORT_COMPARE), {SORT_COMPARATOR, I(2)}}, "[[2 a] [1 b] [0 c]]"},
      {B("[1 b] [1 a] [0 c]"), {on(SORT_COMPARE), {SORT_COMPARATOR, I(1)}, on(SORT_ALL)}, "[[0 c] [1 a] [1 b]]"},
      {B("[1 b] [1] [0 c]"), {on(SORT_COMPARE), {SORT_COMPARATOR, I(1)}, on(SORT_ALL)}, "[[0 c] [1] [1 b]]"},
      {B("5 4 3 2 1"), {on(SORT_PART), {SORT_LENGTH, I(3)}}, "[3 4 5 2 1]"},
      {S("cba"), {on(SORT_PART), {SORT_LENGTH, I(0)}}, "cba"},
      {B("1 \"a\" 2.5 a"), {}, "[a 1 2.5 \"a\"]"},   // datatype order first
      // comparator blocks
      {B("a 2 x b 1 y a 1 z"), {on(SORT_SKIP), {SORT_SIZE, I(3)}, on(SORT_COMPARE), {SORT_COMPARATOR, B("1 2")}}, "[a 1 z a 2 x b 1 y]"},
      {B("a 2 x b 1 y a 1 z"), {on(SORT_SKIP), {SORT_SIZE, I(3)}, on(SORT_COMPARE), {SORT_COMPARATOR, B("1 reverse 2")}}, "[a 2 x a 1 z b 1 y]"},
      {B("a 2 x b 1 y a 1 z"), {on(SORT_SKIP), {SORT_SIZE, I(3)}, on(SORT_COMPARE), {SORT_COMPARATOR, B("to 2")}}, "[a 1 z a 2 x b 1 y]"},
      {B("a 2 x b 1 y a 1 z"), {on(SORT_SKIP), {SORT_SIZE, I(3)}, on(SORT_COMPARE), {SORT_COMPARATOR, B("3")}, on(SORT_REVERSE)}, "[a 1 z b 1 y a 2 x]"},
      {B("[b 2] [a 2] [c 1]"), {on(SORT_COMPARE), {SORT_COMPARATOR, B("2 1")}}, "[[c 1] [a 2] [b 2]]"},
      {B("[b 2] [a 2] [c 1]"), {on(SORT_COMPARE), {SORT_COMPARATOR, B("all")}}, "[[a 2] [b 2] [c 1]]"},
      {S("bAaB"), {on(SORT_SKIP), {SORT_SIZE, I(1)}, on(SORT_COMPARE), {SORT_COMPARATOR, B("case 1")}}, "ABab"},
  };
  // Plain sort ignores case and keeps equal items in their order, so A comes before a and b before
  // B; /case orders by code, capitals first; /skip 2 sorts two-value records by their first value,
  // keeping a 9 ahead of a 1; /all compares whole records, and an integer comparator names the
  // field; mixed types order by datatype first; a comparator block lists fields in turn, and
  // reverse flips the field after it.
  for (auto& s : ss) {
    std::string before = M(s.v);
    EXPECT_EQ(sorted(s.v, s.refs), s.want) << before;
  }
}

TEST_F(Series, SortErrors) {
  // A /skip size that does not divide the length, or 0, raises; a comparator field past a record's
  // end raises ERR_PAST_END, while a field number on non-block records or strings, field 0, a
  // field beyond the skip size, an unknown word or a string comparator raise ERR_INVALID_ARG; a
  // negative /part raises, and one longer than the series raises ERR_PAST_END.
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_SORT, B("1 2 3"), {on(SORT_SKIP), {SORT_SIZE, I(2)}}));
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_SORT, B("1 2"), {on(SORT_SKIP), {SORT_SIZE, I(0)}}));
  EXPECT_RAISES(ERR_PAST_END, run(A_SORT, B("[1 2] [1]"), {on(SORT_COMPARE), {SORT_COMPARATOR, I(2)}}));
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_SORT, B("[1 2] 3"), {on(SORT_COMPARE), {SORT_COMPARATOR, I(1)}}));
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_SORT, S("ab"), {on(SORT_COMPARE), {SORT_COMPARATOR, I(1)}}));
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_SORT, B("1 2"), {on(SORT_COMPARE), {SORT_COMPARATOR, I(0)}}));
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_SORT, B("a 1 b 2"), {on(SORT_SKIP), {SORT_SIZE, I(2)}, on(SORT_COMPARE), {SORT_COMPARATOR, I(3)}}));
  EXPECT_RAISES(ERR_PAST_END, run(A_SORT, B("a 1 b 2"), {on(SORT_SKIP), {SORT_SIZE, I(2)}, on(SORT_COMPARE), {SORT_COMPARATOR, B("3")}}));
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_SORT, B("a 1 b 2"), {on(SORT_SKIP), {SORT_SIZE, I(2)}, on(SORT_COMPARE), {SORT_COMPARATOR, B("sideways")}}));
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_SORT, B("1 2"), {on(SORT_COMPARE), {SORT_COMPARATOR, S("x")}}));
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_SORT, B("1 2"), {on(SORT_PART), {SORT_LENGTH, I(-1)}}));
  EXPECT_RAISES(ERR_PAST_END, run(A_SORT, B("1 2"), {on(SORT_PART), {SORT_LENGTH, I(3)}}));
}

TEST_F(Series, SortWithComparatorFunction) {
  // A logic answer of true places a before b, so greater gives descending order.
  Cell greater = test_function([](const Cell& a, const Cell& b) { return LOG(compare_cells(&a, &b, false) > 0); });
  EXPECT_EQ(sorted(B("2 3 1"), {on(SORT_COMPARE), {SORT_COMPARATOR, greater}}), "[3 2 1]");
  EXPECT_EQ(sorted(S("bca"), {on(SORT_COMPARE), {SORT_COMPARATOR, greater}}), "cba");
  // An integer answer orders by its sign, so the difference a - b sorts ascending.
  Cell by_int = test_function([](const Cell& a, const Cell& b) { return I(VAL_INT(&a) - VAL_INT(&b)); });
  EXPECT_EQ(sorted(B("2 1 2 0"), {on(SORT_COMPARE), {SORT_COMPARATOR, by_int}}), "[0 1 2 2]");
  // /skip /all hands the whole records over as blocks
  Cell by_second = test_function([](const Cell& a, const Cell& b) {
    return I(VAL_INT(VAL_BLK(&a) + 1) - VAL_INT(VAL_BLK(&b) + 1));
  });
  // With /skip 2 /all the body receives each record as a block and compares the records' second
  // values.
  EXPECT_EQ(sorted(B("a 3 b 1 c 2"), {on(SORT_SKIP), {SORT_SIZE, I(2)}, on(SORT_ALL), on(SORT_COMPARE), {SORT_COMPARATOR, by_second}}),
            "[b 1 c 2 a 3]");
  Cell three = test_function([](const Cell&, const Cell&) { return LOG(true); }, 3);
  // A function taking three arguments is refused as a comparator.
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_SORT, B("1 2"), {on(SORT_COMPARE), {SORT_COMPARATOR, three}}));
  Cell bad = test_function([](const Cell&, const Cell&) { return S("?"); });
  Cell untouched = B("2 1");
  // An answer that is neither logic nor integer raises, and the block stays as it was.
  EXPECT_RAISES(ERR_INVALID_ARG, run(A_SORT, untouched, {on(SORT_COMPARE), {SORT_COMPARATOR, bad}}));
  EXPECT_EQ(M(untouched), "[2 1]");   // an error leaves the series as it was
  // An inconsistent comparator cannot push the sort out of bounds.
  std::mt19937 rng(7);
  // The generator is captured by reference, so the answers contradict each other; only the length,
  // 25, is checked afterwards.
  Cell coin = test_function([&](const Cell&, const Cell&) { return LOG(rng() & 1); });
  Cell many = B("9 8 7 6 5 4 3 2 1 0 9 8 7 6 5 4 3 2 1 0 1 2 3 4 5");
  run(A_SORT, many, {on(SORT_COMPARE), {SORT_COMPARATOR, coin}});
  std::string m = M(many);
  EXPECT_EQ(VAL_TAIL(&many), 25u);
}

TEST_F(Series, ComparatorShrinkingTheSeriesStaysInBounds) {
  Cell blk = B("5 4 3 2 1 0 9 8 7 6");
  int calls = 0;
  Cell shrink = test_function([&](const Cell& a, const Cell& b) {
    // On the third call the block is cut to 2 elements while the sort is still running.
    if (++calls == 3) run(A_CLEAR, at_index(blk, 2));   // cut the series under the sort
    return LOG(compare_cells(&a, &b, false) < 0);
  });
  run(A_SORT, blk, {on(SORT_COMPARE), {SORT_COMPARATOR, shrink}});
  EXPECT_EQ(VAL_TAIL(&blk), 2u);
  EXPECT_EQ(M(blk), "[0 1]");   // the sorted records written back as far as the series reaches
  Cell str = S("hgfedcba");
  calls = 0;
  Cell shrink_s = test_function([&](const Cell& a, const Cell& b) {
    if (++calls == 2) run(A_CLEAR, at_index(str, 1));
    return LOG(VAL_CHAR(&a) < VAL_CHAR(&b));
  });
  run(A_SORT, str, {on(SORT_COMPARE), {SORT_COMPARATOR, shrink_s}});
  // The string is cut to one char on the second call; the sorted text is written back only as far
  // as the series reaches.
  EXPECT_EQ(T(str), "a");
}

// ---- differential test against a std model -------------------------------------------------------

TEST_F(Series, RandomEditsMatchAStringModel) {
  // Each round applies 20 random edits to one string and to a std::string model, checking the
  // whole text after every step; positions range from 0 to the length.
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };
  auto rand_text = [&](int max) {
    std::string t;
    int n = pick(max + 1);
    for (int k = 0; k < n; k++) t.push_back("abcAB"[pick(5)]);
    return t;
  };
  for (int round = 0; round < 300; round++) {
    std::string model = rand_text(12);
    Cell s = S(model);
    for (int step = 0; step < 20; step++) {
      int at = pick((int)model.size() + 1);
      Cell pos = at_index(s, (uint32_t)at);
      std::string val = rand_text(4);
      int op = pick(5);
      // The /dup count is 0 to 2, and the answer sits just past the inserted text.
      if (op == 0) {   // insert/dup
        int d = pick(3);
        Cell r = run(A_INSERT, pos, {{1, S(val)}, on(INS_DUP), {INS_COUNT, I(d)}});
        std::string ins;
        for (int k = 0; k < d; k++) ins += val;
        model.insert((size_t)at, ins);
        ASSERT_EQ(idx(r), at + (int)ins.size());
      } else if (op == 1) {   // remove/part
        // n ranges from -1 to 3; a negative count removes the units before the position, as the
        // model computes with b and e.
        int n = pick(5) - 1;
        run(A_REMOVE, pos, {on(REMOVE_PART), {REMOVE_RANGE, I(n)}});
        int b = n < 0 ? std::max(0, at + n) : at;
        int e = n < 0 ? at : std::min((int)model.size(), at + n);
        model.erase((size_t)b, (size_t)(e - b));
      } else if (op == 2) {   // change/part
        int n = pick(4);
        Cell r = run(A_CHANGE, pos, {{1, S(val)}, on(INS_PART), {INS_RANGE, I(n)}});
        int e = std::min((int)model.size(), at + n);
        model.replace((size_t)at, (size_t)(e - at), val);
        ASSERT_EQ(idx(r), at + (int)val.size());
      } else if (op == 3) {   // change without /part
        // Without /part, change overwrites unit by unit and appends whatever runs past the end.
        Cell r = run(A_CHANGE, pos, {{1, S(val)}});
        for (size_t k = 0; k < val.size(); k++) {
          if ((size_t)at + k < model.size()) model[(size_t)at + k] = val[k];
          else model.push_back(val[k]);
        }
        ASSERT_EQ(idx(r), at + (int)val.size());
      } else {   // find, forward and /last, with and without /case
        bool last = pick(2), cs = pick(2);
        Slots slots = {{1, S(val)}};
        if (last) slots.push_back(on(FIND_LAST));
        if (cs) slots.push_back(on(FIND_CASE));
        Cell r = run(A_FIND, pos, slots);
        std::string hay = model.substr((size_t)at), pat = val;
        // Without /case both texts are upper-cased, so a matches A; an empty pattern is never
        // found.
        if (!cs) {
          for (char& c : hay) c = (char)toupper(c);
          for (char& c : pat) c = (char)toupper(c);
        }
        size_t f = pat.empty() ? std::string::npos : (last ? hay.rfind(pat) : hay.find(pat));
        if (f == std::string::npos) {
          ASSERT_EQ(r.type, T_NONE) << model << " " << val;
        } else {
          ASSERT_EQ(idx(r), at + (int)f) << model << " " << val;
        }
      }
      ASSERT_EQ(T(at_index(s, 0)), model) << "round " << round << " step " << step << " op " << op;
    }
  }
}

// The same scheme on blocks of integers 0 to 3, with insert, remove/part, change/part and find.
TEST_F(Series, RandomEditsMatchABlockModel) {
  std::mt19937 rng(777);
  auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };
  auto to_block = [](const std::vector<int>& v) {
    std::string t;
    for (int x : v) t += std::to_string(x) + " ";
    return B(t);
  };
  auto show_model = [](const std::vector<int>& v) {
    std::string t = "[";
    for (size_t k = 0; k < v.size(); k++) t += (k ? " " : "") + std::to_string(v[k]);
    return t + "]";
  };
  for (int round = 0; round < 200; round++) {
    std::vector<int> model;
    for (int k = pick(8); k > 0; k--) model.push_back(pick(4));
    Cell b = to_block(model);
    for (int step = 0; step < 20; step++) {
      int at = pick((int)model.size() + 1);
      Cell pos = at_index(b, (uint32_t)at);
      std::vector<int> val;
      for (int k = pick(3); k > 0; k--) val.push_back(pick(4));
      int op = pick(4);
      if (op == 0) {
        run(A_INSERT, pos, {{1, to_block(val)}});
        model.insert(model.begin() + at, val.begin(), val.end());
      } else if (op == 1) {
        int n = pick(4);
        run(A_REMOVE, pos, {on(REMOVE_PART), {REMOVE_RANGE, I(n)}});
        // Remove counts here are 0 to 3, and the model clips them at the end.
        model.erase(model.begin() + at, model.begin() + std::min((int)model.size(), at + n));
      } else if (op == 2) {
        int n = pick(3);
        run(A_CHANGE, pos, {{1, to_block(val)}, on(INS_PART), {INS_RANGE, I(n)}});
        int e = std::min((int)model.size(), at + n);
        model.erase(model.begin() + at, model.begin() + e);
        model.insert(model.begin() + at, val.begin(), val.end());
      } else {
        bool last = pick(2);
        Slots slots = {{1, to_block(val)}};
        if (last) slots.push_back(on(FIND_LAST));
        Cell r = run(A_FIND, pos, slots);
        int want = -1;
        // An empty pattern, or one longer than what remains from at, finds nothing.
        if (!val.empty() && val.size() <= model.size() - (size_t)at) {
          for (int p = at; p + (int)val.size() <= (int)model.size(); p++) {
            if (std::equal(val.begin(), val.end(), model.begin() + p)) { want = p; if (!last) break; }
          }
        }
        if (want < 0) {
          ASSERT_EQ(r.type, T_NONE);
        } else {
          ASSERT_EQ(idx(r), want);
        }
      }
      ASSERT_EQ(M(at_index(b, 0)), show_model(model)) << "round " << round << " step " << step << " op " << op;
    }
  }
}

}  // namespace

namespace {

// Collection at every allocation (torture mode: freed series are poisoned)
// while the series code works: everything it makes in between must be
// held on the save stack or in a reachable cell.
struct Torture {
  int64_t max, ballast;
  int blocker;
  // Saves the ballast settings and the blocker, then zeroes all three for the scope; the
  // destructor puts them back even when an assertion leaves the block early.
  Torture() : max(gc.ballast_max), ballast(gc.ballast), blocker(gc_blocker) {
    gc.ballast_max = 0;
    gc.ballast = 0;
    gc_blocker = 0;
  }
  ~Torture() {
    gc_blocker = blocker;
    gc.ballast_max = max;
    gc.ballast = ballast;
  }
};

// Appends to a block pinned on first use; nothing is ever removed from it, so kept values stay
// reachable for the rest of the run.
Cell kept(Cell v) {
  static SerH keep = 0;
  if (!keep) keep = VAL_SERIES(pin_block_in_root(make_block(nullptr, 8)));
  *append_value(keep) = v;
  return v;
}

TEST_F(Series, WorkSurvivesCollectionAtEveryAllocation) {
  // All inputs and the comparator are kept before Torture starts, so none of them depends on the
  // fixture's blocker; the comparator collects on each call and counts the calls.
  Cell str = kept(S("abc"));
  Cell blk = kept(B("5 3 1 4 2"));
  Cell val = kept(B("1 x \"s\""));
  Cell pat = kept(B("3 1"));
  Cell rec = kept(B("a 1 2 b 3 4"));
  Cell key = kept(WRD("b"));
  Cell text = kept(S("  a  \n    b  "));
  Cell setb = kept(B("a b a c"));
  Cell other = kept(B("c d"));
  int collections = 0;
  Cell collect = kept(test_function([&](const Cell& a, const Cell& b) {
    collect_garbage();
    collections++;
    return LOG(compare_cells(&a, &b, false) < 0);
  }));
  {
    Torture t;
    // Inserting [1 x "s"] into "abc" at 1 adds the values' text: a1xsbc.
    run(A_INSERT, at_index(str, 1), {{1, val}});
    run(A_SORT, blk, {on(SORT_COMPARE), {SORT_COMPARATOR, collect}});
    Cell sel = kept(run(A_SELECT, rec, {{1, key}, on(FIND_SKIP), {FIND_SIZE, I(3)}}));
    Cell cp = kept(run(A_COPY, at_index(blk, 1), {on(COPY_PART), {COPY_RANGE, I(2)}}));
    Cell f = kept(run(A_FIND, blk, {{1, pat}}));
    run(A_TRIM, text, {on(TRIM_AUTO)});
    // The union of [a b a c] and [c d] keeps each value once, in the order first seen: [a b c d].
    Cell u = kept(call_native(N_union_for_tests(), {{0, setb}, {1, other}}));
    Cell tb = kept(make_to(A_TO, T_STRING, val));
    collect_garbage();
    EXPECT_EQ(T(str), "a1xsbc");
    EXPECT_EQ(M(blk), "[1 2 3 4 5]");
    EXPECT_EQ(M(sel), "[3 4]");
    EXPECT_EQ(M(cp), "[2 3]");
    EXPECT_EQ(f.type, T_NONE);
    // /auto removes the first line's 2-space indent, so "    b" keeps 2 of its spaces.
    EXPECT_EQ(T(text), "a  \n  b  ");
    EXPECT_EQ(M(u), "[a b c d]");
    EXPECT_EQ(T(tb), "1xs");
  }
  // A count above zero shows the comparator ran, so collections took place during the sort.
  EXPECT_GT(collections, 0);
}

}  // namespace
