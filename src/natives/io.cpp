// save and the media detection of load.
#include "boot_args.h"
#include "io.h"

#include <cstring>
#include <string>

#include "kernel/core.h"

// ---- hooks of the codecs and the external-library component ----------------

Cell* decode_media(MediaKind kind, const Cell* binary) {
  if (kind == MEDIA_WAV) {
    if (!hooks.decode_wav) raise_error(ERR_FEATURE_NA);
    return hooks.decode_wav(binary);
  }
  if (!hooks.decode_media) raise_error(ERR_FEATURE_NA);
  return hooks.decode_media(kind, binary);
}
Cell* encode_image(MediaKind kind, const Cell* image) {
  if (!hooks.encode_image) raise_error(ERR_FEATURE_NA);
  return hooks.encode_image(kind, image);
}
Cell* load_library_value(const Cell* file) {
  if (!hooks.load_library_value) raise_error(ERR_FEATURE_NA);
  return hooks.load_library_value(file);
}

MediaKind detect_media(const uint8_t* p, size_t n, bool with_sound) {
  // A signature and data as long as the format's header make the data that
  // kind of media, whatever the header holds: a damaged one is the decoder's
  // bad-image, not text to load.  "BM" also starts words: a bitmap's file
  // header is told from text by the NUL bytes of its reserved fields and
  // offset, which no text holds.
  if (n >= 26 && p[0] == 'B' && p[1] == 'M' && memchr(p + 2, 0, 12)) return MEDIA_BMP;
  if (n >= 13 && (memcmp(p, "GIF87a", 6) == 0 || memcmp(p, "GIF89a", 6) == 0)) return MEDIA_GIF;
  if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return MEDIA_JPEG;
  static const uint8_t png_sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n >= 33 && memcmp(p, png_sig, 8) == 0) return MEDIA_PNG;
  if (with_sound && n >= 12 && memcmp(p, "RIFF", 4) == 0 && memcmp(p + 8, "WAVE", 4) == 0) return MEDIA_WAV;
  return MEDIA_NONE;
}

// ---- save -----------------------------------------------------------------------

Cell* N_save(Cell* args, Pos*) {
  reset_mold_state();
  Cell where = args[ARG_save::where];
  Cell value = args[ARG_save::value];
  bool header = ref_on(args, ARG_save::header), bmp = ref_on(args, ARG_save::bmp), png = ref_on(args, ARG_save::png), all = ref_on(args, ARG_save::all);
  SaveMark mark;
  save_value(&where);
  save_value(&value);

  std::string text;
  bool binary = false;
  if (bmp || png) {
    // Without the codecs the refinements are not there at all.
    if (!hooks.encode_image) raise_error(ERR_FEATURE_NA);
    if (value.type != T_IMAGE) raise_error_arg(ERR_INVALID_ARG, &value);
    Cell bin = *encode_image(bmp ? MEDIA_BMP : MEDIA_PNG, &value);
    save_value(&bin);
    text.assign((const char*)VAL_BIN(&bin), count_remaining_units(&bin));
    binary = true;
  } else {
    if (header) {
      text = "Tovra ";
      mold_to_text(text, &args[ARG_save::header_data], MOLD_STRICT);
      // An object header is written as the block it was made from.
      if (args[ARG_save::header_data].type == T_OBJECT && text.compare(6, 13, "make object! ") == 0) text.erase(6, 13);
      text += '\n';
    }
    uint32_t flags = MOLD_STRICT | (all ? (uint32_t)MOLD_ALL : 0u);
    if (value.type == T_BLOCK && count_remaining_units(&value) > 1) flags |= MOLD_ONLY;
    mold_to_text(text, &value, flags);
    // Values that look like a script header at the start of a line (the word
    // Tovra and a block) would be taken for one by load, and what precedes
    // them skipped: an empty header first keeps them values.
    if (!header && find_header_offset((const uint8_t*)text.data(), text.size()) >= 0)
      text.insert(0, "Tovra []\n");
  }

  if (where.type == T_BINARY) {
    append_bytes(VAL_SERIES(&where), text.data(), text.size());
    return UNSET_CELL;
  }
  return write_for_save(&where, (const uint8_t*)text.data(), text.size(), binary);
}
