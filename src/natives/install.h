// The installer component (a script only): installs the graphical
// interpreter for the user in the desktop's places, at start-up or on
// request.
#pragma once

struct Subsystem;
extern const Subsystem install_subsystem;
