// The sound component: the sound object, the `sound` scheme (insert plays a
// sound object) and the WAV loader behind `load`.
#pragma once

struct Subsystem;
extern const Subsystem sound_subsystem;
