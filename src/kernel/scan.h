// The scanner: text into values, and its internals shared by the loader,
// mold and the text conversions.
//
// The character-class table gives every byte a group (top three bits) and a
// number within the group (low five bits); the classifier, parse and the
// decoders all read it.  Groups: delimiters, specials, word characters
// (hexadecimal letters carry their digit value), digits.
#pragma once
#include "symbols.h"

// Scans text into a new block series; raises syntax errors (200/201) by line.
SerH scan_source(const uint8_t* text, size_t len, uint32_t* line_out = nullptr);
// One value from text (for `load/next`-style use and to-conversions).
bool scan_one_value(const uint8_t* text, size_t len, Cell* out, size_t* consumed);
bool make_construct_value(Cell* result, SerH blk);

extern const uint8_t char_class_table[256];
enum : uint8_t { CG_DELIM = 0, CG_SPECIAL = 1, CG_WORD = 2, CG_DIGIT = 3 };
inline int char_group(uint8_t c) { return char_class_table[c] >> 5; }
inline int char_number(uint8_t c) { return char_class_table[c] & 31; }
inline bool is_delimiter(uint8_t c) { return char_group(c) == CG_DELIM; }
inline bool is_scan_space(uint8_t c) { return char_class_table[c] == 0; }
inline bool is_digit_char(uint8_t c) { return c >= '0' && c <= '9'; }
inline int hex_digit_value(uint8_t c) {
  int g = char_group(c), n = char_number(c);
  if (g == CG_DIGIT) return n;
  if (g == CG_WORD && n >= 10) return n;
  return -1;
}

// Token kinds; the classifier answers the negated kind for a malformed token.
enum TokenKind {
  TK_END = 0, TK_LINE, TK_END_BLOCK, TK_END_PAREN, TK_WORD, TK_SET, TK_GET, TK_LIT,
  TK_NONE, TK_LOGIC, TK_INTEGER, TK_DECIMAL, TK_MONEY, TK_TIME, TK_DATE, TK_CHAR,
  TK_BLOCK, TK_PAREN, TK_STRING, TK_BINARY, TK_PAIR, TK_TUPLE, TK_FILE, TK_EMAIL,
  TK_URL, TK_ISSUE, TK_TAG, TK_PATH, TK_REFINE, TK_CONSTRUCT, TK_MAX
};
extern const char* const token_kind_names[TK_MAX];

// Comparisons that fold both sides through the kernel's lower-case table.
int compare_text_nocase(const uint8_t* a, const uint8_t* b);
int compare_text_nocase_n(const uint8_t* a, const uint8_t* b, size_t n);
// Position after `prefix` in `text`, or null when text does not begin with it.
const uint8_t* match_prefix_nocase(const uint8_t* text, const char* prefix);

struct ScanState {
  const uint8_t* begin;       // token begin
  const uint8_t* end;         // current: end of the token
  const uint8_t* limit;       // text end; the byte there is a NUL
  int option;                 // SCAN_ONE: stop after the first value
  uint32_t line;
  const uint8_t* line_start;
  // Prescan records (internal).
  uint32_t seen;
  bool letters;
  int depth;
};
enum { SCAN_NORMAL = 0, SCAN_ONE = 1 };
// Deeper nesting than this is refused as a syntax error instead of
// exhausting the machine stack.  The top level counts as one, so text may
// open at most SCAN_MAX_DEPTH - 1 blocks, parens, paths and constructions
// inside one another; mold refuses to write deeper text than that, so what
// it writes always reads back.
enum { SCAN_MAX_DEPTH = 3000 };

// The text must have a NUL at text[len].
void init_scan_state(ScanState* st, const uint8_t* text, size_t len);
// Scans from the state's token begin; closing 0 (top level) or ']'.  The
// result is also held in the scanner's result cell until the next scan.
SerH scan_to_block(ScanState* st, int closing);
// Reads a double-quoted or brace-quoted string from its opening character.
// Without out: answers the position after the closing character.  With out
// (room for the token's length): writes the decoded bytes and sets *out_len.
// Null on failure.
const uint8_t* scan_quoted_string(const uint8_t* p, uint8_t* out, size_t* out_len, ScanState* st);
// The last syntax error the scanner raised: its code, token kind, line and
// the start of the token's text (for diagnostics and tests).
struct ScanErrorRecord {
  int code;
  int kind;
  uint32_t line;
  char text[64];
};
extern ScanErrorRecord last_scan_error;
[[noreturn]] void raise_scan_error(ScanState* st, int code, int kind, const uint8_t* text, size_t len);

// Literal scanners: the whole text must form the literal (dates excepted,
// which ignore what follows a complete date).  False when it does not;
// decimal and money overflow raise 401.
bool scan_integer_literal(const uint8_t* s, size_t len, Cell* out);
bool scan_decimal_literal(const uint8_t* s, size_t len, Cell* out);
bool scan_money_literal(const uint8_t* s, size_t len, Cell* out);
bool scan_time_literal(const uint8_t* s, size_t len, Cell* out);
bool scan_date_literal(const uint8_t* s, size_t len, Cell* out);
bool scan_pair_literal(const uint8_t* s, size_t len, Cell* out);
bool scan_tuple_literal(const uint8_t* s, size_t len, Cell* out);

// load/markup: a block of strings and tags (in the shared result cell).
Cell* split_markup(const uint8_t* text, size_t len);

// Binary literal bodies: decodes from p (after the opening brace) up to the
// stop character (0: to end) in base 2, 16 or 64.  False on invalid input.
bool decode_binary_text(const uint8_t* p, const uint8_t* end, int base, int stop, SerH* out);

// The struct module's construction syntax; false means the construct is
// invalid.  args: the cells after struct!.
bool construct_struct_value(Cell* out, const Cell* args);
// The datatype a word such as integer! names (any case), or -1.
int datatype_of_word(const Cell* w);
