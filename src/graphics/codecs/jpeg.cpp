// JPEG through libjpeg, loaded at first use: the console editions keep
// their start-up free of it.  The decoding itself is in jpeg_glue.c.
#include "graphics/codecs/codecs.h"
#include "graphics/codecs/jpeg_glue.h"
#include "platform/lazylib.h"

namespace {

const char JPEG_SONAME[] = "libjpeg.so.62";
// In the order of JpegApi's members.
const char* const routine_names[] = {
    "jpeg_std_error",        "jpeg_CreateDecompress", "jpeg_read_header",      "jpeg_start_decompress",
    "jpeg_read_scanlines",   "jpeg_finish_decompress", "jpeg_destroy_decompress", "jpeg_resync_to_restart",
};

JpegApi api;
int state = 0;   // 0 not tried yet, 1 loaded, -1 missing

bool load_api() { return load_lazy_table(JPEG_SONAME, routine_names, api, state); }

}  // namespace

bool jpeg_decode(const uint8_t* data, size_t len, RawImage* out, bool* missing) {
  *missing = false;
  if (!load_api()) {
    *missing = true;
    return false;
  }
  uint32_t w, h;
  size_t scan_bytes;
  if (!jpeg_glue_read_size(&api, data, len, &w, &h, &scan_bytes)) return false;
  // Every 8x8 block of a scan takes at least one bit: a byte of scan data
  // covers at most 512 pixels of one component, 4096 with room for
  // subsampling.
  if (!codec_can_fill(w, h, (uint64_t)scan_bytes * 4096)) return false;
  if (!raw_image_alloc(out, w, h)) return false;
  return jpeg_glue_decode(&api, data, len, out->px.data(), w, h) != 0;
}
