// The sound component: the sound object, the `sound` scheme and the WAV
// loader.
//
// A sound object's `data` is a binary of interleaved frames in the stored
// form: 8-bit samples unsigned (128 is silence), 16-bit samples most
// significant byte first with the sign bit inverted (32768 is silence).
// The device takes 8-bit unsigned and 16-bit little-endian signed samples,
// so 16-bit data is turned around on the way in (the loader) and on the
// way out (insert).
//
// Insert converts the samples, when the device cannot play their format,
// to the nearest format it can (one of twelve: 11025, 22050 or 44100 Hz,
// mono or stereo, 8 or 16 bits), then queues them on the device
// (platform/sound_out.h) and returns at once; `wait` on the port returns
// when the device has taken everything.
//
// Every read of the loader is checked against the data it was given: a
// header, chunk length or data length that points past the end is bad
// image data, and a last frame cut short is left out.
#include "ports/sound.h"

#include <cstring>
#include <vector>

#include "boot_args.h"
#include "boot_consts.h"
#include "boot_images.h"
#include "comp_sound.h"
#include "kernel/core.h"
#include "platform/sound_out.h"
#include "ports/port.h"
#include "ports/subsystem.h"
#include "ports/wait.h"

namespace {

bool sound_port_open = false;

// Fields of system/standard/sound, after `self`.
enum { SF_TYPE = 1, SF_RATE, SF_CHANNELS, SF_BITS, SF_VOLUME, SF_DATA, SF_COUNT };

uint32_t le16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

[[noreturn]] void bad_wav() { raise_error(ERR_BAD_IMAGE); }

// ---- format choice and conversion -------------------------------------------------

int format_index(int channels, int bits, int rate) {
  return (channels == 2 ? 2 : 0) + (bits == 16 ? 1 : 0) + (rate == 44100 ? 8 : rate == 22050 ? 4 : 0);
}

// The format the device plays for a wanted one (the device's current
// format while it is open).
SoundFormat choose_format(const SoundFormat& want) {
  if (sound_out_is_open()) return sound_out_format();
  if (want.rate != 11025 && want.rate != 22050 && want.rate != 44100) return want;
  static const int fallback[12] = {-1, 0, 0, 1, 0, 1, 4, 5, 4, 5, 8, 9};
  uint32_t caps = sound_out_formats();
  if (caps == 0) return want;
  int i = format_index(want.channels, want.bits, want.rate);
  while (i >= 0 && !(caps & (1u << i))) i = fallback[i];
  if (i < 0)
    for (i = 11; i >= 0 && !(caps & (1u << i)); i--) {}
  return SoundFormat{(i & 2) ? 2 : 1, (i & 1) ? 16 : 8, 11025 << (i / 4)};
}

// Samples as numbers of the stored form: 0..255 or 0..65535.
struct Samples {
  int channels, bits, rate;
  std::vector<uint32_t> v;   // interleaved
  size_t frames() const { return v.size() / (size_t)channels; }
};

[[noreturn]] void bad_field(CtxH c, int field) { raise_error_arg(ERR_INVALID_ARG, CTX_VALUE(c, field)); }

void convert(Samples& s, const SoundFormat& to, CtxH obj) {
  if (s.channels != to.channels) {
    std::vector<uint32_t> out;
    if (s.channels == 2 && to.channels == 1) {
      for (size_t i = 0; i + 1 < s.v.size(); i += 2) out.push_back((s.v[i] + s.v[i + 1]) / 2);
    } else if (s.channels == 1 && to.channels == 2) {
      for (uint32_t x : s.v) {
        out.push_back(x);
        out.push_back(x);
      }
    } else {
      bad_field(obj, SF_CHANNELS);
    }
    s.v.swap(out);
    s.channels = to.channels;
  }
  if (s.bits != to.bits) {
    if (s.bits == 16 && to.bits == 8)
      for (uint32_t& x : s.v) x >>= 8;
    else if (s.bits == 8 && to.bits == 16)
      for (uint32_t& x : s.v) x <<= 8;
    else
      bad_field(obj, SF_BITS);
    s.bits = to.bits;
  }
  size_t ch = (size_t)s.channels;
  while (s.rate / 2 >= to.rate && s.rate > to.rate) {
    std::vector<uint32_t> out;
    size_t pairs = s.frames() / 2;
    for (size_t f = 0; f < pairs; f++)
      for (size_t c = 0; c < ch; c++) out.push_back((s.v[2 * f * ch + c] + s.v[(2 * f + 1) * ch + c]) / 2);
    s.v.swap(out);
    s.rate /= 2;
  }
  while ((int64_t)s.rate * 2 <= to.rate) {
    std::vector<uint32_t> out;
    size_t n = s.frames();
    for (size_t f = 0; f < n; f++) {
      for (size_t c = 0; c < ch; c++) out.push_back(s.v[f * ch + c]);
      if (f + 1 < n)
        for (size_t c = 0; c < ch; c++) out.push_back((s.v[f * ch + c] + s.v[(f + 1) * ch + c]) / 2);
    }
    s.v.swap(out);
    s.rate *= 2;
  }
  if (s.rate != to.rate) bad_field(obj, SF_RATE);
}

// ---- insert --------------------------------------------------------------------------

bool is_word_named(const Cell* v, const char* name) {
  return is_word_kind(v->type) && VAL_CANON(v) == canonical_word(name);
}

int32_t sound_insert(const Cell* value) {
  Cell v = *value;
  if (v.type != T_OBJECT) raise_error_arg(ERR_INVALID_ARG, &v);
  CtxH c = VAL_CTX(&v);
  if (CTX_LEN(c) < SF_COUNT || !is_word_named(CTX_VALUE(c, SF_TYPE), "sound")) raise_error_arg(ERR_INVALID_ARG, &v);
  Cell* vol = CTX_VALUE(c, SF_VOLUME);
  if (vol->type == T_INTEGER) set_decimal(vol, (double)VAL_INT(vol));
  Cell* rate = CTX_VALUE(c, SF_RATE);
  Cell* channels = CTX_VALUE(c, SF_CHANNELS);
  Cell* bits = CTX_VALUE(c, SF_BITS);
  Cell* data = CTX_VALUE(c, SF_DATA);
  bool ok = rate->type == T_INTEGER && VAL_INT(rate) > 0 && channels->type == T_INTEGER &&
            (VAL_INT(channels) == 1 || VAL_INT(channels) == 2) && bits->type == T_INTEGER &&
            (VAL_INT(bits) == 8 || VAL_INT(bits) == 16) &&
            (vol->type == T_NONE || (vol->type == T_DECIMAL && get_double(vol) <= 1.0)) && data->type == T_BINARY &&
            count_remaining_units(data) > 0;
  if (!ok) raise_error_arg(ERR_INVALID_ARG, &v);

  Samples s{VAL_INT(channels), VAL_INT(bits), VAL_INT(rate), {}};
  const uint8_t* p = VAL_BIN(data);
  size_t n = count_remaining_units(data);
  size_t width = (size_t)s.bits / 8;
  size_t frame = width * (size_t)s.channels;
  size_t frames = n / frame;
  s.v.reserve(frames * (size_t)s.channels);
  for (size_t i = 0; i < frames * (size_t)s.channels; i++)
    s.v.push_back(width == 1 ? p[i] : (uint32_t)p[2 * i] << 8 | p[2 * i + 1]);
  int32_t result = (int32_t)(n / (size_t)s.channels / width);

  SoundFormat want{s.channels, s.bits, s.rate};
  SoundFormat to = choose_format(want);
  if (to.channels != want.channels || to.bits != want.bits || to.rate != want.rate) convert(s, to, c);

  // Still playing a format the device was opened for: let it finish first.
  if (sound_out_is_open() && !sound_out_idle()) {
    OwnedWaitList list;
    WaitNode* node = alloc_wait_node();
    node->kind = WAIT_SOUND;
    wait_list_append(&list, node);
    while (!sound_out_idle()) wait_for_events(&list);
    sound_out_close();
  }
  if (!sound_out_is_open() && !sound_out_open(to)) raise_error_arg(ERR_CANNOT_OPEN, &v);
  if (vol->type == T_DECIMAL && get_double(vol) >= 0) {
    double d = get_double(vol) * 65535.0;
    uint32_t level = d >= 65535.0 ? 65535 : (uint32_t)d;
    sound_out_set_volume(level, level);
  }
  std::vector<uint8_t> pcm;
  pcm.reserve(s.v.size() * (size_t)s.bits / 8);
  for (uint32_t x : s.v) {
    if (s.bits == 8) {
      pcm.push_back((uint8_t)x);
    } else {
      uint32_t signed16 = x ^ 0x8000;
      pcm.push_back((uint8_t)signed16);
      pcm.push_back((uint8_t)(signed16 >> 8));
    }
  }
  if (!sound_out_write(pcm.data(), pcm.size())) raise_error_arg(ERR_CANNOT_OPEN, &v);
  return result;
}

// ---- the loader --------------------------------------------------------------------

Cell* decode_wav(const Cell* binary) {
  const uint8_t* p = VAL_BIN(binary);
  uint64_t size = count_remaining_units(binary);
  if (size < 36 || memcmp(p + 12, "fmt ", 4) != 0) bad_wav();
  uint64_t fmt_len = le32(p + 16);
  if (fmt_len < 16) bad_wav();
  uint64_t data_at = 20 + fmt_len;
  if (data_at + 8 > size || memcmp(p + data_at, "data", 4) != 0) bad_wav();
  uint32_t channels = le16(p + 22);
  int64_t rate = (int32_t)le32(p + 24);
  uint32_t bits = le16(p + 34);
  uint64_t data_len = le32(p + data_at + 4);
  if (channels == 0 || channels > 2 || rate <= 0 || (bits != 8 && bits != 16) || data_len == 0) bad_wav();
  if (data_len > size - (data_at + 8)) bad_wav();
  uint64_t frame = (uint64_t)channels * bits / 8;
  data_len -= data_len % frame;
  if (data_len == 0) bad_wav();
  const uint8_t* samples = p + data_at + 8;

  Cell* std_sound = get_standard_field(STD_SOUND);
  if (!std_sound || std_sound->type != T_OBJECT || CTX_LEN(VAL_CTX(std_sound)) < SF_COUNT) raise_error(ERR_FEATURE_NA);
  SaveMark keep;
  SerH out = make_string(nullptr, (uint32_t)data_len);
  save_series(out);
  uint8_t* d = STR_HEAD(out);
  if (bits == 8) {
    memcpy(d, samples, (size_t)data_len);
  } else {
    for (uint64_t i = 0; i + 1 < data_len; i += 2) {
      d[i] = samples[i + 1] ^ 0x80;
      d[i + 1] = samples[i];
    }
  }
  set_series_tail(out, (uint32_t)data_len);
  terminate_series(out);
  CtxH c = copy_context(VAL_CTX(std_sound), false);
  Cell obj;
  set_cell(&obj, T_OBJECT, c);
  save_value(&obj);
  set_cell(CTX_VALUE(c, 0), T_OBJECT, c);
  set_decimal(CTX_VALUE(c, SF_VOLUME), 0.5);
  set_integer(CTX_VALUE(c, SF_RATE), (int32_t)rate);
  set_integer(CTX_VALUE(c, SF_CHANNELS), (int32_t)channels);
  set_integer(CTX_VALUE(c, SF_BITS), (int32_t)bits);
  set_series(CTX_VALUE(c, SF_DATA), T_BINARY, out);
  *RESULT_CELL = obj;
  return RESULT_CELL;
}

// ---- the port -------------------------------------------------------------------------

Cell* sound_on_open(Cell*, Cell& port) {
  if (sound_port_open) raise_error_arg(ERR_CANNOT_OPEN, port_field(&port, PF_SCHEME));
  set_port_flags(&port, port_flags(&port) | PORT_PASS_THRU | PORT_DIRECT | PORT_FLAG_10);
  set_port_state_int(&port, PS_TAIL, 0);
  sound_port_open = true;
  return UNSET_CELL;
}

Cell* sound_on_insert(Cell* frame, Cell&) {
  return result_int(sound_insert(&frame[ARG_insert::value]));
}

Cell* sound_on_clear(Cell*, Cell&) {
  sound_out_close();
  return UNSET_CELL;
}

Cell* sound_on_close(Cell*, Cell&) {
  sound_out_close();
  sound_port_open = false;
  return UNSET_CELL;
}

PortWaitAnswer sound_wait_hook(WaitNode* node, const Cell*) {
  node->kind = WAIT_SOUND;
  return PORT_WAIT_ARMED;
}

bool sound_ready(const WaitNode*) { return sound_out_idle(); }

void sound_shutdown() { sound_out_close(); }

const SchemeOps sound_scheme_ops = {
    .init = port_init_plain,
    .open = sound_on_open,
    .close = sound_on_close,
    .awake = port_answer_none,
    .insert = sound_on_insert,
    .clear = sound_on_clear,
    .wait_hook = sound_wait_hook,
};
const SchemeEntry sound_schemes[] = {{"sound", &sound_scheme_ops}, {}};
const WaitReadyEntry sound_ready_tests[] = {{WAIT_SOUND, sound_ready}, {}};
const Hooks sound_hooks = {.decode_wav = decode_wav};

}  // namespace

const Subsystem sound_subsystem = {
    .name = "sound",
    .shutdown = sound_shutdown,
    .schemes = sound_schemes,
    .ready_tests = sound_ready_tests,
    .hooks = &sound_hooks,
    .component = &comp_sound_component,
};
