// The face effect pipeline: what the compositor calls to draw a face body.
//
// A face's `effect` is a word or a block of effect words with arguments;
// apply_face_effects runs them in order on a working image and puts the
// result (or the plain face colour) into the window's backing image within
// the visible region.  The compositor describes the window by an
// EffectView: its backing image, its two scale factors (window units per
// pixel) and the visible region as rectangles in window units.  Keeping
// the window record out of this interface lets the pipeline be driven from
// tests and from `to image!` alike.
#pragma once
#include <cstdint>

#include "kernel/core.h"

struct Subsystem;

struct EffectRect { int32_t x, y, w, h; };

struct EffectView {
  Cell* backing = nullptr;          // the window's backing image
  double sx = 1, sy = 1;            // window units per backing-image pixel
  const EffectRect* region = nullptr;   // the visible rectangles, not overlapping
  uint32_t region_count = 0;
};

// Draws the face body into view->backing within the region.  colour,
// image, effect and saved_area are the face's cells; saved_area may be
// written (the face's field).  edge is 0xRRGGBB or -1.  Errors of argument
// words and of `draw` propagate.
void apply_face_effects(const EffectView* view, const Cell* colour, const Cell* image, const Cell* effect,
                        Cell* saved_area, int32_t x, int32_t y, int32_t w, int32_t h, int64_t edge);

// False when one of the values is an effect that shows what lies under the
// face (`round`, `merge`); the compositor's opacity test.
bool effects_keep_backdrop_hidden(const Cell* values, uint32_t count);

// Puts the pipeline into the compositor's hooks (view/view_effects.cpp); the
// view's registration calls it, before the heap exists.
void view_effects_register();

// Builds the map from words to effects; the view's init calls it at boot,
// so the booted-heap image carries it (the pipeline also builds it on first
// use).
void effect_init_keywords();
// The pipeline's root cells, its work image and its result: the draw
// record lists them, as every edition that links the pipeline carries draw.
extern RootSlot effects_work_slot;
extern RootSlot effects_result_slot;

// The nine numbers of a 3x3 kernel, in row order: integers and decimals are
// taken as decimals, anything else as 0; entries past the block's end are 0.
void effect_load_kernel(const Cell* values, uint32_t count, double kernel[9]);
