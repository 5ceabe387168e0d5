// The cryptography subsystem: the crypt port and its cipher table (with the
// system's own AES), the DH, DSA and RSA key natives over OpenSSL big
// numbers, and the ssl and tls ports over tcp sub-ports.
//
// It sits above the ports and the network layer and reaches the rest of
// the interpreter only through its subsystem records, one per component,
// listed by the editions: each names the component's script, natives,
// schemes and init routine (which keeps its templates).
// OpenSSL is never touched at start-up; the first operation that needs it
// pays for its initialisation.
#pragma once
#include <cstdint>

#include "kernel/core.h"

// ---- AES (aes.cpp) ----------------------------------------------------------------
enum { AES_STATE_SIZE = 520 };
void aes_set_key(void* state, int length, const uint8_t* key);
void aes_crypt_block(const uint8_t* in, uint8_t* out, void* state, bool encrypt);
// CBC over whole 16-byte blocks; the init vector is updated in place; the
// output may be the input buffer.
void aes_crypt_cbc(const uint8_t* in, uint8_t* out, int64_t length, void* state, uint8_t* iv, bool encrypt);
int aes_key_bits(int requested, bool export_mode);

// ---- the components ----------------------------------------------------------------
struct Subsystem;
// crypt (crypt.cpp): the crypt scheme with all six cipher rows, and the
// reduced form with blowfish and rijndael only (the editions without the
// other algorithms); crypt2 is a script only.
extern const Subsystem crypt_subsystem;
extern const Subsystem crypt_reduced_subsystem;
extern const Subsystem crypt2_subsystem;
Cell* N_crypt_strengthq(Cell* args, Pos* pos);

// The key natives (keys.cpp): dhdsa keeps the crypt-dh, crypt-dsa and
// crypt-dsa-sig templates, rsa keeps crypt-rsa; bignum is a script only.
extern const Subsystem bignum_subsystem;
extern const Subsystem dhdsa_subsystem;
extern const Subsystem rsa_subsystem;
Cell* N_dh_make_key(Cell* args, Pos* pos);
Cell* N_dh_generate_key(Cell* args, Pos* pos);
Cell* N_dh_compute_key(Cell* args, Pos* pos);
Cell* N_dsa_make_key(Cell* args, Pos* pos);
Cell* N_dsa_generate_key(Cell* args, Pos* pos);
Cell* N_dsa_make_signature(Cell* args, Pos* pos);
Cell* N_dsa_verify_signature(Cell* args, Pos* pos);
Cell* N_rsa_make_key(Cell* args, Pos* pos);
Cell* N_rsa_generate_key(Cell* args, Pos* pos);
Cell* N_rsa_encrypt(Cell* args, Pos* pos);

// The ssl component (ssl.cpp): the ssl and tls schemes.
extern const Subsystem ssl_subsystem;
