// Load and save: the whole-file helpers and the media detection `load`
// uses.  The port layer defines the whole-file reads and writes
// (ports/port_natives.cpp); the media and library routines go through the
// hooks record (kernel/hooks.h), which the codecs and the Library component
// fill.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kernel/core.h"

// Reads a file or URL completely: a binary (string when text is asked for),
// or an error or none value.
Cell* read_for_load(const Cell* source, bool binary);
// Writes data as the whole new content of a file (a temporary file renamed
// over the target, so a failure leaves the old file as it was).  Raises
// cannot-open or write-error; answers the result of the write (unset).
Cell* write_for_save(const Cell* where, const uint8_t* data, size_t len, bool binary);

// Media a binary holds, judged by complete signatures and minimum lengths.
enum MediaKind { MEDIA_NONE = 0, MEDIA_BMP, MEDIA_GIF, MEDIA_JPEG, MEDIA_PNG, MEDIA_WAV };
MediaKind detect_media(const uint8_t* bytes, size_t len, bool with_sound);

// Decodes an image (MEDIA_BMP..MEDIA_PNG) or a WAV sound into its value
// (RESULT_CELL); without the codecs, feature-na.
Cell* decode_media(MediaKind kind, const Cell* binary);
// Encodes an image as BMP or PNG (a new binary in RESULT_CELL).
Cell* encode_image(MediaKind kind, const Cell* image);
// The library value of load/library.
Cell* load_library_value(const Cell* file);
