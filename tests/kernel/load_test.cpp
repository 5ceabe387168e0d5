// Loader: finding the header, the header object, Needs, and the load modes.
#include <string>

#include "text_support.h"

namespace {

// Fixture that keeps the header cell and the offset written by the last load_script call, so a
// test can read header fields and positions after calling load().
class Load : public TextTest {
 protected:
  // Reset to none before each load; afterwards it holds the header object when one was found,
  // which is what field() checks.
  Cell header;
  // Filled by load_script: in LOAD_ONE it is the byte just past the value read, in
  // LOAD_HEADER_ONLY just past the header block, and in LOAD_ALL_TEXT it stays 0.
  uint32_t offset = 0;

  // Loads text and answers the molded body (mold/only), or "error N".
  std::string load(const std::string& text, bool required = false, int mode = LOAD_BODY) {
    set_none(&header);
    Cell result;
    // A throw from load_script is reported as "raised N" with the thrown error's code, while an
    // error returned as the result gives "error N", so tests can tell the two paths apart.
    if (raises([&] {
          result = *load_script((const uint8_t*)text.data(), text.size(), &header, required, mode, &offset);
        }))
      return "raised " + std::to_string(VAL_ERR_CODE(THROWN_CELL));
    if (result.type == T_ERROR) return "error " + std::to_string(VAL_ERR_CODE(&result));
    // Both result and header go to save_value before molding; field() reads header after this
    // method returns.
    save_value(&result);
    save_value(&header);
    return mold_text(&result, MOLD_ONLY);
  }

  // Looks the word up in the header object's context and molds its value: "(no header)" when the
  // last load found no header object, "(no field)" when the word is absent.
  std::string field(const char* name) {
    if (header.type != T_OBJECT) return "(no header)";
    Cell w;
    init_word(&w, intern_word(name));
    Cell* v = find_word_value(VAL_CTX(&header), &w);
    return v ? mold_text(v) : "(no field)";
  }
};

TEST_F(Load, HeaderAfterLeadingTextAndMailHeaders) {
  // Mail lines and other text before the header are skipped, and the body starts right after the
  // header block, so its leading newline shows in "\na b".
  EXPECT_EQ(load("From: a@b.com\nSubject: hi\nX: y\nTovra [Title: {x}]\na b"), "\na b");
  EXPECT_EQ(field("Title"), "\"x\"");
  EXPECT_EQ(field("Date"), "none");
  // The first Tovra is not at a line start, the "; c" line is a comment and "Tovra is not a
  // header" has no block after the keyword, so only the indented "Tovra []" counts; an empty
  // header gets Title "Untitled".
  EXPECT_EQ(load("junk Tovra [Title: \"no\"]\n; c\nTovra is not a header\n  Tovra [] x"), "x");
  EXPECT_EQ(field("Title"), "\"Untitled\"");
  // The keyword matches in any case, and Date and Version keep their own value kinds when molded.
  EXPECT_EQ(load("tovra [Title: \"lower\" Date: 1-Jan-2000 Version: 1.2.3] a"), "a");
  EXPECT_EQ(field("Title"), "\"lower\"");
  EXPECT_EQ(field("Date"), "1-Jan-2000");
  EXPECT_EQ(field("Version"), "1.2.3");
  EXPECT_EQ(load("\r\nTOVRA\t[]\r\nb"), "\nb");
}

TEST_F(Load, EmbeddedScript) {
  // A header just inside an opening bracket makes an embedded script: the body ends at the
  // matching close bracket, so " c" is dropped.
  EXPECT_EQ(load("[Tovra [] a b] c"), "a b");
  EXPECT_EQ(load("text\n  [ tovra [Title: \"e\"]\n a [b]\n] c"), "\na [b]");
  EXPECT_EQ(field("Title"), "\"e\"");
  // An unclosed embedded script raises 201, the same code as an unclosed header block in
  // MissingHeader.
  EXPECT_EQ(load("[Tovra [] a b"), "raised 201");
}

TEST_F(Load, ContentTrueHoldsTheWholeText) {
  // Content: true stores the whole input, including the line before the header, as a string in the
  // header's Content field.
  std::string text = "x\nTovra [Content: true]\n1 2";
  EXPECT_EQ(load(text), "\n1 2");
  Cell w;
  init_word(&w, intern_word("Content"));
  Cell* c = find_word_value(VAL_CTX(&header), &w);
  ASSERT_EQ(c->type, T_STRING);
  EXPECT_EQ(series_text(c), text);
  EXPECT_EQ(load("Tovra [Content: false] 1"), "1");
  EXPECT_EQ(field("Content"), "false");
}

TEST_F(Load, NeedsCheck) {
  // Each case gives the Needs value, the expected outcome and the word expected as the error's
  // first argument; a null arg1 means the load must not fail. A bare version is checked against
  // Command (99.0.0 names it), a module word with no version only needs the module, and the word
  // keeps its written case in the error.
  struct { const char* needs; const char* result; const char* arg1; } cases[] = {
      {"2.7.8", "1", nullptr},
      {"99.0.0", "error 324", "Command"},
      {"[core 1.0.0]", "1", nullptr},
      {"[core 9.0.0]", "error 324", "core"},
      {"[Command 2.0.0]", "1", nullptr},
      {"[command 3.0.0]", "error 324", "command"},
      {"[Sound 1.0.0]", "1", nullptr},
      {"[sound]", "1", nullptr},
      {"[Sound 1.3.0]", "error 324", "Sound"},
      {"[nosuch]", "error 324", "nosuch"},
      {"nosuch", "error 324", "nosuch"},
      {"\"any text\"", "1", nullptr},
      {"[core 1.0.0 2.0.0 \"x\"]", "1", nullptr},
  };
  for (auto& c : cases) {
    std::string text = std::string("Tovra [Needs: ") + c.needs + "] 1";
    Cell result;
    set_none(&header);
    // A failed Needs never raises: it comes back as an error result carrying ERR_NEEDS.
    ASSERT_FALSE(raises([&] {
      result = *load_script((const uint8_t*)text.data(), text.size(), &header, false, LOAD_BODY, &offset);
    })) << c.needs;
    if (!c.arg1) {
      EXPECT_NE(result.type, T_ERROR) << c.needs;
      continue;
    }
    ASSERT_EQ(result.type, T_ERROR) << c.needs;
    EXPECT_EQ(VAL_ERR_CODE(&result), ERR_NEEDS);
    Cell* a1 = error_field(&result, ERRF_ARG1);
    ASSERT_TRUE(a1 && is_word_kind(a1->type)) << c.needs;
    EXPECT_STREQ(symbol_name(VAL_SYM(a1)), c.arg1);
  }
}

TEST_F(Load, MissingHeader) {
  // With required set, text without a header raises 202; without it the whole text is the body,
  // and empty text gives an empty body.
  EXPECT_EQ(load("a b", true), "raised 202");
  EXPECT_EQ(load("a b", false), "a b");
  EXPECT_EQ(load("", false), "");
  EXPECT_EQ(load("Tovra [x y", false), "raised 201");
}

TEST_F(Load, Modes) {
  // LOAD_ONE reads one value and sets offset past it: "a b" gives 1, "  [x] y" gives 5 after the
  // two leading spaces.
  EXPECT_EQ(load("a b", false, LOAD_ONE), "a");
  EXPECT_EQ(offset, 1u);
  EXPECT_EQ(load("  [x] y", false, LOAD_ONE), "[x]");
  EXPECT_EQ(offset, 5u);
  EXPECT_EQ(load("", false, LOAD_ONE), "");
  EXPECT_EQ(offset, 0u);
  // Empty text and text holding only a comment both give an empty result with offset 0.
  EXPECT_EQ(load("  ; nothing", false, LOAD_ONE), "");
  EXPECT_EQ(offset, 0u);
  // In LOAD_ONE the header is not looked for, so the keyword itself is the value read.
  EXPECT_EQ(load("Tovra [] a", false, LOAD_ONE), "Tovra");
  std::string text = "rem\nTovra [Title: \"h\"] body here";
  // LOAD_HEADER_ONLY answers an empty body but fills the header, and offset lands right after the
  // header block.
  EXPECT_EQ(load(text, false, LOAD_HEADER_ONLY), "");
  EXPECT_EQ(field("Title"), "\"h\"");
  EXPECT_EQ(text.substr(offset), " body here");
  EXPECT_EQ(load("Tovra [] a", false, LOAD_ALL_TEXT), "Tovra [] a");
  EXPECT_EQ(offset, 0u);
}

TEST_F(Load, BodyEndsWithNewLineMark) {
  // Null header and offset pointers are accepted.
  Cell result = *load_script((const uint8_t*)"a b", 3, nullptr, false, LOAD_BODY, nullptr);
  // The body's end cell carries the newline flag, which is why the mold puts a line break before
  // the closing bracket.
  EXPECT_TRUE(BLK_TAIL(VAL_SERIES(&result))->lflags & LF_NEWLINE);
  EXPECT_EQ(mold_text(&result), "[a b\n]");
}

TEST_F(Load, HeaderOffsets) {
  // Answers the byte offset of the keyword, or of the opening bracket of an embedded script, or
  // -1: in "x\n  tovra [" the keyword is at 4, in "a\n [ Tovra []" the bracket is at 3. The block
  // must start on the keyword's line ("Tovra\n[]" fails), a comment line is skipped, and "Tovra[]"
  // needs no space.
  struct { const char* text; int64_t offset; } cases[] = {
      {"Tovra []", 0},        {"x\n  tovra [", 4},       {"[Tovra [] a]", 0},
      {"a\n [ Tovra []", 3},  {"no header here", -1},    {"x Tovra []", -1},
      {"", -1},               {"Tovra\n[]", -1},          {"; Tovra []\nTovra[]", 11},
  };
  for (auto& c : cases)
    EXPECT_EQ(find_header_offset((const uint8_t*)c.text, strlen(c.text)), c.offset) << c.text;
}

}  // namespace
