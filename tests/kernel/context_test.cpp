// Contexts and binding: making and extending contexts, binding and
// rebinding, reading and writing words, argument contexts, functions,
// objects and construction.
#include <string>
#include <vector>

#include "data_support.h"
#include "kernel/memory.h"
#include "types/object.h"

namespace {

// Test fixture over KernelData whose helpers build word blocks, block cells and canonical symbols
// for the context and binding tests below.
class Contexts : public KernelData {
 protected:
  // A block of words built from a list; "name:" gives a set-word, ":name" a
  // get-word, "'name" a lit-word, "/name" a refinement, "[" ... "]" nesting,
  // digits an integer, "\"text" a string.  Kept on the save stack.
  SerH words(std::initializer_list<const char*> items) {
    // The stack holds the block now being filled at its back; only the outermost block is saved,
    // since every inner block is reachable from a cell of the block that encloses it.
    std::vector<SerH> stack{make_block(nullptr, 4)};
    save_series(stack[0]);
    for (const char* it : items) {
      std::string s = it;
      SerH cur = stack.back();
      // "[" appends a block cell to the current block and makes the new block current, so later
      // items land inside it until the matching "]" pops it.
      if (s == "[") {
        SerH inner = make_block(nullptr, 4);
        set_series(append_value(cur), T_BLOCK, inner, 0);
        stack.push_back(inner);
        continue;
      }
      if (s == "]") {
        stack.pop_back();
        continue;
      }
      Cell* c = append_value(cur);
      // Only the first character is tested, so "1" gives an integer through stoi, while a name
      // such as "a1" falls through to the word cases.
      if (isdigit((unsigned char)s[0])) {
        set_integer(c, std::stoi(s));
      } else if (s[0] == '"') {
        // The leading quote is dropped: "\"doc" gives the string doc, written into the last cell
        // of cur, the one just appended.
        SerH str = make_string_c(s.c_str() + 1);
        set_series(BLK_AT(cur, SER_TAIL(cur) - 1), T_STRING, str, 0);
      } else if (s.back() == ':') {
        init_word(c, intern_word(s.substr(0, s.size() - 1).c_str()), T_SET_WORD);
      } else if (s[0] == ':') {
        init_word(c, intern_word(s.c_str() + 1), T_GET_WORD);
      } else if (s[0] == '\'') {
        init_word(c, intern_word(s.c_str() + 1), T_LIT_WORD);
      } else if (s[0] == '/') {
        init_word(c, intern_word(s.c_str() + 1), T_REFINEMENT);
      } else {
        init_word(c, intern_word(s.c_str()));
      }
    }
    // Returns the outermost block, the only one placed on the save stack.
    return stack[0];
  }
  // A block value of a series.
  static Cell block(SerH series) {
    Cell v;
    set_series(&v, T_BLOCK, series, 0);
    return v;
  }
  // Tests compare against the canonical symbol, which is why "Alpha", "RW-WORD" and "Defined-Once"
  // find the same entries as their lower-case spellings.
  static Sym canon(const char* name) { return canonical_of(intern_word(name)); }
};

TEST_F(Contexts, MakeContextAndExtend) {
  SaveMark mark;
  // A two-slot context has two unset values and an end cell after them; its keys are then filled
  // by copying words out of throwaway blocks.
  CtxH c = make_context(0, 2, false);
  Cell obj;
  set_cell(&obj, T_OBJECT, c);
  save_value(&obj);
  EXPECT_EQ(CTX_LEN(c), 2u);
  EXPECT_EQ(SER_TAIL(CTX_KEYS(c)), 2u);
  EXPECT_EQ(CTX_VALUE(c, 0)->type, T_UNSET);
  EXPECT_EQ(CTX_VALUE(c, 2)->type, T_END);
  init_word_from(CTX_KEY(c, 0), BLK_AT(words({"alpha"}), 0));
  init_word_from(CTX_KEY(c, 1), BLK_AT(words({"beta"}), 0));

  // "Alpha" matches alpha canonically and binds to index 0, "beta:" binds to index 1, and gamma
  // and the refinement are left unbound.
  SerH blk = words({"Alpha", "gamma", "beta:", "/alpha"});
  bind_block(c, BLK_HEAD(blk), false);
  EXPECT_TRUE(word_is_bound(BLK_AT(blk, 0)));
  EXPECT_EQ(VAL_WORD_INDEX(BLK_AT(blk, 0)), 0u);
  EXPECT_FALSE(word_is_bound(BLK_AT(blk, 1)));   // not in the context: left alone
  EXPECT_EQ(VAL_WORD_INDEX(BLK_AT(blk, 2)), 1u);
  EXPECT_FALSE(word_is_bound(BLK_AT(blk, 3)));   // refinements stay unbound

  // With the extend flag the unknown word gamma is added as a new key, returned as index 2, so the
  // length grows from 2 to 3.
  EXPECT_EQ(bind_word(c, BLK_AT(blk, 1), true), 2);   // extends
  EXPECT_EQ(CTX_LEN(c), 3u);
  EXPECT_EQ(CTX_KEY(c, 2)->w3, canon("gamma"));
  EXPECT_EQ(find_word_index(c, BLK_AT(blk, 1)), 2);
  EXPECT_EQ(find_canon_index(c, canon("nothing-here")), -1);

  // A context made from c with the sharing flag reuses c's keys series but gets a values series of
  // its own.
  CtxH shared = make_context(c, 3, true);
  EXPECT_EQ(CTX_KEYS(shared), CTX_KEYS(c));
  EXPECT_NE(CTX_VALUES(shared), CTX_VALUES(c));
}

TEST_F(Contexts, ReadAndWriteWords) {
  SaveMark mark;
  SerH blk = words({"rw-word", "rw-other"});
  // Binding to the global context adds the two words there, so their values start unset.
  bind_global_block(BLK_HEAD(blk));
  Cell* w = BLK_AT(blk, 0);
  EXPECT_EQ(VAL_WORD_CTX(w), global_context);
  // Reading an unset word raises ERR_NO_VALUE, while the unset-ok reader returns the unset cell
  // itself.
  EXPECT_EQ(raised_code([&] { get_word_value(w); }), ERR_NO_VALUE);
  EXPECT_EQ(get_word_value_unset_ok(w)->type, T_UNSET);
  Cell five;
  set_integer(&five, 5);
  // CF_UNCHANGED is set by hand so the check below can show that a write clears it.
  CTX_VALUE(global_context, VAL_WORD_INDEX(w))->flags |= CF_UNCHANGED;
  Cell* slot = set_word_value(w, &five);
  EXPECT_EQ(VAL_INT(get_word_value(w)), 5);
  EXPECT_FALSE(slot->flags & CF_UNCHANGED);
  EXPECT_EQ(VAL_INT(get_global_value(canon("RW-WORD"))), 5);

  // A word never bound raises ERR_NOT_DEFINED both when read and when written.
  Cell unbound;
  init_word(&unbound, intern_word("rw-word"));
  EXPECT_EQ(raised_code([&] { get_word_value(&unbound); }), ERR_NOT_DEFINED);
  EXPECT_EQ(raised_code([&] { set_word_value(&unbound, &five); }), ERR_NOT_DEFINED);

  // With LF_PROTECTED on the key, a write raises ERR_LOCKED_WORD and the old value 5 remains; the
  // flag is cleared again so the global word is writable afterwards.
  CTX_KEY(global_context, VAL_WORD_INDEX(w))->lflags |= LF_PROTECTED;
  Cell six;
  set_integer(&six, 6);
  EXPECT_EQ(raised_code([&] { set_word_value(w, &six); }), ERR_LOCKED_WORD);
  EXPECT_EQ(VAL_INT(get_word_value(w)), 5);
  CTX_KEY(global_context, VAL_WORD_INDEX(w))->lflags &= (uint8_t)~LF_PROTECTED;
}

TEST_F(Contexts, GlobalIndexAndDefine) {
  // The defined key carries CF_UNBOUND; an unknown name and symbol 0 both give nullptr from the
  // key and value lookups.
  Cell* v = define_global("defined-once", T_INTEGER, 42);
  EXPECT_EQ(VAL_INT(v), 42);
  EXPECT_EQ(get_global_value(canon("Defined-Once")), v);
  Cell* k = get_global_key(canon("defined-once"));
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(k->flags & CF_UNBOUND);
  EXPECT_EQ(get_global_key(canon("never-defined-word")), nullptr);
  EXPECT_EQ(get_global_key(0), nullptr);
  EXPECT_EQ(get_global_value(0), nullptr);
  // The datatype words take the first slots.
  EXPECT_STREQ(symbol_name(get_global_key_at(T_BLOCK)->w1), "block!");
  // The value of the datatype word block! holds T_BLOCK in w1, the same slot number as its key.
  EXPECT_EQ(get_global_value(canon("block!"))->w1, (uint32_t)T_BLOCK);
}

TEST_F(Contexts, GlobalSeriesNeverMove) {
  SerH keys = CTX_KEYS(global_context);
  uint8_t* data = SER_DATA(keys);
  uint32_t tail = SER_TAIL(keys);
  // The global keys have room for at least 32768 entries; asking for more than the room raises
  // ERR_GLOBALS_FULL and leaves both the data pointer and the tail as they were, so pointers into
  // the keys stay valid.
  EXPECT_GE(SER_ROOM(keys), 32768u);
  EXPECT_EQ(raised_code([&] { expand_series(keys, tail, SER_ROOM(keys)); }), ERR_GLOBALS_FULL);
  EXPECT_EQ(SER_DATA(keys), data);
  EXPECT_EQ(SER_TAIL(keys), tail);
}

TEST_F(Contexts, RebindMovesOnlyTheOldContextsWords) {
  SaveMark mark;
  SerH names = words({"one", "two"});
  CtxH a = make_context_words(0, BLK_HEAD(names));
  Cell ov;
  set_cell(&ov, T_OBJECT, a);
  save_value(&ov);
  CtxH b = copy_context(a, false);
  set_cell(&ov, T_OBJECT, b);
  save_value(&ov);
  // Element 1 is the nested block [two [one]] and element 2 is global-thing, which gets bound to
  // the global context instead of a.
  SerH blk = words({"one", "[", "two", "[", "one", "]", "]", "global-thing"});
  bind_block(a, BLK_HEAD(blk), false);
  bind_global_word(BLK_AT(blk, 2));
  // Only words bound to a are moved to b, at every depth; their indexes are kept, so two stays at
  // index 1, and the global word is left where it was.
  rebind_block(b, BLK_HEAD(blk), a);
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(blk, 0)), b);
  SerH inner = BLK_AT(blk, 1)->w1;
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(inner, 0)), b);
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(BLK_AT(inner, 1)->w1, 0)), b);
  EXPECT_EQ(VAL_WORD_INDEX(BLK_AT(inner, 0)), 1u);
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(blk, 2)), global_context);
}

TEST_F(Contexts, MakeContextWordsTakesWordsAndSetWordsOnce) {
  SaveMark mark;
  // Only words and set-words become keys, each name once: the integer, the string, the second a
  // and the lit-word c are skipped, giving a and b.
  SerH spec = words({"a", "1", "b:", "\"doc", "a", "'c"});
  CtxH c = make_context_words(0, BLK_HEAD(spec));
  EXPECT_EQ(CTX_LEN(c), 2u);
  EXPECT_EQ(CTX_KEY(c, 0)->w3, canon("a"));
  EXPECT_EQ(CTX_KEY(c, 1)->w3, canon("b"));
  EXPECT_EQ(CTX_KEY(c, 2)->type, T_END);
}

TEST_F(Contexts, BindingDeepAndCyclicBlocks) {
  SaveMark mark;
  SerH names = words({"deep"});
  CtxH c = make_context_words(0, BLK_HEAD(names));
  Cell ov;
  set_cell(&ov, T_OBJECT, c);
  save_value(&ov);
  SerH head;
  // Each of the 200000 outer blocks holds the previous one as its only cell, so binding and
  // rebinding must reach a word nested that deep.
  const int depth = 200000;
  {
    GcBlock block;
    head = words({"deep"});
    SerH innermost = head;
    for (int i = 1; i < depth; i++) {
      SerH outer = make_block(nullptr, 1);
      set_series(append_value(outer), T_BLOCK, head, 0);
      head = outer;
    }
    save_series(head);
    // A block that holds itself, twice.
    set_series(append_value(innermost), T_BLOCK, innermost, 0);
    set_series(append_value(innermost), T_PAREN, innermost, 0);
  }
  bind_block(c, BLK_HEAD(head), false);
  SerH walk = head;
  while (BLK_AT(walk, 0)->type == T_BLOCK) walk = BLK_AT(walk, 0)->w1;
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(walk, 0)), c);
  CtxH d = copy_context(c, false);
  set_cell(&ov, T_OBJECT, d);
  save_value(&ov);
  rebind_block(d, BLK_HEAD(head), c);
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(walk, 0)), d);
  // No flag of the walk is left behind.
  EXPECT_EQ(SER(walk)->flags & 0x40, 0);
  EXPECT_EQ(SER(head)->flags & 0x40, 0);
}

TEST_F(Contexts, SharedBlockBoundFromEveryReferencesIndex) {
  SaveMark mark;
  CtxH c = make_context_words(0, BLK_HEAD(words({"p", "q"})));
  Cell ov;
  set_cell(&ov, T_OBJECT, c);
  save_value(&ov);
  SerH shared = words({"p", "q"});
  uint32_t stamp = SER(shared)->stamp;
  SerH outer = make_block(nullptr, 2);
  save_series(outer);
  // The shared block is met first at index 1 and then at index 0; both words end up bound, so
  // meeting it again from an earlier index still binds the words before the first one.
  set_series(append_value(outer), T_BLOCK, shared, 1);   // met first, from q
  set_series(append_value(outer), T_BLOCK, shared, 0);   // then from p
  bind_block(c, BLK_HEAD(outer), false);
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(shared, 0)), c);
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(shared, 1)), c);
  // The walk's use of the stamp word is undone, and the stamp moved on.
  EXPECT_NE(SER(shared)->stamp, stamp);
  EXPECT_LT(SER(shared)->stamp - stamp, 16u);

  // A block reached only from index 1 has the word before that index left unbound.
  SerH later = words({"p", "q"});
  SerH only_tail = make_block(nullptr, 1);
  save_series(only_tail);
  set_series(append_value(only_tail), T_BLOCK, later, 1);
  bind_block(c, BLK_HEAD(only_tail), false);
  EXPECT_FALSE(word_is_bound(BLK_AT(later, 0)));   // before the index: left alone
  EXPECT_TRUE(word_is_bound(BLK_AT(later, 1)));
}

TEST_F(Contexts, ArgumentContextFromSpec) {
  SaveMark mark;
  // Spec positions: 0 the doc string, 1 a, 2 its type block, 3 :b, 4 'c, 5 /ref, 6 d, 7 the block
  // [3]; the doc string makes no key.
  SerH spec = words({"\"doc", "a", "[", "integer!", "decimal!", "]", ":b", "'c", "/ref", "d", "[", "3", "]"});
  CtxH args = make_args_context(0, spec);
  ASSERT_EQ(CTX_LEN(args), 5u);
  struct Key { const char* name; uint8_t type; uint32_t type_block; };
  // w2 of each key holds the spec position of its type block, 2 for a and 7 for d, and 0 where
  // none follows.
  const Key keys[] = {{"a", T_WORD, 2}, {"b", T_GET_WORD, 0}, {"c", T_LIT_WORD, 0},
                      {"ref", T_REFINEMENT, 0}, {"d", T_WORD, 7}};
  for (uint32_t i = 0; i < 5; i++) {
    const Cell* k = CTX_KEY(args, i);
    EXPECT_EQ(k->w3, canon(keys[i].name)) << i;
    EXPECT_EQ(k->type, keys[i].type) << i;
    EXPECT_EQ(k->w2, keys[i].type_block) << i;
    EXPECT_TRUE(k->flags & CF_UNBOUND);
    EXPECT_EQ(CTX_VALUE(args, i)->type, T_UNSET);
  }
  // The type block is changed in place: its words become datatype cells, integer! and decimal! in
  // order.
  const Cell* types = BLK_HEAD(BLK_AT(spec, 2)->w1);
  EXPECT_EQ(types[0].type, T_DATATYPE);
  EXPECT_EQ(types[0].w1, (uint32_t)T_INTEGER);
  EXPECT_EQ(types[1].w1, (uint32_t)T_DECIMAL);
  const Cell* other = BLK_HEAD(BLK_AT(spec, 7)->w1);
  EXPECT_EQ(other[0].type, T_DATATYPE);   // a value gives its own datatype
  EXPECT_EQ(other[0].w1, (uint32_t)T_INTEGER);

  // Duplicates are compared canonically and across kinds, so a with /A clashes; a set-word or an
  // unknown type word in the spec raises ERR_INVALID_ARG.
  EXPECT_EQ(raised_code([&] { make_args_context(0, words({"a", "a"})); }), ERR_DUP_VARS);
  EXPECT_EQ(raised_code([&] { make_args_context(0, words({"a", "/A"})); }), ERR_DUP_VARS);
  EXPECT_EQ(raised_code([&] { make_args_context(0, words({"a:"})); }), ERR_INVALID_ARG);
  EXPECT_EQ(raised_code([&] { make_args_context(0, words({"a", "[", "not-a-type", "]"})); }),
            ERR_INVALID_ARG);
}

TEST_F(Contexts, MakeFunctionCopiesAndBinds) {
  SaveMark mark;
  // The leading [catch] is an attribute block, not an argument, so only x and y become keys.
  SerH spec = words({"[", "catch", "]", "x", "y"});
  SerH body = words({"x", "[", "y", "z", "]"});
  Cell s = block(spec), b = block(body), f;
  // The function holds copies of spec and body; in the body copy x binds to index 0, y inside the
  // nested block to index 1, and z stays unbound.
  make_function(&f, &s, &b, 0);
  save_value(&f);
  EXPECT_EQ(f.type, T_FUNCTION);
  EXPECT_NE(VAL_FUNC_SPEC(&f), spec);
  EXPECT_NE(f.w3, body);
  CtxH args = VAL_FUNC_ARGS(&f);
  EXPECT_EQ(CTX_LEN(args), 2u);
  const Cell* copy = BLK_HEAD(f.w3);
  EXPECT_EQ(VAL_WORD_CTX(&copy[0]), args);
  EXPECT_EQ(VAL_WORD_INDEX(&copy[0]), 0u);
  const Cell* inner = BLK_HEAD(copy[1].w1);
  EXPECT_EQ(VAL_WORD_INDEX(&inner[0]), 1u);
  EXPECT_FALSE(word_is_bound(&inner[1]));
  EXPECT_FALSE(word_is_bound(BLK_AT(body, 0)));   // the source is untouched

  Cell num;
  set_integer(&num, 1);
  SerH bad_attr = words({"[", "1", "]", "x"});
  Cell ba = block(bad_attr);
  // A spec or body that is not a block, or an attribute block holding an integer, raises
  // ERR_INVALID_ARG.
  EXPECT_EQ(raised_code([&] { Cell o; make_function(&o, &num, &b, 0); }), ERR_INVALID_ARG);
  EXPECT_EQ(raised_code([&] { Cell o; make_function(&o, &s, &num, 0); }), ERR_INVALID_ARG);
  EXPECT_EQ(raised_code([&] { Cell o; make_function(&o, &ba, &b, 0); }), ERR_INVALID_ARG);
  Cell word_block = block(words({"a", "b"}));
  EXPECT_TRUE(is_word_block(&word_block));
  // A non-block value passes the word-block check as well, while a block whose first cell is a
  // nested block does not.
  EXPECT_TRUE(is_word_block(&num));
  EXPECT_FALSE(is_word_block(&ba));
}

TEST_F(Contexts, ObjectsRepeatedSetWordsAndStoredValues) {
  SaveMark mark;
  // Keys come out as self, a, b, c: self is put first, a is listed once and its later value 2
  // wins, and c, with nothing after it, stays unset.
  SerH spec = words({"a:", "1", "a:", "2", "b:", "3", "c:"});
  Cell sv = block(spec);
  Cell obj = *build_object(&sv, 0, nullptr, 0);
  save_value(&obj);
  CtxH c = VAL_CTX(&obj);
  EXPECT_EQ(obj.type, T_OBJECT);
  ASSERT_EQ(CTX_LEN(c), 4u);   // self a b c
  EXPECT_EQ(SER_TAIL(CTX_KEYS(c)), 4u);
  EXPECT_EQ(CTX_KEY(c, 0)->w3, canon("self"));
  // The self value holds the new context in w1 and the spec series in w2.
  EXPECT_EQ(CTX_VALUE(c, 0)->w1, c);
  EXPECT_EQ(CTX_VALUE(c, 0)->w2, spec);
  EXPECT_EQ(VAL_INT(CTX_VALUE(c, 1)), 2);   // the later pair wins
  EXPECT_EQ(VAL_INT(CTX_VALUE(c, 2)), 3);
  EXPECT_EQ(CTX_VALUE(c, 3)->type, T_UNSET);   // a set-word with nothing after it
  for (uint32_t i = 0; i < 4; i++) EXPECT_TRUE(CTX_VALUE(c, i)->flags & CF_UNCHANGED) << i;
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(spec, 0)), c);   // the spec is bound to the object
  // After building, the call frames series is back to an empty tail.
  EXPECT_EQ(SER_TAIL(VAL_SERIES(CALL_FRAMES_CELL)), 0u);
}

TEST_F(Contexts, ObjectFromAnEmptyParentGetsSelfFirst) {
  SaveMark mark;
  // An empty parent still yields self at index 0, with the parent recorded on the new context.
  CtxH empty = make_context(0, 0, false);
  Cell ev_cell;
  set_cell(&ev_cell, T_OBJECT, empty);
  save_value(&ev_cell);
  SerH spec = words({"a:", "1"});
  Cell sv = block(spec);
  Cell obj = *build_object(&sv, empty, nullptr, 0);
  save_value(&obj);
  CtxH c = VAL_CTX(&obj);
  ASSERT_EQ(CTX_LEN(c), 2u);
  EXPECT_EQ(CTX_KEY(c, 0)->w3, canon("self"));
  EXPECT_EQ(CTX_VALUE(c, 0)->w1, c);
  EXPECT_EQ(VAL_INT(CTX_VALUE(c, 1)), 1);
  EXPECT_EQ(CTX(c)->parent, empty);
  // A spec that names self itself does not get a second self.
  SerH with_self = words({"self:", "2", "b:", "3"});
  sv = block(with_self);
  Cell o2 = *build_object(&sv, empty, nullptr, 0);
  save_value(&o2);
  EXPECT_EQ(CTX_LEN(VAL_CTX(&o2)), 2u);
}

TEST_F(Contexts, DerivedObjectsCopySeriesAndCloneFunctions) {
  SaveMark mark;
  // Parent: self, n (a block naming its own n), f (a function whose body reads n).
  SerH pspec = words({"n:", "f:"});
  Cell pv = block(pspec);
  Cell parent = *build_object(&pv, 0, nullptr, 0);
  save_value(&parent);
  CtxH p = VAL_CTX(&parent);
  // Field n holds the block [n] bound to the parent, and the body of f reads n from the parent and
  // arg from its own arguments.
  SerH nblock = words({"n"});
  bind_block(p, BLK_HEAD(nblock), false);
  set_series(CTX_VALUE(p, 1), T_BLOCK, nblock, 0);
  SerH fspec = words({"arg"});
  SerH fbody = words({"n", "arg"});
  bind_block(p, BLK_HEAD(fbody), false);
  Cell fs = block(fspec), fb = block(fbody);
  make_function(CTX_VALUE(p, 2), &fs, &fb, 0);

  SerH cspec = words({"extra:", "5"});
  Cell cv = block(cspec);
  // The child adds extra as key 3 after the parent's self, n and f.
  Cell child = *build_object(&cv, p, nullptr, 0);
  save_value(&child);
  CtxH c = VAL_CTX(&child);
  ASSERT_EQ(CTX_LEN(c), 4u);
  EXPECT_EQ(VAL_INT(CTX_VALUE(c, 3)), 5);
  // The block was copied and its words moved to the child.
  const Cell* nv = CTX_VALUE(c, 1);
  // The child's n is a copy of the block with its word rebound to the child; the parent's block
  // still points to the parent.
  EXPECT_NE(nv->w1, nblock);
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(nv->w1, 0)), c);
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(nblock, 0)), p);
  // The function is the child's own: its body reads the child's n and its own argument.
  const Cell* f = CTX_VALUE(c, 2);
  EXPECT_EQ(f->type, T_FUNCTION);
  // f is rebuilt for the child with its own body and argument context: its n reads the child and
  // its arg its own new arguments.
  EXPECT_NE(f->w3, CTX_VALUE(p, 2)->w3);
  EXPECT_NE(VAL_FUNC_ARGS(f), VAL_FUNC_ARGS(CTX_VALUE(p, 2)));
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(f->w3, 0)), c);
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(f->w3, 1)), VAL_FUNC_ARGS(f));
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(CTX_VALUE(p, 2)->w3, 0)), p);

  // No new words: the keys are shared with the parent.
  SerH same = words({"n:", "7"});
  Cell sv2 = block(same);
  Cell again = *build_object(&sv2, p, nullptr, 0);
  save_value(&again);
  EXPECT_EQ(CTX_KEYS(VAL_CTX(&again)), CTX_KEYS(p));
  EXPECT_EQ(VAL_INT(CTX_VALUE(VAL_CTX(&again), 1)), 7);

  // From a second object: its fields are copied in, rebound to the new one.
  Cell from_second = *build_object(&cv, p, &child, 0);
  save_value(&from_second);
  CtxH d = VAL_CTX(&from_second);
  ASSERT_EQ(CTX_LEN(d), 4u);
  EXPECT_EQ(VAL_INT(CTX_VALUE(d, 3)), 5);
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(CTX_VALUE(d, 1)->w1, 0)), d);
  EXPECT_EQ(VAL_WORD_CTX(BLK_AT(CTX_VALUE(d, 2)->w3, 0)), d);
}

TEST_F(Contexts, ConstructConvertsWords) {
  SaveMark mark;
  // Set-words in a row share the next value, so a and b both get on; on and yes give true, off
  // false, none the none value, while 'lit and other stay words.
  SerH spec = words({"a:", "b:", "on", "c:", "none", "d:", "'lit", "e:", "off", "f:", "other", "g:", "yes"});
  Cell sv = block(spec);
  Cell obj = *build_object(&sv, 0, nullptr, 2);
  save_value(&obj);
  CtxH c = VAL_CTX(&obj);
  auto field = [&](const char* n) { return CTX_VALUE(c, (uint32_t)find_canon_index(c, canon(n))); };
  EXPECT_TRUE(field("a")->type == T_LOGIC && VAL_LOGIC(field("a")));
  EXPECT_TRUE(field("b")->type == T_LOGIC && VAL_LOGIC(field("b")));
  EXPECT_EQ(field("c")->type, T_NONE);
  EXPECT_EQ(field("d")->type, T_WORD);
  EXPECT_TRUE(field("e")->type == T_LOGIC && !VAL_LOGIC(field("e")));
  EXPECT_EQ(field("f")->type, T_WORD);
  EXPECT_TRUE(field("g")->type == T_LOGIC && VAL_LOGIC(field("g")));

  // At the end of an empty block the next constructed value is NONE_CELL.
  Cell* pos = BLK_AT(words({}), 0);
  EXPECT_EQ(construct_next_value(c, pos, true), NONE_CELL);
}

TEST_F(Contexts, PathErrors) {
  SaveMark mark;
  SerH p = words({});
  Cell path;
  set_series(&path, T_PATH, p, 0);
  // An empty path, and a path whose first element is an integer, both raise ERR_INVALID_PATH.
  EXPECT_EQ(raised_code([&] { eval_path_get(&path); }), ERR_INVALID_PATH);
  set_integer(append_value(p), 1);
  EXPECT_EQ(raised_code([&] { eval_path_get(&path); }), ERR_INVALID_PATH);
  SerH q = words({"path-unset-word", "x"});
  bind_global_block(BLK_HEAD(q));
  set_series(&path, T_PATH, q, 0);
  // A path starting with an unset global word raises ERR_NO_VALUE before x is looked at.
  EXPECT_EQ(raised_code([&] { eval_path_get(&path); }), ERR_NO_VALUE);
  SerH r = words({"path-lonely-word"});
  bind_global_block(BLK_HEAD(r));
  Cell seven;
  set_integer(&seven, 7);
  set_word_value(BLK_AT(r, 0), &seven);
  set_series(&path, T_PATH, r, 0);
  // A path of one word set to 7 gives that word's value.
  EXPECT_EQ(VAL_INT(eval_path_get(&path)), 7);
}

}  // namespace
