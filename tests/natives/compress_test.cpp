// CompressedBinary one-shots and compress-port streams at the byte level.
// zlib's own Python binding is the oracle for the compressed bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "natives/compress.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes from_hex(const std::string& h) {
  Bytes b;
  // Takes two hex digits per byte; an odd trailing digit is ignored because the loop needs both
  // digits.
  for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back((uint8_t)std::stoi(h.substr(i, 2), nullptr, 16));
  return b;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Appends n in little-endian order, so a length of 3 adds 03 00 00 00.
Bytes with_trailer(Bytes stream, uint32_t n) {
  for (int i = 0; i < 4; i++) stream.push_back((uint8_t)(n >> (8 * i)));
  return stream;
}

// Inputs both sides can build: a seeded byte mix, long repetitive text,
// and the edges.
Bytes sample(int which) {
  // The samples are empty, one byte, 50000 bytes of repetitive text, 70001 bytes from a
  // congruential sequence, and 300000 bytes of squares mod 251.
  switch (which) {
    case 0: return {};
    case 1: return {'x'};
    case 2: {
      Bytes b;
      for (int i = 0; i < 50000; i++) b.push_back((uint8_t)"abcdefghij"[i % 10]);
      return b;
    }
    case 3: {
      Bytes b;
      uint32_t x = 7;
      // uint32_t arithmetic wraps modulo 2^32 like the Python %2**32. The uint8_t cast keeps the
      // low 8 bits like &255, so both sides build the same bytes.
      for (int i = 0; i < 70001; i++) { x = x * 1103515245u + 12345u; b.push_back((uint8_t)(x >> 16)); }
      return b;
    }
    default: {
      Bytes b;
      // i*i reaches about 9e10, past 32 bits, so the product is taken in 64 bits to match Python's
      // unbounded integers.
      for (int i = 0; i < 300000; i++) b.push_back((uint8_t)((uint64_t)i * i % 251));
      return b;
    }
  }
}
// This mirrors sample() in Python and prints one hex line per sample, in order 0 to 4.
const char* kPythonSamples =
    "import zlib,sys\n"
    "def s(w):\n"
    "  if w==0: return b''\n"
    "  if w==1: return b'x'\n"
    "  if w==2: return bytes(b'abcdefghij'[i%10] for i in range(50000))\n"
    "  if w==3:\n"
    "    x=7; o=bytearray()\n"
    "    for i in range(70001):\n"
    "      x=(x*1103515245+12345)%2**32; o.append((x>>16)&255)\n"
    "    return bytes(o)\n"
    "  return bytes((i*i)%251 for i in range(300000))\n"
    "for w in range(5): print(zlib.compress(s(w)).hex())\n";

TEST(Compress, StoredVectors) {
  // python3: zlib.compress(b'abc').hex(), zlib.compress(b'').hex()
  struct { const char* in; const char* stream; } cases[] = {
      {"abc", "789c4b4c4a0600024d0127"},
      {"", "789c030000000001"},
  };
  for (auto& c : cases) {
    Bytes out;
    ASSERT_EQ(press_compress_bytes((const uint8_t*)c.in, strlen(c.in), out), Z_OK);
    EXPECT_EQ(out, with_trailer(from_hex(c.stream), (uint32_t)strlen(c.in))) << c.in;
  }
}

TEST(Compress, ByteIdenticalToPythonZlib) {
  // The script is run through exec inside triple quotes within a double-quoted shell argument. It
  // contains no double quote, so the shell quoting holds. stderr is discarded.
  std::string cmd = std::string("python3 -c \"") + "exec(" + "'''" + kPythonSamples + "''')" + "\" 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) GTEST_SKIP() << "python3 not available";
  std::string all;
  char buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, got);
  // A failed exit or empty output skips the test rather than failing it, since the oracle is
  // missing.
  if (pclose(p) != 0 || all.empty()) GTEST_SKIP() << "python3 zlib not available";
  size_t at = 0;
  for (int w = 0; w < 5; w++) {
    size_t nl = all.find('\n', at);
    ASSERT_NE(nl, std::string::npos);
    Bytes want = from_hex(all.substr(at, nl - at));
    at = nl + 1;
    Bytes in = sample(w), out;
    ASSERT_EQ(press_compress_bytes(in.data(), in.size(), out), Z_OK);
    // Our output must be Python's stream plus a trailer of the input length, and it must also
    // inflate back to the input.
    EXPECT_EQ(out, with_trailer(want, (uint32_t)in.size())) << "sample " << w;
    Bytes back;
    ASSERT_EQ(press_inflate_bytes(out.data(), out.size(), back), Z_OK);
    EXPECT_EQ(back, in) << "sample " << w;
  }
}

TEST(Compress, DamagedInputIsRefusedNotTrusted) {
  Bytes in = sample(2), good;
  ASSERT_EQ(press_compress_bytes(in.data(), in.size(), good), Z_OK);
  Bytes stream(good.begin(), good.end() - 4);

  Bytes flipped = good;
  flipped[good.size() / 2] ^= 0x55;
  Bytes bad_adler = good;
  // size - 5 is the last byte before the trailer, the final byte of the stream's Adler-32
  // checksum.
  bad_adler[good.size() - 5] ^= 1;
  // Six bytes are cut from the end of the stream, but the trailer still announces the true length.
  Bytes cut = with_trailer(Bytes(stream.begin(), stream.end() - 6), (uint32_t)in.size());
  Bytes bad_header = good;
  // 0x12 cannot begin a zlib stream, since its low nibble is not the deflate method 8.
  bad_header[0] = 0x12;

  struct { const char* what; Bytes data; int want; } cases[] = {
      {"empty", {}, Z_DATA_ERROR},
      {"one byte", {0x78}, Z_DATA_ERROR},
      {"three bytes", {3, 0, 0}, Z_DATA_ERROR},
      {"trailer only", {0, 0, 0, 0}, Z_DATA_ERROR},
      {"corrupt middle", flipped, Z_DATA_ERROR},
      {"bad checksum", bad_adler, Z_DATA_ERROR},
      {"truncated stream", cut, Z_DATA_ERROR},
      {"not zlib", bad_header, Z_DATA_ERROR},
      // The output area is sized by the trailer: more data than announced.
      {"trailer too small", with_trailer(stream, (uint32_t)in.size() - 1), Z_BUF_ERROR},
      {"trailer zero", with_trailer(stream, 0), Z_BUF_ERROR},
  };
  for (auto& c : cases) {
    // out starts with three bytes, so an empty result proves that failure clears the output.
    Bytes out{1, 2, 3};
    EXPECT_EQ(press_inflate_bytes(c.data.data(), c.data.size(), out), c.want) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

TEST(Compress, HugeTrailerCostsOnlyWhatTheStreamHolds) {
  Bytes abc = text("abc"), packed;
  ASSERT_EQ(press_compress_bytes(abc.data(), abc.size(), packed), Z_OK);
  // The claims run from 2^32 - 1 down to 4, one more than the real length. Each must yield "abc"
  // without reserving output sized from the claim.
  for (uint32_t claim : {0xFFFFFFFFu, 0x80000000u, 1000000u, 4u}) {
    Bytes lying(packed.begin(), packed.end() - 4);
    lying = with_trailer(lying, claim);
    Bytes out;
    ASSERT_EQ(press_inflate_bytes(lying.data(), lying.size(), out), Z_OK) << claim;
    EXPECT_EQ(out, abc);
    EXPECT_LE(out.capacity(), 65536u) << "no output area sized from the trailer";
  }
  // A stream that really inflates beyond the first guess still grows to fit.
  Bytes big = sample(4), bp, back;
  ASSERT_EQ(press_compress_bytes(big.data(), big.size(), bp), Z_OK);
  ASSERT_EQ(press_inflate_bytes(bp.data(), bp.size(), back), Z_OK);
  EXPECT_EQ(back, big);
}

Bytes drain(PressStream* s) {
  // Reads exactly the waiting count, then checks that nothing is left waiting.
  Bytes out(press_stream_waiting(s));
  EXPECT_EQ(press_stream_read(s, out.data(), out.size()), out.size());
  EXPECT_EQ(press_stream_waiting(s), 0u);
  return out;
}

TEST(CompressStream, ChunkedCompressionMatchesOneShot) {
  // Sample 0 makes no writes at all, so finish alone must produce the whole stream; chunks of 7777
  // split the other samples.
  for (int w : {0, 1, 3, 4}) {
    Bytes in = sample(w), oneshot;
    ASSERT_EQ(press_compress_bytes(in.data(), in.size(), oneshot), Z_OK);
    for (int alg : {PRESS_TOVRA, PRESS_DEFLATE}) {
      uint32_t h = press_stream_open(true, alg);
      PressStream* s = press_stream_get(h);
      ASSERT_NE(s, nullptr);
      Bytes got;
      for (size_t at = 0; at < in.size(); at += 7777) {
        size_t n = std::min<size_t>(7777, in.size() - at);
        ASSERT_EQ(press_stream_write(s, in.data() + at, n), Z_OK);
        Bytes part = drain(s);   // reading between writes must not disturb the stream
        got.insert(got.end(), part.begin(), part.end());
      }
      ASSERT_EQ(press_stream_finish(s), Z_OK);
      Bytes tail = drain(s);
      got.insert(got.end(), tail.begin(), tail.end());
      Bytes want = oneshot;
      if (alg == PRESS_DEFLATE) want.resize(want.size() - 4);   // a bare zlib stream
      EXPECT_EQ(got, want) << "sample " << w << " algorithm " << alg;
      press_stream_close(h);
      // A closed handle must no longer resolve to a stream.
      EXPECT_EQ(press_stream_get(h), nullptr);
    }
  }
}

TEST(CompressStream, InflateOneByteAtATimeHoldsBackTheTrailer) {
  Bytes in = sample(3), packed;
  ASSERT_EQ(press_compress_bytes(in.data(), in.size(), packed), Z_OK);
  for (int alg : {PRESS_TOVRA, PRESS_DEFLATE}) {
    Bytes feed = packed;
    // Input for "deflate" lacks the trailer, just as that algorithm's output does.
    if (alg == PRESS_DEFLATE) feed.resize(feed.size() - 4);
    uint32_t h = press_stream_open(false, alg);
    PressStream* s = press_stream_get(h);
    // Passing the trailer to inflate would be data after the stream's end,
    // which the stream refuses: every write succeeding proves it is held.
    for (uint8_t b : feed) ASSERT_EQ(press_stream_write(s, &b, 1), Z_OK);
    ASSERT_EQ(press_stream_finish(s), Z_OK);
    EXPECT_EQ(drain(s), in) << "algorithm " << alg;
    press_stream_close(h);
  }
}

TEST(CompressStream, InflateOddChunksAndCorruption) {
  Bytes in = sample(2), packed;
  ASSERT_EQ(press_compress_bytes(in.data(), in.size(), packed), Z_OK);
  uint32_t h = press_stream_open(false, PRESS_TOVRA);
  PressStream* s = press_stream_get(h);
  // Chunk sizes cycle through 2, 1, 3, 5, 4 and 1000, so the header and the stream's end fall
  // across separate writes.
  size_t sizes[] = {2, 1, 3, 5, 4, 1000};
  size_t at = 0;
  for (int i = 0; at < packed.size(); i++) {
    size_t n = std::min(sizes[i % 6], packed.size() - at);
    ASSERT_EQ(press_stream_write(s, packed.data() + at, n), Z_OK);
    at += n;
  }
  EXPECT_EQ(drain(s), in);
  press_stream_close(h);

  Bytes bad = packed;
  // Byte 3 lies inside the compressed data after the 2-byte header, so the write must return
  // something other than Z_OK.
  bad[3] ^= 0xFF;
  h = press_stream_open(false, PRESS_TOVRA);
  s = press_stream_get(h);
  EXPECT_NE(press_stream_write(s, bad.data(), bad.size()), Z_OK);
  press_stream_close(h);
}

TEST(CompressStream, HandlesAreCheckedAndReused) {
  size_t before = press_streams_open_count();
  uint32_t a = press_stream_open(true, PRESS_TOVRA);
  uint32_t b = press_stream_open(false, PRESS_DEFLATE);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(press_streams_open_count(), before + 2);
  press_stream_close(a);
  press_stream_close(a);   // twice is harmless
  EXPECT_EQ(press_stream_get(a), nullptr);
  EXPECT_EQ(press_stream_get(0), nullptr);
  // Handle 0 and a large unused number must both resolve to null.
  EXPECT_EQ(press_stream_get(0x7fffffff), nullptr);
  uint32_t c = press_stream_open(true, PRESS_TOVRA);
  // After a is closed, the next open takes the freed slot and returns the same number.
  EXPECT_EQ(c, a) << "a freed slot is reused";
  press_stream_close(b);
  press_stream_close(c);
  EXPECT_EQ(press_streams_open_count(), before);
}

}  // namespace

namespace {

// Damaged data of every kind is answered with a zlib code, never a crash or
// an output beyond what the trailer allows (run under ASan to see overruns).
TEST(Compress, MutatedInputNeverOverruns) {
  // Uses the first 3000 bytes of the congruential sample to keep 3000 rounds quick.
  Bytes in = sample(3), good;
  in.resize(3000);
  ASSERT_EQ(press_compress_bytes(in.data(), in.size(), good), Z_OK);
  uint32_t x = 12345;
  // A congruential generator with the top 24 bits kept, so every run mutates the same way.
  auto next = [&x] { x = x * 1103515245u + 12345u; return x >> 8; };
  for (int round = 0; round < 3000; round++) {
    Bytes bad = good;
    switch (round % 3) {
      case 0:   // flip a few bytes anywhere, the trailer included
        // XOR with a value from 1 to 255 always changes the byte it touches.
        for (int n = 1 + next() % 3; n > 0; n--) bad[next() % bad.size()] ^= (uint8_t)(1 + next() % 255);
        break;
      case 1:   // cut anywhere
        // The new length is 0 to size - 1, so at least one byte is always lost.
        bad.resize(next() % bad.size());
        break;
      default:  // a random trailer
        for (int i = 1; i <= 4; i++) bad[bad.size() - i] = (uint8_t)next();
        break;
    }
    Bytes out;
    int rc = press_inflate_bytes(bad.data(), bad.size(), out);
    // Only these three codes are accepted; anything else fails the round.
    ASSERT_TRUE(rc == Z_OK || rc == Z_DATA_ERROR || rc == Z_BUF_ERROR) << "round " << round << " rc " << rc;
    if (rc == Z_OK) {
      ASSERT_GE(bad.size(), 4u);
      const uint8_t* t = bad.data() + bad.size() - 4;
      // The trailer is read little-endian, and a successful result may not be longer than it
      // announces.
      uint32_t limit = t[0] | t[1] << 8 | t[2] << 16 | (uint32_t)t[3] << 24;
      EXPECT_LE(out.size(), limit) << "round " << round;
    } else {
      // On any failure the output must be empty.
      EXPECT_TRUE(out.empty());
    }
  }
}

}  // namespace
