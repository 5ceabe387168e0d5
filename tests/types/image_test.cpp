// Image internals scripts cannot see: the transparency flag cache, cleared
// new pixels, and specification data checked against its length.
#include "series_support.h"
#include "types/series_frame.h"
#include "types/image.h"

using namespace series_frame;

namespace {

Cell spec_image(std::initializer_list<Cell> cells) {
  std::vector<Cell> v(cells);
  Cell out;
  EXPECT_TRUE(make_image_from_spec(v.data(), (uint32_t)v.size(), &out));
  return out;
}

TEST_F(Series, NewImagesAreClearAndSized) {
  // Dirty a pool unit of the size the image will take, then free it.
  SerH junk = make_series(4 * 4 + 1, 4);
  memset(SER_DATA(junk), 0xAB, 4 * 4 * 4);
  free_series(junk);
  Cell img = *new_image(nullptr, 4, 4);
  ASSERT_EQ(image_pixel_count(&img), 16u);
  for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(image_pixels(&img)[i], 0u);
  EXPECT_EQ(image_info(&img)->width, 4u);
  EXPECT_EQ(image_info(&img)->height, 4u);
  EXPECT_EQ(image_info(&img)->flags, 0u);
  // 65536 x 65536 pixels overflow 32 bits; the check is made in 64.
  bool refused = false;
  try {
    new_image(nullptr, 65536, 65536);
  } catch (RaiseSignal&) {
    refused = VAL_ERR_CODE(THROWN_CELL) == ERR_NO_MEMORY;
  }
  EXPECT_TRUE(refused);
}

TEST_F(Series, TransparencyFlagsFollowThePixels) {
  // Given transparency that is all opaque still answers "no alpha".
  Cell opaque = spec_image({P(2, 1), Bin("\x01\x02\x03\x04\x05\x06"), Bin(std::string("\x00\x00", 2))});
  EXPECT_EQ(image_info(&opaque)->flags, (uint32_t)IMAGE_NO_ALPHA);
  Cell clear = spec_image({P(2, 1), TUP({1, 2, 3}), I(128)});
  EXPECT_EQ(image_info(&clear)->flags, (uint32_t)IMAGE_HAS_ALPHA);
  EXPECT_TRUE(image_has_alpha(&clear, false));

  Cell img = *new_image(nullptr, 2, 1);
  Cell keep = img;
  EXPECT_FALSE(image_has_alpha(&img, true));
  EXPECT_EQ(image_info(&img)->flags, (uint32_t)IMAGE_NO_ALPHA);
  // Every pixel change drops the cached answer, so the next question scans.
  run(A_POKE, img, {{1, I(2)}, {2, I(255)}});
  EXPECT_EQ(image_info(&keep)->flags, 0u);
  EXPECT_TRUE(image_has_alpha(&keep, true));
  run(A_CHANGE, at_index(keep, 1), {{1, TUP({1, 1, 1, 0})}});
  EXPECT_FALSE(image_has_alpha(&keep, true));
  run(A_INSERT, keep, {{1, I(7)}});
  EXPECT_TRUE(image_has_alpha(&keep, false));
  run(A_REMOVE, keep);
  EXPECT_FALSE(image_has_alpha(&keep, false));
  // Copies take the flags over.
  image_has_alpha(&clear, true);
  Cell copy = run(A_COPY, clear);
  EXPECT_EQ(image_info(&copy)->flags, (uint32_t)IMAGE_HAS_ALPHA);
}

TEST_F(Series, ShortSpecificationDataIsRefused) {
  struct { std::vector<Cell> cells; } cases[] = {
      {{P(2, 2), Bin("\x01\x02\x03")}},                       // 1 of 4 RGB triples
      {{P(1, 1), Bin("\x01\x02\x03"), Bin("")}},              // no T byte
      {{P(2, 1), BLK({TUP({1, 2, 3})})}},                     // 1 of 2 tuples
      {{P(1, 1), BLK({I(1)})}},                               // not a tuple
  };
  for (auto& c : cases) {
    bool refused = false;
    try {
      Cell out;
      make_image_from_spec(c.cells.data(), (uint32_t)c.cells.size(), &out);
    } catch (RaiseSignal&) {
      refused = VAL_ERR_CODE(THROWN_CELL) == ERR_INVALID_ARG;
    }
    EXPECT_TRUE(refused) << M(c.cells[1]);
  }
  Cell out;
  Cell not_size[] = {I(3)};
  EXPECT_FALSE(make_image_from_spec(not_size, 1, &out));
}

TEST_F(Series, PixelRoutines) {
  uint32_t px[4] = {0x05000000u, 0, 0, 0};
  fill_image_color(px, 0x00102030u, 2, true);
  EXPECT_EQ(px[0], 0x05102030u);
  EXPECT_EQ(px[1], 0x00102030u);
  uint8_t rgb[6];
  pixels_to_rgb(px, 2, rgb, false);
  EXPECT_EQ(rgb[0], 0x10);
  EXPECT_EQ(rgb[2], 0x30);
  EXPECT_EQ(find_alpha(px, 4, 5), 0);
  EXPECT_EQ(find_pixel(px, 4, 0xFF102030u, true), 0);
  EXPECT_EQ(find_pixel(px, 4, 0x00102030u, false), 1);
  Cell t;
  pixel_to_tuple(0x05102030u, &t);
  EXPECT_EQ(tuple_to_pixel(&t, 0), 0x05102030u);
  Cell t3 = TUP({1, 2, 3});
  EXPECT_EQ(tuple_to_pixel(&t3, 0x7F000000u), 0x7F010203u);
}

}  // namespace
