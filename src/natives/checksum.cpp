// Checksums and digests: `checksum` (CRC-24, Internet checksum, hash bucket,
// digests and HMAC), the digest method table and the `checksum` port.
//
// Digest contexts are plain bytes with no pointers inside: OpenSSL's SHA_CTX
// and MD5_CTX (96 and 92 bytes) and our MD4 context (88 bytes).  That lets
// the port keep its running context in a byte string of its locals, where
// the collector looks after it and no native handle can leak.  A script can
// reach and change that string, so every use first copies it into an
// aligned local context and checks the bookkeeping the update routine
// indexes with; a changed context gives a wrong digest, never a stray write.
//
// One-shot digests go through EVP, the path `openssl dgst` takes.  MD4 lives
// behind OpenSSL 3's legacy provider; when that provider loads (into a
// library context of our own, so nothing else sees legacy algorithms) the
// one-shot uses it, otherwise our RFC 1320 code below.
// libcrypto itself is loaded at the first digest (kernel/crypto_lib.h).
#include "natives/checksum.h"

#include <algorithm>

#include "boot_args.h"
#include "boot_consts.h"
#include "kernel/core.h"
#include "kernel/crypto_lib.h"
#include "natives/port_locals.h"
#include "ports/port.h"
#include "ports/subsystem.h"

// ---- MD4 ----------------------------------------------------------------------

namespace {

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t md4_f(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t md4_g(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); }
inline uint32_t md4_h(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }

void md4_decode(uint32_t* out, const uint8_t* in, size_t words) {
  for (size_t i = 0; i < words; i++)
    out[i] = (uint32_t)in[4 * i] | (uint32_t)in[4 * i + 1] << 8 | (uint32_t)in[4 * i + 2] << 16 |
             (uint32_t)in[4 * i + 3] << 24;
}

void md4_encode(uint8_t* out, const uint32_t* in, size_t words) {
  for (size_t i = 0; i < words; i++)
    for (int b = 0; b < 4; b++) out[4 * i + b] = (uint8_t)(in[i] >> (8 * b));
}

void md4_transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], x[16];
  md4_decode(x, block, 16);
  // Round 1: F, no constant, shifts 3 7 11 19.
  for (int i = 0; i < 16; i += 4) {
    a = rotl(a + md4_f(b, c, d) + x[i], 3);
    d = rotl(d + md4_f(a, b, c) + x[i + 1], 7);
    c = rotl(c + md4_f(d, a, b) + x[i + 2], 11);
    b = rotl(b + md4_f(c, d, a) + x[i + 3], 19);
  }
  // Round 2: G, 0x5A827999, column order, shifts 3 5 9 13.
  for (int i = 0; i < 4; i++) {
    a = rotl(a + md4_g(b, c, d) + x[i] + 0x5A827999u, 3);
    d = rotl(d + md4_g(a, b, c) + x[i + 4] + 0x5A827999u, 5);
    c = rotl(c + md4_g(d, a, b) + x[i + 8] + 0x5A827999u, 9);
    b = rotl(b + md4_g(c, d, a) + x[i + 12] + 0x5A827999u, 13);
  }
  // Round 3: H, 0x6ED9EBA1, bit-reversed order, shifts 3 9 11 15.
  static const int order[4] = {0, 2, 1, 3};
  for (int j = 0; j < 4; j++) {
    int i = order[j];
    a = rotl(a + md4_h(b, c, d) + x[i] + 0x6ED9EBA1u, 3);
    d = rotl(d + md4_h(a, b, c) + x[i + 8] + 0x6ED9EBA1u, 9);
    c = rotl(c + md4_h(d, a, b) + x[i + 4] + 0x6ED9EBA1u, 11);
    b = rotl(b + md4_h(c, d, a) + x[i + 12] + 0x6ED9EBA1u, 15);
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void md4_init(Md4Context* c) {
  c->state[0] = 0x67452301u;
  c->state[1] = 0xEFCDAB89u;
  c->state[2] = 0x98BADCFEu;
  c->state[3] = 0x10325476u;
  c->count[0] = c->count[1] = 0;
  memset(c->buffer, 0, sizeof c->buffer);
}

void md4_update(Md4Context* c, const uint8_t* bytes, size_t n) {
  // The buffer index comes from the bit count, so it is always below 64
  // whatever the count says.
  uint32_t index = (c->count[0] >> 3) & 63;
  uint64_t bits = ((uint64_t)c->count[1] << 32 | c->count[0]) + ((uint64_t)n << 3);
  c->count[0] = (uint32_t)bits;
  c->count[1] = (uint32_t)(bits >> 32);
  size_t part = 64 - index, i = 0;
  if (n >= part) {
    memcpy(c->buffer + index, bytes, part);
    md4_transform(c->state, c->buffer);
    for (i = part; i + 63 < n; i += 64) md4_transform(c->state, bytes + i);
    index = 0;
  }
  memcpy(c->buffer + index, bytes + i, n - i);
}

void md4_final(uint8_t out[16], Md4Context* c) {
  static const uint8_t padding[64] = {0x80};
  uint8_t bits[8];
  md4_encode(bits, c->count, 2);
  uint32_t index = (c->count[0] >> 3) & 63;
  md4_update(c, padding, index < 56 ? 56 - index : 120 - index);
  md4_update(c, bits, 8);
  md4_encode(out, c->state, 4);
  memset(c, 0, sizeof *c);
}

uint8_t* md4_digest(const uint8_t* bytes, size_t n, uint8_t* out) {
  static uint8_t shared[16];
  if (!out) out = shared;
  Md4Context c;
  md4_init(&c);
  md4_update(&c, bytes, n);
  md4_final(out, &c);
  return out;
}

uint32_t md4_context_size() { return sizeof(Md4Context); }

// ---- the digest table -------------------------------------------------------------

namespace {

void evp_digest(const EVP_MD* md, const uint8_t* bytes, size_t n, uint8_t* out) {
  unsigned int len = 0;
  if (!md || crypto().EVP_Digest(bytes, n, out, &len, md, nullptr) != 1) raise_error(ERR_NO_MEMORY);
}

void sha1_digest(const uint8_t* b, size_t n, uint8_t* out) {
  evp_digest(crypto().EVP_sha1(), b, n, out);
}
void md5_digest(const uint8_t* b, size_t n, uint8_t* out) {
  evp_digest(crypto().EVP_md5(), b, n, out);
}

// MD4 from the legacy provider, loaded once into a library context of its
// own; null when the provider is missing.
const EVP_MD* legacy_md4() {
  static bool tried = false;
  static EVP_MD* md = nullptr;
  if (!tried) {
    tried = true;
    const CryptoLibrary& c = crypto();
    OSSL_LIB_CTX* lib = c.OSSL_LIB_CTX_new();
    if (lib && c.OSSL_PROVIDER_load(lib, "legacy")) md = c.EVP_MD_fetch(lib, "MD4", nullptr);
  }
  return md;
}

void md4_one_shot(const uint8_t* b, size_t n, uint8_t* out) {
  unsigned int len = 0;
  const EVP_MD* md = legacy_md4();
  if (md && crypto().EVP_Digest(b, n, out, &len, md, nullptr) == 1 && len == 16) return;
  md4_digest(b, n, out);
}

void sha1_init(void* c) { crypto().SHA1_Init((SHA_CTX*)c); }
void sha1_update(void* c, const uint8_t* b, size_t n) {
  crypto().SHA1_Update((SHA_CTX*)c, b, n);
}
void sha1_final(uint8_t* out, void* c) { crypto().SHA1_Final(out, (SHA_CTX*)c); }
uint32_t sha1_context_size() { return sizeof(SHA_CTX); }
bool sha1_ok(const void* c) { return ((const SHA_CTX*)c)->num < SHA_CBLOCK; }

void md5_init(void* c) { crypto().MD5_Init((MD5_CTX*)c); }
void md5_update(void* c, const uint8_t* b, size_t n) { crypto().MD5_Update((MD5_CTX*)c, b, n); }
void md5_final(uint8_t* out, void* c) { crypto().MD5_Final(out, (MD5_CTX*)c); }
uint32_t md5_context_size() { return sizeof(MD5_CTX); }
bool md5_ok(const void* c) { return ((const MD5_CTX*)c)->num < MD5_CBLOCK; }

void md4_init_any(void* c) { md4_init((Md4Context*)c); }
void md4_update_any(void* c, const uint8_t* b, size_t n) { md4_update((Md4Context*)c, b, n); }
void md4_final_any(uint8_t* out, void* c) { md4_final(out, (Md4Context*)c); }
bool md4_ok(const void*) { return true; }

static_assert(sizeof(SHA_CTX) == 96 && sizeof(MD5_CTX) == 92, "OpenSSL context sizes");

// Contexts on the machine stack, aligned for whichever row uses them.
struct alignas(16) AnyContext {
  uint8_t bytes[DIGEST_MAX_CONTEXT];
};

}  // namespace

const DigestMethod digest_methods[DIGEST_METHODS] = {
    {sha1_digest, sha1_init, sha1_update, sha1_final, sha1_context_size, W_SHA1, 20, 64, sha1_ok},
    {md4_one_shot, md4_init_any, md4_update_any, md4_final_any, md4_context_size, W_MD4, 16, 64, md4_ok},
    {md5_digest, md5_init, md5_update, md5_final, md5_context_size, W_MD5, 16, 64, md5_ok},
};

int find_digest_method(const Cell* word) {
  if (!is_word_kind(word->type)) return -1;
  // A kernel booted without the built-in word table (unit tests) still
  // knows the methods by name.
  static const char* const names[DIGEST_METHODS] = {"sha1", "md4", "md5"};
  Sym canon = VAL_CANON(word);
  for (int i = 0; i < DIGEST_METHODS; i++) {
    Sym s = builtin_word(digest_methods[i].word);
    if (!s) s = intern_word(names[i]);
    if (canonical_of(s) == canon) return i;
  }
  return -1;
}

void hmac_digest(const DigestMethod& m, const uint8_t* key, size_t key_len, const uint8_t* data,
                 size_t n, uint8_t* out) {
  uint8_t k[64] = {}, pad[64], inner[DIGEST_MAX_LENGTH];
  const uint32_t block = m.block_length;   // 64 for every row
  if (key_len > block) {
    m.digest(key, key_len, k);
  } else if (key_len) {
    memcpy(k, key, key_len);
  }
  AnyContext ctx;
  for (uint32_t i = 0; i < block; i++) pad[i] = k[i] ^ 0x36;
  m.init(&ctx);
  m.update(&ctx, pad, block);
  m.update(&ctx, data, n);
  m.final(inner, &ctx);
  for (uint32_t i = 0; i < block; i++) pad[i] = k[i] ^ 0x5C;
  m.init(&ctx);
  m.update(&ctx, pad, block);
  m.update(&ctx, inner, m.digest_length);
  m.final(out, &ctx);
}

// A 64-bit sum with folding until it fits: a 32-bit accumulator would drop
// carries once the input passes about 128 KB.
uint16_t ip_checksum(const uint8_t* p, size_t n) {
  uint64_t sum = 0;
  size_t i = 0;
  for (; i + 1 < n; i += 2) sum += (uint32_t)p[i] << 8 | p[i + 1];
  if (i < n) sum += (uint32_t)p[i] << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return (uint16_t)~sum;
}

// ---- the native --------------------------------------------------------------------

namespace {
// checksum data /tcp /secure /hash size /method word /key key-value
enum {
  CK_DATA = ARG_checksum::data, CK_TCP = ARG_checksum::tcp, CK_SECURE = ARG_checksum::secure,
  CK_HASH = ARG_checksum::hash, CK_SIZE = ARG_checksum::size, CK_METHOD = ARG_checksum::method,
  CK_WORD = ARG_checksum::word, CK_KEY = ARG_checksum::key, CK_KEY_VALUE = ARG_checksum::key_value,
};

Cell* binary_result(const uint8_t* bytes, uint32_t n) {
  set_series(RESULT_CELL, T_BINARY, make_string(bytes, n), 0);
  return RESULT_CELL;
}
}  // namespace

Cell* N_checksum(Cell* args, Pos*) {
  const Cell* data = &args[CK_DATA];
  uint32_t n = count_remaining_units(data);
  bool method = ref_on(args, CK_METHOD), key = ref_on(args, CK_KEY);

  if (method || key || ref_on(args, CK_SECURE)) {
    int row = DIGEST_SHA1;
    if (method) {
      row = find_digest_method(&args[CK_WORD]);
      if (row < 0) raise_error_arg(ERR_INVALID_ARG, &args[CK_WORD]);
    }
    const DigestMethod& m = digest_methods[row];
    uint8_t out[DIGEST_MAX_LENGTH];
    {
      GcBlock block;   // nothing allocates here; the data pointer stays good
      const uint8_t* bytes = n ? VAL_BIN(data) : (const uint8_t*)"";
      if (key) {
        const Cell* k = &args[CK_KEY_VALUE];
        uint32_t kn = count_remaining_units(k);
        hmac_digest(m, kn ? VAL_BIN(k) : nullptr, kn, bytes, n, out);
      } else {
        m.digest(bytes, n, out);
      }
    }
    return binary_result(out, m.digest_length);
  }
  const uint8_t* bytes = n ? VAL_BIN(data) : (const uint8_t*)"";
  if (ref_on(args, CK_TCP)) return result_int(ip_checksum(bytes, n));
  if (ref_on(args, CK_HASH)) {
    int32_t size = VAL_INT(&args[CK_SIZE]);
    if (size < 1) size = 1;
    return result_int((int32_t)(hash_bytes_nocase(bytes, n) % (uint32_t)size));
  }
  return result_int((int32_t)compute_crc24(bytes, n));
}

// ---- the checksum port ---------------------------------------------------------------
// Port fields are found by name, so a reordered template cannot make this
// code write into the wrong field.

namespace {

RootSlot checksum_template_slot{"object: checksum port locals"};
RootSlot* const checksum_roots[] = {&checksum_template_slot, nullptr};

Cell* checksum_template_cell() { return root_cell(checksum_template_slot); }

// The row the port's locals name; anything else is refused.
const DigestMethod& port_method(CtxH locals) {
  Cell* a = named_field(locals, "algorithm");
  if (a->type != T_INTEGER || VAL_INT(a) < 0 || VAL_INT(a) >= DIGEST_METHODS)
    raise_error_arg(ERR_INVALID_ARG, a);
  return digest_methods[VAL_INT(a)];
}

// The running context, copied out of the state string after checking it is
// the open port's context and still well-formed.
Cell* port_context(const Cell* port, CtxH locals, const DigestMethod& m, AnyContext* ctx) {
  Cell* st = named_field(locals, "state");
  if (st->type == T_NONE) raise_error_args(ERR_NOT_OPEN, port, NONE_CELL);
  uint32_t size = m.context_size();
  if (st->type != T_BINARY || VAL_INDEX(st) != 0 || SER_TAIL(VAL_SERIES(st)) != size)
    raise_error_arg(ERR_INVALID_ARG, st);
  memcpy(ctx->bytes, STR_HEAD(VAL_SERIES(st)), size);
  if (!m.context_ok(ctx->bytes)) raise_error_arg(ERR_INVALID_ARG, st);
  return st;
}

}  // namespace

void init_checksum_scheme_from(const Cell* locals_template) {
  *checksum_template_cell() = *locals_template;
}

namespace {

Cell* checksum_on_init(Cell* frame, Cell& port) {
  CtxH pctx = VAL_CTX(&port);
  begin_port_init(pctx, &frame[PSLOT_ARG], checksum_template_cell());
  Cell* alg = named_field(pctx, "algorithm");
  int row = DIGEST_SHA1;
  if (alg->type == T_WORD) {
    row = find_digest_method(alg);
    if (row < 0) raise_error_arg(ERR_INVALID_SPEC, alg);
  }
  CtxH locals = make_port_locals(pctx, checksum_template_cell());
  set_integer(named_field(locals, "algorithm"), row);
  set_none(named_field(locals, "state"));
  Cell* inbuf = named_field(locals, "inbuf");   // looked up before the allocation
  set_series(inbuf, T_BINARY, make_string(nullptr, digest_methods[row].digest_length), 0);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

CtxH locals_of(Cell& port) { return named_object(VAL_CTX(&port), "locals"); }

Cell* checksum_on_open(Cell*, Cell& port) {
  CtxH locals = locals_of(port);
  const DigestMethod& m = port_method(locals);
  uint32_t size = m.context_size();
  AnyContext ctx;
  m.init(&ctx);
  Cell* st = named_field(locals, "state");
  set_series(st, T_BINARY, make_string(ctx.bytes, size), 0);
  open_direct_port_state(named_object(VAL_CTX(&port), "state"));
  return UNSET_CELL;
}

Cell* checksum_on_write(Cell* frame, Cell& port) {
  CtxH locals = locals_of(port);
  const DigestMethod& m = port_method(locals);
  AnyContext ctx;
  Cell* st = port_context(&port, locals, m, &ctx);
  Cell* data = &frame[PSLOT_ARG];
  uint32_t n = port_write_count(named_object(VAL_CTX(&port), "state"), data);
  if (n) m.update(&ctx, VAL_BIN(data), n);
  memcpy(STR_HEAD(VAL_SERIES(st)), ctx.bytes, m.context_size());
  return result_int((int32_t)n);
}

Cell* checksum_on_update(Cell*, Cell& port) {
  CtxH locals = locals_of(port);
  const DigestMethod& m = port_method(locals);
  AnyContext ctx;
  Cell* st = port_context(&port, locals, m, &ctx);
  uint8_t out[DIGEST_MAX_LENGTH];
  m.final(out, &ctx);
  memcpy(STR_HEAD(VAL_SERIES(st)), ctx.bytes, m.context_size());
  // A fresh inbuf: a script may have changed the old one's size.
  Cell* inbuf = named_field(locals, "inbuf");
  set_series(inbuf, T_BINARY, make_string(out, m.digest_length), 0);
  return UNSET_CELL;
}

Cell* checksum_on_read(Cell* frame, Cell& port) {
  Cell* in = named_field(locals_of(port), "inbuf");
  if (!is_any_string(in->type)) raise_error_arg(ERR_INVALID_ARG, in);
  Cell* buf = &frame[PSLOT_ARG];
  uint64_t room = read_buffer_room(buf);
  uint32_t waiting = count_remaining_units(in);
  if (room == 0) return result_int((int32_t)waiting);
  uint32_t n = (uint32_t)std::min<uint64_t>(room, waiting);
  SerH b = VAL_SERIES(buf);
  if (n) memcpy(STR_HEAD(b) + SER_TAIL(b), VAL_BIN(in), n);
  advance_tail(b, n);
  set_val_index(in, VAL_INDEX(in) + n);   // the read position: the digest is read once
  return result_int((int32_t)n);
}

}  // namespace

const SchemeOps checksum_scheme_ops = {
    .init = checksum_on_init,
    .open = checksum_on_open,
    .read = checksum_on_read,
    .write = checksum_on_write,
    .close = port_answer_unset,   // the locals are left to the collector
    .update = checksum_on_update,
};

// ---- the subsystem ---------------------------------------------------------------

namespace {
void start_checksum() { init_checksum_scheme_from(get_standard_field(STD_CHECKSUM)); }
const SchemeEntry checksum_schemes[] = {{"checksum", &checksum_scheme_ops}, {}};
}  // namespace

const Subsystem checksum_subsystem = {
    .name = "checksum",
    .init = start_checksum,
    .schemes = checksum_schemes,
    .roots = checksum_roots,
};
