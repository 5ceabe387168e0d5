// Byte streams of the booted-heap image (heap_image.cpp and the memory
// manager's part of it): little-endian words as the machine holds them,
// since an image is only ever read by the executable that wrote it.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/own_image.h"

struct ImageWriter {
  std::vector<uint8_t> bytes;
  void put(const void* p, size_t n) {
    if (!n) return;
    size_t at = bytes.size();
    bytes.resize(at + n);
    memcpy(bytes.data() + at, p, n);
  }
  void put32(uint32_t v) { put(&v, 4); }
  void put64(uint64_t v) { put(&v, 8); }
  // Zeros up to the next multiple of align from the image's start.
  void pad_to(size_t align) { bytes.resize((bytes.size() + align - 1) / align * align, 0); }
};

// Every read is checked against the end; once one fails the reader stays
// failed and answers zeros, so a caller checks `ok` once at the end.
struct ImageReader {
  const uint8_t* start;
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;
  // The bytes are this process's own copy (a private mapping): a part may
  // be used in place, which the reader then keeps for the process's life,
  // or mapped elsewhere (when the section is given).
  bool writable = false;
  const OwnSection* section = nullptr;
  const uint8_t* used_in_place = nullptr;
  size_t used_in_place_bytes = 0;
  ImageReader(const uint8_t* bytes, size_t size) : start(bytes), p(bytes), end(bytes + size) {}
  const uint8_t* take(size_t n) {
    if (!ok || (size_t)(end - p) < n) {
      ok = false;
      return nullptr;
    }
    const uint8_t* at = p;
    p += n;
    return at;
  }
  bool get(void* out, size_t n) {
    const uint8_t* at = take(n);
    if (at) memcpy(out, at, n);
    else memset(out, 0, n);
    return at != nullptr;
  }
  uint32_t get32() { uint32_t v; get(&v, 4); return v; }
  uint64_t get64() { uint64_t v; get(&v, 8); return v; }
  // Past the zeros pad_to wrote.
  void skip_to(size_t align) {
    size_t at = (size_t)(p - start);
    take((at + align - 1) / align * align - at);
  }
};

// The memory manager's part: the node arena, the node pools and every live
// series' data (memory.cpp).  Writing is false (with the reason on standard
// error) when the heap holds what an image cannot carry.  Reading maps a
// fresh arena; false when the image does not fit what this process can
// reserve or is not what the writer wrote.
bool write_memory_image(ImageWriter& out);
bool read_memory_image(ImageReader& in);
