// The seeded generator against sequences computed independently with
// python3 (the two-step LCG in plain integer arithmetic, hashlib.sha1 for the
// secure variant), and the OS source for secrets.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "kernel/random.h"

namespace {

struct SeedCase {
  uint32_t seed;
  std::array<uint32_t, 5> plain, secure;
  uint32_t state_after_five;
};

// python3: x1=(s*1103515245+12345)%2**32; x2=(x1*1103515245+12345)%2**32;
// r=(x1&0xffff0000)|(x2>>16); secure: sha1(pack('<I',r)*5)[:4] as '<I'.
const SeedCase kSeedCases[] = {
    {1,
     {0x41c6967e, 0x2781c46b, 0xf94b95fb, 0xd9e29cfb, 0xbf540ff6},
     {0xa4534672, 0xb3bcd2ae, 0x7309c53a, 0xc9e1cd53, 0x6300ed32},
     0x0ff6d5df},
    {42,
     {0xca89c289, 0xbba5e375, 0xb6208445, 0xb56de784, 0x4e615b81},
     {0xeb30eb16, 0x90c983fe, 0x66416e07, 0x7d228da6, 0x7c36196c},
     0x5b81f9d0},
    {0xdeadbeef,
     {0x1c019f39, 0x6ac67d41, 0x74137765, 0x2974f028, 0xa2c31b15},
     {0x15921b2c, 0x0d9440ae, 0x8c6a65d6, 0x717b6184, 0x26da1acb},
     0x1b15673d},
};

TEST(Random, SeededSequencesInBothModes) {
  for (const SeedCase& c : kSeedCases) {
    set_random_seed(c.seed);
    for (uint32_t want : c.plain) EXPECT_EQ(next_random(false), want) << "seed " << c.seed;
    EXPECT_EQ(random_state, c.state_after_five);
    set_random_seed(c.seed);
    for (uint32_t want : c.secure) EXPECT_EQ(next_random(true), want) << "seed " << c.seed;
    // The secure variant advances the state exactly as the plain one.
    EXPECT_EQ(random_state, c.state_after_five);
  }
}

TEST(Random, SeedAnswersPreviousStateAndFalseRestoresStart) {
  set_random_seed(7);
  EXPECT_EQ(set_random_seed(9), 7u);
  set_random_seed_logic(false);
  EXPECT_EQ(random_state, RANDOM_INITIAL_STATE);
  std::vector<uint32_t> a, b;
  for (int i = 0; i < 4; i++) a.push_back(next_random(false));
  set_random_seed_logic(false);
  for (int i = 0; i < 4; i++) b.push_back(next_random(false));
  EXPECT_EQ(a, b);
}

TEST(Random, IntRangeRule) {
  // Seed 42 gives the plain numbers above; (r mod 10)+1 and -(r mod 7)-1.
  const int32_t up10[] = {6, 2, 6, 9, 6};
  const int32_t down7[] = {-4, -3, -4, -7, -3};
  set_random_seed(42);
  for (int32_t w : up10) EXPECT_EQ(random_int_range(10, false), w);
  set_random_seed(42);
  for (int32_t w : down7) EXPECT_EQ(random_int_range(-7, false), w);

  set_random_seed(123);
  for (int i = 0; i < 50; i++) {
    EXPECT_EQ(random_int_range(1, i & 1), 1);
    EXPECT_EQ(random_int_range(-1, i & 1), -1);
    uint32_t before = random_state;
    EXPECT_EQ(random_int_range(0, i & 1), 0);
    EXPECT_EQ(random_state, before) << "0 draws no number";
    int32_t m = random_int_range(INT32_MIN, false);
    EXPECT_LE(m, -1);
    int32_t p = random_int_range(INT32_MAX, true);
    EXPECT_GE(p, 1);
  }
}

TEST(Random, SecureBytesComeFromTheOsNotTheSeededState) {
  set_random_seed(5);
  uint8_t a[64], b[64];
  ASSERT_TRUE(secure_random_bytes(a, sizeof a));
  EXPECT_EQ(random_state, 5u) << "secure bytes must not step the seeded generator";
  set_random_seed(5);
  ASSERT_TRUE(secure_random_bytes(b, sizeof b));
  EXPECT_NE(memcmp(a, b, sizeof a), 0) << "the same seed must not give the same secret";
  ASSERT_TRUE(secure_random_bytes(a, 0));
  std::vector<uint8_t> big(1 << 20);   // more than one getrandom call may return
  ASSERT_TRUE(secure_random_bytes(big.data(), big.size()));
  int zeros = 0;
  for (uint8_t x : big) zeros += x == 0;
  EXPECT_LT(zeros, 8192) << "a filled buffer is not left mostly zero";
}

}  // namespace
