// The compress port handler on hand-made port objects: the zlib state stays
// in native memory (the locals hold only a checked handle), the output is a
// CompressedBinary or a bare zlib stream, and the trailer is held back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "kernel/eval.h"
#include "natives/compress.h"
#include "ports/port.h"
#include "natives_support.h"

// An action on a port made by hand, through the scheme's operations.
static Cell* compress_action(Cell* frame, int action) { return scheme_ops_call(compress_scheme_ops, frame, action); }

namespace {

using Bytes = std::vector<uint8_t>;

// Interns the word by name and stores it in the named field; used for direction and algorithm.
void set_word_field(const Cell& obj, const char* name, const char* word) {
  init_word(field(obj, name), intern_word(word));
}

struct TestPort {
  Cell port, state;
  Cell frame[4];

  // The locals template has six fields and the scheme is initialised from it first. A_INIT then
  // reads the direction and algorithm words; frame[1] is none, so there is no URL spec.
  TestPort(const char* direction, const char* algorithm) {
    Cell locals_template = make_fields({"do-compress", "state", "outbuf", "inbuf", "algorithm", "length"});
    init_compress_scheme(&locals_template);
    port = make_fields({"scheme", "host", "locals", "state", "direction", "algorithm"});
    port.type = T_PORT;
    state = make_fields({"flags", "tail", "num", "index"});
    set_integer(field(state, "flags"), 0);
    *field(port, "state") = state;
    set_word_field(port, "direction", direction);
    // A null algorithm leaves the field unset. The one-shot test then expects the trailer to be
    // kept, as with "tovra".
    if (algorithm) set_word_field(port, "algorithm", algorithm);
    frame[0] = port;
    set_none(&frame[1]);
    compress_action(frame, A_INIT);
  }
  Cell locals() { return *field(port, "locals"); }
  void act(int action) { compress_action(frame, action); }

  int32_t write(const uint8_t* bytes, size_t n) { return write_port(compress_action, frame, state, bytes, n); }

  // A small buffer, so reads take several rounds.
  Bytes read_all() { return read_port_all(compress_action, frame, 100); }
};

class CompressPort : public BootedNatives {};

// A ten-letter cycle raised by i/1000, so the text shifts every thousand bytes. For example, i =
// 2500 gives 'a' + 2 = 'c'. The result is 20000 bytes that compress well but not trivially.
Bytes sample() {
  Bytes b;
  for (int i = 0; i < 20000; i++) b.push_back((uint8_t)"abcdefghij"[i % 10] + (uint8_t)(i / 1000));
  return b;
}

TEST_F(CompressPort, CompressesToTheOneShotBytes) {
  Bytes in = sample(), want;
  // The one-shot output with its trailer is the reference for all three algorithms.
  ASSERT_EQ(press_compress_bytes(in.data(), in.size(), want), Z_OK);
  for (const char* alg : {"tovra", "deflate", (const char*)nullptr}) {
    // The count is taken before the port exists, so open and close must each move it by exactly
    // one.
    size_t open_before = press_streams_open_count();
    TestPort p("compress", alg);
    Cell locals = p.locals();
    ASSERT_EQ(locals.type, T_OBJECT);
    EXPECT_EQ(field(locals, "do-compress")->type, T_LOGIC);
    // The "compress" direction sets do-compress to true, while state stays none until A_OPEN.
    EXPECT_TRUE(VAL_LOGIC(field(locals, "do-compress")));
    EXPECT_EQ(field(locals, "state")->type, T_NONE);

    p.act(A_OPEN);
    // Once open, both bits of the 0x80020 mask must be set in the port state's flags.
    EXPECT_EQ(VAL_INT(field(p.state, "flags")) & 0x80020, 0x80020);
    // The locals hold a number naming the stream, never the stream's bytes.
    EXPECT_EQ(field(locals, "state")->type, T_INTEGER);
    EXPECT_EQ(press_streams_open_count(), open_before + 1);

    // Two writes of uneven size split the input at 12345, and locals/length must sum them to
    // 20000.
    EXPECT_EQ(p.write(in.data(), 12345), 12345);
    EXPECT_EQ(p.write(in.data() + 12345, in.size() - 12345), (int32_t)(in.size() - 12345));
    EXPECT_EQ(VAL_INT(field(locals, "length")), (int32_t)in.size());
    p.act(A_UPDATE);
    Bytes got = p.read_all();
    Bytes expect = want;
    // "deflate" yields a bare zlib stream without the 4-byte length trailer; "tovra" and the
    // default keep it.
    if (alg && std::string(alg) == "deflate") expect.resize(expect.size() - 4);
    EXPECT_EQ(got, expect) << (alg ? alg : "default");

    p.act(A_CLOSE);
    // Close turns the handle back into none and frees the native stream.
    EXPECT_EQ(field(locals, "state")->type, T_NONE);
    EXPECT_EQ(press_streams_open_count(), open_before);
  }
}

// A read follows every single-byte write, so output arrives piecewise. The read after A_UPDATE
// supplies the rest.
TEST_F(CompressPort, DecompressFedByteByByte) {
  Bytes in = sample(), packed;
  ASSERT_EQ(press_compress_bytes(in.data(), in.size(), packed), Z_OK);
  TestPort p("decompress", "tovra");
  // The "decompress" direction sets do-compress to false.
  EXPECT_FALSE(VAL_LOGIC(field(p.locals(), "do-compress")));
  p.act(A_OPEN);
  Bytes got;
  for (uint8_t b : packed) {
    ASSERT_EQ(p.write(&b, 1), 1);
    Bytes part = p.read_all();
    got.insert(got.end(), part.begin(), part.end());
  }
  p.act(A_UPDATE);
  Bytes rest = p.read_all();
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_EQ(got, in);
  p.act(A_CLOSE);
}

// A second A_OPEN must not create another stream, and a second A_CLOSE must not free one, so the
// count ends where it began.
TEST_F(CompressPort, ReopenAndCloseDoNotLeakStreams) {
  size_t before = press_streams_open_count();
  TestPort p("compress", nullptr);
  p.act(A_OPEN);
  p.act(A_OPEN);
  EXPECT_EQ(press_streams_open_count(), before + 1);
  p.act(A_CLOSE);
  p.act(A_CLOSE);
  EXPECT_EQ(press_streams_open_count(), before);
}

// The binary starts at index 1, so only 'b' and 'c' are available. num is capped to 2, and the
// output must equal the one-shot of "bc".
TEST_F(CompressPort, WriteCountIsBoundedByTheData) {
  Bytes in = {'a', 'b', 'c'};
  TestPort p("compress", "tovra");
  p.act(A_OPEN);
  SerH s = make_string(in.data(), 3);
  set_series(&p.frame[1], T_BINARY, s, 1);
  save_value(&p.frame[1]);
  set_integer(field(p.state, "num"), 1000000);   // more than there is
  EXPECT_EQ(VAL_INT(compress_action(p.frame, A_WRITE)), 2);
  p.act(A_UPDATE);
  Bytes got = p.read_all(), want;
  ASSERT_EQ(press_compress_bytes(in.data() + 1, 2, want), Z_OK);
  EXPECT_EQ(got, want);
  p.act(A_CLOSE);
}

}  // namespace

namespace {

// An unknown direction or algorithm raises ERR_INVALID_SPEC. The decompress/deflate pair is
// expected to give -1 rather than an error code.
TEST_F(CompressPort, BadSpecsAndActionsRaise) {
  struct { const char* direction; const char* algorithm; int want; } cases[] = {
      {"sideways", "tovra", ERR_INVALID_SPEC},
      {"compress", "zip", ERR_INVALID_SPEC},
      {"decompress", "deflate", -1},
  };
  for (auto& c : cases) {
    int got = raised_code([&] { TestPort p(c.direction, c.algorithm); });
    EXPECT_EQ(got, c.want) << c.direction << " " << c.algorithm;
  }
  TestPort p("compress", nullptr);
  // QUERY and FIND are not handled by this scheme.
  EXPECT_EQ(raised_code([&] { p.act(A_QUERY); }), ERR_BAD_PORT_ACTION);
  EXPECT_EQ(raised_code([&] { p.act(A_FIND); }), ERR_BAD_PORT_ACTION);
  // Before open there is no stream to write to.
  uint8_t b = 1;
  EXPECT_EQ(raised_code([&] { p.write(&b, 1); }), ERR_NOT_OPEN);
  // A script that changes the handle in the locals gets an error, not
  // another stream's memory.
  p.act(A_OPEN);
  Cell locals = p.locals();
  int32_t handle = VAL_INT(field(locals, "state"));
  // 999999 names no open stream, so the write raises ERR_NOT_OPEN.
  set_integer(field(locals, "state"), 999999);
  EXPECT_EQ(raised_code([&] { p.write(&b, 1); }), ERR_NOT_OPEN);
  {
    SerH s = make_string("\x01\x02\x03\x04", 4);
    // A binary put where the integer handle belongs is refused too, never read as stream bytes.
    set_series(field(locals, "state"), T_BINARY, s, 0);
    EXPECT_EQ(raised_code([&] { p.act(A_UPDATE); }), ERR_NOT_OPEN);
  }
  // The stream itself is still there for the close that frees it.
  set_integer(field(locals, "state"), (int32_t)handle);
  size_t open = press_streams_open_count();
  p.act(A_CLOSE);
  // The restored handle lets close free exactly that one stream.
  EXPECT_EQ(press_streams_open_count(), open - 1);
}

TEST_F(CompressPort, UrlSpecIsRefused) {
  Cell locals_template = make_fields({"do-compress", "state", "outbuf", "inbuf", "algorithm", "length"});
  init_compress_scheme(&locals_template);
  Cell port = make_fields({"scheme", "host", "locals", "state", "direction", "algorithm"});
  port.type = T_PORT;
  set_word_field(port, "direction", "compress");
  Cell frame[4];
  frame[0] = port;
  SerH url = make_string("compress://x", 12);
  set_series(&frame[1], T_URL, url, 0);
  save_value(&frame[1]);
  EXPECT_EQ(raised_code([&] { compress_action(frame, A_INIT); }), ERR_INVALID_SPEC);
}

// The natives through the evaluator; bytes from python3 zlib.compress.
TEST_F(CompressPort, CompressAndDecompressNatives) {
  // Each expected binary is the zlib stream followed by the length trailer; "abc" ends in
  // 03000000. "next" skips a leading byte, so "xabc" and the 00-prefixed binary give the same
  // results as "abc". An oversized trailer still decodes. In the last case, -3 is zlib's
  // Z_DATA_ERROR.
  struct { const char* code; const char* want; } cases[] = {
      {"compress \"abc\"", "#{789C4B4C4A0600024D012703000000}"},
      {"compress \"\"", "#{789C03000000000100000000}"},
      {"compress next \"xabc\"", "#{789C4B4C4A0600024D012703000000}"},
      {"compress #{616263}", "#{789C4B4C4A0600024D012703000000}"},
      {"decompress compress \"abc\"", "\"abc\""},
      {"decompress compress \"\"", "\"\""},
      {"string? decompress compress #{00FF}", "true"},
      {"skip tail compress \"abc\" -4", "#{03000000}"},
      {"decompress next #{00789C4B4C4A0600024D012703000000}", "\"abc\""},
      {"decompress #{}", "error 321"},
      {"decompress #{0300}", "error 321"},
      {"decompress #{03000000}", "error 321"},
      {"decompress #{789C4B4C4A0700024D012703000000}", "error 321"},
      {"decompress #{789C4B4C4A0600024D012803000000}", "error 321"},
      {"decompress #{789C4B4C4A060003000000}", "error 321"},
      {"decompress #{789C4B4C4A0600024D012702000000}", "error 316"},
      {"decompress #{789C4B4C4A0600024D0127FFFFFFFF}", "\"abc\""},
      {"e: disarm try [decompress #{010203}] e/arg1", "-3"},
  };
  // run_tovra evaluates the code and returns either the result's source form or "error" with the
  // error code.
  for (auto& c : cases) EXPECT_EQ(run_tovra(c.code), c.want) << c.code;
}

}  // namespace
