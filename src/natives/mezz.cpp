// The mezz component's record: its script, src/boot/comp-mezz.r, is scanned
// at build time into an image (boot_images.h); it brings no natives or
// services.
#include "natives/mezz.h"

#include "boot_images.h"
#include "comp_mezz.h"
#include "ports/subsystem.h"

const Subsystem mezz_subsystem = {
    .name = "mezz",
    .component = &comp_mezz_component,
};
