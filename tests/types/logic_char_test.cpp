// none!, logic! and char!: tables of actions and conversions.
#include "scalar_support.h"

namespace {
// Each row records its source line so a failing row can be found.
#define L __LINE__

TEST_F(Scalar, LogicAndNone) {
  // Rows are action, first argument, second argument, expected result and line. none acts as false
  // in and/or, yet it is not equal to false.
  const ActionCase cases[] = {
      {A_AND, LOG(true), NON(), LOG(false), L},
      {A_AND, LOG(true), LOG(true), LOG(true), L},
      {A_OR, LOG(false), LOG(true), LOG(true), L},
      {A_OR, LOG(false), NON(), LOG(false), L},
      {A_XOR, LOG(true), LOG(true), LOG(false), L},
      {A_XOR, LOG(true), LOG(false), LOG(true), L},
      {A_EQUALQ, LOG(false), LOG(false), LOG(true), L},
      {A_EQUALQ, LOG(false), NON(), LOG(false), L},
      {A_EQUALQ, LOG(true), I(1), LOG(false), L},
      {A_NOT_EQUALQ, LOG(true), I(1), LOG(true), L},
      {A_STRICT_NOT_EQUALQ, LOG(true), LOG(true), LOG(false), L},
      {A_SAMEQ, NON(), NON(), LOG(true), L},
      {A_EQUALQ, NON(), LOG(false), LOG(false), L},
      {A_NOT_EQUALQ, NON(), I(0), LOG(true), L},
      {A_STRICT_NOT_EQUALQ, NON(), NON(), LOG(false), L},
  };
  expect_actions(cases);
  EXPECT_CELL(act(A_COMPLEMENT, LOG(false)), LOG(true));
  // A logic value combined with an integer raises ERR_EXPECT_SET, while actions that have no
  // meaning for logic raise ERR_CANNOT_USE.
  EXPECT_RAISES(ERR_EXPECT_SET, act(A_AND, LOG(true), I(1)));
  EXPECT_RAISES(ERR_CANNOT_USE, act(A_ADD, LOG(true), LOG(true)));
  EXPECT_RAISES(ERR_CANNOT_USE, act(A_NEGATE, LOG(true)));
  EXPECT_RAISES(ERR_CANNOT_USE, act(A_ADD, NON(), NON()));
  // clear and remove on none return none rather than raising.
  EXPECT_CELL(act(A_CLEAR, NON()), NON());
  EXPECT_CELL(act(A_REMOVE, NON()), NON());

  struct MakeCase { Cell spec; bool want; int line; };
  // Only none, false and the integer and decimal zeros give false; the string "false" and an empty
  // block give true.
  const MakeCase makes[] = {
      {NON(), false, L}, {LOG(true), true, L}, {I(0), false, L}, {D(0.0), false, L},
      {I(-1), true, L},  {D(0.5), true, L},    {STR("false"), true, L}, {BLK({}), true, L},
      {M(0), true, L},   // money is not one of the numbers that give false
  };
  for (const MakeCase& m : makes) {
    EXPECT_CELL(to(T_LOGIC, m.spec), LOG(m.want)) << "line " << m.line;
    EXPECT_CELL(mk(T_LOGIC, m.spec), LOG(m.want)) << "line " << m.line;
  }
  // Any spec, whether an integer or a string, converts to none.
  EXPECT_CELL(mk(T_NONE, I(5)), NON());
  EXPECT_CELL(to(T_NONE, STR("x")), NON());
}

TEST_F(Scalar, LogicRandom) {
  EXPECT_EQ(rnd(LOG(false), true).type, T_UNSET);   // back to the start state
  Cell first[8];
  for (Cell& c : first) c = rnd(LOG(true));
  // A second reset makes the same eight values come out again in the same order.
  rnd(LOG(false), true);
  for (Cell& c : first) EXPECT_CELL(rnd(LOG(true)), c);
  bool seen[2] = {false, false};
  // Across 64 draws both true and false must appear; seen[1] marks true.
  for (int i = 0; i < 64; i++) seen[VAL_LOGIC(&first[0]) ? 1 : 0] = true, first[0] = rnd(LOG(true));
  EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(Scalar, CharArithmetic) {
  // Char results wrap modulo 256. For example, 255 + 1 gives 0, 'a' - 'b' gives 255, and 100 / -1
  // gives 156 (-100 + 256). A decimal 1.9 adds as 1.
  const ActionCase cases[] = {
      {A_ADD, CH('a'), I(1), CH('b'), L},
      {A_ADD, CH(255), I(1), CH(0), L},
      {A_ADD, CH('a'), D(1.9), CH('b'), L},
      {A_SUBTRACT, CH('b'), CH('a'), I(1), L},
      {A_SUBTRACT, CH('a'), CH('b'), I(255), L},
      {A_SUBTRACT, CH(0), I(1), CH(255), L},
      {A_MULTIPLY, CH(16), I(17), CH(16), L},   // 272 mod 256
      {A_DIVIDE, CH(100), I(7), CH(14), L},
      {A_DIVIDE, CH(100), I(-1), CH(156), L},
      {A_REMAINDER, CH(100), I(7), CH(2), L},
      {A_AND, CH('a'), I(0xDF), CH('A'), L},
      {A_OR, CH('A'), I(0x20), CH('a'), L},
      {A_XOR, CH('A'), CH(' '), CH('a'), L},
      {A_MINIMUM, CH('b'), CH('a'), CH('a'), L},
      {A_MAXIMUM, CH('b'), I(200), CH(200), L},
      {A_EQUALQ, CH('A'), I(65), LOG(true), L},
      {A_STRICT_EQUALQ, CH('A'), I(65), LOG(false), L},
      {A_SAMEQ, CH('A'), CH('A'), LOG(true), L},
      {A_STRICT_NOT_EQUALQ, CH('A'), I(65), LOG(true), L},
      {A_EQUALQ, CH('A'), CH('a'), LOG(false), L},
      {A_EQUALQ, CH('A'), STR("A"), LOG(false), L},
      {A_GREATERQ, CH('b'), CH('a'), LOG(true), L},
      {A_LESSERQ, CH(200), I(-1), LOG(false), L},
      {A_LESSER_OR_EQUALQ, CH(0), D(0.5), LOG(true), L},
  };
  expect_actions(cases);
  EXPECT_RAISES(ERR_ZERO_DIVIDE, act(A_DIVIDE, CH('a'), I(0)));
  // The decimal 0.5 counts as zero here, so the remainder raises zero-divide like an integer 0
  // would.
  EXPECT_RAISES(ERR_ZERO_DIVIDE, act(A_REMAINDER, CH('a'), D(0.5)));
  EXPECT_RAISES(ERR_EXPECT_SET, act(A_ADD, CH('a'), STR("b")));
  EXPECT_RAISES(ERR_CANNOT_USE, act(A_POWER, CH('a'), I(2)));
  EXPECT_RAISES(ERR_CANNOT_USE, act(A_ABSOLUTE, CH('a')));
  // Negating 1 wraps to 255, and complementing 0 flips all eight bits to 255.
  EXPECT_CELL(act(A_NEGATE, CH(1)), CH(255));
  EXPECT_CELL(act(A_COMPLEMENT, CH(0)), CH(255));
  // Zero counts as positive, and 200 is not negative because chars are treated as unsigned.
  EXPECT_CELL(act(A_POSITIVEQ, CH(0)), LOG(true));
  EXPECT_CELL(act(A_NEGATIVEQ, CH(200)), LOG(false));
  EXPECT_CELL(act(A_ZEROQ, CH(0)), LOG(true));
  EXPECT_CELL(act(A_ODDQ, CH('a')), LOG(true));
  // A random char lies between 1 and the given value; zero gives back 0.
  EXPECT_CELL(rnd(CH(0)), CH(0));
  for (int i = 0; i < 30; i++) {
    Cell r = rnd(CH(3));
    EXPECT_TRUE(VAL_CHAR(&r) >= 1 && VAL_CHAR(&r) <= 3);
  }
  EXPECT_EQ(rnd(CH('x'), true).type, T_UNSET);
}

TEST_F(Scalar, CharMakeTo) {
  EXPECT_CELL(to(T_CHAR, I(65)), CH('A'));
  // The decimal 65.9 truncates to 65.
  EXPECT_CELL(to(T_CHAR, D(65.9)), CH('A'));
  EXPECT_CELL(to(T_CHAR, CH('z')), CH('z'));
  EXPECT_CELL(mk(T_CHAR, STR("q")), CH('q'));
  EXPECT_CELL(to(T_CHAR, I(255)), CH(255));
  // Only 0 through 255 convert; values outside that range raise ERR_OVERFLOW.
  EXPECT_RAISES(ERR_OVERFLOW, to(T_CHAR, I(256)));
  EXPECT_RAISES(ERR_OVERFLOW, to(T_CHAR, I(-1)));
  EXPECT_RAISES(ERR_OVERFLOW, to(T_CHAR, D(1e12)));
  // A string must hold exactly one character to become a char.
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_CHAR, STR("ab")));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_CHAR, STR("")));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_CHAR, LOG(true)));
}

}  // namespace
