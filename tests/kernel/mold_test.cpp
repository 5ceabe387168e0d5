// Mold and form: texts of values the scanner does not make directly,
// construction syntax, form, the guards, the binary layouts, and the
// round-trip property load(mold(v)) = v over generated values.
#include <random>
#include <string>
#include <vector>

#include "text_support.h"
#include "kernel/binenc.h"
#include "types/date.h"
#include "types/number.h"

namespace {

// Fixture for the mold tests; all setup and teardown come from TextTest, which the scanner tests
// share.
class Mold : public TextTest {};

// Builds a decimal cell straight from a C double, so tests can reach values such as NaN, infinity
// and -0.0 that no scanned literal gives.
Cell decimal(double d) {
  Cell c;
  set_decimal(&c, d);
  return c;
}

// Makes a string-family cell of any datatype from raw bytes. The type is overwritten after init,
// so one helper serves string, binary, file, url and email. The index goes into w2 and counts from
// zero: index 1 on "abc" molds as "bc", and MOLD_ALL writes it as position 2. The cell goes
// through save_value before it is returned.
Cell string_value(int type, const std::string& s, uint32_t index = 0) {
  Cell c;
  init_string_value(&c, s.data(), (uint32_t)s.size());
  c.type = (uint8_t)type;
  c.w2 = index;
  save_value(&c);
  return c;
}

// Overwrites the integer at system/options/binary-base in place. The setting is global, so each
// later binary mold in the process uses it until it is set again.
void set_binary_base(int base) {
  Cell* sys = get_global_value(canonical_of(intern_word("system")));
  Cell w;
  init_word(&w, intern_word("options"));
  Cell* opts = find_word_value(VAL_CTX(sys), &w);
  init_word(&w, intern_word("binary-base"));
  set_integer(find_word_value(VAL_CTX(opts), &w), base);
}

TEST_F(Mold, Decimals) {
  // -0.0 and NaN both mold as "0.0". 1/3 shows fifteen significant digits. 123456789012345.0 has
  // fifteen digits and stays plain, while 1e15 has sixteen and switches to exponent form.
  struct { double d; const char* text; } cases[] = {
      {2, "2.0"}, {0.5, "0.5"}, {1e20, "1E+20"}, {1e-5, "1E-5"}, {1e100, "1E+100"},
      {-0.0, "0.0"}, {1.0 / 3, "0.333333333333333"}, {123456789012345.0, "123456789012345.0"},
      {1e15, "1E+15"}, {-2.5e-7, "-2.5E-7"}, {0.0001, "0.0001"}, {std::nan(""), "0.0"},
  };
  for (auto& c : cases) {
    Cell v = decimal(c.d);
    EXPECT_EQ(mold_text(&v), c.text) << c.d;
  }
  // Infinity has no text the scanner could read back, so mold raises overflow rather than writing
  // anything.
  Cell inf = decimal(INFINITY);
  EXPECT_EQ(raised_code([&] { mold_text(&inf); }), ERR_OVERFLOW);
}

TEST_F(Mold, MoneyLimits) {
  Cell m;
  // Money is made within the range mold can write; a cell built around the
  // checks still raises rather than writing an exponent.
  EXPECT_EQ(raised_code([&] { set_money(&m, 1e15, 0); }), ERR_OVERFLOW);
  // 1e15 is the first whole amount past the largest one molded below (999999999999999), and
  // set_money refuses it with either sign.
  EXPECT_EQ(raised_code([&] { set_money(&m, -1e15, 0); }), ERR_OVERFLOW);
  // set_cell plus put_double writes the payload without set_money's range check, so mold itself
  // must refuse out-of-range, infinite and NaN amounts.
  for (double d : {1e15, (double)INFINITY, std::nan("")}) {
    set_cell(&m, T_MONEY);
    put_double(&m, d);
    EXPECT_EQ(raised_code([&] { mold_text(&m); }), ERR_OVERFLOW) << d;
  }
  // 999999999999999.875 rounds to .88 at two places and still prints without an exponent.
  set_money(&m, 999999999999999.875, 0);
  EXPECT_EQ(mold_text(&m), "$999999999999999.88");
  set_money(&m, 999999999999999.0, 0);
  EXPECT_EQ(mold_text(&m), "$999999999999999.00");
  // -0.001 rounds to zero cents but keeps its sign. -0.005001 rounds away from zero to one cent.
  set_money(&m, -0.001, 0);
  EXPECT_EQ(mold_text(&m), "-$0.00");   // the sign stays
  set_money(&m, -0.000160600008, 0);
  EXPECT_EQ(mold_text(&m), "-$0.00");
  set_money(&m, -0.005001, 0);
  EXPECT_EQ(mold_text(&m), "-$0.01");
}

TEST_F(Mold, ScalarsWithoutLiterals) {
  Cell t;
  set_cell(&t, T_TUPLE);
  set_tuple_len(&t, 2);
  tuple_bytes(&t)[0] = 1;
  tuple_bytes(&t)[1] = 2;
  // A two-byte tuple is padded to three parts on output, matching the scanner, where "1.2." gives
  // a three-part tuple.
  EXPECT_EQ(mold_text(&t), "1.2.0");
  Cell tm;
  // INT32_MIN seconds is 2147483648 s, which is 596523 h plus 848 s, that is 14 min 8 s, so the
  // text is -596523:14:08.
  set_time(&tm, INT32_MIN, 0);
  EXPECT_EQ(mold_text(&tm), "-596523:14:08");
  // Zero seconds with -5 ns keeps the minus before "0" and prints all nine fractional digits.
  set_time(&tm, 0, -5);
  EXPECT_EQ(mold_text(&tm), "-0:00:00.000000005");
  Cell d;
  // The expected text shows year 5, month 3, day 7. The zone counts half hours (the scanner stores
  // -1:30 as -3), so -1 prints as -0:30. The year is padded to four digits, and NO_TIME leaves out
  // the "/time" part.
  set_date(&d, pack_date(5, 3, 7, -1), NO_TIME);
  EXPECT_EQ(mold_text(&d), "7-Mar-0005-0:30");
  Cell e;
  set_cell(&e, T_EVENT);
  // An event cell molds to empty text.
  EXPECT_EQ(mold_text(&e), "");
}

TEST_F(Mold, ConstructionSyntaxAndForm) {
  // Each value is checked in three modes: plain mold, MOLD_ALL (construction syntax where a value
  // has no literal), and MOLD_FORM. Unset differs in all three. The datatype form drops the "!".
  // Bitset has no literal, so even plain mold writes "make bitset!".
  struct { Cell v; const char* mold; const char* all; const char* form; } cases[] = {
      {*NONE_CELL, "none", "#[none]", "none"},
      {*TRUE_CELL, "true", "#[true]", "true"},
      {*FALSE_CELL, "false", "#[false]", "false"},
      {*UNSET_CELL, "unset", "#[unset!]", "?unset?"},
      {first_value("#[datatype! block!]"), "block!", "#[datatype! block!]", "block"},
      {first_value("#\"a\""), "#\"a\"", "#\"a\"", "a"},
      {first_value("\"a b\""), "\"a b\"", "\"a b\"", "a b"},
      {first_value("#iss"), "#iss", "#iss", "iss"},
      {first_value("%a%20b"), "%a%20b", "%a%20b", "a b"},
      {first_value("<t>"), "<t>", "<t>", "<t>"},
      {first_value("a:"), "a:", "a:", "a"},
      {first_value("'a"), "'a", "'a", "a"},
      {first_value("/a"), "/a", "/a", "a"},
      {first_value("[a \"b\" [c]]"), "[a \"b\" [c]]", "[a \"b\" [c]]", "a b c"},
      {first_value("a/b:"), "a/b:", "a/b:", "a/b:"},
      {first_value("#[bitset! #{0F}]"), "make bitset! #{0F}", "#[bitset! #{0F}]", "make bitset! #{0F}"},
      {first_value("1:30"), "1:30", "1:30", "1:30"},
      {first_value("$1.5"), "$1.50", "$1.50", "$1.50"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.mold);
    save_value(&c.v);
    EXPECT_EQ(mold_text(&c.v), c.mold);
    EXPECT_EQ(mold_text(&c.v, MOLD_ALL), c.all);
    EXPECT_EQ(mold_text(&c.v, MOLD_FORM), c.form);
  }
  // With index 1, plain mold skips "a". MOLD_ALL writes the whole series and then the one-based
  // position 2.
  Cell s = string_value(T_STRING, "abc", 1);
  EXPECT_EQ(mold_text(&s), "\"bc\"");
  EXPECT_EQ(mold_text(&s, MOLD_ALL), "#[string! \"abc\" 2]");
  Cell bin = string_value(T_BINARY, "ab", 1);
  EXPECT_EQ(mold_text(&bin, MOLD_ALL), "#[binary! #{6162} 2]");
  Cell blk = first_value("[a b c]");
  // w2 = 2 on a three-element block leaves only "c" for plain mold. Construction syntax gives
  // position 3.
  blk.w2 = 2;
  EXPECT_EQ(mold_text(&blk), "[c]");
  EXPECT_EQ(mold_text(&blk, MOLD_ALL), "#[block! [a b c] 3]");
  Cell nl = first_value("[\"x^/\" b]");
  // The string forms as its raw text ending in a newline, and "b" follows with no space added.
  EXPECT_EQ(mold_text(&nl, MOLD_FORM), "x\nb");
  Cell obj = first_value("#[object! [a: 1 b: \"x\"]]");
  // FORM writes one "word: value" line per field, each ending in a newline. String values keep
  // their quotes.
  EXPECT_EQ(mold_text(&obj, MOLD_FORM), "a: 1\nb: \"x\"\n");
  Cell ops = first_value("#[object! [a: > b: + c: //]]");
  // Objects mold as "make object!" with four-space indentation. In this expectation "+" is
  // lit-quoted, while ">" and "//" are not.
  EXPECT_EQ(mold_text(&ops), "make object! [\n    a: >\n    b: '+\n    c: //\n]");
}

TEST_F(Mold, StringsAndBraces) {
  struct { const char* text; const char* mold; } cases[] = {
      {"}", "{^}}"},
      {"a\"}", "{a\"^}}"},
      {"a\"{b}", "{a\"{b}}"},
      {"a\"{{b}", "{a\"^{^{b^}}"},
      // A '{' without a later partner is escaped, so the text reads back whole.
      {"a\"}{", "{a\"^}^{}"},
      {"a\"}{}", "{a\"^}{}}"},
      {"a\"^b", "{a\"^^b}"},
      {"\t\"\x01\x7f", "{^-\"^A^~}"},
  };
  // Each molded text is scanned again and must give back the original bytes, so every brace and
  // caret escape is checked in both directions.
  for (auto& c : cases) {
    Cell s = string_value(T_STRING, c.text);
    std::string m = mold_text(&s);
    EXPECT_EQ(m, c.mold) << c.text;
    Cell back = first_value(m);
    EXPECT_EQ(series_text(&back), c.text) << m;
  }
  Cell past = string_value(T_STRING, "ab", 5);
  // Index 5 on a two-byte string raises ERR_PAST_END instead of molding empty text.
  EXPECT_EQ(raised_code([&] { mold_text(&past); }), ERR_PAST_END);
}

TEST_F(Mold, FilesUrlsEmailsEscapePercentAndDelimiters) {
  struct { int type; const char* text; const char* mold; } cases[] = {
      {T_FILE, "a b", "%a%20b"},
      {T_FILE, "", "%\"\""},
      {T_FILE, "100%", "%100%25"},
      {T_FILE, "a:b;c@d\\e", "%a%3Ab%3Bc%40d%5Ce"},
      {T_FILE, "[x](y)\"", "%%5Bx%5D%28y%29%22"},
      {T_URL, "http://a/b c%", "http://a/b%20c%25"},
      {T_EMAIL, "a b@c%d", "a%20b@c%25d"},
      {T_EMAIL, "a/b:c@d@e", "a%2Fb%3Ac@d%40e"},
      {T_EMAIL, "@a@b", "%40a@b"},
  };
  // Every encoded text must scan back to the same datatype and the same decoded bytes.
  for (auto& c : cases) {
    Cell v = string_value(c.type, c.text);
    std::string m = mold_text(&v);
    EXPECT_EQ(m, c.mold) << c.text;
    Cell back = first_value(m);
    EXPECT_EQ(back.type, c.type) << m;
    EXPECT_EQ(series_text(&back), c.text) << m;
  }
  // A NUL cannot be percent-encoded (the scanner rejects %00), so a file holding one uses the
  // quoted form with ^@.
  Cell nul = string_value(T_FILE, std::string("a\0b", 3));
  std::string m = mold_text(&nul);
  EXPECT_EQ(m, "%\"a^@b\"");
  Cell back = first_value(m);
  EXPECT_EQ(series_text(&back), std::string("a\0b", 3));
}

TEST_F(Mold, BinaryLineLayoutAndBases) {
  std::string b32(32, '\xab'), b9(9, '\x01'), b54(54, 'x');
  std::string hex, bits;
  for (int i = 0; i < 32; i++) hex += "AB";
  Cell v = string_value(T_BINARY, b32);
  // One hex line holds 64 digits, 32 bytes. Here the full line is set off by newlines after "#{"
  // and before "}".
  EXPECT_EQ(mold_text(&v), "#{\n" + hex + "\n}");
  set_binary_base(2);
  for (int i = 0; i < 8; i++) bits += "00000001";
  v = string_value(T_BINARY, b9);
  // Nine bytes in base 2: one full line of 64 bits, then the ninth byte's 8 bits on a second line
  // that runs straight into "}".
  EXPECT_EQ(mold_text(&v), "2#{\n" + bits + "\n00000001}");
  v = string_value(T_BINARY, "ab");
  // "ab" is 16 bits and fits on one short line with no newlines.
  EXPECT_EQ(mold_text(&v), "2#{0110000101100010}");
  v = string_value(T_BINARY, std::string(8, '\xff'));
  // Eight bytes fill exactly one 64-bit line. Here only a newline before "}" is expected.
  EXPECT_EQ(mold_text(&v), "2#{" + std::string(64, '1') + "\n}");
  v = string_value(T_BINARY, std::string(10, '\0'));
  EXPECT_EQ(mold_text(&v), "2#{\n" + std::string(64, '0') + "\n" + std::string(16, '0') + "\n}");
  set_binary_base(64);
  v = string_value(T_BINARY, "abc");
  // Three bytes become four base-64 characters with no padding.
  EXPECT_EQ(mold_text(&v), "64#{YWJj}");
  v = string_value(T_BINARY, b54);
  std::string m = mold_text(&v);
  EXPECT_EQ(m.substr(0, 5), "64#{\n");
  EXPECT_EQ(m.substr(m.size() - 2), "\n}");
  // 54 bytes give 72 base-64 characters, more than one 64-character line, so the first line break
  // after "64#{\n" is at 5 + 64 = 69.
  EXPECT_EQ(m.find('\n', 5), 5u + 64);
  // The base is set back to 16 before loading. The "64#" prefix in m names its own base, so the
  // load does not depend on the setting.
  set_binary_base(16);
  Cell back = first_value(m);
  EXPECT_EQ(series_text(&back), b54);
}

TEST_F(Mold, EncodeDecodeBinary) {
  struct { int base; const char* text; } cases[] = {{16, "616263"}, {64, "YWJj"}, {2, "011000010110001001100011"}};
  for (auto& c : cases) {
    SerH s = encode_binary((const uint8_t*)"abc", 3, c.base);
    EXPECT_EQ(std::string((const char*)STR_HEAD(s), SER_TAIL(s)), c.text);
    SerH d;
    ASSERT_TRUE(decode_binary((const uint8_t*)c.text, strlen(c.text), c.base, &d));
    EXPECT_EQ(std::string((const char*)STR_HEAD(d), SER_TAIL(d)), "abc");
  }
  SerH d;
  // Whitespace between digits is skipped, so seven input bytes decode to three.
  EXPECT_TRUE(decode_binary((const uint8_t*)"6162 63", 7, 16, &d));
  EXPECT_EQ(SER_TAIL(d), 3u);
  // An odd number of hex digits fails, and base 8 is refused outright.
  EXPECT_FALSE(decode_binary((const uint8_t*)"616", 3, 16, &d));
  EXPECT_FALSE(decode_binary((const uint8_t*)"YWJj", 4, 8, &d));
  // Lengths 0 to 69 cover the empty input, partial final lines and every base-64 remainder (n mod
  // 3). The byte pattern i*37+n gives each length different content.
  for (size_t n = 0; n < 70; n++) {
    std::string bytes;
    for (size_t i = 0; i < n; i++) bytes += (char)(i * 37 + n);
    for (int base : {2, 16, 64}) {
      std::string text;
      encode_binary_text(text, (const uint8_t*)bytes.data(), n, base, true);
      ASSERT_TRUE(decode_binary((const uint8_t*)text.data(), text.size(), base, &d)) << n << " " << base;
      EXPECT_EQ(std::string((const char*)STR_HEAD(d), SER_TAIL(d)), bytes);
    }
  }
}

TEST_F(Mold, NativesEnbaseDebase) {
  Cell args[3];
  args[0] = string_value(T_STRING, "abc");
  set_logic(&args[1], true);
  set_integer(&args[2], 16);
  // With args[1] true, args[2] chooses the base, here 16.
  Cell* r = N_enbase(args, nullptr);
  EXPECT_EQ(series_text(r), "616263");
  // With none in args[1], the result is base 64 even though args[2] still holds 16.
  set_none(&args[1]);
  r = N_enbase(args, nullptr);
  EXPECT_EQ(series_text(r), "YWJj");
  set_logic(&args[1], true);
  set_integer(&args[2], 8);
  // An unsupported base answers NONE_CELL instead of raising.
  EXPECT_EQ(N_enbase(args, nullptr), NONE_CELL);
  args[0] = string_value(T_STRING, "YWJj");
  set_none(&args[1]);
  r = N_debase(args, nullptr);
  // debase returns a binary! even though its input was a string!.
  ASSERT_EQ(r->type, T_BINARY);
  EXPECT_EQ(series_text(r), "abc");
  args[0] = string_value(T_STRING, "616");
  set_logic(&args[1], true);
  set_integer(&args[2], 16);
  // Three hex digits cannot decode, and the native answers NONE_CELL.
  EXPECT_EQ(N_debase(args, nullptr), NONE_CELL);
}

TEST_F(Mold, SelfContainingBlocksAndObjects) {
  Cell blk = first_value("[]");
  save_value(&blk);
  *append_value(VAL_SERIES(&blk)) = blk;
  // The block holds itself. The inner reference is cut to "[...]" rather than recursing.
  EXPECT_EQ(mold_text(&blk), "[[...]]");
  Cell path = first_value("a/b");
  save_value(&path);
  *append_value(VAL_SERIES(&path)) = path;
  // The self-reference in a path is written as "..." after the extra separator.
  EXPECT_EQ(mold_text(&path), "a/b//...");
  Cell obj = first_value("#[object! [a: 1 me: none]]");
  save_value(&obj);
  *CTX_VALUE(VAL_CTX(&obj), 2) = obj;
  // Field 2 (me) is set to the object itself, which prints as "make object! [...]".
  EXPECT_EQ(mold_text(&obj), "make object! [\n    a: 1\n    me: make object! [...]\n]");
}

TEST_F(Mold, NestingLevelRecoversAfterAnError) {
  Cell blk = first_value("[a\n[b\n[c]]]");
  save_value(&blk);
  // The block at index 1 inside the block at index 1 of blk, that is the innermost [c], three
  // levels down.
  SerH inner = VAL_SERIES(BLK_AT(VAL_SERIES(BLK_AT(VAL_SERIES(&blk), 1)), 1));
  // Index 9 past the end of "x", so molding raises once the walk reaches this deepest element.
  Cell bad = string_value(T_STRING, "x", 9);
  *append_value(inner) = bad;
  EXPECT_EQ(raised_code([&] { mold_text(&blk); }), ERR_PAST_END);
  // Depth must be back at 0 after the raise. Otherwise the next mold would start indented.
  EXPECT_EQ(mold_depth, 0);
  Cell fresh = first_value("[a\nb]");
  EXPECT_EQ(mold_text(&fresh), "[a\n    b\n]");
  // A leftover depth of 3 is forced here. reset_mold_state must bring indentation back to column
  // zero.
  mold_depth = 3;
  reset_mold_state();
  EXPECT_EQ(mold_text(&fresh), "[a\n    b\n]");
}

TEST_F(Mold, DeepNestingIsRefusedNotCrashed) {
  Cell top = first_value("[]");
  save_value(&top);
  Cell cur = top;
  // Each new empty block is appended to the current one and then becomes current, building one
  // chain 100000 deep under top.
  for (int i = 0; i < 100000; i++) {
    Cell next = first_value("[]");
    *append_value(VAL_SERIES(&cur)) = next;
    cur = next;
  }
  // Mold refuses the chain with ERR_STACK_OVERFLOW and still leaves the depth counter at zero.
  EXPECT_EQ(raised_code([&] { mold_text(&top); }), ERR_STACK_OVERFLOW);
  EXPECT_EQ(mold_depth, 0);
  // Whatever the scanner accepts, mold can write.
  std::string deep(SCAN_MAX_DEPTH - 1, '[');
  deep += std::string(SCAN_MAX_DEPTH - 1, ']');
  // Nesting one level below the scanner's limit must remold unchanged, so mold's own limit is not
  // lower.
  EXPECT_EQ(remold(deep), deep);
}

TEST_F(Mold, OnlyAndFlat) {
  Cell b = first_value("[a [b\nc] (d)]");
  // MOLD_ONLY drops the outer brackets but keeps indentation inside inner blocks.
  EXPECT_EQ(mold_text(&b, MOLD_ONLY), "a [b\n    c\n] (d)");
  // MOLD_FLAT keeps the newline markers but writes no indentation.
  EXPECT_EQ(mold_text(&b, MOLD_ONLY | MOLD_FLAT), "a [b\nc\n] (d)");
  Cell s = first_value("\"x\"");
  // MOLD_ONLY has no effect on a value that is not a block.
  EXPECT_EQ(mold_text(&s, MOLD_ONLY), "\"x\"");
}

TEST_F(Mold, LimitedText) {
  Cell b = first_value("[aaaa \"bb\"]");
  Cell s;
  // A limit of 5 cuts the text after "[aaaa" and appends "...".
  set_series(&s, T_STRING, mold_limited(&b, 5, false), 0);
  EXPECT_EQ(series_text(&s), "[aaaa...");
  // With the third argument true the result is form text, and a limit of 0 gives the whole text
  // here.
  set_series(&s, T_STRING, mold_limited(&b, 0, true), 0);
  EXPECT_EQ(series_text(&s), "aaaa bb");
  // A limit equal to the form length (7) adds no ellipsis.
  set_series(&s, T_STRING, mold_limited(&b, 7, true), 0);
  EXPECT_EQ(series_text(&s), "aaaa bb");
}

// ---- round trip -------------------------------------------------------------

// Deep equality as the scanner makes values: same datatype, same payload,
// same series contents from the index.
bool same_value(const Cell* a, const Cell* b) {
  if (a->type != b->type) return false;
  // Strings and bitsets compare raw bytes from their index on, so a value at index 1 equals a
  // fresh value holding only its tail.
  if (is_any_string(a->type) || a->type == T_BITSET) {
    uint32_t na = count_remaining_units(a), nb = count_remaining_units(b);
    return na == nb && memcmp(VAL_BIN(a), VAL_BIN(b), na) == 0;
  }
  // Blocks compare element by element, recursing into nested series.
  if (is_any_block(a->type)) {
    uint32_t na = count_remaining_units(a), nb = count_remaining_units(b);
    if (na != nb) return false;
    for (uint32_t i = 0; i < na; i++)
      if (!same_value(VAL_BLK(a) + i, VAL_BLK(b) + i)) return false;
    return true;
  }
  // Words compare by spelling with strcmp, so binding is ignored but case matters.
  if (is_word_kind(a->type)) return strcmp(symbol_name(VAL_SYM(a)), symbol_name(VAL_SYM(b))) == 0;
  // Decimals compare as doubles. Money also compares w3.
  if (a->type == T_DECIMAL || a->type == T_MONEY) {
    if (get_double(a) != get_double(b)) return false;
    return a->type == T_DECIMAL || a->w3 == b->w3;
  }
  // Every other type compares its three raw payload words.
  return a->w1 == b->w1 && a->w2 == b->w2 && a->w3 == b->w3;
}

// Deterministic random source text for the round-trip tests. The same seed always yields the same
// sequence of literals.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng(seed) {}
  // Reduces the 32-bit output modulo n to give a value in [0, n).
  int pick(int n) { return (int)(rng() % (uint32_t)n); }

  // Length is 0..max and each byte is in [lo, 255], so lo = 1 keeps NUL out.
  std::string bytes(int max, int lo = 0) {
    std::string s;
    int n = pick(max + 1);
    for (int i = 0; i < n; i++) s += (char)(lo + pick(256 - lo));
    return s;
  }
  // One character from the first set, then up to seven from the second.
  std::string name() {
    static const char first[] = "abcdefghijklmnopqrstuvwxyzABCXYZ?!*&=_~|";
    static const char rest[] = "abcxyz0123456789-+.'?!*=";
    std::string s(1, first[pick(sizeof first - 1)]);
    for (int i = pick(8); i > 0; i--) s += rest[pick(sizeof rest - 1)];
    return s;
  }
  std::string digits(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += (char)('0' + pick(10));
    return s;
  }

  // The source text of a random literal the scanner accepts.
  std::string literal(int depth) {
    // At depth 0 only scalar cases 0..18 are drawn, which stops the recursion. Depth above 0 adds
    // block, paren and path (19..21).
    switch (pick(depth > 0 ? 22 : 19)) {
      case 0: return std::to_string((int32_t)rng());
      // Exponents run from -30 to 29, well inside double range.
      case 1: return digits(1 + pick(8)) + "." + digits(1 + pick(6)) + (pick(2) ? "e" + std::to_string(pick(60) - 30) : "");
      case 2: return (pick(2) ? "-" : "") + std::string(pick(2) ? "USD" : "") + "$" + digits(1 + pick(9)) + "." + digits(2);
      case 3: return std::to_string(pick(200)) + ":" + digits(2) + (pick(2) ? ":" + digits(2) : "") + (pick(2) ? "." + digits(1 + pick(9)) : "");
      case 4: {
        // Days up to 28 are valid in every month, and years stay below 16000.
        std::string d = std::to_string(1 + pick(28)) + "-" + std::to_string(1 + pick(12)) + "-" + std::to_string(pick(16000));
        if (pick(2)) d += "/" + std::to_string(pick(24)) + ":" + digits(2) + (pick(2) ? ":" + digits(2) : "");
        // Zone hours 0..14 with :00 or :30 stay in half-hour units and under the 32:00 limit.
        if (pick(2)) d += std::string(pick(2) ? "+" : "-") + std::to_string(pick(15)) + (pick(2) ? ":30" : ":00");
        return d;
      }
      case 5: {
        std::string t = std::to_string(pick(256));
        // Three to ten numbers in all, within the ten-part tuple limit, each 0..255.
        for (int i = 2 + pick(8); i > 0; i--) t += "." + std::to_string(pick(256));
        return t;
      }
      case 6: return std::to_string((int32_t)rng()) + "x" + std::to_string((int32_t)rng());
      // The digits are read as hex by the scanner ("^(41)" is "A"), so 0..99 yields single-byte
      // codes up to 0x99.
      case 7: return "#\"^(" + std::to_string(pick(100)) + ")\"";
      // String and binary sources come from mold itself, so these cases also depend on mold's
      // escaping.
      case 8: return mold_of(T_STRING, bytes(70));
      case 9: return mold_of(T_BINARY, bytes(70));
      case 10: return mold_of(T_FILE, bytes(20, 1));
      // A word, a colon, then the molded url body with "x" in front.
      case 11: return name() + ":" + mold_of(T_URL, bytes(20, 1)).insert(0, "x");
      case 12: return mold_of(T_EMAIL, bytes(10, 1) + "@" + bytes(10, 1)).insert(0, "");
      case 13: return "#" + name();
      case 14: return "<" + name() + " " + name() + ">";
      case 15: return name();
      case 16: return name() + ":";
      case 17: return pick(2) ? ":" + name() : "'" + name();
      case 18: return "/" + name();
      case 19: return "[" + literal(depth - 1) + (pick(2) ? "\n" : " ") + literal(depth - 1) + "]";
      case 20: return "(" + literal(depth - 1) + ")";
      // Two or three segments with an optional integer; a trailing colon makes it a set-path.
      default: return name() + "/" + name() + (pick(2) ? "/" + std::to_string(pick(9)) : "") + (pick(2) ? ":" : "");
    }
  }

 private:
  std::mt19937 rng;
  std::string mold_of(int type, const std::string& text) {
    Cell v = string_value(type, text);
    return mold_text(&v);
  }
};

TEST_F(Mold, LoadOfMoldEqualsValueForGeneratedValues) {
  Generator gen(12345);
  int checked = 0;
  // 4000 texts times two flag sets is at most 8000 checks. Requiring more than 7000 allows fewer
  // than 500 texts to be skipped.
  for (int i = 0; i < 4000; i++) {
    std::string text = gen.literal(3);
    SCOPED_TRACE(text);
    Cell v;
    if (raises([&] { v = first_value(text); })) {
      // Every generated text is meant to be valid; email and url bodies can
      // legitimately begin with bytes that make another token.
      continue;
    }
    save_value(&v);
    // Both plain mold and construction syntax must load back to an equal value.
    for (uint32_t flags : {0u, (uint32_t)MOLD_ALL}) {
      std::string m = mold_text(&v, flags);
      Cell back;
      ASSERT_FALSE(raises([&] { back = first_value(m); })) << m;
      EXPECT_TRUE(same_value(&v, &back)) << m;
      checked++;
    }
  }
  EXPECT_GT(checked, 7000);
}

TEST_F(Mold, EveryFileMoldsBackEqual) {
  Generator gen(777);
  for (int i = 0; i < 3000; i++) {
    // File bytes here may include NUL, which exercises the quoted ^@ form.
    Cell f = string_value(T_FILE, gen.bytes(30));
    std::string m = mold_text(&f);
    Cell back;
    ASSERT_FALSE(raises([&] { back = first_value(m); })) << m;
    ASSERT_TRUE(same_value(&f, &back)) << m;
  }
}

}  // namespace
