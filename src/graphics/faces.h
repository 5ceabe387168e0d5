// The view component (windows, show and hide, the compositor), for the
// edition tables.
#pragma once

struct Subsystem;
extern const Subsystem view_subsystem;
