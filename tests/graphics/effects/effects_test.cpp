// The face effects, pixel by pixel.
//
// The first half drives the pixel routines on tiny buffers and compares
// every value with one worked out by hand from the effect's formula.  The
// second half runs whole effect lists through apply_face_effects on a
// booted interpreter, into a small backing image: argument reading, the
// working-image rules, keys and the final composition.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/colour.h"
#include "graphics/effects/effect_ops.h"
#include "graphics/effects/effects.h"
#include "kernel/memory.h"
#include "kernel/words.h"
#include "support/boot.h"
#include "support/catch.h"
#include "types/image.h"

using fx::Px;
using fx::pix;

namespace {

struct Img {
  std::vector<uint32_t> v;
  int w, h;
  Img(int w_, int h_, uint32_t fill = 0) : v((size_t)w_ * h_, fill), w(w_), h(h_) {}
  Px px() { return Px{v.data(), w, h}; }
  uint32_t& at(int x, int y) { return v[(size_t)y * w + x]; }
};

uint32_t rgb(int r, int g, int b) { return pix(0, r, g, b); }

// A w x h image whose pixel (x, y) is 0x00XXYY: every pixel distinct.
Img numbered(int w, int h) {
  Img m(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) m.at(x, y) = (uint32_t)(x << 8 | y);
  return m;
}
uint32_t num(int x, int y) { return (uint32_t)(x << 8 | y); }

// ---- geometry --------------------------------------------------------------------

TEST(EffectGeometry, TileCoversAndCutsAtTheEdges) {
  Img src = numbered(10, 10), dst(25, 25, 0xDEADBEEF);
  fx::tile(dst.px(), src.px(), 0, 0);
  const int probes[][2] = {{0, 0}, {9, 9}, {10, 0}, {22, 3}, {24, 24}, {13, 21}};
  for (auto& q : probes) EXPECT_EQ(dst.at(q[0], q[1]), num(q[0] % 10, q[1] % 10)) << q[0] << "," << q[1];
  // From a window offset, copies sit at multiples of the source size in
  // window coordinates, negative positions included.
  const int offsets[][2] = {{7, 3}, {-4, -13}, {25, 0}};
  for (auto& o : offsets) {
    Img d(25, 25, 0xDEADBEEF);
    fx::tile(d.px(), src.px(), o[0], o[1]);
    for (int y = 0; y < 25; y++)
      for (int x = 0; x < 25; x++) {
        int wx = ((x + o[0]) % 10 + 10) % 10, wy = ((y + o[1]) % 10 + 10) % 10;
        ASSERT_EQ(d.at(x, y), num(wx, wy)) << "offset " << o[0] << "," << o[1] << " at " << x << "," << y;
      }
  }
}

TEST(EffectGeometry, FitStepsByNearestNeighbour) {
  Img two = numbered(2, 2), big(4, 4);
  fx::fit(big.px(), two.px());
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(big.at(x, y), num(x / 2, y / 2));
  Img four = numbered(4, 4), small(2, 2);
  fx::fit(small.px(), four.px());
  EXPECT_EQ(small.at(0, 0), num(0, 0));
  EXPECT_EQ(small.at(1, 0), num(2, 0));
  EXPECT_EQ(small.at(1, 1), num(2, 2));
  // 3 -> 5 repeats source j floor((j+1)5/3) - floor(5j/3) times: 1, 2, 2.
  Img three = numbered(3, 1), five(5, 2);
  fx::fit(five.px(), three.px());
  const int map[5] = {0, 1, 1, 2, 2};
  for (int x = 0; x < 5; x++) {
    EXPECT_EQ(five.at(x, 0), num(map[x], 0));
    EXPECT_EQ(five.at(x, 1), num(map[x], 0));
  }
}

TEST(EffectGeometry, FlipAndReflect) {
  struct Case { bool mirror, upside; int x, y; } cases[] = {
      {true, false, 2, 0}, {false, true, 0, 1}, {true, true, 2, 1}, {false, false, 0, 0}};
  for (auto& c : cases) {
    Img src = numbered(3, 2), dst(3, 2);
    fx::flip(dst.px(), src.px(), c.mirror, c.upside);
    EXPECT_EQ(dst.at(0, 0), num(c.x, c.y));
    fx::flip(src.px(), src.px(), c.mirror, c.upside);   // in place, same answer
    EXPECT_EQ(src.v, dst.v);
  }
  // reflect 0x-1 keeps the bottom half and mirrors it upwards.
  Img r = numbered(2, 4);
  fx::reflect(r.px(), r.px(), 0, -1);
  EXPECT_EQ(r.at(1, 0), num(1, 3));
  EXPECT_EQ(r.at(1, 1), num(1, 2));
  EXPECT_EQ(r.at(1, 3), num(1, 3));
  // 1x0 keeps the left part and mirrors it onto the right; 0x0 copies.
  Img s = numbered(5, 1), d(5, 1);
  fx::reflect(d.px(), s.px(), 1, 0);
  const int left[5] = {0, 1, 2, 1, 0};
  for (int x = 0; x < 5; x++) EXPECT_EQ(d.at(x, 0), num(left[x], 0));
  fx::reflect(d.px(), s.px(), 0, 0);
  EXPECT_EQ(d.v, s.v);
}

TEST(EffectGeometry, RotateTurnsIntoSwappedSize) {
  Img src = numbered(3, 2), cw(2, 3), ccw(2, 3), half(3, 2);
  fx::rotate(cw.px(), src.px(), 90);
  fx::rotate(ccw.px(), src.px(), 270);
  fx::rotate(half.px(), src.px(), 180);
  // (row i, column j) -> (row j, column h - 1 - i) clockwise.
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 3; j++) {
      EXPECT_EQ(cw.at(1 - i, j), num(j, i));
      EXPECT_EQ(ccw.at(i, 2 - j), num(j, i));
      EXPECT_EQ(half.at(2 - j, 1 - i), num(j, i));
    }
  fx::rotate(src.px(), src.px(), 180);
  EXPECT_EQ(src.v, half.v);
}

TEST(EffectGeometry, ExtendRepeatsTheMiddleRowAndColumn) {
  Img src = numbered(10, 10), dst(20, 20);
  fx::extend(dst.px(), src.px(), 5, 5, 10, 10);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++) {
      int sx = x <= 5 ? x : x <= 15 ? 5 : x - 10, sy = y <= 5 ? y : y <= 15 ? 5 : y - 10;
      ASSERT_EQ(dst.at(x, y), num(sx, sy)) << x << "," << y;
    }
}

// ---- colour ------------------------------------------------------------------------

TEST(EffectColour, PerPixelFormulas) {
  struct Case { const char* what; uint32_t in, out; } cases[] = {
      {"grayscale red", rgb(255, 0, 0), rgb(76, 76, 76)},
      {"grayscale green", rgb(0, 255, 0), rgb(150, 150, 150)},
      {"grayscale keeps transparency", pix(9, 0, 255, 0), pix(9, 150, 150, 150)},
      {"invert", pix(200, 1, 2, 3), pix(200, 254, 253, 252)},
      {"luma -300", pix(7, 250, 100, 3), pix(7, 0, 0, 0)},
      {"tint 0", rgb(255, 0, 0), rgb(254, 0, 0)},
  };
  for (auto& c : cases) {
    Img m(1, 1, c.in);
    std::string w = c.what;
    if (w.rfind("grayscale", 0) == 0) fx::grayscale(m.px(), m.px());
    if (w == "invert") fx::invert(m.px(), m.px());
    if (w == "luma -300") fx::luma(m.px(), m.px(), -300);
    if (w == "tint 0") fx::tint(m.px(), m.px(), 0);
    EXPECT_EQ(m.at(0, 0), c.out) << c.what;
  }
  Img twice(1, 1, pix(255, 10, 20, 30));
  fx::invert(twice.px(), twice.px());
  fx::invert(twice.px(), twice.px());
  EXPECT_EQ(twice.at(0, 0), pix(255, 10, 20, 30));
}

TEST(EffectColour, ContrastPushesFromTheMean) {
  // Means 150: 128 gives factor 146/18, -10 gives 18/35.
  Img m(2, 1);
  m.at(0, 0) = rgb(140, 140, 140);
  m.at(1, 0) = pix(5, 160, 160, 160);
  Img up(2, 1), down(2, 1), same(2, 1);
  fx::contrast(up.px(), m.px(), 128);
  fx::contrast(down.px(), m.px(), -10);
  fx::contrast(same.px(), m.px(), 0);
  EXPECT_EQ(up.at(0, 0), rgb(69, 69, 69));
  EXPECT_EQ(up.at(1, 0), pix(5, 231, 231, 231));
  EXPECT_EQ(down.at(0, 0), rgb(145, 145, 145));
  EXPECT_EQ(down.at(1, 0), pix(5, 155, 155, 155));
  EXPECT_EQ(same.v, m.v);
  // No pixels: nothing to average, nothing divided.
  Img none(0, 0);
  fx::contrast(none.px(), none.px(), 50);
}

TEST(EffectColour, HsvConversionsAndShifts) {
  fx::Hsv k;
  EXPECT_TRUE(fx::rgb_to_hsv(rgb(255, 0, 0), &k));
  EXPECT_EQ(k.h, 360);   // red wins the tie test: 5 + 1 sectors
  EXPECT_FALSE(fx::rgb_to_hsv(rgb(7, 7, 7), &k));
  Img m(2, 1);
  m.at(0, 0) = pix(3, 0, 255, 0);     // hue 120 + 64 x 1.40625 = 210
  m.at(1, 0) = rgb(128, 128, 128);    // grey: value up to 1
  fx::hsv(m.px(), m.px(), 191, 128, 128);
  EXPECT_EQ(m.at(0, 0), pix(3, 0, 127, 255));
  Img g(1, 1, rgb(128, 128, 128));
  fx::hsv(g.px(), g.px(), 0, 0, 255);
  EXPECT_EQ(g.at(0, 0), rgb(255, 255, 255));
}

TEST(EffectColour, ColorizeAndFaceColours) {
  // A grey key: entry i is i x blue(k) / 255, by the brightest channel.
  Img m(1, 1, pix(4, 10, 200, 30));
  fx::colorize(m.px(), m.px(), rgb(100, 100, 100), 255);
  EXPECT_EQ(m.at(0, 0), pix(4, 78, 78, 78));
  EXPECT_EQ(fx::colorize_colour(rgb(10, 200, 30), rgb(100, 100, 100)), rgb(78, 78, 78));
  EXPECT_EQ(fx::colorize_colour(rgb(255, 0, 0), rgb(0, 0, 255)), rgb(0, 0, 255));
  // Full amount, coloured key: the brightest pixel takes the key itself.
  Img b(1, 1, rgb(255, 255, 255));
  fx::colorize(b.px(), b.px(), rgb(0, 0, 255), 255);
  EXPECT_EQ(b.at(0, 0), rgb(0, 0, 255));
}

TEST(EffectColour, AlphaAndCombinations) {
  struct Case { int n; uint32_t in, out; } alpha[] = {
      {128, rgb(1, 2, 3), pix(128, 1, 2, 3)}, {255, rgb(1, 2, 3), pix(255, 1, 2, 3)},
      {300, rgb(1, 2, 3), pix(255, 1, 2, 3)}, {-5, pix(100, 1, 2, 3), pix(100, 1, 2, 3)}};
  for (auto& c : alpha) {
    Img m(1, 1, c.in);
    fx::alphamul(m.px(), m.px(), c.n);
    EXPECT_EQ(m.at(0, 0), c.out) << c.n;
  }
  Img src(2, 2, pix(6, 90, 180, 250)), grey(1, 1, rgb(128, 128, 128)), out(2, 2);
  fx::multiply_colour(out.px(), src.px(), rgb(128, 128, 128));
  EXPECT_EQ(out.v, src.v);
  fx::multiply_image(out.px(), src.px(), grey.px());
  EXPECT_EQ(out.v, src.v);
  fx::multiply_colour(out.px(), src.px(), rgb(255, 0, 64));
  EXPECT_EQ(out.at(1, 1), pix(6, 179, 0, 125));
  fx::difference_colour(out.px(), src.px(), rgb(100, 100, 100));
  EXPECT_EQ(out.at(0, 0), pix(6, 10, 80, 150));
  // add 1x1 with a 2x2 image changes only the rectangle it covers.
  Img base(4, 4, rgb(250, 0, 0)), m(2, 2, rgb(10, 10, 10)), sum(4, 4);
  fx::add(sum.px(), base.px(), m.px(), 1, 1);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(sum.at(x, y), x >= 1 && x <= 2 && y >= 1 && y <= 2 ? rgb(255, 10, 10) : rgb(250, 0, 0));
  // mix lays M over with its own opacity: t = 51 gives 4/5 of M.
  Img over(1, 1, pix(51, 255, 0, 0)), mixed(4, 4);
  fx::mix(mixed.px(), base.px(), over.px(), -3, 0);
  EXPECT_EQ(mixed.at(0, 0), rgb((255 * 204 + 250 * 51) / 255, 0, 0));
  EXPECT_EQ(mixed.at(1, 0), rgb(250, 0, 0));
}

// ---- filters -----------------------------------------------------------------------

TEST(EffectFilter, FivePointFilters) {
  Img flat(4, 4, pix(9, 40, 50, 60)), out(4, 4);
  fx::blur(out.px(), flat.px());
  EXPECT_EQ(out.v, flat.v);
  fx::sharpen(out.px(), flat.px());
  EXPECT_EQ(out.v, flat.v);
  Img two = numbered(2, 2), o2(2, 2);
  fx::blur(o2.px(), two.px());
  EXPECT_EQ(o2.v, two.v);
  Img m(3, 3, 0);
  m.at(1, 1) = pix(7, 100, 100, 100);
  m.at(1, 0) = rgb(50, 0, 200);
  Img b(3, 3);
  fx::blur(b.px(), m.px());
  EXPECT_EQ(b.at(1, 1), pix(7, 30, 20, 60));
  fx::sharpen(b.px(), m.px());
  EXPECT_EQ(b.at(1, 1), pix(7, 187, 200, 150));   // (800 - 50) / 4, clamp(750/4 = 187)
  Img one(1, 1, rgb(1, 2, 3)), o1(1, 1);
  fx::blur(o1.px(), one.px());
  EXPECT_EQ(o1.at(0, 0), rgb(1, 2, 3));
}

TEST(EffectFilter, EmbossNormalisesTheSums) {
  Img flat(3, 3, pix(4, 1, 2, 3)), out(3, 3);
  fx::emboss(out.px(), flat.px());
  for (uint32_t p : out.v) EXPECT_EQ(p, 0x00808080u);
  // One row: the kernel's columns weigh -4 and +4 on the clamped
  // neighbours; red sums 400, 800, 400 over 0..800.
  Img row(3, 1);
  row.at(0, 0) = pix(2, 0, 0, 0);
  row.at(1, 0) = rgb(100, 0, 0);
  row.at(2, 0) = rgb(200, 0, 0);
  Img e(3, 1);
  fx::emboss(e.px(), row.px());
  EXPECT_EQ(e.at(0, 0), pix(2, 127, 0, 0));
  EXPECT_EQ(e.at(1, 0), rgb(255, 0, 0));
  EXPECT_EQ(e.at(2, 0), rgb(127, 0, 0));
}

TEST(EffectFilter, ConvolveShiftsItsWindowInside) {
  const double centre[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  Img src = numbered(4, 4), out(4, 4);
  for (auto& p : src.v) p |= 0x80000000u;
  fx::convolve(out.px(), src.px(), centre, 0, 0, false);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(out.at(x, y), num(std::min(std::max(x, 1), 2), std::min(std::max(y, 1), 2)));
  // Nine ones over 3x3: the mean; divisor 0 takes the kernel's sum.
  const double ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  Img m(3, 3, rgb(0, 0, 0));
  m.at(0, 0) = rgb(90, 9, 0);
  Img avg(3, 3);
  fx::convolve(avg.px(), m.px(), ones, 0, 0, false);
  EXPECT_EQ(avg.at(2, 2), rgb(10, 1, 0));
  // A kernel summing to 0 with divisor 0 divides by 1; offset added.
  const double edge[9] = {0, 0, 0, -1, 1, 0, 0, 0, 0};
  Img step(3, 3, rgb(10, 10, 10));
  for (int y = 0; y < 3; y++) step.at(2, y) = rgb(30, 30, 30);
  Img e(3, 3);
  fx::convolve(e.px(), step.px(), edge, 0, 5, false);
  EXPECT_EQ(e.at(0, 0), rgb(5, 5, 5));
  // grey: every channel from (r + g + b) / 3.
  Img c(3, 3, rgb(30, 60, 91));
  fx::convolve(e.px(), c.px(), centre, 1, 0, true);
  EXPECT_EQ(e.at(1, 1), rgb(60, 60, 60));
}

TEST(EffectFilter, ConvolveOnImagesUnderThreePixels) {
  const double centre[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  const int sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {5, 1}, {0, 0}};
  for (auto& s : sizes) {
    Img src = numbered(s[0], s[1]), out(s[0], s[1], 0xDEADBEEF);
    fx::convolve(out.px(), src.px(), centre, 0, 0, false);
    for (int y = 0; y < s[1]; y++)
      for (int x = 0; x < s[0]; x++) {
        int cx = s[0] >= 3 ? std::min(std::max(x, 1), s[0] - 2) : x;
        int cy = s[1] >= 3 ? std::min(std::max(y, 1), s[1] - 2) : y;
        EXPECT_EQ(out.at(x, y), num(cx, cy)) << s[0] << "x" << s[1];
      }
  }
}

TEST(EffectFilter, AntiAliasSoftensTransparentBorders) {
  Img opaque = numbered(3, 3), out(3, 3);
  fx::anti_alias(out.px(), opaque.px());
  EXPECT_EQ(out.v, opaque.v);
  Img m(3, 3, 0xFF000000u);
  m.at(0, 0) = rgb(255, 0, 0);
  m.at(1, 0) = rgb(255, 0, 0);
  m.at(0, 1) = rgb(255, 0, 0);
  fx::anti_alias(out.px(), m.px());
  EXPECT_EQ(out.at(1, 1), pix(255 - 107, 255, 0, 0));
  EXPECT_EQ(out.at(2, 2), 0xFF000000u);   // no opaque edge neighbour
}

// ---- drawn -------------------------------------------------------------------------

TEST(EffectDrawn, CrossLinesGrowWithTheImage) {
  const uint32_t C = rgb(255, 255, 255);
  Img m(50, 50, 0);
  fx::cross(m.px(), C);
  for (int x = 2; x < 48; x++) {
    if (x >= 20 && x < 30) continue;   // where the diagonals meet
    int d1 = 0, d2 = 0;
    for (int y = 0; y < 50; y++) {
      if (m.at(x, y) != C) continue;
      if (std::abs(y - x) <= 2) d1++;
      if (std::abs(y - (49 - x)) <= 2) d2++;
    }
    EXPECT_EQ(d1, 3) << x;
    EXPECT_EQ(d2, 3) << x;
  }
  Img s(8, 8, 0);
  fx::cross(s.px(), C);   // width 1 up to 10 pixels
  EXPECT_EQ(s.at(3, 3), C);
  EXPECT_EQ(s.at(3, 4), C);   // the other diagonal
  EXPECT_EQ(s.at(3, 2), 0u);
}

TEST(EffectDrawn, GridLinesFromTheirOffsets) {
  const uint32_t C = rgb(1, 2, 3);
  Img a(20, 20, 0);
  fx::grid(a.px(), 8, 8, 8, 8, C, 1, 1);
  for (int i = 0; i < 20; i++) {
    bool on = i % 8 == 0;
    EXPECT_EQ(a.at(i, 5) == C, on) << i;
    EXPECT_EQ(a.at(5, i) == C, on) << i;
  }
  Img b(30, 30, 0);
  fx::grid(b.px(), 20, 20, 8, 8, C, 3, 1);
  for (int x = 0; x < 30; x++) EXPECT_EQ(b.at(x, 3) == C, (x >= 7 && x <= 9) || (x >= 27 && x <= 29)) << x;
}

TEST(EffectDrawn, OvalAndArrow) {
  const uint32_t C = rgb(9, 9, 9);
  Img o(10, 10, 0);
  fx::oval(o.px(), C);
  for (int x = 0; x < 10; x++) {
    EXPECT_EQ(o.at(x, 0), C);
    EXPECT_EQ(o.at(x, 9), C);
  }
  EXPECT_EQ(o.at(0, 5), C);
  EXPECT_EQ(o.at(1, 5), 0u);
  EXPECT_EQ(o.at(5, 5), 0u);
  EXPECT_EQ(o.at(5, 1), 0u);
  EXPECT_EQ(o.at(4, 1), C);
  Img a(10, 10, 0);
  fx::arrow(a.px(), C, 1.0, 1.0);
  const int painted[][3] = {{1, 6, 1}, {0, 6, 0}, {8, 6, 1}, {9, 6, 0}, {2, 5, 1}, {1, 5, 0}, {4, 3, 1},
                            {5, 3, 1}, {3, 3, 0}, {4, 2, 0}, {4, 7, 0}};
  for (auto& q : painted) EXPECT_EQ(a.at(q[0], q[1]) == C, q[2] == 1) << q[0] << "," << q[1];
}

TEST(EffectDrawn, RoundTab) {
  const uint32_t K = rgb(0, 0, 200), F = rgb(200, 200, 200), T = 0xFF000000u;
  Img m(10, 10, 0);
  fx::round_tab(m.px(), 0, 1, K, 0, 1, F);
  const struct { int x, y; uint32_t v; } top[] = {{0, 0, T}, {2, 0, T}, {3, 0, K}, {5, 0, K}, {6, 0, K}, {7, 0, T},
                                                  {9, 0, T}, {0, 1, T}, {1, 1, K}, {0, 3, K}, {0, 8, K}, {9, 8, K},
                                                  {5, 5, F}, {5, 9, F}, {0, 9, K}};
  for (auto& q : top) EXPECT_EQ(m.at(q.x, q.y), q.v) << q.x << "," << q.y;
  Img b(10, 10, 0);
  fx::round_tab(b.px(), 0, -1, K, 0, 1, F);
  for (auto& q : top) EXPECT_EQ(b.at(q.x, 9 - q.y), q.v);
  Img l(10, 10, 0);
  fx::round_tab(l.px(), -1, 0, K, 0, 1, F);
  for (auto& q : top) EXPECT_EQ(l.at(q.y, q.x), q.v);
  Img r(10, 10, 0);
  fx::round_tab(r.px(), 1, 0, K, 0, 1, F);
  for (auto& q : top) EXPECT_EQ(r.at(9 - q.y, q.x), q.v);
  // A rounded side one or two pixels long leaves no room for a corner:
  // nothing changes (and nothing is read outside the image).
  const int thin[][4] = {{1, 10, 0, 1}, {2, 10, 0, -1}, {10, 1, 1, 0}, {10, 2, -1, 0}, {1, 1, 0, 1}, {2, 2, 1, 0}};
  for (auto& s : thin) {
    Img t(s[0], s[1], 0x12345678u);
    fx::round_tab(t.px(), s[2], s[3], K, 0, 1, F);
    for (uint32_t p : t.v) EXPECT_EQ(p, 0x12345678u) << s[0] << "x" << s[1];
  }
  // Along the other axis such a face still gets its tab, inside the image.
  Img narrow(2, 10, 0);
  fx::round_tab(narrow.px(), 0, 0, K, 0, 1, F);
  fx::round_tab(narrow.px(), 1, 0, K, 0, 1, F);
  EXPECT_EQ(narrow.at(0, 5), F);
  // Both sides or none: nothing happens.
  Img n(10, 10, 5);
  fx::round_tab(n.px(), 1, 1, K, 0, 1, F);
  fx::round_tab(n.px(), 0, 0, K, 0, 1, F);
  for (uint32_t p : n.v) EXPECT_EQ(p, 5u);
}

TEST(EffectDrawn, Gradients) {
  const uint32_t R = rgb(255, 0, 0), B = rgb(0, 0, 255);
  Img v(4, 4);
  fx::gradient(v.px(), true, 0, 1, R, B);
  const uint32_t rows[4] = {R, rgb(192, 0, 63), rgb(128, 0, 127), rgb(64, 0, 191)};
  for (int y = 0; y < 4; y++) EXPECT_EQ(v.at(2, y), rows[y]);
  Img up(4, 4);
  fx::gradient(up.px(), true, 0, -1, R, B);
  EXPECT_EQ(up.at(0, 3), R);
  EXPECT_EQ(up.at(0, 0), rgb(64, 0, 191));
  Img h(4, 1), back(4, 1), none(4, 1);
  fx::gradient(h.px(), true, 1, 0, R, B);
  fx::gradient(none.px(), false, 0, 0, R, B);
  fx::gradient(back.px(), true, -1, 0, R, B);
  EXPECT_EQ(h.v, none.v);
  EXPECT_EQ(h.at(1, 0), rgb(192, 0, 63));
  EXPECT_EQ(back.at(2, 0), rgb(192, 0, 63));
  // From a corner: distance over trunc(4 x 1.414...) = 5.
  Img d(4, 4);
  fx::gradient(d.px(), true, 1, 1, R, B);
  EXPECT_EQ(d.at(0, 0), R);
  EXPECT_EQ(d.at(1, 0), rgb(204, 0, 51));
  EXPECT_EQ(d.at(3, 3), rgb(51, 0, 204));   // trunc(sqrt 18) = 4
  Img z(4, 4);
  fx::gradient(z.px(), true, 0, 0, R, B);   // neither positive: from the bottom right
  EXPECT_EQ(z.at(3, 3), R);
  EXPECT_EQ(z.at(0, 0), rgb(51, 0, 204));
  Img lb(4, 4);
  fx::gradient(lb.px(), true, 1, -1, R, B);
  EXPECT_EQ(lb.at(0, 3), R);
  EXPECT_EQ(lb.at(3, 0), rgb(51, 0, 204));
  // A wide image scales its x to the shorter side: (7, 3) reads (3, 3).
  Img wide(8, 4);
  fx::gradient(wide.px(), true, 1, 1, R, B);
  EXPECT_EQ(wide.at(7, 3), rgb(51, 0, 204));
}

TEST(EffectDrawn, ChiselAndShadows) {
  Img c(4, 2);
  fx::chisel(c.px(), rgb(100, 100, 100));
  const uint32_t L = rgb(163, 163, 163), D = rgb(37, 37, 37);
  const uint32_t want[8] = {D, D, D, L, L, L, L, L};
  for (int i = 0; i < 8; i++) EXPECT_EQ(c.v[(size_t)i], want[i]) << i;
  // A hard shadow under an opaque 2x2 image: half-transparent black.
  Img src(2, 2, rgb(255, 255, 255)), pad(6, 6);
  fx::shadow_pad(pad.px(), src.px());
  fx::shadow_hard(pad.px());
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++) {
      uint32_t expect = x < 2 && y < 2 ? rgb(255, 255, 255)
                      : x >= 4 && y >= 4 ? pix(128, 0, 0, 0) : 0xFF000000u;
      EXPECT_EQ(pad.at(x, y), expect) << x << "," << y;
    }
  // Smooth: an opaque pixel stays itself; shadow pixels take the blurred
  // mask's grey as their transparency.
  Img s2(2, 2, rgb(10, 20, 30)), p2(7, 7), out(7, 7);
  fx::shadow_pad(p2.px(), s2.px());
  std::vector<uint32_t> scratch(49);
  fx::shadow_smooth(out.px(), p2.px(), scratch.data());
  EXPECT_EQ(out.at(0, 0), rgb(10, 20, 30));
  EXPECT_EQ(out.at(6, 6), pix(255, 0, 0, 0));   // border of the mask: white, copied
  EXPECT_EQ(out.at(5, 5), pix((128 + 128 + 255 + 128 + 255) / 5, 0, 0, 0));
}

// ---- the pipeline --------------------------------------------------------------------

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    boot_once();
    gc_blocker++;
    depth = save_depth();
  }
  void TearDown() override {
    restore_save_depth(depth);
    gc_blocker--;
  }
  uint32_t depth = 0;

  Cell backing{};
  std::vector<EffectRect> region;
  EffectView view;

  void window(int w, int h, uint32_t fill) {
    new_image(nullptr, w, h, &backing);
    save_value(&backing);
    fx::fill(pixels(backing), fill);
    region = {{0, 0, w, h}};
  }
  static Px pixels(const Cell& img) {
    return Px{image_pixels(&img), (int)image_info(&img)->width, (int)image_info(&img)->height};
  }
  uint32_t at(int x, int y) { return pixels(backing).at(x, y); }
  static Cell value(const char* text) {
    Cell v = *do_string(text);
    save_value(&v);
    return v;
  }
  static Cell none() {
    Cell n;
    set_none(&n);
    return n;
  }
  // An image from pixel rows.
  static Cell image(int w, int h, std::vector<uint32_t> px) {
    Cell img;
    new_image(nullptr, w, h, &img);
    save_value(&img);
    std::copy(px.begin(), px.end(), image_pixels(&img));
    return img;
  }
  void run(const Cell& colour, const Cell& img, const Cell& effect, int x, int y, int w, int h, int64_t edge = -1,
           Cell* saved = nullptr) {
    view.backing = &backing;
    view.region = region.data();
    view.region_count = (uint32_t)region.size();
    Cell s = none();
    apply_face_effects(&view, &colour, &img, &effect, saved ? saved : &s, x, y, w, h, edge);
  }
};

TEST_F(Pipeline, GrayscaleOfAPlainColourFillsItsGrey) {
  window(4, 4, 0);
  run(value("255.0.0"), none(), value("'grayscale"), 1, 1, 2, 2);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(at(x, y), x >= 1 && x <= 2 && y >= 1 && y <= 2 ? rgb(76, 76, 76) : 0u) << x << "," << y;
  // A block of colour effects on the colour, in order.
  run(value("10.20.30"), none(), value("[invert luma 5 unknown-word 99]"), 0, 0, 1, 1);
  EXPECT_EQ(at(0, 0), rgb(250, 240, 230));
}

TEST_F(Pipeline, EffectsNeedingAnImageSkipWithoutOne) {
  window(3, 3, rgb(1, 1, 1));
  run(none(), none(), value("[flip blur crop 1x1 2x2 rotate 90]"), 0, 0, 3, 3);
  for (int i = 0; i < 9; i++) EXPECT_EQ(at(i % 3, i / 3), rgb(1, 1, 1));
  run(value("5.5.5"), none(), value("[flip]"), 0, 0, 3, 3);
  EXPECT_EQ(at(2, 2), rgb(5, 5, 5));
}

TEST_F(Pipeline, CrossWithoutAnImageDrawsOnTheFaceColour) {
  window(50, 50, 0);
  run(value("0.0.0"), none(), value("[cross]"), 0, 0, 50, 50);
  EXPECT_EQ(at(10, 10), rgb(255, 255, 255));   // the complement
  EXPECT_EQ(at(10, 12), rgb(0, 0, 0));
  run(value("0.0.0"), none(), value("[cross]"), 0, 0, 50, 50, 0x00FF00);
  EXPECT_EQ(at(10, 10), rgb(0, 255, 0));       // the edge colour wins
  run(value("0.0.0"), none(), value("[cross 1.2.3]"), 0, 0, 50, 50, 0x00FF00);
  EXPECT_EQ(at(10, 10), rgb(1, 2, 3));
}

TEST_F(Pipeline, ColourAndLumaKeys) {
  const uint32_t M = rgb(255, 0, 255), G = rgb(0, 200, 0), U = rgb(7, 7, 7);
  window(2, 1, U);
  Cell img = image(2, 1, {M, G});
  run(value("0.0.255"), img, value("[key 255.0.255]"), 0, 0, 2, 1);
  EXPECT_EQ(at(0, 0), rgb(0, 0, 255));   // the face colour shows through
  EXPECT_EQ(at(1, 0), G);
  window(2, 1, U);
  run(none(), img, value("[key 255.0.255]"), 0, 0, 2, 1);
  EXPECT_EQ(at(0, 0), U);                // what lies under shows
  EXPECT_EQ(at(1, 0), G);
  // Luma: drawn only where the luma exceeds the threshold.
  window(2, 1, U);
  Cell greys = image(2, 1, {rgb(200, 200, 200), rgb(50, 50, 50)});
  run(none(), greys, value("[key 128]"), 0, 0, 2, 1);
  EXPECT_EQ(at(0, 0), rgb(200, 200, 200));
  EXPECT_EQ(at(1, 0), U);
  // A key applied before a later effect never touches the face's image.
  window(2, 1, U);
  run(none(), img, value("[key 255.0.255 blur]"), 0, 0, 2, 1);
  EXPECT_EQ(at(0, 0), U);
  EXPECT_EQ(image_pixels(&img)[0], M);
  // Keying at the end of an image with transparency works on a copy too.
  window(2, 1, U);
  Cell clear = image(2, 1, {M, pix(128, 0, 0, 0)});
  run(none(), clear, value("[key 255.0.255]"), 0, 0, 2, 1);
  EXPECT_EQ(at(0, 0), U);
  EXPECT_EQ(at(1, 0), rgb(3, 3, 3));   // (7 x 128 + 0 x 127) / 255
  EXPECT_EQ(image_pixels(&clear)[0], M);
}

TEST_F(Pipeline, KeysMarkPixelsClear) {
  const uint32_t M = rgb(255, 0, 255);
  Cell m = image(3, 1, {M, pix(3, 255, 0, 255), rgb(200, 200, 200)});
  gfx::image_key_to_alpha(&m, 0xFF00FF, 0);
  EXPECT_EQ(image_pixels(&m)[0], pix(255, 255, 0, 255));
  EXPECT_EQ(image_pixels(&m)[1], pix(3, 255, 0, 255));   // not opaque: not the whole key
  EXPECT_EQ(image_pixels(&m)[2], rgb(200, 200, 200));
  EXPECT_TRUE(image_has_alpha(&m, false));
  Cell l = image(2, 1, {rgb(128, 128, 128), rgb(129, 129, 129)});
  gfx::image_key_to_alpha(&l, 128, 1);
  EXPECT_EQ(image_pixels(&l)[0], pix(255, 128, 128, 128));
  EXPECT_EQ(image_pixels(&l)[1], rgb(129, 129, 129));
  // Luma thresholds from any integer: below 0 keys nothing, above 255 all.
  const uint32_t U = rgb(7, 7, 7);
  Cell greys = image(2, 1, {rgb(0, 0, 0), rgb(255, 255, 255)});
  struct Case { const char* list; uint32_t left, right; } cases[] = {
      {"[key -5]", rgb(0, 0, 0), rgb(255, 255, 255)}, {"[key 0]", U, rgb(255, 255, 255)},
      {"[key 255]", U, U}, {"[key 2147483647]", U, U}, {"[key -2147483648]", rgb(0, 0, 0), rgb(255, 255, 255)}};
  for (auto& c : cases) {
    window(2, 1, U);
    run(none(), greys, value(c.list), 0, 0, 2, 1);
    EXPECT_EQ(at(0, 0), c.left) << c.list;
    EXPECT_EQ(at(1, 0), c.right) << c.list;
  }
}

TEST_F(Pipeline, WindowUnitsAtTwoUnitsAPixel) {
  // A span twice the window size: 4x4 units are 2x2 backing pixels.
  window(3, 3, 0);
  region = {{0, 0, 6, 6}};
  view.sx = view.sy = 2;
  run(value("9.9.9"), none(), value("[]"), 2, 2, 4, 4);
  EXPECT_EQ(at(0, 0), 0u);
  EXPECT_EQ(at(1, 1), rgb(9, 9, 9));
  EXPECT_EQ(at(2, 2), rgb(9, 9, 9));
  // A 2x2-pixel image is 4x4 units: it covers the face, drawn pixel for pixel.
  window(3, 3, 0);
  region = {{0, 0, 6, 6}};
  Cell img = image(2, 2, {1, 2, 3, 4});
  run(value("9.9.9"), img, value("[invert]"), 2, 2, 4, 4);
  EXPECT_EQ(at(1, 1), 1u ^ 0xFFFFFFu);
  EXPECT_EQ(at(2, 2), 4u ^ 0xFFFFFFu);
  // New images of the pipeline are sized in units: the cross image is 2x2.
  window(3, 3, 0);
  region = {{0, 0, 6, 6}};
  run(value("0.0.0"), none(), value("[cross]"), 0, 0, 4, 4);
  EXPECT_EQ(at(0, 0), rgb(255, 255, 255));
  EXPECT_EQ(at(2, 2), 0u);
  view.sx = view.sy = 1;
}

TEST_F(Pipeline, ArgumentsByTypeAndWords) {
  window(3, 2, 0);
  Cell img = image(2, 3, {num(0, 0), num(1, 0), num(0, 1), num(1, 1), num(0, 2), num(1, 2)});
  // A rotate without its integer is dropped: the image shows unchanged.
  run(none(), img, value("[rotate]"), 0, 0, 2, 2);
  EXPECT_EQ(at(1, 1), num(1, 1));
  // rotate 90 then blur: 3 x 2, every pixel on the border, so copied.
  window(3, 2, 0);
  run(none(), img, value("[rotate 90 blur]"), 0, 0, 3, 2);
  EXPECT_EQ(at(0, 0), num(0, 2));
  EXPECT_EQ(at(2, 1), num(1, 0));
  // An argument word takes its value; an unset one raises.
  window(1, 1, 0);
  value("effect-test-x: 20");
  run(value("10.10.10"), none(), value("[luma effect-test-x]"), 0, 0, 1, 1);
  EXPECT_EQ(at(0, 0), rgb(30, 30, 30));
  EXPECT_TRUE(raises([&] { run(value("10.10.10"), none(), value("[luma effect-test-unset]"), 0, 0, 1, 1); }));
  // A negative crop size is refused.
  EXPECT_TRUE(raises([&] { run(none(), img, value("[crop 0x0 -1x2]"), 0, 0, 1, 1); }));
}

TEST_F(Pipeline, EmptyImagesAndBlankStarts) {
  // 0x0 images through the effects that divide by a size: the face shows
  // its colour (or what is under it).
  Cell empty = image(0, 0, {});
  const char* lists[] = {"[tile]", "[tile-view]", "[aspect]", "[contrast 40]", "[fit]", "[blur]",
                         "[convolve [1 1 1 1 1 1 1 1 1]]", "[emboss]", "[extend]", "[shadow smooth]"};
  for (const char* l : lists) {
    window(3, 3, rgb(4, 4, 4));
    run(value("9.9.9"), empty, value(l), 0, 0, 3, 3);
    EXPECT_EQ(at(1, 1), rgb(9, 9, 9)) << l;
    window(3, 3, rgb(4, 4, 4));
    run(none(), empty, value(l), 0, 0, 3, 3);
    EXPECT_EQ(at(1, 1), rgb(4, 4, 4)) << l;
  }
  // A lone smooth makes a clear image: what lies under shows.
  window(3, 3, rgb(4, 4, 4));
  run(none(), none(), value("[smooth]"), 0, 0, 3, 3);
  EXPECT_EQ(at(1, 1), rgb(4, 4, 4));
}

TEST_F(Pipeline, SeveralEffectsInOrder) {
  window(4, 1, 0);
  run(none(), none(), value("[gradient 1x0 0.0.0 255.255.255 invert]"), 0, 0, 4, 1);
  const int want[4] = {255, 192, 128, 64};
  for (int x = 0; x < 4; x++) EXPECT_EQ(at(x, 0), rgb(want[x], want[x], want[x]));
  // tile, then flip upside down, then grayscale.
  window(4, 4, 0);
  Cell img = image(2, 2, {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 0), rgb(255, 255, 255)});
  run(none(), img, value("[tile flip 0x1 grayscale]"), 0, 0, 4, 4);
  EXPECT_EQ(at(0, 0), rgb(0, 0, 0));
  EXPECT_EQ(at(3, 0), rgb(255, 255, 255));
  EXPECT_EQ(at(2, 1), rgb(76, 76, 76));
  EXPECT_EQ(at(3, 3), rgb(150, 150, 150));
  // The face's own image is never changed by the pipeline.
  EXPECT_EQ(image_pixels(&img)[0], rgb(255, 0, 0));
  // aspect: 4x2 into a 2x2 face gives 2x1 at the top; the rest is colour.
  window(2, 2, 0);
  Cell wide = image(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  run(value("9.9.9"), wide, value("[aspect]"), 0, 0, 2, 2);
  EXPECT_EQ(at(0, 0), 1u);
  EXPECT_EQ(at(1, 0), 3u);
  EXPECT_EQ(at(0, 1), rgb(9, 9, 9));
}

TEST_F(Pipeline, ConvolveKernelsNeverCarryOver) {
  double k[9];
  Cell full = value("[1 2 3 4 5.5 6 7 8 9]");
  effect_load_kernel(VAL_BLK(&full), 9, k);
  EXPECT_EQ(k[4], 5.5);
  Cell shorter = value("[0 0 0 0 1 x]");
  effect_load_kernel(VAL_BLK(&shorter), 6, k);
  const double want[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < 9; i++) EXPECT_EQ(k[i], want[i]) << i;
  // Through the pipeline: a short kernel after a full one, in another
  // call, is the identity with its window shifted inside.
  window(4, 4, 0);
  std::vector<uint32_t> px;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) px.push_back(rgb(x * 10, y * 10, 0));
  Cell img = image(4, 4, px);
  run(none(), img, value("[convolve [1 1 1 1 1 1 1 1 1]]"), 0, 0, 4, 4);
  run(none(), img, value("[convolve [0 0 0 0 1]]"), 0, 0, 4, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(at(x, y), rgb(std::min(std::max(x, 1), 2) * 10, std::min(std::max(y, 1), 2) * 10, 0)) << x << "," << y;
}

TEST_F(Pipeline, RegionClipsAndSavedArea) {
  window(4, 4, rgb(3, 3, 3));
  region = {{0, 0, 2, 4}};   // only the left half is visible
  run(value("100.0.0"), none(), value("[]"), 0, 0, 4, 4);
  EXPECT_EQ(at(1, 1), rgb(100, 0, 0));
  EXPECT_EQ(at(2, 1), rgb(3, 3, 3));
  // saved-area true with the whole face visible: the pixels under it are
  // kept in a new image, and a colourless face shows them.
  window(4, 4, rgb(3, 3, 3));
  Cell saved = value("true");
  run(none(), none(), value("[]"), 1, 1, 2, 2, -1, &saved);
  ASSERT_EQ(saved.type, T_IMAGE);
  EXPECT_EQ(image_info(&saved)->width, 2u);
  EXPECT_EQ(image_pixels(&saved)[3], rgb(3, 3, 3));
  // merge with no image and no colour shows exactly what was under.
  window(3, 3, 0);
  pixels(backing).at(1, 1) = rgb(42, 0, 0);
  run(none(), none(), value("[merge]"), 0, 0, 3, 3);
  EXPECT_EQ(at(1, 1), rgb(42, 0, 0));
  EXPECT_EQ(at(0, 0), 0u);
}

TEST_F(Pipeline, RoundAndMergeShowWhatIsUnder) {
  Cell plain = value("[blur grayscale]"), round = value("[blur round]"), merge = value("[merge]");
  EXPECT_TRUE(effects_keep_backdrop_hidden(VAL_BLK(&plain), 2));
  EXPECT_FALSE(effects_keep_backdrop_hidden(VAL_BLK(&round), 2));
  EXPECT_FALSE(effects_keep_backdrop_hidden(VAL_BLK(&merge), 1));
  // round's cut corners let the backing show, not the face colour.
  window(10, 10, rgb(3, 3, 3));
  run(value("200.200.200"), none(), value("[round 0x1 0.0.200]"), 0, 0, 10, 10);
  EXPECT_EQ(at(0, 0), rgb(3, 3, 3));
  EXPECT_EQ(at(4, 0), rgb(0, 0, 200));
  EXPECT_EQ(at(5, 5), rgb(200, 200, 200));
}

TEST_F(Pipeline, DrawRunsTheDialectOnTheWorkingImage) {
  window(10, 10, 0);
  run(value("255.255.255"), none(), value("[draw [pen 255.0.0 fill-pen 255.0.0 box 2x2 7x7]]"), 0, 0, 10, 10);
  EXPECT_EQ(at(5, 5), rgb(255, 0, 0));
  EXPECT_EQ(at(0, 0), rgb(255, 255, 255));
  // Without its block the effect is dropped.
  window(2, 2, 0);
  run(value("1.1.1"), none(), value("[draw]"), 0, 0, 2, 2);
  EXPECT_EQ(at(1, 1), rgb(1, 1, 1));
}

}  // namespace

namespace {

// Arguments at the limits of their types reach the pixel routines without
// wrapping or leaving the image (the sanitizer build checks the reads).
TEST(EffectLimits, ExtremeArgumentsStayInside) {
  const int big = 2147483647, small = -2147483647 - 1;
  Img src = numbered(5, 4), out(5, 4, 7);
  Img copy = out;
  fx::copy_rect(out.px(), small, small, src.px(), big, big, big, big);
  fx::copy_rect(out.px(), big, 0, src.px(), small, 0, big, 4);
  EXPECT_EQ(out.v, copy.v);
  fx::copy_rect(out.px(), 0, 0, src.px(), -2, -1, 4, 4);   // a negative source start shortens
  EXPECT_EQ(out.at(2, 1), num(0, 0));
  EXPECT_EQ(out.at(0, 0), 7u);
  const int grids[][6] = {{small, small, small, small, small, small}, {big, big, big, big, big, big},
                          {1, 1, small, big, big, small}, {small, 3, 0, 0, 1, 1}};
  for (auto& g : grids) fx::grid(out.px(), g[0], g[1], g[2], g[3], 1, g[4], g[5]);
  fx::tile(out.px(), src.px(), big, small);
  fx::tile(out.px(), src.px(), small, big);
  Img l(1, 1, rgb(10, 20, 30));
  fx::luma(l.px(), l.px(), small);
  EXPECT_EQ(l.at(0, 0), rgb(0, 0, 0));
  fx::luma(l.px(), l.px(), big);
  EXPECT_EQ(l.at(0, 0), rgb(255, 255, 255));
  fx::contrast(out.px(), src.px(), small);
  fx::tint(out.px(), src.px(), small);
  fx::alphamul(out.px(), src.px(), small);
  fx::alphamul(out.px(), src.px(), big);
  fx::add(out.px(), src.px(), src.px(), big, big);
  fx::mix(out.px(), src.px(), src.px(), small, big);
  fx::round_tab(out.px(), 0, 1, 1, small, small, 2);
  fx::round_tab(out.px(), 0, 1, 1, big, big, 2);
  fx::arrow(out.px(), 1, 1e300, 1.0);
  fx::arrow(out.px(), 1, std::nan(""), 1.0);
  fx::arrow(out.px(), 1, -1e300, 1.0);
  const double k[9] = {1e308, 1e308, 0, 0, 0, 0, 0, 0, -1e308};
  fx::convolve(out.px(), src.px(), k, 0, std::nan(""), false);
  fx::convolve(out.px(), src.px(), k, 1e-308, 1e300, true);
  EXPECT_EQ(fx::ch_t(out.at(0, 0)), 0);
}

}  // namespace

namespace {

// Random effect lists with random arguments (limits included) over random
// small images and faces: every run either draws or raises a script error,
// and nothing outside the backing image is touched.  The sanitizer build
// checks every read and write.
class RandomPipeline : public Pipeline {
 protected:
  void lists(int rounds, uint32_t seed) {
    const char* words[] = {"clip", "tile", "tile-view", "fit", "cross", "oval", "arrow", "aspect", "flip", "blur",
                           "crop", "sharpen", "luma", "tint", "contrast", "grayscale", "emboss", "convolve", "invert",
                           "reflect", "rotate", "colorize", "gradient", "gradmul", "gradcol", "difference",
                           "multiply", "add", "hsv", "mix", "key", "shadow", "chisel", "smooth", "grid", "round",
                           "extend", "merge", "anti-alias", "alphamul"};
    const char* args[] = {"0", "1", "-1", "2", "90", "180", "270", "255", "256", "-300", "2147483647", "-2147483648",
                          "0x0", "1x1", "-1x0", "0x-1", "3x2", "-5x-5", "100x100", "2147483647x-2147483648",
                          "1.5", "0.0", "-2.5", "1e300", "255.0.255", "0.0.0", "128.128.128", "1.2", "true",
                          "false", "[1 1 1 1 1 1 1 1 1]", "[0 0 0 0 1]", "[]", "[a b c]", "pic", "smooth",
                          "none", "\"text\""};
    auto rnd = [&](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    Cell pic = image(3, 2, {rgb(255, 0, 255), pix(128, 1, 2, 3), pix(255, 0, 0, 0), rgb(9, 9, 9), 0, 1});
    value("pic: none");
    *get_global_value(canonical_of(intern_word("pic"))) = pic;
    int raised_count = 0;
    for (int round = 0; round < rounds; round++) {
      std::string list = "[";
      for (int n = 1 + (int)rnd(5); n > 0; n--) {
        list += words[rnd(sizeof words / sizeof *words)];
        for (int k = (int)rnd(4); k > 0; k--) {
          list += " ";
          list += args[rnd(sizeof args / sizeof *args)];
        }
        list += " ";
      }
      list += "]";
      int bw = 1 + (int)rnd(12), bh = 1 + (int)rnd(12);
      window(bw, bh, 0x00ABCDEF);
      region = {{(int)rnd(4) - 2, (int)rnd(4) - 2, (int)rnd(14), (int)rnd(14)}};
      int fw = (int)rnd(10), fh = (int)rnd(10), fx0 = (int)rnd(8) - 3, fy0 = (int)rnd(8) - 3;
      Cell effect = value(list.c_str());
      Cell colour = rnd(3) ? value("200.100.50") : none();
      Cell img = none();
      if (rnd(2)) {
        int iw = (int)rnd(5), ih = (int)rnd(5);
        std::vector<uint32_t> px((size_t)(iw * ih), pix(rnd(2) ? 0 : 255, 7, 8, 9));
        if (!px.empty()) px[0] = rgb(255, 0, 255);
        img = image(iw, ih, px);
      }
      Cell saved = rnd(4) ? none() : value("true");
      int64_t edge = rnd(2) ? -1 : 0x00FF00;
      if (raises([&] { run(colour, img, effect, fx0, fy0, fw, fh, edge, &saved); })) raised_count++;
      // Outside the face rectangle the backing image is as it was.
      Px b = pixels(backing);
      for (int y = 0; y < b.h; y++)
        for (int x = 0; x < b.w; x++)
          if (x < fx0 || y < fy0 || x >= fx0 + fw || y >= fy0 + fh) {
            ASSERT_EQ(b.at(x, y), 0x00ABCDEFu) << list << " at " << x << "," << y;
          }
    }
    // Only negative crop sizes raise here (every word is set).
    EXPECT_LT(raised_count, rounds / 4);
  }
};

TEST_F(RandomPipeline, ListsStayInsideTheImages) { lists(2000, 12345); }

// The same with a collection at every allocation: the working and result
// images, arguments and snapshots are all reachable while effects run.
TEST_F(RandomPipeline, ListsSurviveCollectionAtEveryAllocation) {
  int64_t ballast_max = gc.ballast_max, ballast = gc.ballast;
  gc_blocker--;
  gc.ballast_max = 0;
  gc.ballast = 0;
  lists(60, 777);
  gc.ballast_max = ballast_max;
  gc.ballast = ballast;
  gc_blocker++;
}

}  // namespace
