// Checksums and digests: the `checksum` native, the digest method table
// (SHA-1 and MD5 from OpenSSL, MD4 of our own), HMAC over any row of the
// table, the Internet checksum, and the `checksum` port scheme.
//
// The byte-level routines need no interpreter state, so tests reach them
// directly.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kernel/core.h"

// ---- MD4 (RFC 1320) ---------------------------------------------------------
struct Md4Context {
  uint32_t state[4];
  uint32_t count[2];     // bits, low word first
  uint8_t buffer[64];
};
static_assert(sizeof(Md4Context) == 88, "the MD4 context is 88 bytes");

void md4_init(Md4Context* c);
void md4_update(Md4Context* c, const uint8_t* bytes, size_t n);
void md4_final(uint8_t out[16], Md4Context* c);   // clears the context
// One-shot; with a null output the digest goes to a static buffer.
uint8_t* md4_digest(const uint8_t* bytes, size_t n, uint8_t* out);
uint32_t md4_context_size();

// ---- the digest table ---------------------------------------------------------
// Contexts are plain bytes (no pointers), so the checksum port can keep one
// in a byte string; `context_ok` refuses a context whose bookkeeping a script
// has changed into something the update routine would misuse.
struct DigestMethod {
  void (*digest)(const uint8_t* bytes, size_t n, uint8_t* out);
  void (*init)(void* ctx);
  void (*update)(void* ctx, const uint8_t* bytes, size_t n);
  void (*final)(uint8_t* out, void* ctx);
  uint32_t (*context_size)();
  int word;                  // position in the built-in word table
  uint32_t digest_length;
  uint32_t block_length;
  bool (*context_ok)(const void* ctx);
};
enum { DIGEST_SHA1 = 0, DIGEST_MD4 = 1, DIGEST_MD5 = 2, DIGEST_METHODS = 3 };
enum { DIGEST_MAX_LENGTH = 20, DIGEST_MAX_CONTEXT = 96 };
extern const DigestMethod digest_methods[DIGEST_METHODS];

// Row of a method word (case ignored), or -1.
int find_digest_method(const Cell* word);
// HMAC (RFC 2104) over a row of the table; out gets digest_length bytes.
void hmac_digest(const DigestMethod& m, const uint8_t* key, size_t key_len, const uint8_t* data,
                 size_t n, uint8_t* out);

// The 16-bit Internet checksum (RFC 1071) of the bytes.
uint16_t ip_checksum(const uint8_t* bytes, size_t n);

// ---- natives and the port scheme ------------------------------------------------
struct Pos;
Cell* N_checksum(Cell* args, Pos* pos);
// Boot: keeps system/standard/checksum as the locals template.
void init_checksum_scheme_from(const Cell* locals_template);
// The checksum subsystem: the checksum scheme, its locals template kept
// from system/standard/checksum.
struct Subsystem;
struct SchemeOps;
extern const SchemeOps checksum_scheme_ops;
extern const Subsystem checksum_subsystem;
