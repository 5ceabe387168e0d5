// The DRAW renderer: a drawing state and a list of shapes painted in one pass.
//
// The dialect changes the state or appends a ShapeRecord that copies it;
// nothing touches the target until draw_context_render walks the list.  All
// shapes share one AGG path storage and keep the index of their first
// vertex; records live in a deque so appending never moves earlier ones.
// Dash arrays and colour tables are shared by the shapes made while they
// were current and owned by the context, so each is freed once.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "graphics/draw/agg_colors.h"
#include "agg_path_storage.h"
#include "agg_trans_affine.h"
#include "graphics/draw/gradient.h"

namespace gfx {

// Colours here are red, green, blue, opacity (255 opaque).
struct Rgba { uint8_t r, g, b, a; };

enum ShapeType {
  SHAPE_STROKE = 0, SHAPE_FILL = 1, SHAPE_GOURAUD = 2, SHAPE_IMAGE = 3, SHAPE_IMAGE_QUAD = 4,
  SHAPE_GRADIENT = 5, SHAPE_TEXT_ALIASED = 6, SHAPE_TEXT_AA = 7, SHAPE_CLIP = 8
};
enum FillKind { FILL_NONE = 0, FILL_COLOR = 1, FILL_GRADIENT = 5 };

struct PixelImage {
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
};

struct DashArray { std::vector<double> lengths; };

struct ShapeRecord {
  unsigned path_start = 0;
  Rgba pen{}, fill{}, pen2{};
  Rgba corner[3]{};            // triangle corners; corner[0] is an image's key colour
  PixelImage image, pen_pattern, fill_pattern;
  agg::trans_affine fill_mtx, shape_mtx;
  double a = 0, b = 0, c = 0, d = 0;
  int image_filter = 1;
  bool pen_on = false, pen2_on = false, anti_alias = true;
  int type = SHAPE_STROKE, fill_rule = 0;
  const DashArray* dashes = nullptr;
  int arrow_end = 0, arrow_start = 0;
  GradientFunction* gradient = nullptr;
  int spread = 0;
  const agg::rgba8* table = nullptr;
  int line_join = 0, line_cap = 0, dash_join = 0, dash_cap = 0;
  double line_width = 1;
  std::string text, font_name;
  double font_size = 12;
  bool bold = false, italic = false, underline = false;
};

struct DrawState {
  int width = 0, height = 0;
  Rgba pen_default{255, 255, 255, 255};
  Rgba second_default{255, 255, 255, 255};
};

struct FontSettings {
  std::string name = "arial";
  double size = 12;
  bool bold = false, italic = false, underline = false;
};

struct DrawContext {
  uint32_t* target;
  DrawState st;
  // Called between shapes while rendering, so a long list can be stopped
  // (it may throw); none: not polled.
  void (*poll)() = nullptr;
  std::deque<ShapeRecord> shapes;
  agg::path_storage path;
  agg::trans_affine current, fill_mtx;
  std::vector<agg::trans_affine> stack;
  std::vector<std::unique_ptr<DashArray>> dash_store;
  std::vector<std::unique_ptr<agg::rgba8[]>> table_store;
  std::unique_ptr<GradientFunction> gradients[6];
  GradientFunction* gradient = nullptr;
  int spread = 0;
  const agg::rgba8* table = nullptr;
  double grad_start = 0, grad_end = 0;
  // current state
  Rgba pen{}, fill{}, pen2{};
  bool pen_on = true, pen2_on = false, anti_alias = true;
  int fill_kind = FILL_NONE;
  const DashArray* dashes = nullptr;
  int image_filter = 1, arrow_end = 0, arrow_start = 0, fill_rule = 0;
  int line_cap = 0, line_join = 0, dash_cap = 0, dash_join = 0;
  double line_width = 1;
  PixelImage pen_pattern, fill_pattern;
  FontSettings font;
  double gamma = 1;
};

DrawContext* draw_context_new(const DrawState& st, uint32_t* target);
void draw_context_delete(DrawContext* dc);
void draw_clear_shapes(DrawContext* dc);
int draw_context_render(DrawContext* dc);

void draw_set_gamma(DrawContext* dc, double g);
void draw_set_line_width(DrawContext* dc, double w);
void draw_set_pen(DrawContext* dc, Rgba c, PixelImage pattern);
void draw_set_pen_second_colour(DrawContext* dc, Rgba c);
void draw_set_fill_pen(DrawContext* dc, Rgba c, PixelImage pattern);
void draw_set_fill_gradient(DrawContext* dc, int kind, double ox, double oy, double start, double end,
                            double angle, double sx, double sy, const uint8_t* stops, int spread);
void draw_set_dash_array(DrawContext* dc, const double* lengths, int n);
void draw_set_arrows(DrawContext* dc, int end_style, int start_style);

void draw_transform(DrawContext* dc, double a, double cx, double cy, double sx, double sy, double tx, double ty);
void draw_rotate(DrawContext* dc, double a);
void draw_translate(DrawContext* dc, double x, double y);
void draw_scale(DrawContext* dc, double x, double y);
void draw_skew(DrawContext* dc, double ax, double ay);
void draw_multiply_matrix(DrawContext* dc, const double m[6]);
void draw_reset_matrix(DrawContext* dc);
void draw_invert_matrix(DrawContext* dc);
void draw_push_matrix(DrawContext* dc);
void draw_pop_matrix(DrawContext* dc);

ShapeRecord& draw_new_shape(DrawContext* dc);
void draw_add_line_segment(DrawContext* dc, double x1, double y1, double x2, double y2);
void draw_add_ellipse(DrawContext* dc, double cx, double cy, double rx, double ry);
void draw_add_arc(DrawContext* dc, double cx, double cy, double rx, double ry, double start, double sweep,
                  bool closed);
void draw_add_box(DrawContext* dc, double x1, double y1, double x2, double y2);
void draw_add_rounded_box(DrawContext* dc, double x1, double y1, double x2, double y2, double r);
void draw_move_to(DrawContext* dc, double x, double y);
void draw_line_to(DrawContext* dc, double x, double y);
void draw_add_quadratic_curve(DrawContext* dc, const double p[6]);
void draw_add_cubic_curve(DrawContext* dc, const double p[8]);
void draw_close_path(DrawContext* dc);
void draw_add_spline(DrawContext* dc, int segments, bool closed);
// corners null: an ordinary filled triangle.
void draw_add_triangle(DrawContext* dc, const double p[6], const Rgba* corners, double dilation);
void draw_add_image_rect(DrawContext* dc, PixelImage img, int x, int y, int w, int h, bool border, Rgba key);
void draw_add_image_quad(DrawContext* dc, PixelImage img, bool border, Rgba key);
void draw_add_clip(DrawContext* dc, int x1, int y1, int x2, int y2);
// Modes: 0 anti-aliased, 1 vectorial, 2 aliased.  guide: count pairs of doubles.
void draw_add_text(DrawContext* dc, double x, double y, int mode, const std::string& text,
                   const double* guide, int guide_count, bool closed, double path_length);

// The last vertex of the path (false with none).
bool draw_last_vertex(DrawContext* dc, double* x, double* y);

}  // namespace gfx
