// The process-wide font engine behind DRAW text: FreeType through AGG's
// font engine and glyph cache, fonts found by name through fontconfig.
//
// It is started on the first text drawn, not at process start, so an
// edition that never draws text never opens a font, and none of it needs a
// display.
#pragma once
#include <string>

#include "agg_font_cache_manager.h"
#include "agg_font_freetype.h"

namespace gfx {

typedef agg::font_engine_freetype_int32 FontEngine;
typedef agg::font_cache_manager<FontEngine> FontManager;

// The largest text size in pixels; a larger one is drawn and measured at
// this size.  A glyph's cost grows with the square of its size: past it,
// one glyph takes a noticeable time and tens of megabytes.
constexpr int TEXT_MAX_PX = 8192;
// Up to this size the printable ASCII glyphs are made when a font is
// selected; past it each glyph is made when it is first asked for.
constexpr int TEXT_PRECACHE_MAX_PX = 256;

// Selects the font (family name as fontconfig knows it, size in pixels,
// bold, italic) rendered as `ren`; null when no font can be opened.  The
// size is taken between 1 and TEXT_MAX_PX.
FontManager* text_engine_select(const std::string& name, double size, bool bold, bool italic,
                                agg::glyph_rendering ren);

}  // namespace gfx
