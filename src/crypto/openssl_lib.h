// The routines of libcrypto and libssl the cryptography subsystem calls,
// loaded at first use (platform/lazylib.h): an interpreter start maps
// neither library, and a script that never enciphers never pays for them.
// Code calls ossl().RSA_size(...) where it would call RSA_size(...); a
// routine newly needed is added to its list.
#pragma once
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED   // the key records and schedules as plain records
#endif
#include <openssl/bio.h>
#include <openssl/blowfish.h>
#include <openssl/bn.h>
#include <openssl/des.h>
#include <openssl/dh.h>
#include <openssl/dsa.h>
#include <openssl/err.h>
#include <openssl/rc4.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#define OSSL_CRYPTO_ROUTINES(X)                                                                    \
  X(BF_set_key) X(BF_ecb_encrypt) X(BF_cbc_encrypt) X(DES_set_odd_parity) X(DES_set_key_unchecked)  \
  X(DES_ecb_encrypt) X(DES_ncbc_encrypt) X(DES_ecb3_encrypt) X(DES_ede3_cbc_encrypt) X(RC4_set_key) \
  X(RC4) X(BN_clear_free) X(BN_new) X(BN_set_word) X(BN_free) X(BN_bin2bn) X(BN_num_bits)           \
  X(BN_bn2bin) X(ERR_clear_error) X(ERR_get_error) X(ERR_reason_error_string) X(BN_GENCB_get_arg)   \
  X(BN_GENCB_new) X(BN_GENCB_set) X(BN_GENCB_free) X(BN_CTX_new) X(BN_mod_exp) X(BN_CTX_free)       \
  X(BN_mod_exp_mont_consttime) X(BN_dup) X(BN_sub_word) X(BN_add_word) X(BN_priv_rand_range)        \
  X(DH_new) X(DH_free) X(DH_set0_pqg) X(DH_set0_key) X(DH_get0_pqg) X(DH_get0_key)                  \
  X(DH_generate_parameters_ex) X(DH_generate_key) X(DH_size) X(DH_compute_key) X(DSA_new)           \
  X(DSA_free) X(DSA_set0_pqg) X(DSA_get0_pqg) X(DSA_set0_key) X(DSA_get0_key)                       \
  X(DSA_generate_parameters_ex) X(DSA_generate_key) X(DSA_do_sign) X(DSA_do_verify) X(DSA_SIG_new)  \
  X(DSA_SIG_free) X(DSA_SIG_get0) X(DSA_SIG_set0) X(RSA_new) X(RSA_free) X(RSA_set0_key)            \
  X(RSA_set0_factors) X(RSA_set0_crt_params) X(RSA_get0_key) X(RSA_get0_factors)                    \
  X(RSA_get0_crt_params) X(RSA_generate_key_ex) X(RSA_size) X(RSA_private_encrypt)                  \
  X(RSA_public_encrypt) X(RSA_private_decrypt) X(RSA_public_decrypt)                                \
  X(RSA_padding_add_PKCS1_type_2) X(RSA_padding_check_PKCS1_type_2) X(X509_verify_cert_error_string) \
  X(X509_VERIFY_PARAM_set1_ip_asc) X(BIO_get_data) X(BIO_set_data) X(BIO_set_flags)                 \
  X(BIO_clear_flags) X(BIO_get_shutdown) X(BIO_set_shutdown) X(BIO_set_init) X(BIO_meth_new)        \
  X(BIO_meth_set_write) X(BIO_meth_set_read) X(BIO_meth_set_puts) X(BIO_meth_set_ctrl)              \
  X(BIO_meth_set_create) X(BIO_meth_set_destroy) X(BIO_new)

#define OSSL_SSL_ROUTINES(X)                                                                       \
  X(SSL_get_verify_result) X(SSL_CTX_new) X(TLS_client_method) X(SSL_CTX_set_options)               \
  X(SSL_CTX_ctrl) X(SSL_CTX_set_default_verify_paths) X(SSL_CTX_set_verify) X(SSL_CTX_free)         \
  X(SSL_set_cipher_list) X(SSL_new) X(SSL_set_bio) X(SSL_free) X(SSL_set_verify) X(SSL_get0_param)  \
  X(SSL_set1_host) X(SSL_ctrl) X(SSL_connect) X(SSL_shutdown) X(SSL_read) X(SSL_get_error)          \
  X(SSL_write) X(SSL_get_cipher_list) X(SSL_pending)

struct OsslCrypto {
#define OSSL_SLOT(name) decltype(&::name) name;
  OSSL_CRYPTO_ROUTINES(OSSL_SLOT)
};
struct OsslSsl {
  OSSL_SSL_ROUTINES(OSSL_SLOT)
#undef OSSL_SLOT
};

// The tables, loading the library on the first call; raise cannot-open
// when the library or one of its routines is missing.
const OsslCrypto& ossl();
const OsslSsl& ossl_ssl();
