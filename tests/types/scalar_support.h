// Shared set-up for the scalar datatype tests: a started kernel, value
// builders, and a frame through which an action handler is called as the
// evaluator would call it.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "kernel/eval.h"
#include "support/catch.h"
#include "types/date.h"
#include "types/number.h"

void start_scalar_kernel();

// Each test runs inside a catch point, so an error nobody expected reaches
// GoogleTest as an exception (a test failure) instead of halting.
class Scalar : public ::testing::Test {
 protected:
  CatchState catch_point;
  uint32_t saved_depth = 0;
  void SetUp() override {
    start_scalar_kernel();
    saved_depth = save_depth();
    save_catch_state(&catch_point);
  }
  void TearDown() override {
    pop_catch_state(&catch_point);
    restore_save_depth(saved_depth);
  }
};

// ---- builders ------------------------------------------------------------------
Cell I(int32_t v);
Cell D(double v);
Cell M(double amount, const char* currency = "");
Cell CH(int code);
Cell P(int32_t x, int32_t y);
Cell TUP(std::initializer_list<int> bytes);
Cell TM(int32_t secs, int32_t nanos = 0);
Cell DT(int year, int month, int day, int32_t secs = NO_TIME, int zone = 0, int32_t nanos = 0);
Cell LOG(bool b);
Cell NON();
Cell UNS();
Cell STR(const char* text);
Cell BIN(std::initializer_list<int> bytes);
Cell ISS(const char* text);
Cell BLK(std::initializer_list<Cell> cells);
Cell WRD(const char* name);
Cell TYPE(int datatype);

// ---- calling handlers ------------------------------------------------------------
// Calls the handler of a's datatype with (a, b, c) in the first frame slots
// (further slots none) and answers a copy of the result.
Cell act(int action, Cell a, Cell b = NON(), Cell c = NON());
// make/to with a datatype value as the first argument.
Cell make_to(int action, int datatype, Cell spec);
inline Cell mk(int datatype, Cell spec) { return make_to(A_MAKE, datatype, spec); }
inline Cell to(int datatype, Cell spec) { return make_to(A_TO, datatype, spec); }
inline Cell path_get(Cell v, Cell sel) { return act(A_PATH, v, sel, UNS()); }
// random with the /seed and /secure refinement slots.
Cell rnd(Cell v, bool seed = false, bool secure = false);

#define EXPECT_RAISES(code, expr) EXPECT_EQ(raised_code([&] { (void)(expr); }), (code)) << #expr

// Text of a cell for failure messages, and exact equality of two cells
// (datatype and payload; decimals bit for bit).
std::string show(const Cell& c);
bool same_cell(const Cell& a, const Cell& b);
::testing::AssertionResult cell_eq(const char* actual_text, const char* expected_text, const Cell& actual,
                                   const Cell& expected);
#define EXPECT_CELL(actual, expected) EXPECT_PRED_FORMAT2(cell_eq, actual, expected)

// Tables of action cases: the action on (a, b) answers `want`, or raises
// `code`; `line` (give __LINE__) names the row in a failure message.
struct ActionCase {
  int action;
  Cell a, b;
  Cell want;
  int line;
};
struct ActionErr {
  int action;
  Cell a, b;
  int code;
  int line;
};
template <size_t N>
void expect_actions(const ActionCase (&cases)[N]) {
  for (const ActionCase& c : cases) EXPECT_CELL(act(c.action, c.a, c.b), c.want) << "line " << c.line;
}
template <size_t N>
void expect_action_errors(const ActionErr (&errs)[N]) {
  for (const ActionErr& e : errs) EXPECT_EQ(raised_code([&] { act(e.action, e.a, e.b); }), e.code) << "line " << e.line;
}
