// The effect pipeline as the compositor's hook: a window record and a
// region become the plain EffectView the pipeline draws through.
//
// Kept apart from effects.cpp so that the pipeline itself needs nothing of
// the window code (tests and editions without windows link it alone); only
// editions with the view link this adapter, through the view's registration.
#include <vector>

#include "graphics/effects/effects.h"
#include "graphics/view/view.h"
#include "kernel/core.h"

namespace {

void draw_face_body(gfx::ViewWindow* w, const Cell* colour, const Cell* image, const Cell* effect,
                    const Cell* saved_area, gfx::Region* region, int32_t x, int32_t y, int32_t width,
                    int32_t height, int64_t edge_colour, const Cell*) {
  std::vector<EffectRect> rects;
  for (const gfx::RegionNode* band = region ? region->bands : nullptr; band; band = band->next)
    for (const gfx::RegionNode* span = band->first; span; span = span->next)
      rects.push_back(EffectRect{span->low, band->low, span->high - span->low + 1, band->high - band->low + 1});
  EffectView view;
  view.backing = gfx::view_backing(w);
  view.sx = w->sx;
  view.sy = w->sy;
  view.region = rects.data();
  view.region_count = (uint32_t)rects.size();
  // The saved area is the face's own field: a snapshot made here is kept
  // in the face for its next redraw.
  apply_face_effects(&view, colour, image, effect, const_cast<Cell*>(saved_area), x, y, width, height,
                     edge_colour);
}

bool shows_under(const Cell* effect) {
  if (effect->type == T_BLOCK) {
    uint32_t tail = SER_TAIL(VAL_SERIES(effect)), at = VAL_INDEX(effect);
    return at < tail && !effects_keep_backdrop_hidden(VAL_BLK(effect), tail - at);
  }
  return !effects_keep_backdrop_hidden(effect, 1);
}

}  // namespace

void view_effects_register() {
  gfx::apply_face_effects_hook = draw_face_body;
  gfx::effect_shows_under_hook = shows_under;
}
