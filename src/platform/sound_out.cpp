// The sound output device: ALSA or the WAV file sink (see sound_out.h).
#include "platform/sound_out.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/lazylib.h"
#include "platform/oswait.h"

namespace {

// ---- libasound, loaded at first use --------------------------------------------

const char* const alsa_names[] = {
    "snd_pcm_open", "snd_pcm_set_params", "snd_pcm_writei", "snd_pcm_close", "snd_pcm_drop",
    "snd_pcm_recover", "snd_pcm_poll_descriptors_count", "snd_pcm_poll_descriptors", "snd_lib_error_set_handler",
};
// Slot order follows alsa_names, because open_lazy_library fills the struct as an array of
// pointers. The static_assert keeps the counts equal.
struct AlsaRoutines {
  decltype(&snd_pcm_open) open;
  decltype(&snd_pcm_set_params) set_params;
  decltype(&snd_pcm_writei) writei;
  decltype(&snd_pcm_close) close;
  decltype(&snd_pcm_drop) drop;
  decltype(&snd_pcm_recover) recover;
  decltype(&snd_pcm_poll_descriptors_count) poll_count;
  decltype(&snd_pcm_poll_descriptors) poll_descriptors;
  decltype(&snd_lib_error_set_handler) set_error_handler;
};
static_assert(sizeof(AlsaRoutines) == sizeof(void*) * std::size(alsa_names), "one slot per name");
AlsaRoutines alsa;
// Loading is tried once; after a failure (-1) the library is not looked for again.
int alsa_state = 0;   // 0 not tried, 1 loaded, -1 missing

// A machine without a sound card is no error of the script: ALSA's own
// messages about it stay off standard error.
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

bool load_alsa() {
  if (alsa_state == 0) {
    alsa_state = open_lazy_library("libasound.so.2", alsa_names, (void**)&alsa, std::size(alsa_names)) ? 1 : -1;
    // The handler is set only after a successful load, since the pointer exists only then.
    if (alsa_state == 1) alsa.set_error_handler(quiet_alsa_errors);
  }
  return alsa_state == 1;
}

// ---- the device state ------------------------------------------------------------

snd_pcm_t* pcm = nullptr;
bool is_open = false;
SoundFormat format = {1, 16, 44100};
// Bytes are erased from the front as ALSA takes whole frames.
std::vector<uint8_t> pending;   // device: bytes not yet taken by ALSA
std::vector<int> pcm_fds;       // in the poll set while bytes are pending
uint32_t volume = 0xFFFF;

// -1 while no sink file is open.
int sink_fd = -1;
std::string sink_path;
// Data bytes written after the 44-byte header; write_sink_header takes its lengths from this.
uint64_t sink_bytes = 0;

// For example, stereo 16-bit gives 2 * 16 / 8 = 4 bytes per frame.
int frame_bytes() { return format.channels * format.bits / 8; }

bool sink_forced() {
  const char* f = getenv("TOVRA_SOUND_FILE");
  return f && *f;
}

// Makes the folder and every missing one above it, as the cache base
// directory may not exist yet on a fresh account.
void make_folders(const std::string& dir) {
  // The search starts at index 1 so a leading slash does not yield an empty path. For example,
  // "/home/u/.cache/tovra" makes "/home", "/home/u", "/home/u/.cache", then the full path. Errors
  // are ignored.
  for (size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1))
    mkdir(dir.substr(0, at).c_str(), 0700);
  mkdir(dir.c_str(), 0700);
}

std::string default_sink_path() {
  // A forced path is used as given; no folders are made for it.
  if (sink_forced()) return getenv("TOVRA_SOUND_FILE");
  std::string dir;
  const char* x = getenv("XDG_CACHE_HOME");
  if (x && *x == '/') {
    dir = x;
  } else {
    const char* h = getenv("HOME");
    if (!h || !*h) return "";
    dir = std::string(h) + "/.cache";
  }
  dir += "/tovra";
  make_folders(dir);
  return dir + "/sound.wav";
}

// ---- the sink ---------------------------------------------------------------------

void put16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// pwrite at an explicit offset lets the header go at 0 and the data at 44 + sink_bytes without
// moving the file position. A write of 0 bytes counts as failure.
bool write_all(int fd, const uint8_t* p, size_t n, off_t at) {
  while (n > 0) {
    ssize_t r = pwrite(fd, p, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= (size_t)r;
    at += r;
  }
  return true;
}

bool write_sink_header() {
  uint8_t h[44];
  uint32_t align = (uint32_t)frame_bytes();
  // The data length is clamped so that 36 + data fits in 32 bits. Bytes past that are still
  // written, but the header stops growing.
  uint64_t data = sink_bytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFull - 36 : sink_bytes;
  memcpy(h, "RIFF", 4);
  put32(h + 4, (uint32_t)(36 + data));
  memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);   // PCM
  put16(h + 22, (uint32_t)format.channels);
  put32(h + 24, (uint32_t)format.rate);
  // The byte rate is rate times frame size; for example, 44100 Hz stereo 16-bit gives 176400.
  put32(h + 28, (uint32_t)format.rate * align);
  put16(h + 32, align);
  put16(h + 34, (uint32_t)format.bits);
  memcpy(h + 36, "data", 4);
  put32(h + 40, (uint32_t)data);
  return write_all(sink_fd, h, sizeof h, 0);
}

bool open_sink() {
  sink_path = default_sink_path();
  if (sink_path.empty()) return false;
  // O_TRUNC makes each open start a fresh file.
  sink_fd = open(sink_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (sink_fd < 0) return false;
  sink_bytes = 0;
  if (!write_sink_header()) {
    close(sink_fd);
    sink_fd = -1;
    return false;
  }
  return true;
}

// ---- the ALSA device ----------------------------------------------------------------

void feed_device();

void on_pcm_ready(int, short, void*) { feed_device(); }

void watch_pcm(bool on) {
  if (!on) {
    for (int fd : pcm_fds) remove_wait_fd(fd);
    pcm_fds.clear();
    return;
  }
  if (!pcm_fds.empty() || !pcm) return;
  int n = alsa.poll_count(pcm);
  if (n <= 0) return;
  std::vector<pollfd> p((size_t)n);
  n = alsa.poll_descriptors(pcm, p.data(), (unsigned)n);
  for (int i = 0; i < n; i++) {
    add_wait_fd(p[(size_t)i].fd, p[(size_t)i].events, on_pcm_ready, nullptr);
    pcm_fds.push_back(p[(size_t)i].fd);
  }
}

// Hands ALSA what it takes now; the rest waits for the device's descriptors.
void feed_device() {
  if (!pcm) return;
  size_t fb = (size_t)frame_bytes();
  size_t done = 0;
  // Only whole frames are handed over; a trailing partial frame waits in pending for the rest of
  // its bytes.
  while (pending.size() - done >= fb) {
    snd_pcm_sframes_t r = alsa.writei(pcm, pending.data() + done, (pending.size() - done) / fb);
    // The device is full: stop here, and its descriptors wake feed_device again.
    if (r == -EAGAIN) break;
    if (r < 0) {
      // If recovery fails, everything queued is dropped and done is reset, so the erase below
      // removes nothing extra.
      if (alsa.recover(pcm, (int)r, 1) < 0) {
        pending.clear();
        done = 0;
        break;
      }
      continue;
    }
    done += (size_t)r * fb;
  }
  // One erase after the loop, rather than one per write.
  pending.erase(pending.begin(), pending.begin() + (ptrdiff_t)done);
  // The descriptors are added only while bytes remain and removed once the queue is empty.
  watch_pcm(!pending.empty());
}

bool open_alsa() {
  if (!load_alsa()) return false;
  if (alsa.open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    pcm = nullptr;
    return false;
  }
  // Any bits value other than 8 plays as signed 16-bit little-endian.
  snd_pcm_format_t f = format.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  // The 1 lets ALSA resample; 500000 is the latency in microseconds.
  if (alsa.set_params(pcm, f, SND_PCM_ACCESS_RW_INTERLEAVED, (unsigned)format.channels, (unsigned)format.rate, 1,
                      500000) < 0) {
    alsa.close(pcm);
    pcm = nullptr;
    return false;
  }
  return true;
}

}  // namespace

uint32_t sound_out_formats() {
  const char* m = getenv("TOVRA_SOUND_FORMATS");
  // strtoul with base 0 accepts decimal, 0x hex or leading-zero octal. The mask keeps the 12
  // format bits.
  if (m && *m) return (uint32_t)strtoul(m, nullptr, 0) & 0xFFF;
  return 0xFFF;   // ALSA resamples and converts; the sink takes anything
}

bool sound_out_open(const SoundFormat& f) {
  sound_out_close();
  format = f;
  // A sink given a format mask plays only those formats.
  const char* m = getenv("TOVRA_SOUND_FORMATS");
  if (m && *m) {
    // For example, 22050 Hz stereo 16-bit gives rate_step 1 and index 4 + 2 + 1 = 7, so bit 7 must
    // be set. Any other rate is refused.
    int rate_step = f.rate == 11025 ? 0 : f.rate == 22050 ? 1 : f.rate == 44100 ? 2 : -1;
    int index = rate_step * 4 + (f.channels == 2 ? 2 : 0) + (f.bits == 16 ? 1 : 0);
    if (rate_step < 0 || !(sound_out_formats() & (1u << index))) return false;
  }
  // With TOVRA_SOUND_FILE set ALSA is never tried; if ALSA fails, the sink is used instead.
  if (!sink_forced() && open_alsa()) {
    is_open = true;
    return true;
  }
  is_open = open_sink();
  return is_open;
}

bool sound_out_is_open() { return is_open; }
SoundFormat sound_out_format() { return format; }

bool sound_out_write(const uint8_t* p, size_t n) {
  if (!is_open) return false;
  if (pcm) {
    // The bytes are copied into the queue. The result is true even if a later ALSA failure drops
    // them.
    pending.insert(pending.end(), p, p + n);
    feed_device();
    return true;
  }
  if (sink_fd < 0) return false;
  if (!write_all(sink_fd, p, n, (off_t)(44 + sink_bytes))) return false;
  sink_bytes += n;
  // The header is rewritten after every buffer, so the file's lengths always match its data.
  return write_sink_header();
}

// The sink never queues anything, so it always reports idle.
bool sound_out_idle() { return pending.empty(); }

void sound_out_close() {
  watch_pcm(false);
  pending.clear();
  if (pcm) {
    // drop discards frames ALSA still holds instead of waiting for them to play.
    alsa.drop(pcm);
    alsa.close(pcm);
    pcm = nullptr;
  }
  if (sink_fd >= 0) {
    close(sink_fd);
    sink_fd = -1;
  }
  is_open = false;
}

// Left goes in the low 16 bits and right in the high 16; higher input bits are masked off.
void sound_out_set_volume(uint32_t left, uint32_t right) { volume = (left & 0xFFFF) | (right & 0xFFFF) << 16; }
