// integer!, decimal! and money!: arithmetic, overflow, mixed datatypes,
// comparison and conversions, as tables of cases.
#include "scalar_support.h"

#include <cmath>

namespace {

// The int32 bounds, used to probe where 32-bit results would wrap.
const int32_t MIN = INT32_MIN, MAX = INT32_MAX;

#define L __LINE__

// Each row gives an action, a left value, a right value and the expected cell. Exact integer
// division stays integer (6 / 2 = 3), while inexact division gives a decimal (7 / 2 = 3.5).
// Remainder takes the sign of the dividend (-7 rem 2 = -1), and MIN rem -1 gives 0. Power always
// answers with a decimal, and 0 ** -1 gives 0.0 rather than infinity. A char added to an integer
// counts as its code (1 + 'A' = 66).
TEST_F(Scalar, IntegerArithmetic) {
  const ActionCase cases[] = {
      {A_ADD, I(2), I(3), I(5), L},
      {A_ADD, I(MAX), I(-1), I(MAX - 1), L},
      {A_ADD, I(MIN), I(MAX), I(-1), L},
      {A_SUBTRACT, I(MIN), I(-1), I(MIN + 1), L},
      {A_SUBTRACT, I(-1), I(MAX), I(MIN), L},
      {A_MULTIPLY, I(-65536), I(32768), I(MIN), L},
      {A_DIVIDE, I(6), I(2), I(3), L},
      {A_DIVIDE, I(7), I(2), D(3.5), L},
      {A_DIVIDE, I(MIN), I(1), I(MIN), L},
      {A_DIVIDE, I(-9), I(-1), I(9), L},
      {A_REMAINDER, I(7), I(2), I(1), L},
      {A_REMAINDER, I(-7), I(2), I(-1), L},
      {A_REMAINDER, I(5), I(-1), I(0), L},
      {A_REMAINDER, I(MIN), I(-1), I(0), L},
      {A_POWER, I(2), I(3), D(8.0), L},
      {A_POWER, I(0), I(-1), D(0.0), L},
      {A_AND, I(12), I(10), I(8), L},
      {A_OR, I(12), I(10), I(14), L},
      {A_XOR, I(12), I(10), I(6), L},
      {A_MINIMUM, I(3), I(-4), I(-4), L},
      {A_MAXIMUM, I(3), I(-4), I(3), L},
      {A_ADD, I(1), CH('A'), I(66), L},
      // mixed: the wider datatype answers
      {A_ADD, I(2), D(1.5), D(3.5), L},
      {A_SUBTRACT, I(2), D(0.5), D(1.5), L},
      {A_DIVIDE, I(3), D(2.0), D(1.5), L},
      {A_MULTIPLY, I(2), M(1.25, "USD"), M(2.5, "USD"), L},
      {A_SUBTRACT, I(5), M(1, "EUR"), M(4, "EUR"), L},
      {A_ADD, I(2), P(1, 2), P(3, 4), L},
      {A_MULTIPLY, I(2), TM(60), TM(120), L},
      {A_ADD, I(2), TUP({1, 2, 3}), TUP({3, 4, 5}), L},
      {A_ADD, I(1), DT(2011, 12, 31), DT(2012, 1, 1), L},
      {A_MINIMUM, I(2), D(1.5), D(1.5), L},
  };
  // expect_actions runs every row through the action and reports a mismatch by the row's line.
  expect_actions(cases);
}

// Each overflow row is a result that 32-bit arithmetic would silently wrap. For example, MIN + MIN
// is -2^32, which wraps to 0, and 65536 * 65536 is 2^32. Mixing an integer with a datatype that
// the action does not take raises ERR_EXPECT_SET, as with and on a decimal, greater? on a string,
// or subtract with a pair.
TEST_F(Scalar, IntegerErrors) {
  const ActionErr cases[] = {
      {A_ADD, I(MAX), I(1), ERR_OVERFLOW, L},
      {A_ADD, I(MIN), I(MIN), ERR_OVERFLOW, L},   // wrapped to 0 once
      {A_ADD, I(MIN), I(-1), ERR_OVERFLOW, L},
      {A_SUBTRACT, I(MIN), I(1), ERR_OVERFLOW, L},
      {A_SUBTRACT, I(0), I(MIN), ERR_OVERFLOW, L},   // was not caught
      {A_SUBTRACT, I(MAX), I(-1), ERR_OVERFLOW, L},
      {A_MULTIPLY, I(65536), I(65536), ERR_OVERFLOW, L},
      {A_MULTIPLY, I(-1), I(MIN), ERR_OVERFLOW, L},
      {A_MULTIPLY, I(MIN), I(-1), ERR_OVERFLOW, L},
      {A_DIVIDE, I(MIN), I(-1), ERR_OVERFLOW, L},
      {A_DIVIDE, I(1), I(0), ERR_ZERO_DIVIDE, L},
      {A_REMAINDER, I(1), I(0), ERR_ZERO_DIVIDE, L},
      {A_DIVIDE, I(1), D(0.0), ERR_ZERO_DIVIDE, L},
      {A_AND, I(1), D(1.0), ERR_EXPECT_SET, L},
      {A_GREATERQ, I(1), STR("a"), ERR_EXPECT_SET, L},
      {A_SUBTRACT, I(1), P(1, 1), ERR_EXPECT_SET, L},
  };
  expect_action_errors(cases);
  // Negating MIN, or taking its absolute value, would give 2147483648, which does not fit, so both
  // raise an error instead of returning MIN.
  EXPECT_RAISES(ERR_OVERFLOW, act(A_NEGATE, I(MIN)));
  EXPECT_RAISES(ERR_OVERFLOW, act(A_ABSOLUTE, I(MIN)));
  // Series actions such as first are refused on integers with ERR_CANNOT_USE.
  EXPECT_RAISES(ERR_CANNOT_USE, act(A_FIRST, I(1)));
}

// equal? compares across integer, char and decimal by value (65 equals #"A", 1 equals 1.0).
// strict-equal? also requires the same datatype. Comparing with a string or none gives false
// rather than an error.
TEST_F(Scalar, IntegerComparisons) {
  struct C { int action; Cell a, b; bool want; int line; };
  const C cases[] = {
      {A_EQUALQ, I(65), CH('A'), true, L},
      {A_STRICT_EQUALQ, I(65), CH('A'), false, L},
      {A_STRICT_NOT_EQUALQ, I(65), CH('A'), true, L},
      {A_EQUALQ, I(1), D(1.0), true, L},
      {A_STRICT_EQUALQ, I(1), D(1.0), false, L},
      {A_NOT_EQUALQ, I(1), D(1.0), false, L},
      {A_EQUALQ, I(1), STR("1"), false, L},
      {A_NOT_EQUALQ, I(1), NON(), true, L},
      {A_GREATERQ, I(2), D(1.5), true, L},
      {A_LESSERQ, I(MIN), I(MAX), true, L},
      {A_GREATER_OR_EQUALQ, I(3), I(3), true, L},
      {A_LESSER_OR_EQUALQ, I(4), I(3), false, L},
  };
  // Every result is expected to be a logic cell matching the row's want.
  for (const C& c : cases) EXPECT_CELL(act(c.action, c.a, c.b), LOG(c.want)) << "line " << c.line;
}

TEST_F(Scalar, IntegerOneArgument) {
  EXPECT_CELL(act(A_NEGATE, I(5)), I(-5));
  // Complement is bitwise, so 0 becomes -1.
  EXPECT_CELL(act(A_COMPLEMENT, I(0)), I(-1));
  EXPECT_CELL(act(A_ABSOLUTE, I(-7)), I(7));
  EXPECT_CELL(act(A_ODDQ, I(-3)), LOG(true));
  EXPECT_CELL(act(A_EVENQ, I(0)), LOG(true));
  EXPECT_CELL(act(A_NEGATIVEQ, I(0)), LOG(false));
  EXPECT_CELL(act(A_POSITIVEQ, I(1)), LOG(true));
  EXPECT_CELL(act(A_ZEROQ, I(0)), LOG(true));
}

// For a positive n the result falls in 1..n, for a negative n in n..-1, and 0 returns 0. The loop
// repeats each draw to exercise the range.
TEST_F(Scalar, IntegerRandom) {
  for (int i = 0; i < 50; i++) {
    EXPECT_CELL(rnd(I(1)), I(1));
    EXPECT_CELL(rnd(I(0)), I(0));
    // Casting the temporary to a const reference lets its address be taken; the temporary lives
    // until the end of this statement.
    int32_t r = VAL_INT(&(const Cell&)rnd(I(-3)));
    EXPECT_TRUE(r >= -3 && r <= -1) << r;
    Cell s = rnd(I(6), false, true);
    EXPECT_TRUE(VAL_INT(&s) >= 1 && VAL_INT(&s) <= 6);
  }
  // Seeding returns unset rather than a number.
  EXPECT_EQ(rnd(I(42), true).type, T_UNSET);
  // The draw after seeding with 42 is recorded, then the same seed must reproduce it.
  Cell a = rnd(I(1000000));
  rnd(I(42), true);
  EXPECT_CELL(rnd(I(1000000)), a);   // reseeding replays the sequence
}

// Each spec must give the same cell through both to and make. Issue text is read as hex, so
// ffffffff becomes -1. Binary is read big-endian from at most its first four bytes ({1 0} gives
// 256), and an empty binary gives 0. A time gives whole seconds, and a decimal is truncated toward
// zero (-2.9 becomes -2). A string that is too large for 32 bits comes back as a decimal rather
// than failing.
TEST_F(Scalar, IntegerMakeTo) {
  struct C { Cell spec; Cell want; int line; };
  const C cases[] = {
      {NON(), I(0), L},
      {ISS("FF"), I(255), L},
      {ISS("ffffffff"), I(-1), L},
      {ISS("123456789"), I(0x12345678), L},   // first 8 characters only
      {BIN({1, 0}), I(256), L},
      {BIN({1, 2, 3, 4, 5}), I(0x01020304), L},
      {BIN({}), I(0), L},
      {LOG(true), I(1), L},
      {CH('a'), I(97), L},
      {TM(3723, 500), I(3723), L},
      {D(-2.9), I(-2), L},
      {D(2147483647.0), I(MAX), L},
      {D(-2147483648.0), I(MIN), L},
      {STR("12"), I(12), L},
      {STR(" -5 "), I(-5), L},
      {STR("3.9"), I(3), L},
      {STR("99999999999"), D(99999999999.0), L},
  };
  // to and make are checked against the same expected cell.
  for (const C& c : cases) {
    EXPECT_CELL(to(T_INTEGER, c.spec), c.want) << "line " << c.line;
    EXPECT_CELL(mk(T_INTEGER, c.spec), c.want) << "line " << c.line;
  }
  // Decimals outside the int32 range overflow; 2147483647.0 in the table above is the largest that
  // converts.
  EXPECT_RAISES(ERR_OVERFLOW, to(T_INTEGER, D(1e10)));
  EXPECT_RAISES(ERR_OVERFLOW, to(T_INTEGER, D(2147483648.0)));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_INTEGER, ISS("xyz")));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_INTEGER, STR("abc")));
  // An empty string is rejected, not read as 0.
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_INTEGER, STR("")));
  // Money and dates have no integer conversion.
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_INTEGER, M(1)));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_INTEGER, DT(2000, 1, 1)));
}

TEST_F(Scalar, DecimalNearEquality) {
  EXPECT_TRUE(decimals_near_equal(0.1 + 0.2, 0.3));
  EXPECT_TRUE(decimals_near_equal(1.0, std::nextafter(1.0, 2.0)));
  EXPECT_FALSE(decimals_near_equal(1.0, 1.0000001));
  EXPECT_TRUE(decimals_near_equal(0.0, 0.0));
  EXPECT_FALSE(decimals_near_equal(0.0, 1e-300));
  EXPECT_CELL(act(A_EQUALQ, D(0.1 + 0.2), D(0.3)), LOG(true));
  EXPECT_CELL(act(A_GREATERQ, D(0.1 + 0.2), D(0.3)), LOG(false));
  EXPECT_CELL(act(A_LESSER_OR_EQUALQ, D(0.1 + 0.2), D(0.3)), LOG(true));
}

// Remainder keeps the dividend's sign (-7.5 rem 2 = -1.5), and 0.0 ** -1.0 gives 0.0. A decimal
// with money takes the money's denomination, and with a pair it scales both parts (1.5 * 10x10 =
// 15x15). With a time it is read as seconds, so 1.5 + 1 second gives 2 seconds and 500000000
// nanoseconds.
TEST_F(Scalar, DecimalArithmetic) {
  const ActionCase cases[] = {
      {A_ADD, D(1.5), D(2.25), D(3.75), L},
      {A_SUBTRACT, D(1.5), I(2), D(-0.5), L},
      {A_MULTIPLY, D(1.5), I(2), D(3.0), L},
      {A_DIVIDE, D(1.0), D(4.0), D(0.25), L},
      {A_REMAINDER, D(7.5), I(2), D(1.5), L},
      {A_REMAINDER, D(-7.5), I(2), D(-1.5), L},
      {A_POWER, D(2.5), I(0), D(1.0), L},
      {A_POWER, D(0.0), D(-1.0), D(0.0), L},
      {A_POWER, D(4.0), D(0.5), D(2.0), L},
      {A_MINIMUM, D(2.5), I(1), D(1.0), L},
      {A_MAXIMUM, D(2.5), I(1), D(2.5), L},
      {A_ADD, D(1.5), M(1, "USD"), M(2.5, "USD"), L},
      {A_SUBTRACT, D(1.5), M(1, "USD"), M(0.5, "USD"), L},
      {A_MULTIPLY, D(1.5), P(10, 10), P(15, 15), L},
      {A_ADD, D(1.5), TM(1), TM(2, 500000000), L},
  };
  expect_actions(cases);
  // A product that overflows a double and a NaN power both raise ERR_OVERFLOW. An unsupported
  // right operand raises ERR_CANNOT_USE here, unlike the ERR_EXPECT_SET that the integer rows
  // raise.
  const ActionErr errs[] = {
      {A_DIVIDE, D(1.0), D(0.0), ERR_ZERO_DIVIDE, L},
      {A_REMAINDER, D(1.0), I(0), ERR_ZERO_DIVIDE, L},
      {A_MULTIPLY, D(1e308), D(10.0), ERR_OVERFLOW, L},
      {A_POWER, D(-8.0), D(0.5), ERR_OVERFLOW, L},   // NaN
      {A_ADD, D(1.0), STR("a"), ERR_CANNOT_USE, L},
      {A_GREATERQ, D(1.0), M(1), ERR_CANNOT_USE, L},
  };
  expect_action_errors(errs);
  // equal? between a decimal and money is false, not an error, and strict-equal? tells 1.0 apart
  // from the integer 1.
  EXPECT_CELL(act(A_EQUALQ, D(1.0), M(1)), LOG(false));
  EXPECT_CELL(act(A_STRICT_EQUALQ, D(1.0), I(1)), LOG(false));
  EXPECT_CELL(act(A_STRICT_EQUALQ, D(1.0), D(1.0)), LOG(true));
}

TEST_F(Scalar, DecimalOneArgument) {
  EXPECT_CELL(act(A_NEGATE, D(1.5)), D(-1.5));
  EXPECT_CELL(act(A_ABSOLUTE, D(-1.5)), D(1.5));
  // The decimal is truncated to an integer before the bitwise complement: 5.7 becomes 5, then -6.
  // For the same reason, 1e20 overflows.
  EXPECT_CELL(act(A_COMPLEMENT, D(5.7)), I(-6));
  EXPECT_RAISES(ERR_OVERFLOW, act(A_COMPLEMENT, D(1e20)));
  // odd? and even? also truncate first (3.9 becomes 3, which is odd), and zero? treats -0.0 as
  // zero.
  EXPECT_CELL(act(A_ODDQ, D(3.9)), LOG(true));
  EXPECT_CELL(act(A_ODDQ, D(-3.9)), LOG(true));
  EXPECT_CELL(act(A_EVENQ, D(1e300)), LOG(true));
  EXPECT_CELL(act(A_ZEROQ, D(-0.0)), LOG(true));
  EXPECT_CELL(act(A_ZEROQ, D(1e-300)), LOG(false));
  // A decimal below 1 comes back unchanged. A decimal of 1 or more gives a whole number from 1 up
  // to its integer part, capped at the int32 maximum.
  EXPECT_CELL(rnd(D(0.5)), D(0.5));
  for (int i = 0; i < 20; i++) {
    double r = get_double(&(const Cell&)rnd(D(3.7)));
    EXPECT_TRUE(r == 1.0 || r == 2.0 || r == 3.0) << r;
    double big = get_double(&(const Cell&)rnd(D(1e300)));
    EXPECT_TRUE(big >= 1.0 && big <= 2147483647.0);
  }
  // Series queries such as length? are refused on decimals.
  EXPECT_RAISES(ERR_CANNOT_USE, act(A_LENGTHQ, D(1.0)));
}

// A two-element block is a mantissa and a base-10 exponent: [15 -1] gives 1.5 and [1.5 2] gives
// 150. The exponent is truncated to an integer, so [3 1.9] gives 30. A zero mantissa returns 0 at
// once, even with a huge exponent.
TEST_F(Scalar, DecimalMakeTo) {
  struct C { Cell spec; Cell want; int line; };
  const C cases[] = {
      {D(2.5), D(2.5), L},
      {I(-3), D(-3.0), L},
      {CH('A'), D(65.0), L},
      {LOG(false), D(0.0), L},
      {TM(1, 500000000), D(1.5), L},
      {STR("2.5"), D(2.5), L},
      {BLK({I(15), I(-1)}), D(1.5), L},
      {BLK({D(1.5), I(2)}), D(150.0), L},
      {BLK({I(3), D(1.9)}), D(30.0), L},   // the fraction of e has no effect
      {BLK({I(0), I(2000000000)}), D(0.0), L},   // stops once 0
  };
  for (const C& c : cases) EXPECT_CELL(to(T_DECIMAL, c.spec), c.want) << "line " << c.line;
  // 1 times 10 to the 400th does not fit a double. A non-number element or a third element is
  // invalid.
  EXPECT_RAISES(ERR_OVERFLOW, to(T_DECIMAL, BLK({I(1), I(400)})));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_DECIMAL, BLK({I(1), STR("a")})));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_DECIMAL, BLK({I(1), I(2), I(3)})));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_DECIMAL, M(1)));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_DECIMAL, STR("x1")));
}

// Denominations match without regard to case, and the left operand's spelling is kept ("usd" +
// "USD" gives "usd"). An empty left denomination accepts any right one and stays empty. Dividing
// money by money gives a plain decimal (3 / 1 = 3.0).
TEST_F(Scalar, MoneyArithmetic) {
  const ActionCase cases[] = {
      {A_ADD, M(1), M(1, "USD"), M(2, ""), L},
      {A_ADD, M(1, "usd"), M(1, "USD"), M(2, "usd"), L},
      {A_SUBTRACT, M(5, "EUR"), M(1.5, "EUR"), M(3.5, "EUR"), L},
      {A_MULTIPLY, M(1, "USD"), I(3), M(3, "USD"), L},
      {A_DIVIDE, M(3, "USD"), I(2), M(1.5, "USD"), L},
      {A_DIVIDE, M(3), M(1), D(3.0), L},
      {A_REMAINDER, M(7), M(2), M(1), L},
      {A_MINIMUM, M(2, "USD"), M(1, "USD"), M(1, "USD"), L},
      {A_MAXIMUM, M(2, "USD"), M(1, "USD"), M(2, "USD"), L},
  };
  expect_actions(cases);
  // A denomination on the left with a different or empty one on the right raises ERR_WRONG_DENOM.
  // Money times money, greater? against an integer and money with a pair raise ERR_EXPECT_SET.
  const ActionErr errs[] = {
      {A_ADD, M(1, "USD"), M(1), ERR_WRONG_DENOM, L},
      {A_ADD, M(1, "USD"), M(1, "EUR"), ERR_WRONG_DENOM, L},
      {A_MULTIPLY, M(1), M(1), ERR_EXPECT_SET, L},
      {A_GREATERQ, M(1), I(0), ERR_EXPECT_SET, L},
      {A_ADD, M(1), P(1, 1), ERR_EXPECT_SET, L},
      {A_DIVIDE, M(1), I(0), ERR_ZERO_DIVIDE, L},
  };
  expect_action_errors(errs);
  // Against a decimal or an integer, equal? is simply false.
  EXPECT_CELL(act(A_EQUALQ, M(1), M(1)), LOG(true));
  EXPECT_CELL(act(A_GREATERQ, M(2), M(1)), LOG(true));
  EXPECT_CELL(act(A_EQUALQ, M(1), D(1.0)), LOG(false));
  EXPECT_CELL(act(A_NOT_EQUALQ, M(1), I(1)), LOG(true));
  EXPECT_CELL(act(A_NEGATE, M(2, "USD")), M(-2, "USD"));
  EXPECT_CELL(act(A_ABSOLUTE, M(-2, "USD")), M(2, "USD"));
  // Series actions such as head and copy are refused on money.
  EXPECT_RAISES(ERR_CANNOT_USE, act(A_HEAD, M(1)));
  EXPECT_RAISES(ERR_CANNOT_USE, act(A_COPY, M(1)));
}

TEST_F(Scalar, MoneyFieldsAndMake) {
  // first gives the denomination as a string and second gives the amount. Picking with false also
  // selects the amount, and an index past 2 gives none.
  Cell cur = act(A_FIRST, M(1.5, "USD"));
  ASSERT_EQ(cur.type, T_STRING);
  EXPECT_EQ(std::string((const char*)VAL_BIN(&cur), count_remaining_units(&cur)), "USD");
  EXPECT_CELL(act(A_SECOND, M(1.5, "USD")), D(1.5));
  EXPECT_CELL(act(A_PICK, M(1.5, "USD"), LOG(false)), D(1.5));
  EXPECT_CELL(act(A_PICK, M(1.5, "USD"), I(3)), NON());
  // A path can select by index but not by a field word such as amount.
  EXPECT_CELL(path_get(M(1.5, "USD"), I(2)), D(1.5));
  EXPECT_RAISES(ERR_INVALID_PATH, path_get(M(1.5), WRD("amount")));
  // Poking index 2 replaces the amount, and poking index 1 replaces the denomination from a word
  // or a string. The 4-character EURO is rejected while the 3-character CHF is taken. A string
  // amount and index 3 are errors.
  EXPECT_CELL(act(A_POKE, M(1.5, "USD"), I(2), I(7)), M(7, "USD"));
  EXPECT_CELL(act(A_POKE, M(1.5, "USD"), I(1), WRD("eur")), M(1.5, "eur"));
  EXPECT_CELL(act(A_POKE, M(1.5, "USD"), I(1), STR("CHF")), M(1.5, "CHF"));
  EXPECT_RAISES(ERR_INVALID_ARG, act(A_POKE, M(1.5), I(1), STR("EURO")));
  EXPECT_RAISES(ERR_INVALID_ARG, act(A_POKE, M(1.5), I(2), STR("1")));
  EXPECT_RAISES(ERR_OUT_OF_RANGE, act(A_POKE, M(1.5), I(3), I(1)));

  // The make block holds an optional denomination word, then the whole part and the fractional
  // digits ([usd 10 50] gives 10.5). The fraction follows the sign of the whole part ([-10 50]
  // gives -10.5), and a single decimal is taken as the amount.
  EXPECT_CELL(mk(T_MONEY, BLK({WRD("usd"), I(10), I(50)})), M(10.5, "usd"));
  EXPECT_CELL(mk(T_MONEY, BLK({I(-10), I(50)})), M(-10.5));
  EXPECT_CELL(mk(T_MONEY, BLK({D(2.5)})), M(2.5));
  EXPECT_CELL(to(T_MONEY, I(3)), M(3));
  EXPECT_CELL(to(T_MONEY, D(0.25)), M(0.25));
  EXPECT_CELL(to(T_MONEY, STR("1.5")), M(1.5));
  // An unknown denomination word, a word with no amount, three numbers and an empty block are each
  // rejected.
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_MONEY, BLK({WRD("dollars"), I(1)})));
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_MONEY, BLK({WRD("usd")})));
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_MONEY, BLK({I(1), I(2), I(3)})));
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_MONEY, BLK({})));
  // A time has no money conversion.
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_MONEY, TM(1)));
}

}  // namespace
