// The draw component: the `draw` native (draw_dialect.cpp) and its script,
// src/boot/comp-draw.r.  Only the editions that list it link the renderer.
#pragma once

struct Subsystem;
extern const Subsystem draw_subsystem;
