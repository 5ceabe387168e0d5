// Byte streams of the booted-heap image (heap_image.cpp and the memory
// manager's part of it): little-endian words as the machine holds them,
// since an image is only ever read by the executable that wrote it.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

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
};

// Every read is checked against the end; once one fails the reader stays
// failed and answers zeros, so a caller checks `ok` once at the end.
struct ImageReader {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;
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
};

// The memory manager's part: the node arena, the node pools and every live
// series' data (memory.cpp).  Reading maps a fresh arena; false when the
// image does not fit what this process can reserve.
void write_memory_image(ImageWriter& out);
bool read_memory_image(ImageReader& in);
