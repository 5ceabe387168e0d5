// Colour conversions and colour keys shared by the view, the compositor's
// bevels and the effect pipeline.
//
// Colours are 0xRRGGBB; HSV is a hue in degrees [0, 360] and saturation
// and value in [0, 1].
#pragma once
#include <cstdint>

#include "kernel/core.h"

namespace gfx {

// False when the colour has no saturation (hue and saturation are then 0).
bool colour_rgb_to_hsv(uint32_t rgb, double* hue, double* sat, double* val);
uint32_t colour_hsv_to_rgb(double hue, double sat, double val);
// Light and dark shades of a colour (0xRRGGBB, -1 for none) for a bevelled
// edge; the chisel effect uses the same pair so the two look alike.
void colour_bevel(int64_t colour, uint32_t* light, uint32_t* dark);
// Marks pixels transparent: mode 0, pixels equal to key as a whole word;
// mode 1, pixels whose luma is not above key.  Other modes do nothing.
void image_key_to_alpha(Cell* image, uint32_t key, int mode);

}  // namespace gfx
