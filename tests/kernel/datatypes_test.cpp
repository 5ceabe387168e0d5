// The datatype numbering, names and typeset ranges, and the cell layout.
#include "data_support.h"
#include "kernel/typerow.h"

namespace {

// The sizes pin the cell and node layouts the kernel relies on; a decimal of -2.5 must read back
// exactly and leave w3 at zero.
TEST(Datatypes, CellLayout) {
  EXPECT_EQ(sizeof(Cell), 16u);
  EXPECT_EQ(sizeof(SeriesNode), 24u);
  EXPECT_EQ(sizeof(ContextNode), 16u);
  Cell c;
  set_decimal(&c, -2.5);
  EXPECT_EQ(get_double(&c), -2.5);
  EXPECT_EQ(c.w3, 0u);
}

// Each datatype number maps to its name without the trailing "!", and all 54 are listed, so a
// reordered or added datatype fails here.
TEST(Datatypes, NumberingAndNames) {
  struct Case { int number; const char* name; };
  const Case cases[] = {
      {0, "end"},        {1, "unset"},       {2, "error"},     {3, "datatype"},   {4, "context"},
      {5, "native"},     {6, "action"},      {7, "routine"},   {8, "op"},         {9, "function"},
      {10, "object"},    {11, "struct"},     {12, "library"},  {13, "port"},      {14, "any-type"},
      {15, "any-word"},  {16, "any-function"}, {17, "number"}, {18, "series"},    {19, "any-string"},
      {20, "any-block"}, {21, "symbol"},     {22, "word"},     {23, "set-word"},  {24, "get-word"},
      {25, "lit-word"},  {26, "refinement"}, {27, "none"},     {28, "logic"},     {29, "integer"},
      {30, "decimal"},   {31, "money"},      {32, "time"},     {33, "date"},      {34, "char"},
      {35, "pair"},      {36, "event"},      {37, "tuple"},    {38, "bitset"},    {39, "string"},
      {40, "issue"},     {41, "binary"},     {42, "file"},     {43, "email"},     {44, "url"},
      {45, "tag"},       {46, "image"},      {47, "block"},    {48, "paren"},     {49, "path"},
      {50, "set-path"},  {51, "lit-path"},   {52, "hash"},     {53, "list"}};
  // The static_assert stops the build when T_MAX changes, before the count check below compares
  // the table length at run time.
  static_assert(T_MAX == 54);
  ASSERT_EQ(sizeof cases / sizeof cases[0], (size_t)T_MAX);
  for (const Case& c : cases) EXPECT_STREQ(datatype_names[c.number], c.name) << c.number;
  EXPECT_EQ(T_LIST, 53);
  EXPECT_EQ(T_SYMBOL, 21);
}

// A typeset's datatype cell holds its own number in w1 and the inclusive range of member datatypes
// in w2 and w3; for example number! covers 29 to 30, integer and decimal.
TEST(Datatypes, TypesetRanges) {
  struct Case { int typeset, lo, hi; };
  const Case cases[] = {{T_ANY_TYPE, 1, 53},     {T_ANY_WORD, 22, 26},   {T_ANY_FUNCTION, 5, 9},
                        {T_NUMBER, 29, 30},      {T_SERIES, 39, 53},     {T_ANY_STRING, 39, 45},
                        {T_ANY_BLOCK, 47, 53}};
  for (const Case& c : cases) {
    Cell d;
    init_datatype_cell(&d, c.typeset);
    EXPECT_EQ(d.type, T_DATATYPE);
    EXPECT_EQ(d.w1, (uint32_t)c.typeset);
    EXPECT_EQ(d.w2, (uint32_t)c.lo) << datatype_names[c.typeset];
    EXPECT_EQ(d.w3, (uint32_t)c.hi) << datatype_names[c.typeset];
    EXPECT_TRUE(is_typeset(c.typeset));
  }
  // A plain datatype gets w2 and w3 both zero, and is_typeset answers false for it.
  for (int t : {T_END, T_BLOCK, T_INTEGER, T_SYMBOL}) {
    Cell d;
    init_datatype_cell(&d, t);
    EXPECT_EQ(d.w2 | d.w3, 0u) << t;
    EXPECT_FALSE(is_typeset(t));
  }
  // Money is not a number, bitsets are not series, symbols are not words.
  EXPECT_FALSE(T_MONEY >= typeset_range(T_NUMBER).lo && T_MONEY <= typeset_range(T_NUMBER).hi);
  // Bitset is 38 and series starts at 39, so bitset falls just below the range while image at 46
  // falls inside it.
  EXPECT_FALSE(T_BITSET >= typeset_range(T_SERIES).lo);
  EXPECT_TRUE(T_IMAGE >= typeset_range(T_SERIES).lo);
  // Symbol is 21, one below the word range 22 to 26, so it is no word kind, while refinement at 26
  // is the last word kind.
  EXPECT_FALSE(is_word_kind(T_SYMBOL));
  EXPECT_TRUE(is_word_kind(T_REFINEMENT));
}

// The rows say what the kernel does with each datatype; a series kind
// without a mark hook would lose its data at the next collection.
TEST_F(KernelData, TypeRowsCoverEveryDatatype) {
  // Each row's actions must be the same pointer the dispatch table holds, so the rows and the
  // table cannot drift apart.
  for (int t = 0; t < T_MAX; t++) {
    const TypeRow& row = type_rows[t];
    EXPECT_EQ(type_action_table[t], row.actions) << datatype_names[t];
    ASSERT_NE(row.actions, nullptr) << datatype_names[t];
    // Datatypes whose values refer to kernel data need a mark hook and all others must have none;
    // holds_data names that set.
    bool holds_data = is_series_type(t) || is_word_kind(t) || is_function_kind(t) || t == T_BITSET ||
                      t == T_OBJECT || t == T_PORT || t == T_ERROR || t == T_SYMBOL || t == T_STRUCT ||
                      t == T_ROUTINE || t == T_LIBRARY;
    EXPECT_EQ(row.mark != nullptr, holds_data) << datatype_names[t];
    // Typesets, end and context are no values a script holds.
    if (is_typeset(t) || t == T_END || t == T_CONTEXT) {
      EXPECT_EQ(row.actions, action_cannot_use) << datatype_names[t];
      EXPECT_TRUE(!row.compare && !row.hash && !row.mold && !row.construct) << datatype_names[t];
    }
  }
  // Values that read back through #[type! ...] construct.
  for (int t : {T_UNSET, T_DATATYPE, T_FUNCTION, T_OBJECT, T_BITSET, T_STRING, T_TAG, T_IMAGE, T_BLOCK,
                T_LIT_PATH, T_HASH, T_LIST})
    EXPECT_NE(type_rows[t].construct, nullptr) << datatype_names[t];
}

// Only none and false are false here; unset and integer zero both count as true.
TEST(Datatypes, Truth) {
  Cell c;
  set_none(&c);
  EXPECT_FALSE(is_true(&c));
  set_logic(&c, false);
  EXPECT_FALSE(is_true(&c));
  set_unset(&c);
  EXPECT_TRUE(is_true(&c));
  set_integer(&c, 0);
  EXPECT_TRUE(is_true(&c));
}

}  // namespace
