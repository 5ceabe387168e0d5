// The cryptography subsystem: the crypt port and its cipher table (with the
// system's own AES), the DH, DSA and RSA key natives over OpenSSL big
// numbers, and the ssl and tls ports over tcp sub-ports.
//
// It sits above the ports and the network layer and reaches the rest of
// the interpreter only through the component rows of the editions: each
// component's init routine registers its schemes or keeps its templates.
// OpenSSL is never touched at start-up; the first operation that needs it
// pays for its initialisation.
#pragma once
#include <cstdint>

#include "kernel/eval.h"

// ---- AES (aes.cpp) ----------------------------------------------------------------
enum { AES_STATE_SIZE = 520 };
void aes_set_key(void* state, int length, const uint8_t* key);
void aes_crypt_block(const uint8_t* in, uint8_t* out, void* state, bool encrypt);
// CBC over whole 16-byte blocks; the init vector is updated in place; the
// output may be the input buffer.
void aes_crypt_cbc(const uint8_t* in, uint8_t* out, int64_t length, void* state, uint8_t* iv, bool encrypt);
int aes_key_bits(int requested, bool export_mode);

// ---- component inits ---------------------------------------------------------------
// crypt with all six cipher rows, and the reduced form with blowfish and
// rijndael only (the editions without the other algorithms).
bool crypt_component_init();
bool crypt_component_init_reduced();
Cell* N_crypt_strengthq(Cell* args, Pos* pos);

// The key natives (keys.cpp): dhdsa keeps the crypt-dh, crypt-dsa and
// crypt-dsa-sig templates, rsa keeps crypt-rsa.
bool dhdsa_component_init();
bool rsa_component_init();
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

// The ssl component (ssl.cpp): registers the ssl and tls schemes.
bool ssl_component_init();
