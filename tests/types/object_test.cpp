// Event fields of events the window host makes (scripts can only make the
// empty event), and the object part of `query`.
#include "series_support.h"
#include "kernel/mold.h"
#include "types/object.h"
#include "kernel/boot.h"

namespace {

// The first word of the payload packs the type in its low bits, the char in bits 8-15 and the
// special-key code in bits 16-23. The second word holds x in its low half and y in its high half,
// each taken as 16 bits, so x = -5 is stored as 0xFFFB. The third word is the time, and the
// modifier bits go into the cell's flags.
Cell event(uint32_t type, uint8_t ch, uint8_t special, int16_t x, int16_t y, uint32_t time, uint8_t mods) {
  Cell e;
  set_cell(&e, T_EVENT, type | (uint32_t)ch << 8 | (uint32_t)special << 16, (uint16_t)x | (uint32_t)(uint16_t)y << 16,
           time);
  e.flags = mods;
  return e;
}

// The value is molded to a string series, and its bytes from head to tail are copied out.
std::string text_of(const Cell& v) {
  SerH s = mold_to_string(&v, 0);
  return std::string((const char*)STR_HEAD(s), SER_TAIL(s));
}
// field reads one event field through a path and returns its molded text.
std::string field(const Cell& e, const char* name) { return text_of(path_get(e, WRD(name))); }

TEST_F(Series, EventFieldsFromThePayload) {
  // Type 0 reads as down. The modifier bits 0x10 and 0x40 read as shift and double-click, while
  // control stays false.
  Cell down = event(0, 0, 0, -5, 10, 1234, 0x10 | 0x40);
  EXPECT_EQ(field(down, "type"), "down");
  EXPECT_EQ(field(down, "offset"), "-5x10");
  EXPECT_EQ(field(down, "time"), "1234");
  EXPECT_EQ(field(down, "key"), "none");
  EXPECT_EQ(field(down, "shift"), "true");
  EXPECT_EQ(field(down, "control"), "false");
  EXPECT_EQ(field(down, "double-click"), "true");
  // pick by position reaches the same fields: position 3 is the offset, 8 is double-click and 9 is
  // the key, which is none here.
  EXPECT_EQ(text_of(act(A_PICK, down, I(8))), "true");
  EXPECT_EQ(text_of(act(A_PICK, down, I(9))), "none");
  EXPECT_EQ(text_of(act(A_PICK, down, I(3))), "-5x10");

  // Each row gives a payload and the expected key and type words. A nonzero ch is reported as a
  // char, and a special code is reported as a key name.
  struct { uint32_t type; uint8_t ch, special; const char* key; const char* type_word; } keys[] = {
      {5, 'a', 0, "#\"a\"", "key"}, {5, 0, 13, "right", "key"}, {5, 0, 28, "up", "key"},
      {5, 0, 48, "f1", "key"}, {5, 0, 59, "f12", "key"}, {4, 'a', 0, "none", "move"},
      {17, 0, 0, "none", "maximize"}, {9, 0, 0, "none", "close"}};
  for (auto& k : keys) {
    Cell e = event(k.type, k.ch, k.special, 0, 0, 0, 0);
    // Special keys are named from the built-in word list, which only a
    // fully booted kernel has.
    if (!k.special || builtin_word(221 + k.special)) {
      EXPECT_EQ(field(e, "key"), k.key) << k.key;
    }
    // The type word does not depend on the word list, so it is checked for every row.
    EXPECT_EQ(field(e, "type"), k.type_word);
  }
  // Without a window layer the face is none.
  EXPECT_EQ(field(down, "face"), "none");
  // An event is equal to itself, and an event with a later time compares greater, even though its
  // modifier bits differ.
  EXPECT_EQ(compare_events(&down, &down), 0);
  Cell later = event(0, 0, 0, -5, 10, 1235, 0);
  EXPECT_LT(compare_events(&down, &later), 0);
}

// Fields flagged CF_UNCHANGED are left out of the query. Marking every value from index 1 up makes
// the first query return none.
TEST_F(Series, QueryListsAssignedFieldsUntilCleared) {
  Cell words = B("self a b c");
  CtxH ctx = make_context_words(0, VAL_BLK(&words));
  Cell obj;
  set_cell(&obj, T_OBJECT, ctx);
  for (uint32_t i = 1; i < CTX_LEN(ctx); i++) CTX_VALUE(ctx, i)->flags |= CF_UNCHANGED;
  EXPECT_EQ(query_object_changes(&obj, false)->type, T_NONE);
  CTX_VALUE(ctx, 2)->flags &= (uint8_t)~CF_UNCHANGED;   // b assigned
  // Only the cleared field appears, as a word bound back to the object's context.
  Cell r = *query_object_changes(&obj, false);
  EXPECT_EQ(M(r), "[b]");
  const Cell* w = VAL_BLK(&r);
  EXPECT_EQ(VAL_WORD_CTX(w), ctx) << "the word is bound to the object";
  // Querying with true still returns the changed field, but afterwards the next plain query finds
  // nothing.
  r = *query_object_changes(&obj, true);
  EXPECT_EQ(M(r), "[b]");
  EXPECT_EQ(query_object_changes(&obj, false)->type, T_NONE);
}

}  // namespace

// Equality between objects depends only on the context. A spec series in the cell does not change
// the result. A second context built from the same words is a different object under same?, equal?
// and strict-equal? alike.
TEST_F(Series, AnObjectIsItsContextWhateverElseItsCellCarries) {
  Cell words = B("self a");
  CtxH ctx = make_context_words(0, VAL_BLK(&words));
  Cell plain, with_spec, other;
  set_cell(&plain, T_OBJECT, ctx);
  set_cell(&with_spec, T_OBJECT, ctx, VAL_SERIES(&words));
  set_cell(&other, T_OBJECT, make_context_words(0, VAL_BLK(&words)));
  for (int action : {A_SAMEQ, A_EQUALQ, A_STRICT_EQUALQ}) {
    EXPECT_EQ(text_of(act(action, plain, with_spec)), "true") << action;
    EXPECT_EQ(text_of(act(action, plain, other)), "false") << action;
  }
  EXPECT_EQ(text_of(act(A_NOT_EQUALQ, with_spec, plain)), "false");
}
