// Exact checks of the renderer's arithmetic on tiny images: the blend
// formulas of both pixel formats, the image spans and the gradient
// functions and tables.  Scripts see only whole drawings; these pin the
// numbers that every drawing is made of.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "agg_renderer_base.h"
#include "agg_span_interpolator_linear.h"
#include "graphics/draw/gradient.h"
#include "graphics/draw/pixfmt.h"

using namespace gfx;

namespace {

struct Tiny {
  std::vector<uint32_t> px;
  agg::rendering_buffer rb;
  Tiny(int w, int h, uint32_t fill) : px((size_t)w * h, fill), rb((uint8_t*)px.data(), w, h, w * 4) {}
};

// A pixel as bytes blue, green, red, transparency.
uint32_t bgrt(unsigned b, unsigned g, unsigned r, unsigned t) { return t << 24 | r << 16 | g << 8 | b; }

TEST(Pixfmt, PlainBlendTable) {
  struct Case {
    uint32_t before;
    agg::rgba8 colour;
    uint8_t cover;
    uint32_t after;
  } cases[] = {
      {bgrt(10, 20, 30, 0), agg::rgba8(255, 255, 255, 255), 255, bgrt(255, 255, 255, 0)},
      {bgrt(10, 20, 30, 200), agg::rgba8(255, 255, 255, 255), 255, bgrt(255, 255, 255, 0)},
      {bgrt(10, 20, 30, 77), agg::rgba8(255, 0, 0, 0), 255, bgrt(10, 20, 30, 77)},      // alpha 0: untouched
      {bgrt(0, 0, 0, 0), agg::rgba8(255, 255, 255, 128), 255, bgrt(127, 127, 127, 0)},
      {bgrt(0, 0, 0, 255), agg::rgba8(255, 255, 255, 128), 255, bgrt(127, 127, 127, 127)},
      // cover 127: alpha 255 * 128 >> 8 = 127
      {bgrt(0, 0, 0, 0), agg::rgba8(255, 255, 255, 255), 127, bgrt(126, 126, 126, 0)},
  };
  for (auto& c : cases) {
    Tiny t(1, 1, c.before);
    PixfmtPlain pf(t.rb);
    pf.blend_hline(0, 0, 1, c.colour, c.cover);
    EXPECT_EQ(t.px[0], c.after) << std::hex << c.before;
    Tiny u(1, 1, c.before);
    PixfmtPlain pu(u.rb);
    pu.blend_solid_hspan(0, 0, 1, c.colour, &c.cover);
    EXPECT_EQ(u.px[0], c.after) << std::hex << c.before;
  }
}

TEST(Pixfmt, PremultipliedBlend) {
  Tiny t(2, 1, bgrt(100, 100, 100, 100));
  PixfmtPremul pf(t.rb);
  agg::rgba8 c(50, 50, 50, 128);
  pf.blend_color_hspan(0, 0, 1, &c, nullptr, 255);
  // channel 50 + (100 * 127 >> 8) = 99; T 100 * 127 >> 8 = 49
  EXPECT_EQ(t.px[0], bgrt(99, 99, 99, 49));
  uint8_t cover = 100;
  pf.blend_color_hspan(1, 0, 1, &c, &cover, 255);
  // alpha' = 128 * 101 >> 8 = 50; channel (50 * 101 + 100 * 205) >> 8 = 99; T 100 * 205 >> 8 = 80
  EXPECT_EQ(t.px[1], bgrt(99, 99, 99, 80));
}

TEST(Pixfmt, ColourSpanRules) {
  Tiny t(3, 1, bgrt(1, 2, 3, 4));
  PixfmtPlain pf(t.rb);
  agg::rgba8 span[3] = {agg::rgba8(9, 9, 9, 0), agg::rgba8(200, 100, 50, 255), agg::rgba8(255, 255, 255, 128)};
  pf.blend_color_hspan(0, 0, 3, span, nullptr, 255);
  EXPECT_EQ(t.px[0], bgrt(1, 2, 3, 4));          // skipped
  EXPECT_EQ(t.px[1], bgrt(50, 100, 200, 0));     // copied opaque
  EXPECT_NE(t.px[2], bgrt(1, 2, 3, 4));          // blended
}

TEST(Pixfmt, BlendFromOverlappingShiftsRight) {
  Tiny t(4, 1, 0);
  for (int k = 0; k < 4; k++) t.px[k] = bgrt(k + 1, 0, 0, 0);
  PixfmtPlain pf(t.rb);
  agg::renderer_base<PixfmtPlain> rb(pf);
  rb.blend_from(pf, nullptr, 1, 0);
  EXPECT_EQ(t.px[0], bgrt(1, 0, 0, 0));
  EXPECT_EQ(t.px[1], bgrt(1, 0, 0, 0));
  EXPECT_EQ(t.px[2], bgrt(2, 0, 0, 0));
  EXPECT_EQ(t.px[3], bgrt(3, 0, 0, 0));
}

TEST(Pixfmt, BlendFromSkipsClearAndBlendsHalf) {
  Tiny src(2, 1, 0), dst(2, 1, bgrt(0, 0, 0, 0));
  src.px[0] = bgrt(255, 255, 255, 255);   // fully transparent: skipped
  src.px[1] = bgrt(255, 255, 255, 127);   // opacity 128
  PixfmtPlain ps(src.rb), pd(dst.rb);
  agg::renderer_base<PixfmtPlain> rb(pd);
  rb.blend_from(ps);
  EXPECT_EQ(dst.px[0], bgrt(0, 0, 0, 0));
  EXPECT_EQ(dst.px[1], bgrt(127, 127, 127, 0));
}

typedef agg::span_interpolator_linear<> Interp;

TEST(ImageSpan, NearestOutsideIsClear) {
  std::vector<uint32_t> img = {bgrt(1, 2, 3, 0), bgrt(4, 5, 6, 0)};
  agg::trans_affine id;
  Interp in(id);
  ImageSpan<Interp> sg(in, {img.data(), 2, 1}, false, WRAP_CLEAR, false);
  agg::rgba8 out[3];
  sg.generate(out, 0, 0, 3);
  EXPECT_EQ(out[0].r, 3);
  EXPECT_EQ(out[1].b, 4);
  EXPECT_EQ(out[2].a, 0);   // beyond the last column
}

TEST(ImageSpan, BilinearMirrorsAtTheEdge) {
  // Half a pixel past the right edge mixes the last column with its mirror,
  // that is with itself: never a background colour.
  std::vector<uint32_t> img = {bgrt(0, 0, 0, 0), bgrt(0, 0, 200, 0)};
  agg::trans_affine shift = agg::trans_affine_translation(-0.5, 0);
  shift.invert();
  Interp in(shift);
  ImageSpan<Interp> sg(in, {img.data(), 2, 1}, true, WRAP_MIRROR, false);
  agg::rgba8 out[2];
  sg.generate(out, 1, 0, 1);
  EXPECT_EQ(out[0].r, 200);
  EXPECT_EQ(out[0].a, 255);
}

TEST(ImageSpan, BilinearSamplesArePremultipliedForThePremultipliedFormat) {
  std::vector<uint32_t> img(4, bgrt(255, 255, 255, 127));   // white at opacity 128
  agg::trans_affine id;
  Interp in(id);
  ImageSpan<Interp> sg(in, {img.data(), 2, 2}, true, WRAP_MIRROR, true);
  agg::rgba8 out[1];
  sg.generate(out, 0, 0, 1);
  EXPECT_EQ(out[0].a, 128);
  EXPECT_LE(out[0].r, out[0].a);   // a straight 255 would overflow the premultiplied blend
  Tiny t(1, 1, bgrt(255, 255, 255, 0));
  PixfmtPremul pf(t.rb);
  pf.blend_color_hspan(0, 0, 1, out, nullptr, 255);
  EXPECT_GE(t.px[0] & 0xFF, 250u);   // white over white stays near white, no wrap to a dark value
}

TEST(Gradient, Distances) {
  struct Case {
    int kind, spread, x, y, d, want;
  } cases[] = {
      {GRAD_LINEAR, SPREAD_NORMAL, -50, 7, 100, -50},
      {GRAD_LINEAR, SPREAD_REPEAT, 250, 0, 100, 50},
      {GRAD_LINEAR, SPREAD_REPEAT, -30, 0, 100, 70},
      {GRAD_LINEAR, SPREAD_REFLECT, 150, 0, 100, 50},
      {GRAD_LINEAR, SPREAD_REFLECT, -30, 0, 100, 30},
      {GRAD_DIAMOND, SPREAD_NORMAL, -3, 9, 100, 9},
      {GRAD_DIAGONAL, SPREAD_NORMAL, -20, 30, 100, 6},
      {GRAD_RADIAL, SPREAD_NORMAL, 30, 40, 100, 50},
      {GRAD_CUBIC, SPREAD_NORMAL, -4, 9, 100, 6},
      {GRAD_CONIC, SPREAD_NORMAL, -10, 0, 5760, 5760},
      {GRAD_CONIC, SPREAD_NORMAL, 10, 0, 5760, 2880},
      {GRAD_LINEAR, SPREAD_REPEAT, 5, 0, 0, 0},   // d 0 counts as 1
  };
  for (auto& c : cases) {
    EXPECT_EQ(gradient_distance(c.kind, c.spread, c.x, c.y, c.d), c.want) << c.kind << " " << c.x;
    GradientFunction* f = gradient_function_new(c.kind);
    f->set_spread(c.spread);
    EXPECT_EQ(f->calculate(c.x, c.y, c.d), c.want);
    delete f;
  }
}

TEST(Gradient, Tables) {
  agg::rgba8 t[256];
  EXPECT_FALSE(gradient_table_build(nullptr, 0, t));   // no stop: no table
  uint8_t one[4] = {10, 20, 30, 0};
  ASSERT_TRUE(gradient_table_build(one, 1, t));        // one stop: solid
  EXPECT_EQ(t[0].r, 10);
  EXPECT_EQ(t[255].b, 30);
  EXPECT_EQ(t[128].a, 255);
  uint8_t two[8] = {255, 0, 0, 0, 0, 0, 255, 255};
  ASSERT_TRUE(gradient_table_build(two, 2, t));
  EXPECT_EQ(t[0].r, 255);
  EXPECT_EQ(t[0].a, 255);
  EXPECT_EQ(t[255].b, 255);
  EXPECT_EQ(t[255].a, 0);    // transparency 255 at the last stop
  EXPECT_NEAR(t[128].r, 127, 1);
  uint8_t three[12] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
  ASSERT_TRUE(gradient_table_build(three, 3, t));
  EXPECT_GE(t[127].g, 250);   // passes through green half way
  EXPECT_LE(t[127].r, 5);
}

}  // namespace
