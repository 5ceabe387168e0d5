// Digest routines and the checksum port, reached directly: our MD4 against
// RFC 1320's vectors and OpenSSL's legacy provider, HMAC over the digest
// table against OpenSSL's own HMAC, the Internet checksum against a plain
// reference, and the port's chunked writes against the one-shot digests.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>

#include <random>
#include <string>
#include <vector>

#include "kernel/eval.h"
#include "natives/checksum.h"
#include "ports/port.h"
#include "natives_support.h"

// An action on a port made by hand, through the scheme's operations.
static Cell* checksum_action(Cell* frame, int action) { return scheme_ops_call(checksum_scheme_ops, frame, action); }

namespace {

using Bytes = std::vector<uint8_t>;

// Builds lowercase hex, two digits per byte with the high nibble first, so byte 0xA9 becomes "a9".
// This matches the case of every expected vector, which lets a digest be compared as a plain
// string.
std::string hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// Seeding with a fixed value makes the bytes the same on every run, and each size passes its own
// length as the seed. Only the low 8 bits of each 32-bit draw are kept.
Bytes random_bytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = (uint8_t)gen();
  return b;
}

// ---- MD4 -------------------------------------------------------------------------

TEST(Md4, Rfc1320TestSuite) {
  // RFC 1320, appendix A.5.
  struct { const char* in; const char* want; } cases[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", "d9130a8164549fe818874806e1c7014b"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "043f8582f241db351ce627e153e7f0e4"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  // Each vector is checked twice: once into the caller's 16-byte buffer, and once with a null
  // output, where the test reads 16 bytes through the pointer md4_digest returns.
  for (auto& c : cases) {
    uint8_t out[16];
    md4_digest((const uint8_t*)c.in, strlen(c.in), out);
    EXPECT_EQ(hex(out, 16), c.want) << c.in;
    uint8_t* shared = md4_digest((const uint8_t*)c.in, strlen(c.in), nullptr);
    EXPECT_EQ(hex(shared, 16), c.want) << c.in;
  }
}

// MD4 pads with one 0x80 byte and an 8-byte length inside 64-byte blocks. So 55 bytes still fits
// in one block, 56 and 57 spill into a second, and 119/120 and 127/128/129 probe the same edges
// one block later.
TEST(Md4, ChunkedUpdatesMatchOpenSslLegacyProvider) {
  OSSL_LIB_CTX* lib = OSSL_LIB_CTX_new();
  // Each step runs only if the previous one succeeded. A null anywhere leaves md null and the test
  // skips instead of failing.
  OSSL_PROVIDER* prov = lib ? OSSL_PROVIDER_load(lib, "legacy") : nullptr;
  EVP_MD* md = prov ? EVP_MD_fetch(lib, "MD4", nullptr) : nullptr;
  if (!md) GTEST_SKIP() << "OpenSSL legacy provider not available";
  // This generator draws chunk sizes only; the data comes from random_bytes with its own seed.
  std::mt19937 gen(7);
  for (size_t n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4099}) {
    Bytes data = random_bytes(n, (uint32_t)n);
    uint8_t want[16], got[16];
    unsigned int len = 0;
    ASSERT_EQ(EVP_Digest(data.data(), n, want, &len, md, nullptr), 1);
    Md4Context c;
    md4_init(&c);
    for (size_t i = 0; i < n;) {
      // k ranges from 0 to 69, so zero-length updates happen and chunk edges fall at arbitrary
      // points inside blocks. The min stops the last chunk at the end of the data.
      size_t k = std::min<size_t>(n - i, gen() % 70);
      md4_update(&c, data.data() + i, k);
      i += k;
    }
    md4_final(got, &c);
    EXPECT_EQ(hex(got, 16), hex(want, 16)) << n;
    // The table's one-shot (provider or our own) agrees too.
    digest_methods[DIGEST_MD4].digest(data.data(), n, got);
    EXPECT_EQ(hex(got, 16), hex(want, 16)) << n;
  }
  EVP_MD_free(md);
  OSSL_PROVIDER_unload(prov);
  OSSL_LIB_CTX_free(lib);
}

// After final, every byte of the context must read zero. The check walks sizeof c bytes one by one
// and reports the first nonzero offset.
TEST(Md4, FinalClearsTheContext) {
  Md4Context c;
  md4_init(&c);
  md4_update(&c, (const uint8_t*)"abc", 3);
  uint8_t out[16];
  md4_final(out, &c);
  const uint8_t* p = (const uint8_t*)&c;
  for (size_t i = 0; i < sizeof c; i++) ASSERT_EQ(p[i], 0) << i;
  // 88 matches the MD4 row's context_size checked in the digest table test below.
  EXPECT_EQ(md4_context_size(), 88u);
}

// ---- the table and HMAC ------------------------------------------------------------

TEST(DigestTable, RowsAndContextSizes) {
  // These are the standard digest sizes: 160 bits for SHA-1 is 20 bytes, and 128 bits for MD4 and
  // MD5 is 16 bytes.
  EXPECT_EQ(digest_methods[DIGEST_SHA1].digest_length, 20u);
  EXPECT_EQ(digest_methods[DIGEST_MD4].digest_length, 16u);
  EXPECT_EQ(digest_methods[DIGEST_MD5].digest_length, 16u);
  // These sizes are pinned because the checksum port keeps the context in a series of exactly this
  // length, checked below. The tampering test also writes at offsets 92 and 88, the last four
  // bytes of the SHA-1 and MD5 contexts.
  EXPECT_EQ(digest_methods[DIGEST_SHA1].context_size(), 96u);
  EXPECT_EQ(digest_methods[DIGEST_MD4].context_size(), 88u);
  EXPECT_EQ(digest_methods[DIGEST_MD5].context_size(), 92u);
  // Every row shares the 64-byte block, which HMAC uses to pad or hash the key.
  for (auto& m : digest_methods) EXPECT_EQ(m.block_length, 64u);
}

// 10000 bytes in steps of 333 makes 30 full updates (9990 bytes) and a last update of 10. The
// final partial chunk is therefore covered.
TEST(DigestTable, IncrementalEqualsOneShot) {
  Bytes data = random_bytes(10000, 3);
  for (int row = 0; row < DIGEST_METHODS; row++) {
    const DigestMethod& m = digest_methods[row];
    // One stack buffer sized and aligned for the largest context serves whichever row is under
    // test.
    alignas(16) uint8_t ctx[DIGEST_MAX_CONTEXT];
    uint8_t a[DIGEST_MAX_LENGTH], b[DIGEST_MAX_LENGTH];
    m.init(ctx);
    for (size_t i = 0; i < data.size(); i += 333)
      m.update(ctx, data.data() + i, std::min<size_t>(333, data.size() - i));
    m.final(a, ctx);
    m.digest(data.data(), data.size(), b);
    EXPECT_EQ(hex(a, m.digest_length), hex(b, m.digest_length)) << row;
  }
}

TEST(Hmac, MatchesOpenSslHmac) {
  // The array is indexed by the table's row constants. Its order follows the table, and the MD4
  // slot stays null because only the SHA-1 and MD5 rows are looped.
  const EVP_MD* mds[] = {EVP_sha1(), nullptr, EVP_md5()};
  for (int row : {DIGEST_SHA1, DIGEST_MD5}) {
    // Key lengths straddle the 64-byte block. A key of 64 is used as is, shorter keys are
    // zero-padded, and longer ones are hashed first, so 65 and 200 take that path.
    for (size_t klen : {0, 1, 3, 63, 64, 65, 200}) {
      for (size_t dlen : {0, 5, 64, 1000}) {
        Bytes key = random_bytes(klen, (uint32_t)(klen + 100));
        Bytes data = random_bytes(dlen, (uint32_t)dlen);
        uint8_t want[EVP_MAX_MD_SIZE], got[DIGEST_MAX_LENGTH];
        unsigned int len = 0;
        // An empty vector's data() may be null, so an empty key is passed to OpenSSL as a pointer
        // to an empty literal.
        ASSERT_TRUE(HMAC(mds[row], klen ? key.data() : (const uint8_t*)"", (int)klen, data.data(), dlen, want, &len));
        hmac_digest(digest_methods[row], key.data(), klen, data.data(), dlen, got);
        // OpenSSL sets len to the digest size, 20 or 16, and len bounds the comparison of both
        // buffers.
        EXPECT_EQ(hex(got, len), hex(want, len)) << row << " " << klen << " " << dlen;
      }
    }
  }
}

// ---- Internet checksum -----------------------------------------------------------

uint16_t reference_ip_checksum(const Bytes& b) {
  // Even-indexed bytes are the high halves of big-endian 16-bit words and odd-indexed bytes the
  // low halves. An odd final byte therefore acts as if padded with a zero low byte. The 64-bit sum
  // cannot overflow for these sizes.
  uint64_t s = 0;
  for (size_t i = 0; i < b.size(); i++) s += (i % 2 == 0) ? (uint64_t)b[i] << 8 : b[i];
  while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
  return (uint16_t)~s;
}

TEST(IpChecksum, AgreesWithReference) {
  // For bytes 01 02 03 the words are 0x0102 and 0x0300, with the trailing byte padded. The sum is
  // 0x0402 and its complement is 0xFBFD.
  EXPECT_EQ(ip_checksum((const uint8_t*)"\x01\x02\x03", 3), (uint16_t)~(0x0102 + 0x0300));
  // Empty input sums to zero, and the complement of zero is 0xFFFF.
  EXPECT_EQ(ip_checksum(nullptr, 0), 0xFFFF);
  // Odd sizes exercise the padded last byte, and the long sizes build up carries that must be
  // folded.
  for (size_t n : {1, 2, 3, 1001, 65536, 300001}) {
    Bytes b = random_bytes(n, (uint32_t)n);
    EXPECT_EQ(ip_checksum(b.data(), n), reference_ip_checksum(b)) << n;
  }
  // All ones for 1 MiB: far past what a 32-bit sum could carry.
  Bytes ones(1 << 20, 0xFF);
  EXPECT_EQ(ip_checksum(ones.data(), ones.size()), reference_ip_checksum(ones));
}

// ---- the checksum port -------------------------------------------------------------

struct TestPort {
  // port is the hand-built port object and state its state object with flags, tail, num and index.
  // frame is the argument block passed to each action: slot 0 holds the port and slot 1 the
  // action's argument.
  Cell port, state;
  Cell frame[4];

  explicit TestPort(const char* algorithm, bool url_spec = false) {
    Cell locals_template = make_fields({"state", "inbuf", "algorithm"});
    init_checksum_scheme_from(&locals_template);
    port = make_fields({"scheme", "host", "locals", "state", "algorithm"});
    port.type = T_PORT;
    state = make_fields({"flags", "tail", "num", "index"});
    // Flags start at zero, so the bits tested after A_OPEN can only come from the open.
    set_integer(field(state, "flags"), 0);
    *field(port, "state") = state;
    // A null algorithm leaves the field unset; the chunked-write test expects the SHA-1 row in
    // that case.
    if (algorithm) init_word(field(port, "algorithm"), intern_word(algorithm));
    frame[0] = port;
    set_none(&frame[1]);
    if (url_spec) {
      set_series(&frame[1], T_URL, make_string("checksum://", 11), 0);
      save_value(&frame[1]);
    }
    checksum_action(frame, A_INIT);
  }
  // A_INIT fills this field. The copy returned still reaches the same fields, which the tests read
  // after later actions.
  Cell locals() { return *field(port, "locals"); }
  void act(int action) { checksum_action(frame, action); }

  // write_port drives A_WRITE through the state cell and returns the byte count the port reports.
  int32_t write(const uint8_t* bytes, size_t n) { return write_port(checksum_action, frame, state, bytes, n); }

  // Reads through a buffer with room for `room` bytes per round.
  Bytes read_all(uint32_t room = 7) { return read_port_all(checksum_action, frame, room); }
};

class ChecksumPort : public BootedNatives {};

// One MiB is fed in random chunks of 1 to 5000 bytes for each case. The null algorithm maps to
// SHA-1, and "MD5" in upper case selects the same row as the lowercase names.
TEST_F(ChecksumPort, ChunkedWritesGiveTheOneShotDigest) {
  Bytes data = random_bytes(1 << 20, 11);
  struct { const char* alg; int row; } cases[] = {
      {nullptr, DIGEST_SHA1}, {"sha1", DIGEST_SHA1}, {"MD5", DIGEST_MD5}, {"md4", DIGEST_MD4}};
  for (auto& c : cases) {
    const DigestMethod& m = digest_methods[c.row];
    uint8_t want[DIGEST_MAX_LENGTH];
    m.digest(data.data(), data.size(), want);
    TestPort p(c.alg);
    // A_INIT records the chosen table row as an integer in the locals.
    EXPECT_EQ(VAL_INT(field(p.locals(), "algorithm")), c.row);
    p.act(A_OPEN);
    // Once open, both bits of the 0x80020 mask must be set in the port state's flags.
    EXPECT_EQ(VAL_INT(field(p.state, "flags")) & 0x80020, 0x80020);
    // The context lives in a series in the locals whose tail equals the row's context size: 96, 92
    // or 88.
    EXPECT_EQ(SER_TAIL(VAL_SERIES(field(p.locals(), "state"))), m.context_size());
    std::mt19937 gen(5);
    for (size_t i = 0; i < data.size();) {
      size_t k = std::min<size_t>(data.size() - i, 1 + gen() % 5000);
      ASSERT_EQ(p.write(data.data() + i, k), (int32_t)k);
      i += k;
    }
    EXPECT_TRUE(p.read_all().empty());   // nothing before update
    // A_UPDATE finalises the digest; only after it does a read return digest_length bytes.
    p.act(A_UPDATE);
    Bytes got = p.read_all();
    EXPECT_EQ(hex(got.data(), got.size()), hex(want, m.digest_length)) << (c.alg ? c.alg : "default");
    EXPECT_TRUE(p.read_all().empty());   // the digest is read once
    p.act(A_CLOSE);
  }
}

// The first read uses a buffer with no free room. A_READ must then answer the number of digest
// bytes waiting, 20 for SHA-1, and leave them for a later read with room 64.
TEST_F(ChecksumPort, FullBufferAnswersTheWaitingCount) {
  TestPort p("sha1");
  p.act(A_OPEN);
  p.write((const uint8_t*)"abc", 3);
  p.act(A_UPDATE);
  SerH buf = make_string(nullptr, 0);
  SER(buf)->tail = SER(buf)->allocated - 1;   // no free room
  set_series(&p.frame[1], T_BINARY, buf, 0);
  save_value(&p.frame[1]);
  EXPECT_EQ(VAL_INT(checksum_action(p.frame, A_READ)), 20);
  // This is the well-known SHA-1 digest of "abc".
  EXPECT_EQ(hex(p.read_all(64).data(), 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// The string "xabc" is taken from index 1, so three bytes are offered. num asks for a million,
// A_WRITE must answer 3, and the digest must be MD5 of "abc".
TEST_F(ChecksumPort, WriteCountIsBoundedByTheData) {
  TestPort p("md5");
  p.act(A_OPEN);
  SerH s = make_string("xabc", 4);
  set_series(&p.frame[1], T_STRING, s, 1);
  save_value(&p.frame[1]);
  set_integer(field(p.state, "num"), 1000000);
  EXPECT_EQ(VAL_INT(checksum_action(p.frame, A_WRITE)), 3);
  p.act(A_UPDATE);
  Bytes got = p.read_all();
  EXPECT_EQ(hex(got.data(), got.size()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(ChecksumPort, ErrorsAndTamperedState) {
  // "sha256" has no row in the digest table, so init raises an invalid spec; a URL spec does the
  // same.
  EXPECT_EQ(raised_code([] { TestPort p("sha256"); }), ERR_INVALID_SPEC);
  EXPECT_EQ(raised_code([] { TestPort p(nullptr, true); }), ERR_INVALID_SPEC);
  {
    TestPort p("sha1");
    // Writing before A_OPEN raises ERR_NOT_OPEN, and A_QUERY is not an action this scheme accepts.
    EXPECT_EQ(raised_code([&] { p.write((const uint8_t*)"a", 1); }), ERR_NOT_OPEN);
    EXPECT_EQ(raised_code([&] { p.act(A_QUERY); }), ERR_BAD_PORT_ACTION);
    p.act(A_OPEN);
    // A script can reach the context bytes; a changed buffer count must be
    // refused, not used as an index.
    Cell* st = field(p.locals(), "state");
    uint8_t* bytes = STR_HEAD(VAL_SERIES(st));
    uint32_t num = 100000;
    // A count of 100000 is written into the last four bytes of the 96-byte SHA-1 context, far
    // beyond any 64-byte block.
    memcpy(bytes + 92, &num, 4);
    EXPECT_EQ(raised_code([&] { p.write((const uint8_t*)"abc", 3); }), ERR_INVALID_ARG);
    // A tail of 10 makes the series shorter than the context, so A_UPDATE must refuse it rather
    // than read past the end.
    SER(VAL_SERIES(st))->tail = 10;
    EXPECT_EQ(raised_code([&] { p.act(A_UPDATE); }), ERR_INVALID_ARG);
  }
  {
    TestPort p("md5");
    p.act(A_OPEN);
    Cell* st = field(p.locals(), "state");
    uint32_t num = 64;
    // Offset 88 is the last four bytes of MD5's 92-byte context. A count of exactly 64, the block
    // length, must already be refused.
    memcpy(STR_HEAD(VAL_SERIES(st)) + 88, &num, 4);
    EXPECT_EQ(raised_code([&] { p.write((const uint8_t*)"abc", 3); }), ERR_INVALID_ARG);
  }
}

}  // namespace
