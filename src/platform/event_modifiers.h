// The modifier keys and clicks an event carries, as bits: the window layer
// reports them in its news, and an event! value keeps them in the high half
// of its flags byte, where its shift, control and double-click fields read
// them.
#pragma once
#include <cstdint>

enum EventModifier : uint8_t {
  EVM_SHIFT = 0x10,
  EVM_CONTROL = 0x20,
  EVM_DOUBLE = 0x40,   // the second click of a double click
  EVM_BITS = 0xF0,     // the flags bits an event keeps them in
};
