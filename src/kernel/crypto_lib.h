// The routines of OpenSSL's libcrypto that the interpreter calls, loaded at
// first use (see platform/lazylib.h): most runs never take a digest, and
// linking the library cost more at start-up than a short script takes.
// Code calls crypto().EVP_Digest(...) where it would call EVP_Digest(...);
// a routine newly needed is added to CRYPTO_ROUTINES.
#pragma once
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED   // SHA1_Init & co.: contexts as plain bytes
#endif
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/provider.h>
#include <openssl/sha.h>

#define CRYPTO_ROUTINES(X)                                                                 \
  X(EVP_Digest) X(EVP_sha1) X(EVP_md5) X(EVP_MD_fetch) X(OSSL_LIB_CTX_new)                \
  X(OSSL_PROVIDER_load) X(SHA1_Init) X(SHA1_Update) X(SHA1_Final) X(MD5_Init) X(MD5_Update) \
  X(MD5_Final)

struct CryptoLibrary {
#define CRYPTO_SLOT(name) decltype(&::name) name;
  CRYPTO_ROUTINES(CRYPTO_SLOT)
#undef CRYPTO_SLOT
};

// The table, loading the library on the first call; raises cannot-open when
// the library or one of its routines is missing.
const CryptoLibrary& crypto();

// Raises cannot-open naming a library that could not be loaded (the file
// name is the library's soname).
[[noreturn]] void raise_missing_library(const char* soname);
