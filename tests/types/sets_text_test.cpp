// The set natives and the text natives (case, tabs, reverse, shift, hex,
// cloaking, minimum-of / maximum-of).
#include "series_support.h"

#include <random>

Cell* N_union(Cell*, Pos*);
Cell* N_intersect(Cell*, Pos*);
Cell* N_exclude(Cell*, Pos*);
Cell* N_difference(Cell*, Pos*);
Cell* N_unique(Cell*, Pos*);
Cell* N_lowercase(Cell*, Pos*);
Cell* N_uppercase(Cell*, Pos*);
Cell* N_entab(Cell*, Pos*);
Cell* N_detab(Cell*, Pos*);
Cell* N_reverse(Cell*, Pos*);
Cell* N_shift(Cell*, Pos*);
Cell* N_to_hex(Cell*, Pos*);
Cell* N_dehex(Cell*, Pos*);
Cell* N_encloak(Cell*, Pos*);
Cell* N_decloak(Cell*, Pos*);
Cell* N_minimum_of(Cell*, Pos*);
Cell* N_maximum_of(Cell*, Pos*);

namespace {

using NativeRoutine = Cell* (*)(Cell*, Pos*);

TEST_F(Series, SetOperationsTable) {
  // Each case holds the native, its two operands, the extra refinement slots to pass, and the
  // expected molded result. In `refs`, `on(n)` switches on the refinement at slot n and `{4,
  // I(2)}` puts an argument at slot 4. Slot 3 with a size of 2 groups a block into two-value
  // records: "a 1" and "a 9" then differ as wholes, so both are kept. Slot 2 makes string
  // comparison case-sensitive, which keeps "a" and "A" apart.
  struct SC { NativeRoutine fn; Cell a, b; Slots refs; const char* want; };
  std::vector<SC> cs = {
      {N_union, B("a b"), B("b c"), {}, "[a b c]"},
      {N_union, B("a b a"), B("c a"), {}, "[a b c]"},
      {N_union, B("a 1 b 2"), B("a 1 c 3"), {on(3), {4, I(2)}}, "[a 1 b 2 c 3]"},
      {N_union, B("a 1 b 2"), B("a 9 c 3"), {on(3), {4, I(2)}}, "[a 1 b 2 a 9 c 3]"},
      {N_union, B("\"a\""), B("\"A\""), {}, "[\"a\"]"},
      {N_union, B("\"a\""), B("\"A\""), {on(2)}, "[\"a\" \"A\"]"},
      {N_union, B("1"), B("1.0"), {}, "[1 1.0]"},   // records need the same datatype
      {N_intersect, B("1 2 3"), B("3 2 9"), {}, "[2 3]"},
      {N_intersect, S("abc"), S("bcd"), {}, "\"bc\""},
      {N_intersect, S("aBc"), S("bcd"), {on(2)}, "\"c\""},
      {N_exclude, B("1 2 3"), B("2"), {}, "[1 3]"},
      {N_exclude, S("abcb"), S("b"), {}, "\"ac\""},
      {N_difference, B("1 2"), B("2 3"), {}, "[1 3]"},
      {N_difference, S("abc"), S("cd"), {}, "\"abd\""},
      {N_union, S("ab", T_FILE), S("bc", T_FILE), {}, "\"abc\""},   // text results are string!
      {N_union, B(""), B(""), {}, "[]"},
      {N_intersect, B("[1] [2]"), B("[2]"), {}, "[[2]]"},
  };
  for (auto& c : cs) {
    // The slots are copied for each case so the table entry stays unchanged. Operands always go at
    // slots 0 and 1, after whatever refinements the case lists.
    Slots slots = c.refs;
    slots.push_back({0, c.a});
    slots.push_back({1, c.b});
    // The operands are streamed into the failure message so a failing row can be told apart from
    // the others.
    EXPECT_EQ(M(call_native(c.fn, slots)), c.want) << M(c.a) << " " << M(c.b);
  }
  // Unique keeps the first occurrence of each value in its original order. Slot 1 turns on case
  // sensitivity, which keeps all four letters of "aAbBa" distinct.
  EXPECT_EQ(M(call_native(N_unique, {{0, B("1 1 2 1")}})), "[1 2]");
  EXPECT_EQ(M(call_native(N_unique, {{0, S("aAbBa")}})), "\"ab\"");
  EXPECT_EQ(M(call_native(N_unique, {{0, S("aAbBa")}, on(1)})), "\"aAbB\"");
  // With record size 2, the duplicate pair "a 1" collapses while "b 2" survives.
  EXPECT_EQ(M(call_native(N_unique, {{0, B("a 1 a 1 b 2")}, on(2), {3, I(2)}})), "[a 1 b 2]");
  // A paren series passed to unique must come back as a paren, not as a plain block.
  Cell p = B("a b a");
  p.type = T_PAREN;
  EXPECT_EQ(call_native(N_unique, {{0, p}}).type, T_PAREN);
  // A string cannot be combined with a block, nor with a file, even though two files combine into
  // a string.
  EXPECT_RAISES(ERR_EXPECT_SET, call_native(N_union, {{0, S("a")}, {1, B("a")}}));
  EXPECT_RAISES(ERR_EXPECT_SET, call_native(N_union, {{0, S("a")}, {1, S("a", T_FILE)}}));
  // A date is not a set type, so it raises an argument error rather than the set-type error.
  EXPECT_RAISES(ERR_INVALID_ARG, call_native(N_difference, {{0, DT(2000, 1, 1)}, {1, I(1)}}));
}

TEST_F(Series, BitsetSets) {
  // The string builder supplies the raw bytes, and the cell is then retyped as a bitset.
  auto bits = [](std::string b) { Cell c = S(b); c.type = T_BITSET; return c; };
  // The result is always as long as the longer operand, with the shorter one read as zero-padded.
  // For example, 01 02 OR 10 gives 11 02.
  EXPECT_EQ(M(call_native(N_union, {{0, bits("\x01\x02")}, {1, bits("\x10")}})), "bits#{1102}");
  EXPECT_EQ(M(call_native(N_intersect, {{0, bits("\x03\x02")}, {1, bits("\x01")}})), "bits#{0100}");
  EXPECT_EQ(M(call_native(N_exclude, {{0, bits("\x03")}, {1, bits("\x01\xff")}})), "bits#{0200}");
  EXPECT_EQ(M(call_native(N_difference, {{0, bits("\x03")}, {1, bits("\x05")}})), "bits#{06}");
}

TEST_F(Series, LargeBlockSetsStayLinear) {
  std::string a, b;
  // a holds 0..19999 and b holds 10000..29999, so they overlap in exactly 10000 values. That gives
  // a union of 30000 and an intersection of 10000. The intersection's first element, 10000, shows
  // that a's order is kept.
  for (int k = 0; k < 20000; k++) { a += std::to_string(k) + " "; b += std::to_string(k + 10000) + " "; }
  Cell u = call_native(N_union, {{0, B(a)}, {1, B(b)}});
  EXPECT_EQ(VAL_TAIL(&u), 30000u);
  Cell i = call_native(N_intersect, {{0, B(a)}, {1, B(b)}});
  EXPECT_EQ(VAL_TAIL(&i), 10000u);
  EXPECT_EQ(VAL_INT(VAL_BLK(&i)), 10000);
}

TEST_F(Series, ChangeCase) {
  Cell s = S("abc");
  // Slot 1 with a count of 2 limits the change to the first two characters.
  call_native(N_uppercase, {{0, s}, on(1), {2, I(2)}});
  EXPECT_EQ(T(s), "ABc");
  Cell t = S("HeLLo");
  // Starting at index 1 leaves the leading "H" untouched.
  call_native(N_lowercase, {{0, at_index(t, 1)}});
  EXPECT_EQ(T(t), "Hello");
  Cell u = S("abcdef");
  // The limit can also be a position in the same series. Here the change runs from index 1 up to
  // index 3, not including it, giving "BC".
  call_native(N_uppercase, {{0, at_index(u, 1)}, on(1), {2, at_index(u, 3)}});
  EXPECT_EQ(T(u), "aBCdef");
  // A count past the tail is clamped to the rest of the series.
  call_native(N_uppercase, {{0, u}, on(1), {2, I(99)}});
  EXPECT_EQ(T(u), "ABCDEF");
  EXPECT_EQ(M(call_native(N_lowercase, {{0, CH('Q')}})), "#\"q\"");
  // A negative count is out of range, and a string limit is the wrong type.
  EXPECT_RAISES(ERR_OUT_OF_RANGE, call_native(N_uppercase, {{0, S("a")}, on(1), {2, I(-1)}}));
  EXPECT_RAISES(ERR_INVALID_ARG, call_native(N_uppercase, {{0, S("a")}, on(1), {2, S("a")}}));
}

TEST_F(Series, EntabDetab) {
  // The default tab width is 4. Eight leading spaces become two tabs, and six become one tab plus
  // two spaces.
  struct E { const char* in; int size; const char* want; };
  std::vector<E> es = {
      {"        x", 0, "\t\tx"},
      {"      x", 0, "\t  x"},
      {"   \tx", 0, "\tx"},        // spaces before a tab are dropped
      {"  \n    y  z", 0, "\n\ty  z"},
      {"a    b", 0, "a    b"},     // only leading runs
      {"    x", 2, "\t\tx"},
  };
  for (auto& e : es) {
    Cell s = S(e.in);
    Slots slots = {{0, s}};
    // A size of 0 here means the default, so the refinement is only passed when the size is
    // non-zero.
    if (e.size) { slots.push_back(on(1)); slots.push_back({2, I(e.size)}); }
    call_native(N_entab, slots);
    EXPECT_EQ(T(s), e.want) << "[" << e.in << "]";
  }
  struct D { const char* in; int at; int size; const char* want; };
  std::vector<D> ds = {
      {"ab\tc", 0, -1, "ab  c"},
      {"\tx\n\ty", 0, -1, "    x\n    y"},
      {"a\tb", 0, 3, "a  b"},
      {"a\tb\t", 0, 0, "ab"},
      {"x\ta\tb", 1, -1, "x    a   b"},   // columns count from the index
  };
  for (auto& d : ds) {
    Cell s = at_index(S(d.in), (uint32_t)d.at);
    Slots slots = {{0, s}};
    // A size of -1 means the refinement is omitted, while 0 is passed explicitly.
    if (d.size >= 0) { slots.push_back(on(1)); slots.push_back({2, I(d.size)}); }
    Cell r = call_native(N_detab, slots);
    // The result keeps the caller's index, so it is re-based to index 0 to compare the whole text.
    EXPECT_EQ(T(at_index(r, 0)), d.want) << "[" << d.in << "]";
    EXPECT_EQ(VAL_INDEX(&r), (uint32_t)d.at);
  }
  EXPECT_RAISES(ERR_INVALID_ARG, call_native(N_detab, {{0, S("a")}, on(1), {2, I(-1)}}));
}

TEST_F(Series, Reverse) {
  Cell b = B("1 2 3");
  call_native(N_reverse, {{0, b}});
  EXPECT_EQ(M(b), "[3 2 1]");
  Cell p = B("1 2 3");
  // A count of 2 reverses only the first two values.
  call_native(N_reverse, {{0, p}, on(1), {2, I(2)}});
  EXPECT_EQ(M(p), "[2 1 3]");
  Cell s = S("abcd");
  // Reversing from index 1 turns "bcd" into "dcb", leaving "a" in place.
  call_native(N_reverse, {{0, at_index(s, 1)}});
  EXPECT_EQ(T(s), "adcb");
  // A position limit at index 2 reverses only "ad", giving "dacb". The count of 99 that follows is
  // clamped, so the whole of "dacb" is reversed to "bcad".
  call_native(N_reverse, {{0, s}, on(1), {2, at_index(s, 2)}});
  EXPECT_EQ(T(s), "dacb");
  call_native(N_reverse, {{0, s}, on(1), {2, I(99)}});
  EXPECT_EQ(T(s), "bcad");
  // A pair swaps its x and y, and a tuple reverses its components.
  Cell pr = call_native(N_reverse, {{0, P(1, 2)}});
  EXPECT_EQ(VAL_PAIR_X(&pr), 2);
  EXPECT_EQ(VAL_PAIR_Y(&pr), 1);
  Cell t = call_native(N_reverse, {{0, TUP({1, 2, 3})}});
  EXPECT_TRUE(same_cell(t, TUP({3, 2, 1})));
  EXPECT_RAISES(ERR_OUT_OF_RANGE, call_native(N_reverse, {{0, S("ab")}, on(1), {2, I(0)}}));
  Cell one = S("a");
  call_native(N_reverse, {{0, one}});
  EXPECT_EQ(T(one), "a");
}

TEST_F(Series, Shift) {
  // Slot 2 selects a left shift and slot 3 the logical variant. Logical right shift of -8 by 1
  // zero-fills to 0x7FFFFFFC, which is 2147483644. A shift of 33 acts as 1, so 1 becomes 2. A
  // shift of 32 acts as 0, so -1 is unchanged.
  struct SH { int32_t v; int bits; bool left, logical; int32_t want; };
  std::vector<SH> ss = {
      {-8, 1, false, false, -4},
      {-8, 1, false, true, 2147483644},
      {1, 33, true, false, 2},
      {1, 31, true, false, -2147483647 - 1},
      {256, 4, false, false, 16},
      {-1, 32, false, true, -1},   // bits are taken modulo 32
  };
  for (auto& s : ss) {
    Slots slots = {{0, I(s.v)}, {1, I(s.bits)}};
    if (s.left) slots.push_back(on(2));
    if (s.logical) slots.push_back(on(3));
    Cell r = call_native(N_shift, slots);
    EXPECT_EQ(VAL_INT(&r), s.want) << s.v << " " << s.bits;
  }
  Cell b = Bin(std::string("\x81\x81\x81", 3));
  // Slots 4 and 5 limit the shift to one byte: 0x81 shifted right by 1 gives 0x40, and the other
  // bytes are untouched.
  call_native(N_shift, {{0, b}, {1, I(1)}, on(4), {5, I(1)}});
  EXPECT_EQ(M(b), "#{408181}");   // a binary's right shift zero-fills by default
  call_native(N_shift, {{0, at_index(b, 1)}, {1, I(1)}, on(3)});
  EXPECT_EQ(M(b), "#{40C0C0}");   // /logical sign-fills
  // Shifting 40 C0 C0 left by 2 gives all zeros. Bits leaving each byte are lost, not carried into
  // the next byte; a single 24-bit shift would leave 03 03 00.
  call_native(N_shift, {{0, b}, {1, I(2)}, on(2)});
  EXPECT_EQ(M(b), "#{000000}");
  // A part length of 0 is out of range.
  EXPECT_RAISES(ERR_OUT_OF_RANGE, call_native(N_shift, {{0, Bin("a")}, {1, I(1)}, on(4), {5, I(0)}}));
}

TEST_F(Series, HexText) {
  // Integers are rendered as 32-bit two's complement with eight hex digits.
  EXPECT_EQ(M(call_native(N_to_hex, {{0, I(255)}})), "#000000FF");
  EXPECT_EQ(M(call_native(N_to_hex, {{0, I(-1)}})), "#FFFFFFFF");
  struct H { const char* in; const char* want; };
  std::vector<H> hs = {
      {"a%20b", "a b"}, {"%41%62", "Ab"}, {"%zzx", "%zzx"}, {"%00x", "%00x"},
      {"ab%4", "ab%4"}, {"ab%", "ab%"}, {"%%41", "%%41"}, {"%4g%41", "%4gA"},
  };
  for (auto& h : hs) EXPECT_EQ(T(call_native(N_dehex, {{0, S(h.in)}})), h.want) << h.in;
}

TEST_F(Series, CloakRoundTrips) {
  // The fixed seed makes the 50 rounds repeatable. Data is 0 to 39 random bytes and the key is 1
  // to 30 bytes. The refinement at slot 2 is switched on at random.
  std::mt19937 rng(5);
  for (int round = 0; round < 50; round++) {
    std::string data, key;
    for (int k = (int)(rng() % 40); k > 0; k--) data.push_back((char)(rng() & 0xff));
    for (int k = 1 + (int)(rng() % 30); k > 0; k--) key.push_back((char)(rng() & 0xff));
    bool with = rng() & 1;
    Cell d = Bin(data);
    Slots slots = {{0, d}, {1, Bin(key)}};
    if (with) slots.push_back(on(2));
    call_native(N_encloak, slots);
    // Only data longer than two bytes is required to change; shorter runs check just the round
    // trip.
    if (data.size() > 2) {
      EXPECT_NE(T(d), data);
    }
    // Decloak reuses the same slots, including the refinement choice, so it undoes exactly what
    // encloak did.
    call_native(N_decloak, slots);
    EXPECT_EQ(T(d), data);
  }
  Cell d = S("secret");
  call_native(N_encloak, {{0, d}, {1, S("k1")}});
  std::string once = T(d);
  call_native(N_decloak, {{0, d}, {1, S("k2")}});
  EXPECT_NE(T(d), "secret");   // the wrong key does not restore it
  // An empty key is the built-in default key: a real scrambling that the
  // same empty key undoes.
  Cell e = S("secret data");
  call_native(N_encloak, {{0, e}, {1, S("")}});
  EXPECT_NE(T(e), "secret data");
  call_native(N_decloak, {{0, e}, {1, S("")}});
  EXPECT_EQ(T(e), "secret data");
  Cell empty = S("");
  // Empty data stays empty whatever the key.
  EXPECT_EQ(T(call_native(N_encloak, {{0, empty}, {1, S("k")}})), "");
}

TEST_F(Series, MinimumOfNatives) {
  // The result is the series positioned at the extreme value. The minimum 1 of "3 1 2" is at index
  // 1, and the maximum "z" of "abzc" is at index 2. With record size 2, only the first value of
  // each record is compared, so "c" at index 4 wins. An empty block yields none.
  Cell r = call_native(N_minimum_of, {{0, B("3 1 2")}});
  EXPECT_EQ(VAL_INDEX(&r), 1u);
  r = call_native(N_maximum_of, {{0, S("abzc")}});
  EXPECT_EQ(VAL_INDEX(&r), 2u);
  r = call_native(N_maximum_of, {{0, B("a 9 b 1 c 5")}, on(1), {2, I(2)}});
  EXPECT_EQ(VAL_INDEX(&r), 4u);
  EXPECT_EQ(call_native(N_minimum_of, {{0, B("")}}).type, T_NONE);
}

}  // namespace
