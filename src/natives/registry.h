// The registry component: six natives over the key store of
// platform/regstore.h, each under the `registry` security setting.
#pragma once

struct Subsystem;
extern const Subsystem registry_subsystem;
