// Pages made present ahead of their first write: the content stays what it
// was, a range with a hole in it is only partly done, and the heap's
// look-ahead leaves memory outside the heap alone.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/prefault.h"

namespace {

constexpr size_t PAGE = 4096;

// Which of n pages at p are present.
std::vector<bool> present(void* p, size_t n) {
  std::vector<unsigned char> v(n);
  EXPECT_EQ(mincore(p, n * PAGE, v.data()), 0);
  std::vector<bool> out(n);
  for (size_t i = 0; i < n; i++) out[i] = v[i] & 1;
  return out;
}

bool kernel_populates() {
  void* probe = mmap(nullptr, PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  bool ok = madvise(probe, PAGE, 23 /* MADV_POPULATE_WRITE */) == 0;
  munmap(probe, PAGE);
  return ok;
}

TEST(Prefault, KeepsContentAndMakesPagesPresent) {
  const size_t n = 6;
  uint8_t* p = (uint8_t*)mmap(nullptr, n * PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  memset(p + PAGE + 100, 0xAB, 50);   // page 1 written, the rest untouched
  // From the middle of page 1 to the middle of page 4: pages 1 to 4.
  prefault_pages(p + PAGE + 100, 3 * PAGE);
  for (size_t i = 0; i < 50; i++) ASSERT_EQ(p[PAGE + 100 + i], 0xAB);
  for (size_t i = 2 * PAGE; i < n * PAGE; i++) ASSERT_EQ(p[i], 0) << i;
  if (!kernel_populates()) GTEST_SKIP() << "no MADV_POPULATE_WRITE here";
  munmap(p, n * PAGE);
  p = (uint8_t*)mmap(nullptr, n * PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  prefault_pages(p + PAGE + 100, 3 * PAGE);
  std::vector<bool> want{false, true, true, true, true, false};
  EXPECT_EQ(present(p, n), want);
  prefault_pages(p, 0);   // nothing asked, nothing done
  EXPECT_EQ(present(p, n), want);
  munmap(p, n * PAGE);
}

TEST(Prefault, HoleInTheRangeIsHarmless) {
  uint8_t* p = (uint8_t*)mmap(nullptr, 3 * PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  p[10] = 7;
  ASSERT_EQ(munmap(p + PAGE, PAGE), 0);
  prefault_pages(p, 3 * PAGE);
  EXPECT_EQ(p[10], 7);
  EXPECT_EQ(p[2 * PAGE], 0);
  munmap(p, PAGE);
  munmap(p + 2 * PAGE, PAGE);
}

TEST(Prefault, HeapLookAheadLeavesOtherMappingsAlone) {
  const size_t n = 32;
  uint8_t* p = (uint8_t*)mmap(nullptr, n * PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  // An allocation's end inside a mapping of its own (as the C library
  // gives large blocks) is no place in the heap.
  prefault_heap_ahead((uintptr_t)p + PAGE);
  prefault_heap_ahead((uintptr_t)p);
  EXPECT_EQ(present(p, n), std::vector<bool>(n, false));
  munmap(p, n * PAGE);
}

}  // namespace
