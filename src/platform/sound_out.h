// The sound output device: ALSA's default playback device, opened without
// blocking, or a WAV file sink when there is no device.
//
// libasound is loaded at first use (platform/lazylib.h), so a program that
// never plays a sound does not map it.  Samples handed to the device are
// queued and fed from the one OS wait: the device's poll descriptors are in
// the poll set only while samples are waiting, so nothing blocks and
// nothing spins.
//
// The sink writes a whole WAV file: the header first, rewritten with the
// true lengths after every buffer, so the file is complete at every moment.
// TOVRA_SOUND_FILE names the sink (and then the device is never used, so a
// test hears nothing and reads the samples back); without it and without a
// device the sink is $XDG_CACHE_HOME/tovra/sound.wav (~/.cache/...).
// TOVRA_SOUND_FORMATS, a number, replaces the format mask, and the sink then
// refuses other formats (tests of the format conversion).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct SoundFormat {
  int channels;   // 1 or 2
  int bits;       // 8 (unsigned) or 16 (little-endian signed)
  int rate;
};

// The formats the device can play, one bit per index 0-11: bit 1 stereo,
// bit 0 16-bit, index / 4 the rate 11025 << (index / 4).
uint32_t sound_out_formats();
bool sound_out_open(const SoundFormat& f);
bool sound_out_is_open();
SoundFormat sound_out_format();
// Queues PCM bytes (whole frames) for playing; false on a device error.
bool sound_out_write(const uint8_t* pcm, size_t n);
// True when nothing is left to hand to the device.
bool sound_out_idle();
// Drops what is queued and closes the device (or finishes the sink file).
void sound_out_close();
// Sets the volume, per channel (0-65535).
void sound_out_set_volume(uint32_t left, uint32_t right);
