// AGG's colour types, for every file of ours that uses them.
//
// AGG defines its sRGB lookup tables in its headers, so each program that
// includes them builds the tables before main (512 calls of pow, libm's
// pages touched) on every start.  Draw converts only linear colours and
// never reads the tables: they are declared here without a definition,
// ahead of AGG's colour header, so no file instantiates one, and a use
// added later fails to link instead of reading a table never built.
#pragma once
#include "agg_gamma_lut.h"

namespace agg {
template <> sRGB_lut<float> sRGB_conv_base<float>::lut;
template <> sRGB_lut<int16u> sRGB_conv_base<int16u>::lut;
template <> sRGB_lut<int8u> sRGB_conv_base<int8u>::lut;
}  // namespace agg

#include "agg_color_rgba.h"
