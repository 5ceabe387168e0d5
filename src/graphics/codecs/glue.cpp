// The codecs seen from load and save: binary values in, image values out
// (and back).  The decoders answer false on any file they cannot read;
// this is the one place that turns that into bad-image.
#include "graphics/codecs/glue.h"

#include <cstring>
#include <vector>

#include "graphics/codecs/codecs.h"
#include "kernel/core.h"
#include "natives/io.h"
#include "ports/subsystem.h"

namespace {

// A new image value in *out holding the decoded pixels.
void to_image(const RawImage& raw, Cell* out) {
  new_image(nullptr, raw.width, raw.height, out);
  memcpy(image_pixels(out), raw.px.data(), raw.px.size() * 4);
  image_info(out)->flags = raw.has_alpha ? IMAGE_HAS_ALPHA : IMAGE_NO_ALPHA;
}

}  // namespace

Cell* codecs_decode_media(int kind, const Cell* binary) {
  const uint8_t* d = VAL_BIN(binary);
  size_t n = count_remaining_units(binary);
  RawImage raw;
  bool ok = false;
  switch (kind) {
    case MEDIA_PNG: ok = png_decode(d, n, &raw); break;
    case MEDIA_BMP: ok = bmp_decode(d, n, &raw); break;
    case MEDIA_JPEG: {
      bool missing = false;
      ok = jpeg_decode(d, n, &raw, &missing);
      if (missing) raise_error(ERR_FEATURE_NA);
      break;
    }
    case MEDIA_GIF: {
      std::vector<RawImage> frames;
      if (!gif_decode(d, n, &frames)) raise_error(ERR_BAD_IMAGE);
      if (frames.size() == 1) {
        to_image(frames[0], RESULT_CELL);
        return RESULT_CELL;
      }
      SaveMark mark;
      std::vector<Cell> cells(frames.size());
      for (size_t i = 0; i < frames.size(); i++) {
        to_image(frames[i], &cells[i]);
        std::vector<uint32_t>().swap(frames[i].px);   // keep peak memory near one copy
      }
      SerH blk = make_block(cells.data(), (uint32_t)cells.size());
      set_series(RESULT_CELL, T_BLOCK, blk);
      return RESULT_CELL;
    }
    default: raise_error(ERR_FEATURE_NA);
  }
  if (!ok) raise_error(ERR_BAD_IMAGE);
  to_image(raw, RESULT_CELL);
  return RESULT_CELL;
}

Cell* codecs_encode_image(int kind, const Cell* image) {
  const ImageInfo* info = image_info(image);
  const uint32_t* px = image_pixels(image);
  if ((uint64_t)info->width * info->height > image_pixel_count(image)) raise_error(ERR_INVALID_ARG);
  std::vector<uint8_t> out;
  if (kind == MEDIA_BMP) {
    bmp_encode(px, info->width, info->height, &out);
  } else {
    // Scanned each time: the cached flag may be stale after pixel edits.
    bool alpha = false;
    uint64_t n = (uint64_t)info->width * info->height;
    for (uint64_t i = 0; i < n && !alpha; i++) alpha = (px[i] >> 24) != 0;
    if (!png_encode(px, info->width, info->height, alpha, &out)) raise_error(ERR_NO_MEMORY);
  }
  if (out.size() > 0x7FFFFFFF) raise_error(ERR_NO_MEMORY);
  set_series(RESULT_CELL, T_BINARY, make_string(out.data(), (uint32_t)out.size()));
  return RESULT_CELL;
}

// ---- the subsystem ---------------------------------------------------------------

namespace {
const Hooks codec_hooks = {
    .decode_media = codecs_decode_media,
    .encode_image = codecs_encode_image,
};
}  // namespace

const Subsystem codecs_subsystem = {.name = "codecs", .hooks = &codec_hooks};
