// The installer component's record: its script (src/boot/comp-install.r)
// has no natives of its own; it uses the registry natives and create-link.
#include "natives/install.h"

#include "boot_images.h"
#include "comp_install.h"
#include "kernel/core.h"
#include "ports/subsystem.h"

namespace {
const ComponentEntry install_component = {
    sizeof comp_install_image, COMP_INSTALL_NATIVE_COUNT, comp_install_image, comp_install_natives, nullptr,
};
}  // namespace

const Subsystem install_subsystem = {
    .name = "install",
    .component = &install_component,
};
