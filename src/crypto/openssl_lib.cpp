// libcrypto and libssl loaded at first use (see openssl_lib.h).
#include "crypto/openssl_lib.h"

#include <iterator>

#include "kernel/eval.h"
#include "kernel/crypto_lib.h"
#include "platform/lazylib.h"

namespace {

const char CRYPTO_SONAME[] = "libcrypto.so.3";
const char SSL_SONAME[] = "libssl.so.3";

#define OSSL_NAME(name) #name,
const char* const crypto_names[] = {OSSL_CRYPTO_ROUTINES(OSSL_NAME)};
const char* const ssl_names[] = {OSSL_SSL_ROUTINES(OSSL_NAME)};
#undef OSSL_NAME

OsslCrypto crypto_table;
OsslSsl ssl_table;
int crypto_state = 0, ssl_state = 0;   // 0 not tried yet, 1 loaded, -1 missing

}  // namespace

const OsslCrypto& ossl() {
  if (crypto_state == 0) {
    void* slots[std::size(crypto_names)];
    crypto_state = open_lazy_library(CRYPTO_SONAME, crypto_names, slots, std::size(crypto_names)) ? 1 : -1;
    if (crypto_state > 0) {
      size_t i = 0;
#define OSSL_SET(name) crypto_table.name = reinterpret_cast<decltype(crypto_table.name)>(slots[i++]);
      OSSL_CRYPTO_ROUTINES(OSSL_SET)
#undef OSSL_SET
    }
  }
  if (crypto_state < 0) raise_missing_library(CRYPTO_SONAME);
  return crypto_table;
}

const OsslSsl& ossl_ssl() {
  ossl();
  if (ssl_state == 0) {
    void* slots[std::size(ssl_names)];
    ssl_state = open_lazy_library(SSL_SONAME, ssl_names, slots, std::size(ssl_names)) ? 1 : -1;
    if (ssl_state > 0) {
      size_t i = 0;
#define OSSL_SET(name) ssl_table.name = reinterpret_cast<decltype(ssl_table.name)>(slots[i++]);
      OSSL_SSL_ROUTINES(OSSL_SET)
#undef OSSL_SET
    }
  }
  if (ssl_state < 0) raise_missing_library(SSL_SONAME);
  return ssl_table;
}
