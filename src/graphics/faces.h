// The graphics component (the face prototype) and the view component
// (windows, show and hide, the compositor), for the edition tables.
#pragma once

struct Subsystem;
extern const Subsystem graphics_subsystem;
extern const Subsystem view_subsystem;
extern const Subsystem viewtop_subsystem;   // tovra-view-full and tovra-view only
