// The mezz component: convenience functions written in the language
// (src/boot/comp-mezz.r), with no natives of its own.
#pragma once

struct Subsystem;
extern const Subsystem mezz_subsystem;
