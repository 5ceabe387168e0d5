// Drawn and generated effects: lines, the oval and arrow, grids, the
// rounded tab, gradients, the chisel and shadows.
//
// These paint with whole pixels and integer stepping, not through the
// anti-aliasing renderer, so their output is exact and cheap; every write
// goes through a bounds test or a rectangle already cut to the image.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/colour.h"
#include "graphics/effects/effect_ops.h"

namespace fx {

namespace {
void put(Px img, int x, int y, uint32_t c) {
  if (x >= 0 && y >= 0 && x < img.w && y < img.h) img.at(x, y) = c;
}
void fill_rect(Px img, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t c) {
  int x0 = (int)std::max<int64_t>(x, 0), y0 = (int)std::max<int64_t>(y, 0);
  int x1 = (int)std::min<int64_t>(x + w, img.w), y1 = (int)std::min<int64_t>(y + h, img.h);
  for (int yy = y0; yy < y1; yy++)
    for (int xx = x0; xx < x1; xx++) img.at(xx, yy) = c;
}
}  // namespace

// ---- lines, cross, oval, arrow, grid -------------------------------------------------

void draw_line(Px img, int x0, int y0, int x1, int y1, uint32_t c, int width) {
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int lo = -(width / 2), hi = width - width / 2 - 1;
  put(img, x0, y0, c);
  bool xmajor = dx >= dy;
  int steps = xmajor ? dx : dy, err = (xmajor ? dx : dy) / 2, x = x0, y = y0;
  for (int i = 0; i < steps; i++) {
    if (xmajor) {
      x += sx;
      err -= dy;
      if (err < 0) { y += sy; err += dx; }
      for (int k = lo; k <= hi; k++) put(img, x, y + k, c);
    } else {
      y += sy;
      err -= dx;
      if (err < 0) { x += sx; err += dy; }
      for (int k = lo; k <= hi; k++) put(img, x + k, y, c);
    }
  }
}

void cross(Px img, uint32_t c) {
  int m = std::max(img.w, img.h);
  int width = m <= 10 ? 1 : m <= 30 ? 2 : m <= 100 ? 3 : m <= 240 ? 4 : m <= 500 ? 5 : 6;
  draw_line(img, -1, -1, img.w, img.h, c, width);
  draw_line(img, -1, img.h, img.w, -1, c, width);
}

void oval(Px img, uint32_t c) {
  int w = img.w, h = img.h;
  if (w <= 0 || h <= 0) return;
  int b = h / 2 - 1, cx = w / 2, cy = h / 2;
  double ratio = (double)w / h;
  double a2 = std::trunc((double)b * b * ratio * ratio);
  for (int y = 0; y < h; y++) {
    int dy = y - cy;
    int half;
    if (y == 0 || y == h - 1 || std::abs(dy) > b) {
      half = -1;
    } else {
      double t = b > 0 ? 1.0 - (double)dy * dy / ((double)b * b) : 1.0;
      half = (int)std::lround(std::sqrt(std::max(a2 * t, 0.0)));
    }
    for (int x = 0; x < w; x++)
      if (half < 0 || x < cx - half || x > cx + half) img.at(x, y) = c;
  }
}

void arrow(Px img, uint32_t c, double s, double xs) {
  int W = img.w, H = img.h;
  // Compared as decimals first: a huge or non-number scale never reaches
  // an integer conversion.
  double ed = std::trunc((W - (W * 10 / 100) * 2) * s), fd = std::trunc(s * (H - (H * 30 / 100) * 2));
  if (!(ed > 0) || !(fd > 0) || !(xs > 0)) return;
  int e = ed < W ? (int)ed : W, f = fd < H ? (int)fd : H;
  int y0 = f + (H - f) * 23 / 60;
  int n = (int)std::lround(f / xs), band = std::max(1, (int)std::lround(xs));
  for (int i = 0; i < n; i++) {
    int l = (int)std::lround(xs * i), m = (int)((int64_t)e * l / (2 * f));
    fill_rect(img, (W - e) / 2 + m, y0 - l, e - 2 * m, band, c);
  }
}

void grid(Px img, int sx_, int sy_, int ox, int oy, uint32_t c, int wx, int wy) {
  int64_t sx = std::abs((int64_t)sx_), sy = std::abs((int64_t)sy_);
  if (wx <= 0) wx = 1;
  if (wy <= 0) wy = 1;
  // The first line that can reach the image: lines wholly left of (or
  // above) it are stepped over at once, whatever the offset.
  auto first = [](int64_t start, int64_t len, int64_t step) {
    return start + len > 0 ? start : start + (-(start + len)) / step * step;
  };
  if (sx != 0) {
    int64_t lw = std::min<int64_t>(wx, sx);
    for (int64_t x = first(ox - (lw - 1) / 2 - sx, lw, sx); x < img.w; x += sx) fill_rect(img, x, 0, lw, img.h, c);
  }
  if (sy != 0) {
    int64_t lh = std::min<int64_t>(wy, sy);
    for (int64_t y = first(oy - (lh - 1) / 2 - sy, lh, sy); y < img.h; y += sy) fill_rect(img, 0, y, img.w, lh, c);
  }
}

// ---- the rounded tab ------------------------------------------------------------------

void round_tab(Px img, int px, int py, uint32_t k, int r, int bw, uint32_t face) {
  if ((px != 0) == (py != 0)) return;
  bool horizontal = py != 0;
  int W = horizontal ? img.w : img.h, H = horizontal ? img.h : img.w;
  if (r < 0) r = 0;   // no negative radius: the default one
  int t = H <= r ? H - 1 : r;
  if (t == 0) t = H / 2;
  if (W < 2 * t + 2) t = W / 2 - 1;
  // Faces one or two pixels across leave no room for a corner.
  if (t <= 0) return;
  int n = std::clamp(bw, 0, t);
  int m = t + 1;
  std::vector<uint32_t> mask((size_t)m * (size_t)m, face);
  std::vector<int> first((size_t)m, m), last((size_t)m, -1);
  auto mark = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= m || y >= m) return;
    first[(size_t)y] = std::min(first[(size_t)y], x);
    last[(size_t)y] = std::max(last[(size_t)y], x);
  };
  // Quarter circles about (t, t), traced by the midpoint algorithm; only
  // the upper-left quarter lands in the mask.
  for (int rad = t; rad > t - n; rad--) {
    int x = rad, y = 0, d = 1 - rad;
    while (x >= y) {
      mark(t - x, t - y);
      mark(t - y, t - x);
      y++;
      if (d < 0) {
        d += 2 * y + 1;
      } else {
        x--;
        d += 2 * (y - x) + 1;
      }
    }
  }
  for (int y = 0; y < m; y++) {
    uint32_t* row = &mask[(size_t)y * (size_t)m];
    int a = first[(size_t)y];
    for (int x = 0; x < std::min(a, m); x++) row[x] = 0xFF000000u;
    for (int x = a; x <= last[(size_t)y]; x++) row[x] = k;
  }
  // Build the tab on its side in a W x H picture (a top tab), then place it.
  std::vector<uint32_t> buf((size_t)W * (size_t)H, face);
  Px tab{buf.data(), W, H};
  copy_rect(tab, 0, 0, Px{mask.data(), m, m}, 0, 0, m, m);
  for (int y = m; y < H; y++)
    for (int x = 0; x < n; x++) tab.at(x, y) = mask[(size_t)t * (size_t)m + (size_t)x];
  for (int y = 0; y < n && y < H; y++) {
    uint32_t edge = tab.at(t - 1, y);
    for (int x = m; x < W; x++) tab.at(x, y) = edge;
  }
  for (int y = 0; y < H; y++)
    for (int x = 0; x < t; x++) tab.at(W - 1 - x, y) = tab.at(x, y);
  // The tab's top side becomes the side asked for: bottom (py < 0), left
  // (px < 0, the picture turned to stand on its left) or right.
  for (int y = 0; y < img.h; y++)
    for (int x = 0; x < img.w; x++) {
      uint32_t v;
      if (horizontal) {
        v = tab.at(x, py > 0 ? y : H - 1 - y);
      } else {
        v = tab.at(y, px < 0 ? x : H - 1 - x);
      }
      img.at(x, y) = v;
    }
}

// ---- gradients and the chisel ------------------------------------------------------------

namespace {
uint32_t ramp(uint32_t c1, uint32_t c2, int64_t num, int64_t den) {
  int r = ch_r(c1) + (int)((ch_r(c2) - ch_r(c1)) * num / den);
  int g = ch_g(c1) + (int)((ch_g(c2) - ch_g(c1)) * num / den);
  int b = ch_b(c1) + (int)((ch_b(c2) - ch_b(c1)) * num / den);
  return pix(0, clamp255(r), clamp255(g), clamp255(b));
}
// trunc(sqrt(i*i + j*j)), exact: the double root is corrected by integers.
int64_t isqrt_dist(int64_t i, int64_t j) {
  int64_t n = i * i + j * j, r = (int64_t)std::sqrt((double)n);
  while (r * r > n) r--;
  while ((r + 1) * (r + 1) <= n) r++;
  return r;
}
}  // namespace

void gradient(Px img, bool has_dir, int dx, int dy, uint32_t c1, uint32_t c2) {
  int W = img.w, H = img.h;
  if (W <= 0 || H <= 0) return;
  if (!has_dir || (dy == 0 && dx != 0)) {
    bool back = has_dir && dx < 0;
    std::vector<uint32_t> col((size_t)W);
    for (int i = 0; i < W; i++) col[(size_t)i] = ramp(c1, c2, back ? W - 1 - i : i, W);
    for (int y = 0; y < H; y++) memcpy(&img.at(0, y), col.data(), (size_t)W * 4);
    return;
  }
  if (dx == 0 && dy != 0) {
    for (int y = 0; y < H; y++) {
      uint32_t c = ramp(c1, c2, dy < 0 ? H - 1 - y : y, H);
      std::fill(&img.at(0, y), &img.at(0, y) + W, c);
    }
    return;
  }
  // From a corner: distances with the longer axis scaled to the shorter.
  // Each row needs only `shorter` distances (the scaled index repeats), and
  // each distance one colour, so both are tabled.
  int shorter = std::min(W, H), longer = std::max(W, H);
  int64_t den = std::max<int64_t>(1, (int64_t)std::trunc(shorter * 1.4142135624));
  int64_t far = isqrt_dist(shorter, shorter);
  std::vector<uint32_t> colour((size_t)far + 1);
  for (int64_t d = 0; d <= far; d++) colour[(size_t)d] = ramp(c1, c2, d, den);
  std::vector<int> index((size_t)W);
  for (int x = 0; x < W; x++) {
    int xx = dx > 0 ? x : W - 1 - x;
    index[(size_t)x] = W > H ? (int)((int64_t)xx * shorter / longer) : xx;
  }
  std::vector<uint32_t> by_i((size_t)W);
  for (int y = 0; y < H; y++) {
    int yy = dy > 0 ? y : H - 1 - y;
    int64_t j = H > W ? (int64_t)yy * shorter / longer : yy;
    for (int i = 0; i < (W > H ? shorter : W); i++) by_i[(size_t)i] = colour[(size_t)isqrt_dist(i, j)];
    uint32_t* out = &img.at(0, y);
    for (int x = 0; x < W; x++) out[x] = by_i[(size_t)index[(size_t)x]];
  }
}

void chisel(Px img, int64_t face) {
  int W = img.w, H = img.h;
  uint32_t light, dark;
  gfx::colour_bevel(face, &light, &dark);
  if (W >= H) {
    fill_rect(img, 0, 0, W, H / 2, dark);
    fill_rect(img, 0, H / 2, W, H - H / 2, light);
  } else {
    fill_rect(img, 0, 0, W / 2, H, dark);
    fill_rect(img, W / 2, 0, W - W / 2, H, light);
  }
  int n = std::min(W, H);
  for (int k = 0; k < n; k++) fill_rect(img, W - n + k, H - 1 - k, n, 1, light);
}

// ---- shadows ----------------------------------------------------------------------------

void shadow_pad(Px dst, Px src) {
  fill(dst, 0xFF000000u);
  copy_rect(dst, 0, 0, src, 0, 0, src.w, src.h);
}

namespace {
uint32_t shade(uint32_t q, int s) {
  int T = ch_t(q);
  int div = 65025 - s * T;
  auto ch = [&](int c) { return div == 0 ? 0 : (int)((int64_t)c * (255 - T) * 255 / div); };
  return pix(s * T / 255, clamp255(ch(ch_r(q))), clamp255(ch(ch_g(q))), clamp255(ch(ch_b(q))));
}
}  // namespace

void shadow_hard(Px img) {
  // Bottom-up and right-to-left, so every source pixel 4 up and 4 left is
  // read before its own turn comes.
  for (int y = img.h - 1; y >= 4; y--)
    for (int x = img.w - 1; x >= 4; x--) {
      uint32_t q = img.at(x, y), p = img.at(x - 4, y - 4);
      if (ch_t(q) == 0 || ch_t(p) == 255) continue;
      img.at(x, y) = shade(q, ch_t(p) * 127 / 255 + 128);
    }
}

void shadow_smooth(Px dst, Px img, uint32_t* scratch) {
  Px mask{scratch, img.w, img.h};
  for (int y = 0; y < img.h; y++)
    for (int x = 0; x < img.w; x++) {
      int g = y < 4 || x < 4 ? 255 : ch_t(img.at(x - 4, y - 4)) * 127 / 255 + 128;
      mask.at(x, y) = pix(0, g, g, g);
    }
  blur(dst, mask);
  size_t n = img.count();
  for (size_t i = 0; i < n; i++) dst.p[i] = shade(img.p[i], ch_r(dst.p[i]));
}

}  // namespace fx
