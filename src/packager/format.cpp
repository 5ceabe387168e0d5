// The stand-alone executable format shared by the packager and the stub:
// the scramble, the key block walk and the layout check.
//
// Plain byte routines with no interpreter state, so the unit tests reach
// them directly and both sides read the format from one place.
#include "packager/packager.h"

void scramble_payload(uint8_t* bytes, size_t n, const uint8_t key[ENCAP_KEY_BYTES]) {
  // Upward: byte i-1 is already scrambled when byte i takes it in.
  for (size_t i = 1; i < n; i++) bytes[i] = (uint8_t)(bytes[i] ^ bytes[i - 1] ^ key[i % ENCAP_KEY_BYTES]);
}

void unscramble_payload(uint8_t* bytes, size_t n, const uint8_t key[ENCAP_KEY_BYTES]) {
  // Downward: byte i-1 is still scrambled when byte i is undone.
  for (size_t i = n; i-- > 1;) bytes[i] = (uint8_t)(bytes[i] ^ bytes[i - 1] ^ key[i % ENCAP_KEY_BYTES]);
}

bool read_key_block(const uint8_t* block, size_t n, uint8_t key[ENCAP_KEY_BYTES]) {
  size_t at = 0;
  for (int i = 0; i < ENCAP_KEY_BYTES; i++) {
    // Each entry: key byte, filler count, the fillers; all inside the block.
    if (n - at < 2) return false;
    key[i] = block[at];
    size_t fill = block[at + 1];
    if (n - at - 2 < fill) return false;
    at += 2 + fill;
  }
  return true;
}

bool encap_layout_fits(const EncapLayout& l, uint64_t file_size) {
  if (l.offset == 0 || l.key_len == 0 || l.params_len == 0 || l.script_len == 0) return false;
  // 64-bit sums of 32-bit fields cannot wrap.
  uint64_t end = (uint64_t)l.offset + l.key_len + l.params_len + l.script_len;
  // Nothing follows the script piece: a file cut short, or rewritten (by
  // strip, say) so that its parts moved, does not match.
  return end == file_size;
}
