// AES (FIPS-197) for the crypt port's rijndael row: 128-, 192- and 256-bit
// keys, one block (ECB) or CBC.
//
// Table-driven: the S-boxes and the four encryption and decryption T-tables
// are computed from GF(2^8) logarithms the first time a key is set, so the
// binary carries no tables.  The key state is a plain record that lives in
// the port's `keystate` binary (the collector owns it; nothing to free).
// Bytes load into words least significant byte first.
#include "crypto/crypto.h"

#include <cstring>
#include <mutex>

namespace {

// Holds the expanded key: nk words of key give nk + 6 rounds and 4 × (rounds + 1) round-key words.
// For a 256-bit key that is 8 + 6 = 14 rounds and 60 words, the size of each array.
struct AesState {
  int32_t nk;           // key words: 4, 6 or 8
  uint32_t ek[60];      // encryption round keys
  uint32_t dk[60];      // round keys of the equivalent inverse cipher
  uint8_t mode;         // 1 encryption only, 3 both
};
static_assert(sizeof(AesState) <= AES_STATE_SIZE, "AES key state fits its binary");

// These tables are filled only by build_tables, which is reached through expand_key's call_once.
// Every block routine therefore relies on a key having been set first.
uint8_t sbox[256], inv_sbox[256], rcon[10];
uint32_t te[4][256], td[4][256];
uint8_t alog[256], logt[256];
std::once_flag tables_once;

uint8_t xtime(uint8_t v) { return (uint8_t)((v << 1) ^ ((v & 0x80) ? 0x1B : 0)); }
// Multiplies through logarithms; the log sum ranges up to 508, so it is reduced mod 255. A zero
// operand has no logarithm and returns 0 directly.
uint8_t gmul(uint8_t a, uint8_t b) {
  if (!a || !b) return 0;
  return alog[(logt[a] + logt[b]) % 255];
}
uint32_t rotl8(uint32_t w) { return (w << 8) | (w >> 24); }
uint32_t pack(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return (uint32_t)b0 | ((uint32_t)b1 << 8) | ((uint32_t)b2 << 16) | ((uint32_t)b3 << 24);
}

// v ^= xtime(v) multiplies v by 3, so alog lists successive powers and logt inverts them. Because
// the powers repeat every 255 steps, alog[255] equals alog[0].
void build_tables() {
  uint8_t v = 1;
  for (int i = 0; i < 255; i++) {
    alog[i] = v;
    logt[v] = (uint8_t)i;
    v ^= xtime(v);
  }
  alog[255] = alog[0];
  logt[1] = 0;
  uint8_t r = 1;
  for (int i = 0; i < 10; i++) {
    rcon[i] = r;
    r = xtime(r);
  }
  // The inverse is alog[255 − log x], with x = 0 mapped to 0. The byte is then XORed with its four
  // left rotations and a constant.
  for (int x = 0; x < 256; x++) {
    uint8_t inv = x ? alog[(255 - logt[x]) % 255] : 0;
    uint8_t s = inv;
    for (int k = 1; k < 5; k++) s ^= (uint8_t)((inv << k) | (inv >> (8 - k)));
    s ^= 0x63;
    sbox[x] = s;
    inv_sbox[s] = (uint8_t)x;
  }
  // Each te[t] and td[t] is the t = 0 table rotated by 8 bits t times, so one column's products
  // serve all four byte positions.
  for (int x = 0; x < 256; x++) {
    uint8_t s = sbox[x], si = inv_sbox[x];
    te[0][x] = pack(gmul(2, s), s, s, gmul(3, s));
    td[0][x] = pack(gmul(14, si), gmul(9, si), gmul(13, si), gmul(11, si));
    for (int t = 1; t < 4; t++) {
      te[t][x] = rotl8(te[t - 1][x]);
      td[t][x] = rotl8(td[t - 1][x]);
    }
  }
}

uint32_t sub_word(uint32_t w) {
  return pack(sbox[w & 0xFF], sbox[(w >> 8) & 0xFF], sbox[(w >> 16) & 0xFF], sbox[w >> 24]);
}

uint32_t load32(const uint8_t* p) { return pack(p[0], p[1], p[2], p[3]); }
void store32(uint8_t* p, uint32_t w) {
  p[0] = (uint8_t)w;
  p[1] = (uint8_t)(w >> 8);
  p[2] = (uint8_t)(w >> 16);
  p[3] = (uint8_t)(w >> 24);
}

// A 192-bit key gives nk 6, nr 12 and 52 words. The largest rcon index, i / nk − 1, is 9 for nk 4,
// so it stays inside the 10-entry rcon array.
void expand_key(AesState* st, const uint8_t* key, int bits, int mode) {
  std::call_once(tables_once, build_tables);
  int nk = (bits + 31) / 32;
  int nr = nk + 6;
  int total = 4 * (nr + 1);
  st->nk = nk;
  for (int i = 0; i < nk; i++) st->ek[i] = load32(key + 4 * i);
  for (int i = nk; i < total; i++) {
    uint32_t t = st->ek[i - 1];
    if (i % nk == 0)
      t = sub_word((t >> 8) | (t << 24)) ^ rcon[i / nk - 1];
    else if (nk > 6 && i % nk == 4)
      t = sub_word(t);
    st->ek[i] = st->ek[i - nk] ^ t;
  }
  st->mode = (uint8_t)mode;
  // Only mode 3 builds decryption keys; aes_set_key always passes 3.
  if (mode != 3) return;
  // Reverses the round order. For the inner rounds, td[k][sbox[b]] cancels the inverse S-box built
  // into td and leaves only the column mixing applied to the key word.
  for (int r = 0; r <= nr; r++) {
    for (int c = 0; c < 4; c++) {
      uint32_t w = st->ek[4 * (nr - r) + c];
      if (r > 0 && r < nr)
        w = td[0][sbox[w & 0xFF]] ^ td[1][sbox[(w >> 8) & 0xFF]] ^ td[2][sbox[(w >> 16) & 0xFF]] ^
            td[3][sbox[w >> 24]];
      st->dk[4 * r + c] = w;
    }
  }
}

// Round r takes byte k of column (c + k) mod 4, which performs the row shift by indexing. The last
// round uses the bare sbox with no mixing, and its key sits at ek[4·nr].
void encrypt_block(const AesState* st, const uint8_t* in, uint8_t* out) {
  const uint32_t* rk = st->ek;
  int nr = st->nk + 6;
  uint32_t s[4], t[4];
  for (int c = 0; c < 4; c++) s[c] = load32(in + 4 * c) ^ rk[c];
  for (int r = 1; r < nr; r++) {
    rk += 4;
    for (int c = 0; c < 4; c++)
      t[c] = te[0][s[c] & 0xFF] ^ te[1][(s[(c + 1) & 3] >> 8) & 0xFF] ^
             te[2][(s[(c + 2) & 3] >> 16) & 0xFF] ^ te[3][s[(c + 3) & 3] >> 24] ^ rk[c];
    memcpy(s, t, sizeof s);
  }
  rk += 4;
  for (int c = 0; c < 4; c++)
    store32(out + 4 * c, pack(sbox[s[c] & 0xFF], sbox[(s[(c + 1) & 3] >> 8) & 0xFF],
                              sbox[(s[(c + 2) & 3] >> 16) & 0xFF], sbox[s[(c + 3) & 3] >> 24]) ^ rk[c]);
}

// The column offsets run c + 3 and c + 1, mirroring the encryption shift, and the last round uses
// the inverse S-box.
void decrypt_block(const AesState* st, const uint8_t* in, uint8_t* out) {
  const uint32_t* rk = st->dk;
  int nr = st->nk + 6;
  uint32_t s[4], t[4];
  for (int c = 0; c < 4; c++) s[c] = load32(in + 4 * c) ^ rk[c];
  for (int r = 1; r < nr; r++) {
    rk += 4;
    for (int c = 0; c < 4; c++)
      t[c] = td[0][s[c] & 0xFF] ^ td[1][(s[(c + 3) & 3] >> 8) & 0xFF] ^
             td[2][(s[(c + 2) & 3] >> 16) & 0xFF] ^ td[3][s[(c + 1) & 3] >> 24] ^ rk[c];
    memcpy(s, t, sizeof s);
  }
  rk += 4;
  for (int c = 0; c < 4; c++)
    store32(out + 4 * c, pack(inv_sbox[s[c] & 0xFF], inv_sbox[(s[(c + 3) & 3] >> 8) & 0xFF],
                              inv_sbox[(s[(c + 2) & 3] >> 16) & 0xFF], inv_sbox[s[(c + 1) & 3] >> 24]) ^ rk[c]);
}

}  // namespace

// length is in bytes and is converted to bits. The whole record is zeroed first.
void aes_set_key(void* state, int length, const uint8_t* key) {
  memset(state, 0, AES_STATE_SIZE);
  expand_key((AesState*)state, key, 8 * length, 3);
}

void aes_crypt_block(const uint8_t* in, uint8_t* out, void* state, bool encrypt) {
  if (encrypt)
    encrypt_block((const AesState*)state, in, out);
  else
    decrypt_block((const AesState*)state, in, out);
}

// The input block is copied into kept before out is written, so in and out may be the same buffer.
// A tail shorter than 16 bytes is left untouched. iv ends as the last cipher block, so the next
// call continues the chain.
void aes_crypt_cbc(const uint8_t* in, uint8_t* out, int64_t length, void* state, uint8_t* iv, bool encrypt) {
  const AesState* st = (const AesState*)state;
  for (int64_t off = 0; off + 16 <= length; off += 16) {
    uint8_t block[16], kept[16];
    memcpy(kept, in + off, 16);
    if (encrypt) {
      for (int i = 0; i < 16; i++) block[i] = kept[i] ^ iv[i];
      encrypt_block(st, block, out + off);
      memcpy(iv, out + off, 16);
    } else {
      decrypt_block(st, kept, block);
      for (int i = 0; i < 16; i++) out[off + i] = block[i] ^ iv[i];
      memcpy(iv, kept, 16);
    }
  }
}

// Rounds a request up to the next key size: 100 gives 128, 200 gives 256. Export mode returns 0.
int aes_key_bits(int requested, bool export_mode) {
  if (export_mode) return 0;
  if (requested <= 128) return 128;
  if (requested <= 192) return 192;
  return 256;
}
