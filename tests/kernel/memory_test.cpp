// Series memory: pools, growth, copies, root cells, size limits, and a
// differential test of series edits against a std::vector model.
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kernel/gc.h"
#include "data_support.h"
#include "kernel/memory.h"
#include "kernel/stats.h"

// Declared here so the stats native can be called directly with a hand-built argument frame.
Cell* N_stats(Cell* args, Pos* pos);

namespace {

class Memory : public KernelData {};

TEST_F(Memory, PoolRowAtTheBoundaries) {
  // Pool rows step by 16 bytes up to 256 bytes (1 to 16 bytes is row 0, 241 to 256 row 15), then
  // one row per power of two up to 4096 (row 19); larger sizes and zero follow the cases listed.
  struct Case { size_t bytes; int row; };
  const Case cases[] = {
      {0, 0},    {1, 0},     {16, 0},    {17, 1},    {32, 1},    {255, 15},  {256, 15},
      {257, 16}, {512, 16},  {513, 17},  {1024, 17}, {1025, 18}, {2048, 18}, {2049, 19},
      {4096, 19}, {4097, POOL_DIRECT}, {1 << 20, POOL_DIRECT}};
  for (const Case& c : cases) EXPECT_EQ(pool_for_size(c.bytes), c.row) << c.bytes << " bytes";
}

TEST_F(Memory, AllocatedSizeFollowsTheRow) {
  SaveMark mark;
  struct Case { uint32_t units; bool pow2; uint32_t allocated; };
  // Pool sizes are kept as they are; above 4096 without pow2, 4097 through 6144 get 6144 and 6145
  // gets 8192, while pow2 takes the next power of two (9000 gives 16384). Zero units still gets a
  // 16-byte area.
  const Case cases[] = {{16, false, 16},     {17, false, 32},      {256, false, 256},
                        {257, false, 512},   {4096, false, 4096},  {4097, false, 6144},
                        {4097, true, 8192},  {6144, false, 6144},  {6145, false, 8192},
                        {9000, true, 16384}, {0, false, 16}};
  for (const Case& c : cases) {
    SerH s = make_series(c.units, 1, c.pow2);
    save_series(s);
    // Every new series is empty with width 1, whatever its allocation.
    EXPECT_EQ(SER(s)->allocated, c.allocated) << c.units << (c.pow2 ? " pow2" : "");
    EXPECT_EQ(SER_TAIL(s), 0u);
    EXPECT_EQ(SER_WIDTH(s), 1);
  }
}

// Short strings take their area on a path of their own: it must pick the
// pool the general rule picks for the text and its terminator.
TEST_F(Memory, StringAreaHoldsTheTerminator) {
  SaveMark mark;
  struct Case { uint32_t length; uint32_t allocated; };
  // The length plus one terminator byte picks the area, in 16-byte steps up to 256: 15 fits in 16,
  // 16 needs 17 and gets 32, 32 gets 48, 255 gets 256 and 256 moves on to 512.
  const Case cases[] = {{0, 16},   {1, 16},    {15, 16},   {16, 32},   {31, 32},  {32, 48},
                        {239, 240}, {240, 256}, {254, 256}, {255, 256}, {256, 512}, {511, 512}};
  std::string text(600, 'x');
  // The copying path and the empty path must give the same area, and both must leave a zero byte
  // at the tail.
  for (bool copied : {true, false}) {
    for (const Case& c : cases) {
      SerH s = make_string(copied ? text.data() : nullptr, c.length);
      save_series(s);
      EXPECT_EQ(SER(s)->allocated, c.allocated) << c.length << (copied ? " copied" : " empty");
      EXPECT_EQ(SER_TAIL(s), copied ? c.length : 0u);
      EXPECT_EQ(SER_DATA(s)[SER_TAIL(s)], 0);
    }
  }
}

TEST_F(Memory, GrowthInPlaceIsStrictAndMovingKeepsTheNode) {
  SaveMark mark;
  // 32 bytes of room for width 1: in place while width * (tail + count + 1) < 32.
  SerH s = make_string(nullptr, 20);
  save_series(s);
  ASSERT_EQ(SER(s)->allocated, 32u);
  append_bytes(s, "abcdefghijklmnopqrstuvwxyz0123", 30);   // 31 < 32: in place
  uint8_t* before = SER_DATA(s);
  EXPECT_EQ(SER_TAIL(s), 30u);
  // gc.expansions counts moves of the data; the one-byte append must add exactly one.
  uint32_t expansions = gc.expansions;
  append_bytes(s, "!", 1);   // 32 is not below 32: moves
  EXPECT_NE(SER_DATA(s), before);
  EXPECT_EQ(gc.expansions, expansions + 1);
  EXPECT_EQ(SER_TAIL(s), 31u);
  EXPECT_STREQ((const char*)SER_DATA(s), "abcdefghijklmnopqrstuvwxyz0123!");
  EXPECT_GE(SER(s)->allocated, 33u);
}

TEST_F(Memory, GapsInBlocksAreZeroFilled) {
  SaveMark mark;
  SerH b = make_block(nullptr, 2);
  save_series(b);
  for (int i = 0; i < 2; i++) set_integer(append_value(b), 7);
  // Opens 40 cells at index 1 of a block allocated for 2, so the area moves; the second 7 lands at
  // index 41 and every opened cell must be an all-zero end cell.
  expand_series(b, 1, 40);   // no room: moves
  for (uint32_t i = 1; i < 41; i++) {
    const Cell* c = BLK_AT(b, i);
    EXPECT_EQ(c->type, T_END);
    EXPECT_EQ(c->w1 | c->w2 | c->w3, 0u);
  }
  EXPECT_EQ(VAL_INT(BLK_AT(b, 41)), 7);
  SerH big = make_block(nullptr, 100);
  save_series(big);
  set_integer(append_value(big), 1);
  // 20 cells of 16 bytes past the tail are filled with 0xAB, so the in-place expand below cannot
  // pass unless it zeroes the gap it opens.
  memset(BLK_AT(big, 1), 0xAB, 16 * 20);   // leftovers past the tail
  expand_series(big, 0, 3);                // in place
  for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(BLK_AT(big, i)->type, T_END);
  EXPECT_EQ(VAL_INT(BLK_AT(big, 3)), 1);
}

TEST_F(Memory, SizeLimitsRaiseInsteadOfWrapping) {
  SaveMark mark;
  SerH s = make_string_c("abc");
  save_series(s);
  SerH b = make_block(nullptr, 1);
  save_series(b);
  struct Case { const char* what; int code; std::function<void()> f; };
  // Each case must raise the listed code and leave s as it was. For example 0x40000000 units of
  // width 16 is 2^34 bytes, which wraps a 32-bit product to 0, and must still raise no-memory.
  const Case cases[] = {
      {"count bit 31", ERR_PAST_END, [&] { expand_series(s, 0, 0x80000000u); }},
      {"count bit 29", ERR_PAST_END, [&] { expand_series(s, 0, 0x20000000u); }},
      {"cells past 2 GiB", ERR_NO_MEMORY, [&] { expand_series(b, 0, 0x10000000u); }},
      {"make past 2 GiB", ERR_NO_MEMORY, [&] { make_series(0x10000001u, 16); }},
      {"units times width wraps 32 bits", ERR_NO_MEMORY, [&] { make_series(0x40000000u, 16); }},
      {"string of 4 GiB", ERR_NO_MEMORY, [&] { make_string(nullptr, 0xFFFFFFFFu); }},
      {"bytes past 4 GiB", ERR_NO_MEMORY, [&] { append_bytes(s, "x", (size_t)1 << 33); }},
  };
  for (const Case& c : cases) {
    // The string is checked after every case, so a failing expand or append must not have written
    // into it.
    EXPECT_EQ(raised_code(c.f), c.code) << c.what;
    EXPECT_STREQ((const char*)SER_DATA(s), "abc") << c.what;
    EXPECT_EQ(SER_TAIL(s), 3u) << c.what;
  }
  expand_series(s, 0, 0);   // count 0 does nothing
  EXPECT_EQ(SER_TAIL(s), 3u);
}

// The direct row of the pool statistics: bytes and areas held.
std::pair<int64_t, int64_t> direct_row() {
  SaveMark mark;
  SerH pools = stats_pools_block();
  save_series(pools);
  const Cell* row = BLK_HEAD(BLK_AT(pools, POOL_DIRECT)->w1);
  return {VAL_INT(&row[1]), VAL_INT(&row[2])};
}

// Data areas of 2 MB and more have mappings of their own.  A string
// grown by uneven appends and inserts at its head from a pool unit to 9 MB
// (heap areas, then mappings regrown four times), a block of 3 MB, a copy
// and a cleared series keep their data; the collector gives them all back.
TEST_F(Memory, BigAreasKeepTheirDataThroughGrowthAndCollection) {
  // Collecting first keeps garbage left by earlier tests out of the baseline.
  collect_garbage();
  const auto before = direct_row();
  {
    SaveMark mark;
    SerH s = make_string(nullptr, 0);
    save_series(s);
    std::string model;
    for (uint32_t step = 0; model.size() < 9000000; step++) {
      // Piece sizes run from 70001 to 75000, and one uppercase letter at a shifting position makes
      // a misplaced or dropped byte show in the memcmp.
      std::string piece(70001 + step * 13 % 5000, (char)('a' + step % 26));
      piece[step % piece.size()] = (char)('A' + step % 26);
      // On every seventh step three bytes are inserted at the head, so all data already held must
      // shift, including inside mapped areas.
      if (step % 7 == 3) {
        insert_series(s, 0, piece.data(), 3);
        model.insert(0, piece, 0, 3);
      } else {
        append_bytes(s, piece.data(), piece.size());
        model += piece;
      }
    }
    ASSERT_EQ(SER_TAIL(s), model.size());
    // 9000001 leaves room for the terminator checked below.
    EXPECT_GE(SER(s)->allocated, 9000001u);
    EXPECT_EQ(memcmp(SER_DATA(s), model.data(), model.size()), 0);
    EXPECT_EQ(SER_DATA(s)[model.size()], 0);

    SerH b = make_block(nullptr, 0);
    save_series(b);
    // 200000 cells of 16 bytes is 3.2 MB, the block of 3 MB in the comment above.
    for (int i = 0; i < 200000; i++) set_integer(append_value(b), i * 7);
    ASSERT_EQ(SER_TAIL(b), 200000u);
    int wrong = 0;
    for (uint32_t i = 0; i < 200000; i++) wrong += VAL_INT(BLK_AT(b, i)) != (int64_t)i * 7;
    EXPECT_EQ(wrong, 0);

    SerH c = copy_series(s);
    save_series(c);
    ASSERT_EQ(SER_TAIL(c), model.size());
    EXPECT_EQ(memcmp(SER_DATA(c), model.data(), model.size()), 0);
    clear_series(s);   // zeroes the whole area
    const uint8_t* d = SER_DATA(s);
    // After clear_series the first, middle and last data bytes and the last allocated byte must
    // all read zero.
    EXPECT_EQ(d[0] | d[model.size() / 2] | d[model.size() - 1] | d[SER(s)->allocated - 1], 0);
    set_series_tail(s, 0);
    append_bytes(s, "abc", 3);
    EXPECT_STREQ((const char*)SER_DATA(s), "abc");
    // The copy is untouched by clearing and reusing s, so copy_series gave it a separate area.
    EXPECT_EQ(memcmp(SER_DATA(c), model.data(), model.size()), 0);
    // The string, its copy and the block hold about 21 MB of direct areas together.
    EXPECT_GT(direct_row().first, before.first + 20000000);
  }
  // Once the mark's scope has ended, a collection must bring the direct row back to exactly its
  // baseline.
  collect_garbage();
  EXPECT_EQ(direct_row(), before);
}

// A big area refused (here by the checked builds' failing allocation) is
// the usual no-memory error, and a big area whose growth is refused keeps
// its data.
TEST_F(Memory, RefusedBigAreasRaiseNoMemory) {
  // Without the checked builds there is no way to force a refusal.
  if (!TOVRA_CHECKS) GTEST_SKIP() << "failing allocations are compiled out of this build";
  SaveMark mark;
  fail_allocation_after(1);
  // The 3000000-byte series is above the 2 MB threshold, so the refused allocation is a big area
  // and must turn into ERR_NO_MEMORY.
  EXPECT_EQ(raised_code([] { make_series(3000000, 1); }), ERR_NO_MEMORY);
  std::string text(1500000, 'q');
  // A 1.5 MB string; appending another 1.5 MB brings it to 3 MB, so the growth needs a big area,
  // which is refused here.
  SerH s = make_string(text.data(), (uint32_t)text.size());
  save_series(s);
  fail_allocation_after(1);
  EXPECT_EQ(raised_code([&] { append_bytes(s, text.data(), text.size()); }), ERR_NO_MEMORY);
  // Failing allocations are switched off again, which the later append relies on.
  fail_allocation_after(0);
  ASSERT_EQ(SER_TAIL(s), text.size());
  EXPECT_EQ(memcmp(SER_DATA(s), text.data(), text.size()), 0);
  append_bytes(s, text.data(), text.size());
  EXPECT_EQ(SER_TAIL(s), 2 * text.size());
  EXPECT_EQ(SER_DATA(s)[2 * text.size() - 1], 'q');
}

TEST_F(Memory, RemoveTruncatesPastTheTail) {
  SaveMark mark;
  SerH s = make_string_c("abcdef");
  save_series(s);
  remove_series(s, 1, 2);
  EXPECT_STREQ((const char*)SER_DATA(s), "adef");
  // The count stops at the tail: from index 2 only "ef" goes, leaving "ad".
  remove_series(s, 2, 100);
  EXPECT_EQ(SER_TAIL(s), 2u);
  EXPECT_STREQ((const char*)SER_DATA(s), "ad");
  remove_series(s, 5, 1);   // past the tail: nothing
  remove_series(s, 0, 0);
  // An index past the tail, a zero count and a negative count all leave the string alone.
  remove_series(s, 0, -3);
  EXPECT_STREQ((const char*)SER_DATA(s), "ad");
}

TEST_F(Memory, InsertingASeriesIntoItself) {
  SaveMark mark;
  SerH s = make_string_c("abcd");
  save_series(s);
  insert_series(s, 2, SER_DATA(s), 4);   // moves the data while reading it
  EXPECT_STREQ((const char*)SER_DATA(s), "ababcdcd");
  // Each self-append doubles the length, so six give 8 * 64 bytes, and the last 8 must still be a
  // copy of the first.
  for (int i = 0; i < 6; i++) append_series(s, SER_DATA(s), SER_TAIL(s));
  EXPECT_EQ(SER_TAIL(s), 8u * 64);
  EXPECT_EQ(memcmp(SER_DATA(s) + 8 * 63, "ababcdcd", 8), 0);
}

TEST_F(Memory, FlatAndDeepCopies) {
  SaveMark mark;
  SerH inner = make_block(nullptr, 2);
  save_series(inner);
  set_integer(append_value(inner), 1);
  SerH str = make_string_c("text");
  save_series(str);
  SerH outer = make_block(nullptr, 3);
  save_series(outer);
  set_series(append_value(outer), T_BLOCK, inner, 1);
  set_series(append_value(outer), T_STRING, str, 2);
  set_integer(append_value(outer), 9);

  // Count 0 copies up to the tail. A flat copy shares the nested series (w1 stays inner) and ends
  // with an end cell.
  SerH flat = copy_block_part(outer, 0, 0, false);
  save_series(flat);
  EXPECT_EQ(SER_TAIL(flat), 3u);
  EXPECT_EQ(BLK_AT(flat, 0)->w1, inner);
  EXPECT_EQ(BLK_AT(flat, 3)->type, T_END);

  // A deep copy makes new series for the nested block and string, but each cell keeps its index in
  // w2.
  SerH deep = copy_block_part(outer, 0, 0, true);
  save_series(deep);
  const Cell* b = BLK_AT(deep, 0);
  const Cell* t = BLK_AT(deep, 1);
  EXPECT_NE(b->w1, inner);
  EXPECT_EQ(b->w2, 1u);   // index kept
  EXPECT_EQ(VAL_INT(BLK_AT(b->w1, 0)), 1);
  EXPECT_NE(t->w1, str);
  EXPECT_EQ(t->w2, 2u);
  EXPECT_STREQ((const char*)SER_DATA(t->w1), "text");
  EXPECT_EQ(VAL_INT(BLK_AT(deep, 2)), 9);
  // Changing the copy leaves the source alone.
  SER_DATA(t->w1)[0] = 'T';
  EXPECT_STREQ((const char*)SER_DATA(str), "text");

  struct Part { uint32_t index, count, tail; };
  // Each part is index, count and expected tail: count 0 runs to the tail, 99 stops at the tail of
  // 3, and an index at or past the tail gives an empty copy.
  for (Part p : {Part{1, 1, 1}, Part{1, 0, 2}, Part{0, 99, 3}, Part{3, 0, 0}, Part{7, 2, 0}}) {
    SerH c = copy_block_part(outer, p.index, p.count, false);
    EXPECT_EQ(SER_TAIL(c), p.tail) << p.index << "," << p.count;
    EXPECT_EQ(BLK_AT(c, p.tail)->type, T_END);
  }

  SerH quad = make_quad_series(nullptr, 4);
  save_series(quad);
  uint32_t q[] = {1, 2, 3, 4};
  append_series(quad, q, 4);   // fills the area exactly: no room for a terminator
  SerH qc = copy_series(quad);
  EXPECT_EQ(SER_WIDTH(qc), 4);
  EXPECT_EQ(SER_TAIL(qc), 4u);
  EXPECT_EQ(memcmp(SER_DATA(qc), q, 16), 0);
}

TEST_F(Memory, CopyValueSeriesByKind) {
  SaveMark mark;
  SerH cells = make_block(nullptr, 1);
  save_series(cells);
  set_integer(append_value(cells), 5);
  SerH index = make_quad_series(nullptr, 2);
  save_series(index);
  SerH pixels = make_quad_series(nullptr, 2);
  save_series(pixels);
  uint32_t px[2] = {0x11223344, 0x55667788};
  append_series(pixels, px, 2);
  SerH info = make_string_c("info");
  save_series(info);
  struct Case { uint8_t type; SerH data, extra; bool is_block, extra_copied; };
  // Hash and list copy their extra series in w3 as well, paren has none, and image and bitset keep
  // the same extra; only the three block kinds answer true.
  const Case cases[] = {{T_HASH, cells, index, true, true},
                        {T_LIST, cells, index, true, true},
                        {T_PAREN, cells, 0, true, false},
                        {T_IMAGE, pixels, info, false, false},
                        {T_BITSET, info, 0, false, false}};
  for (const Case& c : cases) {
    Cell src, out;
    set_cell(&src, c.type, c.data, 1, c.extra);
    EXPECT_EQ(copy_value_series(&out, &src), c.is_block) << datatype_names[c.type];
    save_value(&out);
    EXPECT_EQ(out.type, c.type);
    EXPECT_EQ(out.w2, 1u) << "index kept";
    EXPECT_NE(out.w1, c.data);
    EXPECT_EQ(SER_TAIL(out.w1), SER_TAIL(c.data));
    EXPECT_EQ(SER_WIDTH(out.w1), SER_WIDTH(c.data));
    EXPECT_EQ(memcmp(SER_DATA(out.w1), SER_DATA(c.data), SER_TAIL(c.data) * SER_WIDTH(c.data)), 0);
    if (c.extra_copied) EXPECT_NE(out.w3, c.extra) << datatype_names[c.type];
    else EXPECT_EQ(out.w3, c.extra) << datatype_names[c.type];
  }
}

TEST_F(Memory, RootCellsInTheirOrder) {
  // The root cells sit at fixed places at the head of the root block, so each named cell must be
  // the address at its position.
  const Cell* root = BLK_HEAD(VAL_SERIES(ROOT_BLOCK));
  Cell* const order[] = {ROOT_BLOCK,    UNSET_CELL,   NONE_CELL,        TRUE_CELL,     FALSE_CELL,
                         RESULT_CELL,   RESULT2_CELL, LAST_RESULT_CELL, INTEGER_CELL,  CHAR_CELL,
                         STRING_CELL,   STATS_CELL,   CALL_FRAMES_CELL, LIBRARY_LIST_CELL,
                         SAVE_STACK_CELL, EVENT_QUEUE_CELL, MOLD_STACK_CELL};
  for (size_t i = 0; i < sizeof order / sizeof order[0]; i++) EXPECT_EQ(order[i], root + i) << i;
  EXPECT_EQ(ROOT_BLOCK->type, T_BLOCK);
  EXPECT_EQ(UNSET_CELL->type, T_UNSET);
  EXPECT_EQ(NONE_CELL->type, T_NONE);
  EXPECT_TRUE(TRUE_CELL->type == T_LOGIC && TRUE_CELL->w1 == 1);
  EXPECT_TRUE(FALSE_CELL->type == T_LOGIC && FALSE_CELL->w1 == 0);
  EXPECT_EQ(STRING_CELL->type, T_STRING);
  EXPECT_EQ(SER_TAIL(VAL_SERIES(STRING_CELL)), 0u);
  EXPECT_EQ(STATS_CELL->w1, VAL_SERIES(ROOT_BLOCK));
  for (Cell* c : {CALL_FRAMES_CELL, LIBRARY_LIST_CELL, EVENT_QUEUE_CELL, MOLD_STACK_CELL}) {
    EXPECT_EQ(c->type, T_BLOCK);
    // The four stacks start with room for at least 65 cells.
    EXPECT_GE(SER_ROOM(VAL_SERIES(c)), 65u);
  }
  // A new root cell is unset and followed by the end cell.
  Cell* extra = alloc_root_cell();
  EXPECT_EQ(extra->type, T_UNSET);
  EXPECT_EQ(extra[1].type, T_END);
}

TEST_F(Memory, StatsBlocks) {
  SaveMark mark;
  SerH pools = stats_pools_block();
  save_series(pools);
  // One row per pool; row 0 reports 16 and 256, and the series-node row 24 and 512.
  ASSERT_EQ(SER_TAIL(pools), (uint32_t)POOL_COUNT);
  const Cell* row0 = BLK_HEAD(BLK_AT(pools, 0)->w1);
  EXPECT_EQ(VAL_INT(&row0[0]), 16);
  EXPECT_EQ(VAL_INT(&row0[3]), 256);
  const Cell* nodes = BLK_HEAD(BLK_AT(pools, POOL_SERIES)->w1);
  EXPECT_EQ(VAL_INT(&nodes[0]), 24);   // series nodes are 24 bytes on 64-bit
  EXPECT_EQ(VAL_INT(&nodes[3]), 512);
  SerH series = stats_series_block();
  save_series(series);
  // The series statistics hold seven values, and the first must equal the sum of the next four.
  ASSERT_EQ(SER_TAIL(series), 7u);
  int total = VAL_INT(BLK_AT(series, 0));
  int parts = VAL_INT(BLK_AT(series, 1)) + VAL_INT(BLK_AT(series, 2)) + VAL_INT(BLK_AT(series, 3)) +
              VAL_INT(BLK_AT(series, 4));
  EXPECT_EQ(total, parts);
  SerH types = stats_types_block();
  save_series(types);
  // Two cells per type: the name at 2 * type and the count at 2 * type + 1, 108 in all, matching
  // the 2 * T_MAX length the native gives for /types.
  ASSERT_EQ(SER_TAIL(types), 108u);
  EXPECT_STREQ(symbol_name(VAL_SYM(BLK_AT(types, 2 * T_BLOCK))), "block!");
  EXPECT_GT(VAL_INT(BLK_AT(types, 2 * T_INTEGER + 1)), 0);
  EXPECT_EQ(SER_TAIL(stats_frames_block()), 5u);
  EXPECT_EQ(SER_TAIL(stats_recycle_block()), 6u);
  EXPECT_EQ(stats_total()->type, T_INTEGER);
  EXPECT_GT(VAL_INT(stats_total()), 0);
}

TEST_F(Memory, StatsNativeRefinements) {
  // Frame: /pools /types /series /frames /recycle /evals /clear.
  struct Case { int refinement; uint32_t tail; };
  // Frame slots 0 to 5 are the refinements in order, slot 6 is /clear and slot 7 the end marker;
  // each case turns on one refinement and gives the block length it should produce.
  const Case cases[] = {{0, POOL_COUNT}, {1, 2 * T_MAX}, {2, 7}, {3, 5}, {4, 6}};
  for (const Case& c : cases) {
    Cell frame[8];
    for (Cell& f : frame) set_none(&f);
    set_end(&frame[7]);
    set_logic(&frame[c.refinement], true);
    set_logic(&frame[6], true);   // /clear beside another refinement changes nothing here
    Cell* r = N_stats(frame, nullptr);
    // Within these cases every block comes back in STATS_CELL, so it is held there rather than
    // only in a local.
    EXPECT_EQ(r, STATS_CELL) << c.refinement;
    EXPECT_EQ(r->type, T_BLOCK);
    EXPECT_EQ(SER_TAIL(VAL_SERIES(r)), c.tail) << c.refinement;
  }
  // A later refinement loses to an earlier one.
  Cell frame[8];
  // With every refinement on, /pools in slot 0 wins.
  for (Cell& f : frame) set_logic(&f, true);
  set_end(&frame[7]);
  EXPECT_EQ(SER_TAIL(VAL_SERIES(N_stats(frame, nullptr))), (uint32_t)POOL_COUNT);
  // No refinement, or /clear alone: the total in use.
  for (int clear = 0; clear < 2; clear++) {
    for (Cell& f : frame) set_none(&f);
    set_end(&frame[7]);
    if (clear) set_logic(&frame[6], true);
    Cell* r = N_stats(frame, nullptr);
    EXPECT_EQ(r->type, T_INTEGER);
    EXPECT_GT(VAL_INT(r), 0);
  }
  // The last block stays alive in the stats cell through a collection.
  set_logic(&frame[0], true);
  // The block's width is still set after the collection, the test's sign that STATS_CELL kept it
  // alive.
  SerH kept = VAL_SERIES(N_stats(frame, nullptr));
  collect_garbage();
  EXPECT_NE(SER_WIDTH(kept), 0);
}

TEST_F(Memory, SmallHelpers) {
  SaveMark mark;
  // A null target makes init_string_value write into RESULT_CELL.
  Cell* v = init_string_value(nullptr, "hey", 3);
  EXPECT_EQ(v, RESULT_CELL);
  EXPECT_EQ(v->type, T_STRING);
  save_value(v);
  SerH s = VAL_SERIES(v);
  append_text(s, " there");
  EXPECT_STREQ((const char*)SER_DATA(s), "hey there");
  // reserve_series keeps tail and content while growing the area to at least 9 + 5000 + 1 bytes,
  // counting the terminator.
  reserve_series(s, 5000);
  EXPECT_EQ(SER_TAIL(s), 9u);
  EXPECT_GE(SER(s)->allocated, 5010u);
  EXPECT_STREQ((const char*)SER_DATA(s), "hey there");
  uint8_t* data = SER_DATA(s);
  append_bytes(s, "0123456789", 10);
  EXPECT_EQ(SER_DATA(s), data);   // the room was there
  // An empty string made with room for 10 bytes still has its terminator at the head.
  SerH e = make_string(nullptr, 10);
  EXPECT_EQ(SER_TAIL(e), 0u);
  EXPECT_EQ(SER_DATA(e)[0], 0);
  SerH b = make_block(nullptr, 0);
  save_series(b);
  // append_value gives a none cell and keeps an end cell right after it.
  Cell* c = append_value(b);
  EXPECT_EQ(c->type, T_NONE);
  EXPECT_EQ(c[1].type, T_END);
  EXPECT_EQ(SER_TAIL(b), 1u);
}

// Random inserts, removes and appends on a string and a block, checked
// against std::vector after every step.
TEST_F(Memory, EditsMatchAVectorModel) {
  SaveMark mark;
  // A fixed seed makes any failing step repeat on every run.
  std::mt19937 rng(12345);
  SerH s = make_string(nullptr, 0);
  save_series(s);
  SerH b = make_block(nullptr, 0);
  save_series(b);
  std::vector<uint8_t> ms;
  std::vector<int32_t> mb;
  for (int step = 0; step < 4000; step++) {
    int op = (int)(rng() % 4);
    // Every 97th step allows up to 2999 items, pushing both series past the pool sizes into moves.
    uint32_t n = rng() % (step % 97 == 0 ? 3000 : 20);
    // The index may be one past the tail; ats and atb clip it for the model to the tail, where
    // insert_series is expected to add the items.
    uint32_t at = (uint32_t)(rng() % (ms.size() + 2));
    std::vector<uint8_t> bytes(n);
    for (auto& x : bytes) x = (uint8_t)('a' + rng() % 26);
    std::vector<Cell> cells(n);
    std::vector<int32_t> ints(n);
    for (uint32_t i = 0; i < n; i++) {
      ints[i] = (int32_t)rng();
      set_integer(&cells[i], ints[i]);
    }
    uint32_t ats = at > ms.size() ? (uint32_t)ms.size() : at;
    uint32_t atb = at > mb.size() ? (uint32_t)mb.size() : at;
    switch (op) {
      case 0:
        insert_series(s, at, bytes.data(), n);
        ms.insert(ms.begin() + ats, bytes.begin(), bytes.end());
        insert_series(b, at, cells.data(), n);
        mb.insert(mb.begin() + atb, ints.begin(), ints.end());
        break;
      case 1:
        append_series(s, bytes.data(), n);
        ms.insert(ms.end(), bytes.begin(), bytes.end());
        append_series(b, cells.data(), n);
        mb.insert(mb.end(), ints.begin(), ints.end());
        break;
      // Removal from the model happens only when at is inside it, matching remove_series ignoring
      // indexes past the tail.
      default: {
        remove_series(s, at, n);
        if (at < ms.size()) ms.erase(ms.begin() + at, ms.begin() + std::min<size_t>(ms.size(), at + n));
        remove_series(b, at, n);
        if (at < mb.size()) mb.erase(mb.begin() + at, mb.begin() + std::min<size_t>(mb.size(), at + n));
        break;
      }
    }
    // The terminator and end cell are written explicitly before the checks below read past the
    // tail.
    terminate_series(s);
    set_end(BLK_TAIL(b));
    ASSERT_EQ(SER_TAIL(s), ms.size()) << "step " << step;
    ASSERT_EQ(SER_TAIL(b), mb.size()) << "step " << step;
    ASSERT_TRUE(ms.empty() || memcmp(SER_DATA(s), ms.data(), ms.size()) == 0) << "step " << step;
    ASSERT_EQ(SER_DATA(s)[ms.size()], 0) << "step " << step;
    for (size_t i = 0; i < mb.size(); i++) {
      ASSERT_EQ(BLK_AT(b, (uint32_t)i)->type, T_INTEGER) << "step " << step << " at " << i;
      ASSERT_EQ(VAL_INT(BLK_AT(b, (uint32_t)i)), mb[i]) << "step " << step << " at " << i;
    }
    // The tail must stay strictly below the allocation, leaving room for the string's terminator
    // byte and the block's 16-byte end cell.
    ASSERT_LT((uint64_t)SER_TAIL(s), (uint64_t)SER(s)->allocated);
    ASSERT_LT((uint64_t)SER_TAIL(b) * 16, (uint64_t)SER(b)->allocated);
  }
}

}  // namespace
