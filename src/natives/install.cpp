// The installer component's record: its script (src/boot/comp-install.r)
// has no natives of its own; it uses the registry natives and create-link.
#include "natives/install.h"

#include "boot_images.h"
#include "comp_install.h"
#include "kernel/core.h"
#include "ports/subsystem.h"

const Subsystem install_subsystem = {
    .name = "install",
    .component = &comp_install_component,
};
