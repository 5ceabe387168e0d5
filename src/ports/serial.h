// The serial scheme: tty devices as byte-stream ports (serial://port1/...).
#pragma once

struct Subsystem;
extern const Subsystem serial_subsystem;
