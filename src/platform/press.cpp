// The CompressedBinary one-shots with zlib (see press.h).
//
// Every length that comes from outside (the 4-byte trailer) is checked
// against what is really there; sizes are 64-bit.  The trailer only caps the
// output: a trailer claiming gigabytes for a few bytes of input costs
// nothing, because the output grows with what zlib produces.
#include "platform/press.h"

#include <zlib.h>

#include <algorithm>
#include <new>

int press_compress_bytes(const uint8_t* src, size_t n, std::vector<uint8_t>& out) {
  if (n > 0xFFFFFFFFu) return Z_MEM_ERROR;   // the trailer holds 32 bits
  uLongf room = compressBound((uLong)n);
  out.resize((size_t)room + 4);
  // compress2 at the default level gives the very bytes zlib's one-shot
  // compressor gives everyone else, which the format promises.
  int rc = compress2(out.data(), &room, src, (uLong)n, Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) {
    out.clear();
    return rc;
  }
  out.resize((size_t)room + 4);
  for (int i = 0; i < 4; i++) out[room + i] = (uint8_t)(n >> (8 * i));
  return Z_OK;
}

int press_inflate_bytes(const uint8_t* data, size_t len, std::vector<uint8_t>& out) {
  out.clear();
  if (len < 4) return Z_DATA_ERROR;
  const uint8_t* t = data + len - 4;
  uint64_t limit = (uint64_t)t[0] | (uint64_t)t[1] << 8 | (uint64_t)t[2] << 16 |
                   (uint64_t)t[3] << 24;
  size_t in_len = len - 4;   // the stream must end before its trailer

  z_stream z{};
  int rc = inflateInit(&z);
  if (rc != Z_OK) return rc == Z_MEM_ERROR ? Z_MEM_ERROR : Z_DATA_ERROR;
  // Start small and double; one byte beyond the limit tells "more data than
  // announced" apart from "exactly as announced".
  uint64_t cap = std::min<uint64_t>(limit + 1, std::max<uint64_t>(4096, (uint64_t)in_len * 4));
  size_t done = 0;
  z.next_in = const_cast<Bytef*>(data);
  rc = Z_OK;
  try {
    out.resize((size_t)cap);
    while (true) {
      // zlib counts in uInt; feed at most 1 GiB per call.
      uInt in_chunk = (uInt)std::min<size_t>(in_len - (size_t)(z.next_in - data), 1u << 30);
      z.avail_in = in_chunk;
      uInt out_chunk = (uInt)std::min<uint64_t>(cap - done, 1u << 30);
      z.next_out = out.data() + done;
      z.avail_out = out_chunk;
      int r = inflate(&z, Z_NO_FLUSH);
      done += out_chunk - z.avail_out;
      if (r == Z_STREAM_END) break;
      if (r == Z_NEED_DICT || r == Z_DATA_ERROR || r == Z_STREAM_ERROR) { rc = Z_DATA_ERROR; break; }
      if (r == Z_MEM_ERROR) { rc = Z_MEM_ERROR; break; }
      // Z_OK or Z_BUF_ERROR: more room, or more input that is not there.
      if (done > limit) { rc = Z_BUF_ERROR; break; }
      if (done == cap) {
        cap = std::min<uint64_t>(limit + 1, cap * 2);
        out.resize((size_t)cap);
        continue;
      }
      if ((size_t)(z.next_in - data) >= in_len) { rc = Z_DATA_ERROR; break; }   // truncated
    }
  } catch (const std::bad_alloc&) {
    rc = Z_MEM_ERROR;
  } catch (...) {
    // The interpreter's own no-memory error, raised for operator new.
    inflateEnd(&z);
    throw;
  }
  inflateEnd(&z);
  if (rc == Z_OK && done > limit) rc = Z_BUF_ERROR;
  if (rc != Z_OK) {
    out.clear();
    return rc;
  }
  out.resize(done);
  return Z_OK;
}

