// The round-trip property over the whole interpreter: random values of every
// datatype that has a text, built directly (not scanned), come back the same
// through mold/all then load, save/all then load, and (for literals) save
// then load, in each binary base; mold may only refuse a value with an error.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kernel/gc.h"
#include "support/boot.h"
#include "support/global_room.h"
#include "support/value_builder.h"

namespace {

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    boot_once();
    static bool set_up = false;
    if (!set_up) do_string(value_builder::setup_code());
    set_up = true;
  }
};

TEST_F(RoundTrip, RandomValuesComeBackTheSame) {
  std::mt19937 rng(20240521);
  int kept = 0, refused = 0;
  for (int base : {16, 2, 64}) {
    std::string set_base = "system/options/binary-base: " + std::to_string(base);
    do_string(set_base.c_str());
    for (int i = 0; i < 2000; i++) {
      SaveMark mark;
      std::vector<uint8_t> data(96);
      for (uint8_t& b : data) b = (uint8_t)rng();
      value_builder::Bytes bytes{data.data(), data.size()};
      Cell v;
      ASSERT_FALSE(raises([&] { value_builder::build(bytes, 3, &v); })) << i;
      save_value(&v);
      value_builder::Check c = value_builder::check_round_trip(&v);
      ASSERT_NE(c.outcome, value_builder::FAULT) << "binary base " << base << ": " << c.what;
      (c.outcome == value_builder::KEPT ? kept : refused)++;
    }
  }
  do_string("system/options/binary-base: 16");
  // Refusals are for odd word names and text nested too deep, which the
  // builder makes now and then only.
  EXPECT_GT(kept, 5000);
  EXPECT_LT(refused, kept / 5);
}

// Values the fuzz target found, built from its input the same way (the
// first byte picks the binary base): each is kept or refused, never a fault.
TEST_F(RoundTrip, FuzzFoundValuesComeBackTheSame) {
  // A lit-path headed by the issue #:DR, whose plain path text read back
  // with a word of that name at its head.
  static const std::string found[] = {
      std::string("\xf8\x1e\xc0\xa1\x3d\xa9\x00\x5a\x52\x34\xc2\x64\x06\x94\xd8\x83"
                  "\xf0\x6e\x2e\x93\x57\xdf\xdf", 23),
  };
  static const int bases[] = {16, 2, 64};
  for (const std::string& input : found) {
    value_builder::Bytes bytes{(const uint8_t*)input.data(), input.size()};
    int base = bases[bytes.byte() % 3];
    std::string set_base = "system/options/binary-base: " + std::to_string(base);
    do_string(set_base.c_str());
    int values = 0;
    while (!bytes.done()) {
      SaveMark one;
      Cell v;
      if (raises([&] { value_builder::build(bytes, 3, &v); })) continue;
      save_value(&v);
      value_builder::Check c = value_builder::check_round_trip(&v);
      EXPECT_NE(c.outcome, value_builder::FAULT) << "binary base " << base << ": " << c.what;
      values++;
    }
    EXPECT_GT(values, 0);
  }
  do_string("system/options/binary-base: 16");
}

// A fault report molds the value loaded back, which mold/all may refuse (a
// word whose name has no text, such as one a wrong text read back as): the
// report falls back to the plain text instead of raising outside any catch
// point.
TEST_F(RoundTrip, FaultReportsWriteValuesMoldAllRefuses) {
  SaveMark mark;
  Cell path;
  set_series(&path, T_LIT_PATH, make_block(nullptr, 2), 0);
  save_value(&path);
  init_word(append_value(VAL_SERIES(&path)), intern_word("#:F*"), T_WORD);
  init_word(append_value(VAL_SERIES(&path)), intern_word("b"), T_WORD);
  ASSERT_EQ(raised_code([&] { value_builder::mold_of(&path, MOLD_ALL); }), ERR_INVALID_ARG);
  EXPECT_EQ(value_builder::report_text(&path, MOLD_ALL),
            "'#:F*/b\n(plain mold: mold/all raised error " + std::to_string(ERR_INVALID_ARG) + ")");
  EXPECT_EQ(value_builder::report_text(&path, 0), "'#:F*/b");
  // Nothing is left behind: the next mold writes from a clean state.
  EXPECT_EQ(value_builder::mold_of(VAL_BLK(&path) + 1, MOLD_ALL), "b");
}

// Every datatype's mark hook keeps what its values hold: values of every
// kind, reachable only from one saved block, read the same after
// collections that reuse whatever was freed.
TEST_F(RoundTrip, ValuesKeepTheirDataThroughCollections) {
  std::mt19937 rng(7);
  SaveMark mark;
  Cell holder;
  set_series(&holder, T_BLOCK, make_block(nullptr, 400), 0);
  save_value(&holder);
  std::vector<std::string> before;
  for (int i = 0; i < 400; i++) {
    SaveMark inner;   // each value's own series: kept by the holder alone
    std::vector<uint8_t> data(96);
    for (uint8_t& b : data) b = (uint8_t)rng();
    value_builder::Bytes bytes{data.data(), data.size()};
    Cell v;
    ASSERT_FALSE(raises([&] { value_builder::build(bytes, 3, &v); })) << i;
    *append_value(VAL_SERIES(&holder)) = v;
  }
  auto text_of = [](const Cell* v) {
    std::string t;
    if (raises([&] { mold_to_text(t, v, MOLD_ALL); })) t = "(refused)";
    reset_mold_state();
    return t;
  };
  for (uint32_t i = 0; i < SER_TAIL(VAL_SERIES(&holder)); i++) before.push_back(text_of(BLK_AT(VAL_SERIES(&holder), i)));
  for (int round = 0; round < 3; round++) {
    collect_garbage();
    for (int k = 0; k < 2000; k++) make_string_c("garbage that takes the freed nodes");
  }
  collect_garbage();
  for (uint32_t i = 0; i < before.size(); i++)
    EXPECT_EQ(text_of(BLK_AT(VAL_SERIES(&holder), i)), before[i]) << i;
}

// Loading binds words into the global context, whose room is fixed, so a
// process that loads input after input (the round-trip fuzz targets) fills
// it; then a load that needs a new word raises globals-full, and a sound
// value fails its round trip because of the inputs before it.  global_room
// gives the room back between inputs, and the words of start-up keep
// working.
TEST_F(RoundTrip, AFullGlobalContextIsEmptiedBetweenInputs) {
  global_room::make_room(0);   // the first call: the words there are now stay
  const uint32_t start = CTX_LEN(global_context);
  // A path of a new word and files that mold/all writes as a construction.
  const std::string path = "\x8e" "l/l/%\"\xe2:\xff" "h_ )\"/%\"h,_ )\"";
  auto round_trip = [&] {
    SaveMark mark;
    Cell blk;
    set_series(&blk, T_BLOCK, scan_source((const uint8_t*)path.data(), path.size()), 0);
    save_value(&blk);
    return value_builder::check_round_trip(VAL_BLK(&blk));
  };
  {
    // The filling words stay in use, so the collector cannot give their
    // room back.
    SaveMark keep_fills;
    int code = -1;
    for (int n = 0; code == -1 && n < 100; n++) {
      std::string text = "#[none";
      for (int i = 0; i < 1000; i++) text += " fill-" + std::to_string(n) + "-" + std::to_string(i);
      text += "]";
      code = raised_code([&] {
        Cell filled;
        set_series(&filled, T_BLOCK, scan_source((const uint8_t*)text.data(), text.size()), 0);
        save_value(&filled);
      });
    }
    ASSERT_EQ(code, ERR_GLOBALS_FULL);
    // Nothing holds the filling words once scanned: the collector gives
    // their room back, and the round trip is kept.
    value_builder::Check full = round_trip();
    EXPECT_EQ(full.outcome, value_builder::KEPT) << full.what;
  }

  ASSERT_TRUE(global_room::make_room(path.size()));
  EXPECT_EQ(CTX_LEN(global_context), start);
  value_builder::Check again = round_trip();
  EXPECT_EQ(again.outcome, value_builder::KEPT) << again.what;
  Cell* r = do_string("rt-new-word: 5  rt-new-word + length? first system/words");
  ASSERT_EQ(r->type, T_INTEGER);
  EXPECT_EQ(VAL_INT(r), 5 + (int32_t)CTX_LEN(global_context));
  EXPECT_FALSE(global_room::make_room(path.size()));   // room enough: nothing dropped
}

}  // namespace
