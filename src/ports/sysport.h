// The system port component: host messages queued for scripts (escape
// signals, watched close requests, tray clicks) and the tray icon list.
#pragma once

struct Subsystem;
extern const Subsystem sysport_subsystem;

// True once (then cleared) after a script set the system port's `prompt`
// mode to false: the console prompt loop ends after the current line.
bool take_prompt_end_request();
