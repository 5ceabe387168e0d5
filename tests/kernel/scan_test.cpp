// Scanner: each literal syntax as a table of (text, datatype, mold), the
// syntax errors with their kinds and lines, and the nesting limit.
#include <string>
#include <vector>

#include "text_support.h"
#include "types/date.h"
#include "types/number.h"

namespace {

// One scanner expectation: source text, the datatype of its first value, and the remold of the
// whole text.
struct Case {
  const char* text;
  int type;
  const char* mold;
};

// SCOPED_TRACE tags each failure with its source text. The type check sees only the first value,
// while the remold covers all values in the text.
void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Cell v = first_value(c.text);
    EXPECT_EQ(v.type, c.type) << "type of " << c.text;
    EXPECT_EQ(remold(c.text), c.mold);
  }
}

class Scan : public TextTest {};

// Operator spellings such as <, <=, <>, >> and // scan as words, not tags or refinements.
TEST_F(Scan, Words) {
  check_cases({
      {"a", T_WORD, "a"},           {"abc-def", T_WORD, "abc-def"}, {"a.b", T_WORD, "a.b"},
      {"a'b", T_WORD, "a'b"},       {"a+b?", T_WORD, "a+b?"},       {"é", T_WORD, "é"},
      {"a:", T_SET_WORD, "a:"},     {":a", T_GET_WORD, ":a"},      {"'a", T_LIT_WORD, "'a"},
      {"/a", T_REFINEMENT, "/a"},   {"/", T_WORD, "/"},             {"//", T_WORD, "//"},
      {"<", T_WORD, "<"},           {"<=", T_WORD, "<="},           {"<>", T_WORD, "<>"},
      {">", T_WORD, ">"},           {">>", T_WORD, ">>"},           {">=", T_WORD, ">="},
      {"<<", T_WORD, "<<"},         {"+", T_WORD, "+"},             {"-", T_WORD, "-"},
      {"**", T_WORD, "**"},         {"=", T_WORD, "="},             {"--", T_WORD, "--"},
      {"-a", T_WORD, "-a"},         {".a", T_WORD, ".a"},           {"!", T_WORD, "!"},
  });
  // Scanned words carry CF_UNBOUND, and the symbol keeps its original case.
  Cell w = first_value("Word");
  EXPECT_TRUE(w.flags & CF_UNBOUND);
  EXPECT_STREQ(symbol_name(VAL_SYM(&w)), "Word");
  // "a<b>" splits into word a and tag <b>. A "<" directly before "]" or "(" stays a word.
  EXPECT_EQ(remold("a<b>"), "a <b>");
  EXPECT_EQ(remold("[a <](<)"), "[a <] (<)");
}

TEST_F(Scan, Paths) {
  check_cases({
      {"a/b", T_PATH, "a/b"},
      {"a/b/c", T_PATH, "a/b/c"},
      {"a/b:", T_SET_PATH, "a/b:"},
      {"'a/b", T_LIT_PATH, "'a/b"},
      {":a/b", T_PATH, ":a/b"},
      {"a/(b c)", T_PATH, "a/(b c)"},
      {"a/1", T_PATH, "a/1"},
      {"a/1:", T_SET_PATH, "a/1:"},
  });
  // In a lit-path the quote belongs to the path, so its head is a plain word.
  Cell p = first_value("'a/b");
  EXPECT_EQ(BLK_HEAD(VAL_SERIES(&p))->type, T_WORD);
  // A get-path keeps a get-word as its head, while the path itself stays T_PATH.
  p = first_value(":a/b");
  EXPECT_EQ(BLK_HEAD(VAL_SERIES(&p))->type, T_GET_WORD);
  p = first_value("a/b: 1");
  // The colon belongs to the whole set-path, so its second element b is a plain word.
  EXPECT_EQ(BLK_AT(VAL_SERIES(&p), 1)->type, T_WORD);
  EXPECT_EQ(remold("a/b: 1"), "a/b: 1");
}

TEST_F(Scan, Integers) {
  // Values in the 32-bit range stay integers whatever their sign, leading zeros or apostrophes.
  // Anything outside becomes a decimal.
  check_cases({
      {"0", T_INTEGER, "0"},
      {"123", T_INTEGER, "123"},
      {"-5", T_INTEGER, "-5"},
      {"+7", T_INTEGER, "7"},
      {"007", T_INTEGER, "7"},
      {"1'000", T_INTEGER, "1000"},
      // Fit is judged by range, not by printing the value back.
      {"+1000000000", T_INTEGER, "1000000000"},
      {"1'000'000'000", T_INTEGER, "1000000000"},
      {"2147483647", T_INTEGER, "2147483647"},
      {"-2147483648", T_INTEGER, "-2147483648"},
      {"+2147483647", T_INTEGER, "2147483647"},
      {"-0002147483648", T_INTEGER, "-2147483648"},
      {"2147483648", T_DECIMAL, "2147483648.0"},
      {"-2147483649", T_DECIMAL, "-2147483649.0"},
      {"12345678901", T_DECIMAL, "12345678901.0"},
      {"99999999999999999999", T_DECIMAL, "1E+20"},
  });
  // "-2147483648" gives INT32_MIN exactly as an integer, not a decimal.
  EXPECT_EQ(VAL_INT(&(const Cell&)first_value("-2147483648")), INT32_MIN);
}

TEST_F(Scan, Decimals) {
  // Comma works as a decimal point, an apostrophe is a digit group, and a value with sixteen
  // significant digits molds in exponent form with fifteen.
  check_cases({
      {"1.5", T_DECIMAL, "1.5"},       {"1,5", T_DECIMAL, "1.5"},      {"1.", T_DECIMAL, "1.0"},
      {".5", T_DECIMAL, "0.5"},        {",5", T_DECIMAL, "0.5"},       {"-.5", T_DECIMAL, "-0.5"},
      {"+1.25", T_DECIMAL, "1.25"},    {"2.0", T_DECIMAL, "2.0"},      {"0.1", T_DECIMAL, "0.1"},
      {"1e3", T_DECIMAL, "1000.0"},    {"1E+20", T_DECIMAL, "1E+20"},  {"1e100", T_DECIMAL, "1E+100"},
      {"1.5e-5", T_DECIMAL, "1.5E-5"}, {"1e-5", T_DECIMAL, "1E-5"},    {"-0.0", T_DECIMAL, "0.0"},
      {"1'000.5", T_DECIMAL, "1000.5"}, {"1.5E2", T_DECIMAL, "150.0"}, {"123456789012345.0", T_DECIMAL, "123456789012345.0"},
      {"1234567890123456.0", T_DECIMAL, "1.23456789012346E+15"},
      {"1e-400", T_DECIMAL, "0.0"},
  });
  // Scanning "0.1" gives the same double as the C++ literal 0.1.
  EXPECT_EQ(get_double(&(const Cell&)first_value("0.1")), 0.1);
  // 1e400 is beyond double range and raises overflow, while 1e-400 above silently becomes 0.0.
  EXPECT_EQ(raised_code([] { scan_text("1e400"); }), ERR_OVERFLOW);
}

TEST_F(Scan, Money) {
  // Amounts round to two places. $2.675 gives $2.67 because the nearest double to 2.675 lies just
  // below it.
  check_cases({
      {"$1", T_MONEY, "$1.00"},
      {"USD$1.50", T_MONEY, "USD$1.50"},
      {"usd$1.5", T_MONEY, "USD$1.50"},
      {"-$0.5", T_MONEY, "-$0.50"},
      {"+$2", T_MONEY, "$2.00"},
      {"$1,5", T_MONEY, "$1.50"},
      {"$1'000", T_MONEY, "$1000.00"},
      {"-EUR$3", T_MONEY, "-EUR$3.00"},
      {"$123456789012345", T_MONEY, "$123456789012345.00"},
      // Two decimals are rounded, also below 0.1.
      {"$0.056", T_MONEY, "$0.06"},
      {"$0.054", T_MONEY, "$0.05"},
      {"$0.005001", T_MONEY, "$0.01"},
      {"$2.675", T_MONEY, "$2.67"},
      {"$99.999", T_MONEY, "$100.00"},
  });
  Cell m = first_value("USD$1.50");
  // The currency code is stored upper-cased (usd becomes USD), and the amount is the plain double
  // 1.5.
  EXPECT_STREQ(money_currency(&m), "USD");
  EXPECT_EQ(get_double(&m), 1.5);
}

TEST_F(Scan, Times) {
  // Two fields with a fraction read as minutes:seconds, so 1:30.5 is 90.5 s. "0:90" normalises to
  // 1:30, and digits past the ninth fractional one are dropped.
  check_cases({
      {"1:30", T_TIME, "1:30"},
      {"1:30:00", T_TIME, "1:30"},
      {"1:30:15", T_TIME, "1:30:15"},
      {"1:30.5", T_TIME, "0:01:30.5"},
      {"0:00:00.000000001", T_TIME, "0:00:00.000000001"},
      {"1:02:03.1234567891", T_TIME, "1:02:03.123456789"},
      {"10:30PM", T_TIME, "22:30"},
      {"10:30pm", T_TIME, "22:30"},
      {"12:00AM", T_TIME, "0:00"},
      {"12:15PM", T_TIME, "12:15"},
      {"-1:30", T_TIME, "-1:30"},
      {"-0:00.5", T_TIME, "-0:00:00.5"},
      {"100:00", T_TIME, "100:00"},
      {"0:90", T_TIME, "1:30"},
      {"596522:00", T_TIME, "596522:00"},
  });
  Cell t = first_value("1:30.5");
  // 1:30.5 is stored as 90 whole seconds plus 500000000 ns.
  EXPECT_EQ(VAL_TIME_SECS(&t), 90);
  EXPECT_EQ(VAL_TIME_NANO(&t), 500000000);
  t = first_value("-1:00.25");
  // A negative time stores both parts negative: -60 s and -250000000 ns.
  EXPECT_EQ(VAL_TIME_SECS(&t), -60);
  EXPECT_EQ(VAL_TIME_NANO(&t), -250000000);
}

TEST_F(Scan, Dates) {
  // Numeric, month-name and ISO orders all mold as day-month-year. A two-digit year becomes 19xx
  // but "0099" stays year 99. A zone after a date without a time only counts in h:mm form.
  check_cases({
      {"1-Jan-2000", T_DATE, "1-Jan-2000"},
      {"1/2/2000", T_DATE, "1-Feb-2000"},
      {"2000-1-1", T_DATE, "1-Jan-2000"},
      {"2000/12/31", T_DATE, "31-Dec-2000"},
      {"1-january-2000", T_DATE, "1-Jan-2000"},
      {"1-SEPT-2000", T_DATE, "1-Sep-2000"},
      {"1-Jan-2000xyz", T_DATE, "1-Jan-2000"},
      {"29-Feb-2000", T_DATE, "29-Feb-2000"},
      {"1-Jan-0099", T_DATE, "1-Jan-0099"},
      {"1-Jan-99", T_DATE, "1-Jan-1999"},
      {"1-Jan-2000/", T_DATE, "1-Jan-2000"},
      {"1-Jan-2000/10:00", T_DATE, "1-Jan-2000/10:00"},
      {"1-Jan-2000/10:00:30.5", T_DATE, "1-Jan-2000/10:00:30.5"},
      {"1/1/2000/10:00", T_DATE, "1-Jan-2000/10:00"},
      {"1-Jan-2000/10:00+1:00", T_DATE, "1-Jan-2000/10:00+1:00"},
      {"1-Jan-2000/10:00-5:30", T_DATE, "1-Jan-2000/10:00-5:30"},
      {"1-Jan-2000/10:00+0100", T_DATE, "1-Jan-2000/10:00+1:00"},
      {"1-Jan-2000/10:00+0130", T_DATE, "1-Jan-2000/10:00+1:30"},
      {"1-Jan-2000/10:00+0145", T_DATE, "1-Jan-2000/10:00+1:00"},
      {"1-Jan-2000/10:00+5", T_DATE, "1-Jan-2000/10:00+5:00"},
      {"1-Jan-2000/10:00+31:30", T_DATE, "1-Jan-2000/10:00+31:30"},
      {"1-Jan-2000/10:00-32:00", T_DATE, "1-Jan-2000/10:00-32:00"},
      {"1-Jan-2000/10:30PM", T_DATE, "1-Jan-2000/22:30"},
      {"1-Jan-2000+100", T_DATE, "1-Jan-2000"},
      {"1-Jan-2000+1:00", T_DATE, "1-Jan-2000+1:00"},
      {"2000-1-1-5:30", T_DATE, "1-Jan-2000-5:30"},
  });
  Cell d = first_value("1-Jan-2000");
  // A date without a time part stores NO_TIME rather than midnight.
  EXPECT_EQ(VAL_DATE_TIME(&d), NO_TIME);
  d = first_value("3-Mar-2001/10:00-1:30");
  EXPECT_EQ(date_year(VAL_DATE(&d)), 2001);
  EXPECT_EQ(date_month(VAL_DATE(&d)), 3);
  EXPECT_EQ(date_day(VAL_DATE(&d)), 3);
  // Zone -1:30 is stored as -3 half hours, and 10:00 as 36000 seconds.
  EXPECT_EQ(date_zone(VAL_DATE(&d)), -3);
  EXPECT_EQ(VAL_DATE_TIME(&d), 36000);
}

// Dot and space separators cannot occur inside one token; text conversions
// (to date! of a string) reach them through the date scanner itself.
TEST_F(Scan, DateSeparatorsOfTextConversions) {
  // Dot and space separators reach scan_date_literal directly. One separator kind must be used
  // throughout a date.
  struct { const char* text; const char* mold; } cases[] = {
      {"1.2.2000", "1-Feb-2000"},
      {"1 Feb 2000", "1-Feb-2000"},
      {"2000.12.31", "31-Dec-2000"},
      {"1 Feb 2000 10:00", "1-Feb-2000/10:00"},
      {"1 Feb 2000 10:00 +2:00", "1-Feb-2000/10:00+2:00"},
      {"1/Feb/2000/10:00", "1-Feb-2000/10:00"},
  };
  for (auto& c : cases) {
    Cell d;
    ASSERT_TRUE(scan_date_literal((const uint8_t*)c.text, strlen(c.text), &d)) << c.text;
    EXPECT_EQ(mold_text(&d), c.mold) << c.text;
  }
  Cell d;
  // Mixed separators, colon separators and a bare year are all rejected.
  for (const char* bad : {"1-Feb.2000", "1.Feb-2000", "1:2:2000", "2000"})
    EXPECT_FALSE(scan_date_literal((const uint8_t*)bad, strlen(bad), &d)) << bad;
}

TEST_F(Scan, TuplesAndPairs) {
  // Tuples allow three to ten parts of 0..255. Pairs take two 32-bit integers, an x or X between
  // them, and leading zeros.
  check_cases({
      {"1.2.3", T_TUPLE, "1.2.3"},
      {"1.2.3.4", T_TUPLE, "1.2.3.4"},
      {"255.255.255", T_TUPLE, "255.255.255"},
      {"1.2.", T_TUPLE, "1.2.0"},
      {"1.2.3.4.5.6.7.8.9.10", T_TUPLE, "1.2.3.4.5.6.7.8.9.10"},
      {"1x2", T_PAIR, "1x2"},
      {"-1x-2", T_PAIR, "-1x-2"},
      {"10X20", T_PAIR, "10x20"},
      {"+3x+4", T_PAIR, "3x4"},
      {"2147483647x-2147483648", T_PAIR, "2147483647x-2147483648"},
      {"0000000000000001x02", T_PAIR, "1x2"},
  });
  Cell t = first_value("1.2.");
  // A trailing dot adds a zero part, giving length 3.
  EXPECT_EQ(tuple_len(&t), 3);
}

TEST_F(Scan, Chars) {
  // Escapes may be caret forms, names or hex codes in ^(...). An empty char literal is NUL, molded
  // as ^@.
  check_cases({
      {"#\"a\"", T_CHAR, "#\"a\""},         {"#\"^/\"", T_CHAR, "#\"^/\""},
      {"#\"^-\"", T_CHAR, "#\"^-\""},       {"#\"^(esc)\"", T_CHAR, "#\"^[\""},
      {"#\"^(tab)\"", T_CHAR, "#\"^-\""},   {"#\"^(41)\"", T_CHAR, "#\"A\""},
      {"#\"\"", T_CHAR, "#\"^@\""},          {"#\"^\"\"", T_CHAR, "#\"^\"\""},
      {"#\"^^\"", T_CHAR, "#\"^^\""},        {"#\"^~\"", T_CHAR, "#\"^~\""},
      {"#\"^a\"", T_CHAR, "#\"^A\""},        {"#\"^!\"", T_CHAR, "#\"^!\""},
      {"#\"^_\"", T_CHAR, "#\"^_\""},        {"#\"^\\\"", T_CHAR, "#\"^\\\""},
      {"#\"{\"", T_CHAR, "#\"{\""},          {"#\"\xe9\"", T_CHAR, "#\"\xe9\""},
      {"#\"^(00FF)\"", T_CHAR, "#\"\xff\""}, {"#\"^(null)\"", T_CHAR, "#\"^@\""},
  });
  // ^(esc) yields code 27.
  EXPECT_EQ(VAL_CHAR(&(const Cell&)first_value("#\"^(esc)\"")), 27);
}

TEST_F(Scan, Strings) {
  // Braces accept nested pairs and quote characters. CR and CRLF both become LF. Unknown names in
  // ^(...) stay as literal text.
  check_cases({
      {"\"abc\"", T_STRING, "\"abc\""},
      {"{abc}", T_STRING, "\"abc\""},
      {"\"\"", T_STRING, "\"\""},
      {"\"a^/b\"", T_STRING, "\"a^/b\""},
      {"{a{b}c}", T_STRING, "\"a{b}c\""},
      {"{a^{b}", T_STRING, "\"a{b\""},
      {"\"a{\"", T_STRING, "\"a{\""},
      {"{a\"b}", T_STRING, "{a\"b}"},
      {"\"a^\"b\"", T_STRING, "{a\"b}"},
      {"{a\nb}", T_STRING, "\"a^/b\""},
      {"{a\r\nb\rc}", T_STRING, "\"a^/b^/c\""},
      {"{a\r\nb\rc\nd}", T_STRING, "{a\nb\nc\nd}"},
      {"\"^(line)^(TAB)^(page)\"", T_STRING, "\"^/^-^L\""},
      {"\"^(back)^(del)^(null)x\"", T_STRING, "{^H^~^@x}"},
      {"\"^(escape)^(esc)\"", T_STRING, "\"^[^[\""},
      {"\"^(1F)x\"", T_STRING, "\"^_x\""},
      {"\"^(xyz)\"", T_STRING, "\"(xyz)\""},
      {"\"^(12345)\"", T_STRING, "\"(12345)\""},
      {"\"^@^Z^z^[^\\^]^_^!\"", T_STRING, "{^@^Z^Z^[^\\^]^_^!}"},
      {"\"^x^1\"", T_STRING, "\"^X1\""},
      {"\"a^-b^-c\"", T_STRING, "\"a^-b^-c\""},
      {"\"a^-b^-c^-\"", T_STRING, "\"a^-b^-c^-\""},
      {"\"a^-b^-c^-d\"", T_STRING, "{a^-b^-c^-d}"},
      {"\"^^\"", T_STRING, "\"^^\""},
  });
  std::string long51(51, 'x');
  // A 51-character string molds in braces and a 50-character one in quotes.
  EXPECT_EQ(remold("\"" + long51 + "\""), "{" + long51 + "}");
  std::string long50(50, 'x');
  EXPECT_EQ(remold("\"" + long50 + "\""), "\"" + long50 + "\"");
  Cell s = first_value("{a\nb}");
  // A brace string keeps its real newline byte.
  EXPECT_EQ(series_text(&s), "a\nb");
  s = first_value("\"a^(00)b\"");
  // ^(00) puts a NUL byte inside, so the text is 3 bytes long.
  EXPECT_EQ(series_text(&s), std::string("a\0b", 3));
}

TEST_F(Scan, BinariesInThreeBases) {
  // Whitespace between digits is ignored in every base. Base 2 and base 64 inputs remold as hex.
  check_cases({
      {"#{0A0b}", T_BINARY, "#{0A0B}"},
      {"#{}", T_BINARY, "#{}"},
      {"16#{0A 0b}", T_BINARY, "#{0A0B}"},
      {"#{0 A\n0\tB}", T_BINARY, "#{0A0B}"},
      {"2#{00001111}", T_BINARY, "#{0F}"},
      {"2#{0000 1111 11111111}", T_BINARY, "#{0FFF}"},
      {"64#{YQ==}", T_BINARY, "#{61}"},
      {"64#{YWI=}", T_BINARY, "#{6162}"},
      {"64#{YWJj}", T_BINARY, "#{616263}"},
      {"64#{YW\nJj ZA = =}", T_BINARY, "#{61626364}"},
      {"64#{+/+/}", T_BINARY, "#{FBFFBF}"},
  });
}

TEST_F(Scan, IssuesFilesUrlsEmailsTags) {
  // Files accept quoted and backslash forms and mold percent-encoded. A bad escape in a url is
  // kept by encoding its "%" as %25.
  check_cases({
      {"#abc", T_ISSUE, "#abc"},
      {"#123-456", T_ISSUE, "#123-456"},
      {"#", T_ISSUE, "#"},
      {"%a.txt", T_FILE, "%a.txt"},
      {"%/c/dir/", T_FILE, "%/c/dir/"},
      {"%\"a b\"", T_FILE, "%a%20b"},
      {"%a%20b", T_FILE, "%a%20b"},
      {"%a\\b", T_FILE, "%a/b"},
      {"%%25", T_FILE, "%%25"},
      {"%\"\"", T_FILE, "%\"\""},
      {"%\"a:b@c\"", T_FILE, "%a%3Ab%40c"},
      {"http://a.com/x?y=1", T_URL, "http://a.com/x?y=1"},
      {"http://a/%20b", T_URL, "http://a/%20b"},
      {"http://a/%zz", T_URL, "http://a/%25zz"},
      {"ftp://u@h/p", T_URL, "ftp://u@h/p"},
      {"mailto:a@b", T_URL, "mailto:a@b"},
      {"a:b", T_URL, "a:b"},
      {"a@b.com", T_EMAIL, "a@b.com"},
      {"a%20b@c", T_EMAIL, "a%20b@c"},
      {"1@b", T_EMAIL, "1@b"},
      {"<b>", T_TAG, "<b>"},
      {"<a href=\"x>y\">", T_TAG, "<a href=\"x>y\">"},
      {"</b>", T_TAG, "</b>"},
  });
  Cell f = first_value("%a%20b");
  // The file stores "a b" decoded, and the url turns %41 into "A".
  EXPECT_EQ(series_text(&f), "a b");
  Cell u = first_value("http://a/%41");
  EXPECT_EQ(series_text(&u), "http://a/A");
}

TEST_F(Scan, BlocksParensAndNewLines) {
  // A newline between values is kept, and each molded line is indented four spaces per block
  // level.
  check_cases({
      {"[a [b] (c)]", T_BLOCK, "[a [b] (c)]"},
      {"[]", T_BLOCK, "[]"},
      {"()", T_PAREN, "()"},
      {"[a\nb]", T_BLOCK, "[a\n    b\n]"},
      {"[\na [\nb\n]\n]", T_BLOCK, "[\n    a [\n        b\n    ]\n]"},
      {"[a ; comment\n b]", T_BLOCK, "[a\n    b\n]"},
  });
  // At top level a newline is kept with no indentation.
  EXPECT_EQ(remold("a\nb"), "a\nb");
  EXPECT_EQ(remold("[a\nb]", MOLD_FLAT), "[a\nb\n]");
  EXPECT_EQ(remold("a ;c"), "a");
  // Empty text and text holding only a comment both give an empty block.
  EXPECT_EQ(SER_TAIL(scan_text("")), 0u);
  EXPECT_EQ(SER_TAIL(scan_text("; only a comment")), 0u);
  SerH b = scan_text("a\n");
  // A newline after the last value is recorded in the tail slot's lflags.
  EXPECT_TRUE(BLK_TAIL(b)->lflags & LF_NEWLINE);
  b = scan_text("[a\n]");
  EXPECT_TRUE(BLK_TAIL(VAL_SERIES(BLK_HEAD(b)))->lflags & LF_NEWLINE);
}

TEST_F(Scan, ConstructionSyntax) {
  // Indexes past the tail clamp to the tail and negative ones clamp to the head. "#[string!]"
  // alone is just a block holding a word.
  check_cases({
      {"#[none]", T_NONE, "none"},
      {"#[none!]", T_NONE, "none"},
      {"#[true]", T_LOGIC, "true"},
      {"#[false]", T_LOGIC, "false"},
      {"#[unset!]", T_UNSET, "unset"},
      {"#[datatype! integer!]", T_DATATYPE, "integer!"},
      {"#[block! [a b c] 3]", T_BLOCK, "[c]"},
      {"#[block! [a b] 9]", T_BLOCK, "[]"},
      {"#[block! [a b] -5]", T_BLOCK, "[a b]"},
      {"#[paren! [a b]]", T_PAREN, "(a b)"},
      {"#[path! [a b]]", T_PATH, "a/b"},
      {"#[string! \"abc\" 2]", T_STRING, "\"bc\""},
      {"#[file! \"a b\"]", T_FILE, "%a%20b"},
      {"#[bitset! #{FF00}]", T_BITSET, "make bitset! #{FF00}"},
      {"#[string!]", T_BLOCK, "[string!]"},
  });
  EXPECT_EQ(remold("#[block! [a b c] 3]", MOLD_ALL), "#[block! [a b c] 3]");
  EXPECT_EQ(remold("#[string! \"abc\" 2]", MOLD_ALL), "#[string! \"abc\" 2]");
  // Plain mold lit-quotes a word value (c: 'd), while MOLD_ALL writes the word bare.
  Cell o = first_value("#[object! [a: 1 b: \"x\" c: d]]");
  ASSERT_EQ(o.type, T_OBJECT);
  EXPECT_EQ(mold_text(&o), "make object! [\n    a: 1\n    b: \"x\"\n    c: 'd\n]");
  EXPECT_EQ(mold_text(&o, MOLD_ALL), "#[object! [\n    a: 1\n    b: \"x\"\n    c: d\n]]");
  // Every malformed construct reports ERR_INVALID with kind "construct" and token "#[".
  for (const char* bad : {"#[foo]", "#[integer! 1]", "#[1]", "#[datatype! foo]", "#[]"}) {
    SyntaxError e = syntax_error_of(bad);
    EXPECT_EQ(e.code, ERR_INVALID) << bad;
    EXPECT_EQ(e.kind, "construct") << bad;
    EXPECT_EQ(e.text, "#[") << bad;
  }
}

TEST_F(Scan, SyntaxErrorsWithLines) {
  // Expected error code, kind, one-based line and offending token for one bad text.
  struct Bad {
    const char* text;
    int code;
    const char* kind;
    uint32_t line;
    const char* token;
  };
  // For an unclosed opener, the line is where it opened and the token is the missing closer. For a
  // stray closer, the token is the opener it lacks.
  std::vector<Bad> bad = {
      {"a\n[b", ERR_MISSING, "end-of-script", 2, "]"},
      {"[a\n(b\n", ERR_MISSING, "end-of-script", 2, ")"},
      {"a\nb ]", ERR_MISSING, "end-of-block", 2, "["},
      {"a\n\n)", ERR_MISSING, "end-of-paren", 3, "("},
      {"x\n(a\n]", ERR_MISSING, "end-of-block", 2, ")"},
      {"\n\n1%", ERR_INVALID, "integer", 3, "1%"},
      {"12abc", ERR_INVALID, "integer", 1, "12abc"},
      {"a$b", ERR_INVALID, "money", 1, "a$b"},
      {"$1e5", ERR_INVALID, "money", 1, "$1e5"},
      {"x\n\"abc\ndef\"", ERR_INVALID, "string", 2, "\"abc"},
      {"}", ERR_INVALID, "string", 1, "}"},
      {"{abc", ERR_INVALID, "string", 1, "{abc"},
      {"a/ b", ERR_INVALID, "path", 1, "a/"},
      {"a//b", ERR_INVALID, "path", 1, "a/"},
      {"'1", ERR_INVALID, "word-lit", 1, "'1"},
      {"@a", ERR_INVALID, "email", 1, "@a"},
      {"\\a", ERR_INVALID, "word", 1, "\\a"},
      {"a@b@c", ERR_INVALID, "email", 1, "a@b@c"},
      {"13:00PM", ERR_INVALID, "time", 1, "13:00PM"},
      {"1:30.5PM", ERR_INVALID, "time", 1, "1:30.5PM"},
      {"1:30x", ERR_INVALID, "time", 1, "1:30x"},
      {"596523:14:08", ERR_INVALID, "time", 1, "596523:14:08"},
      {"-596523:14:09", ERR_INVALID, "time", 1, "-596523:14:09"},
      {"500000:99999999", ERR_INVALID, "time", 1, "500000:99999999"},
      {"1:333333333333333333", ERR_INVALID, "time", 1, "1:333333333333333333"},
      {"1:30:999999999999", ERR_INVALID, "time", 1, "1:30:999999999999"},
      {"99999999999x1", ERR_INVALID, "pair", 1, "99999999999x1"},
      {"1x", ERR_INVALID, "pair", 1, "1x"},
      {"1x2.5", ERR_INVALID, "decimal", 1, "1x2.5"},
      {"1.2.256", ERR_INVALID, "tuple", 1, "1.2.256"},
      {"1.2.3.4.5.6.7.8.9.10.11", ERR_INVALID, "tuple", 1, "1.2.3.4.5.6.7.8.9.10.11"},
      {"1..2", ERR_INVALID, "tuple", 1, "1..2"},
      {"29-Feb-1900", ERR_INVALID, "date", 1, "29-Feb-1900"},
      {"31-Apr-2000", ERR_INVALID, "date", 1, "31-Apr-2000"},
      {"1-Foo-2000", ERR_INVALID, "date", 1, "1-Foo-2000"},
      {"1-Ja-2000", ERR_INVALID, "date", 1, "1-Ja-2000"},
      {"1-Jan-65536", ERR_INVALID, "date", 1, "1-Jan-65536"},
      {"1-Jan-2000/25:00", ERR_INVALID, "date", 1, "1-Jan-2000/25:00"},
      {"1-Jan-2000/10:00+32:00", ERR_INVALID, "date", 1, "1-Jan-2000/10:00+32:00"},
      {"1-Jan-2000/10:00+1:15", ERR_INVALID, "date", 1, "1-Jan-2000/10:00+1:15"},
      {"1-Jan-2000/10:00+1300", ERR_INVALID, "date", 1, "1-Jan-2000/10:00+1300"},
      {"10/20", ERR_INVALID, "integer", 1, "10/20"},
      {"a/1#[block! [b]]", ERR_INVALID, "construct", 1, "1#["},
      {"a/99999999999:", ERR_INVALID, "time", 1, "99999999999"},
      {"1:00-Jan-2000", ERR_INVALID, "time", 1, "1:00-Jan-2000"},
      {"#\"ab\"", ERR_INVALID, "char", 1, "#\"ab\""},
      {"#\"^(escape)\"", ERR_INVALID, "char", 1, "#\"^(escape)\""},
      {"#\"a", ERR_INVALID, "char", 1, "#\"a"},
      {"2#{0000000}", ERR_INVALID, "binary", 1, "2#{0000000}"},
      {"#{0}", ERR_INVALID, "binary", 1, "#{0}"},
      {"#{0G}", ERR_INVALID, "binary", 1, "#{0G}"},
      {"8#{00}", ERR_INVALID, "binary", 1, "8#{00}"},
      {"64#{Y===}", ERR_INVALID, "binary", 1, "64#{Y===}"},
      {"64#{YQ=}", ERR_INVALID, "binary", 1, "64#{YQ=}"},
      {"64#{YQ}", ERR_INVALID, "binary", 1, "64#{YQ}"},
      {"64#{YQ==YQ==}", ERR_INVALID, "binary", 1, "64#{YQ==YQ==}"},
      {"#{00", ERR_INVALID, "binary", 1, "#{00"},
      {"%", ERR_INVALID, "file", 1, "%"},
      {"%a%2", ERR_INVALID, "file", 1, "%a%2"},
      {"%a:b", ERR_INVALID, "file", 1, "%a:b"},
      {"<a", ERR_INVALID, "tag", 1, "<a"},
      {">a", ERR_INVALID, "word", 1, ">a"},
      {"<=a", ERR_INVALID, "word", 1, "<="},
      {"a>b", ERR_INVALID, "word", 1, "a>b"},
      {":", ERR_INVALID, "word-get", 1, ":"},
      {":a:", ERR_INVALID, "word-get", 1, ":"},
      {":a:/b", ERR_INVALID, "word-get", 1, ":"},
      {":::::/x", ERR_INVALID, "word-get", 1, ":"},
      {"a,b", ERR_INVALID, "word", 1, "a,b"},
      // %00 decodes to nothing anywhere.
      {"%a%00", ERR_INVALID, "file", 1, "%a%00"},
      {"http://x/%00", ERR_INVALID, "url", 1, "http://x/%00"},
      {"a%00@b", ERR_INVALID, "email", 1, "a%00@b"},
  };
  for (const Bad& b : bad) {
    SyntaxError e = syntax_error_of(b.text);
    EXPECT_EQ(e.code, b.code) << b.text;
    EXPECT_EQ(e.kind, b.kind) << b.text;
    EXPECT_EQ(e.line, b.line) << b.text;
    EXPECT_EQ(e.text, b.token) << b.text;
  }
}

TEST_F(Scan, RawNulIsAnInvalidCharacter) {
  std::string text("a\nb\0c d", 7);
  SyntaxError e = syntax_error_of(text);
  EXPECT_EQ(e.code, ERR_INVALID);
  EXPECT_EQ(e.line, 2u);
  EXPECT_EQ(e.text, "^@");
  // A NUL inside a quoted string reports kind "string".
  EXPECT_EQ(syntax_error_of(std::string("\"a\0b\"", 5)).kind, "string");
  EXPECT_EQ(syntax_error_of(std::string("a ;x\0\n b", 8)).line, 1u);
}

TEST_F(Scan, DeepNestingIsRefusedNotCrashed) {
  // 200000 openers of each kind must stop with ERR_LIMIT_HIT and "nesting too deep", not run out
  // of stack.
  for (const char* open : {"[", "(", "#[block! "}) {
    std::string deep;
    for (int i = 0; i < 200000; i++) deep += open;
    SyntaxError e = syntax_error_of(deep);
    EXPECT_EQ(e.code, ERR_LIMIT_HIT) << open;
    EXPECT_EQ(e.text, "nesting too deep") << open;
  }
  std::string ok;
  for (int i = 0; i < 1000; i++) ok += "[";
  for (int i = 0; i < 1000; i++) ok += "]";
  // 1000 levels is within the limit, and -1 means no error was raised.
  EXPECT_EQ(syntax_error_of(ok).code, -1);
}

TEST_F(Scan, OneValueMode) {
  Cell v;
  size_t used = 0;
  const char* text = "  [a b] c";
  ASSERT_TRUE(scan_one_value((const uint8_t*)text, strlen(text), &v, &used));
  EXPECT_EQ(v.type, T_BLOCK);
  // used counts every byte consumed, including leading spaces: "  [a b]" is 7.
  EXPECT_EQ(used, 7u);
  // Invalid, overflowing and empty inputs all make scan_one_value return false.
  EXPECT_FALSE(scan_one_value((const uint8_t*)"1%", 2, &v, &used));
  EXPECT_FALSE(scan_one_value((const uint8_t*)"1e999", 5, &v, &used));
  EXPECT_FALSE(scan_one_value((const uint8_t*)"", 0, &v, &used));
  ASSERT_TRUE(scan_one_value((const uint8_t*)"a/b: 1", 6, &v, &used));
  EXPECT_EQ(v.type, T_SET_PATH);
  // Only "a/b:" (4 bytes) is consumed. The following 1 is left for the next call.
  EXPECT_EQ(used, 4u);
}

TEST_F(Scan, Markup) {
  const char* text = "a<b>c<!-- x > y -->d< e<p class='x>y'>";
  Cell* r = split_markup((const uint8_t*)text, strlen(text));
  // The scanner ends a tag at its first '>' outside double quotes, so tags
  // holding another are written in construction syntax.
  EXPECT_EQ(mold_text(r), "[\"a\" <b> \"c\" #[tag! \"!-- x > y --\"] \"d< e\" #[tag! \"p class='x>y'\"]]");
  const char* open = "x<b";
  r = split_markup((const uint8_t*)open, strlen(open));
  // An unclosed "<" gives no tag: "x<b" splits into "x" and "b".
  EXPECT_EQ(mold_text(r), "[\"x\" \"b\"]");
}

TEST_F(Scan, CaseHelpers) {
  EXPECT_EQ(compare_text_nocase((const uint8_t*)"ABC", (const uint8_t*)"abc"), 0);
  EXPECT_LT(compare_text_nocase((const uint8_t*)"abc", (const uint8_t*)"abd"), 0);
  // These byte pairs differ by 0x20 and fold together. 0xD7 and 0xF7 are also 0x20 apart but are
  // not folded.
  EXPECT_EQ(compare_text_nocase((const uint8_t*)"\x8a", (const uint8_t*)"\x9a"), 0);
  EXPECT_EQ(compare_text_nocase((const uint8_t*)"\x9f", (const uint8_t*)"\xff"), 0);
  EXPECT_NE(compare_text_nocase((const uint8_t*)"\xd7", (const uint8_t*)"\xf7"), 0);
  // Only the first three bytes are compared, so the differing fourth byte is ignored.
  EXPECT_EQ(compare_text_nocase_n((const uint8_t*)"abcX", (const uint8_t*)"ABCy", 3), 0);
  const uint8_t* t = (const uint8_t*)"TovRA [";
  // Returns the position just past the matched prefix, or nullptr on a mismatch.
  EXPECT_EQ(match_prefix_nocase(t, "tovra"), t + 5);
  EXPECT_EQ(match_prefix_nocase(t, "tovrb"), nullptr);
  EXPECT_EQ(char_group('a'), CG_WORD);
  EXPECT_EQ(char_number('c'), 12);
  EXPECT_EQ(char_group('$'), CG_SPECIAL);
  EXPECT_EQ(char_number('$'), 13);
  EXPECT_EQ(char_class_table[160], 0);
  EXPECT_EQ(char_group(161), CG_WORD);
}

}  // namespace

namespace {

// The thrown error carries the kind in arg1, the token in arg2, and in near the token's line
// number followed by the rest of that line from the token.
TEST_F(TextTest, SyntaxErrorObjectCarriesKindTextAndLine) {
  ASSERT_TRUE(raises([] { scan_text("a\n\n   1% b\nc"); }));
  EXPECT_EQ(VAL_ERR_CODE(THROWN_CELL), ERR_INVALID);
  Cell* arg1 = error_field(THROWN_CELL, ERRF_ARG1);
  Cell* arg2 = error_field(THROWN_CELL, ERRF_ARG2);
  Cell* near = error_field(THROWN_CELL, ERRF_NEAR);
  ASSERT_TRUE(arg1 && arg2 && near);
  ASSERT_EQ(near->type, T_STRING);
  EXPECT_EQ(series_text(arg1), "integer");
  EXPECT_EQ(series_text(arg2), "1%");
  EXPECT_EQ(series_text(near), "(line 3) 1% b");
  // For an unclosed bracket, near shows the line where "[" opened, not the end of the text.
  ASSERT_TRUE(raises([] { scan_text("x\n[a\n\nb"); }));
  EXPECT_EQ(VAL_ERR_CODE(THROWN_CELL), ERR_MISSING);
  EXPECT_EQ(series_text(error_field(THROWN_CELL, ERRF_ARG1)), "end-of-script");
  EXPECT_EQ(series_text(error_field(THROWN_CELL, ERRF_ARG2)), "]");
  EXPECT_EQ(series_text(error_field(THROWN_CELL, ERRF_NEAR)), "(line 2) [a");
}

}  // namespace
