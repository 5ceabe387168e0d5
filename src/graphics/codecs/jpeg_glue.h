// The C side of the JPEG glue (jpeg_glue.c): libjpeg reports errors by a
// callback that must not return, so the glue leaves it with longjmp back to
// a C frame; C++ code calls in and gets a plain status out.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <jpeglib.h>

#ifdef __cplusplus
extern "C" {
#endif

// The libjpeg routines the glue calls, resolved when it is first used.
typedef struct JpegApi {
  struct jpeg_error_mgr* (*std_error)(struct jpeg_error_mgr*);
  void (*create_decompress)(j_decompress_ptr, int, size_t);
  int (*read_header)(j_decompress_ptr, boolean);
  boolean (*start_decompress)(j_decompress_ptr);
  JDIMENSION (*read_scanlines)(j_decompress_ptr, JSAMPARRAY, JDIMENSION);
  boolean (*finish_decompress)(j_decompress_ptr);
  void (*destroy_decompress)(j_decompress_ptr);
  boolean (*resync_to_restart)(j_decompress_ptr, int);
} JpegApi;

// Width and height from the header, and how many bytes of the file follow
// the first scan header (0 when there is no scan); 0 on any library error.
int jpeg_glue_read_size(const JpegApi* api, const uint8_t* data, size_t len, uint32_t* width, uint32_t* height,
                        size_t* scan_bytes);
// Decodes into px (width x height words, as read_size gave); 0 on any
// library error or an output that is neither grey nor RGB.
int jpeg_glue_decode(const JpegApi* api, const uint8_t* data, size_t len, uint32_t* px, uint32_t width,
                     uint32_t height);

#ifdef __cplusplus
}
#endif
