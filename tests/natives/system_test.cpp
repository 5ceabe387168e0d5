// recycle, trace and now through the evaluator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "kernel/eval.h"
#include "kernel/memory.h"
#include "natives_support.h"
#include "types/date.h"

namespace {

class SystemNatives : public ::testing::Test {
 protected:
  void SetUp() override { boot_core_for_natives(); }
};

TEST_F(SystemNatives, NowFields) {
  // now takes a single field refinement; combining two gives error 326, while /time with /precise
  // is allowed. now/date has no time and a zone of 0:00.
  struct { const char* code; const char* want; } cases[] = {
      {"date? now", "true"},
      {"integer? now/year", "true"},
      {"all [now/month >= 1 now/month <= 12]", "true"},
      {"all [now/day >= 1 now/day <= 31]", "true"},
      {"all [now/weekday >= 1 now/weekday <= 7]", "true"},
      {"all [now/yearday >= 1 now/yearday <= 366]", "true"},
      {"time? now/time", "true"},
      {"time? now/zone", "true"},
      {"d: now/date none? d/time", "true"},
      {"d: now/date d/zone", "0:00"},
      {"time? now/time/precise", "true"},
      {"now/year/month", "error 326"},
      {"now/time/date", "error 326"},
      {"now/weekday/yearday/precise", "error 326"},
  };
  for (auto& c : cases) EXPECT_EQ(run_tovra(c.code), c.want) << c.code;
}

TEST_F(SystemNatives, NowAgreesWithTheClock) {
  time_t t = time(nullptr);
  struct tm lt;
  localtime_r(&t, &lt);
  Cell d = *do_string("now");
  // Unless the second turned over between the two readings.
  if (VAL_DATE_TIME(&d) % 60 == lt.tm_sec) {
    EXPECT_EQ(date_year(VAL_DATE(&d)), lt.tm_year + 1900);
    EXPECT_EQ(date_month(VAL_DATE(&d)), lt.tm_mon + 1);
    EXPECT_EQ(date_day(VAL_DATE(&d)), lt.tm_mday);
    EXPECT_EQ(VAL_DATE_TIME(&d), lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec);
    // The zone is kept in half-hour units, and tm_gmtoff is cut to a whole half hour: an offset of
    // +19800 s is 11 units, 11 × 1800 = 19800.
    EXPECT_EQ(date_zone(VAL_DATE(&d)) * 1800, (int)(lt.tm_gmtoff / 1800) * 1800);
  }
  EXPECT_EQ(VAL_DATE_NANO(&d), 0) << "whole seconds without /precise";
  Cell p = *do_string("now/precise");
  // /precise gives millisecond resolution, so the nanoseconds are always a whole number of
  // milliseconds.
  EXPECT_EQ(VAL_DATE_NANO(&p) % 1000000, 0) << "milliseconds shown as nanoseconds";
  // The weekday rule: days since 1-Jan-0000 plus 5, mod 7, plus 1.
  Cell wd = *do_string("now/weekday");
  Cell d2 = *do_string("now");
  // The weekday is compared only if the date did not change between the readings.
  if (date_day(VAL_DATE(&d2)) == date_day(VAL_DATE(&d))) {
    EXPECT_EQ(VAL_INT(&wd), (int)((date_day_number(VAL_DATE(&d)) + 5) % 7) + 1);
  }
}

TEST_F(SystemNatives, NowZoneFollowsTheLocalZone) {
  const char* old = getenv("TZ");
  std::string saved = old ? old : "";
  struct { const char* tz; const char* zone; } cases[] = {
      {"UTC0", "0:00"},
      {"IST-5:30", "5:30"},    // east of Greenwich: a positive zone
      {"XST+3", "-3:00"},
  };
  for (auto& c : cases) {
    setenv("TZ", c.tz, 1);
    // tzset makes the C library's local time use the new TZ before now reads it.
    tzset();
    EXPECT_EQ(run_tovra("now/zone"), c.zone) << c.tz;
    EXPECT_EQ(run_tovra("d: now d/zone"), c.zone) << c.tz;
  }
  // Restores TZ, or unsets it when none was set, and reloads it so later tests see the real zone.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(SystemNatives, Trace) {
  // trace/net answers the flag it set (read back through net-watch) and leaves ev.trace alone.
  // /function sets only ev.trace_functions.
  EXPECT_EQ(run_tovra("trace/net true net-watch"), "true");
  EXPECT_FALSE(ev.trace) << "trace/net leaves evaluation tracing alone";
  EXPECT_EQ(run_tovra("trace/net false net-watch"), "false");
  run_tovra("trace/function true");
  EXPECT_TRUE(ev.trace_functions);
  EXPECT_FALSE(ev.trace);
  run_tovra("trace/function false");
  EXPECT_FALSE(ev.trace_functions);
  EXPECT_EQ(run_tovra("trace false system/options/trace"), "false");
  EXPECT_FALSE(ev.trace);
}

TEST_F(SystemNatives, Recycle) {
  // A torture setting from the environment keeps ballast_max at 0 even after recycle/on and
  // recycle.
  bool torture_env = gc_torture_from_env();
  EXPECT_EQ(run_tovra("recycle/off"), "unset");
  EXPECT_FALSE(gc.enabled);
  uint32_t before = gc.collections;
  // 3000 copies would normally trigger collections; while the collector is off, none may happen.
  run_tovra("loop 3000 [copy \"a string long enough to count\"]");
  EXPECT_EQ(gc.collections, before) << "no collections while off";
  EXPECT_EQ(run_tovra("recycle/on"), "unset");
  EXPECT_TRUE(gc.enabled);
  // recycle/on also runs a collection at once.
  EXPECT_GT(gc.collections, before) << "recycle collects now";
  EXPECT_EQ(gc.ballast_max, torture_env ? 0 : (int64_t)BALLAST_DEFAULT);
  run_tovra("recycle/torture");
  // /torture sets the ballast to 0, and a plain recycle brings back the default.
  EXPECT_EQ(gc.ballast_max, 0);
  run_tovra("recycle");
  EXPECT_EQ(gc.ballast_max, torture_env ? 0 : (int64_t)BALLAST_DEFAULT);
  EXPECT_TRUE(gc.enabled);
}

TEST_F(SystemNatives, FreeWithoutTheLibraryComponent) {
  // Only library! and struct! are accepted; other values fail the type check.
  EXPECT_EQ(run_tovra("free 1"), "error 303");
}

}  // namespace
