// The total order over value cells and the search primitives other modules
// call directly.
#include "series_support.h"

namespace {

// Collapses any comparison result to -1, 0 or 1, so the tests check only the direction
// compare_cells reports; for example, 37 becomes 1 and -5 becomes -1.
int sign(int r) { return (r > 0) - (r < 0); }

TEST_F(Series, CompareCellsOrderingTable) {
  // Each row holds the two cells, the case flag passed to compare_cells, the wanted sign and a
  // label printed when the row fails.
  struct C { Cell a, b; bool cs; int want; const char* what; };
  // Held in a variable so the last row can pair it with at_index(s, 1), a second position in the
  // same series.
  Cell s = S("abc");
  std::vector<C> cs = {
      {I(1), D(1.0), false, 0, "integer 1 equals decimal 1.0"},
      {D(1.0), I(2), false, -1, "decimal against integer by value"},
      {M(1.0), D(1.0), false, 1, "money orders after decimal"},
      {D(1.0), M(1.0), false, -1, "decimal before money"},
      {M(1.0, "USD"), M(1.0, "EUR"), false, 0, "money ignores the currency"},
      {I(5), S("a"), false, -1, "integer before string"},
      {S("a"), I(5), false, 1, "string after integer"},
      {S("abc"), S("ABC"), false, 0, "letter case ignored"},
      {S("abc"), S("ABC"), true, 1, "letter case with the flag"},
      {S("ab"), S("abc"), false, -1, "a prefix orders first"},
      {S("b"), S("abc"), false, 1, "first difference decides"},
      {S("abc", T_FILE), S("ABC", T_FILE), false, 0, "files compare as text"},
      {Bin("a"), Bin("A"), false, 1, "binaries by bytes, case kept"},
      {Bin(std::string("\x80", 1)), Bin("\x7f"), false, 1, "binary bytes unsigned"},
      {B("1 2"), B("1 2 3"), false, -1, "block prefix first"},
      {B("1 2 3"), B("1 2"), false, 1, "longer block after"},
      {B("1 [2 3]"), B("1 [2 3]"), false, 0, "nested blocks equal"},
      {B("1 [2 4]"), B("1 [2 3]"), false, 1, "nested difference"},
      {B("1 a"), B("1 2"), false, -1, "word (lower datatype number) before integer in a block"},
      {B("\"A\""), B("\"a\""), true, -1, "case flag reaches inside blocks"},
      {CH('a'), CH('A'), false, 0, "chars fold"},
      {CH('a'), CH('A'), true, 1, "chars with case"},
      {LOG(false), LOG(true), false, -1, "false before true"},
      {NON(), NON(), false, 0, "none equals none"},
      {WRD("abc"), WRD("ABC"), false, 0, "words by canonical symbol"},
      {WRD("abc"), WRD("abd"), false, -1, "words by name"},
      {P(1, 2), P(2, 1), false, 1, "pairs: y first"},
      {TUP({1, 2, 3}), TUP({1, 2, 3, 0}), false, 0, "tuples over the longer length"},
      {TYPE(T_INTEGER), TYPE(T_STRING), false, -1, "datatypes by number"},
      {D(0.1 + 0.2), D(0.3), false, 0, "decimals near-equal"},
      {I(-2147483647 - 1), I(2147483647), false, -1, "integer extremes do not wrap"},
      {s, at_index(s, 1), false, -1, "same series, earlier position: a orders first"},
  };
  // The row's case flag goes in as the third argument, and its label is streamed into the failure
  // message.
  for (auto& c : cs) EXPECT_EQ(sign(compare_cells(&c.a, &c.b, c.cs)), c.want) << c.what;
  // The order is antisymmetric over a mixed table.
  std::vector<Cell> mixed = {I(3), D(2.5), S("x"), S("X"), B("1"), WRD("w"), CH('c'), NON(), LOG(true), Bin("z")};
  // Each ordered pair is checked, including a cell against itself, and sign(a, b) must be minus
  // sign(b, a); a self-comparison therefore has to give 0.
  for (auto& a : mixed)
    for (auto& b : mixed) EXPECT_EQ(sign(compare_cells(&a, &b, false)), -sign(compare_cells(&b, &a, false))) << M(a) << " " << M(b);
}

TEST_F(Series, EqualityHelpersAndNameMatch) {
  Cell a = I(1), d = D(1.0), s = S("a");
  // An integer and a decimal of equal value count as equal although their types differ.
  EXPECT_TRUE(cells_equal(&a, &d, false));
  EXPECT_FALSE(cells_equal(&a, &s, false));
  Cell blk = B("1 x \"Y\" y");
  Cell y = S("y");
  // The search starts at index 0; the block holds 1, the word x, the string "Y" and the word y at
  // indexes 0 to 3.
  Cell* found = find_equal_value(VAL_SERIES(&blk), 0, &y);
  ASSERT_NE(found, nullptr);
  // The offset from the block head is the index. 2 is the string "Y", so this search ignores
  // letter case.
  EXPECT_EQ(found - BLK_HEAD(VAL_SERIES(&blk)), 2);
  // From index 3 only the word y is left, and a string does not equal it, so the result is null.
  EXPECT_EQ(find_equal_value(VAL_SERIES(&blk), 3, &y), nullptr);
  Cell name = S("Select");
  // match_name_nocase returns 2 for an exact match, 1 for a match that differs only in case, and 0
  // otherwise. A prefix such as "SELEC" gives 0.
  EXPECT_EQ(match_name_nocase(VAL_SERIES(&name), 0, (const uint8_t*)"Select", 6), 2);
  EXPECT_EQ(match_name_nocase(VAL_SERIES(&name), 0, (const uint8_t*)"SELECT", 6), 1);
  EXPECT_EQ(match_name_nocase(VAL_SERIES(&name), 0, (const uint8_t*)"SELEC", 5), 0);
  // The start offset 1 compares "elect" with the series from its second character, which is an
  // exact match.
  EXPECT_EQ(match_name_nocase(VAL_SERIES(&name), 1, (const uint8_t*)"elect", 5), 2);
  Cell f = test_function([](const Cell&, const Cell&) { return NON(); }, 3);
  // The count given to test_function comes back here, 3.
  EXPECT_EQ(count_args_before_refinement(&f), 3);
}

TEST_F(Series, MinimumOfAndMaximumOf) {
  Cell out;
  Cell b = B("3 1 4 1 5");
  // The second argument is a stride: with 1, all of 3 1 4 1 5 are compared, and the minimum 1 sits
  // at indexes 1 and 3.
  ASSERT_TRUE(series_min_max(&b, 1, false, false, &out));
  EXPECT_EQ(VAL_INDEX(&out), 1u);   // ties keep the first
  ASSERT_TRUE(series_min_max(&b, 1, true, false, &out));
  EXPECT_EQ(VAL_INDEX(&out), 4u);
  ASSERT_TRUE(series_min_max(&b, 2, false, false, &out));   // only 3 4 5 are looked at
  EXPECT_EQ(VAL_INDEX(&out), 0u);
  Cell t = S("bAc");
  ASSERT_TRUE(series_min_max(&t, 0, false, false, &out));
  EXPECT_EQ(VAL_INDEX(&out), 1u);
  // With the case flag set, 'A' (65) still sorts below 'b' and 'c', so the minimum stays at index
  // 1 and the maximum moves to 'c' at index 2.
  ASSERT_TRUE(series_min_max(&t, 1, false, true, &out));
  EXPECT_EQ(VAL_INDEX(&out), 1u);
  ASSERT_TRUE(series_min_max(&t, 1, true, true, &out));
  EXPECT_EQ(VAL_INDEX(&out), 2u);
  Cell e = S("");
  // An empty series has no minimum or maximum, so the call reports false.
  EXPECT_FALSE(series_min_max(&e, 1, false, false, &out));
}

}  // namespace
