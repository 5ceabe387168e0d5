// Symbols: the CRC-24, interning across letter case, canonical symbols,
// aliases, rehashing, word helpers and the word datatypes' actions.
#include <map>
#include <random>
#include <string>

#include "kernel/gc.h"
#include "data_support.h"
#include "kernel/typerow.h"

Cell* T_Word(Cell* args, int action);

namespace {

class Symbols : public KernelData {};

// The cast passes the bytes unchanged and strlen sets the length, so the argument must end in a
// NUL and can hold no embedded zero byte.
uint32_t crc(const char* s) { return compute_crc24((const uint8_t*)s, strlen(s)); }

TEST_F(Symbols, Crc24Vectors) {
  // An empty input gives a checksum of zero.
  EXPECT_EQ(crc(""), 0u);
  EXPECT_EQ(crc("a"), 0x935CC0u);
  EXPECT_EQ(crc("abc"), 1664899u);
  // The name hash folds case; the checksum does not.
  EXPECT_EQ(hash_name((const uint8_t*)"ABC", 3), crc("abc"));
  // The checksum itself is case-sensitive, so only hash_name may be used where spellings that
  // differ in case must meet.
  EXPECT_NE(crc("ABC"), crc("abc"));
  // The folding also covers bytes above 0x7F: these two spellings differ in case in both bytes and
  // still hash alike.
  EXPECT_EQ(hash_name((const uint8_t*)"\xC4x", 2), hash_name((const uint8_t*)"\xE4X", 2));
}

TEST_F(Symbols, CaseTables) {
  struct Case { uint8_t c, lower, upper; };
  // Each row gives a byte, its expected lowered form and its expected raised form; the rows that
  // map a byte to itself check that the neighbours of the letter ranges are left alone.
  const Case cases[] = {{'A', 'a', 'A'}, {'z', 'z', 'Z'}, {'@', '@', '@'}, {'[', '[', '['},
                        {0xC0, 0xE0, 0xC0}, {0xDE, 0xFE, 0xDE}, {0xD7, 0xD7, 0xD7},
                        {0xF7, 0xF7, 0xF7}, {0xDF, 0xDF, 0xDF}, {0xFF, 0xFF, 0x9F},
                        {0x9F, 0xFF, 0x9F}, {0x8A, 0x9A, 0x8A}, {0x9A, 0x9A, 0x8A},
                        {0x8D, 0x9D, 0x8D}, {0x9E, 0x9E, 0x8E}, {0x80, 0x80, 0x80},
                        {0x8C, 0x8C, 0x8C}, {0x9C, 0x9C, 0x9C}};
  for (const Case& c : cases) {
    // Streaming the byte as an int names the failing entry in the message.
    EXPECT_EQ(lower_case_table[c.c], c.lower) << (int)c.c;
    EXPECT_EQ(upper_case_table[c.c], c.upper) << (int)c.c;
  }
}

TEST_F(Symbols, CaseVariantsShareTheCanonicalSymbol) {
  Sym lower = intern_word("print");
  Sym mixed = intern_word("Print");
  // Each distinct spelling has its own number; only the canonical symbol is shared.
  EXPECT_NE(lower, mixed);
  EXPECT_EQ(canonical_of(mixed), canonical_of(lower));
  // The canonical symbol is the first spelling interned, not the lowered one, as the Reclaiming
  // tests show; here "print" is interned before "Print".
  EXPECT_EQ(canonical_of(lower), lower);
  EXPECT_EQ(intern_word("Print"), mixed);
  EXPECT_EQ(intern_word("print"), lower);
  EXPECT_EQ(intern_word("PRINT"), intern_word("PRINT"));
  EXPECT_EQ(canonical_of(intern_word("PRINT")), lower);
  EXPECT_STREQ(symbol_name(mixed), "Print");
  EXPECT_EQ(symbol_name_len(mixed), 5u);
  // With a length of 5 only the first five bytes are read, so "print-it" finds the existing
  // "print".
  EXPECT_EQ(intern_word("print-it", 5), lower);   // a length limits the name
  // Two reads in a row agree, so reading the last symbol does not itself create one.
  EXPECT_EQ(get_last_symbol() + 1, get_last_symbol() + 1);
  Sym fresh = intern_word("a-brand-new-word");
  // A spelling never seen before takes the highest number.
  EXPECT_EQ(fresh, get_last_symbol());
}

TEST_F(Symbols, CaseVariantAfterAnAliasStillJoinsItsWord) {
  Sym base = intern_word("colour-base");
  Sym variant = intern_word("Colour-Base");
  // A nonzero result is the new spelling's symbol; 0 means the alias was refused.
  Sym alias = alias_word(base, "hue-alias", 9);
  ASSERT_NE(alias, 0u);
  EXPECT_EQ(canonical_of(alias), base);
  EXPECT_EQ(intern_word("hue-alias"), alias);
  // Made after the alias, so the walk of the chain has to pass over it.
  Sym later = intern_word("COLOUR-BASE");
  EXPECT_EQ(canonical_of(later), base);
  EXPECT_EQ(intern_word("Colour-Base"), variant);
  EXPECT_EQ(intern_word("COLOUR-BASE"), later);
  // A case variant of the alias is the same word too.
  EXPECT_EQ(canonical_of(intern_word("Hue-Alias")), base);
  // The variant has its own number but still reaches the alias's target word.
  EXPECT_NE(intern_word("Hue-Alias"), alias);
}

TEST_F(Symbols, AliasFailures) {
  Sym one = intern_word("alias-one");
  Sym two = intern_word("alias-two");
  Sym a = alias_word(one, "alias-x", 7);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(alias_word(two, "alias-x", 7), 0u);     // already a spelling of one
  EXPECT_EQ(alias_word(two, "ALIAS-ONE", 9), 0u);   // case variant of another word
  // A name that already has a global definition can't become an alias.
  define_global("alias-global", T_INTEGER, 1);
  EXPECT_EQ(alias_word(one, "alias-global", 12), 0u);
}

TEST_F(Symbols, RehashKeepsEveryName) {
  // Enough canonical names to pass several table sizes.  Collection is held
  // off: this is about the table, and torture runs would crawl.
  GcBlock block;
  std::vector<Sym> syms;
  // 2500 names push the table through several growths before any look-up is checked.
  for (int i = 0; i < 2500; i++) syms.push_back(intern_word(("rehash-" + std::to_string(i)).c_str()));
  for (int i = 0; i < 2500; i++) {
    std::string name = "rehash-" + std::to_string(i);
    ASSERT_EQ(intern_word(name.c_str()), syms[i]) << name;
    ASSERT_STREQ(symbol_name(syms[i]), name.c_str());
    std::string upper = "REHASH-" + std::to_string(i);
    // The raised spellings are interned only after the growth, so they must still find the chain
    // of their canonical symbol.
    ASSERT_EQ(canonical_of(intern_word(upper.c_str())), syms[i]) << upper;
  }
}

// Random spellings and aliases against a model: every spelling keeps one
// number, and all case variants of a name (or of an alias) share one
// canonical symbol.
TEST_F(Symbols, InterningMatchesAModel) {
  GcBlock block;
  // A fixed seed makes any failure repeat exactly.
  std::mt19937 rng(777);
  std::map<std::string, Sym> exact;     // spelling -> symbol
  std::map<std::string, Sym> by_fold;   // folded spelling -> canonical symbol
  // The fold uses the kernel's own lowering table, so the model agrees with it on bytes above
  // 0x7F.
  auto fold = [](std::string s) {
    for (char& ch : s) ch = (char)lower_case_table[(uint8_t)ch];
    return s;
  };
  auto random_name = [&] {
    std::string n = "m-";
    int len = 1 + (int)(rng() % 3);
    // Seven bytes, both cases and a folding high-byte pair, give 7 + 49 + 343 = 399 possible
    // tails, so names and their case variants recur often in 3000 steps.
    for (int i = 0; i < len; i++) n += "abcAB\xC4\xE4"[rng() % 7];
    return n;
  };
  for (int step = 0; step < 3000; step++) {
    std::string name = random_name();
    // About one step in four reuses a seen spelling, once there is one.
    if (rng() % 4 == 0 && !exact.empty()) {
      // A case variant of a spelling seen before (aliases included).
      name = std::next(exact.begin(), (long)(rng() % exact.size()))->first;
      // Each byte flips case with even odds: a byte already in lowered form is raised, any other
      // byte is lowered.
      for (char& ch : name)
        if (rng() % 2) ch = (char)(lower_case_table[(uint8_t)ch] == (uint8_t)ch ? upper_case_table[(uint8_t)ch]
                                                                                    : lower_case_table[(uint8_t)ch]);
    } else if (rng() % 10 == 0 && !by_fold.empty()) {
      // Alias a fresh spelling to some existing word.
      std::string fresh = name + "-alias" + std::to_string(step);
      // The target is always a canonical symbol, taken from the folded map.
      Sym target = std::next(by_fold.begin(), (long)(rng() % by_fold.size()))->second;
      Sym a = alias_word(target, fresh.c_str(), fresh.size());
      // The step number makes the alias spelling new, even after folding, so alias_word must
      // accept it.
      ASSERT_NE(a, 0u) << fresh;
      exact[fresh] = a;
      by_fold[fold(fresh)] = target;
      // An alias is recorded in both maps directly and skips the interning checks.
      continue;
    }
    Sym s = intern_word(name.c_str(), name.size());
    auto e = exact.find(name);
    if (e != exact.end()) {
      // Interning a spelling again must give back the number it got before.
      ASSERT_EQ(s, e->second) << name;
    }
    exact[name] = s;
    auto f = by_fold.find(fold(name));
    if (f != by_fold.end()) {
      ASSERT_EQ(canonical_of(s), f->second) << name;
    } else {
      // A folded spelling not seen before must be its own canonical symbol, and it becomes the
      // model's canonical for that fold.
      ASSERT_EQ(canonical_of(s), s) << name;
      by_fold[fold(name)] = s;
    }
    // The symbol keeps the spelling exactly as given, case and high bytes included.
    ASSERT_EQ(std::string(symbol_name(s)), name);
  }
}

TEST_F(Symbols, WordHelpers) {
  Cell w;
  // A fresh word is unbound, with w2 zero.
  init_word(&w, intern_word("Helper"));
  EXPECT_EQ(w.type, T_WORD);
  EXPECT_TRUE(w.flags & CF_UNBOUND);
  EXPECT_EQ(w.w2, 0u);
  Cell key;
  // The copy keeps the spelling's symbol in w1 and puts the canonical symbol in w3.
  init_word_from(&key, &w);
  EXPECT_EQ(key.w1, w.w1);
  EXPECT_EQ(key.w3, canonical_of(intern_word("helper")));

  Sym table[] = {0, intern_word("alpha"), intern_word("beta"), canonical_of(intern_word("helper")), 0};
  // The match sits at table[3] and the result is 2; limits of 1 and 2 leave it out, so the default
  // 99 comes back.
  EXPECT_EQ(find_word_id(table, &w, 1, 3, 99), 2);
  EXPECT_EQ(find_word_id(table, &w, 1, 2, 99), 99);
  EXPECT_EQ(find_word_id(table, &w, 0, 0, 99), 2);
  Cell other;
  init_word(&other, intern_word("gamma"));
  // With limits of 0 and 0 a missing word gives -1, not the default.
  EXPECT_EQ(find_word_id(table, &other, 0, 0, 99), -1);
  Sym list[] = {intern_word("alpha"), intern_word("beta"), 0};
  // Positions count from 1 over a zero-ended list, and 0 means absent.
  EXPECT_EQ(find_symbol_position(list, intern_word("beta")), 2);
  EXPECT_EQ(find_symbol_position(list, intern_word("gamma")), 0);

  Cell a, b;
  init_word(&a, intern_word("abc"));
  init_word(&b, intern_word("ABC"));
  // A false third argument compares case-folded spellings; with true, "abc" sorts above "ABC".
  EXPECT_EQ(compare_words(&a, &b, false), 0);
  EXPECT_GT(compare_words(&a, &b, true), 0);
  init_word(&b, intern_word("abd"));
  EXPECT_LT(compare_words(&a, &b, false), 0);
  init_word(&b, intern_word("AB"));
  // "AB" is a prefix of the folded "abc", so the shorter word sorts lower.
  EXPECT_GT(compare_words(&a, &b, false), 0);
}

Cell call_word_action(int action, const Cell& a, const Cell& b) {
  // The two arguments fill the first cells and the third is marked as the end of the frame.
  Cell frame[3] = {a, b};
  set_end(&frame[2]);
  return *T_Word(frame, action);
}

TEST_F(Symbols, WordComparisonActions) {
  Cell abc, ABC, set_abc, abd, num;
  init_word(&abc, intern_word("abc"));
  init_word(&ABC, intern_word("ABC"));
  init_word(&set_abc, intern_word("abc"), T_SET_WORD);
  init_word(&abd, intern_word("abd"));
  set_integer(&num, 1);
  struct Case { int action; const Cell* a; const Cell* b; bool want; };
  // EQUALQ ignores both case and word type, while STRICT_EQUALQ here still ignores case but not
  // type; ordering is case-folded, so "abd" is greater than "ABC", and an integer argument makes
  // every test false except the not-equal ones.
  const Case cases[] = {
      {A_EQUALQ, &abc, &ABC, true},           {A_EQUALQ, &abc, &set_abc, true},
      {A_STRICT_EQUALQ, &abc, &ABC, true},    {A_STRICT_EQUALQ, &abc, &set_abc, false},
      {A_NOT_EQUALQ, &abc, &abd, true},       {A_STRICT_NOT_EQUALQ, &abc, &set_abc, true},
      {A_SAMEQ, &abc, &abc, true},            {A_SAMEQ, &abc, &abd, false},
      {A_LESSERQ, &abc, &abd, true},          {A_GREATERQ, &abd, &ABC, true},
      {A_GREATER_OR_EQUALQ, &abc, &ABC, true}, {A_LESSER_OR_EQUALQ, &abd, &abc, false},
      {A_EQUALQ, &abc, &num, false},          {A_NOT_EQUALQ, &abc, &num, true},
      {A_STRICT_NOT_EQUALQ, &abc, &num, true}, {A_LESSERQ, &abc, &num, false},
  };
  for (const Case& c : cases) {
    Cell r = call_word_action(c.action, *c.a, *c.b);
    // The action's name labels any failure.
    EXPECT_EQ(r.type, T_LOGIC) << action_names[c.action];
    EXPECT_EQ(VAL_LOGIC(&r), c.want) << action_names[c.action] << " " << symbol_name(VAL_SYM(c.a));
  }
}

TEST_F(Symbols, MakeAndToWords) {
  SaveMark mark;
  Cell target;
  init_datatype_cell(&target, T_SET_WORD);
  Cell str;
  // The string starts at index 2, so TO reads only "foo" of "xyfoo".
  set_series(&str, T_STRING, make_string_c("xyfoo"), 2);
  save_value(&str);
  Cell r = call_word_action(A_TO, target, str);
  EXPECT_EQ(r.type, T_SET_WORD);
  EXPECT_STREQ(symbol_name(VAL_SYM(&r)), "foo");
  // A word made by TO comes back bound to the global context.
  EXPECT_TRUE(word_is_bound(&r));
  EXPECT_EQ(VAL_WORD_CTX(&r), global_context);

  Cell dt;
  init_datatype_cell(&dt, T_INTEGER);
  init_datatype_cell(&target, T_WORD);
  // MAKE from a datatype gives a word spelled with the datatype's name.
  r = call_word_action(A_MAKE, target, dt);
  EXPECT_EQ(r.type, T_WORD);
  EXPECT_STREQ(symbol_name(VAL_SYM(&r)), "integer!");

  Cell lit;
  init_word(&lit, intern_word("unbound-thing"), T_LIT_WORD);
  // An unbound lit-word converted to a word is bound to the global context as well.
  r = call_word_action(A_TO, target, lit);
  EXPECT_EQ(r.type, T_WORD);
  EXPECT_EQ(VAL_WORD_CTX(&r), global_context);

  Cell empty;
  // At index 2, "ab" is at its tail, so there are no characters left to make a word from.
  set_series(&empty, T_STRING, make_string_c("ab"), 2);
  save_value(&empty);
  EXPECT_EQ(raised_code([&] { call_word_action(A_TO, target, empty); }), ERR_PAST_END);
  Cell num;
  set_integer(&num, 3);
  EXPECT_EQ(raised_code([&] { call_word_action(A_TO, target, num); }), ERR_EXPECT_SET);
  // An action the word types don't handle raises ERR_CANNOT_USE.
  EXPECT_EQ(raised_code([&] { call_word_action(A_ADD, target, num); }), ERR_CANNOT_USE);
}

}  // namespace

namespace {

class Reclaiming : public KernelData {};

std::string numbered(const char* stem, int i) { return std::string(stem) + std::to_string(i); }

TEST_F(Reclaiming, UnusedTransientSpellingsAreGivenBackAndTheirNumbersReused) {
  // This turns on reclaiming of transient spellings.
  start_reclaiming_words();
  SaveMark mark;
  Sym print = intern_word("print");
  Cell kept;
  init_word(&kept, intern_transient("kept-transient", 14));
  // Saving the word keeps this one spelling referenced through the collection.
  save_value(&kept);
  for (int i = 0; i < 5000; i++) {
    std::string n = numbered("gone-", i);
    // The results are dropped, so nothing refers to these 5000 spellings.
    intern_transient(n.c_str(), n.size());
  }
  Sym last = get_last_symbol();
  collect_garbage();
  // The numbers of the spellings nothing referred to come back, and the
  // look-ups pass over the slots they left.
  for (int i = 0; i < 5000; i++) {
    std::string n = numbered("back-", i);
    intern_transient(n.c_str(), n.size());
  }
  // All 5000 new spellings fit into freed numbers, so the highest number does not move.
  EXPECT_EQ(get_last_symbol(), last);
  EXPECT_STREQ(symbol_name(VAL_SYM(saved_cell(mark.depth))), "kept-transient");
  // The spelling that survived keeps its number.
  EXPECT_EQ(intern_transient("kept-transient", 14), VAL_SYM(saved_cell(mark.depth)));
  EXPECT_EQ(intern_word("print"), print);
  EXPECT_EQ(intern_transient("back-4999", 9), intern_transient("back-4999", 9));
}

TEST_F(Reclaiming, ASpellingTheCodeNamesKeepsItsCanonicalSymbol) {
  start_reclaiming_words();
  Sym canon = intern_transient("MixedCaseWord", 13);
  // The variant made by intern_word keeps the chain alive, and with it the canonical transient
  // spelling.
  Sym variant = intern_word("mixedcaseword");
  Sym loose = intern_transient("MIXEDCASEWORD", 13);
  collect_garbage();
  EXPECT_EQ(canonical_of(variant), canon);
  EXPECT_STREQ(symbol_name(canon), "MixedCaseWord");
  EXPECT_EQ(intern_transient("MixedCaseWord", 13), canon);
  // The unused case variant left the chain; spelled again it joins anew.
  Sym again = intern_transient("MIXEDCASEWORD", 13);
  EXPECT_EQ(canonical_of(again), canon);
  EXPECT_STREQ(symbol_name(again), "MIXEDCASEWORD");
  (void)loose;
}

TEST_F(Reclaiming, GlobalSlotsOfUnsetUnusedWordsAreReused) {
  start_reclaiming_words();
  SaveMark mark;
  Cell held;
  init_word(&held, intern_transient("held-global", 11));
  // Binding gives the word a slot in the global context; only this word is saved.
  bind_global_word(&held);
  save_value(&held);
  Cell valued;
  init_word(&valued, intern_transient("valued-global", 13));
  bind_global_word(&valued);
  Cell v;
  set_integer(&v, 7);
  // This word is never saved, but it has a value.
  set_word_value(&valued, &v);
  uint32_t tail = CTX_LEN(global_context);
  for (int i = 0; i < 100; i++) {
    Cell w;
    std::string n = numbered("slot-", i);
    init_word(&w, intern_transient(n.c_str(), n.size()));
    bind_global_word(&w);
  }
  // Each new bound word adds one slot.
  EXPECT_EQ(CTX_LEN(global_context), tail + 100);
  collect_garbage();
  for (int i = 0; i < 100; i++) {
    Cell w;
    std::string n = numbered("other-", i);
    init_word(&w, intern_transient(n.c_str(), n.size()));
    bind_global_word(&w);
  }
  // After the collection the 100 unset, unreferenced slots are reused, so the length stays the
  // same.
  EXPECT_EQ(CTX_LEN(global_context), tail + 100);
  // A word in use and a word with a value keep their slots.
  const Cell* h = saved_cell(mark.depth);
  // The saved word's slot still holds its own key.
  EXPECT_EQ(get_global_key(VAL_CANON(h)), CTX_KEY(global_context, VAL_WORD_INDEX(h)));
  // The valued word is still found by its canonical symbol, with its integer value.
  Cell* got = get_global_value(canonical_of(intern_transient("valued-global", 13)));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->type, T_INTEGER);
}

}  // namespace
