// The mezz component's record: its script is generated from
// src/boot/comp-mezz.r into comp_mezz.h; it brings no natives or services.
#include "natives/mezz.h"

#include "comp_mezz.h"
#include "ports/subsystem.h"

namespace {
const ComponentEntry mezz_component = {
    sizeof comp_mezz_script, COMP_MEZZ_NATIVE_COUNT, comp_mezz_script, comp_mezz_natives, nullptr,
};
}  // namespace

const Subsystem mezz_subsystem = {
    .name = "mezz",
    .component = &mezz_component,
};
