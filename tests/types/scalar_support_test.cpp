// Start-up, builders and the handler frame for the scalar tests, and weak
// stand-ins for the modules the scalars call (errors, the scanner).  Where
// the real module is linked it takes over; the stand-ins only keep the
// scalar handlers testable on their own.
#include "scalar_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// The real evaluator and error module, when linked, need their cells and an
// error catalogue; without them the weak stand-ins below answer instead.
#pragma weak init_evaluator
#pragma weak init_errors_from

static Cell object_of_words(std::initializer_list<const char*> names) {
  // Words are interned in the order given and the array is closed with an end cell before
  // make_context_words receives it; the object cell wraps the context that results.
  std::vector<Cell> words;
  for (const char* n : names) words.push_back(WRD(n));
  Cell end;
  set_end(&end);
  words.push_back(end);
  Cell obj;
  set_cell(&obj, T_OBJECT, make_context_words(0, words.data()), 0);
  return obj;
}

// A catalogue with every category and enough ids for every code, so any
// error can be made; the tests read only the code.
static void install_test_error_catalogue() {
  // The template's nine field words; its values block goes to pin_block_in_root so the template
  // outlives this function.
  Cell tmpl = object_of_words({"self", "code", "type", "id", "arg1", "arg2", "arg3", "near", "where"});
  pin_block_in_root(CTX_VALUES(VAL_CTX(&tmpl)));
  std::vector<std::string> names;
  // Forty-eight id words, id0 to id47, shared by every category below.
  for (int i = 0; i < 48; i++) names.push_back("id" + std::to_string(i));
  std::vector<Cell> words;
  for (const std::string& n : names) words.push_back(WRD(n.c_str()));
  Cell end;
  set_end(&end);
  words.push_back(end);
  Cell catalog = object_of_words({"self", "c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"});
  pin_block_in_root(CTX_VALUES(VAL_CTX(&catalog)));
  // The loop starts at index 1, leaving index 0 alone, and gives each remaining catalogue slot its
  // own object made from the same id words.
  for (uint32_t i = 1; i < CTX_LEN(VAL_CTX(&catalog)); i++) {
    CtxH cat = make_context_words(0, words.data());
    set_cell(CTX_VALUE(VAL_CTX(&catalog), i), T_OBJECT, cat, 0);
  }
  // Reached only when init_errors_from is linked, as start_scalar_kernel checks before calling
  // this.
  init_errors_from(&tmpl, &catalog);
}

void start_scalar_kernel() {
  // A function-level static flag makes the kernel start once per test process even though every
  // SetUp calls this function.
  static bool started = false;
  if (started) return;
  started = true;
  init_memory();
  init_symbol_table();
  init_global_context();
  init_type_action_table();
  if (init_evaluator) init_evaluator();
  // The catalogue is built only when the error module is linked; without it the weak raise
  // functions below take over and need no catalogue.
  if (init_errors_from) install_test_error_catalogue();
}

#define WEAK __attribute__((weak))
static Cell scalar_thrown_storage;
// Points at a file-local cell unless a linked module supplies a strong THROWN_CELL.
WEAK Cell* THROWN_CELL = &scalar_thrown_storage;
WEAK void raise_error(int code) {
  // Records the code in an error cell and then unwinds with a C++ exception, so the error reaches
  // whatever catches RaiseSignal instead of halting.
  set_cell(THROWN_CELL, T_ERROR, 0, 0, (uint32_t)code);
  throw RaiseSignal{};
}
// Each raise variant drops its extra arguments and raises by code alone, because the tests compare
// only codes.
WEAK void raise_error_arg(int code, const Cell*) { raise_error(code); }
WEAK void raise_error_args(int code, const Cell*, const Cell*) { raise_error(code); }
WEAK void raise_expect_arg(int code, const Cell*, const Cell*, const Cell*) { raise_error(code); }
// Both arguments are ignored; the code raised is always ERR_CANNOT_USE.
WEAK void raise_cannot_use(int, int) { raise_error(ERR_CANNOT_USE); }
WEAK void raise_type_error(int code, int, int) { raise_error(code); }
WEAK Cell* action_cannot_use(Cell* args, int action) { raise_cannot_use(args[0].type, action); }
// Writes the code to stderr and ends the process with status 100 through _exit, so no destructors
// or atexit handlers run.
WEAK void fatal_error(int code, int64_t, int64_t, int64_t) {
  fprintf(stderr, "fatal error %d\n", code);
  _exit(100);
}
WEAK void check_c_stack() {}
WEAK EvalState ev;
// The catch-state calls do nothing here, since a raise is a thrown RaiseSignal and no saved state
// has to be kept or restored.
WEAK void save_catch_state(CatchState*) {}
WEAK void restore_catch_state(const CatchState*) {}
WEAK void pop_catch_state(const CatchState*) {}
WEAK void print_format_line(const char*, ...) {}
// Answers the block that make_block returns for a null source with 3 as its size argument.
WEAK SerH make_evals_stats_block(bool) { return make_block(nullptr, 3); }

// Numbers only: enough for the conversions from text these tests make when
// the real scanner is not linked.
WEAK bool scan_one_value(const uint8_t* text, size_t len, Cell* out, size_t* consumed) {
  // Only the text up to the first space, tab, CR or LF is read, and consumed reports that length,
  // so "12 x" gives integer 12 with 2 consumed.
  std::string s((const char*)text, len);
  size_t end = s.find_first_of(" \t\r\n");
  if (end == std::string::npos) end = s.size();
  std::string tok = s.substr(0, end);
  if (tok.empty()) return false;
  char* stop = nullptr;
  // A token made only of signs and digits takes the integer path; anything else, such as "1e3" or
  // "2.5", goes to strtod.
  bool is_int = tok.find_first_not_of("+-0123456789") == std::string::npos;
  if (is_int) {
    long long v = strtoll(tok.c_str(), &stop, 10);
    // strtoll must consume the whole token: for "-" or "1-2" stop is left on a sign, so the scan
    // fails.
    if (*stop) return false;
    // A value outside 32 bits becomes a decimal, so "3000000000" scans as 3e9.
    if (v >= INT32_MIN && v <= INT32_MAX) set_integer(out, (int32_t)v);
    else set_decimal(out, (double)v);
  } else {
    double d = strtod(tok.c_str(), &stop);
    // Text left after the number, as in "2.5x", makes the scan fail; an empty token was already
    // refused above.
    if (*stop) return false;
    set_decimal(out, d);
  }
  *consumed = end;
  return true;
}

// ---- builders ------------------------------------------------------------------------
Cell I(int32_t v) { Cell c; set_integer(&c, v); return c; }
Cell D(double v) { Cell c; set_decimal(&c, v); return c; }
Cell M(double amount, const char* currency) {
  uint32_t w = 0;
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
  for (int b : bytes) tuple_bytes(&c)[n++] = (uint8_t)b;
  set_tuple_len(&c, n);
  return c;
}
Cell TM(int32_t secs, int32_t nanos) { Cell c; set_time(&c, secs, nanos); return c; }
Cell DT(int year, int month, int day, int32_t secs, int zone, int32_t nanos) {
  Cell c;
  set_date(&c, pack_date(year, month, day, zone), secs, secs == NO_TIME ? 0 : nanos);
  return c;
}
Cell LOG(bool b) { Cell c; set_logic(&c, b); return c; }
Cell NON() { Cell c; set_none(&c); return c; }
Cell UNS() { Cell c; set_unset(&c); return c; }
Cell STR(const char* text) {
  Cell c;
  set_series(&c, T_STRING, make_string(text, (uint32_t)strlen(text)));
  return c;
}
Cell BIN(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back((char)b);
  Cell c;
  set_series(&c, T_BINARY, make_string(s.data(), (uint32_t)s.size()));
  return c;
}
Cell ISS(const char* text) {
  Cell c = STR(text);
  c.type = T_ISSUE;
  return c;
}
Cell BLK(std::initializer_list<Cell> cells) {
  Cell c;
  set_series(&c, T_BLOCK, make_block(cells.begin(), (uint32_t)cells.size()));
  return c;
}
Cell WRD(const char* name) { Cell c; init_word(&c, intern_word(name)); return c; }
Cell TYPE(int datatype) { Cell c; init_datatype_cell(&c, datatype); return c; }

// ---- calling -------------------------------------------------------------------------
Cell act(int action, Cell a, Cell b, Cell c) {
  // Same frame layout as above: eight none slots, slot 7 the end marker, with a, b and c in slots
  // 0 to 2.
  Cell frame[8];
  for (Cell& f : frame) set_none(&f);
  set_end(&frame[7]);
  frame[0] = a;
  frame[1] = b;
  frame[2] = c;
  // The handler is picked by a's datatype, and the cell it points at is returned by value.
  return *type_action_table[a.type](frame, action);
}

// frame[0] names the datatype and selects the handler; the spec value sits in slot 1.
Cell make_to(int action, int datatype, Cell spec) {
  Cell frame[4];
  init_datatype_cell(&frame[0], datatype);
  frame[1] = spec;
  set_none(&frame[2]);
  set_end(&frame[3]);
  return *type_action_table[datatype](frame, action);
}

// Slots 1 and 2 carry the seed and secure flags as logic values; slot 5 is the end marker.
Cell rnd(Cell v, bool seed, bool secure) {
  Cell frame[6];
  for (Cell& f : frame) set_none(&f);
  set_end(&frame[5]);
  frame[0] = v;
  set_logic(&frame[1], seed);
  set_logic(&frame[2], secure);
  return *type_action_table[v.type](frame, A_RANDOM);
}

std::string show(const Cell& c) {
  std::ostringstream o;
  // A type at or past T_MAX prints as "?".
  o << (c.type < T_MAX ? datatype_names[c.type] : "?") << "!";
  switch (c.type) {
    case T_INTEGER: o << " " << VAL_INT(&c); break;
    // Precision 17 keeps distinct doubles distinct in failure text.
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
    default: o << " " << c.w1 << " " << c.w2 << " " << c.w3;
  }
  return o.str();
}

bool same_cell(const Cell& a, const Cell& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    // Matching types are enough for none and unset; logic compares its truth value, integer and
    // char their first word, and everything else all three words.
    case T_NONE: case T_UNSET: return true;
    case T_LOGIC: return VAL_LOGIC(&a) == VAL_LOGIC(&b);
    case T_INTEGER: case T_CHAR: return a.w1 == b.w1;
    default: return a.w1 == b.w1 && a.w2 == b.w2 && a.w3 == b.w3;
  }
}

::testing::AssertionResult cell_eq(const char* actual_text, const char*, const Cell& actual, const Cell& expected) {
  if (same_cell(actual, expected)) return ::testing::AssertionSuccess();
  // Reports the actual expression and both values as show renders them.
  return ::testing::AssertionFailure() << actual_text << " is " << show(actual) << ", want " << show(expected);
}
