// The hash datatype's index kept in step with its values: random edit
// sequences checked against a linear search of the same values after every
// step, plus the bucket sizing and the key hash.
#include "series_support.h"
#include "types/series_frame.h"
#include "kernel/memory.h"
#include "types/hash.h"
#include "support/catch.h"

#include <random>
#include <set>

using namespace series_frame;

namespace {

struct Entry { uint32_t next, value, tag; };

// Every value of the block is filed exactly once, under its own bucket.
void expect_index_complete(const Cell& h) {
  ASSERT_EQ(h.type, T_HASH);
  const Entry* e = (const Entry*)SER_DATA(h.w3);
  uint32_t n = e[0].value, used = e[0].next;
  SerH blk = VAL_SERIES(&h);
  uint32_t tail = SER_TAIL(blk);
  std::vector<int> seen(tail, 0);
  for (uint32_t b = 1; b <= n; b++) {
    if (e[b].value == 0xFFFFFFFFu) {
      EXPECT_EQ(e[b].next, 0xFFFFFFFFu) << "empty bucket with a chain";
      continue;
    }
    for (uint32_t k = b; k != 0xFFFFFFFFu; k = e[k].next) {
      ASSERT_TRUE(k == b || (k > n && k < used)) << "chain leaves the used entries";
      uint32_t v = e[k].value;
      ASSERT_LT(v, tail);
      EXPECT_EQ(hash_value(BLK_AT(blk, v), n), b) << "value filed under the wrong bucket";
      EXPECT_EQ(e[k].tag, hash_tag(BLK_AT(blk, v), n)) << "value " << v << " filed under a stale tag";
      seen[v]++;
    }
  }
  for (uint32_t i = 0; i < tail; i++) EXPECT_EQ(seen[i], 1) << "value " << i << " filed " << seen[i] << " times";
  EXPECT_EQ(used - 1 - n + [&] { uint32_t c = 0; for (uint32_t b = 1; b <= n; b++) c += e[b].value != 0xFFFFFFFFu; return c; }(), tail)
      << "overflow entries in use do not match the values";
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

TEST_F(Series, HashRandomEditsKeepIndexInStep) {
  std::vector<Cell> keys;
  for (int i = 0; i < 12; i++) keys.push_back(I(i));
  keys.push_back(D(3.0));
  for (const char* s : {"k1", "K1", "k2", "abc", "ABC", "Abc", "x"}) keys.push_back(S(s));
  for (const char* w : {"alpha", "beta", "Gamma"}) keys.push_back(WRD(w));
  keys.push_back(CH('a'));
  keys.push_back(CH('A'));

  std::mt19937 rng(12345);
  auto pick_key = [&] { return keys[rng() % keys.size()]; };
  Cell h = make_hash("");
  for (int step = 0; step < 3000; step++) {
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
    ASSERT_NO_FATAL_FAILURE(expect_finds_agree(h, keys)) << "step " << step;
  }
}

TEST_F(Series, HashGrowthAndRebuild) {
  std::string text;
  for (int i = 0; i < 1000; i++) text += std::to_string(i) + " ";
  Cell h = make_hash(text);
  EXPECT_EQ(((const Entry*)SER_DATA(h.w3))[0].value, 1024u);
  for (int i = 0; i < 1100; i++) run(A_INSERT, at_index(h, VAL_TAIL(&h)), {{1, I(5000 + i)}});
  EXPECT_EQ(VAL_TAIL(&h), 2100u);
  EXPECT_EQ(((const Entry*)SER_DATA(h.w3))[0].value, 4096u);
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

// A hash made with room for many values gets the buckets it would have
// grown to at once (up to a bound), and files that many without a rebuild.
TEST_F(Series, HashMadeWithRoomHasItsBuckets) {
  struct Case { int count; uint32_t room, buckets; } cases[] = {
      {0, 0, 256},        {0, 400, 256},           {0, 5000, 4096},  {0, 400000, 262144},
      {0, 10000000, 262144}, {1000, 0, 1024},      {1000, 600, 1024}, {3000, 5000, 4096},
  };
  for (const Case& c : cases) {
    std::string text;
    for (int i = 0; i < c.count; i++) text += std::to_string(i) + " ";
    Cell h = B(text);
    block_to_hash(&h, c.room);
    EXPECT_EQ(((const Entry*)SER_DATA(h.w3))[0].value, c.buckets) << c.count << " values, room " << c.room;
    expect_index_complete(h);
  }
  Cell h = B("");
  block_to_hash(&h, 5000);
  for (int i = 0; i < 4000; i++) run(A_INSERT, at_index(h, VAL_TAIL(&h)), {{1, S("k" + std::to_string(i))}});
  EXPECT_EQ(((const Entry*)SER_DATA(h.w3))[0].value, 4096u);
  expect_index_complete(h);
  expect_finds_agree(h, {S("K3999"), S("k0"), S("k4000")});
}

TEST_F(Series, HashRepairsAChainThatLostItsEntry) {
  // A key changed in place is filed under its old bucket; removing it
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
      // past twice the buckets: a rebuild with four times as many
      {"append many", A_INSERT, 1500, B(numbers(5000, 700))},
      // every filed index moves, new values take overflow entries
      {"insert at head", A_INSERT, 0, B(numbers(9000, 300))},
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
      {0, 256}, {256, 256}, {257, 1024}, {1024, 1024}, {1025, 4096}, {2100, 4096}, {70000, 262144}};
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
