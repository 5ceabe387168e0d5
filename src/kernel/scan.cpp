// The scanner: script text to a block of values.
//
// Two layers.  The classifier looks at the next token once (a prescan that
// records which special characters occur) and names its kind without
// building anything; the scan loop then builds the value with one literal
// scanner per kind, recursing for blocks, parens and paths.
//
// Values of all open nesting levels collect in one workspace vector; a level
// copies its own values into a fresh block when it closes.  The collector is
// blocked for the whole scan, so neither the workspace nor the fresh series
// that only it refers to need rooting; the finished block goes to a root cell
// before the block is lifted.
#include "scan.h"
#include "kernel/hooks.h"
#include "typerow.h"
#include "types/number.h"
#include "types/date.h"
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <algorithm>
#include <string>
#include <vector>

// ---- character classes --------------------------------------------------

#define D(n) (uint8_t)((CG_DELIM << 5) | (n))
// Each class byte keeps its group in the top three bits and a number in the low five. S, W and N
// build the classes of specials, word characters and digits the same way D builds the delimiters'.
#define S(n) (uint8_t)((CG_SPECIAL << 5) | (n))
#define W(n) (uint8_t)((CG_WORD << 5) | (n))
#define N(n) (uint8_t)((CG_DIGIT << 5) | (n))

// The number in a delimiter's class is what classify_token switches on: 1 for NUL, 2 for a line
// feed, 3 for a carriage return, 4 to 12 for brackets, quotes, '/' and ';'. A special's number is
// its bit in the prescan's seen mask.
static constexpr uint8_t class_of(int c) {
  if (c == 0) return D(1);
  if (c == '\n') return D(2);
  if (c == '\r') return D(3);
  // Control characters, space, 127 and 160 all fall into class 0, the only class prescan skips as
  // whitespace before a token.
  if (c < 32 || c == ' ' || c == 127 || c == 160) return D(0);
  switch (c) {
    case '(': return D(4); case ')': return D(5); case '[': return D(6); case ']': return D(7);
    case '{': return D(8); case '}': return D(9); case '"': return D(10); case '/': return D(11);
    case ';': return D(12);
    // '@' is special number 0, so prescan records it as bit 1 << 0, which is SEEN_AT. The other
    // specials line up with their SEEN_ flags the same way.
    case '@': return S(0); case '%': return S(1); case '\\': return S(2); case ':': return S(3);
    case '\'': return S(4); case '<': return S(5); case '>': return S(6); case '+': return S(7);
    case '-': return S(8); case '.': return S(10); case ',': return S(11); case '#': return S(12);
    case '$': return S(13);
  }
  // Digits carry their value in the low bits. The hexadecimal letters carry 10 to 15 but stay in
  // the word group, so prescan counts them as letters like any other word character.
  if (c >= '0' && c <= '9') return N(c - '0');
  if (c >= 'A' && c <= 'F') return W(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return W(c - 'a' + 10);
  return W(0);
}

// The table is wrapped in a struct so that a constexpr function can build it and return it by
// value.
struct ClassTable { uint8_t t[256]; };
static constexpr ClassTable make_class_table() {
  ClassTable t{};
  // Filled at compile time from class_of, one entry per byte value.
  for (int i = 0; i < 256; i++) t.t[i] = class_of(i);
  return t;
}
static constexpr ClassTable CLASSES = make_class_table();

// Spells out a constexpr table of 256 bytes as the initializer of a plain
// array: the header declares the tables as extern arrays.
#define R4(a, i) a[i], a[i + 1], a[i + 2], a[i + 3]
#define R16(a, i) R4(a, i), R4(a, i + 4), R4(a, i + 8), R4(a, i + 12)
#define R256(a)                                                                       \
  R16(a, 0), R16(a, 16), R16(a, 32), R16(a, 48), R16(a, 64), R16(a, 80), R16(a, 96),  \
  R16(a, 112), R16(a, 128), R16(a, 144), R16(a, 160), R16(a, 176), R16(a, 192),       \
  R16(a, 208), R16(a, 224), R16(a, 240)

// The compile-time table copied out as a plain array. cls and char_group index it by the byte's
// value.
const uint8_t char_class_table[256] = {R256(CLASSES.t)};
#undef R256
#undef R16
#undef R4

// Special characters recorded by the prescan, by their class number.
enum : uint32_t {
  // Bit n means a special of class number n occurred somewhere after the token's first character.
  // The first character itself is never recorded, so the classifier handles it separately.
  SEEN_AT = 1u << 0, SEEN_PERCENT = 1u << 1, SEEN_BACKSLASH = 1u << 2, SEEN_COLON = 1u << 3,
  SEEN_QUOTE = 1u << 4, SEEN_LT = 1u << 5, SEEN_GT = 1u << 6, SEEN_PLUS = 1u << 7,
  SEEN_MINUS = 1u << 8, SEEN_DOT = 1u << 10, SEEN_COMMA = 1u << 11, SEEN_HASH = 1u << 12,
  SEEN_DOLLAR = 1u << 13
};

// Indexed by token kind. raise_scan_error takes an error's first argument from it.
const char* const token_kind_names[TK_MAX] = {
    "end-of-script", "line", "end-of-block", "end-of-paren", "word", "word-set", "word-get",
    "word-lit", "none", "logic", "integer", "decimal", "money", "time", "date", "char",
    "block", "paren", "string", "binary", "pair", "tuple", "file", "email", "url", "issue",
    "tag", "path", "refine", "construct"};

// ---- case-insensitive comparisons ------------------------------------------

int compare_text_nocase(const uint8_t* a, const uint8_t* b) {
  // Compares both texts through lower_case_table and stops at the first difference or at a's
  // terminating NUL. It answers the difference of the lowered bytes, so the sign orders the texts
  // case-insensitively.
  for (;; a++, b++) {
    int d = lower_case_table[*a] - lower_case_table[*b];
    if (d || !*a) return d;
  }
}

int compare_text_nocase_n(const uint8_t* a, const uint8_t* b, size_t n) {
  // The same comparison, but it stops after n bytes. It answers 0 when those n bytes match, or
  // when both texts end together before n.
  for (; n; n--, a++, b++) {
    int d = lower_case_table[*a] - lower_case_table[*b];
    if (d || !*a) return d;
  }
  return 0;
}

// Answers the position in text just past the prefix, or null on the first byte that differs
// ignoring case. A text that ends early fails because its NUL never matches a prefix byte. For
// example, "TAB)" against "tab" answers the pointer to ')'.
const uint8_t* match_prefix_nocase(const uint8_t* text, const char* prefix) {
  for (; *prefix; prefix++, text++)
    if (lower_case_table[*text] != lower_case_table[(uint8_t)*prefix]) return nullptr;
  return text;
}

// ---- workspace, result and errors ------------------------------------------

// Thrown instead of a script error while scanning quietly (scan_one_value).
struct ScanFail {};

// Every open nesting level shares this vector. A level notes its base size, pushes its values,
// copies them into a block when it closes and shrinks the vector back to the base.
static std::vector<Cell> workspace;
static int scans_running;      // nesting of scan_to_block
static bool quiet_scan;        // the running scan answers failure instead of raising
static Cell* result_cell() { return root_cell(RC_SCAN_RESULT); }

// A plain copy of the last scan error's code, kind, line and token text. It is kept even when the
// script error itself is caught.
ScanErrorRecord last_scan_error;

// The near text of a syntax error: "(line N) " and that line from its
// first non-space byte, cut to at most `most` bytes with "..." after.
static void scan_error_near(ScanState* st, Cell* near, size_t most) {
  // Starts at the current line's first byte and skips the leading spaces, so the near text begins
  // with the line's first token.
  const uint8_t* p = st->line_start;
  while (p < st->limit && is_scan_space(*p)) p++;
  const uint8_t* q = p;
  while (q < st->limit && *q != '\n' && *q != '\r' && *q) q++;
  std::string n = "(line " + std::to_string(st->line) + ") ";
  size_t len = (size_t)(q - p);
  n.append((const char*)p, len < most ? len : most);
  // With most at 40 and a 100-byte line, only the first 40 bytes appear, followed by "...".
  if (len > most) n += "...";
  init_string_value(near, n.data(), (uint32_t)n.size());
  save_value(near);
}

// Builds the error invalid or missing with two arguments: the token kind's name and the token
// text. Its near field holds the line. A quiet scan throws ScanFail before anything is allocated.
// Each string is saved on the save stack as soon as it is made, so later allocations cannot drop
// it.
void raise_scan_error(ScanState* st, int code, int kind, const uint8_t* text, size_t len) {
  if (quiet_scan) throw ScanFail();
  Cell a1, a2, near;
  // A kind outside the table, such as a negated or stray value, is named as a word.
  const char* name = token_kind_names[kind >= 0 && kind < TK_MAX ? kind : TK_WORD];
  init_string_value(&a1, name, (uint32_t)strlen(name));
  save_value(&a1);
  // A raw NUL cannot be shown; name it by its escape instead.
  std::string shown;
  // Each NUL byte becomes the two characters "^@", so the shown text can be longer than len.
  for (size_t i = 0; i < len; i++) {
    if (text[i] == 0) shown += "^@";
    else shown += (char)text[i];
  }
  last_scan_error.code = code;
  last_scan_error.kind = kind;
  last_scan_error.line = st->line;
  // last_scan_error keeps as much of the token as fits, always followed by a NUL.
  size_t keep = std::min(shown.size(), sizeof last_scan_error.text - 1);
  memcpy(last_scan_error.text, shown.data(), keep);
  last_scan_error.text[keep] = 0;
  init_string_value(&a2, shown.data(), (uint32_t)shown.size());
  save_value(&a2);
  // SIZE_MAX: an ordinary error shows its whole line.
  scan_error_near(st, &near, SIZE_MAX);
  Cell err = *make_error(code, &a1, &a2, nullptr);
  if (Cell* field = error_field(&err, ERRF_NEAR)) *field = near;
  throw_to_catch(&err);
}

// Text nested deeper than the scanner goes: limit-hit, whose near shows
// only the start of the line (the line may be the whole input).
[[noreturn]] static void raise_too_deep(ScanState* st) {
  // A quiet scan answers failure for this error too, before anything is allocated.
  if (quiet_scan) throw ScanFail();
  static const char what[] = "nesting too deep";
  last_scan_error.code = ERR_LIMIT_HIT;
  last_scan_error.kind = TK_BLOCK;
  last_scan_error.line = st->line;
  memcpy(last_scan_error.text, what, sizeof what);
  Cell a1, near;
  init_string_value(&a1, what, (uint32_t)strlen(what));
  save_value(&a1);
  // At most 40 bytes of the line, because deep nesting usually comes from machine-made text on one
  // long line.
  scan_error_near(st, &near, 40);
  Cell err = *make_error(ERR_LIMIT_HIT, &a1, nullptr, nullptr);
  if (Cell* field = error_field(&err, ERRF_NEAR)) *field = near;
  throw_to_catch(&err);
}

// Moves the reported line back to where the unclosed level began, so both the error's line and its
// near text point at the opening bracket. The missing character becomes the one-byte token text.
[[noreturn]] static void raise_missing(ScanState* st, int kind, char missing, uint32_t line,
                                        const uint8_t* line_start) {
  st->line = line;
  st->line_start = line_start;
  raise_scan_error(st, ERR_MISSING, kind, (const uint8_t*)&missing, 1);
}

// ---- quoted strings -------------------------------------------------------

static const struct { const char* name; uint8_t code; } escape_names[] = {
    {"line", 10}, {"tab", 9}, {"page", 12}, {"escape", 27}, {"esc", 27},
    {"back", 8}, {"del", 127}, {"null", 0}};

// Decodes one ^ escape at p (p[0] == '^'); answers the position after it, or
// null for ^ followed by NUL.
static const uint8_t* decode_escape(const uint8_t* p, uint8_t* ch) {
  // Looks only at the byte after '^'. The caller checks separately whether that byte was a line
  // break.
  uint8_t c = p[1];
  switch (c) {
    // A '^' at the end of the text cannot be completed, so the quoted string fails.
    case 0: return nullptr;
    case '/': *ch = 10; return p + 2;
    case '-': *ch = 9; return p + 2;
    case '^': *ch = '^'; return p + 2;
    case '~': *ch = 127; return p + 2;
    case '!': *ch = 30; return p + 2;
    // "^(name)" takes a name from escape_names, in any case. Otherwise it reads up to four hex
    // digits, so "^(tab)" gives 9 and "^(41)" gives 65.
    case '(': {
      for (auto& e : escape_names) {
        const uint8_t* q = match_prefix_nocase(p + 2, e.name);
        if (q && *q == ')') { *ch = e.code; return q + 1; }
      }
      const uint8_t* q = p + 2;
      unsigned v = 0;
      int n = 0;
      while (n < 4 && hex_digit_value(*q) >= 0) { v = v * 16 + (unsigned)hex_digit_value(*q); q++; n++; }
      // Anything else after "^(" decodes as a plain '(', and the bytes after it are read again as
      // ordinary text.
      if (n > 0 && *q == ')') { *ch = (uint8_t)v; return q + 1; }
      *ch = '(';
      return p + 2;
    }
  }
  // Any other character is upper-cased. If it lies in 64 to 95 ('@' through '_'), it gives that
  // value minus 64, so "^a" and "^A" both give 1. Characters outside that range stand for
  // themselves: "^\"" gives a quote.
  uint8_t u = upper_case_table[c];
  if (u >= 64 && u <= 95) { *ch = (uint8_t)(u - 64); return p + 2; }
  *ch = c;
  return p + 2;
}

// p is at the opening '"' or '{'. The function answers the position just past the closing
// character, or null. With out null it only measures and validates, which is how the classifier
// finds a string's end. With out given, it writes the decoded bytes and a NUL, so out needs room
// for the token's length plus one. A line counted in st is undone on failure.
const uint8_t* scan_quoted_string(const uint8_t* p, uint8_t* out, size_t* out_len, ScanState* st) {
  uint32_t line0 = st ? st->line : 0;
  const uint8_t* start0 = st ? st->line_start : nullptr;
  // Braced strings nest and may span lines. Quoted strings end at the first unescaped '"' and may
  // not contain a line break.
  bool brace = *p == '{';
  int depth = 1;
  size_t n = 0;
  p++;
  for (;;) {
    uint8_t c = *p;
    // A NUL means the text ended before the string was closed.
    if (c == 0) goto fail;
    if (c == '^') {
      uint8_t ch;
      const uint8_t* q = decode_escape(p, &ch);
      if (!q) goto fail;
      // An escaped line break is allowed only in braces and decodes to one '\n'. For CR LF the
      // extra q++ also skips the LF.
      if (p[1] == '\n' || p[1] == '\r') {
        if (!brace) goto fail;
        if (p[1] == '\r' && p[2] == '\n') q++;
        ch = '\n';
        if (st) { st->line++; st->line_start = q; }
      }
      if (out) out[n] = ch;
      n++;
      p = q;
      continue;
    }
    // A raw CR, LF or CR LF inside braces each become one '\n' in the value, and each counts as
    // one line.
    if (c == '\n' || c == '\r') {
      if (!brace) goto fail;
      p += (c == '\r' && p[1] == '\n') ? 2 : 1;
      if (st) { st->line++; st->line_start = p; }
      if (out) out[n] = '\n';
      n++;
      continue;
    }
    // Only the brace that brings depth back to zero ends the string. In "{a{b}c}" the inner braces
    // stay in the value, giving "a{b}c".
    if (brace) {
      if (c == '{') depth++;
      else if (c == '}' && --depth == 0) break;
    } else if (c == '"') {
      break;
    }
    if (out) out[n] = c;
    n++;
    p++;
  }
  // out gets n decoded bytes plus a NUL.
  if (out) {
    out[n] = 0;
    *out_len = n;
  }
  return p + 1;
fail:
  // Restores the line count, so a failed string does not leave the scan thinking it has moved past
  // lines it rescans as an error.
  if (st) { st->line = line0; st->line_start = start0; }
  return nullptr;
}

// ---- the classifier --------------------------------------------------------

static inline int cls(uint8_t c) { return char_class_table[c]; }

// Moves token begin past whitespace and finds the token's end, recording the
// specials after the first character and whether any letter occurs.
static void prescan(ScanState* st) {
  // Skips class-0 bytes, then measures the token. A token that starts with a delimiter is one byte
  // long here; the classifier may extend it. Any other token runs to the next delimiter. Because
  // '/' is a delimiter, "a/b" stops at '/'.
  const uint8_t* p = st->begin;
  while (cls(*p) == 0) p++;
  st->begin = p;
  st->seen = 0;
  st->letters = false;
  if (char_group(*p) == CG_DELIM) { st->end = p + 1; return; }
  uint32_t seen = 0;
  bool letters = false;
  for (p++;; p++) {
    int c = cls(*p);
    int g = c >> 5;
    if (g == CG_DELIM) break;
    if (g == CG_SPECIAL) seen |= 1u << (c & 31);
    else if (g == CG_WORD) letters = true;
  }
  st->end = p;
  st->seen = seen;
  st->letters = letters;
}

// Searches only the half-open range from `from` up to the token's end.
static const uint8_t* find_in_token(const ScanState* st, const uint8_t* from, uint8_t c) {
  for (const uint8_t* p = from; p < st->end; p++)
    if (*p == c) return p;
  return nullptr;
}

// After a broken quoted literal, the error covers the rest of the line instead of one byte.
static void skip_to_line_end(ScanState* st) {
  const uint8_t* p = st->begin;
  while (*p && *p != '\n' && *p != '\r') p++;
  st->end = p;
}

// Takes in slashes as well as non-delimiters, so "%dir/sub/file.txt" becomes one token.
static void extend_over_path(ScanState* st) {
  const uint8_t* p = st->end;
  while (*p == '/' || char_group(*p) != CG_DELIM) p++;
  st->end = p;
}

// Decides a token that contains '#' by what follows the first '#'. "#[" is a construct whose token
// ends right after the '['. '#"' is a char and "#{" a binary, as in "2#{0101}", and each reads on
// to its closing quote or brace. Anything else is an issue. A negative answer is that kind marked
// invalid.
static int hash_rule(ScanState* st) {
  const uint8_t* h = find_in_token(st, st->begin, '#');
  if (!h) return -TK_ISSUE;   // callers only come here with a '#' in the token
  uint8_t next = h[1];
  if (next == '[') { st->end = h + 2; return TK_CONSTRUCT; }
  if (next == '"') {
    const uint8_t* q = scan_quoted_string(h + 1, nullptr, nullptr, st);
    // An unclosed char is refused, and the token is extended to the end of the line.
    if (!q) { skip_to_line_end(st); return -TK_CHAR; }
    st->end = q;
    return TK_CHAR;
  }
  if (next == '{') {
    const uint8_t* q = scan_quoted_string(h + 1, nullptr, nullptr, st);
    if (!q) { skip_to_line_end(st); return -TK_BINARY; }
    st->end = q;
    return TK_BINARY;
  }
  return TK_ISSUE;
}

// digits points just past any sign. The order of the tests matters: "1@x" is an email and "12#ab"
// goes to hash_rule before ':' or '.' are considered.
static int number_rules(ScanState* st, const uint8_t* digits) {
  uint32_t seen = st->seen;
  if (!seen && !st->letters) return TK_INTEGER;
  if (seen & SEEN_AT) return TK_EMAIL;
  if (seen & SEEN_HASH) return hash_rule(st);
  if (seen & SEEN_COLON) {
    // A '-' before the first ':' belongs to no time: a date with a zone
    // but no time of day (1-Jan-2000+1:00).
    for (const uint8_t* p = digits; p < st->end && *p != ':'; p++)
      if (*p == '-') return TK_DATE;
    // "12:30" and "-1:00" are times.
    return TK_TIME;
  }
  // With both '.' and ',' the token is read as a decimal. A second '.' makes a tuple, as in
  // "1.2.3", while "1.5" stays a decimal.
  if (seen & SEEN_DOT) {
    if (seen & SEEN_COMMA) return TK_DECIMAL;
    const uint8_t* d = find_in_token(st, st->begin, '.');
    if (d && find_in_token(st, d + 1, '.')) return TK_TUPLE;
    return TK_DECIMAL;
  }
  if (seen & SEEN_COMMA) return TK_DECIMAL;
  // With no '@', '#', ':', '.' or ',', the first '-', 'e' or 'x' after the digits decides.
  // "12-Jan-2000" is a date, "1e5" a decimal and "10x20" a pair.
  for (const uint8_t* p = digits; p < st->end; p++) {
    uint8_t c = *p;
    if (c == '-') return TK_DATE;
    if (c == 'E' || c == 'e') return TK_DECIMAL;
    if (c == 'X' || c == 'x') return TK_PAIR;
  }
  // "1'000" is an integer. Letters or specials that fit none of the rules above, as in "12ab" or
  // "1+2", make the token an invalid integer.
  return (seen & SEEN_QUOTE) ? TK_INTEGER : -TK_INTEGER;
}

// Finishes a word-like token that has specials after its first character. It can shorten the token
// (at '<') or lengthen it (a URL over its slashes).
static int tail_rule(ScanState* st, int kind) {
  uint32_t seen = st->seen;
  if (seen & SEEN_COLON) {
    // Get-words and lit-words with a ':' keep their kind. build_value trims a trailing ':' from
    // them.
    if (kind != TK_WORD) return kind;
    const uint8_t* c = find_in_token(st, st->begin + 1, ':');
    // SEEN_COLON guarantees a ':' after the first character, so c is never null here.
    uint8_t next = c[1];
    if (char_group(next) == CG_DELIM && next != '/') {
      if (seen & (SEEN_AT | SEEN_PERCENT | SEEN_BACKSLASH | SEEN_COMMA | SEEN_HASH | SEEN_DOLLAR))
        return -TK_WORD;
      return TK_SET;
    }
    extend_over_path(st);
    return TK_URL;
  }
  // "a@b" is an email and "USD$1" is money.
  if (seen & SEEN_AT) return TK_EMAIL;
  if (seen & SEEN_DOLLAR) return TK_MONEY;
  if (seen & (SEEN_PERCENT | SEEN_BACKSLASH | SEEN_COMMA | SEEN_HASH)) return -TK_WORD;
  // A '>' without any '<' cannot end a word, so "a>b" is refused.
  if (!(seen & SEEN_LT)) return (seen & SEEN_GT) ? -TK_WORD : kind;
  // The word ends just before its first '<', so "a<b>" gives the word "a", and "<b>" is classified
  // as the next token. A '>' before that '<' is refused.
  const uint8_t* lt = find_in_token(st, st->begin + 1, '<');
  const uint8_t* gt = find_in_token(st, st->begin + 1, '>');
  if (gt && gt < lt) return -TK_WORD;
  st->end = lt;
  return kind;
}

// The two-character operators "<=", ">=", "<>", "<<" and ">>" are words only when a delimiter
// follows them.
static int operator_rule(ScanState* st) {
  const uint8_t* p = st->begin;
  st->end = p + 2;
  return char_group(p[2]) == CG_DELIM ? TK_WORD : -TK_WORD;
}

// Handles a token that begins with '<' or '>'. In order, it checks for a lone "<" word, a
// two-character operator, a refused '>', and otherwise a tag.
static int angle_rule(ScanState* st) {
  const uint8_t* p = st->begin;
  uint8_t first = p[0], next = p[1];
  // "<" before a closing bracket is the word too, so "[a <]" reads back.
  if (first == '<' && (cls(next) == 0 || next == '\n' || next == '\r' || next == 0 || next == ']' || next == ')')) {
    st->end = p + 1;
    return TK_WORD;
  }
  // "<<" and any '<' or '>' followed by '=' or '>' (e.g. "<>", ">=") go to operator_rule.
  if ((next == '<' && first == '<') || next == '=' || next == '>') return operator_rule(st);
  if (first == '>') return -TK_WORD;
  // A tag runs to the first '>' outside a double-quoted part.
  bool quoted = false;
  uint32_t lines = 0;
  const uint8_t* last_line = nullptr;
  // The tag search runs over the raw text rather than the prescanned token, because a tag may
  // contain spaces, brackets and line breaks. `<a href="x>y">` is one tag.
  for (const uint8_t* q = p + 1; *q; q++) {
    if (*q == '"') quoted = !quoted;
    else if (*q == '\n') { lines++; last_line = q + 1; }
    else if (*q == '>' && !quoted) {
      st->end = q + 1;
      // Lines inside the tag are counted by LF only, and line_start moves to the last of them.
      if (lines) { st->line += lines; st->line_start = last_line; }
      return TK_TAG;
    }
  }
  // A '<' that never finds an unquoted '>' is an invalid tag.
  return -TK_TAG;
}

// Classifies a token whose first character is special.
static int classify_special(ScanState* st, const uint8_t* p) {
  uint8_t c = *p, next = p[1];
  switch (c) {
    // A token starting with '@' and holding no other '@' reaches here and is refused as an email.
    // classify_token has already taken any token with a later '@'.
    case '@': return -TK_EMAIL;
    case '\\': return -TK_WORD;
    // '%"' reads a quoted file name, such as "%\"my file.txt\"". Any other file runs over its
    // slashes.
    case '%':
      if (next == '"') {
        const uint8_t* q = scan_quoted_string(p + 1, nullptr, nullptr, st);
        if (!q) { skip_to_line_end(st); return -TK_FILE; }
        st->end = q;
        return TK_FILE;
      }
      extend_over_path(st);
      return TK_FILE;
    // ":30" is classified as a time. ":a" with no other specials is a get-word. "':" after the
    // colon is refused, and the rest goes to tail_rule as a get-word.
    case ':':
      if (is_digit_char(next)) return TK_TIME;
      if (!st->seen) return TK_GET;
      if (next == '\'') return -TK_WORD;
      return tail_rule(st, TK_GET);
    // "'a" is a lit-word. "'1", "'+1" and "''" are refused.
    case '\'':
      if (is_digit_char(next)) return -TK_LIT;
      if (!st->seen) return TK_LIT;
      if ((next == '+' || next == '-') && is_digit_char(p[2])) return -TK_WORD;
      if (next == '\'') return -TK_WORD;
      return tail_rule(st, TK_LIT);
    // A lone ">" is the word, and ">>" is an operator.
    case '>':
      if (char_group(next) == CG_DELIM) { st->end = p + 1; return TK_WORD; }
      if (next == '>') return operator_rule(st);
      return angle_rule(st);
    case '<':
      return angle_rule(st);
    // A sign first. The token is money for "-$1" and a time for "-1:30" (the ':' is not its last
    // byte). A digit sends it to number_rules past the sign. Words such as "-", "+", "--" and "-a"
    // go to tail_rule.
    case '+':
    case '-': {
      if (st->seen & SEEN_AT) return TK_EMAIL;
      if (st->seen & SEEN_DOLLAR) return TK_MONEY;
      if (st->seen & SEEN_COLON) {
        const uint8_t* colon = find_in_token(st, p + 1, ':');
        if (colon && colon + 1 < st->end) return TK_TIME;
      }
      int g = char_group(next);
      if (g == CG_DIGIT) return number_rules(st, p + 1);
      if (g == CG_WORD || g == CG_DELIM || next == '+' || next == '-') return tail_rule(st, TK_WORD);
      // "-.5" and "+,5" are classified again from the '.' or ','. That code marks the separator as
      // seen, so the token reads as a decimal.
      if (next == '.' || next == ',') return classify_special(st, p + 1);
      if (next == '#') return hash_rule(st);
      if (next == '$') return TK_MONEY;
      return -TK_WORD;
    }
    case '.':
    case ',':
      // prescan never records the first character, so the leading '.' or ',' is added here.
      // number_rules then takes ".5" for a decimal and not an integer.
      st->seen |= (c == '.') ? SEEN_DOT : SEEN_COMMA;
      if (is_digit_char(next)) return number_rules(st, p + 1);
      // A leading '.' otherwise starts a word, as in "..." or ".a". A leading ',' is refused.
      return c == '.' ? tail_rule(st, TK_WORD) : -TK_WORD;
    case '#':
      return hash_rule(st);
    case '$':
      return TK_MONEY;
  }
  return -TK_WORD;
}

// Answers the token's kind and sets st->end to its end. A negative answer is that kind marked
// invalid. Line tokens also advance st->line.
static int classify_token(ScanState* st) {
  prescan(st);
  const uint8_t* p = st->begin;
  uint8_t c = *p;
  int k = cls(c);
  switch (k >> 5) {
    case CG_DELIM:
      switch (k & 31) {
        case 1:   // NUL
          // A NUL at the limit is the end of the text. scan_source makes sure that NUL is there. A
          // NUL before the limit is a byte of the text and is refused.
          if (p >= st->limit) { st->end = p; return TK_END; }
          return -TK_WORD;   // a raw NUL inside the text
        case 2:
          st->line++;
          return TK_LINE;
        case 3:
          // CR LF is one line token two bytes long, and a lone CR is one of one byte.
          if (p[1] == '\n') st->end = p + 2;
          st->line++;
          return TK_LINE;
        // Brackets and parens are one-byte tokens. build_value scans their contents.
        case 4: return TK_PAREN;
        case 5: return TK_END_PAREN;
        case 6: return TK_BLOCK;
        case 7: return TK_END_BLOCK;
        // '{' and '"' both start strings. scan_quoted_string tells them apart by the opening byte.
        case 8:
        case 10: {
          const uint8_t* q = scan_quoted_string(p, nullptr, nullptr, st);
          if (!q) { skip_to_line_end(st); return -TK_STRING; }
          st->end = q;
          return TK_STRING;
        }
        case 9:
          // A '}' with no matching '{' is refused as a string.
          return -TK_STRING;
        // "/a" and "/1" are refinements that run to the next delimiter. Slashes not followed by a
        // letter or digit form a word of slashes, so "/" and "//" are words.
        case 11: {
          const uint8_t* q = p;
          while (*q == '/') q++;
          int g = char_group(*q);
          if (g != CG_WORD && g != CG_DIGIT) { st->end = q; return TK_WORD; }
          while (char_group(*q) != CG_DELIM) q++;
          st->end = q;
          return TK_REFINE;
        }
        // A ';' comment runs to the line's end and counts as a line token. At the end of the text
        // it ends at the NUL without counting a line.
        case 12: {
          const uint8_t* q = p;
          while (*q && *q != '\n' && *q != '\r') q++;
          // CR LF after a comment is taken as one break.
          if (*q == '\r') q += (q[1] == '\n') ? 2 : 1;
          else if (*q == '\n') q++;
          else { st->end = q; return TK_LINE; }
          st->end = q;
          st->line++;
          return TK_LINE;
        }
      }
      return -TK_WORD;
    case CG_SPECIAL:
      // Any later '@' makes an email, except in a token starting with '<', which goes on to be
      // read as a tag or operator.
      if ((st->seen & SEEN_AT) && c != '<') return TK_EMAIL;
      return classify_special(st, p);
    case CG_WORD:
      // A plain word unless specials occur after its first character.
      return st->seen ? tail_rule(st, TK_WORD) : TK_WORD;
    default:
      // The digit group: number_rules decides the kind from the first digit.
      return number_rules(st, p);
  }
}

// ---- literal scanners -----------------------------------------------------

static locale_t c_locale() {
  // Made once and kept for the process, so strtod_l reads '.' as the decimal point whatever the
  // process locale is.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return loc;
}

// Converts a normalised number text ("-123.45e6") to a double; an infinite
// result raises overflow, an underflow gives the C library's tiny value.
static double text_to_double(const char* buf, size_t n) {
  // from_chars ignores the locale. When the value is out of range it leaves d unset, and strtod_l
  // then answers either an infinity or a small or zero value. For example, "1e400" becomes an
  // infinity and raises overflow, or fails quietly in a quiet scan.
  double d = 0;
  auto r = std::from_chars(buf, buf + n, d);
  if (r.ec == std::errc::result_out_of_range) {
    std::string z(buf, n);
    d = strtod_l(z.c_str(), nullptr, c_locale());
  }
  if (std::isinf(d)) {
    if (quiet_scan) throw ScanFail();
    raise_error(ERR_OVERFLOW);
  }
  return d;
}

// Digits with ' separators into buf; answers the position after them.
static const uint8_t* copy_digits(const uint8_t* p, const uint8_t* e, std::string& buf, int* count) {
  // A ' separator is skipped only after a digit and before a digit or another '. So "1'000" copies
  // as "1000", while a leading ' stops the digits. count counts digit characters only.
  bool any = false;
  while (p < e) {
    if (is_digit_char(*p)) { buf += (char)*p; any = true; (*count)++; p++; }
    else if (*p == '\'' && any && p + 1 < e && (is_digit_char(p[1]) || p[1] == '\'')) p++;
    else break;
  }
  return p;
}

// The digits of a number before its exponent, in C form: "12,5" and "12."
// become "12.5" and "12.0", a missing whole part "0".  *count gets the
// digits the text really holds.
static const uint8_t* copy_mantissa(const uint8_t* p, const uint8_t* e, std::string& buf, int* count) {
  // For example, ".5" becomes "0.5" and "12," becomes "12.0". The added zeros are not counted, so
  // "." alone has no digits and is refused by the callers.
  size_t mark = buf.size();
  p = copy_digits(p, e, buf, count);
  if (buf.size() == mark) buf += '0';
  if (p < e && (*p == '.' || *p == ',')) {
    buf += '.';
    p++;
    int frac = 0;
    p = copy_digits(p, e, buf, &frac);
    *count += frac;
    if (!frac) buf += '0';
  }
  return p;
}

bool scan_decimal_literal(const uint8_t* s, size_t len, Cell* out) {
  // Longer texts are refused before any copying.
  if (len == 0 || len > 64) return false;
  const uint8_t *p = s, *e = s + len;
  std::string buf;
  // A '+' is dropped; only '-' reaches the C text.
  if (*p == '+' || *p == '-') { if (*p == '-') buf += '-'; p++; }
  int digits = 0;
  p = copy_mantissa(p, e, buf, &digits);
  if (!digits) return false;
  // An exponent needs at least one digit. "1e-3" copies as "1e-3", while "1e" is refused.
  if (p < e && (*p == 'e' || *p == 'E')) {
    buf += 'e';
    p++;
    if (p < e && (*p == '+' || *p == '-')) { if (*p == '-') buf += '-'; p++; }
    int ed = 0;
    while (p < e && is_digit_char(*p)) { buf += (char)*p++; ed++; }
    if (!ed) return false;
  }
  // Any byte left over, such as a second '.', makes the literal invalid.
  if (p != e) return false;
  set_decimal(out, text_to_double(buf.data(), buf.size()));
  return true;
}

// Reads an optional sign and digits with ' separators. A text ending in ' is refused.
bool scan_integer_literal(const uint8_t* s, size_t len, Cell* out) {
  if (len == 0 || len > 64) return false;
  const uint8_t *p = s, *e = s + len;
  bool neg = false;
  if (*p == '+' || *p == '-') { neg = *p == '-'; p++; }
  if (p == e || !is_digit_char(*p) || e[-1] == '\'') return false;
  int64_t v = 0;
  bool big = false;
  for (; p < e; p++) {
    if (is_digit_char(*p)) {
      if (!big) {
        // v stops growing once past 2147483648, so it cannot overflow. The loop still checks every
        // remaining byte for bad characters.
        v = v * 10 + (*p - '0');
        if (v > 2147483648LL) big = true;
      }
    } else if (*p != '\'') {
      return false;
    }
  }
  // Fit is a range check; a number past 32 bits reads as a decimal.
  if (big || v > (neg ? 2147483648LL : 2147483647LL)) return scan_decimal_literal(s, len, out);
  // "-2147483648" reaches here with v equal to 2147483648 and becomes the smallest int32.
  // "2147483648" instead fails the check above and is read as the decimal 2147483648.0.
  set_integer(out, (int32_t)(neg ? -v : v));
  return true;
}

// An optional sign, at most three letters of currency (upper-cased), a '$', then a mantissa with
// no exponent. "-usd$1,50" gives -1.5 under the code "USD".
bool scan_money_literal(const uint8_t* s, size_t len, Cell* out) {
  const uint8_t *p = s, *e = s + len;
  std::string buf;
  if (p < e && (*p == '+' || *p == '-')) { if (*p == '-') buf += '-'; p++; }
  char code[4] = {0, 0, 0, 0};
  int n = 0;
  while (p < e && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) {
    // A fourth letter before '$' refuses the literal.
    if (n == 3) return false;
    code[n++] = (char)upper_case_table[*p++];
  }
  if (p == e || *p != '$') return false;
  p++;
  int digits = 0;
  p = copy_mantissa(p, e, buf, &digits);
  // The mantissa must end the text. An exponent or trailing letters are refused.
  if (!digits || digits > 64 || p != e) return false;
  uint32_t cur;
  // The up-to-three code bytes and the zero after them are packed into one 32-bit word for
  // set_money.
  memcpy(&cur, code, 4);
  double amount = text_to_double(buf.data(), buf.size());
  // Past the money range: the same overflow as an amount past the doubles.
  if (!money_amount_fits(amount)) {
    if (quiet_scan) throw ScanFail();
    raise_error(ERR_OVERFLOW);
  }
  set_money(out, amount, cur);
  return true;
}

// Reads digits as a non-negative number; false for none, or for more than
// 12 significant digits (so sums of products of the parts stay in 64 bits).
// *count is the number of characters read.
static bool read_number(const uint8_t*& p, const uint8_t* e, int64_t* v, int* count) {
  // Leading zeros are read but not counted as significant, so "000000000001" is accepted. *count
  // includes the leading zeros, which is how the date and zone readers see how many digits were
  // written.
  int64_t x = 0;
  int n = 0, significant = 0;
  while (p < e && is_digit_char(*p)) {
    if (x || *p != '0') {
      if (++significant > 12) return false;
    }
    x = x * 10 + (*p++ - '0');
    n++;
  }
  *v = x;
  if (count) *count = n;
  return n > 0;
}

// Parses a time from p; answers the position after it or null.
static const uint8_t* parse_time(const uint8_t* p, const uint8_t* e, bool allow_sign, int32_t* secs_out,
                                 int32_t* nanos_out) {
  // An optional sign. The callers pass allow_sign false for the time inside a date.
  bool neg = false;
  if (allow_sign && p < e && (*p == '+' || *p == '-')) { neg = *p == '-'; p++; }
  int64_t h, m, s = 0;
  // Hours and minutes are required. A third number after ':' is seconds.
  if (!read_number(p, e, &h, nullptr)) return nullptr;
  if (p >= e || *p != ':') return nullptr;
  p++;
  if (!read_number(p, e, &m, nullptr)) return nullptr;
  bool have_secs = false, have_frac = false;
  if (p < e && *p == ':') {
    p++;
    if (!read_number(p, e, &s, nullptr)) return nullptr;
    have_secs = true;
  }
  int64_t nanos = 0;
  if (p < e && (*p == '.' || *p == ',')) {
    p++;
    int n = 0;
    while (p < e && is_digit_char(*p)) {
      // Only the first nine fraction digits are kept, and the rest are skipped. The fraction is
      // padded to nanoseconds, so ".5" gives 500000000.
      if (n < 9) { nanos = nanos * 10 + (*p - '0'); n++; }
      p++;
    }
    if (n == 0) return nullptr;
    for (; n < 9; n++) nanos *= 10;
    have_frac = true;
  }
  int ampm = 0;
  // "AM" or "PM" is taken only as a two-byte suffix, in any case.
  if (p + 1 < e && (p[1] == 'M' || p[1] == 'm')) {
    if (*p == 'A' || *p == 'a') ampm = 1;
    else if (*p == 'P' || *p == 'p') ampm = 2;
    if (ampm) p += 2;
  }
  int64_t total;
  // With a fraction but no seconds field, the two numbers are minutes and seconds: "1:30.5" gives
  // 90 seconds and 500000000 nanoseconds, and AM/PM is refused. Otherwise "1:30" gives 5400 and
  // "1:30:15" gives 5415.
  if (have_secs || !have_frac) {
    if (ampm) {
      // "12:00AM" becomes 0 hours, "12:00PM" 12 and "1:00PM" 13. Hours over 12 with AM/PM are
      // refused.
      if (h > 12) return nullptr;
      if (h == 12) h = 0;
      if (ampm == 2) h += 12;
    }
    total = h * 3600 + m * 60 + s;
  } else {
    if (ampm) return nullptr;
    total = h * 60 + m;
  }
  // Every time a time! value holds reads back, down to -2147483648
  // seconds; totals past 32 bits are refused rather than wrapped.
  if (total > (neg ? 2147483648LL : 2147483647LL)) return nullptr;
  *secs_out = (int32_t)(neg ? -total : total);
  *nanos_out = (int32_t)(neg ? -nanos : nanos);
  // The position after the time, which may still leave text for the caller to check.
  return p;
}

// The whole token must be the time, so "1:30x" is refused.
bool scan_time_literal(const uint8_t* s, size_t len, Cell* out) {
  int32_t secs, nanos;
  const uint8_t* p = parse_time(s, s + len, true, &secs, &nanos);
  if (!p || p != s + len) return false;
  // The signed seconds and nanoseconds go into the cell as their 32-bit patterns.
  set_cell(out, T_TIME, (uint32_t)secs, (uint32_t)nanos);
  return true;
}

static const char* const month_names[12] = {"January", "February", "March", "April", "May", "June",
                                            "July", "August", "September", "October", "November", "December"};

// Falls back to 2000 when the local time cannot be read.
static int current_year() {
  time_t t = time(nullptr);
  struct tm tmv;
  if (!localtime_r(&t, &tmv)) return 2000;
  return tmv.tm_year + 1900;
}

// A zone from its sign: h:mm (minutes 0 or 30) or hhmm up to 1200, in half
// hours into *zone; false when malformed or past the -64..63 the field holds.
static bool scan_zone(const uint8_t*& p, const uint8_t* e, int* zone) {
  // "+5:30" gives 11 half hours. "-0800" gives -16 (the last two digits are minutes). "+5" and
  // "+12", with at most two digits, are bare hours and give 10 and 24. "+530" gives 11.
  bool neg = *p == '-';
  p++;
  int64_t h, m = 0;
  int nd;
  if (!read_number(p, e, &h, &nd)) return false;
  if (p < e && *p == ':') {
    p++;
    if (!read_number(p, e, &m, nullptr) || (m != 0 && m != 30)) return false;
  } else {
    if (h > 1200) return false;
    m = h % 100;
    h /= 100;
    if (nd <= 2) { h = h * 100 + m; m = 0; }   // a bare hour count
  }
  int64_t z = h * 2 + (m == 30 ? 1 : 0);
  if (neg) z = -z;
  if (z < -64 || z > 63) return false;
  *zone = (int)z;
  return true;
}

// Reads day, month and year or, when the first number has four or more digits, year, month and
// day. The month is a number from 1 to 12 or a name of at least three letters, and both separators
// must be the same. "1-Jan-2000", "2000/1/1" and "1.january.2000" all read the same date.
bool scan_date_literal(const uint8_t* s, size_t len, Cell* out) {
  const uint8_t *p = s, *e = s + len;
  int64_t v1, v2;
  int c1, c2;
  // c1 and c2 are the written digit counts of the first and last numbers, leading zeros included.
  if (!read_number(p, e, &v1, &c1)) return false;
  if (p >= e) return false;
  uint8_t sep = *p;
  if (sep != '/' && sep != '-' && sep != '.' && sep != ' ') return false;
  p++;
  int month = 0;
  if (p < e && is_digit_char(*p)) {
    int64_t mv;
    if (!read_number(p, e, &mv, nullptr) || mv < 1 || mv > 12) return false;
    month = (int)mv;
  } else {
    const uint8_t* q = p;
    while (q < e && ((*q >= 'A' && *q <= 'Z') || (*q >= 'a' && *q <= 'z'))) q++;
    size_t n = (size_t)(q - p);
    if (n < 3) return false;
    for (int i = 0; i < 12; i++) {
      // A month name matches as any prefix of the full name of three or more letters, ignoring
      // case: "jan" and "JANU" both give 1.
      if (n <= strlen(month_names[i]) && compare_text_nocase_n(p, (const uint8_t*)month_names[i], n) == 0) {
        month = i + 1;
        break;
      }
    }
    if (!month) return false;
    p = q;
  }
  if (p >= e || *p != sep) return false;
  p++;
  if (!read_number(p, e, &v2, &c2)) return false;
  int64_t year, day;
  // A first number of four or more digits is the year.
  if (c1 >= 4) {
    year = v1;
    day = v2;
  } else {
    day = v1;
    year = v2;
    // A year of one or two digits falls within the hundred years starting 50 before the current
    // one. Were base 1980, "1-Jan-99" would give 1999 and "1-Jan-05" 2005.
    if (c2 <= 2) {
      int base = current_year() - 50;
      year = base - base % 100 + v2;
      if (year < base) year += 100;
    }
  }
  // The year must be below 16384, and the day must exist in its month of that year.
  if (year >= 16384 || day < 1 || day > days_in_month(month - 1, (int)year)) return false;
  const uint8_t* date_end = p;
  // NO_TIME marks a date without a time of day.
  int32_t secs = NO_TIME, nanos = 0;
  uint8_t last = sep;
  // A time follows a '/' or ' ', as in "1-Jan-2000/10:30". It takes no sign and must be under a
  // full day (86400 seconds).
  if (p < e && (*p == '/' || *p == ' ')) {
    last = *p;
    p++;
    if (p < e) {
      const uint8_t* q = parse_time(p, e, false, &secs, &nanos);
      if (!q || secs >= 86400) return false;
      p = q;
    }
  }
  // A zone belongs to a time of day; after a bare date the rest is ignored,
  // except a zone written h:mm right after it, as mold writes the zone a
  // date keeps when its time is taken away.
  bool timed = secs != NO_TIME;
  // A zone may follow the time directly or after the same separator that came before the time, so
  // "1-Jan-2000/10:00/+2:00" reads as well.
  if (timed && p < e && *p == last) p++;
  int zone = 0;
  if (timed && p < e && (*p == '+' || *p == '-')) {
    // A malformed zone after a time refuses the whole date.
    if (!scan_zone(p, e, &zone)) return false;
  } else if (p == date_end && p < e && (*p == '+' || *p == '-') && memchr(p, ':', (size_t)(e - p))) {
    // After a bare date, a zone of the form h:mm is read if it is well formed and otherwise
    // ignored, leaving zone 0.
    if (!scan_zone(p, e, &zone)) zone = 0;
  }
  set_cell(out, T_DATE, (uint32_t)secs, (uint32_t)nanos, pack_date((int)year, month, (int)day, zone));
  return true;
}

// A signed number of at most 12 significant digits, refused outside the int32 range.
static bool read_int32(const uint8_t*& p, const uint8_t* e, int32_t* out) {
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) { neg = *p == '-'; p++; }
  int64_t v;
  if (!read_number(p, e, &v, nullptr)) return false;
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = (int32_t)v;
  return true;
}

// "10x-20" gives the pair 10, -20. The 'x' may be upper or lower case, and the text must end right
// after the second number.
bool scan_pair_literal(const uint8_t* s, size_t len, Cell* out) {
  const uint8_t *p = s, *e = s + len;
  int32_t x, y;
  if (!read_int32(p, e, &x)) return false;
  if (p >= e || (*p != 'x' && *p != 'X')) return false;
  p++;
  if (!read_int32(p, e, &y) || p != e) return false;
  set_pair(out, x, y);
  return true;
}

// Each part is 0 to 255. "1.2.3." ends with an extra 0 part, giving 1.2.3.0. Fewer than three
// parts, or more than TUPLE_MAX, are refused.
bool scan_tuple_literal(const uint8_t* s, size_t len, Cell* out) {
  const uint8_t *p = s, *e = s + len;
  uint8_t parts[TUPLE_MAX];
  int n = 0;
  for (;;) {
    int64_t v;
    if (p == e && n > 0) { v = 0; }   // a final '.' adds a 0 part
    else if (!read_number(p, e, &v, nullptr) || v > 255) return false;
    if (n == TUPLE_MAX) return false;
    parts[n++] = (uint8_t)v;
    if (p == e) break;
    if (*p != '.') return false;
    p++;
  }
  if (n < 3) return false;
  set_cell(out, T_TUPLE);
  set_tuple_len(out, n);
  memcpy(tuple_bytes(out), parts, (size_t)n);
  return true;
}

// ---- any-string literals ------------------------------------------------

static void set_text_value(Cell* out, int type, const uint8_t* bytes, size_t n) {
  // The text is copied into a new string series and wrapped as a value of the given type at index
  // 0.
  SerH s = make_string(bytes, (uint32_t)n);
  set_series(out, (uint8_t)type, s, 0);
}

// The series is sized to the token's length plus one. Decoding never makes text longer, and
// scan_quoted_string writes a NUL after the decoded bytes.
static bool decode_quoted_value(const uint8_t* q, size_t toklen, int type, Cell* out) {
  SerH s = make_string(nullptr, (uint32_t)toklen + 1);
  size_t n = 0;
  if (!scan_quoted_string(q, STR_HEAD(s), &n, nullptr)) return false;
  // The tail is the decoded length, which leaves the NUL just past it.
  SER(s)->tail = (uint32_t)n;
  set_series(out, (uint8_t)type, s, 0);
  return true;
}

// %xx escapes of urls and emails; a decoded NUL is refused.  A '%' without two
// hexadecimal digits stays as it is.
static bool decode_percent(const uint8_t* p, const uint8_t* e, std::string& buf) {
  // "%41" decodes to 'A'. "%4" and "%zz" stay as written, while "%00" refuses the whole literal.
  while (p < e) {
    if (*p == '%') {
      int h1 = p + 1 < e ? hex_digit_value(p[1]) : -1;
      int h2 = p + 2 < e ? hex_digit_value(p[2]) : -1;
      if (h1 < 0 || h2 < 0) {
        buf += '%';
        p++;
        continue;
      }
      int v = h1 * 16 + h2;
      if (v == 0) return false;
      buf += (char)v;
      p += 3;
      continue;
    }
    buf += (char)*p++;
  }
  return true;
}

// A quoted file decodes like a string. An unquoted one needs two hex digits after each '%',
// refuses "%00" and some delimiters, and turns '\' into '/': "%a\\b" gives "a/b".
static bool scan_file_literal(const uint8_t* s, size_t len, Cell* out) {
  if (len < 2) return false;
  if (s[1] == '"') return decode_quoted_value(s + 1, len, T_FILE, out);
  std::string buf;
  for (const uint8_t *p = s + 1, *e = s + len; p < e;) {
    uint8_t c = *p;
    if (c == '%') {
      int h1 = p + 1 < e ? hex_digit_value(p[1]) : -1;
      int h2 = p + 2 < e ? hex_digit_value(p[2]) : -1;
      if (h1 < 0 || h2 < 0 || (h1 | h2) == 0) return false;
      buf += (char)(h1 * 16 + h2);
      p += 3;
      continue;
    }
    if (c == ':' || c == ';' || c == '(' || c == ')' || c == '[' || c == ']' || c == '"') return false;
    buf += (char)(c == '\\' ? '/' : c);
    p++;
  }
  set_text_value(out, T_FILE, (const uint8_t*)buf.data(), buf.size());
  return true;
}

// Exactly one '@' is allowed. Its %xx escapes are decoded like a URL's.
static bool scan_email_literal(const uint8_t* s, size_t len, Cell* out) {
  int ats = 0;
  for (size_t i = 0; i < len; i++) ats += s[i] == '@';
  if (ats != 1) return false;
  std::string buf;
  if (!decode_percent(s, s + len, buf)) return false;
  set_text_value(out, T_EMAIL, (const uint8_t*)buf.data(), buf.size());
  return true;
}

static bool scan_url_literal(const uint8_t* s, size_t len, Cell* out) {
  std::string buf;
  if (!decode_percent(s, s + len, buf)) return false;
  set_text_value(out, T_URL, (const uint8_t*)buf.data(), buf.size());
  return true;
}

// "#{...}" is base 16. A number before '#' chooses base 2, 16 or 64, as in "2#{0101}".
static bool scan_binary_literal(const uint8_t* s, size_t len, Cell* out) {
  const uint8_t* h = s;
  int base = 16;
  if (*s != '#') {
    int64_t b;
    if (!read_number(h, s + len, &b, nullptr) || *h != '#') return false;
    if (b != 2 && b != 16 && b != 64) return false;
    base = (int)b;
  }
  // The base must be followed directly by "#{". The digits are decoded up to the closing '}'.
  if (h[1] != '{') return false;
  SerH bin;
  if (!decode_binary_text(h + 2, s + len, base, '}', &bin)) return false;
  set_series(out, T_BINARY, bin, 0);
  return true;
}

// The token is '#' followed by a quoted string that decodes to at most one byte, such as "#\"a\""
// or "#\"^(tab)\"". The length limit keeps the decoded bytes within buf.
static bool scan_char_literal(const uint8_t* s, size_t len, Cell* out) {
  if (len > 10 || len < 3 || s[0] != '#') return false;
  uint8_t buf[16];
  size_t n = 0;
  if (!scan_quoted_string(s + 1, buf, &n, nullptr)) return false;
  if (n > 1) return false;
  // "#\"\"" decodes to no bytes and gives the char 0.
  set_char(out, n ? buf[0] : 0);
  return true;
}

// ---- construction syntax ------------------------------------------------

// Until a struct module supplies a maker, a struct construct is invalid.
bool construct_struct_value(Cell* out, const Cell* args) {
  // Answers false when no maker is installed or when the maker refuses the arguments.
  return hooks.construct_struct_value && hooks.construct_struct_value(out, args);
}

// Case-insensitive, so "TRUE" matches "true".
static bool word_named(const Cell* w, const char* name) {
  return compare_text_nocase((const uint8_t*)symbol_name(VAL_SYM(w)), (const uint8_t*)name) == 0;
}

// "integer!" answers the index whose datatype_names entry is "integer", ignoring case. Names
// without a trailing '!', or "!" alone, answer -1.
int datatype_of_word(const Cell* w) {
  if (!is_word_kind(w->type)) return -1;
  const char* name = symbol_name(VAL_SYM(w));
  size_t n = strlen(name);
  if (n < 2 || name[n - 1] != '!') return -1;
  for (int t = 0; t < T_MAX; t++) {
    if (strlen(datatype_names[t]) == n - 1 &&
        compare_text_nocase_n((const uint8_t*)name, (const uint8_t*)datatype_names[t], n - 1) == 0)
      return t;
  }
  return -1;
}

// `#[none]`, `#[true]` and `#[false]` name a value; otherwise the first word
// names a datatype whose row builds the value from the arguments.
bool make_construct_value(Cell* result, SerH blk) {
  set_series(result, T_BLOCK, blk, 0);
  Cell* args = BLK_HEAD(blk);
  // An empty construct's first cell is the end marker, which is no word, so it is refused.
  if (args[0].type != T_WORD) return false;
  const Cell* first = &args[0];
  const Cell* a1 = &args[1];
  // With only one argument, a1 is the end marker and a2 is that same cell, so neither is read past
  // the block's end.
  const Cell* a2 = a1->type == T_END ? a1 : &args[2];
  if (word_named(first, "none") || word_named(first, "none!")) { set_none(result); return true; }
  if (word_named(first, "true")) { set_logic(result, true); return true; }
  if (word_named(first, "false")) { set_logic(result, false); return true; }
  int t = datatype_of_word(first);
  // A datatype whose row has no construct function cannot be built this way, and the construct is
  // refused.
  ConstructFn make = t >= 0 ? type_rows[t].construct : nullptr;
  return make && make(result, t, a1, a2);
}

// ---- the scan loop --------------------------------------------------------

void init_scan_state(ScanState* st, const uint8_t* text, size_t len) {
  // Line counting starts at 1. option may be set to SCAN_ONE by the caller after this.
  st->begin = st->end = st->line_start = text;
  st->limit = text + len;
  st->option = SCAN_NORMAL;
  st->line = 1;
  st->seen = 0;
  st->letters = false;
  st->depth = 0;
}

// The name is interned as a transient symbol, and the word is marked unbound until a later bind.
static void set_word_value(Cell* out, uint8_t type, const uint8_t* name, size_t n) {
  init_word(out, intern_transient((const char*)name, n), type);
  out->flags |= CF_UNBOUND;
}

static SerH scan_block(ScanState* st, int closing);

// Builds the value of a token of kind `kind`; false when the literal is bad.
static bool build_value(ScanState* st, int kind, int closing, Cell* out) {
  const uint8_t* b = st->begin;
  size_t n = (size_t)(st->end - b);
  // Path elements leave a trailing ':' or '/' to scan_block, which decides whether the path is a
  // set-path.
  bool in_path = closing == '/';
  switch (kind) {
    case TK_WORD:
      set_word_value(out, T_WORD, b, n);
      return true;
    case TK_SET:
      // Inside a path, "a/b:" gives the plain word b and leaves the ':' unread for scan_block.
      if (in_path) {
        st->end--;
        set_word_value(out, T_WORD, b, n - 1);
      } else {
        set_word_value(out, T_SET_WORD, b, n - 1);
      }
      return true;
    case TK_GET:
    case TK_LIT:
      // ":" and "':" alone are refused. ":a:" gives the get-word a and leaves its trailing ':' to
      // be scanned next.
      if (n == 1) return false;
      if (b[n - 1] == ':') { n--; st->end--; }
      if (n == 1) return false;
      set_word_value(out, kind == TK_GET ? T_GET_WORD : T_LIT_WORD, b + 1, n - 1);
      return true;
    case TK_REFINE:
      set_word_value(out, T_REFINEMENT, b + 1, n - 1);
      return true;
    case TK_INTEGER:
      // Outside a path, an integer followed by '/' is read again as a date over its slashes, as in
      // "1/2/2000".
      if (!in_path && *st->end == '/') {
        const uint8_t* p = st->end;
        while (*p == '/' || char_group(*p) != CG_DELIM) p++;
        st->end = p;
        return scan_date_literal(b, (size_t)(p - b), out);
      }
      return scan_integer_literal(b, n, out);
    case TK_DECIMAL: return scan_decimal_literal(b, n, out);
    case TK_MONEY: return scan_money_literal(b, n, out);
    case TK_TIME:
      // Inside a path, "a/1:" gives the integer 1 and leaves the ':' for the set-path.
      if (in_path && b[n - 1] == ':') {
        const uint8_t* c = b;
        while (*c != ':') c++;
        st->end = c;
        // Only a 32-bit integer: a decimal element could not be written back
        // before the ':' of a set-path.
        return scan_integer_literal(b, (size_t)(c - b), out) && out->type == T_INTEGER;
      }
      return scan_time_literal(b, n, out);
    case TK_DATE:
      // Outside a path, a date followed by '/' takes in its time, as in "1-Jan-2000/10:00".
      if (!in_path && *st->end == '/') {
        const uint8_t* p = st->end + 1;
        while (char_group(*p) != CG_DELIM) p++;
        st->end = p;
        n = (size_t)(p - b);
      }
      return scan_date_literal(b, n, out);
    case TK_CHAR: return scan_char_literal(b, n, out);
    case TK_STRING: return decode_quoted_value(b, n, T_STRING, out);
    case TK_BINARY: return scan_binary_literal(b, n, out);
    case TK_PAIR: return scan_pair_literal(b, n, out);
    case TK_TUPLE: return scan_tuple_literal(b, n, out);
    case TK_FILE: return scan_file_literal(b, n, out);
    case TK_EMAIL: return scan_email_literal(b, n, out);
    case TK_URL: return scan_url_literal(b, n, out);
    case TK_ISSUE: {
      // The issue holds only what follows the first '#'.
      const uint8_t* h = b;
      while (*h != '#') h++;
      set_text_value(out, T_ISSUE, h + 1, (size_t)(st->end - h - 1));
      return true;
    }
    case TK_TAG:
      // The tag's value drops the enclosing '<' and '>'.
      set_text_value(out, T_TAG, b + 1, n - 2);
      return true;
    case TK_BLOCK:
    case TK_PAREN: {
      // Scanning resumes just past the opening bracket and reads to the matching closer.
      st->begin = st->end;
      SerH s = scan_block(st, kind == TK_BLOCK ? ']' : ')');
      set_series(out, kind == TK_BLOCK ? T_BLOCK : T_PAREN, s, 0);
      return true;
    }
    case TK_CONSTRUCT: {
      // A path cannot show a constructed element again, so none is made.
      if (in_path) return false;
      st->begin = st->end;
      SerH s = scan_block(st, ']');
      // The contents are bound globally before make_construct_value reads them.
      bind_global_block(BLK_HEAD(s));
      if (!make_construct_value(out, s)) {
        set_end(out);
        // The error reports the construct by its opening "#[" as the token text.
        st->begin = b;
        raise_scan_error(st, ERR_INVALID, TK_CONSTRUCT, (const uint8_t*)"#[", 2);
      }
      return true;
    }
  }
  return false;
}

// closing is ']' or ')' inside a block or paren, '/' for a path's elements and 0 at the top level.
// SCAN_ONE applies only to the level that was asked for: nested levels always scan all of their
// contents.
static SerH scan_block(ScanState* st, int closing) {
  if (++st->depth > SCAN_MAX_DEPTH) raise_too_deep(st);
  size_t base = workspace.size();
  const uint8_t* level_start = st->begin;
  uint32_t start_line = st->line;
  const uint8_t* start_line_start = st->line_start;
  int option = st->option;
  st->option = SCAN_NORMAL;
  bool newline = false;
  uint8_t end_flags = 0;
  for (;;) {
    int kind = classify_token(st);
    if (kind == TK_END) {
      // If the text ends inside a block or paren, the error names the missing closer at the line
      // where the level opened.
      if (closing == ']' || closing == ')')
        raise_missing(st, TK_END, (char)closing, start_line, start_line_start);
      break;
    }
    // The token is skipped before the error is raised, and the error carries the token's text.
    if (kind < 0) {
      const uint8_t* b = st->begin;
      st->begin = st->end;
      raise_scan_error(st, ERR_INVALID, -kind, b, (size_t)(st->end - b));
    }
    // A line break sets the newline flag of the next value, or of the closing tail if no value
    // follows.
    if (kind == TK_LINE) {
      newline = true;
      st->line_start = st->end;
      st->begin = st->end;
      continue;
    }
    // A closer that matches ends this level. A stray closer at the top level or in a path reports
    // the opener as missing at the current line. One that closes the wrong level reports this
    // level's own closer as missing where the level began.
    if (kind == TK_END_BLOCK || kind == TK_END_PAREN) {
      char c = kind == TK_END_BLOCK ? ']' : ')';
      if (closing == c) {
        st->begin = st->end;
        if (newline) end_flags = LF_NEWLINE;
        break;
      }
      if (closing == 0 || closing == '/')
        raise_missing(st, kind, c == ']' ? '[' : '(', st->line, st->line_start);
      raise_missing(st, kind, (char)closing, start_line, start_line_start);
    }
    Cell v;
    set_end(&v);
    const uint8_t* token = st->begin;
    // A word, get-word or lit-word followed by '/' starts a path, whose elements are scanned by a
    // nested '/' level. A lit-path keeps its head as a plain word. A ':' ending the token makes a
    // set-path.
    if (closing != '/' && (kind == TK_WORD || kind == TK_GET || kind == TK_LIT) && *st->end == '/') {
      SerH path = scan_block(st, '/');
      uint8_t type = T_PATH;
      if (kind == TK_LIT) {
        type = T_LIT_PATH;
        Cell* head = BLK_HEAD(path);
        if (head->type == T_LIT_WORD) head->type = T_WORD;
      } else if (*st->end == ':' && st->end[1] != '/' && char_group(st->end[1]) == CG_DELIM) {
        // Only a ':' that ends the token makes a set-path; in ":a:/b" the
        // ':' is left to be scanned (and refused) on its own.
        type = T_SET_PATH;
        st->end++;
      }
      st->begin = st->end;
      set_series(&v, type, path, 0);
    } else {
      if (!build_value(st, kind, closing, &v) || v.type == T_END)
        raise_scan_error(st, ERR_INVALID, kind, token, (size_t)(st->end - token));
      st->begin = st->end;
    }
    if (newline) { v.lflags |= LF_NEWLINE; newline = false; }
    workspace.push_back(v);
    // In a path, each element must be followed by '/' to continue. After a '/', only a
    // non-delimiter or '(' may come, so "a/ b" and "a/]" are refused while "a/(b)" reads.
    if (closing == '/') {
      if (*st->end != '/') { end_flags = v.lflags; break; }
      st->end++;
      st->begin = st->end;
      uint8_t c = *st->end;
      if (c != '(' && char_group(c) == CG_DELIM) {
        raise_scan_error(st, ERR_INVALID, TK_PATH, level_start, (size_t)(st->end - level_start));
      }
      continue;
    }
    // With SCAN_ONE, the top level stops after its first value.
    if (option == SCAN_ONE) break;
  }
  size_t n = workspace.size() - base;
  ASSERT(gc_blocker > 0, "the collector stays blocked while a scan holds unrooted blocks");
  // At the top level, the tail keeps a trailing line break, or else copies the last value's
  // newline flag.
  if (closing == 0) end_flags = newline ? LF_NEWLINE : (n ? workspace.back().lflags : 0);
  SerH blk = make_block(n ? &workspace[base] : nullptr, (uint32_t)n);
  // The tail cell's newline flag records a line break before the level's end.
  BLK_TAIL(blk)->lflags = end_flags & LF_NEWLINE;
  // This level's values leave the shared vector. The levels outside it keep theirs below base.
  workspace.resize(base);
  st->option = option;
  st->depth--;
  return blk;
}

// Keeps the collector blocked for the whole scan, nested scans included. Only the outermost scan
// clears the workspace and reserves room for it: an 80000-byte script reserves 10000 cells.
SerH scan_to_block(ScanState* st, int closing) {
  GcBlock no_gc;
  if (scans_running == 0) {
    workspace.clear();
    // About one value per eight bytes of text: reserving up front spares the
    // copies of repeated growth on large scripts.
    size_t guess = (size_t)(st->limit - st->begin) / 8;
    if (guess > workspace.capacity()) workspace.reserve(guess);
  }
  struct Running {
    Running() { scans_running++; }
    ~Running() { scans_running--; }
  } running;
  SerH blk = scan_block(st, closing);
  // The finished block goes into a root cell while the collector is still blocked, so it stays
  // reachable once the scan ends.
  set_series(result_cell(), T_BLOCK, blk, 0);
  // A huge script should not keep its workspace for the rest of the run.
  if (scans_running == 1 && workspace.capacity() > 65536) std::vector<Cell>().swap(workspace);
  return blk;
}

SerH scan_source(const uint8_t* text, size_t len, uint32_t* line_out) {
  // The scanner reads up to a NUL; a private copy guarantees one at the end
  // and keeps the text still while values are made.
  std::string copy((const char*)text, len);
  ScanState st;
  init_scan_state(&st, (const uint8_t*)copy.c_str(), len);
  SerH blk = scan_to_block(&st, 0);
  // The line the scan ended on, counted from 1.
  if (line_out) *line_out = st.line;
  return blk;
}

// Answers the first value of the text, with failures answered as false instead of raised.
// *consumed counts the bytes up to the end of that value, including any whitespace or line breaks
// before it.
bool scan_one_value(const uint8_t* text, size_t len, Cell* out, size_t* consumed) {
  std::string copy((const char*)text, len);
  ScanState st;
  init_scan_state(&st, (const uint8_t*)copy.c_str(), len);
  st.option = SCAN_ONE;
  // Restored on every way out: an error other than ScanFail (no-memory from
  // a construction, say) must not leave later scans quiet.
  struct QuietScope {
    bool was = quiet_scan;
    QuietScope() { quiet_scan = true; }
    ~QuietScope() { quiet_scan = was; }
  } quiet;
  SerH blk;
  try {
    blk = scan_to_block(&st, 0);
  } catch (ScanFail&) {
    return false;
  }
  // A text with no value at all, such as empty text or only a comment, answers false.
  if (SER_TAIL(blk) == 0) return false;
  *out = *BLK_HEAD(blk);
  // The newline flag only marks a position within a block, so it is cleared from the single value
  // returned.
  out->lflags &= (uint8_t)~LF_NEWLINE;
  if (consumed) *consumed = (size_t)(st.begin - (const uint8_t*)copy.c_str());
  return true;
}

// ---- load/markup ------------------------------------------------------------

static bool starts_tag(const uint8_t* p, const uint8_t* e) {
  // Only '<' followed by a letter, '/', '?' or '!' can open a tag, so "a < b" stays text.
  if (p + 1 >= e) return false;
  uint8_t c = p[1];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/' || c == '?' || c == '!';
}

// Splits the text into alternating string and tag cells in order. Strings hold the runs between
// tags, and tags hold what lies between '<' and '>'. The collector is blocked until the block
// holding all the cells exists.
Cell* split_markup(const uint8_t* text, size_t len) {
  GcBlock no_gc;
  const uint8_t *p = text, *e = text + len, *run = text;
  std::vector<Cell> out;
  auto push = [&](int type, const uint8_t* a, const uint8_t* b) {
    Cell v;
    set_text_value(&v, type, a, (size_t)(b - a));
    out.push_back(v);
  };
  while (p < e) {
    if (*p != '<' || !starts_tag(p, e)) { p++; continue; }
    if (p > run) push(T_STRING, run, p);
    const uint8_t* close = nullptr;
    // A comment runs to its first "-->" and becomes one tag: "<!-- x -->" gives the tag "!-- x
    // --".
    if (e - p > 7 && memcmp(p, "<!--", 4) == 0) {
      for (const uint8_t* q = p + 4; q + 2 < e; q++)
        if (q[0] == '-' && q[1] == '-' && q[2] == '>') { close = q + 2; break; }
    } else {
      uint8_t quote = 0;
      // Inside a tag, a '>' within single or double quotes does not close it.
      for (const uint8_t* q = p + 1; q < e; q++) {
        if (quote) { if (*q == quote) quote = 0; }
        else if (*q == '"' || *q == '\'') quote = *q;
        else if (*q == '>') { close = q; break; }
      }
    }
    if (!close) {
      run = p + 1;
      p = e;
      break;
    }
    push(T_TAG, p + 1, close);
    p = close + 1;
    run = p;
  }
  if (run < e) push(T_STRING, run, e);
  // The block is left in the result cell and returned through it.
  SerH blk = make_block(out.empty() ? nullptr : out.data(), (uint32_t)out.size());
  set_series(RESULT_CELL, T_BLOCK, blk, 0);
  return RESULT_CELL;
}
