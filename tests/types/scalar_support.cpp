// Start-up, builders and the handler frame for the scalar tests.
#include "scalar_support.h"

#include <cstring>
#include <sstream>
#include <string>

#include "support/kernel_data.h"

// Called from every Scalar SetUp, so this start-up is reached once per test rather than once per
// process.
void start_scalar_kernel() { start_kernel_data_layer(); }

// ---- builders ------------------------------------------------------------------------
// Series values live on the save stack until the test ends (the fixture
// restores its depth), so a collection between two steps keeps them.
static Cell kept(Cell c) {
  save_value(&c);
  return c;
}
Cell I(int32_t v) { Cell c; set_integer(&c, v); return c; }
Cell D(double v) { Cell c; set_decimal(&c, v); return c; }
Cell M(double amount, const char* currency) {
  uint32_t w = 0;
  // strnlen caps the copy at three bytes: "ab" fills the two lowest-address bytes of w and leaves
  // the rest zero, and the header's default "" leaves w at 0.
  memcpy(&w, currency, strnlen(currency, 3));
  Cell c;
  set_money(&c, amount, w);
  return c;
}
Cell CH(int code) { Cell c; set_char(&c, (uint8_t)code); return c; }
Cell P(int32_t x, int32_t y) { Cell c; set_pair(&c, x, y); return c; }
Cell TUP(std::initializer_list<int> bytes) {
  Cell c;
  set_cell(&c, T_TUPLE);
  int n = 0;
  // Each value is cut to a byte and written to the next tuple slot, so TUP({1, 2, 300}) stores
  // 1.2.44; n counts the writes so the length set below matches them.
  for (int b : bytes) tuple_bytes(&c)[n++] = (uint8_t)b;
  set_tuple_len(&c, n);
  return c;
}
Cell TM(int32_t secs, int32_t nanos) { Cell c; set_time(&c, secs, nanos); return c; }
Cell DT(int year, int month, int day, int32_t secs, int zone, int32_t nanos) {
  Cell c;
  // When secs equals NO_TIME (the header default) the date gets zero nanoseconds whatever nanos
  // says, so nanos only counts when a time is given.
  set_date(&c, pack_date(year, month, day, zone), secs, secs == NO_TIME ? 0 : nanos);
  return c;
}
Cell LOG(bool b) { Cell c; set_logic(&c, b); return c; }
Cell NON() { Cell c; set_none(&c); return c; }
Cell UNS() { Cell c; set_unset(&c); return c; }
Cell STR(const char* text) {
  Cell c;
  set_series(&c, T_STRING, make_string(text, (uint32_t)strlen(text)));
  return kept(c);
}
Cell BIN(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back((char)b);
  Cell c;
  set_series(&c, T_BINARY, make_string(s.data(), (uint32_t)s.size()));
  return kept(c);
}
Cell ISS(const char* text) {
  Cell c = STR(text);
  // Only the datatype byte changes: the string series STR made and kept becomes the issue's text.
  c.type = T_ISSUE;
  return c;
}
Cell BLK(std::initializer_list<Cell> cells) {
  Cell c;
  set_series(&c, T_BLOCK, make_block(cells.begin(), (uint32_t)cells.size()));
  return kept(c);
}
Cell WRD(const char* name) { Cell c; init_word(&c, intern_word(name)); return c; }
Cell TYPE(int datatype) { Cell c; init_datatype_cell(&c, datatype); return c; }

// ---- calling -------------------------------------------------------------------------
Cell act(int action, Cell a, Cell b, Cell c) {
  // Eight slots start as none and slot 7 becomes the end marker; a, b and c then fill slots 0 to
  // 2, so slots 3 to 6 read as none.
  Cell frame[8];
  for (Cell& f : frame) set_none(&f);
  set_end(&frame[7]);
  frame[0] = a;
  frame[1] = b;
  frame[2] = c;
  // The handler is picked by a's datatype, and the cell it points at is copied and kept, so a
  // series result survives later collections within the same test.
  return kept(*type_action_table[a.type](frame, action));
}

Cell make_to(int action, int datatype, Cell spec) {
  Cell frame[4];
  // Slot 0 holds a datatype value, and the handler is picked by that datatype rather than by
  // spec's type, so mk(T_STRING, I(10)) reaches the string handler with the integer in slot 1.
  init_datatype_cell(&frame[0], datatype);
  frame[1] = spec;
  set_none(&frame[2]);
  set_end(&frame[3]);
  return kept(*type_action_table[datatype](frame, action));
}

Cell rnd(Cell v, bool seed, bool secure) {
  Cell frame[6];
  for (Cell& f : frame) set_none(&f);
  set_end(&frame[5]);
  frame[0] = v;
  // Slots 1 and 2 carry the two refinement flags as logic values; slots 3 and 4 stay none and slot
  // 5 is the end marker.
  set_logic(&frame[1], seed);
  set_logic(&frame[2], secure);
  return kept(*type_action_table[v.type](frame, A_RANDOM));
}

std::string show(const Cell& c) {
  std::ostringstream o;
  // A type at or past T_MAX prints as "?" instead of indexing past the name table.
  o << (c.type < T_MAX ? datatype_names[c.type] : "?") << "!";
  switch (c.type) {
    case T_INTEGER: o << " " << VAL_INT(&c); break;
    // Seventeen significant digits tell any two distinct doubles apart, so a failing comparison
    // never prints two identical-looking decimals.
    case T_DECIMAL: o.precision(17); o << " " << get_double(&c); break;
    case T_MONEY: o.precision(17); o << " " << get_double(&c) << " [" << std::string(money_currency(&c), money_currency_len(&c)) << "]"; break;
    case T_LOGIC: o << (VAL_LOGIC(&c) ? " true" : " false"); break;
    case T_CHAR: o << " " << (int)VAL_CHAR(&c); break;
    case T_PAIR: o << " " << VAL_PAIR_X(&c) << "x" << VAL_PAIR_Y(&c); break;
    case T_TUPLE:
      o << " ";
      for (int i = 0; i < tuple_len(&c); i++) o << (i ? "." : "") << (int)tuple_bytes(&c)[i];
      break;
    case T_TIME: o << " " << VAL_TIME_SECS(&c) << "s " << VAL_TIME_NANO(&c) << "ns"; break;
    case T_DATE: {
      uint32_t w = VAL_DATE(&c);
      o << " " << date_day(w) << "-" << date_month(w) << "-" << date_year(w) << " zone " << date_zone(w);
      if (date_has_time(&c)) o << " " << VAL_DATE_TIME(&c) << "s " << VAL_DATE_NANO(&c) << "ns";
      break;
    }
    // Types without their own case print their three raw payload words.
    default: o << " " << c.w1 << " " << c.w2 << " " << c.w3;
  }
  return o.str();
}

bool same_cell(const Cell& a, const Cell& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    // none and unset carry no payload, so a type match is enough; logic compares only its truth
    // value, and integer and char compare only the first word; every other type needs all three
    // words to match bit for bit.
    case T_NONE: case T_UNSET: return true;
    case T_LOGIC: return VAL_LOGIC(&a) == VAL_LOGIC(&b);
    case T_INTEGER: case T_CHAR: return a.w1 == b.w1;
    default: return a.w1 == b.w1 && a.w2 == b.w2 && a.w3 == b.w3;
  }
}

::testing::AssertionResult cell_eq(const char* actual_text, const char*, const Cell& actual, const Cell& expected) {
  if (same_cell(actual, expected)) return ::testing::AssertionSuccess();
  // The failure text names the actual expression and both values as show renders them, e.g. "x is
  // integer! 3, want integer! 4".
  return ::testing::AssertionFailure() << actual_text << " is " << show(actual) << ", want " << show(expected);
}
