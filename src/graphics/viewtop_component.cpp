// The View Desktop component: the layout dialect, the master styles, the
// requesters and the desktop.  It is all script (src/boot/comp-viewtop/)
// over the view component's natives, so its record holds only the script.
#include "boot_images.h"
#include "comp_viewtop.h"
#include "graphics/faces.h"
#include "kernel/core.h"
#include "ports/subsystem.h"

const Subsystem viewtop_subsystem = {.name = "viewtop", .component = &comp_viewtop_component};
