// The codecs' entries for load and save (kind: MediaKind of natives/io.h).
#pragma once
#include "kernel/core.h"

Cell* codecs_decode_media(int kind, const Cell* binary);
Cell* codecs_encode_image(int kind, const Cell* image);

// The codecs subsystem: load and save reach the codecs through its hooks.
struct Subsystem;
extern const Subsystem codecs_subsystem;
