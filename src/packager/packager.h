// The packager subsystem: the stand-alone executable format, `encapsulate`
// (the packagers' side) and `decapsulate` (the stubs' side).
//
// A stand-alone executable is a stub interpreter followed by a payload:
//
//   stub bytes | key block | params | script
//
// The stub's one `EncapHeader` (48 bytes in its data section) holds the
// payload offset (the stub size), the three piece lengths and two flag
// words; the packager patches it in its own copy of the stub.  The key
// block is a CompressedBinary of 20 entries (key byte, filler count n, n
// filler bytes); params and script are CompressedBinaries scrambled with
// the key.  The format, the scramble and the header record are shared here
// so both sides, and the tests, read one definition.
//
// The two sides are separate files so a stub never carries the packager's
// search for the marker and a packager never carries a header of its own:
// each program links only the record its edition lists.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/process.h"

constexpr int ENCAP_KEY_BYTES = 20;
constexpr size_t ENCAP_HEADER_SIZE = 48;
constexpr size_t ENCAP_MARKER_SIZE = 10;   // "$$ENCAP$$" and a zero byte
constexpr size_t ENCAP_KEY_BUFFER = 5160;  // 20 entries of at most 257 bytes, and room

// Field offsets inside the header; numbers are 32-bit little-endian.
enum EncapHeaderField : size_t {
  EH_MARKER = 0,
  EH_PLATFORM_TEXT = 10,
  EH_PLATFORM_NUMBER = 20,
  EH_SCRIPT_LEN = 24,
  EH_PAYLOAD_OFFSET = 28,
  EH_KEY_LEN = 32,
  EH_PARAMS_LEN = 36,
  EH_SET_FLAGS = 40,
  EH_CLEAR_FLAGS = 44,
};

inline uint32_t encap_get32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline void encap_put32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

// In place over a compressed piece: byte i (from 1 up) := byte i XOR byte
// i-1 XOR key[i mod 20]; unscramble runs downward and undoes it.
void scramble_payload(uint8_t* bytes, size_t n, const uint8_t key[ENCAP_KEY_BYTES]);
void unscramble_payload(uint8_t* bytes, size_t n, const uint8_t key[ENCAP_KEY_BYTES]);

// The 20 key bytes from a decompressed key block; false when the block
// ends before the 20th entry does.
bool read_key_block(const uint8_t* block, size_t n, uint8_t key[ENCAP_KEY_BYTES]);

// The header's offset inside a stub image, or -1 when the marker is not
// there (searched from offset 0, at every offset where it fits).
int64_t find_encap_marker(const uint8_t* image, size_t n);

// Where a payload lies, as the header gives it and checked against the file:
// the pieces must fit exactly between the payload offset and the file's end.
struct EncapLayout {
  uint32_t offset, key_len, params_len, script_len;
};
bool encap_layout_fits(const EncapLayout& l, uint64_t file_size);

// The carried stub: bytes in the packager's data, its size in the 32-bit
// word just before them (src/packager/carried_stub.S, built per packager).
extern "C" const uint32_t tovra_carried_stub_size;
extern "C" const uint8_t tovra_carried_stub[];

struct Subsystem;
// The packagers' component: `encapsulate` and the Encapsulation script.
extern const Subsystem encap_subsystem;
// The stubs' component: the stored flag words, `decapsulate` and the
// Decapsulation script.
extern const Subsystem decap_subsystem;
