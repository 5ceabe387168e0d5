// BMP: Windows and OS/2 bitmaps read (1, 4, 8 and 24 bits, RLE8 and RLE4),
// 24-bit bitmaps written.
//
// Header fields are read through one bounds-checked little-endian reader;
// every palette index and every pixel byte is checked against what the file
// holds, so a short or lying file is refused, never read past.
#include <cstring>

#include "graphics/codecs/codecs.h"

namespace {

// Assembles a 16-bit value from two bytes, low byte first; like le32, it reads without a length
// check, so callers test the offset against n first.
inline uint32_t le16(const uint8_t* p) { return (uint32_t)(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Decode state shared by put, decode_plain and decode_rle: the file bytes, a palette of 0xRRGGBB
// words with pal_n valid entries, and the target image, which is already allocated.
struct Bmp {
  const uint8_t* d;
  size_t n;
  uint32_t pal[256];
  uint32_t pal_n;
  RawImage* img;
};

// An index past the palette fails the whole decode, while an x past the width is dropped but still
// succeeds, so an over-long run on a row is tolerated; y must already be below the height.
inline bool put(Bmp* b, uint32_t x, uint32_t y, uint32_t idx) {
  if (idx >= b->pal_n) return false;
  if (x < b->img->width) b->img->px[(size_t)y * b->img->width + x] = b->pal[idx];
  return true;
}

bool decode_plain(Bmp* b, size_t at, uint32_t bits) {
  uint32_t w = b->img->width, h = b->img->height;
  // Rows are padded to 4 bytes, e.g. w=5 at 4 bits gives (20+31)/32*4 = 4 bytes, and w=3 at 24
  // bits gives 12 bytes.
  uint64_t row = ((uint64_t)w * bits + 31) / 32 * 4;
  if (at > b->n || row * h > b->n - at) return false;
  for (uint32_t r = 0; r < h; r++) {
    const uint8_t* p = b->d + at + row * r;
    // Rows are stored bottom-up, so file row 0 lands on the last image row.
    uint32_t y = h - 1 - r;
    uint32_t* out = b->img->px.data() + (size_t)y * w;
    if (bits == 24) {
      for (uint32_t x = 0; x < w; x++, p += 3) out[x] = (uint32_t)p[2] << 16 | p[1] << 8 | p[0];
      continue;
    }
    uint32_t per = 8 / bits;
    for (uint32_t x = 0; x < w; x++) {
      // The leftmost pixel sits in the high bits, e.g. bits=4, x=1 gives per=2 and shift 8-4-4=0,
      // the low nibble.
      uint32_t idx = (p[x / per] >> (8 - bits - (x % per) * bits)) & ((1u << bits) - 1);
      if (!put(b, x, y, idx)) return false;
    }
  }
  return true;
}

// Reads (count, value) pairs: count>0 is a run; 0,0 ends the row; 0,1 ends the picture; 0,2
// (delta) is refused; 0,n is n literal pixels.
bool decode_rle(Bmp* b, size_t at, bool four) {
  uint32_t h = b->img->height;
  size_t i = at;
  for (uint32_t r = 0; r < h; r++) {
    uint32_t y = h - 1 - r, x = 0;
    for (;;) {
      if (i + 2 > b->n) return false;
      uint32_t c = b->d[i], v = b->d[i + 1];
      i += 2;
      if (c > 0) {
        for (uint32_t k = 0; k < c; k++, x++) {
          // RLE4 runs alternate the high nibble, then the low one.
          uint32_t idx = four ? (k & 1 ? v & 15 : v >> 4) : v;
          if (!put(b, x, y, idx)) return false;
        }
      } else if (v == 0) {
        break;
      } else if (v == 1) {
        // Rows not yet reached keep whatever raw_image_alloc left in them.
        return true;
      } else if (v == 2) {
        return false;
      } else {
        size_t bytes = four ? (v + 1) / 2 : v;
        if (i + bytes > b->n) return false;
        for (uint32_t k = 0; k < v; k++, x++) {
          uint32_t idx = four ? (k & 1 ? b->d[i + k / 2] & 15 : b->d[i + k / 2] >> 4) : b->d[i + k];
          if (!put(b, x, y, idx)) return false;
        }
        // Literals are padded to an even byte count, e.g. v=5 in RLE4 gives bytes=3, so i moves on
        // by 4.
        i += (bytes + 1) & ~(size_t)1;
      }
    }
  }
  return true;
}

}  // namespace

bool bmp_decode(const uint8_t* d, size_t n, RawImage* out) {
  if (n < 26 || d[0] != 'B' || d[1] != 'M') return false;
  Bmp b;
  b.d = d;
  b.n = n;
  b.img = out;
  memset(b.pal, 0, sizeof b.pal);
  size_t data_at = le32(d + 10);
  uint32_t hsize = le32(d + 14);
  int64_t w, h;
  uint32_t bits, comp, pal_n;
  size_t pal_at, entry;
  // A header of 40 bytes or more is read as the Windows layout, with signed 32-bit sizes and
  // 4-byte palette entries; a smaller one as OS/2, with 16-bit sizes and 3-byte entries.
  if (hsize > 39) {
    if (n < 14 + 40) return false;
    w = (int32_t)le32(d + 18);
    h = (int32_t)le32(d + 22);
    bits = le16(d + 28);
    comp = le32(d + 30);
    pal_n = le32(d + 46);
    // A count of 0 means the full depth, e.g. 8 bits gives 256.
    if (pal_n == 0 && bits < 24) pal_n = 1u << bits;
    pal_at = 14 + (size_t)hsize;
    entry = 4;
  } else {
    w = le16(d + 18);
    h = le16(d + 20);
    bits = le16(d + 24);
    comp = 0;
    pal_n = bits < 24 ? 1u << (bits & 15) : 0;
    pal_at = 26;
    entry = 3;
  }
  // Top-down (negative height) bitmaps are not read.
  if (w <= 0 || h <= 0) return false;
  if (!(bits == 1 || bits == 4 || bits == 8 || bits == 24)) return false;
  if (!(comp == 0 || (comp == 1 && bits == 8) || (comp == 2 && bits == 4))) return false;
  if (bits < 24) {
    // A palette larger than the depth can index holds nothing usable past
    // 256 entries.
    if (pal_n > 256) pal_n = 256;
    if (pal_at > n || (uint64_t)pal_n * entry > n - pal_at) return false;
    for (uint32_t i = 0; i < pal_n; i++) {
      const uint8_t* p = d + pal_at + i * entry;
      b.pal[i] = (uint32_t)p[2] << 16 | p[1] << 8 | p[0];
    }
  } else {
    pal_n = 0;
  }
  b.pal_n = pal_n;
  // Uncompressed rows must all be there before the picture is allocated.
  // Compressed ones must hold enough pairs: each writes at most 255 pixels.
  if (comp == 0) {
    uint64_t row = ((uint64_t)w * bits + 31) / 32 * 4;
    if (data_at > n || row * (uint64_t)h > n - data_at) return false;
  } else if (data_at > n || !codec_can_fill((uint64_t)w, (uint64_t)h, (n - data_at) / 2 * 255)) {
    return false;
  }
  if (!raw_image_alloc(out, (uint64_t)w, (uint64_t)h)) return false;
  if (comp == 0) return decode_plain(&b, data_at, bits);
  // comp 2 is RLE4 and comp 1 is RLE8.
  return decode_rle(&b, data_at, comp == 2);
}

void bmp_encode(const uint32_t* px, uint32_t w, uint32_t h, std::vector<uint8_t>* out) {
  // Each row is 3 bytes per pixel rounded up to 4, e.g. w=3 gives 12; the header is 54 bytes.
  size_t R = ((3 * (size_t)w + 3) / 4) * 4;
  size_t size = 54 + (size_t)h * R;
  out->assign(size, 0);
  uint8_t* o = out->data();
  auto p32 = [](uint8_t* q, uint32_t v) { q[0] = (uint8_t)v; q[1] = (uint8_t)(v >> 8); q[2] = (uint8_t)(v >> 16); q[3] = (uint8_t)(v >> 24); };
  o[0] = 'B';
  o[1] = 'M';
  p32(o + 2, (uint32_t)size);
  p32(o + 10, 54);
  p32(o + 14, 40);
  p32(o + 18, w);
  p32(o + 22, h);
  // Planes go at 26 and depth at 28; compression and the other fields stay zero from assign.
  o[26] = 1;
  o[28] = 24;
  for (uint32_t r = 0; r < h; r++) {
    const uint32_t* p = px + (size_t)(h - 1 - r) * w;
    uint8_t* q = o + 54 + r * R;
    for (uint32_t x = 0; x < w; x++) {
      *q++ = (uint8_t)p[x];
      *q++ = (uint8_t)(p[x] >> 8);
      *q++ = (uint8_t)(p[x] >> 16);
    }
  }
}
