// Start-up, readers, printers and frames for the series tests, and native
// values with C++ bodies to stand in for comparator functions.
#include "series_support.h"
#include "kernel/native_table.h"

#include <cstdio>
#include <cstring>

// ---- start-up --------------------------------------------------------------------

// The scalar start-up, and one catch point that stays current, so a raised
// error reaches the test as RaiseSignal with its code in THROWN_CELL.
void start_series_kernel() {
  // The scalar start-up runs first on every call and has its own once-only guard; the guard below
  // covers only the catch point.
  start_scalar_kernel();
  static bool started = false;
  if (started) return;
  started = true;
  static CatchState always;
  // Saved once and never popped, so unlike the Scalar fixture's catch point it is not tied to a
  // single test.
  save_catch_state(&always);
}

// ---- reading -----------------------------------------------------------------------

namespace {

// Holds a reference to the caller's text, so that text must outlive the Reader; i is the cursor
// and only moves forward.
struct Reader {
  const std::string& s;
  size_t i = 0;
  void skip_ws() { while (i < s.size() && isspace((unsigned char)s[i])) i++; }
  // Whitespace and the four bracket characters end a token, so "a]" reads the word a and leaves ]
  // for block_until.
  bool delim(char c) { return isspace((unsigned char)c) || c == '[' || c == ']' || c == '(' || c == ')'; }
  std::string token() {
    size_t b = i;
    while (i < s.size() && !delim(s[i])) i++;
    return s.substr(b, i - b);
  }
  Cell block_until(char close, int type) {
    SerH blk = make_block(nullptr, 4);
    for (;;) {
      skip_ws();
      // Stops at the close character, which is consumed, or at the end of the text; B passes '\0',
      // which no ordinary text character matches, so it reads to the end.
      if (i >= s.size() || s[i] == close) { if (i < s.size()) i++; break; }
      Cell v = value();
      *append_value(blk) = v;
    }
    Cell c;
    set_series(&c, (uint8_t)type, blk);
    return c;
  }
  Cell value() {
    skip_ws();
    char c = s[i];
    if (c == '[') { i++; return block_until(']', T_BLOCK); }
    if (c == '(') { i++; return block_until(')', T_PAREN); }
    if (c == '"') {
      size_t b = ++i;
      while (i < s.size() && s[i] != '"') i++;
      std::string t = s.substr(b, i - b);
      i++;
      return S(t);
    }
    if (c == '#' && i + 1 < s.size() && s[i + 1] == '"') {
      // #"c" takes the single byte after the opening quote and moves four characters, past #, both
      // quotes and that byte.
      Cell ch = CH((unsigned char)s[i + 2]);
      i += 4;
      return ch;
    }
    if (c == '#' && i + 1 < s.size() && s[i + 1] == '{') {
      size_t b = i + 2;
      size_t e = s.find('}', b);
      std::string hex = s.substr(b, e - b), bytes;
      // Hex digits are read in pairs and an odd last digit is dropped, so #{0102F} gives the bytes
      // 01 02.
      for (size_t k = 0; k + 1 < hex.size(); k += 2) bytes.push_back((char)std::stoi(hex.substr(k, 2), nullptr, 16));
      i = e + 1;
      return Bin(bytes);
    }
    std::string t = token();
    // A leading % makes the rest of the token a file value.
    if (t[0] == '%') return S(t.substr(1), T_FILE);
    // A number starts with a digit, or with a sign followed by a digit, so "-" and "-x" stay
    // words; a dot anywhere in it makes a decimal, e.g. "2.5".
    bool num = (isdigit((unsigned char)t[0]) || ((t[0] == '-' || t[0] == '+') && t.size() > 1 && isdigit((unsigned char)t[1])));
    if (num) {
      if (t.find('.') != std::string::npos) return D(std::stod(t));
      return I(std::stoi(t));
    }
    // A leading slash is dropped and the rest interned as a refinement; the set-word and datatype
    // tests below run only when this one does not match.
    if (t[0] == '/') { Cell w; init_word(&w, intern_word(t.c_str() + 1), T_REFINEMENT); return w; }
    if (t.back() == ':') {
      Cell w;
      init_word(&w, intern_word(t.substr(0, t.size() - 1).c_str()), T_SET_WORD);
      return w;
    }
    // A trailing ! becomes a datatype value when the name before it is in datatype_names, as in
    // string!; otherwise the token falls through to a plain word.
    if (t.back() == '!') {
      for (int k = 0; k < T_MAX; k++)
        if (t.substr(0, t.size() - 1) == datatype_names[k]) return TYPE(k);
    }
    // Everything else, including none, true and false, stays a plain word.
    return WRD(t.c_str());
  }
};

}  // namespace

Cell V(const std::string& text) { Reader r{text}; return r.value(); }
Cell B(const std::string& text) { Reader r{text}; return r.block_until('\0', T_BLOCK); }
Cell S(const std::string& text, int type) {
  Cell c;
  set_series(&c, (uint8_t)type, make_string(text.data(), (uint32_t)text.size()));
  return c;
}
Cell Bin(const std::string& bytes) { return S(bytes, T_BINARY); }

// Counts the units from the value's index to its tail and copies that many bytes from VAL_BIN.
std::string T(const Cell& v) {
  uint32_t n = count_remaining_units(&v);
  return std::string((const char*)VAL_BIN(&v), n);
}

// ---- printing ----------------------------------------------------------------------

std::string M(const Cell& v) {
  char buf[64];
  switch (v.type) {
    case T_NONE: return "none";
    case T_UNSET: return "unset";
    case T_LOGIC: return VAL_LOGIC(&v) ? "true" : "false";
    case T_INTEGER: return std::to_string(VAL_INT(&v));
    // %g drops a trailing .0, so one is added back when the output has no dot: 2.0 molds as "2.0"
    // and 2.5 stays "2.5".
    case T_DECIMAL: snprintf(buf, sizeof buf, "%g", get_double(&v)); return std::strchr(buf, '.') ? buf : std::string(buf) + ".0";
    case T_CHAR: return std::string("#\"") + (char)VAL_CHAR(&v) + "\"";
    case T_DATATYPE: return std::string(datatype_names[v.w1]) + "!";
    case T_WORD: return symbol_name(VAL_SYM(&v));
    case T_SET_WORD: return std::string(symbol_name(VAL_SYM(&v))) + ":";
    case T_REFINEMENT: return std::string("/") + symbol_name(VAL_SYM(&v));
    case T_STRING: return "\"" + T(v) + "\"";
    case T_FILE: return "%" + T(v);
    case T_ISSUE: return "#" + T(v);
    case T_EMAIL: case T_URL: return T(v);
    case T_TAG: return "<" + T(v) + ">";
    case T_BINARY: {
      std::string o = "#{";
      for (unsigned char c : T(v)) { snprintf(buf, sizeof buf, "%02X", c); o += buf; }
      return o + "}";
    }
    case T_BITSET: {
      std::string o = "bits#{";
      SerH s = VAL_SERIES(&v);
      // A bitset prints every byte from head to tail, whatever its index.
      for (uint32_t k = 0; k < SER_TAIL(s); k++) { snprintf(buf, sizeof buf, "%02X", STR_HEAD(s)[k]); o += buf; }
      return o + "}";
    }
    case T_BLOCK: case T_PAREN: case T_PATH: case T_HASH: {
      std::string o = v.type == T_PAREN ? "(" : "[";
      uint32_t n = count_remaining_units(&v);
      // Block kinds mold only from their index on, each value through M again, so nested blocks
      // print in their own brackets.
      for (uint32_t k = 0; k < n; k++) { if (k) o += " "; o += M(VAL_BLK(&v)[k]); }
      return o + (v.type == T_PAREN ? ")" : "]");
    }
    default: return std::string("?") + datatype_names[v.type] + "?";
  }
}

// ---- frames --------------------------------------------------------------------------

Cell run(int action, const Cell& series, const Slots& slots) {
  // Twenty slots, all none, with slot 19 the end marker; slot 0 is the series and each (slot,
  // value) pair then overwrites its slot, so a later pair for the same slot wins.
  Cell frame[20];
  for (Cell& f : frame) set_none(&f);
  set_end(&frame[19]);
  frame[0] = series;
  for (auto& [k, c] : slots) frame[k] = c;
  return *type_action_table[series.type](frame, action);
}

Cell call_native(Cell* (*fn)(Cell*, Pos*), const Slots& slots) {
  // The same shape with twelve slots and slot 11 as the end marker, but no slot is filled by
  // default; the native receives a null position.
  Cell frame[12];
  for (Cell& f : frame) set_none(&f);
  set_end(&frame[11]);
  for (auto& [k, c] : slots) frame[k] = c;
  return *fn(frame, nullptr);
}

// ---- stand-in functions ----------------------------------------------------------------
// Native values whose routine runs a C++ body: one trampoline per body, so
// the evaluator calls them as it calls any native.

static std::vector<std::function<Cell(const Cell&, const Cell&)>> test_bodies;
// One shared result cell: each trampoline call overwrites it, so a caller must copy the result out
// before the next call.
static Cell test_result;

template <int K>
static Cell* trampoline(Cell* args, Pos*) {
  // Body K receives the first two argument slots; a function of higher arity still sees only these
  // two.
  test_result = test_bodies.at(K)(args[0], args[1]);
  return &test_result;
}
template <int... K>
static NativeFn trampoline_at(size_t k, std::integer_sequence<int, K...>) {
  // The 64 instantiations sit in one static table, so a runtime index k selects trampoline<k>.
  static const NativeFn table[] = {trampoline<K>...};
  return table[k];
}

Cell test_function(std::function<Cell(const Cell&, const Cell&)> body, int arity) {
  size_t k = test_bodies.size();
  // Each body takes the next index; a 65th is reported as a test failure.
  EXPECT_LT(k, 64u) << "too many test functions";
  test_bodies.push_back(std::move(body));
  std::string spec;
  // For arity 2 the spec reads " a0 a1 /local x": one argument word per arity, then a local, read
  // back through B.
  for (int a = 0; a < arity; a++) spec += " a" + std::to_string(a);
  Cell specb = B(spec + " /local x");
  Cell f;
  set_cell(&f, T_NATIVE, VAL_SERIES(&specb), make_context_words(0, VAL_BLK(&specb)),
           register_native_routine(trampoline_at(k, std::make_integer_sequence<int, 64>{})));
  // Kept reachable, so the collector leaves the argument context alone.
  static SerH keep = 0;
  // The keep block is created and pinned on the first call only; every new function is appended to
  // it.
  if (!keep) keep = VAL_SERIES(pin_block_in_root(make_block(nullptr, 8)));
  *append_value(keep) = f;
  return f;
}
