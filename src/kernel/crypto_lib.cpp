// libcrypto loaded at first use (see crypto_lib.h).
#include "kernel/crypto_lib.h"

#include <iterator>

#include "kernel/eval.h"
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
  if (state == 0) {
    void* slots[std::size(routine_names)];
    state = open_lazy_library(CRYPTO_SONAME, routine_names, slots, std::size(routine_names)) ? 1 : -1;
    if (state > 0) {
      size_t i = 0;
#define CRYPTO_SET(name) library.name = reinterpret_cast<decltype(library.name)>(slots[i++]);
      CRYPTO_ROUTINES(CRYPTO_SET)
#undef CRYPTO_SET
    }
  }
  if (state < 0) raise_missing_library(CRYPTO_SONAME);
  return library;
}

void raise_missing_library(const char* soname) {
  SaveMark keep;
  Cell name;
  set_series(&name, T_FILE, make_string_c(soname));
  save_value(&name);
  raise_error_arg(ERR_CANNOT_OPEN, &name);
}
