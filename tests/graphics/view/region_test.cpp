// Region arithmetic against a brute-force bitmap: random rectangles and
// random whole-region operations are applied both to regions and to plain
// boolean grids, and after each step the region must hold exactly the
// grid's pixels and keep its banding invariants.  A table of edge cases
// pins the shapes (band and span counts) the compositor relies on.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/view/region.h"

using namespace gfx;

namespace {

// The plane the random tests use, with a margin so rectangles hang over.
constexpr int W = 40, H = 32, OX = -4, OY = -4;

// One char per pixel of the W by H plane whose top-left corner is (OX, OY), stored row by row;
// at() does no bounds check, so (-4,-4) maps to index 0 and (0,0) to 4*40+4 = 164, and callers
// must stay inside the plane.
struct Grid {
  std::vector<char> px = std::vector<char>(W * H, 0);
  char& at(int x, int y) { return px[(size_t)(y - OY) * W + (x - OX)]; }
};

// Mirrors the three region rectangle operations on the grid by visiting every plane pixel; pixels
// of the rectangle that fall outside the plane are simply never visited.
void grid_rect(Grid& g, int x, int y, int w, int h, int op /*0 add, 1 sub, 2 cut*/) {
  for (int yy = OY; yy < OY + H; yy++)
    for (int xx = OX; xx < OX + W; xx++) {
      // A non-positive width or height makes the rectangle empty, so add and subtract then change
      // nothing while cut (op 2) clears the whole grid, as an intersection with an empty rectangle
      // must.
      bool in = w > 0 && h > 0 && xx >= x && xx < x + w && yy >= y && yy < y + h;
      if (op == 0 && in) g.at(xx, yy) = 1;
      if (op == 1 && in) g.at(xx, yy) = 0;
      if (op == 2 && !in) g.at(xx, yy) = 0;
    }
}

// Checks the invariants and that the region equals the grid; returns a
// message on the first difference.
std::string check(const Region* r, Grid& g) {
  Grid seen;
  const RegionNode* prev = nullptr;
  for (const RegionNode* b = r->bands; b; b = b->next) {
    if (b->low > b->high) return "band with low > high";
    if (!b->first) return "band without spans";
    if (prev) {
      if (b->low <= prev->high) return "bands overlap or out of order";
      // Bands with no row between them whose span lists match pairwise must already have been
      // merged; the lists are equal only when both walks end together.
      if (b->low == prev->high + 1) {
        const RegionNode *p = prev->first, *q = b->first;
        for (; p && q; p = p->next, q = q->next)
          if (p->low != q->low || p->high != q->high) break;
        if (!p && !q) return "adjacent equal bands not merged";
      }
    }
    const RegionNode* ps = nullptr;
    for (const RegionNode* s = b->first; s; s = s->next) {
      if (s->low > s->high) return "span with low > high";
      // Spans in a band must leave at least one free column between them, so spans 0..4 and 5..9
      // fail here because they should have been joined into 0..9.
      if (ps && s->low <= ps->high + 1) return "spans overlap, touch or out of order";
      for (int y = b->low; y <= b->high; y++)
        for (int x = s->low; x <= s->high; x++) {
          // This test runs before seen.at() because at() would index outside the vector for such a
          // pixel.
          if (x < OX || x >= OX + W || y < OY || y >= OY + H) return "pixel outside the plane";
          seen.at(x, y) = 1;
        }
      ps = s;
    }
    prev = b;
  }
  // Comparing every pixel both ways catches pixels the region lacks as well as pixels it has in
  // excess.
  for (int y = OY; y < OY + H; y++)
    for (int x = OX; x < OX + W; x++)
      if (seen.at(x, y) != g.at(x, y)) return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
  return "";
}

struct Rect {
  int x, y, w, h;
};

// The origin always lies in the plane and sizes run from -2 to 18, so empty rectangles occur; only
// the far edges are clamped, e.g. x = 30 with w = 18 gives 30+18 = 48 > 36, so w becomes 6.
Rect random_rect(std::mt19937& rng) {
  std::uniform_int_distribution<int> px(OX, OX + W - 1), py(OY, OY + H - 1), size(-2, 18);
  Rect r{px(rng), py(rng), size(rng), size(rng)};
  if (r.x + r.w > OX + W) r.w = OX + W - r.x;
  if (r.y + r.h > OY + H) r.h = OY + H - r.y;
  return r;
}

TEST(Region, RandomRectOpsMatchBitmap) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; round++) {
    Region* r = region_new();
    Grid g;
    for (int step = 0; step < 30; step++) {
      Rect q = random_rect(rng);
      int op = (int)(rng() % 10);
      // Maps 0..5 to add, 6..8 to subtract and 9 to intersect, so regions mostly grow and an
      // intersection seldom empties them.
      op = op < 6 ? 0 : op < 9 ? 1 : 2;
      if (op == 0) region_add_rect(r, q.x, q.y, q.w, q.h);
      if (op == 1) region_subtract_rect(r, q.x, q.y, q.w, q.h);
      if (op == 2) region_intersect_rect(r, q.x, q.y, q.w, q.h);
      grid_rect(g, q.x, q.y, q.w, q.h, op);
      std::string err = check(r, g);
      ASSERT_EQ(err, "") << "round " << round << " step " << step << " op " << op;
      // Overlap and containment answers agree with the grid too.
      Rect t = random_rect(rng);
      // A rectangle with non-positive size runs no iterations and leaves any false, so
      // region_overlaps_rect must answer false for it.
      bool any = false;
      for (int y = t.y; y < t.y + t.h; y++)
        for (int x = t.x; x < t.x + t.w; x++) any = any || g.at(x, y);
      ASSERT_EQ(region_overlaps_rect(r, t.x, t.y, t.w, t.h), any);
      if (t.x >= OX && t.y >= OY) {
        ASSERT_EQ(region_contains_point(r, t.x, t.y), (bool)g.at(t.x, t.y));
      }
    }
    region_free(r);
  }
}

// Builds a random region and its grid.
void random_region(std::mt19937& rng, Region* r, Grid& g) {
  // n ranges from 0 to 6, so an empty operand region is among the cases; one step in four
  // subtracts.
  int n = (int)(rng() % 7);
  for (int i = 0; i < n; i++) {
    Rect q = random_rect(rng);
    int op = rng() % 4 == 0 ? 1 : 0;
    if (op == 0) {
      region_add_rect(r, q.x, q.y, q.w, q.h);
    } else {
      region_subtract_rect(r, q.x, q.y, q.w, q.h);
    }
    grid_rect(g, q.x, q.y, q.w, q.h, op);
  }
}

TEST(Region, RandomWholeRegionOpsMatchBitmap) {
  std::mt19937 rng(777);
  for (int round = 0; round < 400; round++) {
    Region *a = region_new(), *b = region_new();
    Grid ga, gb;
    random_region(rng, a, ga);
    random_region(rng, b, gb);
    // Cycling by round gives each of the four whole-region operations 100 rounds.
    int op = round % 4;
    if (op == 0) region_union(a, b);
    if (op == 1) region_subtract(a, b);
    if (op == 2) region_intersect(a, b);
    if (op == 3) region_copy(a, b);
    for (size_t i = 0; i < ga.px.size(); i++) {
      char x = ga.px[i], y = gb.px[i];
      // The expected result per pixel: union is or, subtract is a and not b, intersect is and, and
      // copy takes b's pixel.
      ga.px[i] = op == 0 ? (x || y) : op == 1 ? (x && !y) : op == 2 ? (x && y) : y;
    }
    ASSERT_EQ(check(a, ga), "") << "round " << round << " op " << op;
    ASSERT_EQ(check(b, gb), "") << "the source changed, round " << round;
    // A copy is independent of its source.
    if (op == 3) {
      // Filling all of b and then checking a again shows that the copy shares no nodes with b.
      region_add_rect(b, OX, OY, W, H);
      ASSERT_EQ(check(a, ga), "");
    }
    region_free(a);
    region_free(b);
  }
}

TEST(Region, SameRegionTwice) {
  Region* r = region_new();
  region_add_rect(r, 0, 0, 5, 5);
  region_add_rect(r, 10, 2, 3, 9);
  Grid g;
  grid_rect(g, 0, 0, 5, 5, 0);
  grid_rect(g, 10, 2, 3, 9, 0);
  // Passing the same region as both operands: union, intersect and copy must leave it as it was,
  // and subtract must empty it.
  region_union(r, r);
  EXPECT_EQ(check(r, g), "");
  region_intersect(r, r);
  EXPECT_EQ(check(r, g), "");
  region_copy(r, r);
  EXPECT_EQ(check(r, g), "");
  region_subtract(r, r);
  EXPECT_TRUE(region_empty(r));
  region_free(r);
}

int bands(const Region* r) {
  int n = 0;
  for (const RegionNode* b = r->bands; b; b = b->next) n++;
  return n;
}

TEST(Region, ShapeTable) {
  struct Op {
    char kind;  // a add, s subtract, i intersect
    int x, y, w, h;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
    int bands, rects;
  };
  // In the hole case, rows 0..2 hold one span, rows 3..5 hold two (0..2 and 6..8) and rows 6..8
  // hold one, which gives 3 bands and 1+2+1 = 4 rects; the one-row and one-column gap cases keep
  // their two pieces apart.
  const Case cases[] = {
      {"zero width adds nothing", {{'a', 0, 0, 0, 5}, {'a', 0, 0, 5, -1}}, 0, 0},
      {"zero size removes nothing", {{'a', 0, 0, 4, 4}, {'s', 0, 0, 0, 4}, {'s', 1, 1, 3, 0}}, 1, 1},
      {"inside an existing span: no split", {{'a', 0, 0, 10, 10}, {'a', 2, 3, 4, 4}}, 1, 1},
      {"side by side joins", {{'a', 0, 0, 5, 5}, {'a', 5, 0, 5, 5}}, 1, 1},
      {"one above the other joins", {{'a', 0, 0, 5, 5}, {'a', 0, 5, 5, 5}}, 1, 1},
      {"hole leaves three bands", {{'a', 0, 0, 9, 9}, {'s', 3, 3, 3, 3}}, 3, 4},
      {"hole twice changes nothing", {{'a', 0, 0, 9, 9}, {'s', 3, 3, 3, 3}, {'s', 3, 3, 3, 3}}, 3, 4},
      {"hole filled merges back", {{'a', 0, 0, 9, 9}, {'s', 3, 3, 3, 3}, {'a', 3, 3, 3, 3}}, 1, 1},
      {"covering subtraction empties", {{'a', 2, 2, 5, 5}, {'a', 9, 9, 2, 2}, {'s', 0, 0, 20, 20}}, 0, 0},
      {"zero width intersection empties", {{'a', 0, 0, 5, 5}, {'i', 0, 0, 0, 5}}, 0, 0},
      {"disjoint rows stay apart", {{'a', 0, 0, 5, 5}, {'a', 0, 6, 5, 5}}, 2, 2},
      {"gap of one column stays", {{'a', 0, 0, 5, 5}, {'a', 6, 0, 5, 5}}, 1, 2},
  };
  for (const Case& c : cases) {
    Region* r = region_new();
    for (const Op& o : c.ops) {
      if (o.kind == 'a') region_add_rect(r, o.x, o.y, o.w, o.h);
      if (o.kind == 's') region_subtract_rect(r, o.x, o.y, o.w, o.h);
      if (o.kind == 'i') region_intersect_rect(r, o.x, o.y, o.w, o.h);
    }
    EXPECT_EQ(bands(r), c.bands) << c.name;
    EXPECT_EQ(region_rect_count(r), c.rects) << c.name;
    region_free(r);
  }
}

TEST(Region, EdgesAndOffsets) {
  Region* r = region_new();
  region_add_rect(r, 10, 10, 5, 5);  // 10..14
  // Touching from outside is not overlapping: bounds are inclusive.
  EXPECT_FALSE(region_overlaps_rect(r, 15, 10, 3, 3));
  // This rectangle covers columns 5..9 and so ends just before column 10.
  EXPECT_FALSE(region_overlaps_rect(r, 5, 10, 5, 5));
  EXPECT_FALSE(region_overlaps_rect(r, 10, 15, 5, 5));
  EXPECT_TRUE(region_overlaps_rect(r, 14, 14, 1, 1));
  // A zero width answers false even though its corner lies inside the region.
  EXPECT_FALSE(region_overlaps_rect(r, 12, 12, 0, 3));

  Region* empty = region_new();
  // Intersecting with an empty region must leave r empty.
  region_intersect(r, empty);
  EXPECT_TRUE(region_empty(r));

  region_add_rect(r, 1, 1, 3, 2);
  // The rectangle at (1,1) moves to (1-10, 1-20) = (-9,-19), and its size stays 3 by 2.
  region_offset(r, -10, -20);
  int32_t x, y, w, h;
  ASSERT_TRUE(region_bounds(r, &x, &y, &w, &h));
  EXPECT_EQ(x, -9);
  EXPECT_EQ(y, -19);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // region_bounds reports false for a region with no pixels.
  EXPECT_FALSE(region_bounds(empty, &x, &y, &w, &h));

  // Rectangles reaching past the end of the plane neither wrap nor vanish.
  region_clear(r);
  // Here x + w would pass INT32_MAX; the expected width of 3 means that only columns INT32_MAX-2
  // through INT32_MAX are kept.
  region_add_rect(r, INT32_MAX - 2, 0, 100, 1);
  ASSERT_TRUE(region_bounds(r, &x, &y, &w, &h));
  EXPECT_EQ(x, INT32_MAX - 2);
  EXPECT_EQ(w, 3);

  region_free(empty);
  region_free(r);
  // The test requires region_free to accept a null pointer.
  region_free(nullptr);
}

TEST(Region, ReverseListWalksBackwards) {
  Region* r = region_new();
  region_add_rect(r, 0, 0, 2, 2);
  region_add_rect(r, 0, 4, 2, 2);
  region_add_rect(r, 0, 8, 2, 2);
  // The three separate bands start at rows 0, 4 and 8, so after reversal the first band starts at
  // 8 and the third at 0.
  r->bands = region_reverse_list(r->bands);
  EXPECT_EQ(r->bands->low, 8);
  EXPECT_EQ(r->bands->next->next->low, 0);
  // A second reversal puts the bands back in ascending order before the region is freed.
  r->bands = region_reverse_list(r->bands);
  EXPECT_EQ(r->bands->low, 0);
  EXPECT_EQ(region_reverse_list(nullptr), nullptr);
  region_free(r);
}

}  // namespace
