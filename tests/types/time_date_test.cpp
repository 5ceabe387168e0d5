// time! and date!: normalisation, checked arithmetic, calendar rules across
// month and year ends, zones, fields and conversions, and the OS clock.
#include "scalar_support.h"

#include <cstdlib>
#include <ctime>

namespace {
// Each table row records its own source line so a failure names the row.
#define L __LINE__
// Nanoseconds per second.
const int32_t NS = 1000000000;

TEST_F(Scalar, TimeNormalisation) {
  // The seconds and nanoseconds go in, and the expected normalised pair is ws and wn. The
  // nanoseconds end up in -999999999..999999999, with the same sign as the seconds. For example, 1
  // s and -0.5 s gives 0 s and +0.5 s, while -1 s and +0.25 s gives 0 s and -0.75 s.
  struct N { int32_t s, n; int32_t ws, wn; int line; };
  const N cases[] = {
      {1, -500000000, 0, 500000000, L},
      {-1, 250000000, 0, -750000000, L},
      {0, 2500000000 - 2 * 1000000000LL, 0, 500000000, L},
      {5, 1999999999, 6, 999999999, L},
      {-5, -1999999999, -6, -999999999, L},
      {NO_TIME, 5, NO_TIME, 5, L},
  };
  for (const N& c : cases) {
    int32_t s = c.s, n = c.n;
    normalize_time(&s, &n);
    EXPECT_EQ(s, c.ws) << "line " << c.line;
    EXPECT_EQ(n, c.wn) << "line " << c.line;
  }
  // With a day counter: a time of day and whole days carried.
  struct DCase { int32_t s, n; int32_t ws, wn; int64_t days; int line; };
  // With a day counter, the seconds fold into 0..86399 and the nanoseconds become non-negative,
  // with whole days carried out. For example, 90000 s is 3600 s plus 1 day, and -1 ns becomes
  // 86399.999999999 s minus 1 day.
  const DCase dcases[] = {
      {90000, 0, 3600, 0, 1, L},
      {-1, 0, 86399, 0, -1, L},
      {-86400, 0, 0, 0, -1, L},
      {0, -1, 86399, 999999999, -1, L},
      {172800, 5, 0, 5, 2, L},
  };
  for (const DCase& c : dcases) {
    int32_t s = c.s, n = c.n;
    int64_t days = 0;
    normalize_time(&s, &n, &days);
    EXPECT_EQ(s, c.ws) << "line " << c.line;
    EXPECT_EQ(n, c.wn) << "line " << c.line;
    EXPECT_EQ(days, c.days) << "line " << c.line;
  }
}

TEST_F(Scalar, TimeArithmetic) {
  // An integer operand counts as seconds when adding or subtracting, so 3600 - 1.5 gives 3598.5 s.
  // Time divided by time is an integer count. A remainder keeps the dividend's sign. For
  // remainder, an integer divisor counts in nanoseconds: 1 s mod 300000000 ns is 100000000 ns.
  // Adding a time to a date gives a date carrying that time.
  const ActionCase cases[] = {
      {A_SUBTRACT, TM(1), TM(0, NS / 2), TM(0, NS / 2), L},
      {A_ADD, TM(-1), TM(0, NS / 4), TM(0, -750000000), L},
      {A_ADD, TM(3600), I(30), TM(3630), L},
      {A_SUBTRACT, TM(3600), D(1.5), TM(3598, 500000000), L},
      {A_MULTIPLY, TM(3600), I(3), TM(10800), L},
      {A_MULTIPLY, TM(3600), I(-2), TM(-7200), L},
      {A_MULTIPLY, TM(3600), D(0.5), TM(1800), L},
      {A_DIVIDE, TM(36000), I(2), TM(18000), L},
      {A_DIVIDE, TM(1), I(4), TM(0, 250000000), L},
      {A_DIVIDE, TM(36000), TM(10800), I(3), L},
      {A_DIVIDE, TM(-36000), TM(10800), I(-3), L},
      {A_DIVIDE, TM(36000), D(4.0), TM(9000), L},
      {A_REMAINDER, TM(36000), TM(10800), TM(3600), L},
      {A_REMAINDER, TM(-36000), TM(10800), TM(-3600), L},
      {A_REMAINDER, TM(1), I(300000000), TM(0, 100000000), L},
      {A_MINIMUM, TM(5), TM(3), TM(3), L},
      {A_MAXIMUM, TM(5), TM(3), TM(5), L},
      {A_EQUALQ, TM(5), TM(5), LOG(true), L},
      {A_EQUALQ, TM(5), I(5), LOG(false), L},
      {A_NOT_EQUALQ, TM(5), I(5), LOG(true), L},
      {A_LESSERQ, TM(5), TM(5, 1), LOG(true), L},
      {A_GREATERQ, TM(-1), TM(-2), LOG(true), L},
      {A_ADD, TM(7200), DT(2011, 1, 1, 0), DT(2011, 1, 1, 7200), L},
  };
  expect_actions(cases);
  // 3600 s × 1000000 is 3.6e9, beyond 32-bit seconds. Dividing INT32_MAX-1 s by 1 ns gives a
  // quotient far past 32 bits. Comparing a time with an integer for ordering is refused, while
  // equality with an integer just answers false.
  const ActionErr errs[] = {
      // division by zero used to trap; multiplication kept the low 32 bits
      {A_DIVIDE, TM(1), I(0), ERR_ZERO_DIVIDE, L},
      {A_DIVIDE, TM(1), D(0.0), ERR_ZERO_DIVIDE, L},
      {A_DIVIDE, TM(1), TM(0), ERR_ZERO_DIVIDE, L},
      {A_REMAINDER, TM(1), TM(0), ERR_ZERO_DIVIDE, L},
      {A_REMAINDER, TM(1), I(0), ERR_ZERO_DIVIDE, L},
      {A_MULTIPLY, TM(3600), I(1000000), ERR_OVERFLOW, L},
      {A_MULTIPLY, TM(INT32_MAX - 1), I(-2), ERR_OVERFLOW, L},
      {A_MULTIPLY, TM(3600), D(1e12), ERR_OVERFLOW, L},
      {A_DIVIDE, TM(3600), D(1e-12), ERR_OVERFLOW, L},
      {A_ADD, TM(INT32_MAX - 1), TM(10), ERR_OVERFLOW, L},
      {A_SUBTRACT, TM(INT32_MIN), I(1), ERR_OVERFLOW, L},
      {A_DIVIDE, TM(INT32_MAX - 1), TM(0, 1), ERR_OVERFLOW, L},   // quotient beyond 32 bits
      {A_ADD, TM(1), STR("1"), ERR_CANNOT_USE, L},
      {A_GREATERQ, TM(1), I(1), ERR_CANNOT_USE, L},
      {A_SUBTRACT, TM(1), DT(2011, 1, 1), ERR_CANNOT_USE, L},
      {A_AND, TM(1), TM(1), ERR_CANNOT_USE, L},
  };
  expect_action_errors(errs);
}

TEST_F(Scalar, TimeOneArgumentAndFields) {
  // Negation and absolute value act on both fields. Odd and even look at the whole value, so 1.5 s
  // is not odd.
  EXPECT_CELL(act(A_NEGATE, TM(5, 1)), TM(-5, -1));
  EXPECT_CELL(act(A_ABSOLUTE, TM(-5, -1)), TM(5, 1));
  EXPECT_CELL(act(A_ODDQ, TM(1)), LOG(true));
  EXPECT_CELL(act(A_ODDQ, TM(1, NS / 2)), LOG(false));
  EXPECT_CELL(act(A_EVENQ, TM(2)), LOG(true));
  EXPECT_CELL(act(A_NEGATIVEQ, TM(0, -1)), LOG(true));
  EXPECT_CELL(act(A_POSITIVEQ, TM(0, 1)), LOG(true));
  EXPECT_CELL(act(A_ZEROQ, TM(0)), LOG(true));
  // A zero range raises an error. A range of 10 gives whole seconds in 1..10. With the second
  // argument true, the call returns unset rather than a time.
  EXPECT_RAISES(ERR_CANNOT_USE, rnd(TM(0)));
  for (int i = 0; i < 20; i++) {
    Cell r = rnd(TM(10));
    EXPECT_TRUE(VAL_TIME_SECS(&r) >= 1 && VAL_TIME_SECS(&r) <= 10);
  }
  EXPECT_EQ(rnd(TM(3), true).type, T_UNSET);

  // This is 1:30:45.5. Fields 1 and 2 are integer hours and minutes, and field 3 is the seconds as
  // a decimal, including nanoseconds. Picking field 4 gives none.
  Cell t = TM(1 * 3600 + 30 * 60 + 45, NS / 2);
  EXPECT_CELL(act(A_FIRST, t), I(1));
  EXPECT_CELL(act(A_SECOND, t), I(30));
  EXPECT_CELL(act(A_THIRD, t), D(45.5));
  EXPECT_CELL(path_get(t, WRD("minute")), I(30));
  EXPECT_CELL(path_get(t, I(3)), D(45.5));
  EXPECT_CELL(act(A_PICK, t, I(4)), NON());
  EXPECT_RAISES(ERR_INVALID_PATH, path_get(t, WRD("day")));
  Cell u = TM(1 * 3600 + 30 * 60 + 45);
  // Setting seconds to 5.25 stores 5 s plus 250000000 ns. Poking field 3 with 0 clears the
  // seconds. A decimal hour is rejected, and 1000000 hours overflows 32-bit seconds.
  EXPECT_CELL(act(A_PATH, u, WRD("minute"), I(10)), TM(1 * 3600 + 10 * 60 + 45));
  EXPECT_CELL(act(A_PATH, u, WRD("second"), D(5.25)), TM(1 * 3600 + 30 * 60 + 5, 250000000));
  EXPECT_CELL(act(A_POKE, u, I(1), I(2)), TM(2 * 3600 + 30 * 60 + 45));
  EXPECT_CELL(act(A_POKE, u, I(3), I(0)), TM(1 * 3600 + 30 * 60));
  EXPECT_RAISES(ERR_OUT_OF_RANGE, act(A_POKE, u, I(4), I(1)));
  EXPECT_RAISES(ERR_INVALID_ARG, act(A_POKE, u, I(1), D(1.5)));
  EXPECT_RAISES(ERR_OVERFLOW, act(A_POKE, u, I(1), I(1000000)));
}

TEST_F(Scalar, TimeMakeTo) {
  // None converts to zero time. A block gives hours, minutes and optional seconds, so 1:2:3.25 is
  // 3723 s plus 0.25 s. Minutes past 59 are added as they are: 0 hours and 90 minutes is 5400 s.
  // Unparsable text gives none.
  EXPECT_CELL(to(T_TIME, NON()), TM(0));
  EXPECT_CELL(to(T_TIME, I(90)), TM(90));
  EXPECT_CELL(to(T_TIME, D(1.5)), TM(1, NS / 2));
  EXPECT_CELL(mk(T_TIME, BLK({I(1), I(30)})), TM(5400));
  EXPECT_CELL(mk(T_TIME, BLK({I(1), I(2), D(3.25)})), TM(3723, 250000000));
  EXPECT_CELL(mk(T_TIME, BLK({I(0), I(90)})), TM(5400));   // not normalised into fields
  EXPECT_CELL(mk(T_TIME, BLK({})), TM(0));
  EXPECT_CELL(mk(T_TIME, STR("abc")), NON());
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_TIME, BLK({I(1), I(2), I(3), I(4)})));
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_TIME, BLK({D(1.5)})));
  EXPECT_RAISES(ERR_OVERFLOW, mk(T_TIME, BLK({I(1000000)})));
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_TIME, P(1, 1)));
}

TEST_F(Scalar, Calendar) {
  struct Y { int year; bool leap; };
  // A year is leap when divisible by 4, except centuries not divisible by 400; year 0 counts as
  // leap. `days_in_month` takes a zero-based month, so 1 is February and 11 is December.
  const Y years[] = {{2000, true}, {1900, false}, {2004, true}, {2011, false}, {0, true}, {2100, false}, {2400, true}};
  for (const Y& y : years) EXPECT_EQ(is_leap_year(y.year), y.leap) << y.year;
  EXPECT_EQ(days_in_month(1, 2000), 29);
  EXPECT_EQ(days_in_month(1, 1900), 28);
  EXPECT_EQ(days_in_month(11, 1900), 31);
  EXPECT_EQ(pack_date(0, 1, 1, 0), 33u);
  // The stored zone round-trips across -64..63.
  EXPECT_EQ(date_zone(pack_date(2011, 1, 1, -1)), -1);
  EXPECT_EQ(date_zone(pack_date(2011, 1, 1, -64)), -64);
  EXPECT_EQ(date_zone(pack_date(2011, 1, 1, 63)), 63);
  EXPECT_EQ(date_day_of_year(pack_date(2000, 12, 31, 0)), 366);
  EXPECT_EQ(date_day_of_year(pack_date(2011, 3, 1, 0)), 60);
  EXPECT_EQ(date_weekday(pack_date(2011, 1, 1, 0)), 6);    // Saturday
  EXPECT_EQ(date_weekday(pack_date(2026, 12, 14, 0)), 1);  // Monday
  EXPECT_EQ(date_weekday(pack_date(1970, 1, 1, 0)), 4);    // Thursday
  // The result is the first date minus the second, and the zone field plays no part in it.
  EXPECT_EQ(date_days_between(pack_date(2011, 1, 1, 0), pack_date(2010, 1, 1, 0)), 365);
  EXPECT_EQ(date_days_between(pack_date(2010, 1, 1, 0), pack_date(2011, 1, 1, 4)), -365);
  EXPECT_EQ(date_days_between(pack_date(2001, 1, 1, 0), pack_date(1, 1, 1, 0)), 730485);
  // Normalisation of out-of-range offsets.
  struct MP { int64_t d, m, y; int wy, wm, wd; int line; };
  // d and m are zero-based offsets added to day 1 and month 1 of year y. So {30, 1, 2011} asks for
  // day 31 of February, which rolls into March 3. 146097 days is one 400-year Gregorian cycle,
  // landing on the same day 400 years later; one extra day back crosses into the previous year.
  const MP mp[] = {
      {30, 1, 2011, 2011, 3, 3, L},     // 31-Feb-2011
      {-1, 0, 2011, 2010, 12, 31, L},
      {0, 12, 2010, 2011, 1, 1, L},
      {0, -1, 2011, 2010, 12, 1, L},
      {0, -13, 2011, 2009, 12, 1, L},
      {365, 0, 2000, 2000, 12, 31, L},
      {146097, 0, 2000, 2400, 1, 1, L},
      {-146098, 0, 2000, 1599, 12, 31, L},
  };
  for (const MP& c : mp) {
    uint32_t w = make_packed_date(c.d, c.m, c.y, 0);
    EXPECT_EQ(date_year(w), c.wy) << "line " << c.line;
    EXPECT_EQ(date_month(w), c.wm) << "line " << c.line;
    EXPECT_EQ(date_day(w), c.wd) << "line " << c.line;
  }
}

TEST_F(Scalar, DateArithmetic) {
  // A day is added as an integer and crosses leap and non-leap February ends. The zone is carried
  // unchanged, and adding a time crosses midnight in either direction. Equality compares instants
  // after removing the zone, in half-hour units: 23:00 at zone 2 (+1:00) equals 22:00 at zone 0. A
  // date without a time equals the same date at any time. Odd looks at the day number, so day 3 is
  // odd.
  const ActionCase cases[] = {
      {A_ADD, DT(2000, 2, 28), I(1), DT(2000, 2, 29), L},
      {A_ADD, DT(1900, 2, 28), I(1), DT(1900, 3, 1), L},
      {A_ADD, DT(2004, 2, 28), I(1), DT(2004, 2, 29), L},
      {A_SUBTRACT, DT(2011, 1, 1), I(1), DT(2010, 12, 31), L},
      {A_ADD, DT(2010, 12, 31, 3600, 2), I(1), DT(2011, 1, 1, 3600, 2), L},
      {A_ADD, DT(2011, 1, 1, 23 * 3600), TM(2 * 3600), DT(2011, 1, 2, 3600), L},
      {A_SUBTRACT, DT(2011, 1, 1, 3600), TM(7200), DT(2010, 12, 31, 23 * 3600), L},
      {A_ADD, DT(2011, 1, 1, 0), TM(0, -1), DT(2010, 12, 31, 86399, 0, 999999999), L},
      {A_SUBTRACT, DT(2011, 1, 1), DT(2010, 1, 1), I(365), L},
      {A_SUBTRACT, DT(2011, 1, 1, 3600, 4), DT(2010, 1, 1, 80000, -8), I(365), L},
      {A_SUBTRACT, DT(2012, 3, 1), DT(2012, 2, 1), I(29), L},
      {A_EQUALQ, DT(2011, 1, 1, 23 * 3600, 2), DT(2011, 1, 1, 22 * 3600), LOG(true), L},
      {A_EQUALQ, DT(2011, 1, 1), DT(2011, 1, 1, 12 * 3600), LOG(true), L},
      {A_LESSERQ, DT(2011, 1, 1, 3600, 4), DT(2011, 1, 1, 1800), LOG(true), L},
      {A_NOT_EQUALQ, DT(2011, 1, 1), I(1), LOG(true), L},
      {A_EQUALQ, DT(2011, 1, 1), STR("1-Jan-2011"), LOG(false), L},
      {A_GREATERQ, DT(2011, 1, 2), DT(2011, 1, 1), LOG(true), L},
      {A_MINIMUM, DT(2011, 1, 2), DT(2011, 1, 1), DT(2011, 1, 1), L},
      {A_MAXIMUM, DT(2011, 1, 2), DT(2011, 1, 1), DT(2011, 1, 2), L},
      {A_ABSOLUTE, DT(2011, 1, 2), NON(), DT(2011, 1, 2), L},
      {A_ODDQ, DT(2011, 1, 3), NON(), LOG(true), L},
  };
  expect_actions(cases);
  // Years are bounded to 0..65535, so stepping past either end overflows.
  const ActionErr errs[] = {
      {A_ADD, DT(2011, 1, 1), TM(60), ERR_CANNOT_USE, L},   // no time to add to
      {A_ADD, DT(2011, 1, 1), D(1.5), ERR_CANNOT_USE, L},
      {A_GREATERQ, DT(2011, 1, 1), I(1), ERR_CANNOT_USE, L},
      {A_MULTIPLY, DT(2011, 1, 1), I(2), ERR_CANNOT_USE, L},
      {A_ADD, DT(65535, 12, 31), I(1), ERR_OVERFLOW, L},
      {A_SUBTRACT, DT(0, 1, 1), I(1), ERR_OVERFLOW, L},
      {A_ADD, DT(2011, 1, 1), I(INT32_MAX), ERR_OVERFLOW, L},
  };
  expect_action_errors(errs);
}

TEST_F(Scalar, DateDifference) {
  Cell out;
  // One day plus one hour gives 90000 s. A date without a time acts as 0:00 at zone 0, which
  // matches 1:00 at zone 2. 24856 days × 86400 is 2147558400, past INT32_MAX, while 24855 days
  // (2147472000 s) fits.
  Cell a = DT(2011, 1, 2, 3600), b = DT(2011, 1, 1, 0);
  compute_date_difference(&a, &b, &out);
  EXPECT_CELL(out, TM(90000));
  Cell c = DT(2011, 1, 1), d = DT(2011, 1, 1, 3600, 2);   // 0:00 UTC on that day
  compute_date_difference(&c, &d, &out);
  EXPECT_CELL(out, TM(0));
  Cell e = DT(2011, 1, 1), f = DT(2011, 1, 1, 0, 0, 1);
  compute_date_difference(&e, &f, &out);
  EXPECT_CELL(out, TM(0, -1));
  Cell g = act(A_ADD, DT(2000, 1, 1), I(24856)), h = DT(2000, 1, 1);
  EXPECT_RAISES(ERR_OVERFLOW, compute_date_difference(&g, &h, &out));
  Cell k = act(A_ADD, DT(2000, 1, 1), I(24855));
  compute_date_difference(&k, &h, &out);
  EXPECT_CELL(out, TM(24855 * 86400));
}

TEST_F(Scalar, DateFields) {
  // The time is 1:02:00 plus 5 ns at zone 2, that is +1:00. Field 4 is the time and field 5 the
  // zone as a time. A dateless time gives none for field 4, and pick treats true as 1. The year
  // day is 31+28+5 = 64, and both "julian" and "yearday" report it. Paths must be words, not
  // strings.
  Cell d = DT(2011, 3, 5, 3600 + 120, 2, 5);
  EXPECT_CELL(act(A_FIRST, d), I(2011));
  EXPECT_CELL(act(A_SECOND, d), I(3));
  EXPECT_CELL(act(A_THIRD, d), I(5));
  EXPECT_CELL(act(A_FOURTH, d), TM(3720, 5));
  EXPECT_CELL(act(A_FIFTH, d), TM(3600));
  EXPECT_CELL(act(A_FOURTH, DT(2011, 3, 5)), NON());
  EXPECT_CELL(act(A_PICK, d, LOG(true)), I(2011));
  EXPECT_CELL(act(A_PICK, d, I(6)), NON());
  EXPECT_CELL(act(A_PICK, d, I(0)), NON());
  EXPECT_CELL(path_get(d, WRD("date")), DT(2011, 3, 5));
  EXPECT_CELL(path_get(d, WRD("weekday")), I(6));
  EXPECT_CELL(path_get(d, WRD("julian")), I(64));
  EXPECT_CELL(path_get(d, WRD("yearday")), I(64));
  EXPECT_CELL(path_get(d, WRD("zone")), TM(3600));
  EXPECT_CELL(path_get(d, I(1)), I(2011));
  EXPECT_RAISES(ERR_INVALID_PATH, path_get(d, WRD("hour")));
  EXPECT_RAISES(ERR_INVALID_PATH, path_get(d, STR("year")));

  // Each setter is applied to a base of day 31 of month 1. Month 2 gives "day 31" of February,
  // which normalises forward 3 days. Month 13 rolls into the next year, and day 0 is the last day
  // of the previous month. A time of 90000 s carries one day, and -1 s borrows one. Selector 5
  // sets the zone, where -5400 s is -3 half-hours.
  struct S { Cell sel, value; Cell want; int line; };
  const S sets[] = {
      {WRD("month"), I(2), DT(2011, 3, 3), L},   // on 31-Jan-2011 below
      {WRD("month"), I(13), DT(2012, 1, 31), L},
      {WRD("day"), I(0), DT(2010, 12, 31), L},
      {WRD("year"), I(2012), DT(2012, 1, 31), L},
      {WRD("time"), TM(90000), DT(2011, 2, 1, 3600), L},
      {WRD("time"), TM(-1), DT(2011, 1, 30, 86399), L},
      {WRD("date"), DT(2000, 6, 7, NO_TIME, 3), DT(2000, 6, 7, NO_TIME, 3), L},
      {I(5), TM(-5400), DT(2011, 1, 31, NO_TIME, -3), L},
  };
  for (const S& s : sets) EXPECT_CELL(act(A_PATH, DT(2011, 1, 31), s.sel, s.value), s.want) << "line " << s.line;
  // Setting the time to none drops both the time and the zone. Poking the zone with none resets it
  // to 0 and keeps the time, and replacing the date keeps the existing time.
  EXPECT_CELL(act(A_PATH, DT(2011, 1, 31, 60, 2), WRD("time"), NON()), DT(2011, 1, 31));
  EXPECT_CELL(act(A_POKE, DT(2011, 1, 31, 60, 2), I(5), NON()), DT(2011, 1, 31, 60, 0));
  EXPECT_CELL(act(A_PATH, DT(2011, 1, 31, 60), WRD("date"), DT(2000, 2, 3)), DT(2000, 2, 3, 60));
  EXPECT_RAISES(ERR_INVALID_PATH, act(A_PATH, DT(2011, 1, 31), WRD("weekday"), I(1)));
  EXPECT_RAISES(ERR_OUT_OF_RANGE, act(A_POKE, DT(2011, 1, 31), I(6), I(1)));
  // A decimal year, an integer for the time field, and a year past 65535 are each rejected.
  EXPECT_RAISES(ERR_INVALID_ARG, act(A_POKE, DT(2011, 1, 31), I(1), D(2000.0)));
  EXPECT_RAISES(ERR_INVALID_ARG, act(A_POKE, DT(2011, 1, 31), I(4), I(1)));
  EXPECT_RAISES(ERR_OVERFLOW, act(A_POKE, DT(2011, 1, 31), I(1), I(70000)));
}

TEST_F(Scalar, DateRandom) {
  // With the second argument true the result is unset. A year-0 date raises an error.
  EXPECT_EQ(rnd(DT(2011, 1, 1), true).type, T_UNSET);
  EXPECT_RAISES(ERR_CANNOT_USE, rnd(DT(0, 5, 5)));
  for (int i = 0; i < 50; i++) {
    // A zero time still marks the date as timed, so the result keeps time 0 and zone 2. A time of
    // 100 gives random seconds in 1..100, and an untimed date stays untimed.
    Cell r = rnd(DT(2011, 6, 15, 0, 2));   // 0:00 must not divide by zero
    EXPECT_LE(date_year(VAL_DATE(&r)), 2012);
    EXPECT_EQ(VAL_DATE_TIME(&r), 0);
    EXPECT_EQ(date_zone(VAL_DATE(&r)), 2);
    Cell s = rnd(DT(3, 6, 15, 100));
    EXPECT_TRUE(VAL_DATE_TIME(&s) >= 1 && VAL_DATE_TIME(&s) <= 100);
    EXPECT_LE(date_year(VAL_DATE(&s)), 4);
    Cell n = rnd(DT(5, 6, 15));
    EXPECT_FALSE(date_has_time(&n));
  }
}

TEST_F(Scalar, DateMakeTo) {
  // A small first value is read as a day, giving day-month-year order. 31 February normalises
  // forward, and a decimal year is truncated. A fourth value of 90000 s carries into the next day,
  // and a fifth value of -5400 s becomes zone -3. A block of two or of six values is rejected, as
  // is a non-time fourth value or a 1000 s zone.
  EXPECT_CELL(mk(T_DATE, BLK({I(2011), I(3), I(5)})), DT(2011, 3, 5));
  EXPECT_CELL(mk(T_DATE, BLK({I(5), I(3), I(2011)})), DT(2011, 3, 5));
  EXPECT_CELL(mk(T_DATE, BLK({I(31), I(2), I(2011)})), DT(2011, 3, 3));
  EXPECT_CELL(mk(T_DATE, BLK({D(2011.9), I(3), I(5), TM(3600)})), DT(2011, 3, 5, 3600));
  EXPECT_CELL(mk(T_DATE, BLK({I(2011), I(3), I(5), TM(90000), TM(-3 * 1800)})), DT(2011, 3, 6, 3600, -3));
  EXPECT_CELL(to(T_DATE, DT(2011, 3, 5)), DT(2011, 3, 5));
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_DATE, BLK({I(2011), I(3)})));
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_DATE, BLK({I(2011), I(3), STR("5")})));
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_DATE, BLK({I(2011), I(3), I(5), I(1)})));
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_DATE, BLK({I(2011), I(3), I(5), TM(0), TM(1000)})));
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_DATE, BLK({I(2011), I(3), I(5), TM(0), TM(0), TM(0)})));
  EXPECT_RAISES(ERR_INVALID_ARG, mk(T_DATE, I(5)));
}

// The zone comes from the C library for the moment in question, so a winter
// date read in summer keeps the winter offset.
class Zone : public Scalar {
 protected:
  std::string saved;
  bool had = false;
  void SetUp() override {
    Scalar::SetUp();
    const char* tz = getenv("TZ");
    had = tz != nullptr;
    if (had) saved = tz;
  }
  void TearDown() override {
    Scalar::TearDown();
    if (had) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Zone changes only take effect after `tzset`, so every test switches zones through this helper.
  static void use(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
};

TEST_F(Zone, FixedZones) {
  struct C { const char* tz; int zone; int line; };
  // POSIX TZ offsets are west-positive. "XST-2" is therefore +2:00, stored as 4 half-hours, "XST5"
  // is -10, and "XST-5:30" is 11.
  const C cases[] = {{"UTC0", 0, L}, {"XST-2", 4, L}, {"XST5", -10, L}, {"XST-5:30", 11, L}};
  for (const C& c : cases) {
    use(c.tz);
    Cell d;
    // From time_t 0 with 0 extra nanoseconds, the date must convert back to exactly 0.
    date_from_time_t(0, 0, &d);   // 1-Jan-1970/0:00 UTC
    EXPECT_EQ(date_zone(VAL_DATE(&d)), c.zone) << c.tz << " line " << c.line;
    EXPECT_EQ(date_to_time_t(&d), 0) << c.tz;
    Cell now;
    // With a false flag the nanoseconds are 0, and the clock must agree with `time` within 2 s.
    now_date(&now, false);
    EXPECT_EQ(date_zone(VAL_DATE(&now)), c.zone) << c.tz;
    EXPECT_EQ(VAL_DATE_NANO(&now), 0);
    time_t back = date_to_time_t(&now);
    EXPECT_LE(std::labs((long)(back - time(nullptr))), 2L) << c.tz;
  }
  use("XST-2");
  Cell d;
  date_from_time_t(0, 0, &d);
  // Epoch 0 read at +2:00 local is 7200 s into the day at zone 4, and `local_zone_minutes` reports
  // 120.
  EXPECT_CELL(d, DT(1970, 1, 1, 7200, 4));
  EXPECT_EQ(local_zone_minutes(0), 120);
}

TEST_F(Zone, SummerAndWinter) {
  // Under this rule, winter is +1:00 (zone 2) and summer is +2:00 (zone 4). Each instant uses its
  // own offset, and both convert back exactly.
  use("CET-1CEST,M3.5.0,M10.5.0/3");
  Cell winter, summer;
  date_from_time_t(1294000000, 0, &winter);   // 2-Jan-2011
  date_from_time_t(1309000000, 0, &summer);   // 25-Jun-2011
  EXPECT_EQ(date_zone(VAL_DATE(&winter)), 2);
  EXPECT_EQ(date_zone(VAL_DATE(&summer)), 4);
  EXPECT_EQ(date_to_time_t(&winter), 1294000000);
  EXPECT_EQ(date_to_time_t(&summer), 1309000000);
  EXPECT_EQ(local_zone_minutes(1294000000), 60);
  EXPECT_EQ(local_zone_minutes(1309000000), 120);
}

TEST_F(Zone, NowIsTheRealClock) {
  use("UTC0");
  Cell now;
  // A true flag asks for sub-second precision, and the nanoseconds must be a whole number of
  // milliseconds.
  now_date(&now, true);
  time_t t = time(nullptr);
  struct tm tm;
  gmtime_r(&t, &tm);
  EXPECT_EQ(date_year(VAL_DATE(&now)), tm.tm_year + 1900);
  EXPECT_EQ(VAL_DATE_NANO(&now) % 1000000, 0);   // milliseconds as nanoseconds
  EXPECT_LT(VAL_DATE_TIME(&now), 86400);
  EXPECT_LE(std::labs((long)(date_to_time_t(&now) - t)), 2L);
}

}  // namespace

namespace {

// Conversions from text go through the scanner.
TEST_F(Scalar, ConversionsFromText) {
  // "+1:00" becomes zone 2, and trailing text after a valid date is rejected. A bare "4" is not a
  // time and gives none. The apostrophe separator is accepted, and "-7.9" truncates toward zero to
  // -7.
  EXPECT_CELL(to(T_DATE, STR("1-Jan-2000")), DT(2000, 1, 1));
  EXPECT_CELL(to(T_DATE, STR("5-Mar-2011/10:30+1:00")), DT(2011, 3, 5, 37800, 2));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_DATE, STR("x")));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_DATE, STR("1-Jan-2000 junk")));
  EXPECT_CELL(to(T_TIME, STR("1:30")), TM(5400));
  EXPECT_CELL(to(T_TIME, STR("4")), NON());
  EXPECT_CELL(to(T_PAIR, STR("3x4")), P(3, 4));
  EXPECT_RAISES(ERR_INVALID_ARG, to(T_PAIR, STR("3")));
  EXPECT_CELL(to(T_TUPLE, STR("1.2.3")), TUP({1, 2, 3}));
  EXPECT_CELL(to(T_MONEY, STR("USD$1.50")), M(1.5, "USD"));
  EXPECT_CELL(to(T_MONEY, STR("2")), M(2));
  EXPECT_CELL(to(T_INTEGER, STR("1'000")), I(1000));
  EXPECT_CELL(to(T_INTEGER, STR("-7.9")), I(-7));
  EXPECT_CELL(to(T_DECIMAL, STR("1e3")), D(1000.0));
}

}  // namespace

namespace {

// Calendar arithmetic agrees with itself over many random days: adding n
// days and subtracting gives n back, weekdays advance by one per day, and
// the day number steps by exactly the offset.
TEST_F(Scalar, CalendarProperties) {
  // This is a fixed-seed linear congruential generator; the shift drops its weakest low bits.
  // Years 300..9299 keep ±100000 days, about 274 years, inside 0..65535. The day is drawn within
  // the real month length, with a zero-based month index. The weekday wraps from 7 back to 1
  // through `% 7 + 1`.
  uint32_t seed = 12345;
  auto next = [&seed] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
  for (int i = 0; i < 2000; i++) {
    int year = 300 + (int)(next() % 9000);   // +-100000 days stays within 0..65535
    int month = 1 + (int)(next() % 12);
    int day = 1 + (int)(next() % (uint32_t)days_in_month(month - 1, year));
    int32_t n = (int32_t)(next() % 200000) - 100000;
    Cell d = DT(year, month, day);
    Cell later = act(A_ADD, d, I(n));
    EXPECT_CELL(act(A_SUBTRACT, later, d), I(n)) << year << "-" << month << "-" << day << " + " << n;
    EXPECT_CELL(act(A_SUBTRACT, later, I(n)), d);
    EXPECT_EQ(date_day_number(VAL_DATE(&later)) - date_day_number(VAL_DATE(&d)), n);
    Cell tomorrow = act(A_ADD, d, I(1));
    EXPECT_EQ(date_weekday(VAL_DATE(&tomorrow)), date_weekday(VAL_DATE(&d)) % 7 + 1);
    EXPECT_GE(date_day(VAL_DATE(&later)), 1);
    EXPECT_LE(date_day(VAL_DATE(&later)), days_in_month(date_month(VAL_DATE(&later)) - 1, date_year(VAL_DATE(&later))));
  }
}

}  // namespace
