// The DRAW renderer: state operations, shape building and the render loop
// (draw_context.h says how the pieces fit).
//
// Rendering is one loop over the shapes; each shape picks its fill by type,
// then its stroke, arrowheads and dashes.  The AGG pipeline per shape is
// path -> curves -> shape matrix -> (stroke | dash) -> rasterizer, so curve
// flattening and stroke widths follow the matrix's scale.
#include "graphics/draw/draw_context.h"

// AGG's converters hand back a stop command without touching x and y, and
// g++ traces those through the inlined transforms as uninitialised reads.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "agg_arc.h"
#include "agg_bezier_arc.h"
#include "agg_bspline.h"
#include "agg_conv_bspline.h"
#include "agg_conv_curve.h"
#include "agg_conv_dash.h"
#include "agg_conv_marker.h"
#include "agg_conv_segmentator.h"
#include "agg_trans_single_path.h"
#include "agg_conv_stroke.h"
#include "agg_conv_transform.h"
#include "agg_gamma_functions.h"
#include "agg_path_length.h"
#include "agg_pattern_filters_rgba.h"
#include "agg_rasterizer_outline_aa.h"
#include "agg_rasterizer_scanline_aa.h"
#include "agg_renderer_base.h"
#include "agg_renderer_outline_aa.h"
#include "agg_renderer_outline_image.h"
#include "agg_renderer_scanline.h"
#include "agg_rounded_rect.h"
#include "agg_scanline_bin.h"
#include "agg_scanline_u.h"
#include "agg_span_allocator.h"
#include "agg_span_gouraud_rgba.h"
#include "agg_span_gradient.h"
#include "agg_span_interpolator_linear.h"
#include "agg_trans_perspective.h"
#include "agg_vcgen_markers_term.h"
#include "graphics/draw/pixfmt.h"
#include "graphics/draw/text_engine.h"

namespace gfx {

namespace {

// A dash pattern whose period is below this (in pixels) would make the dash
// generator emit millions of segments: it is not dashed.
constexpr double MIN_DASH_PERIOD = 0.25;
// Past this many dash periods along a path the dashes are left out too.
constexpr double MAX_DASH_SEGMENTS = 1e6;
// Curves and round joins are flattened finely enough for the distance at
// which they are drawn; past this size in pixels the flattening is made
// coarser in proportion, so a giant shape (a radius of 1e15) costs a few
// thousand segments, not billions.
constexpr double MAX_FINE_EXTENT = 1e6;
// Stroking squares distances: beyond this size in pixels they overflow to
// infinity and the outline to NaN, so a shape or stroke that large is left
// out (none of it could be told from a plain fill of the image anyway).
constexpr double MAX_EXTENT = 1e100;
// A pen pattern is drawn by AGG's outline renderer, whose 24.8 fixed-point
// coordinates overflow past this; such lines are left out.
constexpr double MAX_OUTLINE_EXTENT = 4e6;
// A spline gets at most this many vertices, whatever segment count it asks
// for: far more than any image shows, and a few milliseconds to render.
constexpr double MAX_SPLINE_VERTICES = 1 << 16;
// A matrix whose determinant is this small has no usable inverse.
constexpr double SINGULAR_DET = 1e-12;

typedef agg::renderer_base<PixfmtPlain> RenBase;
typedef agg::renderer_base<PixfmtPremul> RenBasePremul;
typedef agg::conv_curve<agg::path_storage> Curve;
typedef agg::conv_transform<Curve> Transformed;

// The arrowhead vertex source: AGG's arrowhead with a shape choice per end.
// Path 0 is the start of a line, path 1 its end.
struct Arrowhead {
  double d[2][4] = {};
  bool on[2] = {false, false};
  bool feathered[2] = {false, false};
  double vx[8], vy[8];
  unsigned n = 0, i = 0;

  void rewind(unsigned id) {
    n = i = 0;
    if (id > 1 || !on[id]) return;
    const double* s = d[id];
    if (feathered[id]) {
      double px[6] = {s[0], s[0] - s[3], -s[1] - s[3], -s[1], -s[1] - s[3], s[0] - s[3]};
      double py[6] = {0, s[2], s[2], 0, -s[2], -s[2]};
      for (int k = 0; k < 6; k++) vx[k] = px[k], vy[k] = py[k];
      n = 6;
    } else {
      double px[4] = {-s[0], s[1] + s[3], s[1], s[1] + s[3]};
      double py[4] = {0, -s[2], 0, s[2]};
      for (int k = 0; k < 4; k++) vx[k] = px[k], vy[k] = py[k];
      n = 4;
    }
  }
  unsigned vertex(double* x, double* y) {
    if (i < n) {
      *x = vx[i];
      *y = vy[i];
      return i++ == 0 ? agg::path_cmd_move_to : agg::path_cmd_line_to;
    }
    if (i == n && n) {
      i++;
      return (unsigned)agg::path_cmd_end_poly | (unsigned)agg::path_flags_close | (unsigned)agg::path_flags_ccw;
    }
    return agg::path_cmd_stop;
  }
};

void set_arrow_end(Arrowhead& ah, int id, int style, double B) {
  ah.on[id] = style == 1 || style == 2;
  ah.feathered[id] = style == 2;
  double arrow[4] = {4 * B, 4 * B, 3 * B, 2 * B}, feather[4] = {B, 1.5 * B, 3 * B, 5 * B};
  memcpy(ah.d[id], style == 2 ? feather : arrow, sizeof arrow);
}

agg::rgba8 to_agg(Rgba c) { return agg::rgba8(c.r, c.g, c.b, c.a); }

bool invertible(const agg::trans_affine& m) { return std::fabs(m.determinant()) > SINGULAR_DET; }

// AGG's span interpolators carry coordinates as 24.8 fixed-point ints: an
// inverse that sends a pixel of the image farther than this (a nearly
// singular fill matrix) cannot be sampled, and the fill is left out.
constexpr double MAX_SAMPLE_COORD = 8e6;
bool samples_fit(const agg::trans_affine& inv, int w, int h) {
  double pts[4][2] = {{0, 0}, {(double)w, 0}, {0, (double)h}, {(double)w, (double)h}};
  for (auto& p : pts) {
    inv.transform(&p[0], &p[1]);
    if (!(std::fabs(p[0]) < MAX_SAMPLE_COORD && std::fabs(p[1]) < MAX_SAMPLE_COORD)) return false;
  }
  return true;
}

// An image with its key colour made clear (a copy), or the image itself.
const uint32_t* keyed_pixels(const ShapeRecord& s, std::vector<uint32_t>& keep) {
  if (!s.corner[0].a) return s.image.px;
  size_t n = (size_t)s.image.w * s.image.h;
  keep.assign(s.image.px, s.image.px + n);
  uint32_t rgb = (uint32_t)s.corner[0].r << 16 | (uint32_t)s.corner[0].g << 8 | s.corner[0].b;
  for (auto& p : keep)
    if ((p & 0xFFFFFF) == rgb) p |= 0xFF000000u;
  return keep.data();
}

struct Renderer {
  DrawContext* dc;
  agg::rendering_buffer rbuf;
  PixfmtPlain pf;
  PixfmtPremul pfp;
  RenBase rb;
  RenBasePremul rbp;
  // Clipping in doubles before the conversion to sub-pixel integers, so a
  // coordinate far outside the image cannot overflow.
  agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> ras;
  agg::scanline_u8 sl;
  agg::scanline_bin slb;
  agg::span_allocator<agg::rgba8> alloc;
  unsigned id = 0;   // the current shape's first vertex: the path id AGG rewinds to
  double extent = 0;  // the current shape's size in pixels (device_extent)

  explicit Renderer(DrawContext* d)
      : dc(d), rbuf((uint8_t*)d->target, d->st.width, d->st.height, d->st.width * 4), pf(rbuf), pfp(rbuf),
        rb(pf), rbp(pfp) {
    ras.clip_box(0, 0, d->st.width, d->st.height);
    double g = dc->gamma;
    if (g != 1.0) ras.gamma(agg::gamma_power(1.0 / g));
  }

  template <class Ren, class SpanGen>
  void render_spans(Ren& r, SpanGen& sg, bool aa) {
    if (aa) agg::render_scanlines_aa(ras, sl, r, alloc, sg);
    else agg::render_scanlines_bin(ras, slb, r, alloc, sg);
  }
  void render_solid(agg::rgba8 c, bool aa) {
    if (aa) agg::render_scanlines_aa_solid(ras, sl, rb, c);
    else agg::render_scanlines_bin_solid(ras, slb, rb, c);
  }

  void fill(const ShapeRecord& s, Transformed& tp, const agg::trans_affine& C) {
    switch (s.type) {
      case SHAPE_FILL: {
        ras.reset();
        ras.add_path(tp, id);
        if (s.fill_pattern.px) {
          agg::trans_affine inv = s.fill_mtx * C;
          if (!invertible(inv)) return;
          inv.invert();
          if (!samples_fit(inv, dc->st.width, dc->st.height)) return;
          agg::span_interpolator_linear<> in(inv);
          ImageSpan<agg::span_interpolator_linear<>> sg(
              in, {s.fill_pattern.px, s.fill_pattern.w, s.fill_pattern.h}, true, WRAP_REPEAT, false);
          render_spans(rb, sg, s.anti_alias);
        } else {
          render_solid(to_agg(s.fill), s.anti_alias);
        }
        return;
      }
      case SHAPE_GRADIENT: {
        if (!s.gradient || !s.table) return;
        agg::trans_affine inv = s.fill_mtx * C;
        if (!invertible(inv)) return;
        inv.invert();
        if (!samples_fit(inv, dc->st.width, dc->st.height)) return;
        s.gradient->set_spread(s.spread);
        ras.reset();
        ras.add_path(tp, id);
        agg::span_interpolator_linear<> in(inv);
        GradientAdaptor ga{s.gradient};
        ColorTable ct{s.table};
        agg::span_gradient<agg::rgba8, agg::span_interpolator_linear<>, GradientAdaptor, ColorTable> sg(
            in, ga, ct, s.a, s.b);
        render_spans(rb, sg, s.anti_alias);
        return;
      }
      case SHAPE_GOURAUD: {
        double v[6];
        unsigned k = 0, cmd;
        tp.rewind(id);
        double x, y;
        while (k < 3 && !agg::is_stop(cmd = tp.vertex(&x, &y)))
          if (agg::is_vertex(cmd)) v[2 * k] = x, v[2 * k + 1] = y, k++;
        if (k < 3) return;
        agg::span_gouraud_rgba<agg::rgba8> sg(to_agg(s.corner[0]), to_agg(s.corner[1]), to_agg(s.corner[2]), v[0],
                                              v[1], v[2], v[3], v[4], v[5], s.a);
        ras.reset();
        ras.add_path(sg);
        render_spans(rb, sg, s.anti_alias);
        return;
      }
      case SHAPE_IMAGE: {
        if (!s.image.px) return;
        std::vector<uint32_t> keep;
        const uint32_t* px = keyed_pixels(s, keep);
        const agg::trans_affine& m = s.shape_mtx;
        bool identity = std::fabs(m.sx - 1) < 1e-14 && std::fabs(m.sy - 1) < 1e-14 && std::fabs(m.shx) < 1e-14 &&
                        std::fabs(m.shy) < 1e-14 && std::fabs(m.tx) < 1e-14 && std::fabs(m.ty) < 1e-14;
        if (identity) {
          agg::rendering_buffer src((uint8_t*)px, s.image.w, s.image.h, s.image.w * 4);
          PixfmtPlain spf(src);
          rb.blend_from(spf, nullptr, (int)s.c, (int)s.d);
          return;
        }
        draw_image(s, px, tp, C);
        return;
      }
      case SHAPE_IMAGE_QUAD: {
        if (!s.image.px) return;
        double q[8];
        unsigned k = 0, cmd;
        double x, y;
        tp.rewind(id);
        while (k < 4 && !agg::is_stop(cmd = tp.vertex(&x, &y)))
          if (agg::is_vertex(cmd)) q[2 * k] = x, q[2 * k + 1] = y, k++;
        if (k < 4) return;
        agg::trans_perspective tr(q, 0, 0, s.image.w, s.image.h);
        if (!tr.is_valid()) return;
        std::vector<uint32_t> keep;
        const uint32_t* px = keyed_pixels(s, keep);
        ras.reset();
        ras.add_path(tp, id);
        typedef agg::span_interpolator_linear_subdiv<agg::trans_perspective> Interp;
        Interp in(tr);
        bool bilinear = s.image_filter == 1;
        ImageSpan<Interp> sg(in, {px, s.image.w, s.image.h}, bilinear, bilinear ? WRAP_MIRROR : WRAP_CLEAR,
                             bilinear);
        if (bilinear) render_spans(rbp, sg, s.anti_alias);
        else render_spans(rb, sg, s.anti_alias);
        return;
      }
    }
  }

  void draw_image(const ShapeRecord& s, const uint32_t* px, Transformed& tp, const agg::trans_affine& C) {
    agg::trans_affine inv = s.fill_mtx * C;
    if (!invertible(inv)) return;
    inv.invert();
    if (!samples_fit(inv, dc->st.width, dc->st.height)) return;
    ras.reset();
    ras.add_path(tp, id);
    agg::span_interpolator_linear<> in(inv);
    bool bilinear = s.image_filter == 1;
    ImageSpan<agg::span_interpolator_linear<>> sg(in, {px, s.image.w, s.image.h}, bilinear,
                                                  bilinear ? WRAP_MIRROR : WRAP_CLEAR, bilinear);
    if (bilinear) render_spans(rbp, sg, s.anti_alias);
    else render_spans(rb, sg, s.anti_alias);
  }

  void stroke(const ShapeRecord& s, Curve& curve, Transformed& tp, double W) {
    if (W > 1) curve.angle_tolerance(0.2);
    bool arrows = s.arrow_end || s.arrow_start;
    Arrowhead ah;
    if (arrows) {
      double B = std::pow(W, 0.7);
      set_arrow_end(ah, 1, s.arrow_end, B);
      set_arrow_end(ah, 0, s.arrow_start, B);
    }
    if (s.pen_pattern.px) {
      pattern_stroke(s, tp);
      if (!arrows) return;
      agg::conv_stroke<Transformed, agg::vcgen_markers_term> st(tp);
      st.width(W);
      agg::conv_marker<agg::vcgen_markers_term, Arrowhead> mk(st.markers(), ah);
      ras.reset();
      ras.add_path(st, id);   // runs the marker locator
      ras.reset();
      ras.add_path(mk);
      render_solid(to_agg(s.pen), s.anti_alias);
      return;
    }
    agg::conv_stroke<Transformed, agg::vcgen_markers_term> st(tp);
    st.width(W);
    if (W > MAX_FINE_EXTENT) st.approximation_scale(MAX_FINE_EXTENT / W);
    st.line_join((agg::line_join_e)s.line_join);
    st.line_cap((agg::line_cap_e)s.line_cap);
    st.miter_limit(4.0);
    st.inner_join(agg::inner_round);
    ras.reset();
    ras.add_path(st, id);
    if (arrows) {
      agg::conv_marker<agg::vcgen_markers_term, Arrowhead> mk(st.markers(), ah);
      ras.add_path(mk);
    }
    render_solid(to_agg(s.pen), s.anti_alias);
  }

  // A pen made of an image, drawn along the outline; the line is as wide as
  // the pattern is high.
  struct PatternSource {
    const uint32_t* px;
    int w, h;
    unsigned width() const { return w; }
    unsigned height() const { return h; }
    agg::rgba8 pixel(int x, int y) const {
      if (x < 0 || y < 0 || x >= w || y >= h) return agg::rgba8(0, 0, 0, 0);
      uint32_t p = px[(size_t)y * w + x];
      return agg::rgba8((p >> 16) & 255, (p >> 8) & 255, p & 255, 255 - (p >> 24));
    }
  };
  void pattern_stroke(const ShapeRecord& s, Transformed& tp) {
    // The outline renderer takes coordinates as 1/256 pixel ints, unclipped.
    if (extent > MAX_OUTLINE_EXTENT) return;
    typedef agg::line_image_pattern<agg::pattern_filter_bilinear_rgba8> Pattern;
    agg::pattern_filter_bilinear_rgba8 filter;
    Pattern patt(filter);
    PatternSource src{s.pen_pattern.px, s.pen_pattern.w, s.pen_pattern.h};
    patt.create(src);
    agg::renderer_outline_image<RenBase, Pattern> ren(rb, patt);
    ren.clip_box(0, 0, dc->st.width - 1, dc->st.height - 1);
    agg::rasterizer_outline_aa<agg::renderer_outline_image<RenBase, Pattern>> ro(ren);
    ro.add_path(tp, id);
  }

  void dash(const ShapeRecord& s, Transformed& tp, double W, double m) {
    const std::vector<double>& L = s.dashes->lengths;
    agg::conv_dash<Transformed> dash(tp);
    double period = 0;
    bool any = false;
    for (size_t k = 0; k + 1 < L.size(); k += 2) {
      double on = L[k] * m, off = L[k + 1] * m;
      if (!(on >= 0 && off >= 0) || !std::isfinite(on + off)) continue;   // negative or NaN: no dash
      if (on + off < MIN_DASH_PERIOD) continue;
      dash.add_dash(on, off);
      period += on + off;
      any = true;
    }
    if (!any || period < MIN_DASH_PERIOD) return;
    double len = agg::path_length(tp, id);
    if (!(len / period < MAX_DASH_SEGMENTS)) return;
    agg::conv_stroke<agg::conv_dash<Transformed>> st(dash);
    st.width(W);
    if (W > MAX_FINE_EXTENT) st.approximation_scale(MAX_FINE_EXTENT / W);
    st.line_join((agg::line_join_e)s.dash_join);
    st.line_cap((agg::line_cap_e)s.dash_cap);
    st.miter_limit(4.0);
    ras.reset();
    ras.add_path(st, id);
    render_solid(to_agg(s.pen2), s.anti_alias);
  }

  // Text placed in image pixels from glyph bitmaps; the matrix, fill and
  // anti-alias settings do not apply.
  void text(const ShapeRecord& s) {
    bool aa = s.type == SHAPE_TEXT_AA;
    FontManager* fm = text_engine_select(s.font_name, s.font_size, s.bold, s.italic,
                                         aa ? agg::glyph_ren_native_gray8 : agg::glyph_ren_native_mono);
    if (!fm) return;
    agg::rgba8 c = to_agg(s.pen);
    agg::renderer_scanline_aa_solid<RenBase> ren_aa(rb);
    agg::renderer_scanline_bin_solid<RenBase> ren_bin(rb);
    ren_aa.color(c);
    ren_bin.color(c);
    double x = s.a, y = s.b + s.font_size;
    fm->reset_last_glyph();
    for (unsigned char ch : s.text) {
      if (ch == '\n') {
        x = s.a;
        y += s.font_size;
        fm->reset_last_glyph();
        continue;
      }
      // A character the font lacks (glyph 0, the font's "missing" box) is
      // skipped; the rest of the text and the later shapes are still drawn.
      const agg::glyph_cache* g = fm->glyph(ch);
      if (!g || g->glyph_index == 0) continue;
      fm->add_kerning(&x, &y);
      fm->init_embedded_adaptors(g, x, y);
      if (aa) agg::render_scanlines(fm->gray8_adaptor(), fm->gray8_scanline(), ren_aa);
      else agg::render_scanlines(fm->mono_adaptor(), fm->mono_scanline(), ren_bin);
      x += g->advance_x;
      y += g->advance_y;
    }
    if (s.underline)
      rb.blend_bar((int)s.a, (int)(s.b + s.font_size + 1), (int)x, (int)(y + 2), c, agg::cover_full);
  }

  // The largest distance from the origin of a vertex of the path after the
  // matrix; control points count too, so it bounds the flattened curves.
  // A vertex that is not a number makes it infinite: curve flattening never
  // ends its subdivision on one, so such a shape is left out.
  double device_extent(unsigned start, const agg::trans_affine& C) {
    double e = 0, x, y;
    dc->path.rewind(start);
    for (unsigned cmd; !agg::is_stop(cmd = dc->path.vertex(&x, &y));) {
      if (!agg::is_vertex(cmd)) continue;
      C.transform(&x, &y);
      if (!(std::isfinite(x) && std::isfinite(y))) return HUGE_VAL;
      e = std::max(e, std::max(std::fabs(x), std::fabs(y)));
    }
    return e;
  }

  void shape(ShapeRecord& s) {
    if (s.type == SHAPE_TEXT_AA || s.type == SHAPE_TEXT_ALIASED) {
      text(s);
      return;
    }
    if (s.type == SHAPE_CLIP) {
      int x1 = (int)s.a, y1 = (int)s.b, x2 = (int)s.c, y2 = (int)s.d;
      rb.clip_box(x1, y1, x2, y2);
      rbp.clip_box(x1, y1, x2, y2);
      ras.clip_box(x1, y1, x2 + 1.0, y2 + 1.0);
      return;
    }
    agg::trans_affine C = s.shape_mtx;
    ras.filling_rule(s.fill_rule ? agg::fill_even_odd : agg::fill_non_zero);
    // AGG's scale measure, computed without overflow for huge matrices.
    double m = std::hypot((C.sx + C.shx) * 0.707106781, (C.shy + C.sy) * 0.707106781);
    if (!std::isfinite(m)) return;
    extent = device_extent(s.path_start, C);
    if (!(extent <= MAX_EXTENT)) return;
    Curve curve(dc->path);
    curve.approximation_scale(extent > MAX_FINE_EXTENT ? m * MAX_FINE_EXTENT / extent : m);
    curve.angle_tolerance(0);
    // Images are placed without the pen's half-pixel shift, whether or not
    // a border keeps the pen on: an image drawn into its own size then
    // lands on the pixels it names.
    bool image = s.type == SHAPE_IMAGE || s.type == SHAPE_IMAGE_QUAD;
    agg::trans_affine placed = C;
    Transformed unshifted(curve, placed);   // keeps a pointer to the matrix
    if (s.pen_on) C *= agg::trans_affine_translation(0.5, 0.5);
    double W = s.line_width * m;
    Transformed tp(curve, C);
    id = s.path_start;
    if (image) fill(s, unshifted, placed);
    else fill(s, tp, C);
    if (!(W <= MAX_EXTENT)) return;
    if (s.pen_on) stroke(s, curve, tp, W);
    if (s.pen2_on && s.dashes && s.dashes->lengths.size() >= 2) dash(s, tp, W, m);
  }
};

}  // namespace

// ---- life ----------------------------------------------------------------
DrawContext* draw_context_new(const DrawState& st, uint32_t* target) {
  DrawContext* dc = new DrawContext;
  dc->target = target;
  dc->st = st;
  for (int k = 0; k < 6; k++) dc->gradients[k].reset(gradient_function_new(k));
  draw_clear_shapes(dc);
  return dc;
}

void draw_context_delete(DrawContext* dc) { delete dc; }

void draw_clear_shapes(DrawContext* dc) {
  dc->shapes.clear();
  dc->path.remove_all();
  dc->current.reset();
  dc->fill_mtx.reset();
  dc->stack.clear();
  dc->pen = dc->st.pen_default;
  dc->pen.a = 255;
  dc->fill = dc->st.second_default;
  dc->fill.a = 255;
  dc->pen2 = {0, 0, 0, 255};
  dc->pen_on = true;
  dc->pen2_on = false;
  dc->fill_kind = FILL_NONE;
  dc->anti_alias = true;
  dc->line_width = 1;
  dc->line_cap = dc->line_join = dc->dash_cap = dc->dash_join = 0;
  dc->dashes = nullptr;
  dc->arrow_end = dc->arrow_start = 0;
  dc->fill_rule = 0;
  dc->table = nullptr;
  dc->gradient = dc->gradients[GRAD_RADIAL].get();
  dc->spread = 0;
  dc->grad_start = dc->grad_end = 0;
  dc->pen_pattern = dc->fill_pattern = PixelImage{};
  dc->image_filter = 1;
  dc->font = FontSettings{};
  dc->gamma = 1;
}

int draw_context_render(DrawContext* dc) {
  Renderer r(dc);
  for (ShapeRecord& s : dc->shapes) {
    if (dc->poll) dc->poll();
    r.shape(s);
  }
  return (int)dc->shapes.size();
}

// ---- state ---------------------------------------------------------------
void draw_set_gamma(DrawContext* dc, double g) {
  // Below zero the power curve has no meaning; zero paints only full cover.
  dc->gamma = g > 0 ? g : 0;
}
void draw_set_line_width(DrawContext* dc, double w) { dc->line_width = w > 0 ? w : 1; }
void draw_set_pen(DrawContext* dc, Rgba c, PixelImage pattern) {
  dc->pen_pattern = pattern;
  dc->pen = c;
  dc->pen_on = c.a != 0;
}
void draw_set_pen_second_colour(DrawContext* dc, Rgba c) {
  dc->pen2 = c;
  dc->pen2_on = c.a != 0;
}
void draw_set_fill_pen(DrawContext* dc, Rgba c, PixelImage pattern) {
  dc->fill = c;
  dc->fill_pattern = pattern;
  dc->fill_kind = c.a ? FILL_COLOR : FILL_NONE;
}
void draw_set_fill_gradient(DrawContext* dc, int kind, double ox, double oy, double start, double end,
                            double angle, double sx, double sy, const uint8_t* stops, int spread) {
  dc->grad_start = start;
  dc->grad_end = end;
  dc->fill_kind = FILL_GRADIENT;
  agg::trans_affine m = agg::trans_affine_scaling(sx, sy);
  m *= agg::trans_affine_rotation(angle * agg::pi / 180.0);
  m *= agg::trans_affine_translation(ox, oy);
  dc->fill_mtx = m;
  dc->spread = spread;
  if (kind >= 0 && kind < 6) dc->gradient = dc->gradients[kind].get();
  std::unique_ptr<agg::rgba8[]> t(new agg::rgba8[256]);
  if (gradient_table_build(stops + 1, stops[0], t.get())) {
    dc->table = t.get();
    dc->table_store.push_back(std::move(t));
  } else {
    dc->table = nullptr;   // no stops: nothing to fill with
  }
}
void draw_set_dash_array(DrawContext* dc, const double* lengths, int n) {
  std::unique_ptr<DashArray> d(new DashArray);
  d->lengths.assign(lengths, lengths + n);
  dc->dashes = d.get();
  dc->dash_store.push_back(std::move(d));
}
void draw_set_arrows(DrawContext* dc, int end_style, int start_style) {
  dc->arrow_end = end_style;
  dc->arrow_start = start_style;
}

// ---- matrices ------------------------------------------------------------
namespace {
// The new operation acts first, in the current coordinate system.
void compose(DrawContext* dc, const agg::trans_affine& m) { dc->current.premultiply(m); }
double reduce_degrees(double a) { return (a - 360.0 * std::trunc(a / 360.0)) * agg::pi / 180.0; }
}  // namespace

void draw_transform(DrawContext* dc, double a, double cx, double cy, double sx, double sy, double tx, double ty) {
  compose(dc, agg::trans_affine_translation(cx + tx, cy + ty));
  compose(dc, agg::trans_affine_rotation(reduce_degrees(a)));
  compose(dc, agg::trans_affine_scaling(sx, sy));
  compose(dc, agg::trans_affine_translation(-cx, -cy));
}
void draw_rotate(DrawContext* dc, double a) { compose(dc, agg::trans_affine_rotation(reduce_degrees(a))); }
void draw_translate(DrawContext* dc, double x, double y) { compose(dc, agg::trans_affine_translation(x, y)); }
void draw_scale(DrawContext* dc, double x, double y) { compose(dc, agg::trans_affine_scaling(x, y)); }
void draw_skew(DrawContext* dc, double ax, double ay) {
  compose(dc, agg::trans_affine(1, std::tan(ay * agg::pi / 180.0), std::tan(ax * agg::pi / 180.0), 1, 0, 0));
}
void draw_multiply_matrix(DrawContext* dc, const double m[6]) { compose(dc, agg::trans_affine(m)); }
void draw_reset_matrix(DrawContext* dc) { dc->current.reset(); }
void draw_invert_matrix(DrawContext* dc) {
  if (invertible(dc->current)) dc->current.invert();
}
void draw_push_matrix(DrawContext* dc) { dc->stack.push_back(dc->current); }
void draw_pop_matrix(DrawContext* dc) {
  if (dc->stack.empty()) return;
  dc->current = dc->stack.back();
  dc->stack.pop_back();
}

// ---- shapes --------------------------------------------------------------
ShapeRecord& draw_new_shape(DrawContext* dc) {
  dc->shapes.emplace_back();
  ShapeRecord& s = dc->shapes.back();
  s.path_start = dc->path.start_new_path();
  s.pen = dc->pen;
  s.fill = dc->fill;
  s.pen2 = dc->pen2;
  s.pen_pattern = dc->pen_pattern;
  s.fill_pattern = dc->fill_pattern;
  s.fill_mtx = dc->fill_mtx;
  s.shape_mtx = dc->current;
  s.a = dc->grad_start;
  s.b = dc->grad_end;
  s.image_filter = dc->image_filter;
  s.pen_on = dc->pen_on;
  s.type = dc->fill_kind;
  s.fill_rule = dc->fill_rule;
  s.pen2_on = dc->pen2_on;
  s.dashes = dc->dashes;
  s.anti_alias = dc->anti_alias;
  s.arrow_end = dc->arrow_end;
  s.arrow_start = dc->arrow_start;
  s.gradient = dc->gradient;
  s.spread = dc->spread;
  s.table = dc->table;
  s.line_join = dc->line_join;
  s.line_cap = dc->line_cap;
  s.dash_join = dc->dash_join;
  s.dash_cap = dc->dash_cap;
  s.line_width = dc->line_width;
  s.font_name = dc->font.name;
  s.font_size = dc->font.size;
  s.bold = dc->font.bold;
  s.italic = dc->font.italic;
  s.underline = dc->font.underline;
  return s;
}

void draw_add_line_segment(DrawContext* dc, double x1, double y1, double x2, double y2) {
  draw_new_shape(dc);
  dc->path.move_to(x1, y1);
  dc->path.line_to(x2, y2);
}
void draw_add_ellipse(DrawContext* dc, double cx, double cy, double rx, double ry) {
  draw_new_shape(dc);
  agg::bezier_arc arc(cx, cy, rx, ry, 0, 2 * agg::pi);
  dc->path.concat_path(arc, 0);
  dc->path.close_polygon();
}
void draw_add_arc(DrawContext* dc, double cx, double cy, double rx, double ry, double start, double sweep,
                  bool closed) {
  draw_new_shape(dc);
  double sw = sweep * agg::pi / 180.0;
  if (sw > 2 * agg::pi) sw = 2 * agg::pi;
  if (sw < -2 * agg::pi) sw = -2 * agg::pi;
  agg::bezier_arc arc(cx, cy, rx, ry, start * agg::pi / 180.0, sw);
  dc->path.concat_path(arc, 0);
  if (closed && std::fabs(sweep) < 360) {
    dc->path.line_to(cx, cy);
    dc->path.close_polygon();
  }
}
void draw_add_box(DrawContext* dc, double x1, double y1, double x2, double y2) {
  draw_new_shape(dc);
  dc->path.move_to(x1, y1);
  dc->path.line_to(x2, y1);
  dc->path.line_to(x2, y2);
  dc->path.line_to(x1, y2);
  dc->path.close_polygon();
}
void draw_add_rounded_box(DrawContext* dc, double x1, double y1, double x2, double y2, double r) {
  draw_new_shape(dc);
  agg::rounded_rect rr(x1, y1, x2, y2, r);
  rr.normalize_radius();
  dc->path.concat_path(rr, 0);
}
void draw_move_to(DrawContext* dc, double x, double y) {
  draw_new_shape(dc);
  dc->path.move_to(x, y);
}
void draw_line_to(DrawContext* dc, double x, double y) { dc->path.line_to(x, y); }
void draw_add_quadratic_curve(DrawContext* dc, const double p[6]) {
  draw_new_shape(dc);
  dc->path.move_to(p[0], p[1]);
  dc->path.curve3(p[2], p[3], p[4], p[5]);
}
void draw_add_cubic_curve(DrawContext* dc, const double p[8]) {
  draw_new_shape(dc);
  dc->path.move_to(p[0], p[1]);
  dc->path.curve4(p[2], p[3], p[4], p[5], p[6], p[7]);
}
void draw_close_path(DrawContext* dc) { dc->path.close_polygon(); }

void draw_add_spline(DrawContext* dc, int segments, bool closed) {
  if (dc->shapes.empty()) return;
  if (closed) dc->path.close_polygon();
  ShapeRecord& s = dc->shapes.back();
  if (segments < 1) segments = 1;
  double points = std::max(1u, dc->path.total_vertices() - s.path_start);
  if (segments * points > MAX_SPLINE_VERTICES) segments = std::max(1, (int)(MAX_SPLINE_VERTICES / points));
  agg::conv_bspline<agg::path_storage> sp(dc->path);
  sp.interpolation_step(1.0 / segments);
  agg::path_storage fresh;
  fresh.concat_path(sp, s.path_start);
  s.path_start = dc->path.start_new_path();
  dc->path.concat_path(fresh, 0);
}

void draw_add_triangle(DrawContext* dc, const double p[6], const Rgba* corners, double dilation) {
  ShapeRecord& s = draw_new_shape(dc);
  if (corners) {
    s.type = SHAPE_GOURAUD;
    s.corner[0] = corners[0];
    s.corner[1] = corners[1];
    s.corner[2] = corners[2];
    s.a = dilation;
  } else {
    s.type = SHAPE_FILL;
  }
  dc->path.move_to(p[0], p[1]);
  dc->path.line_to(p[2], p[3]);
  dc->path.line_to(p[4], p[5]);
  dc->path.close_polygon();
}

void draw_add_image_rect(DrawContext* dc, PixelImage img, int x, int y, int w, int h, bool border, Rgba key) {
  agg::trans_affine work = agg::trans_affine_translation(x, y);
  ShapeRecord& s = draw_new_shape(dc);
  s.fill_mtx = work;
  s.type = SHAPE_IMAGE;
  s.image = img;
  s.corner[0] = key;
  s.a = w;
  s.b = h;
  s.c = x;
  s.d = y;
  if (!border) s.pen_on = s.pen2_on = false;
  dc->path.move_to(x, y);
  dc->path.line_to(x + w, y);
  dc->path.line_to(x + w, y + h);
  dc->path.line_to(x, y + h);
  dc->path.close_polygon();
}

void draw_add_image_quad(DrawContext* dc, PixelImage img, bool border, Rgba key) {
  if (dc->shapes.empty()) return;
  ShapeRecord& s = dc->shapes.back();
  s.type = SHAPE_IMAGE_QUAD;
  s.image = img;
  s.corner[0] = key;
  s.a = img.w;
  s.b = img.h;
  if (!border) s.pen_on = s.pen2_on = false;
  dc->path.close_polygon();
}

void draw_add_clip(DrawContext* dc, int x1, int y1, int x2, int y2) {
  dc->shapes.emplace_back();
  ShapeRecord& s = dc->shapes.back();
  s.path_start = dc->path.start_new_path();
  s.type = SHAPE_CLIP;
  s.a = x1;
  s.b = y1;
  s.c = x2;
  s.d = y2;
}

void draw_add_text(DrawContext* dc, double x, double y, int mode, const std::string& text, const double* guide,
                   int guide_count, bool closed, double path_length) {
  if (mode == 0 || mode == 2) {
    ShapeRecord& s = draw_new_shape(dc);
    s.type = mode == 0 ? SHAPE_TEXT_AA : SHAPE_TEXT_ALIASED;
    s.text = text;
    s.a = x;
    s.b = y;
    return;
  }
  if (mode != 1) return;
  FontManager* fm = text_engine_select(dc->font.name, dc->font.size, false, dc->font.italic, agg::glyph_ren_outline);
  if (!fm) return;
  bool along = guide && guide_count >= 3;
  agg::trans_single_path guide_tr;
  if (along) {
    agg::path_storage gp;
    gp.move_to(guide[0], guide[1]);
    for (int k = 1; k < guide_count; k++) gp.line_to(guide[2 * k], guide[2 * k + 1]);
    if (closed) gp.close_polygon();
    agg::conv_bspline<agg::path_storage> bs(gp);
    bs.interpolation_step(0.01);
    guide_tr.add_path(bs);
    guide_tr.preserve_x_scale(true);
    if (path_length != 0) guide_tr.base_length(path_length);
  }
  double x0 = along ? 0 : x, px = x0, py = along ? 0 : y + dc->font.size;
  fm->reset_last_glyph();
  for (unsigned char ch : text) {
    if (ch == '\n') {
      px = x0;
      py += dc->font.size;
      fm->reset_last_glyph();
      continue;
    }
    const agg::glyph_cache* g = fm->glyph(ch);
    if (!g || g->glyph_index == 0) continue;
    fm->add_kerning(&px, &py);
    draw_new_shape(dc);
    fm->init_embedded_adaptors(g, px, py);
    typedef agg::conv_curve<FontManager::path_adaptor_type> GlyphCurves;
    GlyphCurves curves(fm->path_adaptor());
    if (along) {
      agg::conv_segmentator<GlyphCurves> seg(curves);
      agg::conv_transform<agg::conv_segmentator<GlyphCurves>, agg::trans_single_path> tt(seg, guide_tr);
      dc->path.concat_path(tt, 0);
    } else {
      dc->path.concat_path(curves, 0);
    }
    px += g->advance_x;
    py += g->advance_y;
  }
}

bool draw_last_vertex(DrawContext* dc, double* x, double* y) {
  if (!dc->path.total_vertices()) return false;
  unsigned cmd = dc->path.last_vertex(x, y);
  return agg::is_vertex(cmd);
}

}  // namespace gfx
