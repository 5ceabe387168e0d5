// Mold and form: values to text.  Mold writes text the scanner reads back as
// an equal value; form writes text for people.
//
// Molding builds into a std::string and hands the finished text to the byte
// series once, so a large block costs one series append, not one per value.
// The guard against self-containing blocks and objects, the nesting level
// (indentation), the recursion depth and the count of open levels in the
// text are restored by scope guards, so a mold that raises leaves no state
// behind; reset_mold_state() clears them all for catch points that want to
// be sure.
//
// Each datatype's text is its row's mold hook (typerow.h).  The hooks of the
// words, strings and blocks live here with the text rules they share
// (escapes, what reads back); the others, the scalars among them, live with
// their datatypes and build on the routines mold.h exports.
#include "scan.h"
#include "binenc.h"
#include "mold.h"
#include "context.h"
#include "error.h"
#include "fatal.h"
#include "kernel/print.h"
#include "typerow.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

int mold_depth = 0;

// Series (blocks) and contexts (objects) being molded, innermost last; a
// context is recorded with its top bit set to keep the two handle spaces apart.
static std::vector<uint32_t> mold_stack;
static int mold_recursion;
// Above the scanner's nesting limit, so that for molded text the level
// check below speaks first; it still bounds form, which opens no levels.
constexpr int MOLD_MAX_RECURSION = SCAN_MAX_DEPTH + 100;
// Blocks, parens, paths and constructions open in the text being written.
static int mold_levels;

void reset_mold_state() {
  mold_stack.clear();
  mold_depth = 0;
  mold_recursion = 0;
  mold_levels = 0;
}

MoldNest::MoldNest(bool deeper) : on(deeper) {
  if (on) mold_depth++;
}
MoldNest::~MoldNest() {
  if (on && mold_depth > 0) mold_depth--;
}

MoldGuard::MoldGuard(uint32_t key) { mold_stack.push_back(key); }
MoldGuard::~MoldGuard() {
  if (!mold_stack.empty()) mold_stack.pop_back();   // reset_mold_state may have emptied it
}

// Text the scanner would refuse as too deep is not written: the same
// stack-overflow error as a mold too deep to recurse through.
MoldLevel::MoldLevel(bool opens) : on(opens) {
  if (!on) return;
  if (++mold_levels >= SCAN_MAX_DEPTH) {
    mold_levels--;
    on = false;
    raise_error(ERR_STACK_OVERFLOW);
  }
}
MoldLevel::~MoldLevel() {
  if (on && mold_levels > 0) mold_levels--;
}

namespace {
struct Recursion {
  Recursion() {
    if (++mold_recursion > MOLD_MAX_RECURSION) {
      mold_recursion--;
      raise_error(ERR_STACK_OVERFLOW);
    }
  }
  ~Recursion() { mold_recursion--; }
};
}  // namespace

bool on_mold_stack(uint32_t key) {
  for (uint32_t k : mold_stack)
    if (k == key) return true;
  return false;
}

void mold_met_itself(const Cell* v, uint32_t flags) {
  if ((flags & MOLD_STRICT) || mold_all_constructs(flags)) raise_error_arg(ERR_INVALID_ARG, v);
}

void mold_indent(std::string& o, uint32_t flags) {
  o += '\n';
  if (!(flags & MOLD_FLAT))
    for (int i = 0; i < mold_depth; i++) o += "    ";
}

void mold_int(std::string& o, int64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  o.append(buf, (size_t)(r.ptr - buf));
}

void mold_int_padded(std::string& o, int64_t n, int width) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  for (int k = (int)(r.ptr - buf); k < width; k++) o += '0';
  o.append(buf, (size_t)(r.ptr - buf));
}

void mold_type_name(std::string& o, int type) { o += datatype_names[type < T_MAX ? type : 0]; }

// ---- decimals ------------------------------------------------------------------

// C's text of a double in our notation: E and no leading zeros in the
// exponent, a point and a digit after it when there is no exponent.
static void append_decimal_text(std::string& o, const std::string& t) {
  size_t e = t.find('e');
  std::string mant = e == std::string::npos ? t : t.substr(0, e);
  std::string expo;
  if (e != std::string::npos) {
    char sign = t[e + 1];
    size_t k = e + 2;
    while (k + 1 < t.size() && t[k] == '0') k++;
    expo = std::string("E") + sign + t.substr(k);
  }
  if (!expo.empty()) {
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
  } else if (mant.find('.') == std::string::npos) {
    mant += ".0";
  } else if (mant.back() == '.') {
    mant += '0';
  }
  o += mant;
  o += expo;
}

// The fewest digits (at most 17) that read back as d, with an exponent
// where 15 digits would have one (or where the digits are more than 15).
static std::to_chars_result shortest_decimal(char* buf, char* end, double d) {
  auto r = std::to_chars(buf, end, d, std::chars_format::scientific);
  char* e = std::find(buf, r.ptr, 'e');
  int digits = (int)std::count_if(buf, e, [](char c) { return c >= '0' && c <= '9'; });
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
  if (exponent >= -4 && exponent < std::max(15, digits)) r = std::to_chars(buf, end, d, std::chars_format::fixed);
  return r;
}

// The fifteen-digit text of d when d is, to the double, a decimal fraction
// m / 10^k of at most fifteen digits in the range written without an
// exponent (the decimals people write): d then rounds to exactly that
// fraction, whose digits are written directly.  The general conversion
// costs several hundred instructions more.  0 when d is not one.
static size_t short_decimal_text(char* buf, double d) {
  static const double tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  for (int k = 0; k < 16; k++) {
    double t = d * tens[k];
    if (!(std::fabs(t) < 1e15)) return 0;
    if (t != std::trunc(t)) continue;
    int64_t m = (int64_t)t;
    if ((double)m / tens[k] != d || (k > 0 && m % 10 == 0)) return 0;
    char digits[24];
    int nd = (int)(std::to_chars(digits, digits + sizeof digits, m < 0 ? -m : m).ptr - digits);
    if (nd - 1 - k < -4) return 0;
    char* p = buf;
    if (m < 0) *p++ = '-';
    if (k == 0) {
      memcpy(p, digits, (size_t)nd);
      p += nd;
    } else if (nd > k) {
      memcpy(p, digits, (size_t)(nd - k));
      p += nd - k;
      *p++ = '.';
      memcpy(p, digits + nd - k, (size_t)k);
      p += k;
    } else {
      *p++ = '0';
      *p++ = '.';
      for (int z = nd; z < k; z++) *p++ = '0';
      memcpy(p, digits, (size_t)nd);
      p += nd;
    }
    return (size_t)(p - buf);
  }
  return 0;
}

// Fifteen significant digits for people; with `exact` (mold/all, save/all)
// the shortest text that reads back as the same double.
void mold_decimal_text(std::string& o, double d, bool exact) {
  if (std::isinf(d)) raise_error(ERR_OVERFLOW);
  if (d == 0 || std::isnan(d)) d = 0;
  char buf[64];   // the fixed form is used below 1E+17 only
  if (exact) {
    auto r = shortest_decimal(buf, buf + sizeof buf, d);
    append_decimal_text(o, std::string(buf, (size_t)(r.ptr - buf)));
    return;
  }
  if (size_t n = short_decimal_text(buf, d)) {
    o.append(buf, n);
    if (!memchr(buf, '.', n)) o += ".0";
    return;
  }
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
  // Next to the largest doubles, rounding to 15 digits can pass the largest
  // one (1.79769313486232E+308), which would read back as an overflow: those
  // few values are written with the digits that read back exactly.
  if (std::fabs(d) > 1e308) {
    double back;
    auto rb = std::from_chars(buf, r.ptr, back);
    if (rb.ec != std::errc() || std::isinf(back)) r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  }
  append_decimal_text(o, std::string(buf, (size_t)(r.ptr - buf)));
}

// ---- texts that must read back -------------------------------------------------
//
// Tags, urls, emails, issues, words and paths are written without quoting,
// so some texts would not read back as the value (a tag holding '>', a url
// without a scheme, a path holding a block).  The common shapes are
// recognised by their characters; any other text is scanned to see what it
// reads back as.  A value whose text would not read back is written in
// construction syntax where there is one; a word, which has none, cannot be
// written under /all (plain mold writes its name, for people).

// Scans text as one value; false unless it is one value taking all the text.
// An error on the way (a construction in a word's name that cannot be
// made) is a text that does not read back; the mold going on keeps its state.
static bool scan_whole(const std::string& text, Cell* out) {
  size_t used = 0;
  CatchScope scope;
  try {
    return scan_one_value((const uint8_t*)text.data(), text.size(), out, &used) && used == text.size();
  } catch (const RaiseSignal&) {
    std::vector<uint32_t> stack = mold_stack;
    int depth = mold_depth, recursion = mold_recursion, levels = mold_levels;
    scope.restore();
    mold_stack = stack;
    mold_depth = depth;
    mold_recursion = recursion;
    mold_levels = levels;
    return false;
  }
}

static bool same_text(const Cell* v, const uint8_t* text, size_t n) {
  return count_remaining_units(v) == n && (n == 0 || memcmp(VAL_BIN(v), text, n) == 0);
}

// A word name of letters, digits and - + . ' after a letter: the scanner
// reads it back as a word of every kind.
static bool plain_word_name(const char* name) {
  const uint8_t* p = (const uint8_t*)name;
  if (char_group(*p) != CG_WORD) return false;
  for (p++; *p; p++) {
    int g = char_group(*p);
    if (g != CG_WORD && g != CG_DIGIT && *p != '-' && *p != '+' && *p != '.' && *p != '\'') return false;
  }
  return true;
}

static void word_text(std::string& o, int type, const char* name) {
  switch (type) {
    case T_SET_WORD: o += name; o += ':'; return;
    case T_GET_WORD: o += ':'; break;
    case T_LIT_WORD: o += '\''; break;
    case T_REFINEMENT: o += '/'; break;
  }
  o += name;
}

// Under /all a word must read back as itself; one whose name would not (a
// space, a leading digit, a bracket) has no text and cannot be written.
void mold_check_word(const Cell* v, int type, Sym sym) {
  const char* name = symbol_name(sym);
  if (plain_word_name(name)) return;
  std::string t;
  word_text(t, type, name);
  Cell back;
  if (scan_whole(t, &back) && back.type == type && strcmp(symbol_name(VAL_SYM(&back)), name) == 0) return;
  raise_error_arg(ERR_INVALID_ARG, v);
}

// ---- strings ----------------------------------------------------------------

static const char control_letters[] = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]!_";

static inline bool escapable(uint8_t c) { return c < 32 || c == '"' || c == '^' || c == 127; }

static void append_escaped(std::string& o, uint8_t c) {
  o += '^';
  if (c == '\t') o += '-';
  else if (c == '\n') o += '/';
  else if (c < 32) o += control_letters[c];
  else if (c == 127) o += '~';
  else o += (char)c;
}

void mold_char_text(std::string& o, uint8_t c) {
  o += "#\"";
  if (escapable(c)) append_escaped(o, c);
  else o += (char)c;
  o += '"';
}

static void mold_string_text(std::string& o, const uint8_t* s, size_t n, bool force_quotes = false) {
  bool quote = false;
  int esc = 0;
  size_t opens = 0, closes = 0;
  for (size_t i = 0; i < n; i++) {
    if (s[i] == '"') quote = true;
    if (i + 1 < n && escapable(s[i])) esc++;
    if (s[i] == '{') opens++;
    else if (s[i] == '}') closes++;
  }
  // More closing braces than opening ones: braces, where the ones without a
  // partner are escaped (a lone "}" molds as {^}}).
  if (force_quotes || (n <= 50 && !quote && esc < 3 && closes <= opens)) {
    o += '"';
    for (size_t i = 0; i < n; i++) {
      if (escapable(s[i])) append_escaped(o, s[i]);
      else o += (char)s[i];
    }
    o += '"';
    return;
  }
  // A brace is written plain only when it has a partner that is plain too;
  // every other brace is escaped, so the text always reads back whole.
  std::vector<uint8_t> plain;
  if (opens <= closes && opens) {
    plain.assign(n, 0);
    std::vector<size_t> open_at;
    for (size_t i = 0; i < n; i++) {
      if (s[i] == '{') open_at.push_back(i);
      else if (s[i] == '}' && !open_at.empty()) {
        plain[i] = 1;
        plain[open_at.back()] = 1;
        open_at.pop_back();
      }
    }
  }
  o += '{';
  for (size_t i = 0; i < n; i++) {
    uint8_t c = s[i];
    if (c == '{' || c == '}') {
      if (plain.empty() || !plain[i]) o += '^';
      o += (char)c;
    } else if (c == '\n' || c == '"') {
      o += (char)c;
    } else if (escapable(c)) {
      append_escaped(o, c);
    } else {
      o += (char)c;
    }
  }
  o += '}';
}

void mold_hex_byte(std::string& o, uint8_t c) {
  static const char hex[] = "0123456789ABCDEF";
  o += hex[c >> 4];
  o += hex[c & 15];
}

static void append_hex_escape(std::string& o, uint8_t c) {
  o += '%';
  mold_hex_byte(o, c);
}

// Bytes of files, urls and emails that would end or change the token.  An
// email keeps exactly one '@' as it is (`raw_at`, not the first byte where
// possible, since a leading '@' is not an email) and escapes the others.
static bool needs_escape(int type, const uint8_t* text, size_t i, size_t raw_at) {
  uint8_t c = text[i];
  if (c == '%') return true;
  if (is_delimiter(c)) return !(c == '/' && type != T_EMAIL);
  switch (type) {
    case T_FILE: return c == ':' || c == '@' || c == '\\';
    case T_EMAIL:
      if (c == '@') return i != raw_at;
      return c == ':' || (i == 0 && c == '<');
  }
  return false;
}

static int binary_base_option() {
  if (!global_context) return 16;
  Cell* sys = get_global_value(canonical_of(intern_word("system")));
  if (!sys || sys->type != T_OBJECT) return 16;
  Cell w;
  init_word(&w, intern_word("options"));
  Cell* opts = find_word_value(VAL_CTX(sys), &w);
  if (!opts || opts->type != T_OBJECT) return 16;
  init_word(&w, intern_word("binary-base"));
  Cell* base = find_word_value(VAL_CTX(opts), &w);
  return base && base->type == T_INTEGER ? VAL_INT(base) : 16;
}

void mold_binary_bytes(std::string& o, const uint8_t* b, size_t n) {
  int base = binary_base_option();
  o += base == 64 ? "64#{" : base == 2 ? "2#{" : "#{";
  encode_binary_text(o, b, n, base, true);
  o += '}';
}

// The plain text of an issue, email or url (a tag is written as it is).
static void unquoted_text(std::string& o, int type, const uint8_t* text, size_t n) {
  if (type == T_TAG) {
    o += '<';
    o.append((const char*)text, n);
    o += '>';
    return;
  }
  if (type == T_ISSUE) {
    // Delimiters are left out: the text reads back as an issue, if not
    // the same one (construction syntax under /all keeps them).
    o += '#';
    for (size_t i = 0; i < n; i++)
      if (!is_delimiter(text[i])) o += (char)text[i];
    return;
  }
  size_t raw_at = n;
  if (type == T_EMAIL) {
    const void* at = n > 1 ? memchr(text + 1, '@', n - 1) : nullptr;
    raw_at = at ? (size_t)((const uint8_t*)at - text) : 0;
  }
  for (size_t i = 0; i < n; i++) {
    if (needs_escape(type, text, i, raw_at)) append_hex_escape(o, text[i]);
    else o += (char)text[i];
  }
}

// Whether the plain text t of an issue, email, url or tag reads back as
// that value: exactly under /all; plain mold asks only for a value of the
// same datatype (an issue loses its delimiters by design).
static bool unquoted_reads_back(const std::string& t, int type, const uint8_t* text, size_t n, bool exact) {
  if (memchr(text, 0, n)) return false;   // no escape reads back a NUL
  const uint8_t* m = (const uint8_t*)t.data();
  size_t len = t.size();
  switch (type) {
    case T_ISSUE: {
      bool plain = true;
      for (size_t i = 1; i < len && plain; i++) {
        int g = char_group(m[i]);
        plain = g == CG_WORD || g == CG_DIGIT || m[i] == '-' || m[i] == '.';
      }
      if (plain && (!exact || len == n + 1)) return true;
      break;
    }
    case T_EMAIL: {
      // One raw '@', not first: the token is an email whatever else it holds.
      const void* at = len > 1 ? memchr(m + 1, '@', len - 1) : nullptr;
      if (at && m[0] != '@' && !memchr((const uint8_t*)at + 1, '@', len - ((const uint8_t*)at - m) - 1)) return true;
      break;
    }
    case T_URL: {
      // A letter first and a ':' before any '/', not last: a url token.
      size_t colon = t.find(':');
      if (char_group(m[0]) == CG_WORD && colon != std::string::npos && colon + 1 < len &&
          t.find('/') > colon)
        return true;
      break;
    }
    case T_TAG: {
      // The tag ends at the first '>' outside double quotes; some first
      // characters make a word ("<", "<=") instead.
      if (n == 0 || is_scan_space(text[0]) || strchr("\n\r])<=>", text[0])) break;
      bool quoted = false, early = false;
      for (size_t i = 0; i < n && !early; i++) {
        if (text[i] == '"') quoted = !quoted;
        else if (text[i] == '>' && !quoted) early = true;
      }
      if (!early && !quoted) return true;
      break;
    }
  }
  Cell back;
  if (!scan_whole(t, &back) || back.type != type) return false;
  return !exact || same_text(&back, text, n);
}

// The head of the construct form `#[type! ...]` a value takes when its
// plain form would not read back as the same value.
static void mold_construct_head(std::string& o, int type) {
  o += "#[";
  mold_type_name(o, type);
  o += "! ";
}

static void mold_unquoted_string(std::string& o, const Cell* v, const uint8_t* text, size_t n, uint32_t flags) {
  std::string t;
  unquoted_text(t, v->type, text, n);
  if (unquoted_reads_back(t, v->type, text, n, flags & MOLD_ALL)) {
    o += t;
    return;
  }
  MoldLevel level;
  mold_construct_head(o, v->type);
  mold_string_text(o, text, n, true);
  o += ']';
}

static void mold_any_string(std::string& o, const Cell* v, uint32_t flags) {
  SerH s = VAL_SERIES(v);
  uint32_t tail = SER_TAIL(s), idx = VAL_INDEX(v);
  if (idx > tail) raise_error_arg(ERR_PAST_END, v);
  const uint8_t* text = STR_HEAD(s) + idx;
  size_t n = tail - idx;
  bool form = flags & MOLD_FORM;
  if ((flags & MOLD_ALL) && idx && !form) {
    MoldLevel level;
    mold_construct_head(o, v->type);
    if (v->type == T_BINARY) mold_binary_bytes(o, STR_HEAD(s), tail);
    else mold_string_text(o, STR_HEAD(s), tail);
    o += ' ';
    mold_int(o, (int64_t)idx + 1);
    o += ']';
    return;
  }
  switch (v->type) {
    case T_STRING:
      if (form) o.append((const char*)text, n);
      else mold_string_text(o, text, n);
      return;
    case T_BINARY:
      mold_binary_bytes(o, text, n);
      return;
    case T_FILE:
      if (form) break;
      o += '%';
      // A NUL has no escape in a plain file name; the quoted form keeps it.
      if (n == 0 || memchr(text, 0, n)) { mold_string_text(o, text, n, true); return; }
      for (size_t i = 0; i < n; i++) {
        if (needs_escape(T_FILE, text, i, n)) append_hex_escape(o, text[i]);
        else o += (char)text[i];
      }
      return;
    default:   // issue, email, url, tag: below
      if (form && v->type != T_TAG) break;
      if (form) unquoted_text(o, T_TAG, text, n);   // a tag forms as it molds, brackets and all
      else mold_unquoted_string(o, v, text, n, flags);
      return;
  }
  o.append((const char*)text, n);
}

// ---- blocks -----------------------------------------------------------------


void mold_block_values(std::string& o, SerH s, uint32_t idx, const char* brackets, uint32_t flags) {
  uint32_t tail = SER_TAIL(s);
  bool slash = brackets && brackets[0] == '/';
  bool open = brackets && !slash;
  MoldLevel level(brackets && !(flags & MOLD_FORM));
  if (on_mold_stack(s)) {
    Cell held;
    set_series(&held, T_BLOCK, s);
    mold_met_itself(&held, flags);
    if (open) { o += brackets[0]; o += "..."; o += brackets[1]; }
    else if (slash) o += "/...";
    else o += "...";
    return;
  }
  MoldGuard guard(s);
  bool any_newline = false;
  {
    MoldNest nest(open);   // only a bracket indents what it holds
    if (open) o += brackets[0];
    for (uint32_t i = idx; i < tail; i++) {
      const Cell* c = BLK_AT(s, i);
      if (!slash && (c->lflags & LF_NEWLINE)) {
        mold_indent(o, flags);
        any_newline = true;
      } else if (i > idx) {
        o += slash ? '/' : ' ';
      }
      if (c->type >= T_MAX) fatal_error(FATAL_CORRUPT_DATATYPE);
      mold_cell(o, c, flags);
    }
  }
  if (open) {
    if (any_newline || (BLK_TAIL(s)->lflags & LF_NEWLINE)) mold_indent(o, flags);
    o += brackets[1];
  }
}

void form_block_values(std::string& o, SerH s, uint32_t idx, uint32_t flags) {
  if (on_mold_stack(s)) { o += "..."; return; }
  MoldGuard guard(s);
  uint32_t tail = SER_TAIL(s);
  for (uint32_t i = idx; i < tail; i++) {
    if (i > idx && !(o.size() && o.back() == '\n')) o += ' ';
    mold_cell(o, BLK_AT(s, i), flags);
  }
}

static void path_text(std::string& o, const Cell* v, uint32_t flags) {
  if (v->type == T_LIT_PATH) o += '\'';
  mold_block_values(o, VAL_SERIES(v), VAL_INDEX(v), "/", flags);
  if (v->type == T_SET_PATH) o += ':';
}

// Paths of words (a get-word may lead a path), integers and parens read back
// as they are written.
static bool plain_path(const Cell* v, uint32_t flags) {
  uint32_t n = count_remaining_units(v);
  if (n < 2) return false;   // one element would read back as a word
  const Cell* c = VAL_BLK(v);
  for (uint32_t i = 0; i < n; i++, c++) {
    switch (c->type) {
      case T_WORD: break;
      case T_GET_WORD:
        if (i == 0 && v->type == T_PATH) break;
        return false;
      case T_INTEGER:
        if (i > 0 && VAL_INT(c) >= 0) continue;
        return false;
      case T_PAREN:
        // Under /all a paren past its head is a construction, which a
        // path cannot hold.
        if (i > 0 && !(VAL_INDEX(c) && (flags & MOLD_ALL))) continue;
        return false;
      default: return false;
    }
    if (!plain_word_name(symbol_name(VAL_SYM(c)))) return false;
  }
  return true;
}

// Values whose plain text is by design the text of another value: none,
// logic, unset and datatypes are written as words, an issue without its
// delimiters, natives and the like as their datatype's name.  In a block
// they read back as that other value; a path is held to no more (an issue
// still reads back as an issue there, as it does in a block).
static bool plain_text_only(const Cell* v) {
  switch (v->type) {
    case T_NONE: case T_LOGIC: case T_UNSET: case T_DATATYPE: case T_ISSUE: return true;
  }
  return v->type < T_MAX && !type_rows[v->type].mold;
}

// Whether a and b have the same text.
static bool same_mold(const Cell* a, const Cell* b, uint32_t flags) {
  std::string x, y;
  mold_cell(x, a, flags);
  mold_cell(y, b, flags);
  return x == y;
}

static bool written_empty(const Cell* c, uint32_t flags) {
  return (c->type == T_BLOCK || c->type == T_PAREN) && (!(flags & MOLD_ALL) || !VAL_INDEX(c));
}

// Whether b, scanned from the text of a, is a again: words by their
// spelling, strings by their text, paths (and, under /all, blocks and
// parens) element by element, anything else by its text.  Under plain mold a value whose text stands for
// another value may come back as that value (none as the word none), as it
// would in a block; everything else keeps its datatype.
static bool read_back_same(const Cell* a, const Cell* b, uint32_t flags) {
  if (!(flags & MOLD_ALL) && plain_text_only(a)) {
    // An issue may lose its delimiters, not its datatype: at the head of a
    // lit-path `#:a` reads back as a word of that name, which has no text.
    if (a->type == T_ISSUE && b->type != T_ISSUE) return false;
    return same_mold(a, b, flags);
  }
  if (a->type != b->type) return false;
  if (is_word_kind(a->type)) return strcmp(symbol_name(VAL_SYM(a)), symbol_name(VAL_SYM(b))) == 0;
  if (is_any_string(a->type)) {
    uint32_t n = count_remaining_units(a);
    return same_text(b, n ? VAL_BIN(a) : nullptr, n);
  }
  if (is_any_block(a->type) && a->type != T_LIST) {
    // A block or paren written in brackets keeps its text apart from the
    // path's (under plain mold it may hold values written by design as
    // several others, an object as `make object! [...]`): the check scans it
    // written empty (path_texts) and its datatype is all that has to come
    // back.
    if (written_empty(a, flags)) return true;
    uint32_t n = count_remaining_units(a);
    if (count_remaining_units(b) != n) return false;
    for (uint32_t i = 0; i < n; i++)
      if (!read_back_same(VAL_BLK(a) + i, VAL_BLK(b) + i, flags)) return false;
    return true;
  }
  return same_mold(a, b, flags);
}

// A path holding a block that is being molded already (itself, say) has no
// text that reads back; it keeps the path text with its "...".
static bool holds_itself(const Cell* v) {
  uint32_t n = count_remaining_units(v);
  const Cell* c = VAL_BLK(v);
  for (uint32_t i = 0; i < n; i++, c++)
    if (is_any_block(c->type) && c->type != T_LIST &&
        (VAL_SERIES(c) == VAL_SERIES(v) || on_mold_stack(VAL_SERIES(c))))
      return true;
  return false;
}

// A path whose text would not read back as a path of its elements (a path
// holding a block, a one-element path, a word with a space) is written in
// construction syntax.
// The path's text as path_text writes it, and beside it the text the
// read-back check scans: the same with each block and paren that is
// written in brackets written empty.  Scanning their text too scanned every path nested
// in them again at each level, and compared their text by molding them
// twice more, which took time exponential in the depth.
static void path_texts(std::string& t, std::string& shell, const Cell* v, uint32_t flags) {
  SerH s = VAL_SERIES(v);
  uint32_t idx = VAL_INDEX(v);
  if (on_mold_stack(s)) {
    path_text(t, v, flags);
    shell = t;
    return;
  }
  if (v->type == T_LIT_PATH) t += '\'';
  shell = t;
  {
    MoldLevel level;
    MoldGuard guard(s);
    for (uint32_t i = idx; i < SER_TAIL(s); i++) {
      if (i > idx) t += '/';
      size_t from = t.size();
      const Cell* c = BLK_AT(s, i);
      if (c->type >= T_MAX) fatal_error(FATAL_CORRUPT_DATATYPE);
      mold_cell(t, c, flags);
      if (i > idx) shell += '/';
      if (!written_empty(c, flags)) shell.append(t, from, std::string::npos);
      else shell += c->type == T_BLOCK ? "[]" : "()";
    }
  }
  if (v->type == T_SET_PATH) {
    t += ':';
    shell += ':';
  }
}

static void mold_path(std::string& o, const Cell* v, uint32_t flags) {
  std::string t, shell;
  path_texts(t, shell, v, flags);
  bool ok = plain_path(v, flags) || holds_itself(v);
  if (!ok) {
    SaveMark mark;
    Cell back;
    if (scan_whole(shell, &back)) {
      save_value(&back);
      ok = read_back_same(v, &back, flags);
    }
  }
  if (ok) {
    o += t;
    return;
  }
  MoldLevel level;
  mold_construct_head(o, v->type);
  mold_block_values(o, VAL_SERIES(v), VAL_INDEX(v), "[]", flags);
  o += ']';
}

void mold_block_cell(std::string& o, const Cell* v, uint32_t flags) {
  SerH s = VAL_SERIES(v);
  uint32_t idx = VAL_INDEX(v), tail = SER_TAIL(s);
  int t = v->type;
  if (idx > tail) raise_error_arg(ERR_PAST_END, v);
  if (flags & MOLD_FORM) {
    if (t == T_BLOCK || t == T_PAREN || t == T_HASH) { form_block_values(o, s, idx, flags); return; }
  } else if ((flags & MOLD_ALL) && (idx || t == T_HASH)) {
    MoldLevel level;
    mold_construct_head(o, t);
    mold_block_values(o, s, 0, "[]", flags);
    if (idx) {
      o += ' ';
      mold_int(o, (int64_t)idx + 1);
    }
    o += ']';
    return;
  }
  switch (t) {
    case T_BLOCK: mold_block_values(o, s, idx, "[]", flags); return;
    case T_PAREN: mold_block_values(o, s, idx, "()", flags); return;
    case T_HASH:
      o += "make hash! ";
      mold_block_values(o, s, idx, "[]", flags);
      return;
  }
  if (flags & MOLD_FORM) path_text(o, v, flags);
  else mold_path(o, v, flags);
}

// Two blocks after an opening: `#[type! a b]` with /all, else `open a b`.
void mold_two_blocks(std::string& o, const char* all_open, const char* open, const Cell* a, const Cell* b,
                     uint32_t flags) {
  bool all = flags & MOLD_ALL;
  MoldLevel level(all);
  o += all ? all_open : open;
  mold_cell(o, a, flags);
  o += ' ';
  mold_cell(o, b, flags);
  if (all) o += ']';
}

// ---- dispatch ------------------------------------------------------------

// The hooks of the word, string and block rows: the generic molds, kept
// here with the text rules they share.

void mold_string_cell(std::string& o, const Cell* v, uint32_t flags) { mold_any_string(o, v, flags); }

void mold_symbol_cell(std::string& o, const Cell* v, uint32_t) { o += symbol_name(VAL_SYM(v)); }

void mold_word_cell(std::string& o, const Cell* v, uint32_t flags) {
  const char* name = symbol_name(VAL_SYM(v));
  if (flags & MOLD_FORM) { o += name; return; }
  if (flags & MOLD_ALL) mold_check_word(v, v->type, VAL_SYM(v));
  word_text(o, v->type, name);
}

void mold_plain_name(std::string& o, const Cell* v, uint32_t flags) {
  bool form = flags & MOLD_FORM;
  if (form) o += '?';
  mold_type_name(o, v->type);
  if (form) o += '?';
}

// A datatype's text is its row's mold hook; without one, its name.
void mold_cell(std::string& o, const Cell* v, uint32_t flags) {
  Recursion depth_check;
  MoldFn mold = v->type < T_MAX ? type_rows[v->type].mold : nullptr;
  if (mold) mold(o, v, flags);
  else mold_plain_name(o, v, flags);
}

// ---- entry points -----------------------------------------------------------

void mold_to_text(std::string& out, const Cell* v, uint32_t flags) {
  if ((flags & MOLD_ONLY) && is_any_block(v->type) && v->type != T_LIST && !(flags & MOLD_FORM)) {
    SerH s = VAL_SERIES(v);
    if (VAL_INDEX(v) > SER_TAIL(s)) raise_error_arg(ERR_PAST_END, v);
    mold_block_values(out, s, VAL_INDEX(v), nullptr, flags & ~(uint32_t)MOLD_ONLY);
    return;
  }
  mold_cell(out, v, flags & ~(uint32_t)MOLD_ONLY);
}

// An integer's text, molded or formed, is its plain digits; written
// without the text buffer (numbers joined to text are common).
static uint32_t integer_digits(char (&buf)[24], const Cell* v) {
  return (uint32_t)(std::to_chars(buf, buf + sizeof buf, VAL_INT(v)).ptr - buf);
}

void mold_value(SerH out, const Cell* v, uint32_t flags) {
  if (v->type == T_INTEGER) {
    char buf[24];
    append_bytes(out, buf, integer_digits(buf, v));
    return;
  }
  std::string text;
  mold_to_text(text, v, flags);
  append_bytes(out, text.data(), text.size());
}

// The printer's %r and %v (print.h): filled in before anything runs.
static const bool print_value_hook_filled = [] {
  print_value_hook = [](SerH out, const Cell* v, bool formed) { mold_value(out, v, formed ? (uint32_t)MOLD_FORM : 0u); };
  return true;
}();

SerH mold_to_string(const Cell* v, uint32_t flags) {
  if (v->type == T_INTEGER) {
    char buf[24];
    return make_string(buf, integer_digits(buf, v));
  }
  std::string text;
  mold_to_text(text, v, flags);
  return make_string(text.data(), (uint32_t)text.size());
}

// ---- limited output and printing ----------------------------------------------

static std::string limited_text(const Cell* v, uint32_t limit, uint32_t flags) {
  std::string text;
  mold_to_text(text, v, flags);
  if (limit && text.size() > limit) {
    text.resize(limit);
    text += "...";
  }
  return text;
}

SerH mold_limited(const Cell* v, uint32_t limit, bool form) {
  std::string text = limited_text(v, limit, form ? (uint32_t)MOLD_FORM : 0u);
  return make_string(text.data(), (uint32_t)text.size());
}

// Writes text to the console output, leaving out NUL bytes.
static void print_text(const std::string& text) {
  size_t start = 0;
  for (;;) {
    size_t nul = text.find('\0', start);
    size_t end = nul == std::string::npos ? text.size() : nul;
    if (end > start) print_bytes((const uint8_t*)text.data() + start, end - start);
    if (nul == std::string::npos) break;
    start = nul + 1;
  }
}

void print_formed(const Cell* v, uint32_t limit, bool form) {
  reset_mold_state();
  print_text(limited_text(v, limit, form ? (uint32_t)MOLD_FORM : 0u));
}

void print_formed_line(const Cell* v, uint32_t limit, bool form) {
  print_formed(v, limit, form);
  print_newline();
}

// ---- the report of an error ----------------------------------------------------

static void append_cut(SerH out, SerH text, uint32_t limit) {
  save_series(text);   // out may grow
  uint32_t n = SER_TAIL(text);
  append_series(out, STR_HEAD(text), n > limit ? limit : n);
  if (n > limit) append_text(out, "...");
}

static const Cell* bound_word_value(const Cell* w) {
  if (!is_word_kind(w->type) || !word_is_bound(w) || !VAL_WORD_CTX(w)) return nullptr;
  CtxH c = VAL_WORD_CTX(w);
  if (VAL_WORD_INDEX(w) >= CTX_LEN(c)) return nullptr;
  return CTX_VALUE(c, VAL_WORD_INDEX(w));
}

// The message: the template with the error's fields put in place of the
// words naming them.  Nothing is evaluated, so an argument that is a
// function value is shown, never called.
static SerH error_message(const Cell* error, const Cell* tmpl) {
  SerH out = make_string(nullptr, 128);
  save_series(out);
  if (tmpl->type != T_BLOCK) {
    mold_value(out, tmpl, MOLD_FORM);
    return out;
  }
  CtxH e = VAL_CTX(error);
  SerH parts = make_block(nullptr, count_remaining_units(tmpl));
  save_series(parts);
  for (uint32_t i = VAL_INDEX(tmpl); i < SER_TAIL(VAL_SERIES(tmpl)); i++) {
    Cell c = *BLK_AT(VAL_SERIES(tmpl), i);
    if (is_word_kind(c.type)) {
      int slot = find_canon_index(e, canonical_of(VAL_SYM(&c)));
      if (slot >= 0) {
        c = *CTX_VALUE(e, (uint32_t)slot);
        if (c.type == T_UNSET || c.type == T_END) c = *root_cell(RC_MISSING_VALUE);
      }
    }
    *append_value(parts) = c;
  }
  Cell blk;
  set_series(&blk, T_BLOCK, parts);
  mold_value(out, &blk, MOLD_FORM);
  return out;
}

// The lines the console shows for an error, each ended by a newline; the
// string and its parts are on the save stack (the caller holds a SaveMark).
SerH error_report(const Cell* error_in) {
  SerH out = make_string(nullptr, 256);
  save_series(out);
  Cell error = *error_in;
  save_value(&error);
  if (error.type != T_ERROR || !VAL_CTX(&error)) {
    append_text(out, "** Error: ");
    mold_value(out, &error, 0);
    append_text(out, "\n");
    return out;
  }
  const Cell* category = bound_word_value(error_field(&error, ERRF_TYPE));
  const Cell* tmpl = bound_word_value(error_field(&error, ERRF_ID));
  const Cell* type_text =
      category && category->type == T_OBJECT ? context_field(VAL_CTX(category), "type") : nullptr;
  if (!type_text || !tmpl) {
    append_text(out, "** Error: code ");
    append_text(out, std::to_string(VAL_ERR_CODE(&error)).c_str());
  } else {
    append_text(out, "** ");
    mold_value(out, type_text, MOLD_FORM);
    append_text(out, ": ");
    append_cut(out, error_message(&error, tmpl), 120);
  }
  append_text(out, "\n");
  const Cell* where = error_field(&error, ERRF_WHERE);
  if (where && where->type != T_NONE) {
    append_text(out, "** Where: ");
    append_cut(out, mold_to_string(where, 0), 120);
    append_text(out, "\n");
  }
  const Cell* near = error_field(&error, ERRF_NEAR);
  if (near && near->type != T_NONE) {
    append_text(out, "** Near: ");
    if (is_any_string(near->type)) {
      append_series(out, VAL_BIN(near), count_remaining_units(near));
    } else {
      append_cut(out, mold_to_string(near, is_any_block(near->type) ? (uint32_t)MOLD_ONLY : 0u), 120);
    }
    append_text(out, "\n");
  }
  return out;
}
