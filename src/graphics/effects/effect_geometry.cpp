// Geometry effects: tiling, scaling, mirrors, turns and stretching.
//
// Whole 32-bit pixels move, so transparency travels with its pixel.  Every
// routine maps each target pixel to one source pixel (or copies a block),
// which keeps them short and lets the in-place cases copy the source first
// where a mapping would read what it has already written.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/effects/effect_ops.h"

namespace fx {

void fill(Px img, uint32_t pixel) {
  size_t n = img.count();
  for (size_t i = 0; i < n; i++) img.p[i] = pixel;
}

void copy_rect(Px dst, int dx, int dy, Px src, int sx, int sy, int w, int h) {
  // 64-bit, so offsets from script values near the integer limits cannot wrap.
  int64_t DX = dx, DY = dy, SX = sx, SY = sy, Wd = w, Ht = h;
  if (SX < 0) { DX -= SX; Wd += SX; SX = 0; }
  if (SY < 0) { DY -= SY; Ht += SY; SY = 0; }
  if (DX < 0) { SX -= DX; Wd += DX; DX = 0; }
  if (DY < 0) { SY -= DY; Ht += DY; DY = 0; }
  Wd = std::min({Wd, (int64_t)src.w - SX, (int64_t)dst.w - DX});
  Ht = std::min({Ht, (int64_t)src.h - SY, (int64_t)dst.h - DY});
  if (Wd <= 0 || Ht <= 0) return;
  for (int64_t y = 0; y < Ht; y++)
    memmove(&dst.at((int)DX, (int)(DY + y)), &src.at((int)SX, (int)(SY + y)), (size_t)Wd * 4);
}

namespace {
// Floor division, so that copies placed from a negative offset still begin
// at or above the target's first row.
int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// For an axis of n source pixels shown as m: the source index of each
// target index.  Shrinking takes floor(k n / m); growing repeats source j
// floor((j+1) m / n) - floor(j m / n) times, which is the same mapping read
// the other way.
std::vector<int> axis_map(int n, int m) {
  std::vector<int> map((size_t)m);
  if (m <= n) {
    for (int k = 0; k < m; k++) map[(size_t)k] = (int)((int64_t)k * n / m);
  } else {
    for (int j = 0; j < n; j++) {
      int from = (int)((int64_t)j * m / n), to = (int)((int64_t)(j + 1) * m / n);
      for (int k = from; k < to; k++) map[(size_t)k] = j;
    }
  }
  return map;
}

std::vector<uint32_t> snapshot(Px src) { return std::vector<uint32_t>(src.p, src.p + src.count()); }
}  // namespace

void tile(Px dst, Px src, int ox, int oy) {
  if (src.w <= 0 || src.h <= 0) return;
  // In 64 bits: a window offset near the integer limit stays exact.
  for (int64_t ky = floor_div(oy, src.h);; ky++) {
    int64_t y = ky * src.h - oy;
    if (y >= dst.h) break;
    for (int64_t kx = floor_div(ox, src.w);; kx++) {
      int64_t x = kx * src.w - ox;
      if (x >= dst.w) break;
      copy_rect(dst, (int)x, (int)y, src, 0, 0, src.w, src.h);
    }
  }
}

void fit(Px dst, Px src) {
  if (dst.w <= 0 || dst.h <= 0) return;
  if (src.w <= 0 || src.h <= 0) { fill(dst, 0xFFFFFFFFu); return; }
  std::vector<int> mx = axis_map(src.w, dst.w), my = axis_map(src.h, dst.h);
  for (int y = 0; y < dst.h; y++) {
    if (y > 0 && my[(size_t)y] == my[(size_t)y - 1]) {
      memcpy(&dst.at(0, y), &dst.at(0, y - 1), (size_t)dst.w * 4);
      continue;
    }
    const uint32_t* row = &src.at(0, my[(size_t)y]);
    uint32_t* out = &dst.at(0, y);
    for (int x = 0; x < dst.w; x++) out[x] = row[mx[(size_t)x]];
  }
}

void flip(Px dst, Px src, bool mirror, bool upside_down) {
  if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) return;
  std::vector<uint32_t> keep;
  Px s = src;
  if (dst.p == src.p) { keep = snapshot(src); s.p = keep.data(); }
  for (int y = 0; y < dst.h; y++) {
    const uint32_t* row = &s.at(0, upside_down ? s.h - 1 - y : y);
    uint32_t* out = &dst.at(0, y);
    if (mirror) {
      for (int x = 0; x < dst.w; x++) out[x] = row[dst.w - 1 - x];
    } else {
      memcpy(out, row, (size_t)dst.w * 4);
    }
  }
}

void reflect(Px dst, Px src, int rx, int ry) {
  if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) return;
  if (dst.p != src.p) memcpy(dst.p, src.p, src.count() * 4);
  int w = dst.w, h = dst.h;
  // The kept half is never written, so working in place reads only
  // unchanged pixels.
  if (ry < 0) {
    for (int i = 0; i < h / 2; i++) memcpy(&dst.at(0, i), &dst.at(0, h - 1 - i), (size_t)w * 4);
  } else if (ry > 0) {
    for (int i = 0; i < h / 2; i++) memcpy(&dst.at(0, h - 1 - i), &dst.at(0, i), (size_t)w * 4);
  }
  for (int y = 0; y < h; y++) {
    uint32_t* row = &dst.at(0, y);
    if (rx < 0) {
      for (int j = 0; j < w / 2; j++) row[j] = row[w - 1 - j];
    } else if (rx > 0) {
      for (int j = 0; j < w / 2; j++) row[w - 1 - j] = row[j];
    }
  }
}

void rotate(Px dst, Px src, int angle) {
  if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) return;
  int w = src.w, h = src.h;
  if (angle == 180) {
    size_t n = src.count();
    if (dst.p == src.p) {
      std::reverse(dst.p, dst.p + n);
    } else {
      for (size_t k = 0; k < n; k++) dst.p[k] = src.p[n - 1 - k];
    }
    return;
  }
  // Rows of the source become columns of the target.  Walking in square
  // tiles keeps both the reads and the strided writes within a few cache
  // lines; a plain row walk writes a new line for every pixel.
  constexpr int TILE = 32;
  for (int i0 = 0; i0 < h; i0 += TILE)
    for (int j0 = 0; j0 < w; j0 += TILE) {
      int i1 = std::min(i0 + TILE, h), j1 = std::min(j0 + TILE, w);
      for (int i = i0; i < i1; i++) {
        const uint32_t* row = &src.at(0, i);
        if (angle == 90) {
          for (int j = j0; j < j1; j++) dst.at(h - 1 - i, j) = row[j];
        } else {
          for (int j = j0; j < j1; j++) dst.at(i, w - 1 - j) = row[j];
        }
      }
    }
}

void extend(Px dst, Px src, int px, int py, int dx, int dy) {
  if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) return;
  for (int y = 0; y < dst.h; y++) {
    int sy = y <= py ? y : y <= py + dy ? py : y - dy;
    const uint32_t* row = &src.at(0, sy);
    uint32_t* out = &dst.at(0, y);
    for (int x = 0; x < dst.w; x++) out[x] = row[x <= px ? x : x <= px + dx ? px : x - dx];
  }
}

}  // namespace fx
