// Value images: what the scanner makes comes back cell for cell, what an
// image cannot carry is refused when writing, and a damaged image is refused
// when loading, never half-built.
#include <string>
#include <vector>

#include "kernel/gc.h"
#include "data_support.h"
#include "kernel/value_image.h"
#include "kernel/scan.h"
#include "kernel/words.h"

namespace {

class ValueImage : public KernelData {};

SerH scan_text(const char* text) {
  SerH blk = scan_source((const uint8_t*)text, strlen(text));
  save_series(blk);
  return blk;
}

// Same cells, same spellings, same bytes, same nesting and line markers.
void expect_same(SerH a, SerH b, const std::string& where = "top") {
  ASSERT_EQ(SER_WIDTH(a), SER_WIDTH(b)) << where;
  ASSERT_EQ(SER_TAIL(a), SER_TAIL(b)) << where;
  if (SER_WIDTH(a) == 1) {
    EXPECT_EQ(memcmp(SER_DATA(a), SER_DATA(b), SER_TAIL(a) + 1), 0) << where;
    return;
  }
  for (uint32_t i = 0; i <= SER_TAIL(a); i++) {
    const Cell* x = BLK_AT(a, i);
    const Cell* y = BLK_AT(b, i);
    std::string at = where + "/" + std::to_string(i);
    ASSERT_EQ(x->type, y->type) << at;
    EXPECT_EQ(x->flags, y->flags) << at;
    EXPECT_EQ(x->lflags, y->lflags) << at;
    if (is_any_string(x->type) || is_plain_block(x->type)) {
      EXPECT_EQ(x->w2, y->w2) << at;
      EXPECT_NE(x->w1, y->w1) << at << ": a fresh series";
      expect_same(x->w1, y->w1, at);
    } else {
      EXPECT_EQ(memcmp(&x->w1, &y->w1, 12), 0) << at;
    }
  }
}

TEST_F(ValueImage, EveryScannedKindComesBack) {
  SaveMark keep;
  const char* text =
      "word Set-Word: :get-word 'lit-word /refine WORD Word\n"
      "\"text ^/ with ^(tab) escapes\" {braced\nstring} #{00FF0010} %file/path.r\n"
      "http://example.com/x user@example.com <tag attr=\"1\"> #issue\n"
      "1 -7 2147483647 1.5 -2.25E-10 $12.34 10:20:30 1:02:03.25 1-Jan-2026 "
      "2-Feb-2026/10:00+2:00 #\"a\" #\"^/\" 10x-20 1.2.3.4\n"
      "[nested [deeper (paren 1) []] ] a/b/c :a/b a/b: 'a/b a/(1 + 2)/3\n"
      "[\n  line\n  markers\n]\n";
  SerH blk = scan_text(text);
  std::string image, why;
  ASSERT_TRUE(write_value_image(blk, image, why)) << why;
  EXPECT_TRUE(is_value_image((const uint8_t*)image.data(), image.size()));
  SerH back = load_value_image((const uint8_t*)image.data(), image.size());
  ASSERT_NE(back, 0u);
  save_series(back);
  expect_same(blk, back);
  // Words come back as the same symbols, case variants included.
  EXPECT_STREQ(symbol_name(VAL_SYM(BLK_AT(back, 5))), "WORD");
  EXPECT_EQ(VAL_CANON(BLK_AT(back, 5)), VAL_CANON(BLK_AT(back, 0)));
}

TEST_F(ValueImage, RefusesWhatTheScannerDoesNotMake) {
  SaveMark keep;
  struct Case { const char* text; const char* why; } cases[] = {
      {"a b", "bound word"},
      {"#[object! [a: 1]]", "object"},
      {"#[none] #[true]", nullptr},
  };
  for (const Case& c : cases) {
    SerH blk = scan_text(c.text);
    if (std::string(c.text) == "a b") bind_global_block(BLK_HEAD(blk));
    std::string image, why;
    bool ok = write_value_image(blk, image, why);
    if (c.why) {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    } else {
      EXPECT_TRUE(ok) << c.text << ": " << why;
    }
  }
  // A block that holds itself.
  SerH loop = scan_text("[x]");
  set_series(BLK_AT(VAL_SERIES(BLK_HEAD(loop)), 0), T_BLOCK, loop, 0);
  std::string image, why;
  EXPECT_FALSE(write_value_image(loop, image, why));
  EXPECT_NE(why.find("holds itself"), std::string::npos) << why;
}

TEST_F(ValueImage, DamagedImagesAreRefused) {
  SaveMark keep;
  SerH blk = scan_text("alpha \"beta\" [gamma 1.5 [delta]] a/b");
  std::string image, why;
  ASSERT_TRUE(write_value_image(blk, image, why)) << why;
  const uint8_t* data = (const uint8_t*)image.data();
  // Cut anywhere: refused.
  for (size_t n = 0; n < image.size(); n++) EXPECT_EQ(load_value_image(data, n), 0u) << n;
  // A byte more at the end: refused.
  std::string longer = image + '\0';
  EXPECT_EQ(load_value_image((const uint8_t*)longer.data(), longer.size()), 0u);
  // Any byte changed: refused, or built into cells that point only at what
  // the image made (the collector checks every one it reaches).
  for (size_t i = 0; i < image.size(); i++) {
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::string bad = image;
      bad[i] = (char)(bad[i] ^ flip);
      SerH r = load_value_image((const uint8_t*)bad.data(), bad.size());
      if (r) save_series(r);
    }
  }
  collect_garbage();
}

}  // namespace
