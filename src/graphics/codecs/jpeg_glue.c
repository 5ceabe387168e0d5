/* libjpeg glue in C: the error exit longjmps back into the frame that
 * called setjmp, which only C frames and libjpeg's own lie between, and the
 * caller sees a status.  A memory source hands the library the whole input
 * and, once it is used up, a fake end-of-image marker, so a truncated file
 * still completes. */
#include "graphics/codecs/jpeg_glue.h"

#include <jerror.h>
#include <setjmp.h>
#include <string.h>

typedef struct Glue {
  struct jpeg_error_mgr err; /* first: the library passes it back to us */
  jmp_buf jump;
  const JpegApi* api;
} Glue;

typedef struct Source {
  struct jpeg_source_mgr pub;
  const uint8_t* data;
  size_t len;
  int start;
} Source;

static const JOCTET fake_eoi[2] = {0xFF, 0xD9};

static void error_exit(j_common_ptr cinfo) { longjmp(((Glue*)cinfo->err)->jump, 1); }
static void emit_message(j_common_ptr cinfo, int level) { (void)cinfo; (void)level; }
static void output_message(j_common_ptr cinfo) { (void)cinfo; }
static void format_message(j_common_ptr cinfo, char* buffer) { (void)cinfo; buffer[0] = 0; }
static void reset_error(j_common_ptr cinfo) {
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
}

static void init_source(j_decompress_ptr cinfo) { ((Source*)cinfo->src)->start = 1; }

static boolean fill_input(j_decompress_ptr cinfo) {
  Source* s = (Source*)cinfo->src;
  if (s->start && s->len > 0) {
    s->pub.next_input_byte = s->data;
    s->pub.bytes_in_buffer = s->len;
    s->start = 0;
    return TRUE;
  }
  if (s->start) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  WARNMS(cinfo, JWRN_JPEG_EOF);
  s->pub.next_input_byte = fake_eoi;
  s->pub.bytes_in_buffer = 2;
  return TRUE;
}

static void skip_input(j_decompress_ptr cinfo, long n) {
  Source* s = (Source*)cinfo->src;
  if (n <= 0) return;
  while ((size_t)n > s->pub.bytes_in_buffer) {
    n -= (long)s->pub.bytes_in_buffer;
    fill_input(cinfo);
  }
  s->pub.next_input_byte += n;
  s->pub.bytes_in_buffer -= (size_t)n;
}

static void term_source(j_decompress_ptr cinfo) { (void)cinfo; }

static void setup(Glue* g, struct jpeg_decompress_struct* cinfo, const JpegApi* api, const uint8_t* data,
                  size_t len) {
  Source* s;
  cinfo->err = api->std_error(&g->err);
  g->err.error_exit = error_exit;
  g->err.emit_message = emit_message;
  g->err.output_message = output_message;
  g->err.format_message = format_message;
  g->err.reset_error_mgr = reset_error;
  g->err.trace_level = 0;
  g->err.num_warnings = 0;
  g->err.msg_code = 0;
  g->api = api;
  api->create_decompress(cinfo, JPEG_LIB_VERSION, sizeof *cinfo);
  s = (Source*)cinfo->mem->alloc_small((j_common_ptr)cinfo, JPOOL_PERMANENT, sizeof(Source));
  s->pub.init_source = init_source;
  s->pub.fill_input_buffer = fill_input;
  s->pub.skip_input_data = skip_input;
  s->pub.resync_to_restart = api->resync_to_restart;
  s->pub.term_source = term_source;
  s->pub.next_input_byte = NULL;
  s->pub.bytes_in_buffer = 0;
  s->data = data;
  s->len = len;
  s->start = 1;
  cinfo->src = &s->pub;
}

int jpeg_glue_read_size(const JpegApi* api, const uint8_t* data, size_t len, uint32_t* width, uint32_t* height,
                        size_t* scan_bytes) {
  struct jpeg_decompress_struct cinfo;
  Glue g;
  memset(&cinfo, 0, sizeof cinfo);
  if (setjmp(g.jump)) {
    api->destroy_decompress(&cinfo);
    return 0;
  }
  setup(&g, &cinfo, api, data, len);
  api->read_header(&cinfo, TRUE);
  *width = cinfo.image_width;
  *height = cinfo.image_height;
  /* The header reader stops just past the first scan header, or at the
   * fake end marker when the file has none. */
  *scan_bytes = cinfo.src->next_input_byte == fake_eoi ? 0 : cinfo.src->bytes_in_buffer;
  api->destroy_decompress(&cinfo);
  return 1;
}

int jpeg_glue_decode(const JpegApi* api, const uint8_t* data, size_t len, uint32_t* px, uint32_t width,
                     uint32_t height) {
  struct jpeg_decompress_struct cinfo;
  Glue g;
  /* volatile: read after a longjmp */
  volatile int ok = 0;
  memset(&cinfo, 0, sizeof cinfo);
  if (setjmp(g.jump)) {
    api->destroy_decompress(&cinfo);
    return 0;
  }
  setup(&g, &cinfo, api, data, len);
  api->read_header(&cinfo, TRUE);
  api->start_decompress(&cinfo);
  if (cinfo.output_width == width && cinfo.output_height == height &&
      (cinfo.output_components == 1 || cinfo.output_components == 3)) {
    int comps = cinfo.output_components;
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW rows[4];
      JDIMENSION k, n = cinfo.output_height - cinfo.output_scanline;
      if (n > 4) n = 4;
      for (k = 0; k < n; k++) rows[k] = (JSAMPROW)(px + (size_t)(cinfo.output_scanline + k) * width);
      if (api->read_scanlines(&cinfo, rows, n) == 0) break;
    }
    /* Rows in place, from the last pixel to the first so nothing unread is
     * overwritten. */
    for (uint32_t y = 0; y < height; y++) {
      uint32_t* row = px + (size_t)y * width;
      const uint8_t* b = (const uint8_t*)row;
      uint32_t x = width;
      while (x-- > 0) {
        if (comps == 1) row[x] = (uint32_t)b[x] * 0x010101u;
        else row[x] = (uint32_t)b[3 * x] << 16 | (uint32_t)b[3 * x + 1] << 8 | b[3 * x + 2];
      }
    }
    ok = 1;
    api->finish_decompress(&cinfo);
  }
  api->destroy_decompress(&cinfo);
  return ok;
}
