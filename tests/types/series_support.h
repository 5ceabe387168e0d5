// Shared set-up for the series tests: a started kernel with collection held
// off (test values live only in C++ locals), a tiny reader for block and
// string literals, a printer, and frames for the refinement-heavy actions.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scalar_support.h"
#include "types/compare.h"
#include "types/series.h"

void start_series_kernel();

class Series : public ::testing::Test {
 protected:
  void SetUp() override {
    start_series_kernel();
    gc_blocker++;
  }
  void TearDown() override { gc_blocker--; }
};

// Reads a small subset of the notation: integers, decimals, words, set-
// words, refinements, "strings", #"c" chars, #{hex} binaries, %files,
// none/true/false words stay words, [blocks] and (parens).
Cell V(const std::string& text);          // one value
Cell B(const std::string& text);          // a block of the values
Cell S(const std::string& text, int type = T_STRING);   // a string kind
Cell Bin(const std::string& bytes);       // a binary of these bytes
// Molds a value the way the tests expect to read it: blocks as [..],
// strings in quotes, binaries as #{..}, chars as #"c", words bare.
std::string M(const Cell& v);
// The same series value at another index.
inline Cell at_index(Cell v, uint32_t i) { v.w2 = i; return v; }
// The text (bytes) of a string kind from its index.
std::string T(const Cell& v);

// A frame: slot 0 the series, then (slot, value) pairs; every other slot
// none.  Calls the handler of the series' datatype.
using Slots = std::vector<std::pair<int, Cell>>;
Cell run(int action, const Cell& series, const Slots& slots = {});
// A refinement slot switched on.
inline std::pair<int, Cell> on(int slot) { return {slot, LOG(true)}; }
// Calls a native with the given frame slots.
Cell call_native(Cell* (*fn)(Cell*, Pos*), const Slots& slots);

// A stand-in function value whose body is C++: arity 2 unless given.
Cell test_function(std::function<Cell(const Cell&, const Cell&)> body, int arity = 2);
