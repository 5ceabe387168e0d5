// libcrypto and libssl loaded at first use (see openssl_lib.h).
#include "crypto/openssl_lib.h"

#include "kernel/core.h"
#include "kernel/crypto_lib.h"
#include "platform/lazylib.h"

namespace {

const char CRYPTO_SONAME[] = "libcrypto.so.3";
const char SSL_SONAME[] = "libssl.so.3";

#define OSSL_NAME(name) #name,
// Each name string expands from the same routine list that declares the OsslCrypto and OsslSsl
// slots, so entry i names slot i in declaration order.
const char* const crypto_names[] = {OSSL_CRYPTO_ROUTINES(OSSL_NAME)};
const char* const ssl_names[] = {OSSL_SSL_ROUTINES(OSSL_NAME)};
#undef OSSL_NAME

// Filled by load_lazy_table and handed out by const reference, so every caller shares one table
// per library.
OsslCrypto crypto_table;
OsslSsl ssl_table;
int crypto_state = 0, ssl_state = 0;   // 0 not tried yet, 1 loaded, -1 missing

}  // namespace

const OsslCrypto& ossl() {
  if (!load_lazy_table(CRYPTO_SONAME, crypto_names, crypto_table, crypto_state)) raise_missing_library(CRYPTO_SONAME);
  return crypto_table;
}

const OsslSsl& ossl_ssl() {
  // Loads libcrypto first, raising if it is missing, before libssl is tried.
  ossl();
  if (!load_lazy_table(SSL_SONAME, ssl_names, ssl_table, ssl_state)) raise_missing_library(SSL_SONAME);
  return ssl_table;
}
