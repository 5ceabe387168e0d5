// The system port component: host messages queued for scripts (escape
// signals, watched close requests, tray clicks) and the tray icon list.
#pragma once

struct Subsystem;
extern const Subsystem sysport_subsystem;
