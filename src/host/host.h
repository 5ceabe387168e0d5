// The host: the process around the interpreter.
//
// The process entry (main.cpp) settles the command line and calls
// host_main, which runs the interpreter on a thread of its own: start-up
// (startup.cpp) walks the edition's table up to boot level 2, then the
// final start-up code runs the script or the prompt loop, then shutdown
// (host_main.cpp).
#pragma once

// Runs the interpreter with `boot_options` and answers the exit code.
int host_main();

// Boot levels 0-2 (kernel, core block, services, base code, components,
// start-up code) with `boot_options` as it stands; exposed for tests that
// boot in-process.
void boot_interpreter();
// The edition's C tables (native routines, schemes, datatype rows, ready
// tests, hooks, host message handlers), filled before the heap exists and
// the same in every run: boot_interpreter runs it first; a process that
// restores a heap saved after boot runs it instead of the boot.
void register_edition_tables();
// Copies the command line into system/options (boot level 1).
void set_system_options();

// Start-up was quiet (no-window or quiet): no banner, and the console
// editions end without the exit prompt.
extern bool quiet_state;
