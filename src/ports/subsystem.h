// The subsystem record: one row of an edition's subsystem table.
//
// Every component or service (the console, files, checksum, compress, and
// later the network, DNS, databases, crypt, SSL, sound, serial ports,
// graphics, view and the packager) is one constant record naming everything
// it plugs into: its start-up and shutdown routines, the port schemes it
// registers, the ready tests of the wait, the action handlers of the
// datatypes it brings, the root cells it keeps values in, its entries of
// the hooks record, and its component script with that script's natives.  A subsystem defines its record in its
// own files and declares it in its header; each edition's row of the
// editions table (src/editions/editions.cmake) lists the records it
// carries, and start-up walks that list
// (host/startup.cpp).  Nothing links by name alone: a record the edition
// does not list is simply not there, and what it would have provided is a
// null hook (feature-na, or the default hooks.def notes).
//
// Every field but the name may be null; the lists end at a zeroed entry.
#pragma once
#include <cstdint>

#include "kernel/core.h"
#include "platform/process.h"
#include "ports/port.h"
#include "ports/wait.h"

// A port scheme: registered in table order, so a port's scheme number is
// the same in every run of an edition.
struct SchemeEntry {
  const char* name;          // null ends the list
  const SchemeOps* ops;
};

// A readiness test of the wait for nodes of one kind (wait.h).
struct WaitReadyEntry {
  uint32_t kind;             // 0 ends the list
  WaitReadyTest test;
};

// The row of a datatype the subsystem brings (routine!, struct!,
// library!...: kernel/typerow.h).  Without it the datatype keeps the core's
// row, whose actions raise cannot-use.
struct DatatypeHook {
  uint8_t type;              // T_END (0) ends the list
  const TypeRow* row;
};

// A native the subsystem adds to the core's, without a component script:
// its word, doc string (left out where the edition's boot block drops
// them) and argument spec as source text.
struct SubsystemNative {
  const char* name;          // null ends the list
  const char* doc;
  const char* args;
  NativeFn routine;
};

struct Subsystem {
  const char* name = nullptr;
  // Boot level 1, after the port system and before the base code: in table
  // order, each subsystem's natives are made, then its init runs.  What init
  // makes may depend on the build alone (the edition, its boot scripts),
  // never on this run's host: that is start's.  Init puts nothing in a C
  // table: that is registration's.
  void (*init)() = nullptr;
  // What the record puts in C tables beyond its lists below (the handlers
  // of host messages), run with the edition's registration before the heap
  // exists: it must allocate nothing there, and gives the same tables in
  // every run, so a process that restores a heap saved after boot runs it
  // again.
  void (*registration)() = nullptr;
  // The host's part, once every component is loaded and system/options is
  // filled: in table order, before the start-up blocks run.  Whatever reads
  // the command line, the environment, the standard streams or the terminal.
  void (*start)() = nullptr;
  // Shutdown, in reverse table order: close before the open ports are
  // closed (windows), shutdown after (the libraries the ports used).
  void (*close)() = nullptr;
  void (*shutdown)() = nullptr;
  // Registered in table order at boot level 1, before init; for a record
  // with a component, when the component loads, before its init (which may
  // look its rows up) and its script.
  const SchemeEntry* schemes = nullptr;
  const WaitReadyEntry* ready_tests = nullptr;
  const DatatypeHook* datatypes = nullptr;
  // Defined at boot level 1 with the schemes, before the base code.
  const SubsystemNative* natives = nullptr;
  // The root cells its code keeps values in (kernel/series_memory.h),
  // placed at registration; null ends the list.
  RootSlot* const* roots = nullptr;
  // Copied into the hooks record before the kernel starts, so the console's
  // output route carries the banner.
  const Hooks* hooks = nullptr;
  // The component script and its natives, loaded after the base code in
  // table order (its init may skip it).
  const ComponentEntry* component = nullptr;
  // Changes the command-line record after it is read and before anything
  // starts: the process entry calls it in table order (the stubs' stored
  // flag words).
  void (*options)(BootOptions* opts) = nullptr;
};

// The edition's registration, before the heap exists (pure C, the same
// tables in every run; host/startup.cpp runs it over the edition's table,
// and so does a process restoring a heap saved after boot): first each
// record's root cells, hooks, datatype rows, ready tests, schemes (but a
// component's), native routines and own registration; then each
// component's schemes and native routines.  The order is the one boot then makes the natives in,
// so each native takes the routine index registered for it.
void register_subsystem_tables(const Subsystem& s);
void register_component_tables(const Subsystem& s);
// Then, in the heap: at boot level 1 each subsystem's natives and init,
// after the base code each component (its init, its script); then, on the
// host's side, each start.
void start_subsystem(const Subsystem& s);
void load_subsystem_component(const Subsystem& s);
void run_subsystem_start(const Subsystem& s);
