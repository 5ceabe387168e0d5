// The graphics component: its script makes the face prototype that the
// view and its compositor read by field position.  It has no natives and
// is kept apart from the view so that an edition with faces but no
// windows (tovra-command) links none of the window code.
#include "boot_images.h"
#include "comp_graphics.h"
#include "graphics/faces.h"
#include "ports/subsystem.h"

const Subsystem graphics_subsystem = {.name = "graphics", .component = &comp_graphics_component};
