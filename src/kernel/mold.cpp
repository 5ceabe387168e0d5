// Mold and form: values to text.  Mold writes text the scanner reads back as
// an equal value; form writes text for people.
//
// Molding builds into a std::string and hands the finished text to the byte
// series once, so a large block costs one series append, not one per value.
// The guard against self-containing blocks and objects, the nesting level
// (indentation) and the recursion depth are restored by scope guards, so a
// mold that raises leaves no state behind; reset_mold_state() clears them
// all for catch points that want to be sure.
#include "scan.h"
#include "binenc.h"
#include "mold.h"
#include "types/number.h"
#include "types/series.h"
#include "types/date.h"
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
constexpr int MOLD_MAX_RECURSION = 3000;   // above the scanner's nesting limit
constexpr uint32_t CTX_TAG = 0x80000000u;

void reset_mold_state() {
  mold_stack.clear();
  mold_depth = 0;
  mold_recursion = 0;
}

namespace {
struct Nest {
  bool on;
  explicit Nest(bool deeper = true) : on(deeper) { if (on) mold_depth++; }
  ~Nest() {
    if (on && mold_depth > 0) mold_depth--;
  }
};
struct Guard {
  explicit Guard(uint32_t key) { mold_stack.push_back(key); }
  ~Guard() {
    if (!mold_stack.empty()) mold_stack.pop_back();   // reset_mold_state may have emptied it
  }
};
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

static bool on_mold_stack(uint32_t key) {
  for (uint32_t k : mold_stack)
    if (k == key) return true;
  return false;
}

static void mold_cell(std::string& o, const Cell* v, uint32_t flags);

static void append_indent(std::string& o, uint32_t flags) {
  o += '\n';
  if (!(flags & MOLD_FLAT))
    for (int i = 0; i < mold_depth; i++) o += "    ";
}

static void append_int(std::string& o, int64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  o.append(buf, (size_t)(r.ptr - buf));
}

static void append_int_padded(std::string& o, int64_t n, int width) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  for (int k = (int)(r.ptr - buf); k < width; k++) o += '0';
  o.append(buf, (size_t)(r.ptr - buf));
}

static void append_type_name(std::string& o, int type) { o += datatype_names[type < T_MAX ? type : 0]; }

// ---- numbers, times, dates ----------------------------------------------------

void mold_decimal_text(std::string& o, double d) {
  if (std::isinf(d)) raise_error(ERR_OVERFLOW);
  if (d == 0 || std::isnan(d)) d = 0;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
  std::string t(buf, (size_t)(r.ptr - buf));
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

static void mold_money(std::string& o, const Cell* v) {
  double d = get_double(v);
  if (!std::isfinite(d)) raise_error(ERR_OVERFLOW);
  double mag = std::fabs(d);
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::general, 15);
  std::string t(buf, (size_t)(r.ptr - buf));
  if (t.find("e+") != std::string::npos) raise_error(ERR_OVERFLOW);
  // Two decimals, correctly rounded, whatever the magnitude.
  r = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed, 2);
  // An amount that rounds to zero has no sign, so -$0.00 never appears.
  bool zero = std::all_of(buf, r.ptr, [](char c) { return c == '0' || c == '.'; });
  if (d < 0 && !zero) o += '-';
  o.append(money_currency(v), money_currency_len(v));
  o += '$';
  o.append(buf, (size_t)(r.ptr - buf));
}

static void mold_time_parts(std::string& o, int64_t secs, int64_t nanos) {
  if (secs < 0 || nanos < 0) {
    o += '-';
    secs = -secs;
    nanos = -nanos;
  }
  append_int(o, secs / 3600);
  o += ':';
  append_int_padded(o, (secs / 60) % 60, 2);
  if (secs % 60 || nanos) {
    o += ':';
    append_int_padded(o, secs % 60, 2);
  }
  if (nanos) {
    char buf[16];
    int64_t n = nanos;
    for (int i = 8; i >= 0; i--) { buf[i] = (char)('0' + n % 10); n /= 10; }
    int len = 9;
    while (len > 0 && buf[len - 1] == '0') len--;
    o += '.';
    o.append(buf, (size_t)len);
  }
}

static const char* const month_abbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

static void mold_date(std::string& o, const Cell* v) {
  uint32_t w = VAL_DATE(v);
  int month = date_month(w);
  append_int(o, date_day(w));
  o += '-';
  o += month >= 1 && month <= 12 ? month_abbrev[month - 1] : "???";
  o += '-';
  append_int_padded(o, date_year(w), 4);
  if (date_has_time(v)) {
    o += '/';
    mold_time_parts(o, VAL_DATE_TIME(v), VAL_DATE_NANO(v));
  }
  int zone = date_zone(w);
  if (zone) {
    o += zone < 0 ? '-' : '+';
    int z = zone < 0 ? -zone : zone;
    append_int(o, z / 2);
    o += z & 1 ? ":30" : ":00";
  }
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

static void mold_char(std::string& o, uint8_t c) {
  o += "#\"";
  if (escapable(c)) append_escaped(o, c);
  else o += (char)c;
  o += '"';
}

static void mold_string_text(std::string& o, const uint8_t* s, size_t n, bool force_quotes = false) {
  bool quote = false;
  int esc = 0;
  for (size_t i = 0; i < n; i++) {
    if (s[i] == '"') quote = true;
    if (i + 1 < n && escapable(s[i])) esc++;
  }
  if (force_quotes || (n <= 50 && !quote && esc < 3)) {
    o += '"';
    for (size_t i = 0; i < n; i++) {
      if (escapable(s[i])) append_escaped(o, s[i]);
      else o += (char)s[i];
    }
    o += '"';
    return;
  }
  size_t opens = 0, closes = 0;
  for (size_t i = 0; i < n; i++) {
    if (s[i] == '{') opens++;
    else if (s[i] == '}') closes++;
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

static void append_hex_byte(std::string& o, uint8_t c) {
  static const char hex[] = "0123456789ABCDEF";
  o += hex[c >> 4];
  o += hex[c & 15];
}

static void append_hex_escape(std::string& o, uint8_t c) {
  o += '%';
  append_hex_byte(o, c);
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

static void mold_binary_bytes(std::string& o, const uint8_t* b, size_t n) {
  int base = binary_base_option();
  o += base == 64 ? "64#{" : base == 2 ? "2#{" : "#{";
  encode_binary_text(o, b, n, base, true);
  o += '}';
}

static void mold_any_string(std::string& o, const Cell* v, uint32_t flags) {
  SerH s = VAL_SERIES(v);
  uint32_t tail = SER_TAIL(s), idx = VAL_INDEX(v);
  if (idx > tail) raise_error_arg(ERR_PAST_END, v);
  const uint8_t* text = STR_HEAD(s) + idx;
  size_t n = tail - idx;
  bool form = flags & MOLD_FORM;
  if ((flags & MOLD_ALL) && idx && !form) {
    o += "#[";
    append_type_name(o, v->type);
    o += "! ";
    if (v->type == T_BINARY) mold_binary_bytes(o, STR_HEAD(s), tail);
    else mold_string_text(o, STR_HEAD(s), tail);
    o += ' ';
    append_int(o, (int64_t)idx + 1);
    o += ']';
    return;
  }
  switch (v->type) {
    case T_STRING:
      if (form) o.append((const char*)text, n);
      else mold_string_text(o, text, n);
      return;
    case T_ISSUE:
      if (form) { o.append((const char*)text, n); return; }
      o += '#';
      for (size_t i = 0; i < n; i++)
        if (!is_delimiter(text[i])) o += (char)text[i];
      return;
    case T_BINARY:
      mold_binary_bytes(o, text, n);
      return;
    case T_TAG:
      o += '<';
      o.append((const char*)text, n);
      o += '>';
      return;
    default: {   // file, email, url
      if (form) { o.append((const char*)text, n); return; }
      if (v->type == T_FILE) {
        o += '%';
        // A NUL has no escape in a plain file name; the quoted form keeps it.
        if (n == 0 || memchr(text, 0, n)) { mold_string_text(o, text, n, true); return; }
      }
      size_t raw_at = n;
      if (v->type == T_EMAIL) {
        const void* at = n > 1 ? memchr(text + 1, '@', n - 1) : nullptr;
        raw_at = at ? (size_t)((const uint8_t*)at - text) : 0;
      }
      for (size_t i = 0; i < n; i++) {
        if (needs_escape(v->type, text, i, raw_at)) append_hex_escape(o, text[i]);
        else o += (char)text[i];
      }
      return;
    }
  }
}

// ---- images ---------------------------------------------------------------

// The image's size: width and height are the first two 32-bit words of its
// info series.
__attribute__((weak)) bool image_size_for_mold(const Cell* v, int32_t* w, int32_t* h) {
  SerH info = v->w3;
  if (!info || SER(info)->allocated < 8) return false;
  memcpy(w, STR_HEAD(info), 4);
  memcpy(h, STR_HEAD(info) + 4, 4);
  return true;
}

static void mold_image(std::string& o, const Cell* v, uint32_t flags) {
  int32_t w = 0, h = 0;
  image_size_for_mold(v, &w, &h);
  bool all = flags & MOLD_ALL;
  o += all ? "#[image! " : "make image! [";
  append_int(o, w);
  o += 'x';
  append_int(o, h);
  o += " #{";
  SerH s = VAL_SERIES(v);
  uint32_t tail = SER_TAIL(s), idx = VAL_INDEX(v);
  bool transparent = false;
  for (uint32_t i = idx, k = 0; i < tail; i++, k++) {
    const uint8_t* px = STR_HEAD(s) + (size_t)i * 4;   // blue, green, red, transparency
    if (k % 10 == 0) o += '\n';
    for (int c : {2, 1, 0}) append_hex_byte(o, px[c]);
    if (px[3]) transparent = true;
  }
  if (transparent) {
    o += "\n} #{";
    for (uint32_t i = idx, k = 0; i < tail; i++, k++) {
      const uint8_t* px = STR_HEAD(s) + (size_t)i * 4;
      if (k % 10 == 0) o += '\n';
      append_hex_byte(o, px[3]);
    }
  }
  o += "\n}]";
}

// ---- blocks -----------------------------------------------------------------


static void mold_block_values(std::string& o, SerH s, uint32_t idx, const char* brackets, uint32_t flags) {
  uint32_t tail = SER_TAIL(s);
  bool slash = brackets && brackets[0] == '/';
  bool open = brackets && !slash;
  if (on_mold_stack(s)) {
    if (open) { o += brackets[0]; o += "..."; o += brackets[1]; }
    else if (slash) o += "/...";
    else o += "...";
    return;
  }
  Guard guard(s);
  bool any_newline = false;
  {
    Nest nest(open);   // only a bracket indents what it holds
    if (open) o += brackets[0];
    for (uint32_t i = idx; i < tail; i++) {
      const Cell* c = BLK_AT(s, i);
      if (!slash && (c->lflags & LF_NEWLINE)) {
        append_indent(o, flags);
        any_newline = true;
      } else if (i > idx) {
        o += slash ? '/' : ' ';
      }
      if (c->type >= T_MAX) fatal_error(FATAL_CORRUPT_DATATYPE);
      mold_cell(o, c, flags);
    }
  }
  if (open) {
    if (any_newline || (BLK_TAIL(s)->lflags & LF_NEWLINE)) append_indent(o, flags);
    o += brackets[1];
  }
}

static void form_block_values(std::string& o, SerH s, uint32_t idx, uint32_t flags) {
  if (on_mold_stack(s)) { o += "..."; return; }
  Guard guard(s);
  uint32_t tail = SER_TAIL(s);
  for (uint32_t i = idx; i < tail; i++) {
    if (i > idx && !(o.size() && o.back() == '\n')) o += ' ';
    mold_cell(o, BLK_AT(s, i), flags);
  }
}

static void mold_block(std::string& o, const Cell* v, uint32_t flags) {
  SerH s = VAL_SERIES(v);
  uint32_t idx = VAL_INDEX(v), tail = SER_TAIL(s);
  int t = v->type;
  if (t == T_LIST) {
    // The list's values in link order from its position, as a block.
    Cell linear = *list_to_block(v);
    if (flags & MOLD_FORM) {
      form_block_values(o, VAL_SERIES(&linear), VAL_INDEX(&linear), flags);
      return;
    }
    o += (flags & MOLD_ALL) ? "#[list! " : "make list! ";
    mold_block_values(o, VAL_SERIES(&linear), VAL_INDEX(&linear), "[]", flags);
    if (flags & MOLD_ALL) o += ']';
    return;
  }
  if (idx > tail) raise_error_arg(ERR_PAST_END, v);
  if (flags & MOLD_FORM) {
    if (t == T_BLOCK || t == T_PAREN || t == T_HASH) { form_block_values(o, s, idx, flags); return; }
  } else if ((flags & MOLD_ALL) && (idx || t == T_HASH)) {
    o += "#[";
    append_type_name(o, t);
    o += "! ";
    mold_block_values(o, s, 0, "[]", flags);
    if (idx) {
      o += ' ';
      append_int(o, (int64_t)idx + 1);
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
    case T_LIT_PATH: o += '\''; break;
  }
  mold_block_values(o, s, idx, "/", flags);
  if (t == T_SET_PATH) o += ':';
}

// ---- objects and functions ------------------------------------------------

static void mold_object(std::string& o, const Cell* v, uint32_t flags) {
  CtxH ctx = VAL_CTX(v);
  uint32_t len = CTX_LEN(ctx);
  bool form = flags & MOLD_FORM, all = flags & MOLD_ALL;
  if (form) {
    for (uint32_t i = 1; i < len; i++) {
      o += symbol_name(VAL_SYM(CTX_KEY(ctx, i)));
      o += ": ";
      mold_cell(o, CTX_VALUE(ctx, i), flags & ~(uint32_t)MOLD_FORM);
      o += '\n';
    }
    return;
  }
  const char* kind = v->type == T_PORT ? "port" : "object";
  o += all ? "#[" : "make ";
  o += kind;
  o += "! [";
  if (on_mold_stack(ctx | CTX_TAG)) {
    o += "...]";
    if (all) o += ']';
    return;
  }
  Guard guard(ctx | CTX_TAG);
  {
    Nest nest;
    for (uint32_t i = 1; i < len; i++) {
      append_indent(o, flags);
      o += symbol_name(VAL_SYM(CTX_KEY(ctx, i)));
      o += ": ";
      const Cell* val = CTX_VALUE(ctx, i);
      // A word value gets a quote so that it loads as a word; the operator
      // and slash words cannot take one and are written bare.
      if (val->type == T_WORD && !all && !strchr("<>/", symbol_name(VAL_SYM(val))[0])) o += '\'';
      mold_cell(o, val, flags);
    }
  }
  append_indent(o, flags);
  o += ']';
  if (all) o += ']';
}

// Two blocks after an opening: `#[type! a b]` with /all, else `open a b`.
static void mold_two_blocks(std::string& o, const char* all_open, const char* open, const Cell* a,
                            const Cell* b, uint32_t flags) {
  bool all = flags & MOLD_ALL;
  o += all ? all_open : open;
  mold_cell(o, a, flags);
  o += ' ';
  mold_cell(o, b, flags);
  if (all) o += ']';
}

static void mold_function(std::string& o, const Cell* v, uint32_t flags) {
  Cell spec, body;
  set_series(&spec, T_BLOCK, VAL_FUNC_SPEC(v), 0);
  set_series(&body, T_BLOCK, v->w3, 0);
  mold_two_blocks(o, "#[function! ", "func ", &spec, &body, flags);
}

// Struct values are molded by their own module; without it, by type name.
__attribute__((weak)) bool mold_struct_parts(const Cell*, Cell*, Cell*) { return false; }

static void mold_struct(std::string& o, const Cell* v, uint32_t flags) {
  Cell spec, values;
  if (!mold_struct_parts(v, &spec, &values)) { o += "struct"; return; }
  mold_two_blocks(o, "#[struct! ", "make struct! ", &spec, &values, flags);
}

// ---- dispatch ------------------------------------------------------------

static void mold_word(std::string& o, const Cell* v, uint32_t flags) {
  const char* name = symbol_name(VAL_SYM(v));
  if (flags & MOLD_FORM) { o += name; return; }
  switch (v->type) {
    case T_SET_WORD: o += name; o += ':'; return;
    case T_GET_WORD: o += ':'; break;
    case T_LIT_WORD: o += '\''; break;
    case T_REFINEMENT: o += '/'; break;
  }
  o += name;
}

static void mold_cell(std::string& o, const Cell* v, uint32_t flags) {
  Recursion depth_check;
  bool form = flags & MOLD_FORM, all = (flags & MOLD_ALL) && !form;
  switch (v->type) {
    case T_UNSET: o += form ? "?unset?" : all ? "#[unset!]" : "unset"; return;
    case T_NONE: o += all ? "#[none]" : "none"; return;
    case T_LOGIC:
      if (all) o += "#[";
      o += VAL_LOGIC(v) ? "true" : "false";
      if (all) o += ']';
      return;
    case T_INTEGER: append_int(o, VAL_INT(v)); return;
    case T_DECIMAL: mold_decimal_text(o, get_double(v)); return;
    case T_MONEY: mold_money(o, v); return;
    case T_TIME: mold_time_parts(o, VAL_TIME_SECS(v), VAL_TIME_NANO(v)); return;
    case T_DATE: mold_date(o, v); return;
    case T_CHAR:
      if (form) o += (char)VAL_CHAR(v);
      else mold_char(o, VAL_CHAR(v));
      return;
    case T_PAIR:
      append_int(o, VAL_PAIR_X(v));
      o += 'x';
      append_int(o, VAL_PAIR_Y(v));
      return;
    case T_TUPLE: {
      int n = tuple_len(v);
      if (n < 3) n = 3;
      if (n > TUPLE_MAX) n = TUPLE_MAX;
      for (int i = 0; i < n; i++) {
        if (i) o += '.';
        append_int(o, tuple_bytes(v)[i]);
      }
      return;
    }
    case T_EVENT: return;
    case T_BITSET: {
      o += all ? "#[bitset! " : "make bitset! ";
      SerH s = VAL_SERIES(v);
      mold_binary_bytes(o, STR_HEAD(s), SER_TAIL(s));
      if (all) o += ']';
      return;
    }
    case T_STRING: case T_ISSUE: case T_BINARY: case T_FILE: case T_EMAIL: case T_URL: case T_TAG:
      mold_any_string(o, v, flags);
      return;
    case T_IMAGE: mold_image(o, v, flags); return;
    case T_SYMBOL: o += symbol_name(VAL_SYM(v)); return;
    case T_WORD: case T_SET_WORD: case T_GET_WORD: case T_LIT_WORD: case T_REFINEMENT:
      mold_word(o, v, flags);
      return;
    case T_DATATYPE:
      if (all) o += "#[datatype! ";
      append_type_name(o, (int)v->w1);
      if (!form) o += '!';
      if (all) o += ']';
      return;
    case T_BLOCK: case T_PAREN: case T_PATH: case T_SET_PATH: case T_LIT_PATH: case T_HASH: case T_LIST:
      mold_block(o, v, flags);
      return;
    case T_OBJECT: case T_PORT: mold_object(o, v, flags); return;
    case T_FUNCTION:
      if (form) break;
      mold_function(o, v, flags);
      return;
    case T_STRUCT: mold_struct(o, v, flags); return;
  }
  if (form) o += '?';
  append_type_name(o, v->type);
  if (form) o += '?';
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

void mold_value(SerH out, const Cell* v, uint32_t flags) {
  std::string text;
  mold_to_text(text, v, flags);
  append_bytes(out, text.data(), text.size());
}

SerH mold_to_string(const Cell* v, uint32_t flags) {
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

void print_molded(const Cell* block, uint32_t limit) {
  reset_mold_state();
  print_text(limited_text(block, limit, MOLD_ONLY));
}

void print_molded_line(const Cell* block, uint32_t limit) {
  print_molded(block, limit);
  print_newline();
}

void print_formed(const Cell* v, uint32_t limit, bool form) {
  reset_mold_state();
  print_text(limited_text(v, limit, form ? (uint32_t)MOLD_FORM : 0u));
}

void print_formed_line(const Cell* v, uint32_t limit, bool form) {
  print_formed(v, limit, form);
  print_newline();
}
