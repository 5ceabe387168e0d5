// pair! and tuple!: component rules, comparisons, element access and
// conversions.
#include "scalar_support.h"

namespace {
// L records the source line of each table row for failure messages.
#define L __LINE__
// The int32 bounds, used to probe where pair components would wrap.
const int32_t MIN = INT32_MIN, MAX = INT32_MAX;

// Arithmetic works per component, and an integer or decimal applies to both parts. Integer
// division truncates toward zero (-7 / 2 = -3). A decimal result is also truncated (1 + 2.9 = 3.9,
// which becomes 3). For remainder, the decimal is truncated first: 7 and 8 rem 3.5 become rem 3,
// giving 1x2. Addition wraps (MAX + 1 = MIN), and MIN rem -1 gives 0.
TEST_F(Scalar, PairArithmetic) {
  const ActionCase cases[] = {
      {A_ADD, P(1, 2), P(3, 4), P(4, 6), L},
      {A_SUBTRACT, P(1, 2), I(1), P(0, 1), L},
      {A_MULTIPLY, P(2, 3), P(4, 5), P(8, 15), L},
      {A_DIVIDE, P(10, 10), I(3), P(3, 3), L},
      {A_DIVIDE, P(-7, 7), P(2, -2), P(-3, -3), L},
      {A_REMAINDER, P(7, -7), I(3), P(1, -1), L},
      {A_MULTIPLY, P(10, 10), D(1.5), P(15, 15), L},
      {A_DIVIDE, P(10, -10), D(4.0), P(2, -2), L},
      {A_ADD, P(1, 1), D(2.9), P(3, 3), L},
      {A_REMAINDER, P(7, 8), D(3.5), P(1, 2), L},
      {A_MINIMUM, P(1, 5), P(3, 2), P(1, 2), L},
      {A_MAXIMUM, P(1, 5), P(3, 2), P(3, 5), L},
      {A_ADD, P(MAX, 0), I(1), P(MIN, 1), L},   // wraps on 32 bits
      {A_REMAINDER, P(MIN, 5), I(-1), P(0, 0), L},
      {A_EQUALQ, P(1, 2), P(1, 2), LOG(true), L},
      {A_NOT_EQUALQ, P(1, 2), P(2, 1), LOG(true), L},
      {A_EQUALQ, P(1, 2), I(1), LOG(false), L},
  };
  expect_actions(cases);
  // 0.5 as a remainder divisor truncates to 0, so it counts as division by zero. MIN / -1 and MAX
  // * 2.0 raise an error rather than wrapping. Ordering comparisons, and minimum against a plain
  // integer, are refused, even though arithmetic accepts integers.
  const ActionErr errs[] = {
      {A_DIVIDE, P(1, 2), P(0, 1), ERR_ZERO_DIVIDE, L},
      {A_REMAINDER, P(1, 2), I(0), ERR_ZERO_DIVIDE, L},
      {A_REMAINDER, P(1, 2), D(0.5), ERR_ZERO_DIVIDE, L},
      {A_DIVIDE, P(1, 2), D(0.0), ERR_ZERO_DIVIDE, L},
      {A_DIVIDE, P(MIN, 1), I(-1), ERR_OVERFLOW, L},   // trapped the process once
      {A_DIVIDE, P(1, MIN), P(1, -1), ERR_OVERFLOW, L},
      {A_MULTIPLY, P(MAX, 1), D(2.0), ERR_OVERFLOW, L},
      {A_GREATERQ, P(1, 2), P(0, 0), ERR_EXPECT_SET, L},
      {A_ADD, P(1, 2), STR("a"), ERR_EXPECT_SET, L},
      {A_MINIMUM, P(1, 2), I(1), ERR_EXPECT_SET, L},
      {A_POWER, P(1, 2), I(1), ERR_CANNOT_USE, L},
  };
  expect_action_errors(errs);
}

TEST_F(Scalar, PairOrderAndOneArgument) {
  // Pairs order by y first and then by x, so 5x1 sorts before 1x2.
  EXPECT_LT(compare_pairs(&(const Cell&)P(5, 1), &(const Cell&)P(1, 2)), 0);   // y first
  EXPECT_GT(compare_pairs(&(const Cell&)P(2, 2), &(const Cell&)P(1, 2)), 0);
  EXPECT_EQ(compare_pairs(&(const Cell&)P(2, 2), &(const Cell&)P(2, 2)), 0);
  // positive? counts 0x0 as positive. negative? and odd? need the test to hold for both
  // components.
  EXPECT_CELL(act(A_POSITIVEQ, P(0, 0)), LOG(true));
  EXPECT_CELL(act(A_NEGATIVEQ, P(0, 0)), LOG(false));
  EXPECT_CELL(act(A_NEGATIVEQ, P(-1, -2)), LOG(true));
  EXPECT_CELL(act(A_NEGATIVEQ, P(-1, 2)), LOG(false));
  EXPECT_CELL(act(A_ZEROQ, P(0, 0)), LOG(true));
  EXPECT_CELL(act(A_ODDQ, P(1, 3)), LOG(true));
  EXPECT_CELL(act(A_ODDQ, P(1, 2)), LOG(false));
  EXPECT_CELL(act(A_EVENQ, P(2, -4)), LOG(true));
  EXPECT_CELL(act(A_NEGATE, P(1, -2)), P(-1, 2));
  EXPECT_CELL(act(A_ABSOLUTE, P(-3, 4)), P(3, 4));
  // Each component is drawn on its own, keeping its sign: x in 1..3 and y in -2..-1.
  for (int i = 0; i < 20; i++) {
    Cell r = rnd(P(3, -2));
    EXPECT_TRUE(VAL_PAIR_X(&r) >= 1 && VAL_PAIR_X(&r) <= 3 && VAL_PAIR_Y(&r) <= -1 && VAL_PAIR_Y(&r) >= -2);
  }
}

TEST_F(Scalar, PairFields) {
  EXPECT_CELL(act(A_FIRST, P(4, 5)), I(4));
  EXPECT_CELL(act(A_SECOND, P(4, 5)), I(5));
  // pick with false selects y, and a decimal index is truncated (1.7 selects x). An index out of
  // range, or a string, gives none rather than an error.
  EXPECT_CELL(act(A_PICK, P(4, 5), LOG(false)), I(5));
  EXPECT_CELL(act(A_PICK, P(4, 5), D(1.7)), I(4));
  EXPECT_CELL(act(A_PICK, P(4, 5), I(3)), NON());
  EXPECT_CELL(act(A_PICK, P(4, 5), STR("x")), NON());
  // Path words are matched without regard to case ("Y" selects y), while an unknown word or a
  // string raises ERR_INVALID_PATH.
  EXPECT_CELL(path_get(P(4, 5), WRD("x")), I(4));
  EXPECT_CELL(path_get(P(4, 5), WRD("Y")), I(5));
  EXPECT_CELL(path_get(P(4, 5), I(2)), I(5));
  EXPECT_RAISES(ERR_INVALID_PATH, path_get(P(4, 5), WRD("z")));
  EXPECT_RAISES(ERR_INVALID_PATH, path_get(P(4, 5), STR("x")));
  // Setting through a path or poke replaces one component, and a decimal value is truncated (-2.5
  // becomes -2).
  EXPECT_CELL(act(A_PATH, P(4, 5), WRD("y"), I(9)), P(4, 9));
  EXPECT_CELL(act(A_POKE, P(4, 5), I(1), D(-2.5)), P(-2, 5));
  EXPECT_RAISES(ERR_OUT_OF_RANGE, act(A_POKE, P(4, 5), I(3), I(1)));
  EXPECT_RAISES(ERR_INVALID_ARG, act(A_POKE, P(4, 5), I(1), STR("1")));
}

TEST_F(Scalar, PairMakeTo) {
  // none gives 0x0, and a number fills both parts, truncated if it is a decimal. A one-element
  // block sets x and leaves y at 0.
  EXPECT_CELL(to(T_PAIR, NON()), P(0, 0));
  EXPECT_CELL(to(T_PAIR, I(7)), P(7, 7));
  EXPECT_CELL(to(T_PAIR, D(-2.5)), P(-2, -2));
  EXPECT_CELL(to(T_PAIR, BLK({I(3)})), P(3, 0));
  EXPECT_CELL(mk(T_PAIR, BLK({I(3), D(4.9)})), P(3, 4));
  // Blocks must hold one or two numbers, and tuples have no pair conversion.
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_PAIR, BLK({I(1), I(2), I(3)})));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_PAIR, BLK({})));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_PAIR, BLK({STR("1")})));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_PAIR, TUP({1, 2, 3})));
}

// Tuples shorter than the other operand are padded with zeros ({1 2 3} + {1 1 1 1} = {2 3 4 1}),
// and each result is clamped to 0..255. Decimal results are truncated: 30 * 1.55 = 46.5, which
// becomes 46. Tuple division pairs up elements (30 / 7 = 4). Even extreme operands such as MAX, or
// subtracting MIN, clamp to 255 rather than wrapping.
TEST_F(Scalar, TupleArithmetic) {
  const ActionCase cases[] = {
      {A_ADD, TUP({1, 2, 3}), TUP({1, 1, 1, 1}), TUP({2, 3, 4, 1}), L},
      {A_ADD, TUP({200, 0, 0}), I(100), TUP({255, 100, 100}), L},
      {A_SUBTRACT, TUP({1, 2, 3}), I(5), TUP({0, 0, 0}), L},
      {A_MULTIPLY, TUP({100, 100, 100}), I(3), TUP({255, 255, 255}), L},
      {A_MULTIPLY, TUP({10, 20, 30}), D(1.55), TUP({15, 31, 46}), L},
      {A_MULTIPLY, TUP({10, 20, 30}), D(-1.0), TUP({0, 0, 0}), L},
      {A_DIVIDE, TUP({10, 20, 30}), I(3), TUP({3, 6, 10}), L},
      {A_DIVIDE, TUP({10, 20, 30}), D(2.5), TUP({4, 8, 12}), L},
      {A_DIVIDE, TUP({10, 20, 30}), TUP({2, 5, 7}), TUP({5, 4, 4}), L},
      {A_REMAINDER, TUP({10, 20, 30}), I(7), TUP({3, 6, 2}), L},
      {A_AND, TUP({255, 15, 1}), I(6), TUP({6, 6, 0}), L},
      {A_OR, TUP({1, 2, 3}), TUP({4, 4}), TUP({5, 6, 3}), L},
      {A_XOR, TUP({1, 2, 3}), I(1), TUP({0, 3, 2}), L},
      {A_ADD, TUP({1, 2, 3}), I(MAX), TUP({255, 255, 255}), L},
      {A_SUBTRACT, TUP({1, 2, 3}), I(MIN), TUP({255, 255, 255}), L},
  };
  expect_actions(cases);
  // A decimal divisor of 0.9 for remainder truncates to 0 and counts as division by zero, as does
  // any zero element in a tuple divisor. Unsupported operands raise ERR_INVALID_ARG, while power
  // and negate are refused outright.
  const ActionErr errs[] = {
      {A_DIVIDE, TUP({10, 20, 30}), I(0), ERR_ZERO_DIVIDE, L},
      {A_DIVIDE, TUP({10, 20, 30}), D(0.0), ERR_ZERO_DIVIDE, L},
      {A_REMAINDER, TUP({10, 20, 30}), D(0.9), ERR_ZERO_DIVIDE, L},
      {A_DIVIDE, TUP({10, 20, 30}), TUP({1, 0, 1}), ERR_ZERO_DIVIDE, L},
      {A_ADD, TUP({1, 2, 3}), STR("a"), ERR_INVALID_ARG, L},
      {A_GREATERQ, TUP({1, 2, 3}), I(1), ERR_INVALID_ARG, L},
      {A_POWER, TUP({1, 2, 3}), I(1), ERR_CANNOT_USE, L},
      {A_NEGATE, TUP({1, 2, 3}), NON(), ERR_CANNOT_USE, L},
  };
  expect_action_errors(errs);
}

// Trailing zeros are ignored even by strict-equal?, so {1 2 3} equals {1 2 3 0}. Ordering is
// element by element from the first, so {2 0 0} is greater than {1 255 255}, and a longer tuple
// with a nonzero tail sorts after its prefix.
TEST_F(Scalar, TupleComparisons) {
  struct C { int action; Cell a, b; bool want; int line; };
  const C cases[] = {
      {A_EQUALQ, TUP({1, 2, 3}), TUP({1, 2, 3, 0}), true, L},
      {A_STRICT_EQUALQ, TUP({1, 2, 3, 0}), TUP({1, 2, 3}), true, L},
      {A_LESSERQ, TUP({1, 2, 3}), TUP({1, 2, 4}), true, L},
      {A_LESSERQ, TUP({1, 2, 3}), TUP({1, 2, 3, 1}), true, L},
      {A_GREATERQ, TUP({2, 0, 0}), TUP({1, 255, 255}), true, L},
      {A_GREATER_OR_EQUALQ, TUP({1, 2, 3}), TUP({1, 2, 3}), true, L},
      {A_NOT_EQUALQ, TUP({1, 2, 3}), I(1), true, L},
      {A_EQUALQ, TUP({1, 2, 3}), STR("1.2.3"), false, L},
  };
  for (const C& c : cases) EXPECT_CELL(act(c.action, c.a, c.b), LOG(c.want)) << "line " << c.line;
  // Unlike pairs, minimum and maximum return one whole tuple chosen by that ordering rather than
  // combining elements.
  EXPECT_CELL(act(A_MINIMUM, TUP({1, 2, 3}), TUP({1, 2, 2})), TUP({1, 2, 2}));
  EXPECT_CELL(act(A_MAXIMUM, TUP({1, 2, 3}), TUP({1, 2, 2})), TUP({1, 2, 3}));
}

TEST_F(Scalar, TupleElementsAndMake) {
  // Complement replaces each byte with 255 minus it.
  EXPECT_CELL(act(A_COMPLEMENT, TUP({0, 255, 15})), TUP({255, 0, 240}));
  EXPECT_CELL(act(A_ZEROQ, TUP({0, 0, 0})), LOG(true));
  EXPECT_CELL(act(A_ZEROQ, TUP({0, 0, 1})), LOG(false));
  EXPECT_CELL(act(A_LENGTHQ, TUP({1, 2, 3, 4})), I(4));
  EXPECT_CELL(act(A_THIRD, TUP({1, 2, 3})), I(3));
  EXPECT_CELL(act(A_LAST, TUP({1, 2, 3, 9})), I(9));
  // fourth past the end raises an error, while pick past the end gives none. pick with false
  // selects element 2.
  EXPECT_RAISES(ERR_OUT_OF_RANGE, act(A_FOURTH, TUP({1, 2, 3})));
  EXPECT_CELL(act(A_PICK, TUP({1, 2, 3}), I(4)), NON());
  EXPECT_CELL(act(A_PICK, TUP({1, 2, 3}), LOG(false)), I(2));
  EXPECT_CELL(path_get(TUP({1, 2, 3}), I(3)), I(3));
  EXPECT_RAISES(ERR_INVALID_ARG, act(A_PICK, TUP({1, 2, 3}), STR("1")));
  // Poking none at the last index shortens the tuple. Integer values are clamped (300 becomes 255,
  // -5 becomes 0), while decimals and an index past the end are rejected.
  EXPECT_CELL(act(A_POKE, TUP({1, 2, 3}), I(3), NON()), TUP({1, 2}));
  EXPECT_CELL(act(A_POKE, TUP({1, 2, 3}), I(1), I(300)), TUP({255, 2, 3}));
  EXPECT_CELL(act(A_PATH, TUP({1, 2, 3}), I(2), I(-5)), TUP({1, 0, 3}));
  EXPECT_RAISES(ERR_OUT_OF_RANGE, act(A_POKE, TUP({1, 2, 3}), I(4), I(1)));
  EXPECT_RAISES(ERR_INVALID_ARG, act(A_POKE, TUP({1, 2, 3}), I(1), D(1.0)));
  // Each byte draws from 0 up to one below its value, so 0 and 1 both give 0. This differs from
  // integer random, which starts at 1.
  for (int i = 0; i < 20; i++) {
    Cell r = rnd(TUP({0, 1, 10}));
    EXPECT_EQ(tuple_bytes(&r)[0], 0);
    EXPECT_EQ(tuple_bytes(&r)[1], 0);
    EXPECT_LT(tuple_bytes(&r)[2], 10);
  }

  // A binary gives at most 10 bytes, so the 11th is dropped. Block integers keep their low byte
  // (258 becomes 2). An empty binary gives an empty tuple, and first or last of an empty tuple is
  // out of range.
  EXPECT_CELL(to(T_TUPLE, BIN({1, 2, 3, 4})), TUP({1, 2, 3, 4}));
  EXPECT_CELL(to(T_TUPLE, BIN({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})), TUP({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_CELL(to(T_TUPLE, BLK({I(1), I(258), I(3)})), TUP({1, 2, 3}));
  EXPECT_CELL(to(T_TUPLE, TUP({9, 9, 9})), TUP({9, 9, 9}));
  EXPECT_CELL(to(T_TUPLE, BIN({})), TUP({}));
  EXPECT_RAISES(ERR_OUT_OF_RANGE, act(A_LAST, TUP({})));
  EXPECT_RAISES(ERR_OUT_OF_RANGE, act(A_FIRST, TUP({})));
  // Eleven block elements exceed the 10-element limit. A decimal element or a plain integer is not
  // accepted.
  EXPECT_RAISES(ERR_OUT_OF_RANGE,
                to(T_TUPLE, BLK({I(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8), I(9), I(10), I(11)})));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_TUPLE, BLK({I(1), D(2.0)})));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_TUPLE, I(1)));
}

}  // namespace
