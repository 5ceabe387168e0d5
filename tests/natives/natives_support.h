// Shared set-up for the natives' unit tests: boots the kernel by hand with
// the core boot block's actions, natives, system object and error catalogue
// (not the base code), once per test program.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "kernel/eval.h"
#include "support/catch.h"

void boot_core_for_natives();

// Each test on the booted core; what a test leaves on the save stack is
// dropped after it.
class BootedNatives : public ::testing::Test {
 protected:
  void SetUp() override {
    boot_core_for_natives();
    depth = save_depth();
  }
  void TearDown() override { restore_save_depth(depth); }
  uint32_t depth = 0;
};

// Evaluates the code: its result molded ("unset" for unset), or "error NNN"
// for an error value it answers or raises.
std::string run_tovra(const std::string& code);

// Hand-made port objects for the scheme handlers' tests: an object of the
// named fields, all none, kept on the save stack; and one of its fields
// (a test failure when absent).
inline Cell make_fields(std::initializer_list<const char*> names) {
  std::vector<Cell> words;
  for (const char* n : names) {
    Cell w;
    init_word(&w, intern_word(n));
    words.push_back(w);
  }
  Cell end;
  set_end(&end);
  words.push_back(end);
  CtxH ctx = make_context_words(0, words.data());
  for (uint32_t i = 0; i < CTX_LEN(ctx); i++) set_none(CTX_VALUE(ctx, i));
  Cell obj;
  set_cell(&obj, T_OBJECT, ctx);
  save_value(&obj);
  return obj;
}

inline Cell* field(const Cell& obj, const char* name) {
  int i = find_canon_index(VAL_CTX(&obj), canonical_of(intern_word(name)));
  EXPECT_GE(i, 0) << name;
  return CTX_VALUE(VAL_CTX(&obj), (uint32_t)i);
}

// Reads all that a scheme handler's port has waiting, through frame[1] set
// to a binary with room for `room` bytes a round.
inline std::vector<uint8_t> read_port_all(Cell* (*handler)(Cell*, int), Cell* frame, uint32_t room) {
  std::vector<uint8_t> out;
  SerH buf = make_string(nullptr, room);
  set_series(&frame[1], T_BINARY, buf, 0);
  save_value(&frame[1]);
  while (true) {
    SER(buf)->tail = 0;
    int32_t n = VAL_INT(handler(frame, A_READ));
    if (n <= 0) break;
    EXPECT_EQ(SER_TAIL(buf), (uint32_t)n);
    out.insert(out.end(), STR_HEAD(buf), STR_HEAD(buf) + n);
  }
  return out;
}

// Writes the bytes through a scheme handler's port: frame[1] a binary of
// them and the state's num their count; answers what the handler answers.
inline int32_t write_port(Cell* (*handler)(Cell*, int), Cell* frame, const Cell& state, const uint8_t* bytes,
                          size_t n) {
  set_series(&frame[1], T_BINARY, make_string(bytes, (uint32_t)n), 0);
  save_value(&frame[1]);
  set_integer(field(state, "num"), (int32_t)n);
  return VAL_INT(handler(frame, A_WRITE));
}
