// The hash datatype's index kept in step with its values: random edit
// sequences checked against a linear search of the same values after every
// step, plus the table sizing and the key hash.
#include "series_support.h"
#include "types/series_frame.h"
#include "kernel/memory.h"
#include "types/hash.h"
#include "support/catch.h"

#include <algorithm>
#include <random>
#include <set>

using namespace series_frame;

namespace {

// The index's layout: a header {slots, shift, free link, first unused link},
// the slots {tag, ref}, then the links {next, value}.
struct Header { uint32_t cap, shift, free, high; };
struct Slot { uint32_t tag, ref; };
struct Link { uint32_t next, value; };
constexpr uint32_t NIL = 0xFFFFFFFFu, CHAIN = 0x80000000u, FIRST_SLOT = 2;

uint32_t slots_of(const Cell& h) { return ((const Header*)SER_DATA(h.w3))->cap; }

// Every value of the block is filed exactly once, under its own tag, in a
// slot its probe reaches from the tag's home; each tag has one slot; a list
// holds two values at least; every link is in use or free, none lost.
void expect_index_complete(const Cell& h) {
  ASSERT_EQ(h.type, T_HASH);
  const Header* hd = (const Header*)SER_DATA(h.w3);
  const Slot* s = (const Slot*)SER_DATA(h.w3) + FIRST_SLOT;
  const Link* l = (const Link*)SER_DATA(h.w3);
  const uint32_t n = hd->cap, first_link = FIRST_SLOT + n;
  ASSERT_TRUE(n >= 16 && (n & (n - 1)) == 0) << n << " slots";
  ASSERT_TRUE(hd->high >= first_link && hd->high <= SER_TAIL(h.w3));
  SerH blk = VAL_SERIES(&h);
  uint32_t tail = SER_TAIL(blk);
  EXPECT_LE(tail * 5ull, n * 4ull) << tail << " values in " << n << " slots";
  std::vector<int> seen(tail, 0);
  std::vector<int> link_used(hd->high, 0);
  std::set<uint32_t> tags;
  uint32_t in_lists = 0, empty = 0;
  for (uint32_t k = 0; k < n; k++) {
    if (s[k].ref == NIL) { empty++; continue; }
    EXPECT_TRUE(tags.insert(s[k].tag).second) << "tag " << s[k].tag << " in two slots";
    for (uint32_t j = hash_home(s[k].tag, n); j != k; j = (j + 1) & (n - 1))
      ASSERT_NE(s[j].ref, NIL) << "slot " << k << " lies past an empty slot " << j << " from its home";
    std::vector<uint32_t> values;
    if (s[k].ref & CHAIN) {
      for (uint32_t e = s[k].ref & ~CHAIN; e != NIL; e = l[e].next) {
        ASSERT_TRUE(e >= first_link && e < hd->high) << "list leaves the links";
        ASSERT_EQ(link_used[e]++, 0) << "link " << e << " in two lists";
        values.push_back(l[e].value);
        in_lists++;
      }
      EXPECT_GE(values.size(), 2u) << "a list of one value";
    } else {
      values.push_back(s[k].ref);
    }
    for (uint32_t v : values) {
      ASSERT_LT(v, tail);
      EXPECT_EQ(s[k].tag, hash_tag(BLK_AT(blk, v), n)) << "value " << v << " filed under a stale tag";
      seen[v]++;
    }
  }
  EXPECT_GT(empty, 0u) << "a full table";
  for (uint32_t i = 0; i < tail; i++) EXPECT_EQ(seen[i], 1) << "value " << i << " filed " << seen[i] << " times";
  uint32_t free_count = 0;
  for (uint32_t e = hd->free; e != NIL && free_count <= hd->high; e = l[e].next) {
    ASSERT_TRUE(e >= first_link && e < hd->high) << "free list leaves the links";
    ASSERT_EQ(link_used[e]++, 0) << "link " << e << " both free and in use";
    EXPECT_EQ(l[e].value, NIL) << "a free link names a value";
    free_count++;
  }
  EXPECT_EQ(in_lists + free_count, hd->high - first_link) << "links lost";
}

Cell make_hash(const std::string& text) {
  Cell b = B(text);
  block_to_hash(&b);
  return b;
}

// find (and select) on the hash and on a block of the same values agree.
void expect_finds_agree(const Cell& h, const std::vector<Cell>& keys) {
  Cell blk = h;
  blk.type = T_BLOCK;
  blk.w3 = 0;
  for (const Cell& k : keys) {
    for (int variant = 0; variant < 4; variant++) {
      Slots s;
      if (variant & 1) s.push_back(on(FIND_CASE));
      if (variant & 2) s.push_back(on(FIND_LAST));
      Slots sh = s, sb = s;
      sh.insert(sh.begin(), {1, k});
      sb.insert(sb.begin(), {1, k});
      Cell fh = run(A_FIND, at_index(h, 0), sh);
      Cell fb = run(A_FIND, at_index(blk, 0), sb);
      ASSERT_EQ(fh.type == T_NONE, fb.type == T_NONE) << M(k) << " variant " << variant << " in " << M(blk);
      if (fh.type != T_NONE) {
        ASSERT_EQ(VAL_INDEX(&fh), VAL_INDEX(&fb)) << M(k) << " variant " << variant;
      }
    }
    Cell sh = run(A_SELECT, at_index(h, 0), {{1, k}});
    Cell sb = run(A_SELECT, at_index(blk, 0), {{1, k}});
    ASSERT_EQ(M(sh), M(sb)) << "select " << M(k);
  }
}

// Random edits of a hash whose values are drawn from keys; the index and
// every find checked after each step (finds on every steps'th step).
void random_edits(const std::vector<Cell>& keys, uint32_t seed, int steps, int check_finds_every = 1) {
  std::mt19937 rng(seed);
  auto pick_key = [&] { return keys[rng() % keys.size()]; };
  Cell h = make_hash("");
  for (int step = 0; step < steps; step++) {
    uint32_t tail = VAL_TAIL(&h);
    uint32_t at = tail ? rng() % (tail + 1) : 0;
    int op = (int)(rng() % 100);
    try {
    if (op < 40) {
      // insert one value or a block of values, sometimes repeated
      Cell v = pick_key();
      Slots s = {{1, v}};
      if (rng() % 3 == 0) s[0].second = BLK({pick_key(), pick_key()});
      if (rng() % 4 == 0) { s.push_back(on(INS_DUP)); s.push_back({INS_COUNT, I((int)(rng() % 4))}); }
      run(A_INSERT, at_index(h, at), s);
    } else if (op < 60) {
      Slots s;
      if (rng() % 2) { s.push_back(on(REMOVE_PART)); s.push_back({REMOVE_RANGE, I((int)(rng() % 5) - 1)}); }
      run(A_REMOVE, at_index(h, at), s);
    } else if (op < 78) {
      Slots s = {{1, rng() % 2 ? pick_key() : BLK({pick_key(), pick_key(), pick_key()})}};
      if (rng() % 2) { s.push_back(on(INS_PART)); s.push_back({INS_RANGE, I((int)(rng() % 4))}); }
      run(A_CHANGE, at_index(h, at), s);
    } else if (op < 92) {
      if (tail) run(A_POKE, at_index(h, 0), {{1, I((int)(rng() % tail) + 1)}, {2, pick_key()}});
    } else if (op < 96) {
      Cell sel = pick_key();
      Cell f = run(A_FIND, at_index(h, 0), {{1, sel}});
      // (a number selects by position, not by key)
      if (sel.type != T_INTEGER && sel.type != T_DECIMAL && f.type != T_NONE && VAL_INDEX(&f) + 1 < VAL_TAIL(&h)) act(A_PATH, at_index(h, 0), sel, pick_key());
    } else if (op < 98) {
      run(A_SORT, at_index(h, 0));
    } else {
      run(A_CLEAR, at_index(h, tail ? rng() % tail : 0));
    }
    } catch (RaiseSignal&) {
      FAIL() << "op " << op << " at step " << step << " raised " << VAL_ERR_CODE(THROWN_CELL) << " on " << M(h);
    }
    ASSERT_NO_FATAL_FAILURE(expect_index_complete(h)) << "step " << step;
    if (step % check_finds_every == 0) {
      ASSERT_NO_FATAL_FAILURE(expect_finds_agree(h, keys)) << "step " << step;
    }
  }
}

TEST_F(Series, HashRandomEditsKeepIndexInStep) {
  std::vector<Cell> keys;
  for (int i = 0; i < 12; i++) keys.push_back(I(i));
  keys.push_back(D(3.0));
  for (const char* s : {"k1", "K1", "k2", "abc", "ABC", "Abc", "x"}) keys.push_back(S(s));
  for (const char* w : {"alpha", "beta", "Gamma"}) keys.push_back(WRD(w));
  keys.push_back(CH('a'));
  keys.push_back(CH('A'));
  random_edits(keys, 12345, 3000);
}

// Many distinct keys: the table grows through several sizes and values are
// taken out of the middle of clusters, edited at random all the while.
TEST_F(Series, HashRandomEditsOfManyKeys) {
  std::vector<Cell> keys;
  for (int i = 0; i < 150; i++) keys.push_back(I(i * 37));
  for (int i = 0; i < 150; i++) keys.push_back(S((i % 3 ? "k" : "K") + std::to_string(i)));
  keys.push_back(S("k7"));
  random_edits(keys, 777, 2500, 25);
}

TEST_F(Series, HashGrowthAndRebuild) {
  std::string text;
  for (int i = 0; i < 1000; i++) text += std::to_string(i) + " ";
  Cell h = make_hash(text);
  EXPECT_EQ(slots_of(h), 2048u);
  for (int i = 0; i < 1100; i++) run(A_INSERT, at_index(h, VAL_TAIL(&h)), {{1, I(5000 + i)}});
  EXPECT_EQ(VAL_TAIL(&h), 2100u);
  EXPECT_EQ(slots_of(h), 4096u);
  expect_index_complete(h);
  // Inserting at the head moves every filed index.
  for (int i = 0; i < 50; i++) run(A_INSERT, at_index(h, 0), {{1, I(-i)}});
  expect_index_complete(h);
  Cell f = run(A_FIND, h, {{1, I(999)}});
  EXPECT_EQ(VAL_INDEX(&f), 1049u);
  run(A_REMOVE, at_index(h, 0), {on(REMOVE_PART), {REMOVE_RANGE, I(60)}});
  expect_index_complete(h);
  f = run(A_FIND, h, {{1, I(999)}});
  EXPECT_EQ(VAL_INDEX(&f), 989u);
}

// A hash made with room for many values gets the slots it would have
// grown to at once (up to a bound), and files that many without a rebuild.
TEST_F(Series, HashMadeWithRoomHasItsSlots) {
  struct Case { int count; uint32_t room, slots; } cases[] = {
      {0, 0, 16},            {0, 400, 512},      {0, 5000, 8192},    {0, 400000, 524288},
      {0, 10000000, 524288}, {1000, 0, 2048},    {1000, 600, 2048},  {3000, 5000, 8192},
      {0, 419430, 524288},   {0, 419431, 524288}, {12, 0, 16},       {13, 0, 32},
  };
  for (const Case& c : cases) {
    std::string text;
    for (int i = 0; i < c.count; i++) text += std::to_string(i) + " ";
    Cell h = B(text);
    block_to_hash(&h, c.room);
    EXPECT_EQ(slots_of(h), c.slots) << c.count << " values, room " << c.room;
    expect_index_complete(h);
  }
  Cell h = B("");
  block_to_hash(&h, 5000);
  for (int i = 0; i < 4000; i++) run(A_INSERT, at_index(h, VAL_TAIL(&h)), {{1, S("k" + std::to_string(i))}});
  EXPECT_EQ(slots_of(h), 8192u);
  expect_index_complete(h);
  expect_finds_agree(h, {S("K3999"), S("k0"), S("k4000")});
}

TEST_F(Series, HashRepairsAnIndexThatLostAValue) {
  // A key changed in place is filed under its old tag; removing it
  // finds no entry where it now hashes, and the index is rebuilt.
  Cell h = make_hash("\"abc\" 1 \"xyz\" 2 \"abc\" 3");
  Cell key = *BLK_AT(VAL_SERIES(&h), 0);
  STR_HEAD(VAL_SERIES(&key))[2] = 'q';
  run(A_REMOVE, h);
  expect_index_complete(h);
  EXPECT_EQ(M(run(A_SELECT, h, {{1, S("xyz")}})), "2");
  Cell f = run(A_FIND, h, {{1, S("abc")}});
  EXPECT_EQ(VAL_INDEX(&f), 3u);
}

// Integers whose tags have the given home among n slots.
std::vector<int> ints_at_home(uint32_t home, uint32_t n, size_t count, int from = 1) {
  std::vector<int> out;
  for (int i = from; out.size() < count; i++) {
    Cell c = I(i);
    if (hash_home(hash_tag(&c, n), n) == home) out.push_back(i);
  }
  return out;
}

// A cluster that wraps from the table's last slots to its first: each of
// its values taken out in turn (from the middle, its start, its end, across
// the wrap), and every value after it still found.
TEST_F(Series, HashClusterWrappingTheEnd) {
  const uint32_t n = 16;
  std::vector<int> last = ints_at_home(n - 1, n, 3), first = ints_at_home(0, n, 2, 1000);
  std::vector<int> order = {last[0], first[0], last[1], first[1], last[2]};
  std::vector<Cell> keys;
  for (int k : order) keys.push_back(I(k));
  keys.push_back(I(0));
  struct Case { const char* what; std::vector<int> removed; } cases[] = {
      {"middle", {2}}, {"start", {0}}, {"end", {4}}, {"before the wrap", {1}}, {"across the wrap", {0, 1, 2}},
      {"all but the last", {0, 1, 2, 3}}, {"every one", {4, 3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    std::string text;
    for (int k : order) text += std::to_string(k) + " ";
    Cell h = make_hash(text);
    ASSERT_EQ(slots_of(h), n);
    // the slots n-1, 0, 1, 2, 3 are taken
    const Slot* s = (const Slot*)SER_DATA(h.w3) + FIRST_SLOT;
    for (uint32_t k : {n - 1, 0u, 1u, 2u, 3u}) ASSERT_NE(s[k].ref, NIL) << c.what << ": slot " << k;
    std::vector<int> gone = c.removed;
    std::sort(gone.rbegin(), gone.rend());
    for (int at : gone) run(A_REMOVE, at_index(h, (uint32_t)at));
    ASSERT_NO_FATAL_FAILURE(expect_index_complete(h)) << c.what;
    ASSERT_NO_FATAL_FAILURE(expect_finds_agree(h, keys)) << c.what;
  }
}

// Many keys come and go in a small hash: the slots they leave are free
// again, not marks a probe must pass, so the table stays small and every
// lookup ends.
TEST_F(Series, HashKeysComingAndGoingReuseTheirSlots) {
  Cell h = make_hash("");
  std::vector<Cell> keys;
  for (int i = 0; i < 4000; i++) {
    run(A_INSERT, at_index(h, VAL_TAIL(&h)), {{1, I(i * 7)}});
    run(A_INSERT, at_index(h, VAL_TAIL(&h)), {{1, S("v" + std::to_string(i))}});
    if (VAL_TAIL(&h) > 10) run(A_REMOVE, at_index(h, 0), {on(REMOVE_PART), {REMOVE_RANGE, I(2)}});
    if (i % 500 == 0) {
      ASSERT_NO_FATAL_FAILURE(expect_index_complete(h)) << i;
    }
  }
  EXPECT_EQ(slots_of(h), 16u);
  for (int i = 3990; i < 4000; i++) keys.push_back(I(i * 7)), keys.push_back(S("V" + std::to_string(i)));
  keys.push_back(I(7));
  keys.push_back(S("v1"));
  ASSERT_NO_FATAL_FAILURE(expect_index_complete(h));
  ASSERT_NO_FATAL_FAILURE(expect_finds_agree(h, keys));
}

// A value filed many times: the first at or after the start answers, with
// /last, /skip and /case, as values before it are removed one by one (its
// list shrinking back to a value in its slot) and filed again.
TEST_F(Series, HashDuplicatesAnswerTheFirst) {
  Cell h = make_hash("\"a\" 1 \"A\" 2 x \"a\" 3 \"a\" 4 \"b\" 5");
  std::vector<Cell> keys = {S("a"), S("A"), S("b"), I(3), WRD("x")};
  for (int step = 0; step < 6; step++) {
    ASSERT_NO_FATAL_FAILURE(expect_index_complete(h)) << step;
    ASSERT_NO_FATAL_FAILURE(expect_finds_agree(h, keys)) << step;
    Cell blk = h;
    blk.type = T_BLOCK;
    blk.w3 = 0;
    for (uint32_t from = 0; from <= VAL_TAIL(&h); from++)
      for (int skip = 1; skip <= 3; skip++) {
        Slots sk = {{1, S("a")}, on(FIND_SKIP), {FIND_SIZE, I(skip)}};
        Cell fh = run(A_FIND, at_index(h, from), sk), fb = run(A_FIND, at_index(blk, from), sk);
        ASSERT_EQ(M(fh) == "none", M(fb) == "none") << "step " << step << " from " << from << " skip " << skip;
        if (fh.type != T_NONE) {
          ASSERT_EQ(VAL_INDEX(&fh), VAL_INDEX(&fb)) << "step " << step << " from " << from;
        }
      }
    if (step < 3) {
      Cell f = run(A_FIND, h, {{1, S("a")}});
      run(A_REMOVE, f);
    } else {
      run(A_INSERT, at_index(h, 1), {{1, S("a")}});
    }
  }
}

// Growth at the boundary: four fifths of the slots filed keep the table, one
// value more rebuilds it twice as large or more, by the appends that file
// in place and by inserts alike.
TEST_F(Series, HashGrowsPastFourFifths) {
  for (bool at_tail : {true, false}) {
    Cell h = make_hash("");
    std::vector<Cell> keys;
    for (int i = 0; i < 820; i++) {
      uint32_t at = at_tail ? VAL_TAIL(&h) : (uint32_t)i / 2;
      run(A_INSERT, at_index(h, at), {{1, S("k" + std::to_string(i))}});
      uint32_t tail = VAL_TAIL(&h);
      if (tail == 12 || tail == 819) {
        EXPECT_EQ(slots_of(h), tail == 12 ? 16u : 1024u) << tail;
        ASSERT_NO_FATAL_FAILURE(expect_index_complete(h));
      }
      if (tail == 13 || tail == 820) {
        EXPECT_EQ(slots_of(h), tail == 13 ? 32u : 2048u) << tail;
        ASSERT_NO_FATAL_FAILURE(expect_index_complete(h));
      }
    }
    for (int i = 0; i < 820; i += 41) keys.push_back(S("K" + std::to_string(i)));
    keys.push_back(S("k819"));
    keys.push_back(S("k820"));
    ASSERT_NO_FATAL_FAILURE(expect_finds_agree(h, keys));
  }
}

// An edit that runs out of memory at any of its allocations leaves the
// hash as it was, or as the edit makes it, with every value filed: never a
// value the index has lost.
TEST_F(Series, HashEditsOutOfMemoryKeepIndexInStep) {
  if (!TOVRA_CHECKS) GTEST_SKIP() << "allocations fail on demand in checked builds only";
  auto numbers = [](int from, int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += std::to_string(from + i) + " ";
    return text;
  };
  // The values are made before any allocation is made to fail.
  struct Edit { const char* what; int action; uint32_t at; Cell value; };
  Edit edits[] = {
      // past four fifths of the slots: a rebuild with more
      {"append many", A_INSERT, 1500, B(numbers(5000, 700))},
      // every filed index moves, no rebuild
      {"insert at head", A_INSERT, 0, B(numbers(9000, 100))},
      // values filed again: lists of links
      {"insert duplicates", A_INSERT, 700, B(numbers(0, 120))},
      {"change more", A_CHANGE, 10, B(numbers(7000, 300))},
      {"sort", A_SORT, 0, B("")},
  };
  for (Edit& e : edits) {
    auto edit = [&](Cell& h) {
      if (e.action == A_SORT) run(A_SORT, at_index(h, e.at));
      else run(e.action, at_index(h, e.at), {{1, e.value}});
    };
    for (uint64_t k = 1; k <= 8; k++) {
      Cell h = make_hash(numbers(0, 1500));
      Cell done = make_hash(numbers(0, 1500));
      edit(done);
      std::string before = M(h), after = M(done);
      fail_allocation_after(k);
      bool failed = raises([&] { edit(h); });
      fail_allocation_after(0);
      ASSERT_NO_FATAL_FAILURE(expect_index_complete(h)) << e.what << ", allocation " << k;
      std::string now = M(h);
      EXPECT_TRUE(now == (failed ? before : after)) << e.what << ", allocation " << k
                                                    << (failed ? ": changed although it failed" : ": not done");
    }
  }
}

TEST(HashKey, SizesAndCaseFolding) {
  struct { uint64_t count; uint32_t n; } sizes[] = {
      {0, 16},     {12, 16},     {13, 32},       {819, 1024},         {820, 2048},
      {2100, 4096}, {70000, 131072}, {419430, 524288}, {419431, 1048576}};
  for (auto& c : sizes) EXPECT_EQ(hash_index_size(c.count), c.n) << c.count;
  const uint8_t a[] = "Hello, World: twelve+ bytes", b[] = "HELLO, world: TWELVE+ BYTES";
  EXPECT_EQ(hash_bytes_nocase(a, sizeof a - 1), hash_bytes_nocase(b, sizeof b - 1));
  EXPECT_NE(hash_bytes_nocase(a, 5), hash_bytes_nocase(a, 6));
  // lookup2 over no bytes from the initial value 0x9e3779b9
  EXPECT_EQ(hash_bytes_nocase(a, 0), hash_bytes_nocase(b, 0));
}

// The index's text hash folds case at every length (whole words, the
// overlapping tail word, the short forms) and in the upper half by the case
// table; texts differing beyond case mostly land apart.
TEST(HashKey, TextKeyFoldsCaseAtEveryLength) {
  const uint8_t lo[] = "abcdefghijklmnopqrstuvwxyz\x9a\x9d\x9e\xff\xe0\xfe" "0123456789";
  const uint8_t up[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8a\x8d\x8e\x9f\xc0\xde" "0123456789";
  uint32_t n = sizeof lo - 1;
  for (uint32_t start = 0; start < n; start++)
    for (uint32_t len = 0; start + len <= n; len++)
      EXPECT_EQ(hash_text_key(lo + start, len), hash_text_key(up + start, len)) << start << " " << len;
  const uint8_t times[] = "\xd7", divide[] = "\xf7";
  EXPECT_EQ(upper_case_table[times[0]], times[0]);
  std::set<uint32_t> seen;
  char key[16];
  for (int i = 0; i < 4096; i++) {
    int k = snprintf(key, sizeof key, "k%d", i);
    seen.insert(hash_text_key((const uint8_t*)key, (uint32_t)k) & 4095);
  }
  EXPECT_GT(seen.size(), 2400u) << "keys of one pattern crowd into few buckets";
  EXPECT_NE(hash_text_key(times, 1), hash_text_key(divide, 1));
}

}  // namespace
