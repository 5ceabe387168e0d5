// Libraries opened at first use: every routine resolved, or nothing kept.
#include <gtest/gtest.h>

#include <zlib.h>

#include "platform/lazylib.h"

namespace {

TEST(LazyLibrary, ResolvesEveryRoutineInOrder) {
  const char* names[] = {"zlibVersion", "crc32"};
  void* slots[2] = {};
  // Names and slots run in parallel: slot i receives the address of names[i], and the count covers
  // both arrays.
  ASSERT_TRUE(open_lazy_library("libz.so.1", names, slots, 2));
  auto version = reinterpret_cast<decltype(&zlibVersion)>(slots[0]);
  auto crc = reinterpret_cast<decltype(&crc32)>(slots[1]);
  EXPECT_STREQ(version(), zlibVersion());
  // Calling through the slot and matching the known CRC-32 of "abc" from a zero start shows the
  // slot holds the real crc32.
  EXPECT_EQ(crc(0, reinterpret_cast<const Bytef*>("abc"), 3), 0x352441C2u);
}

TEST(LazyLibrary, MissingRoutineLeavesNothing) {
  const char* names[] = {"zlibVersion", "no_such_routine_here"};
  void* slots[2] = {};
  // The first name resolves and the second does not, yet both slots must end null: a partial set
  // is never kept.
  EXPECT_FALSE(open_lazy_library("libz.so.1", names, slots, 2));
  EXPECT_EQ(slots[0], nullptr);
  EXPECT_EQ(slots[1], nullptr);
}

TEST(LazyLibrary, MissingLibrary) {
  const char* names[] = {"anything"};
  void* slots[1] = {};
  // A library that cannot be opened also reports false and leaves its slot null.
  EXPECT_FALSE(open_lazy_library("libtovra-no-such-library.so.9", names, slots, 1));
  EXPECT_EQ(slots[0], nullptr);
}

}  // namespace
