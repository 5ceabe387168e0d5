// Registering a subsystem record (see subsystem.h).  Start-up decides the
// order; these only copy a record's entries into the tables they belong to.
#include "ports/subsystem.h"

#include <string>

void add_subsystem_hooks(const Subsystem& s) {
  if (s.hooks) add_hooks(*s.hooks);
}

void add_subsystem_datatypes(const Subsystem& s) {
  for (const DatatypeHook* d = s.datatypes; d && d->type != T_END; d++)
    if (d->row) set_type_row(d->type, *d->row);
}

static void register_schemes(const Subsystem& s) {
  for (const SchemeEntry* e = s.schemes; e && e->name; e++) register_scheme(e->name, e->ops);
}

static void define_subsystem_natives(const Subsystem& s) {
  bool docs = tovra_edition.flags & EDITION_BOOT_DOCS;
  for (const SubsystemNative* n = s.natives; n && n->name; n++) {
    std::string spec = n->name;
    // Laid out as in a boot script, one item a line, so it molds the same.
    if (docs && n->doc) spec += std::string("\n\"") + n->doc + "\"";
    if (*n->args) spec += std::string("\n") + n->args;
    spec += '\n';
    define_native(spec.c_str(), n->routine, T_NATIVE);
  }
}

void register_subsystem_tables(const Subsystem& s) {
  for (const WaitReadyEntry* r = s.ready_tests; r && r->kind; r++) set_wait_ready_test(r->kind, r->test);
  if (!s.component) register_schemes(s);
}

void register_component_tables(const Subsystem& s) {
  if (s.component) register_schemes(s);
}

void start_subsystem(const Subsystem& s) {
  register_subsystem_tables(s);
  define_subsystem_natives(s);
  if (s.init) s.init();
}

void load_subsystem_component(const Subsystem& s) {
  const ComponentEntry* c = s.component;
  if (!c) return;
  register_component_tables(s);
  if (!c->init || c->init()) load_component(*c);
}

void run_subsystem_start(const Subsystem& s) {
  if (s.start) s.start();
}
