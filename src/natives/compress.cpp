// Compression with zlib: the `compress` and `decompress` natives over the
// CompressedBinary one-shots (platform/press.h), and the streams of the
// `compress` port scheme.
//
// Every length that comes from outside (the 4-byte trailer, counts in port
// frames) is checked against what is really there; sizes are 64-bit.  The
// trailer only caps the output: a trailer claiming gigabytes for a few bytes
// of input costs nothing, because the output grows with what zlib produces.
#include "boot_args.h"
#include "natives/compress.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "boot_consts.h"
#include "kernel/core.h"
#include "natives/port_locals.h"
#include "platform/press.h"
#include "ports/subsystem.h"

// ---- interpreter-facing --------------------------------------------------

[[noreturn]] static void raise_press_error(int zcode) {
  if (zcode == Z_MEM_ERROR || zcode == Z_BUF_ERROR) raise_error(ERR_NO_MEMORY);
  Cell code;
  set_integer(&code, zcode);
  raise_error_arg(ERR_BAD_PRESS, &code);
}

static SerH bytes_to_series(const std::vector<uint8_t>& bytes) {
  if (bytes.size() >= 0xFFFFFFFFu) raise_error(ERR_NO_MEMORY);
  return make_string(bytes.data(), (uint32_t)bytes.size());
}

SerH compress_series(SerH ser, uint32_t index, bool compressing) {
  uint32_t tail = SER_TAIL(ser);
  size_t n = index < tail ? tail - index : 0;
  std::vector<uint8_t> out;
  int rc;
  {
    GcBlock block;   // the source pointer is read while zlib runs
    const uint8_t* src = STR_HEAD(ser) + (index < tail ? index : tail);
    rc = compressing ? press_compress_bytes(src, n, out) : press_inflate_bytes(src, n, out);
  }
  if (rc != Z_OK) raise_press_error(rc);
  return bytes_to_series(out);
}

// compress data [any-string!]  ->  binary!
Cell* N_compress(Cell* args, Pos*) {
  Cell* data = &args[ARG_compress::data];
  SerH out = compress_series(VAL_SERIES(data), VAL_INDEX(data), true);
  set_series(data, T_BINARY, out, 0);
  return data;
}

// decompress data [binary!]  ->  string!
Cell* N_decompress(Cell* args, Pos*) {
  Cell* data = &args[ARG_decompress::data];
  SerH out = compress_series(VAL_SERIES(data), VAL_INDEX(data), false);
  set_series(data, T_STRING, out, 0);
  return data;
}

// ---- streams ---------------------------------------------------------------

struct PressStream {
  z_stream z{};
  bool compressing = false;
  bool finished = false;
  int algorithm = PRESS_TOVRA;
  uint64_t length = 0;          // bytes fed in (compressing)
  uint8_t held[4] = {0};        // last bytes written (inflating): maybe the trailer
  int held_n = 0;
  std::vector<uint8_t> out;     // output not yet read
  size_t read_pos = 0;
  bool started = false;         // zlib holds memory for this stream

  PressStream() = default;
  PressStream(const PressStream&) = delete;
  PressStream& operator=(const PressStream&) = delete;
  ~PressStream() {
    if (!started) return;
    if (compressing) deflateEnd(&z);
    else inflateEnd(&z);
  }
};

// Handle n names slot n - 1; 0 is never a stream.
static std::vector<std::unique_ptr<PressStream>> press_streams;

uint32_t press_stream_open(bool compressing, int algorithm) {
  auto s = std::make_unique<PressStream>();
  s->compressing = compressing;
  s->algorithm = algorithm == PRESS_DEFLATE ? PRESS_DEFLATE : PRESS_TOVRA;
  int rc = compressing ? deflateInit(&s->z, Z_DEFAULT_COMPRESSION) : inflateInit(&s->z);
  if (rc != Z_OK) return 0;
  s->started = true;
  size_t slot = 0;
  while (slot < press_streams.size() && press_streams[slot]) slot++;
  if (slot == press_streams.size()) press_streams.emplace_back();
  press_streams[slot] = std::move(s);
  return (uint32_t)slot + 1;
}

PressStream* press_stream_get(uint32_t handle) {
  if (handle == 0 || handle > press_streams.size()) return nullptr;
  return press_streams[handle - 1].get();
}

void press_stream_close(uint32_t handle) {
  if (!press_stream_get(handle)) return;
  press_streams[handle - 1].reset();   // the destructor ends the zlib stream
}

size_t press_streams_open_count() {
  size_t n = 0;
  for (auto& s : press_streams) n += s != nullptr;
  return n;
}

// Runs bytes through the stream in 4096-byte output windows.  finish asks
// deflate to end the stream (inflate ends by itself when it meets the end).
static int press_pump(PressStream* s, const uint8_t* bytes, size_t n, bool finish) {
  uint8_t window[4096];
  if (s->finished) return n == 0 ? Z_OK : Z_STREAM_ERROR;
  while (true) {
    uInt chunk = (uInt)std::min<size_t>(n, 1u << 30);
    s->z.next_in = const_cast<Bytef*>(bytes);
    s->z.avail_in = chunk;
    s->z.next_out = window;
    s->z.avail_out = sizeof window;
    int r = s->compressing ? deflate(&s->z, finish && chunk == n ? Z_FINISH : Z_NO_FLUSH)
                           : inflate(&s->z, Z_NO_FLUSH);
    size_t used = chunk - s->z.avail_in;
    bytes += used;
    n -= used;
    size_t produced = sizeof window - s->z.avail_out;
    try {
      s->out.insert(s->out.end(), window, window + produced);
    } catch (const std::bad_alloc&) {
      return Z_MEM_ERROR;
    }
    if (r == Z_STREAM_END) {
      s->finished = true;
      // Inflate: data after the end of the stream is not ours to accept.
      return n == 0 ? Z_OK : Z_DATA_ERROR;
    }
    if (r != Z_OK && r != Z_BUF_ERROR) return r == Z_MEM_ERROR ? Z_MEM_ERROR : Z_DATA_ERROR;
    bool window_full = s->z.avail_out == 0;
    if (window_full) continue;
    if (n > 0) {
      if (used == 0 && produced == 0) return Z_DATA_ERROR;   // stuck with input left
      continue;
    }
    if (s->compressing && finish) continue;   // deflate still flushing its end
    return Z_OK;
  }
}

int press_stream_write(PressStream* s, const uint8_t* bytes, size_t n) {
  if (s->compressing) {
    s->length += n;
    return press_pump(s, bytes, n, false);
  }
  // Inflating a CompressedBinary: the last 4 bytes written so far might be
  // the trailer, so they are held back until more data proves they are not.
  int k = s->algorithm == PRESS_TOVRA ? 4 : 0;
  if ((size_t)s->held_n + n <= (size_t)k) {
    if (n) memcpy(s->held + s->held_n, bytes, n);
    s->held_n += (int)n;
    return Z_OK;
  }
  size_t pass = s->held_n + n - k;   // bytes of (held, new) that go to inflate
  size_t from_held = std::min<size_t>(pass, (size_t)s->held_n);
  if (from_held > 0) {
    int rc = press_pump(s, s->held, from_held, false);
    if (rc != Z_OK) return rc;
    memmove(s->held, s->held + from_held, s->held_n - from_held);
    s->held_n -= (int)from_held;
  }
  size_t from_new = pass - from_held;
  if (from_new > 0) {
    int rc = press_pump(s, bytes, from_new, false);
    if (rc != Z_OK) return rc;
  }
  if (n > from_new) memcpy(s->held + s->held_n, bytes + from_new, n - from_new);
  s->held_n += (int)(n - from_new);
  return Z_OK;
}

int press_stream_finish(PressStream* s) {
  if (!s->compressing) return Z_OK;   // inflate has nothing to flush
  if (s->finished) return Z_OK;
  int rc = press_pump(s, nullptr, 0, true);
  if (rc != Z_OK) return rc;
  if (s->algorithm == PRESS_TOVRA)
    for (int i = 0; i < 4; i++) s->out.push_back((uint8_t)(s->length >> (8 * i)));
  return Z_OK;
}

size_t press_stream_waiting(const PressStream* s) { return s->out.size() - s->read_pos; }

size_t press_stream_read(PressStream* s, uint8_t* dest, size_t room) {
  size_t n = std::min(room, press_stream_waiting(s));
  if (n) memcpy(dest, s->out.data() + s->read_pos, n);
  s->read_pos += n;
  if (s->read_pos == s->out.size()) {
    s->read_pos = 0;
    s->out.clear();
    if (s->out.capacity() > 256) s->out.shrink_to_fit();
  }
  return n;
}

// ---- the compress port scheme ----------------------------------------------
// Port fields are found by name, not slot number, so a reordered template
// cannot make this code write into the wrong field.

static RootSlot compress_template_slot{"object: compress port locals"};
static RootSlot* const compress_roots[] = {&compress_template_slot, nullptr};

static Cell* compress_template_cell() { return root_cell(compress_template_slot); }

void init_compress_scheme(const Cell* locals_template) {
  *compress_template_cell() = *locals_template;
}

static int32_t int_field(CtxH ctx, const char* name) {
  Cell* v = named_field(ctx, name);
  return v->type == T_INTEGER ? VAL_INT(v) : 0;
}

static bool is_word_named(const Cell* v, const char* name) {
  return v->type == T_WORD && VAL_CANON(v) == canonical_word(name);
}

// The stream of an open port, or null.
static uint32_t port_stream_handle(CtxH locals) {
  Cell* st = named_field(locals, "state");
  return st->type == T_INTEGER ? (uint32_t)VAL_INT(st) : 0;
}

// The stream of an open port; raises not-open for a port not open.
static PressStream* open_port_stream(CtxH locals, Cell* port) {
  PressStream* s = press_stream_get(port_stream_handle(locals));
  if (!s) raise_error_args(ERR_NOT_OPEN, port, NONE_CELL);
  return s;
}

namespace {

Cell* compress_on_init(Cell* frame, Cell& port) {
  CtxH pctx = VAL_CTX(&port);
  begin_port_init(pctx, &frame[PSLOT_ARG], compress_template_cell());
  Cell* dir = named_field(pctx, "direction");
  bool compressing;
  if (is_word_named(dir, "compress")) compressing = true;
  else if (is_word_named(dir, "decompress")) compressing = false;
  else raise_error_arg(ERR_INVALID_SPEC, dir);
  Cell* alg = named_field(pctx, "algorithm");
  int algorithm = PRESS_TOVRA;
  if (alg->type == T_WORD) {
    if (is_word_named(alg, "deflate")) algorithm = PRESS_DEFLATE;
    else if (!is_word_named(alg, "tovra")) raise_error_arg(ERR_INVALID_SPEC, alg);
  }
  CtxH locals = make_port_locals(pctx, compress_template_cell());
  set_logic(named_field(locals, "do-compress"), compressing);
  set_none(named_field(locals, "state"));
  set_none(named_field(locals, "outbuf"));
  set_none(named_field(locals, "inbuf"));
  set_integer(named_field(locals, "algorithm"), algorithm);
  set_integer(named_field(locals, "length"), 0);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

CtxH locals_of(Cell& port) { return named_object(VAL_CTX(&port), "locals"); }

Cell* compress_on_open(Cell*, Cell& port) {
  CtxH locals = locals_of(port);
  press_stream_close(port_stream_handle(locals));   // a reopen starts afresh
  set_none(named_field(locals, "state"));
  bool compressing = is_true(named_field(locals, "do-compress"));
  uint32_t h = press_stream_open(compressing, int_field(locals, "algorithm"));
  if (!h) raise_error(ERR_NO_MEMORY);
  set_integer(named_field(locals, "state"), (int32_t)h);
  set_integer(named_field(locals, "length"), 0);
  open_direct_port_state(named_object(VAL_CTX(&port), "state"));
  return UNSET_CELL;
}

Cell* compress_on_write(Cell* frame, Cell& port) {
  CtxH locals = locals_of(port);
  PressStream* s = open_port_stream(locals, &port);
  Cell* data = &frame[PSLOT_ARG];
  uint32_t n = port_write_count(named_object(VAL_CTX(&port), "state"), data);
  int rc;
  {
    GcBlock block;
    rc = press_stream_write(s, VAL_BIN(data), n);
  }
  if (rc != Z_OK) raise_error(ERR_NO_MEMORY);
  if (s->compressing) set_integer(named_field(locals, "length"), (int32_t)(uint32_t)s->length);
  return result_int((int32_t)n);
}

Cell* compress_on_update(Cell*, Cell& port) {
  PressStream* s = open_port_stream(locals_of(port), &port);
  if (press_stream_finish(s) != Z_OK) raise_error(ERR_NO_MEMORY);
  return UNSET_CELL;
}

Cell* compress_on_read(Cell* frame, Cell& port) {
  PressStream* s = open_port_stream(locals_of(port), &port);
  Cell* buf = &frame[PSLOT_ARG];
  uint64_t room = read_buffer_room(buf);
  if (room == 0) return result_int((int32_t)std::min<size_t>(press_stream_waiting(s), INT32_MAX));
  SerH b = VAL_SERIES(buf);
  size_t n = press_stream_read(s, STR_HEAD(b) + SER_TAIL(b), (size_t)room);
  advance_tail(b, (uint32_t)n);
  return result_int((int32_t)n);
}

Cell* compress_on_close(Cell*, Cell& port) {
  CtxH locals = locals_of(port);
  press_stream_close(port_stream_handle(locals));
  set_none(named_field(locals, "state"));
  return UNSET_CELL;
}

// A compress port is no series to pick from or search.
Cell* compress_refuse(Cell*, int action) { raise_cannot_use(T_PORT, action); }

}  // namespace

const SchemeOps compress_scheme_ops = {
    .init = compress_on_init,
    .open = compress_on_open,
    .read = compress_on_read,
    .write = compress_on_write,
    .close = compress_on_close,
    .update = compress_on_update,
    .other = compress_refuse,
};

// ---- the subsystem ---------------------------------------------------------------

namespace {
void start_compress() { init_compress_scheme(get_standard_field(STD_COMPRESS)); }
const SchemeEntry compress_schemes[] = {{"compress", &compress_scheme_ops}, {}};
}  // namespace

const Subsystem compress_subsystem = {
    .name = "compress",
    .init = start_compress,
    .schemes = compress_schemes,
    .roots = compress_roots,
};
