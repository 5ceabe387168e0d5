// The font engine (text_engine.h says why it starts lazily).
#include "graphics/draw/text_engine.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace gfx {

namespace {

// The manager is built on the engine, so the engine member must stay declared first. The file map
// also remembers failed lookups as empty strings.
struct TextEngine {
  FontEngine engine{32};
  FontManager manager{engine, 32};
  std::map<std::string, std::string> files;   // family/style -> font file
};

// Built on the first call only; the y flip is set once here and is never changed afterwards.
TextEngine* engine_now() {
  static std::unique_ptr<TextEngine> te;   // destroyed at exit
  if (!te) {
    te.reset(new TextEngine);
    te->engine.flip_y(true);
  }
  return te.get();
}

// The file fontconfig picks for a family and style; empty when none.
std::string font_file(TextEngine* te, const std::string& name, bool bold, bool italic) {
  // The cache key joins the name and style: "Sans" bold italic gives "Sans/bi", and plain "Sans"
  // gives "Sans/".
  std::string key = name + (bold ? "/b" : "/") + (italic ? "i" : "");
  auto it = te->files.find(key);
  if (it != te->files.end()) return it->second;
  std::string file;
  // If fontconfig cannot start, the file stays empty and is cached, so the lookup is never retried
  // for that key.
  if (FcInit()) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)name.c_str());
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcChar8* path = nullptr;
    // The path is copied into a std::string before the match pattern that holds it is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) file = (const char*)path;
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
  }
  te->files[key] = file;
  return file;
}

}  // namespace

// Each call reconfigures the one shared engine, so every manager pointer handed out draws with the
// most recently selected font.
FontManager* text_engine_select(const std::string& name, double size, bool bold, bool italic,
                                agg::glyph_rendering ren) {
  TextEngine* te = engine_now();
  std::string file = font_file(te, name, bold, italic);
  if (file.empty()) return nullptr;
  if (!te->engine.load_font(file.c_str(), 0, ren)) return nullptr;
  // Sizes are truncated and clamped: 0.5 gives 1, 12.7 gives 12, and 10000 gives TEXT_MAX_PX.
  int px = size >= TEXT_MAX_PX ? TEXT_MAX_PX : size >= 1 ? (int)size : 1;
  te->engine.hinting(true);
  te->engine.height(px);
  te->engine.width(0);
  if (px <= TEXT_PRECACHE_MAX_PX) te->manager.precache(32, 127);
  return &te->manager;
}

}  // namespace gfx
