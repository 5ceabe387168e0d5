// Neighbourhood filters: every output pixel from unchanged source pixels.
//
// dst and src are always different buffers.  The five-point filters copy
// the border; the convolutions reach past the border in two different
// ways (clamped neighbours for the normalising integer one, a shifted
// window for the floating one) and both fall back to clamping pixel by
// pixel on images too small for a 3x3 window, so no read leaves the image.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/effects/effect_ops.h"

namespace fx {

namespace {
template <class Op>
void five_point(Px dst, Px src, Op op) {
  int w = src.w, h = src.h;
  if (w <= 0 || h <= 0) return;
  memcpy(&dst.at(0, 0), &src.at(0, 0), (size_t)w * 4);
  if (h > 1) memcpy(&dst.at(0, h - 1), &src.at(0, h - 1), (size_t)w * 4);
  for (int y = 1; y < h - 1; y++) {
    const uint32_t* up = &src.at(0, y - 1);
    const uint32_t* row = &src.at(0, y);
    const uint32_t* down = &src.at(0, y + 1);
    uint32_t* out = &dst.at(0, y);
    out[0] = row[0];
    out[w - 1] = row[w - 1];
    for (int x = 1; x < w - 1; x++) {
      uint32_t c = row[x], a = up[x], b = down[x], l = row[x - 1], r = row[x + 1];
      uint32_t v = c & 0xFF000000u;
      for (int s = 0; s < 24; s += 8)
        v |= (uint32_t)op((int)(c >> s & 255), (int)(a >> s & 255), (int)(b >> s & 255), (int)(l >> s & 255),
                          (int)(r >> s & 255)) << s;
      out[x] = v;
    }
  }
}
}  // namespace

void blur(Px dst, Px src) {
  five_point(dst, src, [](int c, int a, int b, int l, int r) { return (c + a + b + l + r) / 5; });
}

void sharpen(Px dst, Px src) {
  five_point(dst, src, [](int c, int a, int b, int l, int r) { return clamp255((8 * c - a - b - l - r) / 4); });
}

void convolve_int(Px dst, Px src, const int k[9]) {
  int w = src.w, h = src.h;
  if (w <= 0 || h <= 0) return;
  std::vector<int> sums(src.count() * 3);
  int hi = 0, lo = 65535;
  for (int y = 0; y < h; y++) {
    int rows[3] = {std::max(y - 1, 0), y, std::min(y + 1, h - 1)};
    for (int x = 0; x < w; x++) {
      int cols[3] = {std::max(x - 1, 0), x, std::min(x + 1, w - 1)};
      int s[3] = {0, 0, 0};
      for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
          uint32_t p = src.at(cols[j], rows[i]);
          int kk = k[i * 3 + j];
          s[0] += kk * ch_r(p);
          s[1] += kk * ch_g(p);
          s[2] += kk * ch_b(p);
        }
      int* o = &sums[((size_t)y * (size_t)w + (size_t)x) * 3];
      for (int c = 0; c < 3; c++) {
        o[c] = s[c];
        hi = std::max(hi, s[c]);
        lo = std::min(lo, s[c]);
      }
    }
  }
  size_t n = src.count();
  if (lo >= hi) {
    for (size_t i = 0; i < n; i++) dst.p[i] = 0x00808080u;
    return;
  }
  for (size_t i = 0; i < n; i++) {
    const int* o = &sums[i * 3];
    dst.p[i] = (src.p[i] & 0xFF000000u) |
               pix(0, (int)((int64_t)(o[0] - lo) * 255 / (hi - lo)), (int)((int64_t)(o[1] - lo) * 255 / (hi - lo)),
                   (int)((int64_t)(o[2] - lo) * 255 / (hi - lo)));
  }
}

void emboss(Px dst, Px src) {
  static const int k[9] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
  convolve_int(dst, src, k);
}

namespace {
// The first of the three window rows (or columns) for position i of n: the
// window is shifted to stay inside; below three pixels it cannot, and the
// caller clamps each of its indices instead.
int window_start(int i, int n) { return n >= 3 ? std::clamp(i - 1, 0, n - 3) : i - 1; }
}  // namespace

void convolve(Px dst, Px src, const double k[9], double divisor, double offset, bool grey) {
  int w = src.w, h = src.h;
  if (w <= 0 || h <= 0) return;
  if (divisor == 0) {
    for (int i = 0; i < 9; i++) divisor += k[i];
  }
  if (!(divisor > 0)) divisor = 1;
  // A decimal argument may be infinite or not a number: no channel from it.
  if (!std::isfinite(offset)) offset = 0;
  for (int y = 0; y < h; y++) {
    int r0 = window_start(y, h);
    int rows[3];
    for (int i = 0; i < 3; i++) rows[i] = std::clamp(r0 + i, 0, h - 1);
    for (int x = 0; x < w; x++) {
      int c0 = window_start(x, w);
      double s[3] = {0, 0, 0};
      for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
          uint32_t p = src.at(std::clamp(c0 + j, 0, w - 1), rows[i]);
          double kk = k[i * 3 + j];
          if (grey) {
            int g = (ch_r(p) + ch_g(p) + ch_b(p)) / 3;
            s[0] += kk * g;
            s[1] += kk * g;
            s[2] += kk * g;
          } else {
            s[0] += kk * ch_r(p);
            s[1] += kk * ch_g(p);
            s[2] += kk * ch_b(p);
          }
        }
      int c[3];
      for (int i = 0; i < 3; i++) {
        double v = offset + s[i] / divisor;
        c[i] = v >= 0 ? v <= 255 ? (int)v : 255 : 0;   // NaN (inf / inf) gives 0
      }
      dst.at(x, y) = pix(0, c[0], c[1], c[2]);
    }
  }
}

void anti_alias(Px dst, Px src) {
  int w = src.w, h = src.h;
  static const int dx[8] = {0, 0, -1, 1, -1, 1, -1, 1}, dy[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
  static const int weight[8] = {17, 17, 17, 17, 8, 8, 8, 8};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint32_t p = src.at(x, y);
      dst.at(x, y) = p;
      if (ch_t(p) != 255) continue;
      uint32_t nb[8];
      int edges = 0;
      for (int i = 0; i < 8; i++) {
        int nx = x + dx[i], ny = y + dy[i];
        nb[i] = nx >= 0 && ny >= 0 && nx < w && ny < h ? src.at(nx, ny) : 0xFF000000u;
        if (i < 4 && ch_t(nb[i]) != 255) edges++;
      }
      if (edges < 2) continue;
      int sw = 0, sr = 0, sg = 0, sb = 0, so = 0;
      for (int i = 0; i < 8; i++) {
        if (ch_t(nb[i]) == 255) continue;
        sw += weight[i];
        sr += weight[i] * ch_r(nb[i]);
        sg += weight[i] * ch_g(nb[i]);
        sb += weight[i] * ch_b(nb[i]);
        so += weight[i] * (255 - ch_t(nb[i]));
      }
      dst.at(x, y) = pix(255 - so / 100, sr / sw, sg / sw, sb / sw);
    }
}

}  // namespace fx
