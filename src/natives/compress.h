// Compression with zlib: `compress` and `decompress` over the
// CompressedBinary format (platform/press.h), and the streams behind the
// `compress` port scheme.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/core.h"
#include "platform/press.h"

// Interpreter-facing: raise 316 no-memory or 321 bad-press (with the zlib
// code) on failure.  The result is a new byte series (not yet saved).
SerH compress_series(SerH ser, uint32_t index, bool compressing);

// ---- streams of the compress port ---------------------------------------
// The zlib stream record lives here, in native memory, never in a series a
// script could read or change (it holds raw pointers).  A port refers to its
// record by a small integer handle kept in its locals; handles are checked on
// every use, so a script that changes the number gets an error, not a stray
// pointer.  The record is freed by close, which the collector also runs on
// an open port nothing refers to any more.
enum PressAlgorithm { PRESS_TOVRA = 0, PRESS_DEFLATE = 1 };

struct PressStream;
// Answers 0 when zlib cannot set up a stream (out of memory).
uint32_t press_stream_open(bool compressing, int algorithm);
PressStream* press_stream_get(uint32_t handle);   // null when not open
// Each answers a zlib code as the byte-level routines do.
int press_stream_write(PressStream* s, const uint8_t* bytes, size_t n);
int press_stream_finish(PressStream* s);
// Output waiting to be read, and taking it.
size_t press_stream_waiting(const PressStream* s);
size_t press_stream_read(PressStream* s, uint8_t* dest, size_t room);
void press_stream_close(uint32_t handle);
size_t press_streams_open_count();

// Port scheme: keeps the locals template and answers the scheme's actions.
void init_compress_scheme(const Cell* locals_template);
// The compress subsystem: the compress scheme, its locals template kept
// from system/standard/compress.
struct Subsystem;
struct SchemeOps;
extern const SchemeOps compress_scheme_ops;
extern const Subsystem compress_subsystem;

// Natives.
struct Pos;
Cell* N_compress(Cell* args, Pos* pos);
Cell* N_decompress(Cell* args, Pos* pos);
