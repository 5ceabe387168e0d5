// AGG pixel formats and image spans over the image datatype's pixels.
//
// An image pixel is four bytes blue, green, red, transparency (0 opaque,
// 255 clear); AGG's colours carry opacity.  These classes are what AGG's
// renderer_base drives: every read flips the stored byte into opacity and
// every write flips it back, so AGG's blend arithmetic runs unchanged on
// our layout.  Two blenders: the plain one for straight colours and the
// premultiplied one for resampled image spans.  Everything is inline
// because the renderers are templates over these classes.
#pragma once
#include <cstdint>
#include <cstring>

#include "agg_basics.h"
#include "graphics/draw/agg_colors.h"
#include "agg_rendering_buffer.h"

namespace gfx {

enum { PX_B = 0, PX_G = 1, PX_R = 2, PX_T = 3 };

// Plain blend of a straight colour with opacity a (0..255).
struct BlendPlain {
  static inline void blend(uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned a) {
    p[PX_R] = (uint8_t)((p[PX_R] * 256 + ((int)r - (int)p[PX_R]) * (int)a) >> 8);
    p[PX_G] = (uint8_t)((p[PX_G] * 256 + ((int)g - (int)p[PX_G]) * (int)a) >> 8);
    p[PX_B] = (uint8_t)((p[PX_B] * 256 + ((int)b - (int)p[PX_B]) * (int)a) >> 8);
    unsigned A = 255u - p[PX_T];
    p[PX_T] = (uint8_t)(255u - (A + a - ((A * a + 255) >> 8)));
  }
  // Blend at an anti-aliasing cover below full.
  static inline void blend_cover(uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned a, unsigned cover) {
    blend(p, r, g, b, (a * (cover + 1)) >> 8);
  }
};

// Premultiplied blend: the colour's channels already carry its opacity.
struct BlendPremul {
  static inline void blend(uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned a) {
    unsigned k = 255 - a;
    p[PX_R] = (uint8_t)(r + ((p[PX_R] * k) >> 8));
    p[PX_G] = (uint8_t)(g + ((p[PX_G] * k) >> 8));
    p[PX_B] = (uint8_t)(b + ((p[PX_B] * k) >> 8));
    p[PX_T] = (uint8_t)((p[PX_T] * k) >> 8);
  }
  static inline void blend_cover(uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned a, unsigned cover) {
    unsigned a2 = (a * (cover + 1)) >> 8, k = 255 - a2;
    p[PX_R] = (uint8_t)((r * (cover + 1) + p[PX_R] * k) >> 8);
    p[PX_G] = (uint8_t)((g * (cover + 1) + p[PX_G] * k) >> 8);
    p[PX_B] = (uint8_t)((b * (cover + 1) + p[PX_B] * k) >> 8);
    p[PX_T] = (uint8_t)((p[PX_T] * k) >> 8);
  }
};

template <class Blender>
class PixfmtInv {
 public:
  typedef agg::rgba8 color_type;
  typedef agg::order_bgra order_type;
  typedef agg::rendering_buffer::row_data row_data;
  typedef uint8_t value_type;
  enum { pix_width = 4 };

  explicit PixfmtInv(agg::rendering_buffer& rb) : rbuf_(&rb) {}
  unsigned width() const { return rbuf_->width(); }
  unsigned height() const { return rbuf_->height(); }
  row_data row(int y) const { return rbuf_->row(y); }
  const uint8_t* pix_ptr(int x, int y) const { return rbuf_->row_ptr(y) + x * 4; }
  uint8_t* pix_ptr(int x, int y) { return rbuf_->row_ptr(y) + x * 4; }

  // The stored transparency byte stands in the alpha slot, unflipped.
  color_type pixel(int x, int y) const {
    const uint8_t* p = pix_ptr(x, y);
    return color_type(p[PX_R], p[PX_G], p[PX_B], p[PX_T]);
  }

  // An opaque pixel as one little-endian word: T 0, red, green, blue.
  static inline uint32_t opaque_word(const color_type& c) {
    return (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
  }
  static inline void copy(uint8_t* p, const color_type& c) {
    uint32_t v = opaque_word(c);
    memcpy(p, &v, 4);
  }
  static inline void copy_or_blend(uint8_t* p, const color_type& c, unsigned cover) {
    if (c.a == 0) return;
    if (cover == 255) {
      if (c.a == 255) copy(p, c);
      else Blender::blend(p, c.r, c.g, c.b, c.a);
    } else {
      Blender::blend_cover(p, c.r, c.g, c.b, c.a, cover);
    }
  }
  static inline void blend_at(uint8_t* p, const color_type& c, unsigned cover) {
    if (cover == 255) Blender::blend(p, c.r, c.g, c.b, c.a);
    else Blender::blend_cover(p, c.r, c.g, c.b, c.a, cover);
  }

  void copy_pixel(int x, int y, const color_type& c) { copy(pix_ptr(x, y), c); }
  void blend_pixel(int x, int y, const color_type& c, uint8_t cover) { copy_or_blend(pix_ptr(x, y), c, cover); }
  void copy_hline(int x, int y, unsigned n, const color_type& c) {
    for (uint8_t* p = pix_ptr(x, y); n--; p += 4) copy(p, c);
  }
  void copy_vline(int x, int y, unsigned n, const color_type& c) {
    while (n--) copy(pix_ptr(x, y++), c);
  }

  void blend_hline(int x, int y, unsigned n, const color_type& c, uint8_t cover) {
    if (c.a == 0) return;
    uint8_t* p = pix_ptr(x, y);
    if (((c.a * (cover + 1u)) >> 8) == 255) {
      uint32_t v = opaque_word(c);
      for (; n--; p += 4) memcpy(p, &v, 4);
    } else {
      for (; n--; p += 4) blend_at(p, c, cover);
    }
  }
  void blend_vline(int x, int y, unsigned n, const color_type& c, uint8_t cover) {
    if (c.a == 0) return;
    bool full = ((c.a * (cover + 1u)) >> 8) == 255;
    while (n--) {
      uint8_t* p = pix_ptr(x, y++);
      if (full) copy(p, c);
      else blend_at(p, c, cover);
    }
  }
  void blend_solid_hspan(int x, int y, unsigned n, const color_type& c, const uint8_t* covers) {
    if (c.a == 0) return;
    for (uint8_t* p = pix_ptr(x, y); n--; p += 4, ++covers) {
      if (((c.a * (*covers + 1u)) >> 8) == 255) copy(p, c);
      else blend_at(p, c, *covers);
    }
  }
  void blend_solid_vspan(int x, int y, unsigned n, const color_type& c, const uint8_t* covers) {
    if (c.a == 0) return;
    for (; n--; ++covers) {
      uint8_t* p = pix_ptr(x, y++);
      if (((c.a * (*covers + 1u)) >> 8) == 255) copy(p, c);
      else blend_at(p, c, *covers);
    }
  }
  void copy_color_hspan(int x, int y, unsigned n, const color_type* colors) {
    for (uint8_t* p = pix_ptr(x, y); n--; p += 4) copy(p, *colors++);
  }
  void copy_color_vspan(int x, int y, unsigned n, const color_type* colors) {
    while (n--) copy(pix_ptr(x, y++), *colors++);
  }

  static inline void span_one(uint8_t* p, const color_type& c, const uint8_t* covers, unsigned cover) {
    if (covers) {
      copy_or_blend(p, c, *covers);
    } else if (cover == 255) {
      if (c.a == 0) return;
      if (c.a == 255) copy(p, c);
      else Blender::blend(p, c.r, c.g, c.b, c.a);
    } else {
      copy_or_blend(p, c, cover);
    }
  }
  void blend_color_hspan(int x, int y, unsigned n, const color_type* colors, const uint8_t* covers, uint8_t cover) {
    for (uint8_t* p = pix_ptr(x, y); n--; p += 4) {
      span_one(p, *colors++, covers, cover);
      if (covers) ++covers;
    }
  }
  void blend_color_vspan(int x, int y, unsigned n, const color_type* colors, const uint8_t* covers, uint8_t cover) {
    while (n--) {
      span_one(pix_ptr(x, y++), *colors++, covers, cover);
      if (covers) ++covers;
    }
  }

  // A run of another image of this layout; backwards when the destination
  // lies right of the source, so a shift within one image copies correctly.
  template <class Src>
  void blend_from(const Src& from, int xdst, int ydst, int xsrc, int ysrc, unsigned len, uint8_t cover) {
    const uint8_t* s = from.pix_ptr(xsrc, ysrc);
    uint8_t* d = pix_ptr(xdst, ydst);
    int step = 4;
    if (xdst > xsrc) {
      s += (len - 1) * 4;
      d += (len - 1) * 4;
      step = -4;
    }
    for (; len--; s += step, d += step) {
      color_type c(s[PX_R], s[PX_G], s[PX_B], (uint8_t)(255 - s[PX_T]));
      if (cover == 255) {
        if (s[PX_T] == 255) continue;
        if (s[PX_T] == 0) copy(d, c);
        else Blender::blend(d, c.r, c.g, c.b, c.a);
      } else {
        copy_or_blend(d, c, cover);
      }
    }
  }

 private:
  agg::rendering_buffer* rbuf_;
};

typedef PixfmtInv<BlendPlain> PixfmtPlain;
typedef PixfmtInv<BlendPremul> PixfmtPremul;

// ---- image spans ---------------------------------------------------------
// How a sample outside the image is read.
enum ImageWrap { WRAP_CLEAR = 0, WRAP_MIRROR = 1, WRAP_REPEAT = 2 };

struct ImageSource {
  const uint32_t* px;
  int w, h;
};

inline int wrap_coord(int v, int n, int wrap) {
  if (wrap == WRAP_REPEAT) {
    v %= n;
    return v < 0 ? v + n : v;
  }
  int p = 2 * n;   // mirror: the image and its reflection repeat
  v %= p;
  if (v < 0) v += p;
  return v >= n ? p - 1 - v : v;
}

// One image sample as an AGG colour with opacity; premultiplied when the
// span feeds the premultiplied pixel format.
template <class Interpolator>
class ImageSpan {
 public:
  typedef agg::rgba8 color_type;
  ImageSpan(Interpolator& in, ImageSource src, bool bilinear, int wrap, bool premul)
      : in_(&in), src_(src), bilinear_(bilinear), wrap_(wrap), premul_(premul) {}
  void prepare() {}
  void generate(color_type* span, int x, int y, unsigned len) {
    in_->begin(x + 0.5, y + 0.5, len);
    for (; len--; ++*in_, ++span) {
      int sx, sy;
      in_->coordinates(&sx, &sy);
      *span = bilinear_ ? bilinear(sx - 128, sy - 128) : nearest(sx >> 8, sy >> 8);
    }
  }

  color_type nearest(int x, int y) const {
    if (x < 0 || y < 0 || x >= src_.w || y >= src_.h) {
      if (wrap_ == WRAP_CLEAR) return color_type(0, 0, 0, 0);
      x = wrap_coord(x, src_.w, wrap_);
      y = wrap_coord(y, src_.h, wrap_);
    }
    return sample(src_.px[(size_t)y * src_.w + x]);
  }
  color_type sample(uint32_t p) const {
    unsigned a = 255 - (p >> 24);
    unsigned r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    if (premul_ && a != 255) {
      r = (r * a + 127) / 255;
      g = (g * a + 127) / 255;
      b = (b * a + 127) / 255;
    }
    return color_type((uint8_t)r, (uint8_t)g, (uint8_t)b, (uint8_t)a);
  }
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= src_.w || y >= src_.h) {
      if (wrap_ == WRAP_CLEAR) return 0xFF000000u;   // black, fully transparent
      x = wrap_coord(x, src_.w, wrap_);
      y = wrap_coord(y, src_.h, wrap_);
    }
    return src_.px[(size_t)y * src_.w + x];
  }
  color_type bilinear(int xh, int yh) const {
    int x = xh >> 8, y = yh >> 8;
    unsigned fx = xh & 255, fy = yh & 255;
    uint32_t p[4] = {at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)};
    unsigned wt[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
    unsigned acc[4] = {0x8000, 0x8000, 0x8000, 0x8000};
    for (int k = 0; k < 4; k++)
      for (int c = 0; c < 4; c++) acc[c] += ((p[k] >> (8 * c)) & 255) * wt[k];
    uint32_t mixed = (acc[0] >> 16) | (acc[1] >> 16) << 8 | (acc[2] >> 16) << 16 | (acc[3] >> 16) << 24;
    return sample(mixed);
  }

 private:
  Interpolator* in_;
  ImageSource src_;
  bool bilinear_;
  int wrap_;
  bool premul_;
};

}  // namespace gfx
