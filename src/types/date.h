// Calendar and clock helpers for date! and time!, shared with the scanner,
// mold, `now`, file dates and the database ports.
//
// time!  word 1: seconds (signed), word 2: nanoseconds.  Normalised, both
//        have the same sign and |nanoseconds| < 1e9.
// date!  word 1: seconds since local midnight (0..86399), or NO_TIME when the
//        date has no time; word 2: nanoseconds; word 3: a PackedDate:
//          bits 0-4 day (1-31), 5-8 month (1-12),
//          9-15 zone in half hours (signed 7 bits), 16-31 year (0-65535).
//        Time and zone are the local wall clock; the UTC instant is
//        time - zone * 1800 on the same calendar day.
#pragma once
#include "kernel/value.h"
#include <ctime>
#include <string>

enum : int32_t { NO_TIME = 0x7fffffff };
constexpr int64_t NANO = 1000000000;

// ---- PackedDate ----------------------------------------------------------------
inline int date_day(uint32_t w) { return (int)(w & 31); }
inline int date_month(uint32_t w) { return (int)((w >> 5) & 15); }
inline int date_zone(uint32_t w) { return (int)(int8_t)(uint8_t)(((w >> 9) & 127) << 1) >> 1; }
inline int date_year(uint32_t w) { return (int)(w >> 16); }
inline uint32_t pack_date(int year, int month, int day, int zone) {
  return ((uint32_t)year << 16) | (((uint32_t)zone & 127) << 9) | ((uint32_t)month << 5) | (uint32_t)day;
}

inline int32_t VAL_DATE_TIME(const Cell* c) { return (int32_t)c->w1; }
inline int32_t VAL_DATE_NANO(const Cell* c) { return (int32_t)c->w2; }
inline uint32_t VAL_DATE(const Cell* c) { return c->w3; }
inline bool date_has_time(const Cell* c) { return (int32_t)c->w1 != NO_TIME; }
inline void set_date(Cell* c, uint32_t packed, int32_t secs = NO_TIME, int32_t nanos = 0) {
  set_cell(c, T_DATE, (uint32_t)secs, (uint32_t)nanos, packed);
}

inline int32_t VAL_TIME_SECS(const Cell* c) { return (int32_t)c->w1; }
inline int32_t VAL_TIME_NANO(const Cell* c) { return (int32_t)c->w2; }
inline void set_time(Cell* c, int32_t secs, int32_t nanos = 0) {
  set_cell(c, T_TIME, (uint32_t)secs, (uint32_t)nanos);
}

bool is_leap_year(int year);
int days_in_month(int month_index, int year);        // month index 0-11
int date_day_of_year(uint32_t packed);               // 1..366
// Days from 1-Jan-0000 to the date (year, month, day only).
int64_t date_day_number(uint32_t packed);
int32_t date_days_between(uint32_t a, uint32_t b);   // days from b to a
// Normalises a 0-based day offset and month index that may lie outside their
// ranges.  Years outside 0-65535 cannot be held; see make_packed_date_checked.
uint32_t make_packed_date(int64_t day_offset, int64_t month_index, int64_t year, int zone);
// As make_packed_date, raising overflow when the year leaves 0-65535.
uint32_t make_packed_date_checked(int64_t day_offset, int64_t month_index, int64_t year, int zone);
uint32_t date_to_utc(const Cell* date);
int32_t time_to_utc(int32_t secs, int zone);
int compare_dates(const Cell* a, const Cell* b);
// a - b as a time! value in out; overflow beyond 24855 days.
void compute_date_difference(const Cell* a, const Cell* b, Cell* out);
// 1 (Monday) .. 7 (Sunday).
int date_weekday(uint32_t packed);

// ---- time ----------------------------------------------------------------------
// In place; with `days` the time becomes a time of day 0..86399 with
// non-negative nanoseconds and the whole days are added to *days.
void normalize_time(int32_t* secs, int32_t* nanos, int64_t* days = nullptr);
// The same on 64-bit values, never raising (days may be null).
void normalize_time64(int64_t* secs, int64_t* nanos, int64_t* days);
int32_t compare_times(const Cell* a, const Cell* b);
// Appends a time as mold writes it (1:02:03.5), for time! and the time of a date!.
void mold_time_text(std::string& out, int64_t secs, int64_t nanos);

// ---- the OS clock --------------------------------------------------------------
// The current local date and time; the zone is the C library's offset for
// this moment.  With `precise` the milliseconds are kept as nanoseconds.
void now_date(Cell* out, bool precise);
// A moment (seconds since the epoch, plus nanoseconds) as a local date!; the
// zone is the local offset in force on that date (summer or winter), taken
// from localtime_r's tm_gmtoff.
void date_from_time_t(time_t t, int32_t nanos, Cell* out);
// The moment a date! names (a date without time counts as its local 0:00).
time_t date_to_time_t(const Cell* date);
// Local offset from UTC in minutes at a moment; 0 when conversion fails.
int32_t local_zone_minutes(time_t t);

// A new string holding the host's line terminator (LF on Linux), for the
// file scheme's line handling.
SerH make_line_terminator_string();

Cell* T_Time(Cell* args, int action);
Cell* T_Date(Cell* args, int action);
