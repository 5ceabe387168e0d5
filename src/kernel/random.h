// The process-wide seeded generator behind `random`, and the operating
// system's randomness for everything that must not be guessable.
//
// `random` (every datatype, series shuffling, /secure) draws from one 32-bit
// linear congruential state stepped twice per number, so a seed replays the
// same sequence in both modes.  Its /secure variant only hashes each number;
// it is still a 32-bit seeded state, so key generation, TLS and any other
// secret take their bytes from secure_random_bytes (getrandom) instead.
//
// A utility of the language core (the datatypes' random actions call it);
// the /secure hash reaches libcrypto through kernel/crypto_lib.h, which
// raises cannot-open when the library is missing.
#pragma once
#include <cstddef>
#include <cstdint>

// The state a seed of false restores and the process starts with.
constexpr uint32_t RANDOM_INITIAL_STATE = 1;

extern uint32_t random_state;

// Sets the state and answers the previous one.
uint32_t set_random_seed(uint32_t seed);
// Seeding from a logic: true takes the current time in seconds, false the
// initial state.
uint32_t set_random_seed_logic(bool from_clock);
// The high halves of two generator steps; with `secure` passed through SHA-1
// (the state advances the same either way).
uint32_t next_random(bool secure);
// 0 for n = 0; 1..n for n > 0; -1..n for n < 0.
int32_t random_int_range(int32_t n, bool secure);

// Fills buf from the kernel's random source (getrandom).  Never touches the
// seeded state.  Retries short reads and interrupted calls; answers false only
// when the kernel refuses outright, and then buf must not be used.
[[nodiscard]] bool secure_random_bytes(void* buf, size_t n);
