// The CompressedBinary format of `compress` and `decompress`, which the boot
// loader also inflates: a zlib stream exactly as zlib's one-shot compressor
// writes it at the default level, then the uncompressed length as 4 bytes
// least significant first.
//
// The byte-level routines here need no interpreter state, so the boot loader
// can use them before errors can be raised, and tests can reach them
// directly.  They answer a zlib code: Z_OK, Z_MEM_ERROR or Z_BUF_ERROR (no
// memory, or more data than the trailer announced), Z_DATA_ERROR (corrupt,
// truncated or shorter than a trailer).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

int press_compress_bytes(const uint8_t* src, size_t n, std::vector<uint8_t>& out);
// The trailer is never trusted for sizing: output grows with what the stream
// really inflates to, and only its upper bound comes from the trailer.
int press_inflate_bytes(const uint8_t* data, size_t len, std::vector<uint8_t>& out);

