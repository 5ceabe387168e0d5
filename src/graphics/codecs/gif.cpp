// GIF87a/GIF89a: LZW image data into one image per image descriptor.
//
// Every read goes through the reader's bounds; the LZW decoder checks its
// minimum code size, stops adding entries once the 4096-entry table is full
// (codes go on being decoded against the full table until a clear code),
// and maps indexes past a small colour table to black.  A frame larger than
// its codes could fill, or frames that together pass the pixel cap, make
// the file unreadable before anything is allocated.
#include <cstring>

#include "graphics/codecs/codecs.h"

namespace {

struct GifReader { const uint8_t* d; size_t n, i; };

// Skips data sub-blocks up to and past the zero-length terminator.
bool skip_sub_blocks(GifReader* r) {
  for (;;) {
    if (r->i >= r->n) return false;
    uint8_t len = r->d[r->i++];
    if (len == 0) return true;
    if (len > r->n - r->i) return false;
    r->i += len;
  }
}

struct Table { uint32_t colours[256]; uint32_t n; };

// Returns false on data that cannot be framed (missing code size, a
// sub-block past the end); early end of the codes leaves the rest black.
bool lzw_decode(GifReader* r, RawImage* img, const Table* t, bool interlaced) {
  if (r->i >= r->n) return false;
  uint32_t s = r->d[r->i++];
  if (s < 1 || s > 11) return false;
  uint16_t prefix[4096];
  uint8_t suffix[4096], stack[4097];
  uint32_t clear = 1u << s, end = clear + 1;
  for (uint32_t c = 0; c < clear; c++) { prefix[c] = 0; suffix[c] = (uint8_t)c; }
  uint32_t next = clear + 2, width = s + 1, prev = 4096;
  uint8_t first = 0;
  uint32_t bits = 0, nbits = 0;
  size_t block_left = 0;
  bool data_end = false;

  uint32_t w = img->width, h = img->height;
  uint64_t total = (uint64_t)w * h, done = 0;
  uint32_t x = 0, y = 0, pass = 0;
  static const uint32_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
  auto emit = [&](uint8_t v) {
    if (done >= total) return;
    img->px[(size_t)y * w + x] = v < t->n ? t->colours[v] : 0;
    done++;
    if (++x == w) {
      x = 0;
      if (!interlaced) { y++; return; }
      y += steps[pass];
      while (y >= h && pass < 3) { pass++; y = starts[pass]; }
    }
  };

  for (;;) {
    while (nbits < width && !data_end) {
      if (block_left == 0) {
        if (r->i >= r->n) return false;
        block_left = r->d[r->i++];
        if (block_left == 0) { data_end = true; break; }
        if (block_left > r->n - r->i) return false;
      }
      bits |= (uint32_t)r->d[r->i++] << nbits;
      nbits += 8;
      block_left--;
    }
    if (nbits < width) break;
    uint32_t code = bits & ((1u << width) - 1);
    bits >>= width;
    nbits -= width;
    if (code == clear) {
      next = clear + 2;
      width = s + 1;
      prev = 4096;
      continue;
    }
    if (code == end) break;
    if (prev == 4096) {
      if (code >= clear) break;
      first = (uint8_t)code;
      emit(first);
      prev = code;
      continue;
    }
    if (code > next || (code == next && next >= 4096)) break;
    uint32_t sp = 0, c = code;
    if (code == next) { stack[sp++] = first; c = prev; }
    while (c >= clear && sp < 4096) { stack[sp++] = suffix[c]; c = prefix[c]; }
    stack[sp++] = (uint8_t)c;
    first = (uint8_t)c;
    while (sp) emit(stack[--sp]);
    if (next < 4096) {
      prefix[next] = (uint16_t)prev;
      suffix[next] = first;
      next++;
      if (next == (1u << width) && width < 12) width++;
    }
    prev = code;
  }
  // Past the rest of the current sub-block and the terminator.
  if (!data_end) {
    if (block_left > r->n - r->i) return false;
    r->i += block_left;
    return skip_sub_blocks(r);
  }
  return true;
}

// The most pixels the image data at r can produce: each code gives at most
// 4096 (the longest string the table can hold), and codes are at least the
// starting code width.
uint64_t most_pixels(const GifReader* r) {
  if (r->i >= r->n) return 0;
  uint32_t s = r->d[r->i];
  uint64_t bytes = 0;
  for (size_t i = r->i + 1; i < r->n && r->d[i] != 0; i += 1 + r->d[i]) bytes += r->d[i];
  return bytes * 8 / (s + 1 < 2 ? 2 : s + 1) * 4096;
}

bool read_table(GifReader* r, uint8_t flags, Table* t) {
  t->n = 1u << ((flags & 7) + 1);
  if ((size_t)t->n * 3 > r->n - r->i) return false;
  for (uint32_t k = 0; k < t->n; k++) {
    const uint8_t* p = r->d + r->i + 3 * k;
    t->colours[k] = (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
  }
  r->i += (size_t)t->n * 3;
  return true;
}

}  // namespace

bool gif_decode(const uint8_t* d, size_t n, std::vector<RawImage>* out) {
  out->clear();
  if (n < 13 || (memcmp(d, "GIF87", 5) != 0 && memcmp(d, "GIF89", 5) != 0)) return false;
  GifReader r = {d, n, 13};
  Table global;
  global.n = 0;
  if ((d[10] & 0x80) && !read_table(&r, d[10], &global)) return false;
  int transparent = -1;
  uint64_t pixels = 0;   // of all frames so far: one file, one cap
  while (r.i < r.n) {
    uint8_t tag = d[r.i++];
    if (tag == 0x3B) break;
    if (tag == 0x21) {
      if (r.i >= n) return false;
      uint8_t label = d[r.i++];
      if (label == 0xF9 && r.i + 5 <= n && d[r.i] >= 4 && (d[r.i + 1] & 1)) transparent = d[r.i + 4];
      if (!skip_sub_blocks(&r)) return false;
    } else if (tag == 0x2C) {
      if (n - r.i < 9) return false;
      const uint8_t* p = d + r.i;
      uint32_t w = p[4] | p[5] << 8, h = p[6] | p[7] << 8;
      uint8_t flags = p[8];
      r.i += 9;
      Table local;
      const Table* t = &global;
      if (flags & 0x80) {
        if (!read_table(&r, flags, &local)) return false;
        t = &local;
      }
      pixels += (uint64_t)w * h;
      if (pixels > codec_pixel_cap || !codec_can_fill(w, h, most_pixels(&r))) return false;
      out->emplace_back();
      RawImage* img = &out->back();
      if (!raw_image_alloc(img, w, h)) return false;
      if (!lzw_decode(&r, img, t, (flags & 0x40) != 0)) return false;
      if (transparent >= 0 && (uint32_t)transparent < t->n) {
        uint32_t key = t->colours[transparent];
        for (uint32_t& v : img->px)
          if ((v & 0xFFFFFF) == key) { v = 0xFF000000u | key; img->has_alpha = true; }
      }
    }
  }
  return !out->empty();
}
