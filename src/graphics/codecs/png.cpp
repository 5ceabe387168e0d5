// PNG: our own chunk reader, unfiltering and row unpacking over zlib.
//
// The decoder state is one record per decode (nothing carries over from a
// previous file: palette, opacities and keys start fresh each time).  All
// scanlines are inflated into one buffer, then unfiltered and unpacked row
// by row; an interlaced file reuses the buffer for each Adam7 pass.
#include <zlib.h>

#include <cstring>

#include "graphics/codecs/codecs.h"

namespace {

// The first byte is cast before shifting so that a byte of 0x80 or more lands in bit 31 of an
// unsigned value rather than in the sign of an int.
inline uint32_t be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
inline uint32_t be16(const uint8_t* p) { return (uint32_t)(p[0] << 8 | p[1]); }

// One record per decode, zeroed by png_decode. The keys hold a tRNS sample value or -1, and
// not_opaque records whether any pixel came out with some transparency; it becomes the image's
// has_alpha.
struct PngState {
  uint32_t width, height;
  int depth, ctype, interlace;
  uint32_t palette[256];
  uint16_t opacity[256];
  int32_t key_grey, key_r, key_g, key_b;   // -1: none
  bool seen_plte, not_opaque;
};

// Here a is a 16-bit opacity (65535 is opaque), while the pixel's high byte holds transparency (0
// is opaque). For example, 8-bit alpha 128 arrives as 32896, 32896 >> 8 is 128, and the high byte
// becomes 127. A fully clear pixel also drops its colour.
inline uint32_t apply_alpha(PngState* s, uint32_t c, uint32_t a) {
  if (a == 65535) return c;
  s->not_opaque = true;
  if (a == 0) return 0xFF000000u;
  // The high byte of the opacity: 8-bit alpha a (a x 257) gives back
  // exactly 255 - a, so a decode and re-encode keeps every alpha value.
  return (255 - (a >> 8)) << 24 | c;
}

// One row of samples (after the filter distance) into pixels x0, x0+dx, ...
void unpack_row(PngState* s, const uint8_t* p, uint32_t n, uint32_t* out, uint32_t dx) {
  // For depths below 8, per is the number of samples in a byte, taken from the most significant
  // bits first. With d = 2 and i = 5 the code reads byte 1 shifted right by 4, and a level of 3
  // scales by 255 / 3 = 85 to 255.
  int d = s->depth;
  switch (s->ctype) {
    case 0:
      for (uint32_t i = 0; i < n; i++, out += dx) {
        uint32_t v, level;
        if (d == 16) { v = be16(p + 2 * i); level = p[2 * i]; }
        else if (d == 8) { v = p[i]; level = v; }
        else {
          uint32_t per = 8 / d, bit = (i % per) * d;
          v = (p[i / per] >> (8 - d - bit)) & ((1u << d) - 1);
          level = v * (255 / ((1u << d) - 1));
        }
        // The key is compared with the full sample value (16-bit at depth 16), while the output
        // grey keeps only the high byte.
        if ((int32_t)v == s->key_grey) { *out = 0xFF000000u; s->not_opaque = true; }
        else *out = level << 16 | level << 8 | level;
      }
      break;
    case 2:
      for (uint32_t i = 0; i < n; i++, out += dx) {
        uint32_t r, g, b, hr, hg, hb;
        if (d == 16) {
          const uint8_t* q = p + 6 * i;
          r = be16(q); g = be16(q + 2); b = be16(q + 4); hr = q[0]; hg = q[2]; hb = q[4];
        } else {
          const uint8_t* q = p + 3 * i;
          r = hr = q[0]; g = hg = q[1]; b = hb = q[2];
        }
        // All three channels must match the key to make the pixel clear.
        if ((int32_t)r == s->key_r && (int32_t)g == s->key_g && (int32_t)b == s->key_b) {
          *out = 0xFF000000u; s->not_opaque = true;
        } else *out = hr << 16 | hg << 8 | hb;
      }
      break;
    case 3:
      for (uint32_t i = 0; i < n; i++, out += dx) {
        uint32_t per = 8 / d, bit = (i % per) * d;
        // Palette entries past the end of PLTE are zero (black) and opaque, because the record
        // starts zeroed and png_decode sets every opacity to 65535.
        uint32_t v = d == 8 ? p[i] : (p[i / per] >> (8 - d - bit)) & ((1u << d) - 1);
        *out = apply_alpha(s, s->palette[v], s->opacity[v]);
      }
      break;
    case 4:
      for (uint32_t i = 0; i < n; i++, out += dx) {
        uint32_t g, a;
        // At depth 16 the grey keeps only its high byte, but the alpha keeps all 16 bits for
        // apply_alpha.
        if (d == 16) { g = p[4 * i]; a = be16(p + 4 * i + 2); }
        else { g = p[2 * i]; a = p[2 * i + 1] * 257u; }
        *out = apply_alpha(s, g << 16 | g << 8 | g, a);
      }
      break;
    case 6:
      for (uint32_t i = 0; i < n; i++, out += dx) {
        uint32_t r, g, b, a;
        if (d == 16) { const uint8_t* q = p + 8 * i; r = q[0]; g = q[2]; b = q[4]; a = be16(q + 6); }
        else { const uint8_t* q = p + 4 * i; r = q[0]; g = q[1]; b = q[2]; a = q[3] * 257u; }
        *out = apply_alpha(s, r << 16 | g << 8 | b, a);
      }
      break;
  }
}

// The Paeth predictor: it picks whichever of left, up or upper-left is closest to left + up -
// upper-left, and ties prefer left, then up.
inline uint8_t paeth(int a, int b, int c) {
  int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return (uint8_t)a;
  return (uint8_t)(pb <= pc ? b : c);
}

// Rows 1..rows of buf, each S bytes: the filter type, then the row's
// bytes; row 0 is zeros, the row above the first.  Bytes left of the first
// pixel (B of them, the filter distance) read as zero.
void unfilter_rows(PngState* s, uint8_t* buf, uint32_t pw, uint32_t rows, size_t S, uint32_t B, RawImage* img,
                   uint32_t x0, uint32_t dx, uint32_t y0, uint32_t dy) {
  // n is the row's byte count without its filter-type byte, and b is the first index that has a
  // left neighbour. Rows are unfiltered in place and in order, because each row's "up" bytes are
  // the previous row after its own unfiltering.
  size_t n = S - 1, b = B < n ? B : n;
  for (uint32_t r = 1; r <= rows; r++) {
    uint8_t* d = buf + (size_t)r * S + 1;
    const uint8_t* u = d - S;
    // Filter type 0 and any unknown type leave the row's bytes as they are.
    switch (d[-1]) {
      // With the Sub filter, the first b bytes have a zero left neighbour and stay as read.
      case 1: for (size_t i = b; i < n; i++) d[i] = (uint8_t)(d[i] + d[i - B]); break;
      case 2: for (size_t i = 0; i < n; i++) d[i] = (uint8_t)(d[i] + u[i]); break;
      case 3:
        // With the left neighbour at zero, Average reduces to half the byte above.
        for (size_t i = 0; i < b; i++) d[i] = (uint8_t)(d[i] + (u[i] >> 1));
        for (size_t i = b; i < n; i++) d[i] = (uint8_t)(d[i] + ((d[i - B] + u[i]) >> 1));
        break;
      case 4:
        // With left and upper-left at zero, Paeth picks the byte above.
        for (size_t i = 0; i < b; i++) d[i] = (uint8_t)(d[i] + u[i]);
        for (size_t i = b; i < n; i++) d[i] = (uint8_t)(d[i] + paeth(d[i - B], u[i], u[i - B]));
        break;
      default: break;
    }
    // Pass row r - 1 maps to image row y0 + (r - 1) * dy. For example, in pass 3 (y0 = 4, dy = 8),
    // its second row is image row 12.
    uint32_t y = y0 + (r - 1) * dy;
    unpack_row(s, d, pw, img->px.data() + (size_t)y * img->width + x0, dx);
  }
}

struct Reader { const uint8_t* p; size_t left; };

// The next chunk kept by the decoder; unknown ancillary chunks are skipped.
bool read_chunk(Reader* r, uint32_t* type, const uint8_t** data, uint32_t* len) {
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes is the
  // smallest chunk; the CRC is not checked. The function fails when fewer than 12 bytes remain,
  // when a type byte is not a letter, when the length overruns the input, or when an unknown type
  // is critical.
  for (;;) {
    if (r->left < 12) return false;
    uint32_t n = be32(r->p);
    const uint8_t* t = r->p + 4;
    for (int i = 0; i < 4; i++)
      if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z'))) return false;
    // The sum is done in 64 bits so that a length near 2^32 cannot wrap a 32-bit size_t.
    if ((uint64_t)n + 12 > r->left) return false;
    *type = be32(t);
    *data = r->p + 8;
    *len = n;
    r->p += 12 + (size_t)n;
    r->left -= 12 + (size_t)n;
    if (!memcmp(t, "IHDR", 4) || !memcmp(t, "IDAT", 4) || !memcmp(t, "PLTE", 4) || !memcmp(t, "IEND", 4) ||
        !memcmp(t, "tRNS", 4))
      return true;
    // Only letters pass the earlier check, so a first byte of 'a' or above is lowercase, which
    // marks the chunk as ancillary and lets it be skipped.
    if (t[0] >= 'a') continue;
    return false;
  }
}

// This packs four characters in the same order as be32, so a result compares equal to the type
// that read_chunk returned.
constexpr uint32_t TYPE(const char* s) { return (uint32_t)s[0] << 24 | s[1] << 16 | s[2] << 8 | (uint8_t)s[3]; }

// This returns false only for a PLTE or tRNS chunk of bad size. Other kept types that reach here,
// such as a second IHDR, change nothing.
bool read_ancillary(PngState* s, uint32_t type, const uint8_t* d, uint32_t n) {
  if (type == TYPE("PLTE")) {
    // A palette holds at most 256 three-byte entries.
    if (n % 3 || n > 768) return false;
    for (uint32_t i = 0; i < n / 3; i++) {
      s->palette[i] = (uint32_t)d[3 * i] << 16 | d[3 * i + 1] << 8 | d[3 * i + 2];
      s->opacity[i] = 65535;
    }
    s->seen_plte = true;
  } else if (type == TYPE("tRNS")) {
    // A key shorter than its colour type needs is a corrupt file.
    if (s->ctype == 0) {
      if (n < 2) return false;
      s->key_grey = (int32_t)be16(d);
    } else if (s->ctype == 2) {
      if (n < 6) return false;
      s->key_r = (int32_t)be16(d); s->key_g = (int32_t)be16(d + 2); s->key_b = (int32_t)be16(d + 4);
    } else if (s->ctype == 3) {
      // A palette tRNS may be shorter than the palette; entries past n keep the opacity they
      // already had.
      if (n > 256) return false;
      // Multiplying by 257 widens an 8-bit value to 16 bits, so 255 becomes 65535.
      for (uint32_t i = 0; i < n; i++) s->opacity[i] = (uint16_t)(d[i] * 257);
    }
  }
  return true;
}

// Inflates exactly `want` bytes to `dst`, feeding further IDAT chunks.
bool inflate_exact(z_stream* z, Reader* r, uint8_t* dst, size_t want) {
  while (want) {
    // avail_out is a uInt, so the request is served in pieces of at most 2^30 bytes.
    size_t piece = want < ((size_t)1 << 30) ? want : (size_t)1 << 30;
    z->next_out = dst;
    z->avail_out = (uInt)piece;
    while (z->avail_out) {
      if (z->avail_in == 0) {
        uint32_t type, len;
        const uint8_t* d;
        // Input is only refilled from IDAT chunks that follow one another; any other chunk, or the
        // end of the file, means the stream was truncated. A zero-length IDAT is passed over by
        // the next loop turn.
        if (!read_chunk(r, &type, &d, &len) || type != TYPE("IDAT")) return false;
        z->next_in = (Bytef*)d;
        z->avail_in = len;
        continue;
      }
      int rc = inflate(z, Z_NO_FLUSH);
      // A stream that ends before filling the request holds too little data for the image.
      if (rc == Z_STREAM_END && z->avail_out) return false;
      if (rc != Z_OK && rc != Z_BUF_ERROR && rc != Z_STREAM_END) return false;
    }
    dst += piece;
    want -= piece;
  }
  return true;
}

}  // namespace

// This is a settable limit used by raw_image_alloc. The scanline-buffer bound in png_decode uses
// the constant itself.
uint64_t codec_pixel_cap = CODEC_PIXEL_CAP;

// Width and height are each checked against 32 bits first, so their 64-bit product cannot overflow
// before it is compared with the cap.
bool raw_image_alloc(RawImage* img, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0 || width > 0xFFFFFFFFu || height > 0xFFFFFFFFu) return false;
  if (width * height > codec_pixel_cap) return false;
  img->width = (uint32_t)width;
  img->height = (uint32_t)height;
  img->has_alpha = false;
  // A zero word is opaque black, since the high byte holds transparency.
  img->px.assign((size_t)(width * height), 0);
  return true;
}

bool png_decode(const uint8_t* data, size_t len, RawImage* out) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The 45 bytes are the 8-byte signature, the 25-byte IHDR chunk, and 12 bytes for at least one
  // more chunk.
  if (len < 45 || memcmp(data, sig, 8) != 0) return false;
  if (be32(data + 8) != 13 || memcmp(data + 12, "IHDR", 4) != 0) return false;
  const uint8_t* h = data + 16;
  PngState s{};
  s.width = be32(h);
  s.height = be32(h + 4);
  s.depth = h[8];
  s.ctype = h[9];
  s.interlace = h[12];
  // Bytes 10 and 11 are the compression and filter methods, and only method 0 is accepted for
  // each. Interlace may be only 0 or 1.
  if (!s.width || !s.height || h[10] || h[11] || s.interlace > 1) return false;
  int d = s.depth;
  bool ok = false;
  switch (s.ctype) {
    // These are the depths the PNG standard allows for each colour type; colour types 1, 5 and
    // above 6 leave ok false.
    case 0: ok = d == 1 || d == 2 || d == 4 || d == 8 || d == 16; break;
    case 3: ok = d == 1 || d == 2 || d == 4 || d == 8; break;
    case 2: case 4: case 6: ok = d == 8 || d == 16; break;
  }
  if (!ok) return false;
  // A key of -1 can never equal a sample, because every sample lies in 0..65535.
  s.key_grey = s.key_r = s.key_g = s.key_b = -1;
  // Entries PLTE does not set stay opaque black.
  for (int i = 0; i < 256; i++) s.opacity[i] = 65535;

  // Reading resumes at byte 33, just past the signature and IHDR.
  Reader r = {data + 33, len - 33};
  uint32_t type, clen;
  const uint8_t* cd;
  for (;;) {
    if (!read_chunk(&r, &type, &cd, &clen)) return false;
    if (type == TYPE("IDAT")) break;
    if (type == TYPE("IEND")) return false;
    if (!read_ancillary(&s, type, cd, clen)) return false;
  }
  // A palette image with no PLTE before its first IDAT is refused.
  if (s.ctype == 3 && !s.seen_plte) return false;
  // This table is indexed by colour type and gives samples per pixel: grey 1, RGB 3, palette 1,
  // grey with alpha 2, RGBA 4.
  static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
  uint32_t bpp = (uint32_t)(channels[s.ctype] * d);
  // B is the filter distance in whole bytes, at least 1. For example, 16-bit RGBA gives bpp = 64
  // and B = 8, and 2-bit grey gives bpp = 2 and B = 1.
  uint32_t B = bpp < 8 ? 1 : bpp / 8;
  // These are the Adam7 origin and step of each of the seven passes.
  static const uint32_t x0s[7] = {0, 4, 0, 2, 0, 1, 0}, dxs[7] = {8, 8, 4, 4, 2, 2, 1};
  static const uint32_t y0s[7] = {0, 0, 4, 0, 2, 0, 1}, dys[7] = {8, 8, 8, 4, 4, 2, 2};
  int passes = s.interlace ? 7 : 1;
  // The buffer row count includes one zero row. The tallest interlaced pass steps by 2 from row 0,
  // which gives (h + 1) / 2 rows.
  uint64_t rows_max = s.interlace ? (s.height + 1ull) / 2 + 1 : s.height + 1ull;
  // A full-width row is as long as any pass's row, so it bounds every pass's S. For example, width
  // 10 in 8-bit RGB gives 1 + 30 = 31 bytes.
  uint64_t L_max = 1 + ((uint64_t)bpp * s.width + 7) / 8;
  if (rows_max * L_max > (uint64_t)CODEC_PIXEL_CAP * 8) return false;
  // Deflate expands at most about 1032 to 1: IDAT data too short to hold
  // every scanline would fail anyway, so it is refused before the picture
  // is allocated.
  {
    uint64_t raw = 0;
    for (int pass = 0; pass < passes; pass++) {
      uint32_t x0 = s.interlace ? x0s[pass] : 0, dx = s.interlace ? dxs[pass] : 1;
      uint32_t y0 = s.interlace ? y0s[pass] : 0, dy = s.interlace ? dys[pass] : 1;
      if (x0 >= s.width || y0 >= s.height) continue;
      // The pass size is the number of pixels from x0 or y0 onward at step dx or dy, rounded up.
      uint64_t pw = (dx + (uint64_t)s.width - x0 - 1) / dx, ph = (dy + (uint64_t)s.height - y0 - 1) / dy;
      raw += ph * (1 + ((uint64_t)bpp * pw + 7) / 8);
    }
    uint64_t compressed = clen;
    // The copy scans ahead, so r stays just past the first IDAT for decoding.
    Reader scan = r;
    uint32_t t2, l2;
    const uint8_t* d2;
    while (read_chunk(&scan, &t2, &d2, &l2) && t2 == TYPE("IDAT")) compressed += l2;
    // One kilobyte of IDAT data thus allows about 1.04 MB of scanlines.
    if (raw > compressed * 1040 + 1024) return false;
  }
  if (!raw_image_alloc(out, s.width, s.height)) return false;
  std::vector<uint8_t> buf((size_t)(rows_max * L_max));
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = (Bytef*)cd;
  z.avail_in = clen;
  ok = true;
  // All passes share one zlib stream. A pass that is empty for a small image is skipped, and it
  // takes no bytes from the stream.
  for (int pass = 0; pass < passes && ok; pass++) {
    uint32_t x0 = s.interlace ? x0s[pass] : 0, dx = s.interlace ? dxs[pass] : 1;
    uint32_t y0 = s.interlace ? y0s[pass] : 0, dy = s.interlace ? dys[pass] : 1;
    if (x0 >= s.width || y0 >= s.height) continue;
    uint32_t pw = (uint32_t)((dx + (uint64_t)s.width - x0 - 1) / dx);
    uint32_t ph = (uint32_t)((dy + (uint64_t)s.height - y0 - 1) / dy);
    size_t S = 1 + ((size_t)bpp * pw + 7) / 8;
    // The zero row is the "up" row for the pass's first row. Each pass lays out its rows at its
    // own stride S.
    memset(buf.data(), 0, S);
    ok = inflate_exact(&z, &r, buf.data() + S, (size_t)ph * S);
    if (ok) unfilter_rows(&s, buf.data(), pw, ph, S, B, out, x0, dx, y0, dy);
  }
  inflateEnd(&z);
  out->has_alpha = s.not_opaque;
  return ok;
}

// ---- encoding -------------------------------------------------------------

namespace {

void put32(std::vector<uint8_t>* o, uint32_t v) {
  uint8_t b[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
  o->insert(o->end(), b, b + 4);
}

void write_chunk(std::vector<uint8_t>* o, const char* type, const uint8_t* d, size_t n) {
  // The length field is cut to 32 bits.
  put32(o, (uint32_t)n);
  size_t at = o->size();
  o->insert(o->end(), type, type + 4);
  if (n) o->insert(o->end(), d, d + n);
  // The CRC covers the type and the data, starting at `at`.
  put32(o, (uint32_t)crc32(0, o->data() + at, (uInt)(4 + n)));
}

}  // namespace

// This writes 8-bit RGB or RGBA, not interlaced, with filter type 0 on every row. The alpha byte
// is 255 minus the high byte, the inverse of apply_alpha, so a pixel of 0x7F102030 is written as
// 10 20 30 80.
bool png_encode(const uint32_t* px, uint32_t w, uint32_t h, bool with_alpha, std::vector<uint8_t>* out) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out->assign(sig, sig + 8);
  uint8_t ihdr[13] = {(uint8_t)(w >> 24), (uint8_t)(w >> 16), (uint8_t)(w >> 8), (uint8_t)w,
                      (uint8_t)(h >> 24), (uint8_t)(h >> 16), (uint8_t)(h >> 8), (uint8_t)h,
                      8, (uint8_t)(with_alpha ? 6 : 2), 0, 0, 0};
  write_chunk(out, "IHDR", ihdr, 13);
  static const char text[] = "Software\0Tovra/View";
  // The payload is a keyword, a NUL separator and the text; sizeof - 1 leaves out the final
  // terminator.
  write_chunk(out, "tEXt", (const uint8_t*)text, sizeof text - 1);
  size_t chans = with_alpha ? 4 : 3;
  std::vector<uint8_t> row(1 + (size_t)w * chans);
  // An IDAT chunk is written each time this 64 KiB block fills. Whatever Z_FINISH leaves over goes
  // into one shorter chunk after the loop.
  std::vector<uint8_t> block(65536);
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  z.next_out = block.data();
  z.avail_out = (uInt)block.size();
  bool ok = true;
  for (uint32_t y = 0; y < h && ok; y++) {
    const uint32_t* p = px + (size_t)y * w;
    uint8_t* q = row.data();
    *q++ = 0;
    for (uint32_t x = 0; x < w; x++) {
      uint32_t v = p[x];
      *q++ = (uint8_t)(v >> 16); *q++ = (uint8_t)(v >> 8); *q++ = (uint8_t)v;
      if (with_alpha) *q++ = (uint8_t)(255 - (v >> 24));
    }
    z.next_in = row.data();
    z.avail_in = (uInt)row.size();
    int flush = y + 1 == h ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
      int rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) { ok = false; break; }
      if (z.avail_out == 0) {
        write_chunk(out, "IDAT", block.data(), block.size());
        z.next_out = block.data();
        z.avail_out = (uInt)block.size();
        continue;
      }
      // A row is done once deflate has taken all its input; the last row is done only when the
      // stream reports its end.
      if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_in == 0) break;
    }
  }
  if (ok && z.avail_out < block.size()) write_chunk(out, "IDAT", block.data(), block.size() - z.avail_out);
  deflateEnd(&z);
  // IEND is written even after a deflate failure, so callers must check the returned status.
  write_chunk(out, "IEND", nullptr, 0);
  return ok;
}
