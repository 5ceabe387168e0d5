// The crypt port: bytes written in are enciphered or deciphered with a
// symmetric cipher and handed back to reads.
//
// The ciphers are rows of one table of routines.  Blowfish, DES, triple DES
// and RC4 are OpenSSL's key-schedule routines; their schedules are plain
// records, so a port's whole cipher state (schedule, chaining block, RC4
// stream position) lives in binaries of its state object, which the
// collector owns and nothing has to free.  AES is our own (aes.cpp).
//
// Keys are never stretched: a key shorter than the length the row chose is
// refused, so the same specification always gives the same cipher text.
// When decrypting with padding the last whole block is held back until
// `update`, so pad bytes are never handed to a reader.
#include "crypto/crypto.h"
#include "crypto/openssl_lib.h"

#include <algorithm>
#include <cstring>

#include "boot_consts.h"
#include "boot_images.h"
#include "comp_crypt.h"
#include "comp_crypt2.h"
#include "kernel/core.h"
#include "ports/port.h"
#include "ports/subsystem.h"

namespace {

// Fields of the state object (system/standard/crypt), after `self`.
enum CryptField {
  CF_ENCRYPT = 1, CF_KEYSTATE, CF_BLOCKBUF, CF_ALGORITHM, CF_KEYSTATESIZE, CF_BLOCKSIZE, CF_INBUF,
  CF_INIT_VECTOR, CF_BLOCK_CHAINING, CF_PADDING, CF_COUNT
};

// Port specification fields the crypt scheme reads.
enum {
  PF_DIRECTION = STDF_PORT_DIRECTION, PF_KEY = STDF_PORT_KEY, PF_STRENGTH = STDF_PORT_STRENGTH,
  PF_ALGORITHM = STDF_PORT_ALGORITHM, PF_BLOCK_CHAINING = STDF_PORT_BLOCK_CHAINING,
  PF_INIT_VECTOR = STDF_PORT_INIT_VECTOR, PF_PADDING = STDF_PORT_PADDING
};

// ---- cipher rows ---------------------------------------------------------------------
// Schedules are copied through aligned locals: a binary's bytes promise no
// alignment beyond what the allocator happens to give.

void bf_set_key(void* st, int len, const uint8_t* key) {
  BF_KEY k;
  ossl().BF_set_key(&k, len, key);
  memcpy(st, &k, sizeof k);
}
void bf_block(const uint8_t* in, uint8_t* out, void* st, bool enc) {
  BF_KEY k;
  memcpy(&k, st, sizeof k);
  ossl().BF_ecb_encrypt(in, out, &k, enc ? BF_ENCRYPT : BF_DECRYPT);
}
void bf_buffer(const uint8_t* in, uint8_t* out, int64_t len, void* st, uint8_t* iv, bool enc) {
  BF_KEY k;
  memcpy(&k, st, sizeof k);
  ossl().BF_cbc_encrypt(in, out, (long)len, &k, iv, enc ? BF_ENCRYPT : BF_DECRYPT);
}
int bf_bits(int r, bool exp) { return std::min(r, exp ? 56 : 576); }

// A 7-byte key spread to 8 bytes, seven key bits in bits 7-1 of each.
void spread_des_key(const uint8_t* in, uint8_t* out) {
  out[0] = in[0];
  for (int i = 1; i < 7; i++) out[i] = (uint8_t)((in[i - 1] << (8 - i)) | (in[i] >> i));
  out[7] = (uint8_t)(in[6] << 1);
}

// Builds `count` DES schedules from 8-byte keys or from 7-byte pieces.
void des_schedules(void* st, int len, const uint8_t* key, int count) {
  DES_key_schedule ks[3];
  int piece = len / count;   // 8 (full keys) or 7 (56 key bits each)
  for (int i = 0; i < count; i++) {
    DES_cblock block;
    if (piece == 7)
      spread_des_key(key + 7 * i, block);
    else
      memcpy(block, key + 8 * i, 8);
    ossl().DES_set_odd_parity(&block);
    ossl().DES_set_key_unchecked(&block, &ks[i]);
  }
  memcpy(st, ks, sizeof(DES_key_schedule) * count);
}
void des1_set_key(void* st, int len, const uint8_t* key) { des_schedules(st, len, key, 1); }
void des2_set_key(void* st, int len, const uint8_t* key) { des_schedules(st, len, key, 2); }
void des3_set_key(void* st, int len, const uint8_t* key) { des_schedules(st, len, key, 3); }

void des1_block(const uint8_t* in, uint8_t* out, void* st, bool enc) {
  DES_key_schedule k;
  memcpy(&k, st, sizeof k);
  ossl().DES_ecb_encrypt((const_DES_cblock*)in, (DES_cblock*)out, &k, enc ? DES_ENCRYPT : DES_DECRYPT);
}
void des1_buffer(const uint8_t* in, uint8_t* out, int64_t len, void* st, uint8_t* iv, bool enc) {
  DES_key_schedule k;
  memcpy(&k, st, sizeof k);
  ossl().DES_ncbc_encrypt(in, out, (long)len, &k, (DES_cblock*)iv, enc ? DES_ENCRYPT : DES_DECRYPT);
}
// Triple DES: des2 runs keys 1, 2, 1; des3 keys 1, 2, 3.
void ede_keys(void* st, bool three, DES_key_schedule k[3]) {
  memcpy(k, st, sizeof(DES_key_schedule) * (three ? 3 : 2));
  if (!three) k[2] = k[0];
}
void des2_block(const uint8_t* in, uint8_t* out, void* st, bool enc) {
  DES_key_schedule k[3];
  ede_keys(st, false, k);
  ossl().DES_ecb3_encrypt((const_DES_cblock*)in, (DES_cblock*)out, &k[0], &k[1], &k[2], enc ? DES_ENCRYPT : DES_DECRYPT);
}
void des3_block(const uint8_t* in, uint8_t* out, void* st, bool enc) {
  DES_key_schedule k[3];
  ede_keys(st, true, k);
  ossl().DES_ecb3_encrypt((const_DES_cblock*)in, (DES_cblock*)out, &k[0], &k[1], &k[2], enc ? DES_ENCRYPT : DES_DECRYPT);
}
void des2_buffer(const uint8_t* in, uint8_t* out, int64_t len, void* st, uint8_t* iv, bool enc) {
  DES_key_schedule k[3];
  ede_keys(st, false, k);
  ossl().DES_ede3_cbc_encrypt(in, out, (long)len, &k[0], &k[1], &k[2], (DES_cblock*)iv, enc ? DES_ENCRYPT : DES_DECRYPT);
}
void des3_buffer(const uint8_t* in, uint8_t* out, int64_t len, void* st, uint8_t* iv, bool enc) {
  DES_key_schedule k[3];
  ede_keys(st, true, k);
  ossl().DES_ede3_cbc_encrypt(in, out, (long)len, &k[0], &k[1], &k[2], (DES_cblock*)iv, enc ? DES_ENCRYPT : DES_DECRYPT);
}
int des1_bits(int r, bool exp) { return exp ? 0 : r >= 64 ? 64 : r >= 56 ? 56 : 0; }
int des2_bits(int r, bool exp) { return exp ? 0 : r >= 128 ? 128 : r >= 112 ? 112 : 0; }
int des3_bits(int r, bool exp) { return exp ? 0 : r >= 192 ? 192 : r >= 168 ? 168 : 0; }

void rc4_set_key(void* st, int len, const uint8_t* key) {
  RC4_KEY k;
  ossl().RC4_set_key(&k, len, key);
  memcpy(st, &k, sizeof k);
}
void rc4_buffer(const uint8_t* in, uint8_t* out, int64_t len, void* st, uint8_t*, bool) {
  RC4_KEY k;
  memcpy(&k, st, sizeof k);
  ossl().RC4(&k, (size_t)len, in, out);
  memcpy(st, &k, sizeof k);
}
int rc4_bits(int r, bool exp) { return exp ? 0 : std::min(r, 128); }

void aes_buffer(const uint8_t* in, uint8_t* out, int64_t len, void* st, uint8_t* iv, bool enc) {
  aes_crypt_cbc(in, out, len, st, iv, enc);
}

struct CipherEntry {
  const char* word;
  void (*set_key)(void* state, int length, const uint8_t* key);
  void (*crypt_block)(const uint8_t* in, uint8_t* out, void* state, bool encrypt);   // null: stream
  void (*crypt_buffer)(const uint8_t* in, uint8_t* out, int64_t length, void* state, uint8_t* iv, bool encrypt);
  int state_size;
  int block_size;   // 0: stream cipher
  int (*key_bits)(int requested, bool export_mode);
  uint32_t bit;
};

const CipherEntry cipher_table[] = {
  {"blowfish", bf_set_key, bf_block, bf_buffer, (int)sizeof(BF_KEY), 8, bf_bits, 0x8},
  {"rijndael", aes_set_key, aes_crypt_block, aes_buffer, AES_STATE_SIZE, 16, aes_key_bits, 0x10},
  {"des", des1_set_key, des1_block, des1_buffer, (int)sizeof(DES_key_schedule), 8, des1_bits, 0x20},
  {"des2", des2_set_key, des2_block, des2_buffer, 2 * (int)sizeof(DES_key_schedule), 8, des2_bits, 0x40},
  {"des3", des3_set_key, des3_block, des3_buffer, 3 * (int)sizeof(DES_key_schedule), 8, des3_bits, 0x80},
  {"arcfour", rc4_set_key, nullptr, rc4_buffer, (int)sizeof(RC4_KEY), 0, rc4_bits, 0x100},
};
const int CIPHER_ROWS = sizeof cipher_table / sizeof cipher_table[0];

uint32_t allowed_rows = 0;    // algorithm bits of this edition
RootSlot crypt_template_slot{"object: crypt port locals"};
RootSlot* const crypt_roots[] = {&crypt_template_slot, nullptr};
Cell* crypt_template() { return root_cell(crypt_template_slot); }

[[noreturn]] void raise_spec() { raise_error_arg(ERR_INVALID_SPEC, NONE_CELL); }

Cell* new_binary(Cell* out, const void* bytes, uint32_t n, uint32_t room) {
  SerH s = make_string(nullptr, std::max(n, room));
  if (n) append_series(s, bytes, n);
  set_series(out, T_BINARY, s);
  return out;
}

// The port's state, checked: a script can reach and change these fields, so
// nothing in them is trusted without a look.
struct CryptState {
  CtxH ctx;
  const CipherEntry* row;
  bool encrypt, cbc, padding;
  int blocksize;
  Cell* field(int f) const { return CTX_VALUE(ctx, (uint32_t)f); }
  uint8_t* keystate() const { return STR_HEAD(VAL_SERIES(field(CF_KEYSTATE))); }
  uint8_t* iv() const { return STR_HEAD(VAL_SERIES(field(CF_INIT_VECTOR))); }
  SerH blockbuf() const { return VAL_SERIES(field(CF_BLOCKBUF)); }
  SerH inbuf() const { return VAL_SERIES(field(CF_INBUF)); }
};

bool binary_of_size(const Cell* v, uint32_t n) {
  return v->type == T_BINARY && SER_WIDTH(VAL_SERIES(v)) == 1 && SER_TAIL(VAL_SERIES(v)) >= n;
}

CryptState load_state(const Cell* port) {
  Cell* locals = port_field(port, PF_LOCALS);
  if (locals->type != T_OBJECT || CTX_LEN(VAL_CTX(locals)) < CF_COUNT) raise_spec();
  CryptState st;
  st.ctx = VAL_CTX(locals);
  Cell* alg = st.field(CF_ALGORITHM);
  if (alg->type != T_INTEGER || VAL_INT(alg) < 0 || VAL_INT(alg) >= CIPHER_ROWS) raise_spec();
  st.row = &cipher_table[VAL_INT(alg)];
  st.blocksize = st.row->block_size;
  st.encrypt = is_true(st.field(CF_ENCRYPT));
  st.cbc = !st.row->crypt_block || (st.field(CF_BLOCK_CHAINING)->type == T_INTEGER && VAL_INT(st.field(CF_BLOCK_CHAINING)) != 0);
  st.padding = is_true(st.field(CF_PADDING));
  Cell* inbuf = st.field(CF_INBUF);
  Cell* blockbuf = st.field(CF_BLOCKBUF);
  if (!binary_of_size(st.field(CF_KEYSTATE), (uint32_t)st.row->state_size) ||
      !binary_of_size(st.field(CF_INIT_VECTOR), (uint32_t)st.blocksize) || inbuf->type != T_BINARY ||
      SER_WIDTH(VAL_SERIES(inbuf)) != 1 || VAL_INDEX(inbuf) > SER_TAIL(VAL_SERIES(inbuf)) ||
      blockbuf->type != T_BINARY || SER_WIDTH(VAL_SERIES(blockbuf)) != 1 ||
      SER_TAIL(VAL_SERIES(blockbuf)) > (uint32_t)std::max(st.blocksize, 1))
    raise_spec();
  return st;
}

// Room in `inbuf` for its bytes plus `extra`.
void reserve_output(const CryptState& st, uint32_t extra) {
  SerH s = st.inbuf();
  if ((uint64_t)SER_TAIL(s) + extra + 1 > SER_ROOM(s)) reserve_series(s, extra + 1);
}

// Runs the row's cipher over bytes (whole blocks, or one block in ECB),
// appending the output to `inbuf`.  Room was reserved by the caller.
void run_blocks(const CryptState& st, const uint8_t* bytes, int64_t length) {
  if (length <= 0) return;
  SerH out = st.inbuf();
  uint8_t* dst = STR_HEAD(out) + SER_TAIL(out);
  if (!st.cbc) {
    for (int64_t off = 0; off < length; off += st.blocksize)
      st.row->crypt_block(bytes + off, dst + off, st.keystate(), st.encrypt);
  } else {
    st.row->crypt_buffer(bytes, dst, length, st.keystate(), st.iv(), st.encrypt);
  }
  set_series_tail(out, SER_TAIL(out) + (uint32_t)length);
}

// Decrypting with padding keeps the last whole block back until update.
bool holds_last_block(const CryptState& st) { return st.padding && !st.encrypt; }

void crypt_init(const Cell* port, const Cell* spec) {
  set_none(port_field(port, PF_HOST));
  if (spec->type == T_URL) raise_spec();
  if (crypt_template()->type != T_OBJECT) raise_spec();
  CtxH c = copy_context(VAL_CTX(crypt_template()), false);
  Cell* locals = port_field(port, PF_LOCALS);
  set_cell(locals, T_OBJECT, c);
  set_cell(CTX_VALUE(c, 0), T_OBJECT, c);
  if (CTX_LEN(c) < CF_COUNT) raise_spec();

  Cell* dir = port_field(port, PF_DIRECTION);
  Cell key = *port_field(port, PF_KEY);
  save_value(&key);
  if (!is_word_kind(dir->type)) raise_spec();
  if (key.type != T_BINARY && !(is_any_string(key.type) && SER_WIDTH(VAL_SERIES(&key)) == 1)) raise_spec();
  bool encrypt;
  if (VAL_CANON(dir) == canonical_word("encrypt"))
    encrypt = true;
  else if (VAL_CANON(dir) == canonical_word("decrypt"))
    encrypt = false;
  else
    raise_spec();
  set_logic(CTX_VALUE(c, CF_ENCRYPT), encrypt);

  int rowi = 0;
  Cell* alg = port_field(port, PF_ALGORITHM);
  if (is_word_kind(alg->type)) {
    rowi = -1;
    for (int i = 0; i < CIPHER_ROWS; i++)
      if (VAL_CANON(alg) == canonical_word(cipher_table[i].word) && (allowed_rows & cipher_table[i].bit)) rowi = i;
    if (rowi < 0) raise_spec();
  }
  const CipherEntry& row = cipher_table[rowi];
  set_integer(CTX_VALUE(c, CF_ALGORITHM), rowi);
  set_integer(CTX_VALUE(c, CF_KEYSTATESIZE), row.state_size);

  // The whole key series from its head counts, as the strength rule says;
  // the bytes come from the head too.
  SerH ks = VAL_SERIES(&key);
  uint32_t key_len = SER_TAIL(ks);
  int64_t r = 8 * (int64_t)key_len;
  Cell* strength = port_field(port, PF_STRENGTH);
  bool export_mode = false;
  if (strength->type == T_INTEGER)
    r = std::min<int64_t>(r, VAL_INT(strength));
  else if (is_word_kind(strength->type) && VAL_CANON(strength) == canonical_word("export"))
    export_mode = true;
  if (r < 0) r = 0;
  int w = row.key_bits((int)std::min<int64_t>(r, 1 << 20), export_mode);
  if (w <= 0) raise_spec();
  uint32_t key_bytes = (uint32_t)w / 8;
  if (key_bytes == 0 || key_bytes > key_len) raise_spec();   // never stretch a short key
  set_integer(port_field(port, PF_STRENGTH), w);

  set_integer(CTX_VALUE(c, CF_BLOCKSIZE), row.block_size);
  Cell ksv;
  std::string zeros((size_t)row.state_size, '\0');
  new_binary(&ksv, zeros.data(), (uint32_t)row.state_size, 0);
  *CTX_VALUE(c, CF_KEYSTATE) = ksv;
  std::string key_copy((const char*)STR_HEAD(ks), key_bytes);
  row.set_key(STR_HEAD(VAL_SERIES(&ksv)), (int)key_bytes, (const uint8_t*)key_copy.data());

  Cell tmp;
  *CTX_VALUE(c, CF_BLOCKBUF) = *new_binary(&tmp, nullptr, 0, (uint32_t)std::max(row.block_size, 1));
  bool ecb = row.crypt_block && is_word_kind(port_field(port, PF_BLOCK_CHAINING)->type) &&
             VAL_CANON(port_field(port, PF_BLOCK_CHAINING)) == canonical_word("ecb");
  set_integer(CTX_VALUE(c, CF_BLOCK_CHAINING), ecb ? 0 : 1);
  *CTX_VALUE(c, CF_INBUF) = *new_binary(&tmp, nullptr, 0, 256);

  std::string iv((size_t)row.block_size, '\0');
  Cell* ivspec = port_field(port, PF_INIT_VECTOR);
  if (ivspec->type == T_BINARY && row.block_size > 0) {
    // A short chaining block would be filled with made-up bytes: refused.
    if (count_remaining_units(ivspec) < (uint32_t)row.block_size) raise_spec();
    memcpy(iv.data(), VAL_BIN(ivspec), (size_t)row.block_size);
  }
  *CTX_VALUE(c, CF_INIT_VECTOR) = *new_binary(&tmp, iv.data(), (uint32_t)row.block_size, 0);
  Cell* pad = port_field(port, PF_PADDING);
  set_logic(CTX_VALUE(c, CF_PADDING), pad->type == T_LOGIC && VAL_LOGIC(pad));
}

int32_t crypt_write(const Cell* port, const Cell* data_in) {
  Cell data = *data_in;
  save_value(&data);
  check_handler_buffer(&data);
  int64_t n = port_state_int(port, PS_NUM);
  int64_t have = count_remaining_units(&data);
  if (n > have) n = have;
  if (n < 0) n = 0;
  CryptState st = load_state(port);
  SerH bb = st.blockbuf();
  reserve_output(st, (uint32_t)(SER_TAIL(bb) + n + st.blocksize));
  // The data may be the output buffer itself (a script can hand it back):
  // work from a copy.
  std::string in((const char*)VAL_BIN(&data), (size_t)n);
  const uint8_t* p = (const uint8_t*)in.data();
  if (st.blocksize == 0) {
    run_blocks(st, p, n);
    return (int32_t)n;
  }
  int64_t bs = st.blocksize;
  int64_t waiting = SER_TAIL(bb);
  bool hold = holds_last_block(st);
  // Bytes that may run now: all whole blocks, less one when the last is held.
  auto runnable = [&](int64_t total) { return hold ? ((total - 1) / bs) * bs : (total / bs) * bs; };
  if (waiting + n < bs || runnable(waiting + n) == 0) {
    append_series(bb, p, (uint32_t)n);
    return (int32_t)n;
  }
  int64_t used = 0;
  if (waiting > 0) {
    used = bs - waiting;
    append_series(bb, p, (uint32_t)used);
    std::string block((const char*)STR_HEAD(bb), (size_t)bs);
    set_series_tail(bb, 0);
    run_blocks(st, (const uint8_t*)block.data(), bs);
  }
  int64_t rest = n - used;
  int64_t whole = runnable(rest);
  if (whole > 0) run_blocks(st, p + used, whole);
  append_series(bb, p + used + whole, (uint32_t)(rest - whole));
  return (int32_t)n;
}

void crypt_update(const Cell* port) {
  CryptState st = load_state(port);
  if (st.blocksize == 0) return;
  SerH bb = st.blockbuf();
  int64_t bs = st.blocksize;
  int64_t waiting = SER_TAIL(bb);
  reserve_output(st, (uint32_t)bs);
  uint8_t block[32] = {0};
  if (waiting > 0) {
    memcpy(block, STR_HEAD(bb), (size_t)waiting);
    if (st.padding && st.encrypt) block[bs - 1] = (uint8_t)(bs - waiting);
    set_series_tail(bb, 0);
    run_blocks(st, block, bs);
  } else {
    if (!st.padding) return;
    if (st.encrypt) {
      block[bs - 1] = (uint8_t)bs;
      run_blocks(st, block, bs);
    }
  }
  if (st.padding && !st.encrypt && waiting > 0) {
    // Only the block just run (never bytes a reader already has) can lose
    // its pad.
    SerH out = st.inbuf();
    int8_t count = (int8_t)STR_HEAD(out)[SER_TAIL(out) - 1];
    if (count >= 1 && count <= bs) set_series_tail(out, SER_TAIL(out) - (uint32_t)count);
    STR_HEAD(out)[SER_TAIL(out)] = 0;
  }
}

int32_t crypt_read(const Cell* port, const Cell* buf_in) {
  Cell buf = *buf_in;
  save_value(&buf);
  check_handler_buffer(&buf);
  CryptState st = load_state(port);
  Cell* inbuf = st.field(CF_INBUF);
  SerH in = VAL_SERIES(inbuf);
  uint32_t at = VAL_INDEX(inbuf);
  int64_t num = port_state_int(port, PS_NUM);
  int64_t unread = (int64_t)SER_TAIL(in) - at;
  int64_t n = std::min(num, unread);
  if (n <= 0) return 0;
  SerH out = VAL_SERIES(&buf);
  if ((uint64_t)SER_TAIL(out) + n + 1 > SER_ROOM(out)) reserve_series(out, (uint32_t)n + 1);
  memcpy(STR_HEAD(out) + SER_TAIL(out), STR_HEAD(in) + at, (size_t)n);
  set_series_tail(out, SER_TAIL(out) + (uint32_t)n);
  STR_HEAD(out)[SER_TAIL(out)] = 0;
  at += (uint32_t)n;
  if (at >= SER_TAIL(in)) {
    if (SER_ROOM(in) > 257) {
      Cell fresh;
      *st.field(CF_INBUF) = *new_binary(&fresh, nullptr, 0, 256);
    } else {
      set_series_tail(in, 0);
      set_val_index(st.field(CF_INBUF), 0);
    }
  } else {
    set_val_index(st.field(CF_INBUF), at);
  }
  return (int32_t)n;
}

Cell* crypt_on_init(Cell* frame, Cell& port) {
  crypt_init(&port, &frame[PSLOT_ARG]);
  return UNSET_CELL;
}

Cell* crypt_on_read(Cell* frame, Cell& port) {
  return result_int(crypt_read(&port, &frame[PSLOT_ARG]));
}

Cell* crypt_on_write(Cell* frame, Cell& port) {
  return result_int(crypt_write(&port, &frame[PSLOT_ARG]));
}

Cell* crypt_on_update(Cell*, Cell& port) {
  crypt_update(&port);
  return UNSET_CELL;
}

bool init_crypt(uint32_t rows) {
  allowed_rows = rows;
  Cell* std_crypt = get_standard_field(STD_CRYPT);
  if (std_crypt->type == T_OBJECT) {
    CtxH c = copy_context(VAL_CTX(std_crypt), false);
    set_cell(crypt_template(), T_OBJECT, c);
    set_cell(CTX_VALUE(c, 0), T_OBJECT, c);
  }
  return true;
}

bool crypt_component_init_reduced() { return init_crypt(0x18); }

}  // namespace

bool crypt_component_init() { return init_crypt(0x1F8); }

Cell* N_crypt_strengthq(Cell*, Pos*) {
  init_word(RESULT_CELL, intern_word("full"));
  return RESULT_CELL;
}

// ---- the subsystems -----------------------------------------------------------------

namespace {
const SchemeOps crypt_scheme_ops = {
    .init = crypt_on_init,
    .open = port_open_as<PORT_DIRECT | PORT_BINARY>,
    .read = crypt_on_read,
    .write = crypt_on_write,
    .close = port_answer_unset,
    .update = crypt_on_update,
};
const SchemeEntry crypt_schemes[] = {{"crypt", &crypt_scheme_ops}, {}};
const ComponentEntry crypt_reduced_component = {
    sizeof comp_crypt_image, COMP_CRYPT_NATIVE_COUNT, comp_crypt_image, comp_crypt_natives,
    crypt_component_init_reduced,
};
}  // namespace

const Subsystem crypt_subsystem = {
    .name = "crypt",
    .schemes = crypt_schemes,
    .roots = crypt_roots,
    .component = &comp_crypt_component,
};
const Subsystem crypt_reduced_subsystem = {
    .name = "crypt",
    .schemes = crypt_schemes,
    .roots = crypt_roots,
    .component = &crypt_reduced_component,
};
const Subsystem crypt2_subsystem = {
    .name = "crypt2",
    .component = &comp_crypt2_component,
};

static const ImageSlot crypt_slots[] = {
    IMAGE_SLOT(allowed_rows, IMAGE_BYTES),
};
static ImageSlotsRegistration crypt_image_slots(crypt_slots);
