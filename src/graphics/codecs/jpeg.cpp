// JPEG through libjpeg, loaded at first use: the console editions keep
// their start-up free of it.  The decoding itself is in jpeg_glue.c.
#include <iterator>

#include "graphics/codecs/codecs.h"
#include "graphics/codecs/jpeg_glue.h"
#include "platform/lazylib.h"

namespace {

const char JPEG_SONAME[] = "libjpeg.so.62";
const char* const routine_names[] = {
    "jpeg_std_error",        "jpeg_CreateDecompress", "jpeg_read_header",      "jpeg_start_decompress",
    "jpeg_read_scanlines",   "jpeg_finish_decompress", "jpeg_destroy_decompress", "jpeg_resync_to_restart",
};

JpegApi api;
int state = 0;   // 0 not tried yet, 1 loaded, -1 missing

bool load_api() {
  if (state == 0) {
    void* slots[std::size(routine_names)];
    state = open_lazy_library(JPEG_SONAME, routine_names, slots, std::size(routine_names)) ? 1 : -1;
    if (state > 0) {
      api.std_error = reinterpret_cast<decltype(api.std_error)>(slots[0]);
      api.create_decompress = reinterpret_cast<decltype(api.create_decompress)>(slots[1]);
      api.read_header = reinterpret_cast<decltype(api.read_header)>(slots[2]);
      api.start_decompress = reinterpret_cast<decltype(api.start_decompress)>(slots[3]);
      api.read_scanlines = reinterpret_cast<decltype(api.read_scanlines)>(slots[4]);
      api.finish_decompress = reinterpret_cast<decltype(api.finish_decompress)>(slots[5]);
      api.destroy_decompress = reinterpret_cast<decltype(api.destroy_decompress)>(slots[6]);
      api.resync_to_restart = reinterpret_cast<decltype(api.resync_to_restart)>(slots[7]);
    }
  }
  return state > 0;
}

}  // namespace

bool jpeg_decode(const uint8_t* data, size_t len, RawImage* out, bool* missing) {
  *missing = false;
  if (!load_api()) {
    *missing = true;
    return false;
  }
  uint32_t w, h;
  if (!jpeg_glue_read_size(&api, data, len, &w, &h)) return false;
  if (!raw_image_alloc(out, w, h)) return false;
  return jpeg_glue_decode(&api, data, len, out->px.data(), w, h) != 0;
}
