// FreeType and fontconfig, opened at the first text drawn rather than at
// every start.
//
// AGG's font engine (a static archive) calls FreeType by name, so the
// routines it and the text engine call are defined here, each passing the
// call on through a table filled at first use (platform/lazylib.h): the
// program then names neither library, and the dynamic loader no longer maps
// and relocates the two of them and theirs (PNG, Brotli, Expat) at every
// start, which was a fifth of a console edition's start-up.  The
// definitions are weak: where the libraries are linked in whole (the stubs'
// static archives, the display editions' Xft), theirs are the ones used.
//
// A missing library answers as the library would when it cannot work:
// FreeType's routines an error (the engine then has no font), fontconfig's
// no match.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/lazylib.h"

#define WEAK __attribute__((weak))

namespace {

#define FREETYPE_ROUTINES(X)                                                                \
  X(FT_Init_FreeType) X(FT_Done_FreeType) X(FT_New_Face) X(FT_New_Memory_Face)              \
  X(FT_Attach_File) X(FT_Done_Face) X(FT_Get_Char_Index) X(FT_Get_Kerning) X(FT_Load_Glyph) \
  X(FT_Render_Glyph) X(FT_Select_Charmap) X(FT_Set_Char_Size) X(FT_Set_Pixel_Sizes)
#define FONTCONFIG_ROUTINES(X)                                                                   \
  X(FcInit) X(FcPatternCreate) X(FcPatternDestroy) X(FcPatternAddString) X(FcPatternAddInteger) \
  X(FcPatternAddBool) X(FcPatternGetString) X(FcConfigSubstitute) X(FcDefaultSubstitute)       \
  X(FcFontMatch)

#define ROUTINE_SLOT(name) decltype(&::name) name;
#define ROUTINE_NAME(name) #name,

struct FreeType {
  FREETYPE_ROUTINES(ROUTINE_SLOT)
};
struct Fontconfig {
  FONTCONFIG_ROUTINES(ROUTINE_SLOT)
};
const char* const freetype_names[] = {FREETYPE_ROUTINES(ROUTINE_NAME)};
const char* const fontconfig_names[] = {FONTCONFIG_ROUTINES(ROUTINE_NAME)};

FreeType ft;
Fontconfig fc;
int ft_state = 0, fc_state = 0;

bool freetype() { return load_lazy_table("libfreetype.so.6", freetype_names, ft, ft_state); }
bool fontconfig() { return load_lazy_table("libfontconfig.so.1", fontconfig_names, fc, fc_state); }

// FreeType's answer when it cannot open what it is asked for.
constexpr FT_Error NO_FREETYPE = FT_Err_Cannot_Open_Resource;

}  // namespace

extern "C" {

WEAK FT_Error FT_Init_FreeType(FT_Library* library) {
  return freetype() ? ft.FT_Init_FreeType(library) : NO_FREETYPE;
}
WEAK FT_Error FT_Done_FreeType(FT_Library library) {
  return freetype() ? ft.FT_Done_FreeType(library) : NO_FREETYPE;
}
WEAK FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face) {
  return freetype() ? ft.FT_New_Face(library, path, index, face) : NO_FREETYPE;
}
WEAK FT_Error FT_New_Memory_Face(FT_Library library, const FT_Byte* bytes, FT_Long size, FT_Long index,
                                 FT_Face* face) {
  return freetype() ? ft.FT_New_Memory_Face(library, bytes, size, index, face) : NO_FREETYPE;
}
WEAK FT_Error FT_Attach_File(FT_Face face, const char* path) {
  return freetype() ? ft.FT_Attach_File(face, path) : NO_FREETYPE;
}
WEAK FT_Error FT_Done_Face(FT_Face face) { return freetype() ? ft.FT_Done_Face(face) : NO_FREETYPE; }
WEAK FT_UInt FT_Get_Char_Index(FT_Face face, FT_ULong code) {
  return freetype() ? ft.FT_Get_Char_Index(face, code) : 0;
}
WEAK FT_Error FT_Get_Kerning(FT_Face face, FT_UInt left, FT_UInt right, FT_UInt mode, FT_Vector* kerning) {
  return freetype() ? ft.FT_Get_Kerning(face, left, right, mode, kerning) : NO_FREETYPE;
}
WEAK FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph, FT_Int32 flags) {
  return freetype() ? ft.FT_Load_Glyph(face, glyph, flags) : NO_FREETYPE;
}
WEAK FT_Error FT_Render_Glyph(FT_GlyphSlot slot, FT_Render_Mode mode) {
  return freetype() ? ft.FT_Render_Glyph(slot, mode) : NO_FREETYPE;
}
WEAK FT_Error FT_Select_Charmap(FT_Face face, FT_Encoding encoding) {
  return freetype() ? ft.FT_Select_Charmap(face, encoding) : NO_FREETYPE;
}
WEAK FT_Error FT_Set_Char_Size(FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height, FT_UInt h_dpi, FT_UInt v_dpi) {
  return freetype() ? ft.FT_Set_Char_Size(face, width, height, h_dpi, v_dpi) : NO_FREETYPE;
}
WEAK FT_Error FT_Set_Pixel_Sizes(FT_Face face, FT_UInt width, FT_UInt height) {
  return freetype() ? ft.FT_Set_Pixel_Sizes(face, width, height) : NO_FREETYPE;
}

WEAK FcBool FcInit() { return fontconfig() && fc.FcInit(); }
WEAK FcPattern* FcPatternCreate() { return fontconfig() ? fc.FcPatternCreate() : nullptr; }
WEAK void FcPatternDestroy(FcPattern* p) {
  if (fontconfig()) fc.FcPatternDestroy(p);
}
WEAK FcBool FcPatternAddString(FcPattern* p, const char* object, const FcChar8* s) {
  return fontconfig() && fc.FcPatternAddString(p, object, s);
}
WEAK FcBool FcPatternAddInteger(FcPattern* p, const char* object, int i) {
  return fontconfig() && fc.FcPatternAddInteger(p, object, i);
}
WEAK FcBool FcPatternAddBool(FcPattern* p, const char* object, FcBool b) {
  return fontconfig() && fc.FcPatternAddBool(p, object, b);
}
WEAK FcResult FcPatternGetString(const FcPattern* p, const char* object, int n, FcChar8** s) {
  return fontconfig() ? fc.FcPatternGetString(p, object, n, s) : FcResultNoMatch;
}
WEAK FcBool FcConfigSubstitute(FcConfig* config, FcPattern* p, FcMatchKind kind) {
  return fontconfig() && fc.FcConfigSubstitute(config, p, kind);
}
WEAK void FcDefaultSubstitute(FcPattern* p) {
  if (fontconfig()) fc.FcDefaultSubstitute(p);
}
WEAK FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result) {
  if (fontconfig()) return fc.FcFontMatch(config, p, result);
  if (result) *result = FcResultNoMatch;
  return nullptr;
}

}  // extern "C"
