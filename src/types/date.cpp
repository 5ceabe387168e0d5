// date!: calendar days (proleptic Gregorian) with an optional time of day and
// a zone in half hours, and the bridge to the OS clock.
//
// The cell layout and PackedDate bits are described in date.h.  Calendar
// arithmetic works on a 0-based day offset and month index that may run out
// of range and are carried into months and years by make_packed_date.  Dates
// order by their UTC day, then UTC time of day; a date without a time equals
// every date on its UTC day.
#include "boot_args.h"
#include "kernel/random.h"
#include "types/compare.h"
#include "types/date.h"
#include "types/number.h"
#include "typerow.h"
#include "mold.h"
#include <cmath>
#include <ctime>

// ---- calendar --------------------------------------------------------------------------

static const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// 146097 is 400 * 365 plus 97 leap days; every 400-year span holds exactly that many days.
enum { DAYS_PER_400_YEARS = 146097 };

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int month_index, int year) {
  if (month_index == 1 && is_leap_year(year)) return 29;
  return month_days[month_index];
}

// Sums the months before the date's month, then adds the day: 1-Mar in a leap year gives 31 + 29 +
// 1 = 61. The four-bit month field can hold 13-15; i < 12 keeps the index inside month_days.
int date_day_of_year(uint32_t packed) {
  int m = date_month(packed), y = date_year(packed), days = 0;
  for (int i = 0; i + 1 < m && i < 12; i++) days += days_in_month(i, y);
  return days + date_day(packed);
}

// Day 0 is 1-Jan-0000. For y = 1 the count is 365 + 1 - 1 + 1 = 366, the length of leap year 0;
// for y = 2000 it is 730000 + 500 - 20 + 5 = 730485.
int64_t date_day_number(uint32_t packed) {
  int64_t y = date_year(packed);
  // Year 0 is a leap year, so the leap days before year y are counted
  // over years 0..y-1.
  int64_t before = 365 * y + (y + 3) / 4 - (y + 99) / 100 + (y + 399) / 400;
  return before + date_day_of_year(packed) - 1;
}

int32_t date_days_between(uint32_t a, uint32_t b) {
  if (a == b) return 0;
  return (int32_t)(date_day_number(a) - date_day_number(b));
}

// Day 0 gives 6, Saturday: five 400-year cycles are a whole number of weeks, so 1-Jan-0000 shares
// its weekday with 1-Jan-2000, a Saturday.
int date_weekday(uint32_t packed) {
  return (int)((date_day_number(packed) + 5) % 7) + 1;
}

// Brings the month index into 0-11 and the day offset into the month,
// carrying into the year, which is left unbounded.
static void normalize_ymd(int64_t* dp, int64_t* mp, int64_t* yp) {
  int64_t d = *dp, m = *mp, y = *yp;
  // Negative months borrow whole years: m = -1 gives y - 1 and m = 11; m = -13 gives y - 2 and m =
  // 11. Writing 11 - m keeps / and % on non-negative operands.
  if (m < 0) {
    y -= (11 - m) / 12;
    m = 11 - ((11 - m) % 12);
  } else if (m >= 12) {
    y += m / 12;
    m %= 12;
  }
  // Four hundred years are always the same number of days, so far-away
  // offsets take whole cycles before the month-by-month walk.
  if (d >= DAYS_PER_400_YEARS || d <= -DAYS_PER_400_YEARS) {
    // Truncating division leaves d with its sign and |d| < 146097, so the loops below walk at most
    // about 400 years.
    int64_t cycles = d / DAYS_PER_400_YEARS;
    d -= cycles * DAYS_PER_400_YEARS;
    y += cycles * 400;
  }
  // Each month's length is taken in its own year, so d = 31 in January becomes d = 0 in February,
  // that is 1-Feb.
  while (d >= days_in_month((int)m, (int)y)) {
    d -= days_in_month((int)m, (int)y);
    if (++m == 12) { m = 0; y++; }
  }
  while (d < 0) {
    if (--m < 0) { m = 11; y--; }
    d += days_in_month((int)m, (int)y);
  }
  *dp = d; *mp = m; *yp = y;
}

uint32_t make_packed_date(int64_t d, int64_t m, int64_t y, int zone) {
  normalize_ymd(&d, &m, &y);
  return pack_date((int)y, (int)m + 1, (int)d + 1, zone);
}

uint32_t make_packed_date_checked(int64_t d, int64_t m, int64_t y, int zone) {
  // Far-out inputs cannot give a year in range; refusing them first also
  // keeps the 32-bit year arithmetic of the walk exact.
  const int64_t LIMIT = (int64_t)1 << 40;
  if (y < -LIMIT || y > LIMIT || d < -LIMIT || d > LIMIT || m < -LIMIT || m > LIMIT) raise_error(ERR_OVERFLOW);
  normalize_ymd(&d, &m, &y);
  // Normalisation can still carry the year out, e.g. month index -1 of year 0 gives year -1; such
  // results raise overflow.
  if (y < 0 || y > 65535) raise_error(ERR_OVERFLOW);
  return pack_date((int)y, (int)m + 1, (int)d + 1, zone);
}

// Shifts local seconds to UTC and wraps into one day; the added 86400 keeps the % operand
// non-negative for a backward shift of less than a day. E.g. 1:00 at zone 4 (+2:00) gives 82800,
// 23:00; the day change belongs to date_to_utc.
int32_t time_to_utc(int32_t secs, int zone) {
  return (int32_t)(((int64_t)secs - (int64_t)zone * 1800 + 86400) % 86400);
}

// The UTC calendar day, still carrying the date's zone bits; a date without time stays on its
// local day. One day at most is stepped: 1-Mar-2024/1:00+2:00 has u = -3600, so offset -1 of March
// walks back to 29-Feb-2024.
uint32_t date_to_utc(const Cell* date) {
  uint32_t w = VAL_DATE(date);
  if (!date_has_time(date)) return w;
  int64_t u = (int64_t)VAL_DATE_TIME(date) - (int64_t)date_zone(w) * 1800;
  // date_day - 1 is the day's own 0-based offset, so - 2 is the day before and date_day alone the
  // day after.
  if (u < 0) return make_packed_date(date_day(w) - 2, date_month(w) - 1, date_year(w), date_zone(w));
  if (u >= 86400) return make_packed_date(date_day(w), date_month(w) - 1, date_year(w), date_zone(w));
  return w;
}

// The UTC day decides first; when either side lacks a time it decides alone, so 1-Jan-2024 equals
// 1-Jan-2024/15:00. Otherwise UTC seconds, then nanoseconds, break the tie.
int compare_dates(const Cell* a, const Cell* b) {
  int32_t days = date_days_between(date_to_utc(a), date_to_utc(b));
  if (days != 0 || !date_has_time(a) || !date_has_time(b)) return days < 0 ? -1 : days > 0 ? 1 : 0;
  int32_t ta = time_to_utc(VAL_DATE_TIME(a), date_zone(VAL_DATE(a)));
  int32_t tb = time_to_utc(VAL_DATE_TIME(b), date_zone(VAL_DATE(b)));
  if (ta != tb) return ta < tb ? -1 : 1;
  int32_t na = VAL_DATE_NANO(a), nb = VAL_DATE_NANO(b);
  return na == nb ? 0 : na < nb ? -1 : 1;
}

void compute_date_difference(const Cell* a, const Cell* b, Cell* out) {
  Cell ca = *a, cb = *b;
  // A date without time counts from 0:00 of its day, zone kept, so both sides become instants.
  if (!date_has_time(&ca)) { ca.w1 = 0; ca.w2 = 0; }
  if (!date_has_time(&cb)) { cb.w1 = 0; cb.w2 = 0; }
  int32_t days = date_days_between(date_to_utc(&ca), date_to_utc(&cb));
  // 24855 days are 2147472000 seconds, just under INT32_MAX, so the day part fits the 32-bit
  // seconds of a time!.
  if (days > 24855 || days < -24855) raise_error(ERR_OVERFLOW);
  int64_t s = (int64_t)days * 86400 + time_to_utc(VAL_DATE_TIME(&ca), date_zone(VAL_DATE(&ca))) -
              time_to_utc(VAL_DATE_TIME(&cb), date_zone(VAL_DATE(&cb)));
  int64_t n = (int64_t)VAL_DATE_NANO(&ca) - VAL_DATE_NANO(&cb);
  if (n >= NANO || n <= -NANO) { s += n / NANO; n %= NANO; }
  // Gives both parts one sign, as time! requires: s = 5, n = -200000000 becomes s = 4, n =
  // 800000000.
  if (s < 0 && n > 0) { s += 1; n -= NANO; }
  else if (s > 0 && n < 0) { s -= 1; n += NANO; }
  // The bound also refuses INT32_MAX, which is NO_TIME, a value date_set_field refuses as a time.
  if (s > INT32_MAX - 1 || s < INT32_MIN) raise_error(ERR_OVERFLOW);
  set_time(out, (int32_t)s, (int32_t)n);
}

// ---- the OS clock ----------------------------------------------------------------------

int32_t local_zone_minutes(time_t t) {
  struct tm tm;
  if (!localtime_r(&t, &tm)) return 0;
  return (int32_t)(tm.tm_gmtoff / 60);
}

void date_from_time_t(time_t t, int32_t nanos, Cell* out) {
  struct tm tm;
  int zone = 0;
  // Dividing by 1800 truncates toward zero, so +5:45 is stored as +5:30. If localtime_r fails,
  // gmtime_r's UTC fields are used with zone 0; if both fail the result is 1-Jan-1970/0:00.
  if (localtime_r(&t, &tm)) zone = (int)(tm.tm_gmtoff / 1800);
  else if (!gmtime_r(&t, &tm)) {
    set_date(out, pack_date(1970, 1, 1, 0), 0, 0);
    return;
  }
  int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;   // a leap second shows as :59
  int year = tm.tm_year + 1900;
  if (year < 0) year = 0;
  if (year > 65535) year = 65535;
  set_date(out, pack_date(year, tm.tm_mon + 1, tm.tm_mday, zone), tm.tm_hour * 3600 + tm.tm_min * 60 + sec, nanos);
}

void now_date(Cell* out, bool precise) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  date_from_time_t(ts.tv_sec, precise ? (int32_t)(ts.tv_nsec / 1000000) * 1000000 : 0, out);
}

time_t date_to_time_t(const Cell* date) {
  uint32_t w = VAL_DATE(date);
  // Without a time the stored zone is ignored: mktime reads the date as local midnight and, with
  // tm_isdst = -1, settles summer time itself.
  if (!date_has_time(date)) {
    struct tm tm = {};
    tm.tm_year = date_year(w) - 1900;
    tm.tm_mon = date_month(w) - 1;
    tm.tm_mday = date_day(w);
    tm.tm_isdst = -1;
    return mktime(&tm);
  }
  static const int64_t epoch_day = date_day_number(pack_date(1970, 1, 1, 0));
  int64_t days = date_day_number(w) - epoch_day;
  return (time_t)(days * 86400 + VAL_DATE_TIME(date) - (int64_t)date_zone(w) * 1800);
}

// ---- fields ------------------------------------------------------------------------------

enum DateField { DF_YEAR = 1, DF_MONTH, DF_DAY, DF_TIME, DF_ZONE, DF_DATE, DF_WEEKDAY, DF_YEARDAY };

static Sym sym_year, sym_month, sym_day, sym_time, sym_zone, sym_date, sym_weekday, sym_julian, sym_yearday;

// julian and yearday both select the day of year; any other word gives 0, which the path action
// reports as an invalid path.
static int date_field_of_word(const Cell* word) {
  Sym s = VAL_CANON(word);
  if (s == canon_sym(&sym_year, "year")) return DF_YEAR;
  if (s == canon_sym(&sym_month, "month")) return DF_MONTH;
  if (s == canon_sym(&sym_day, "day")) return DF_DAY;
  if (s == canon_sym(&sym_time, "time")) return DF_TIME;
  if (s == canon_sym(&sym_zone, "zone")) return DF_ZONE;
  if (s == canon_sym(&sym_date, "date")) return DF_DATE;
  if (s == canon_sym(&sym_weekday, "weekday")) return DF_WEEKDAY;
  if (s == canon_sym(&sym_julian, "julian")) return DF_YEARDAY;
  if (s == canon_sym(&sym_yearday, "yearday")) return DF_YEARDAY;
  return 0;
}

// Field numbers follow DateField, so indexes 1..5 reach year, month, day, time and zone. The time
// of a date without time is none; the zone comes back as a time!, zone -3 as -1:30.
static Cell* date_get_field(const Cell* d, int field) {
  uint32_t w = VAL_DATE(d);
  switch (field) {
    case DF_YEAR: return result_int(date_year(w));
    case DF_MONTH: return result_int(date_month(w));
    case DF_DAY: return result_int(date_day(w));
    case DF_TIME:
      if (!date_has_time(d)) return NONE_CELL;
      set_time(RESULT_CELL, VAL_DATE_TIME(d), VAL_DATE_NANO(d));
      return RESULT_CELL;
    case DF_ZONE: set_time(RESULT_CELL, date_zone(w) * 1800); return RESULT_CELL;
    case DF_DATE:
      set_date(RESULT_CELL, pack_date(date_year(w), date_month(w), date_day(w), 0));
      return RESULT_CELL;
    case DF_WEEKDAY: return result_int(date_weekday(w));
    case DF_YEARDAY: return result_int(date_day_of_year(w));
    default: return NONE_CELL;
  }
}

// Strict mode (make) demands whole half hours with no nanoseconds; otherwise the value truncates
// toward zero, 5:45 giving 11 (+5:30). The result must fit the signed seven-bit field, -64..63.
static int zone_of_time(const Cell* v, bool strict) {
  int32_t s = VAL_TIME_SECS(v);
  if (strict && (VAL_TIME_NANO(v) != 0 || s % 1800 != 0)) raise_error_arg(ERR_INVALID_ARG, v);
  int32_t z = s / 1800;
  if (z < -64 || z > 63) raise_error_arg(ERR_INVALID_ARG, v);
  return (int)z;
}

// Rebuilds the date from fields that may lie out of range: the time is
// carried into days, then days and months into the calendar.
static void date_rebuild(Cell* d, int64_t year, int64_t month, int64_t day, int zone, int32_t secs, int32_t nanos) {
  int64_t days = 0, s = secs, n = nanos;
  // NO_TIME is kept out of normalisation so the no-time marker survives, and its nanoseconds are
  // dropped. A time of 25:00 carries 1 into days and leaves 1:00.
  if (secs != NO_TIME) normalize_time64(&s, &n, &days);
  else n = 0;
  uint32_t w = make_packed_date_checked(day - 1 + days, month - 1, year, zone);
  set_date(d, w, (int32_t)s, (int32_t)n);
}

// Replaces one field and rebuilds the whole date, so out-of-range values carry: month 13 of 2023
// gives January 2024, day 0 the previous month's last day. Weekday and yearday are read-only;
// field 0 raises out of range.
static Cell* date_set_field(Cell* d, const Cell* selector, int field, const Cell* v) {
  uint32_t w = VAL_DATE(d);
  int64_t year = date_year(w), month = date_month(w), day = date_day(w);
  int zone = date_zone(w);
  int32_t secs = VAL_DATE_TIME(d), nanos = VAL_DATE_NANO(d);
  switch (field) {
    case DF_YEAR: case DF_MONTH: case DF_DAY:
      if (v->type != T_INTEGER) raise_error_arg(ERR_INVALID_ARG, v);
      if (field == DF_YEAR) year = VAL_INT(v);
      else if (field == DF_MONTH) month = VAL_INT(v);
      else day = VAL_INT(v);
      break;
    case DF_TIME:
      if (v->type == T_NONE) { secs = NO_TIME; nanos = 0; zone = 0; }
      else if (v->type == T_TIME) {
        secs = VAL_TIME_SECS(v);
        nanos = VAL_TIME_NANO(v);
        if (secs == NO_TIME) raise_error(ERR_OVERFLOW);
      } else raise_error_arg(ERR_INVALID_ARG, v);
      break;
    case DF_ZONE:
      if (v->type == T_NONE) zone = 0;
      else if (v->type == T_TIME) zone = zone_of_time(v, false);
      else raise_error_arg(ERR_INVALID_ARG, v);
      break;
    case DF_DATE: {
      if (v->type != T_DATE) raise_error_arg(ERR_INVALID_ARG, v);
      uint32_t nw = VAL_DATE(v);
      year = date_year(nw); month = date_month(nw); day = date_day(nw); zone = date_zone(nw);
      break;
    }
    case DF_WEEKDAY: case DF_YEARDAY:
      raise_error_arg(ERR_INVALID_PATH, selector);
    default:
      raise_error_arg(ERR_OUT_OF_RANGE, selector);
  }
  date_rebuild(d, year, month, day, zone, secs, nanos);
  return d;
}

// ---- make ----------------------------------------------------------------------------------

static int64_t date_block_number(const Cell* c) {
  if (c->type == T_INTEGER) return VAL_INT(c);
  if (c->type == T_DECIMAL) return decimal_to_i32_sat(get_double(c));
  raise_error_arg(ERR_INVALID_ARG, c);
}

// Accepts a date, text that scans to a date, or a block of three numbers plus an optional time and
// an optional zone time!; lists are refused.
static Cell* date_make(Cell* args) {
  Cell* out = &args[ACT_VALUE];
  const Cell* spec = &args[ACT_ARG];
  if (spec->type == T_DATE) { *out = *spec; return out; }
  if (is_any_string(spec->type)) {
    Cell v;
    if (scan_text_value(spec, &v) && v.type == T_DATE) { *out = v; return out; }
    raise_error_arg(ERR_INVALID_ARG, spec);
  }
  if (!(is_any_block(spec->type) && spec->type != T_LIST) || count_remaining_units(spec) < 3)
    raise_error_arg(ERR_INVALID_ARG, spec);
  uint32_t count = count_remaining_units(spec);
  const Cell* c = VAL_BLK(spec);
  int64_t a = date_block_number(&c[0]), b = date_block_number(&c[1]), e = date_block_number(&c[2]);
  int64_t year, month = b, day;
  // A first number above 99 is the year; otherwise the block is day-month-year, so [5 1 99] is
  // 5-Jan-0099. Parts carry: [2023 2 30] gives 2-Mar-2023.
  if (a > 99) { year = a; day = e; }
  else { day = a; year = e; }
  int32_t secs = NO_TIME, nanos = 0;
  int zone = 0;
  if (count >= 4) {
    if (c[3].type != T_TIME) raise_error_arg(ERR_INVALID_ARG, &c[3]);
    secs = VAL_TIME_SECS(&c[3]);
    nanos = VAL_TIME_NANO(&c[3]);
    if (secs == NO_TIME) raise_error_arg(ERR_INVALID_ARG, &c[3]);
  }
  if (count >= 5) {
    if (c[4].type != T_TIME) raise_error_arg(ERR_INVALID_ARG, &c[4]);
    zone = zone_of_time(&c[4], true);
  }
  if (count > 5) raise_error_arg(ERR_INVALID_ARG, &c[5]);
  date_rebuild(out, year, month, day, zone, secs, nanos);
  return out;
}

// ---- the handler -------------------------------------------------------------------------

Cell* T_Date(Cell* args, int action) {
  Cell* d = &args[ACT_VALUE];
  Cell* arg = &args[ACT_ARG];
  uint32_t w = VAL_DATE(d);
  int day = date_day(w), month = date_month(w), year = date_year(w), zone = date_zone(w);

  switch (action) {
    case A_ADD:
    case A_SUBTRACT: {
      int sign = action == A_ADD ? 1 : -1;
      if (arg->type == T_INTEGER) {
        // Days go into the 0-based day offset and carry through the calendar: 31-Jan-2023 + 1 is
        // offset 31 of January, 1-Feb-2023.
        d->w3 = make_packed_date_checked(day - 1 + sign * (int64_t)VAL_INT(arg), month - 1, year, zone);
        return d;
      }
      if (arg->type == T_TIME) {
        if (!date_has_time(d)) break;
        int64_t s = (int64_t)VAL_DATE_TIME(d) + sign * (int64_t)VAL_TIME_SECS(arg);
        int64_t n = (int64_t)VAL_DATE_NANO(d) + sign * (int64_t)VAL_TIME_NANO(arg);
        int64_t days = 0;
        // Whole days of the sum move into the date: 23:00 + 2:00 leaves 1:00 and carries 1 day.
        normalize_time64(&s, &n, &days);
        d->w3 = make_packed_date_checked(day - 1 + days, month - 1, year, zone);
        d->w1 = (uint32_t)s;
        d->w2 = (uint32_t)n;
        return d;
      }
      // date - date counts calendar days between the packed dates; times and zones take no part.
      if (arg->type == T_DATE && action == A_SUBTRACT)
        return result_int(date_days_between(w, VAL_DATE(arg)));
      break;
    }
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ: case A_NOT_EQUALQ: case A_STRICT_NOT_EQUALQ:
    case A_GREATERQ: case A_LESSERQ: case A_GREATER_OR_EQUALQ: case A_LESSER_OR_EQUALQ:
    case A_MINIMUM: case A_MAXIMUM:
      // Against a non-date, equality actions answer through mismatched_equality and the others
      // raise cannot-use.
      if (arg->type != T_DATE) {
        if (is_equality_action(action)) return mismatched_equality(action);
        break;
      }
      return comparison_result(action, compare_dates(d, arg), d, arg);
    case A_ABSOLUTE: return d;
    case A_RANDOM: {
      if (random_seed_flag(args)) {
        set_random_seed((uint32_t)date_day_of_year(w) + d->w1);
        return UNSET_CELL;
      }
      // Year 0 would make the year draw below divide by zero.
      if (year == 0) break;
      bool secure = random_secure_flag(args);
      // Year 1..year, month index 0..11, day offset 0..30; make_packed_date carries an offset past
      // the month's end, so offset 30 in February lands in March.
      int64_t ny = next_random(secure) % (uint32_t)year + 1;
      int64_t nm = next_random(secure) % 12;
      int64_t nd = next_random(secure) % 31;
      int32_t secs = NO_TIME;
      if (date_has_time(d)) {
        // A time of 0:00 has no range to draw from; it stays 0:00.
        int32_t t = VAL_DATE_TIME(d);
        secs = t > 0 ? (int32_t)(next_random(secure) % (uint32_t)t) + 1 : 0;
        if (secs >= 86400) secs = 86399;
      }
      set_date(d, make_packed_date(nd, nm, ny, zone), secs, 0);
      return d;
    }
    case A_ODDQ: return result_logic(day & 1);
    case A_EVENQ: return result_logic(!(day & 1));
    case A_FIRST: case A_SECOND: case A_THIRD: case A_FOURTH: case A_FIFTH:
      return date_get_field(d, action - A_FIRST + 1);
    case A_PICK: {
      int32_t i;
      if (!index_arg(arg, &i)) raise_error_arg(ERR_INVALID_ARG, arg);
      return (i >= 1 && i <= 5) ? date_get_field(d, i) : NONE_CELL;
    }
    case A_POKE: {
      int32_t i;
      if (!index_arg(arg, &i)) raise_error_arg(ERR_INVALID_ARG, arg);
      // An index outside 1..5 becomes field 0, reported as out of range.
      return date_set_field(d, arg, (i >= 1 && i <= 5) ? i : 0, &args[ARG_poke::data]);
    }
    case A_PATH: {
      int field;
      if (is_word_kind(arg->type)) {
        field = date_field_of_word(arg);
        if (!field) raise_error_arg(ERR_INVALID_PATH, arg);
      } else if (arg->type == T_INTEGER) {
        int32_t i = VAL_INT(arg);
        // An integer outside 1..5 becomes field 0: reading gives none, writing raises out of
        // range.
        field = (i >= 1 && i <= 5) ? i : 0;
      } else raise_error_arg(ERR_INVALID_PATH, arg);
      Cell* store = &args[ACT_PATH_STORE];
      if (store->type != T_UNSET && store->type != T_END) return date_set_field(d, arg, field, store);
      return date_get_field(d, field);
    }
    case A_MAKE:
    case A_TO: return date_make(args);
    default: break;
  }
  raise_cannot_use(T_DATE, action);
}

static const char* const month_abbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

static void mold_date_cell(std::string& o, const Cell* v, uint32_t flags) {
  uint32_t w = VAL_DATE(v);
  // Date text reads back only below year 16384; mold/all refuses a later
  // date as it refuses a word whose name does not read back.
  if (mold_all_constructs(flags) && date_year(w) >= 16384) raise_error_arg(ERR_INVALID_ARG, v);
  int month = date_month(w);
  mold_int(o, date_day(w));
  o += '-';
  o += month >= 1 && month <= 12 ? month_abbrev[month - 1] : "???";
  o += '-';
  mold_int_padded(o, date_year(w), 4);
  if (date_has_time(v)) {
    o += '/';
    mold_time_text(o, VAL_DATE_TIME(v), VAL_DATE_NANO(v));
  }
  int zone = date_zone(w);
  if (zone) {
    o += zone < 0 ? '-' : '+';
    int z = zone < 0 ? -zone : zone;
    mold_int(o, z / 2);
    o += z & 1 ? ":30" : ":00";
  }
}

static int compare_date_cells(const Cell* a, const Cell* b, bool) { return compare_dates(a, b); }
// Equal dates share their day in UTC (a date without a time equals any
// time of its day), so that day alone, its zone cleared, is the hash.
static uint32_t hash_date(const Cell* v, uint32_t) { return date_to_utc(v) & ~(127u << 9); }

extern const TypeRow date_row = {
    .actions = T_Date, .compare = compare_date_cells, .hash = hash_date, .mold = mold_date_cell};
