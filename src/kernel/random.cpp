// The seeded generator (`random`) and the OS random source (secrets).
//
// Only the interpreter thread touches random_state, so it has no lock.
#include "kernel/heap_image.h"
#include "kernel/random.h"

#include <cerrno>
#include <ctime>
#include <sys/random.h>

#include "kernel/crypto_lib.h"

uint32_t random_state = RANDOM_INITIAL_STATE;

uint32_t set_random_seed(uint32_t seed) {
  uint32_t old = random_state;
  random_state = seed;
  return old;
}

uint32_t set_random_seed_logic(bool from_clock) {
  return set_random_seed(from_clock ? (uint32_t)time(nullptr) : RANDOM_INITIAL_STATE);
}

// The secure variant hides the generator's structure behind SHA-1 of the
// number repeated five times; it does not add entropy.
static uint32_t hash_random_number(uint32_t r) {
  uint8_t block[20];
  for (int i = 0; i < 20; i += 4) {
    block[i] = (uint8_t)r;
    block[i + 1] = (uint8_t)(r >> 8);
    block[i + 2] = (uint8_t)(r >> 16);
    block[i + 3] = (uint8_t)(r >> 24);
  }
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // EVP_Digest only fails when the library cannot allocate; the plain number
  // is then still a valid (if weaker) answer.
  const CryptoLibrary& c = crypto();
  if (!c.EVP_Digest(block, sizeof block, digest, &len, c.EVP_sha1(), nullptr) || len < 4) return r;
  return (uint32_t)digest[0] | (uint32_t)digest[1] << 8 | (uint32_t)digest[2] << 16 |
         (uint32_t)digest[3] << 24;
}

uint32_t next_random(bool secure) {
  uint32_t x1 = random_state * 1103515245u + 12345u;
  uint32_t x2 = x1 * 1103515245u + 12345u;
  random_state = x2;
  uint32_t r = (x1 & 0xFFFF0000u) | (x2 >> 16);
  return secure ? hash_random_number(r) : r;
}

int32_t random_int_range(int32_t n, bool secure) {
  if (n == 0) return 0;
  uint32_t r = next_random(secure);
  if (n > 0) return (int32_t)(r % (uint32_t)n) + 1;
  // -n as unsigned also covers INT32_MIN, whose negation does not fit.
  uint32_t m = 0u - (uint32_t)n;
  return -(int32_t)(r % m) - 1;
}

bool secure_random_bytes(void* buf, size_t n) {
  uint8_t* p = (uint8_t*)buf;
  while (n > 0) {
    ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += got;
    n -= (size_t)got;
  }
  return true;
}

// A boot script may draw from the generator: the next run goes on from there.
static const ImageSlot random_slots[] = {IMAGE_SLOT(random_state, IMAGE_BYTES)};
static ImageSlotsRegistration random_image_slots(random_slots);
