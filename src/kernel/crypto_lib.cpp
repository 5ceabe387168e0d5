// libcrypto loaded at first use (see crypto_lib.h).
#include "kernel/crypto_lib.h"

#include "kernel/error.h"
#include "platform/lazylib.h"

namespace {

// OpenSSL 3, as the build requires.
const char CRYPTO_SONAME[] = "libcrypto.so.3";

const char* const routine_names[] = {
#define CRYPTO_NAME(name) #name,
    CRYPTO_ROUTINES(CRYPTO_NAME)
#undef CRYPTO_NAME
};

CryptoLibrary library;
int state = 0;   // 0 not tried yet, 1 loaded, -1 missing

}  // namespace

const CryptoLibrary& crypto() {
  if (!load_lazy_table(CRYPTO_SONAME, routine_names, library, state)) raise_missing_library(CRYPTO_SONAME);
  return library;
}

void raise_missing_library(const char* soname) {
  SaveMark keep;
  Cell name;
  set_series(&name, T_FILE, make_string_c(soname));
  save_value(&name);
  raise_error_arg(ERR_CANNOT_OPEN, &name);
}
