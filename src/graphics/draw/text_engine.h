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

// Selects the font (family name as fontconfig knows it, size in pixels,
// bold, italic) rendered as `ren`; null when no font can be opened.
FontManager* text_engine_select(const std::string& name, double size, bool bold, bool italic,
                                agg::glyph_rendering ren);

}  // namespace gfx
