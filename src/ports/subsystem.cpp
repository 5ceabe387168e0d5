// Registering a subsystem record (see subsystem.h).  Start-up decides the
// order; these only copy a record's entries into the tables they belong to.
#include "ports/subsystem.h"

#include <string>

static void register_schemes(const Subsystem& s) {
  for (const SchemeEntry* e = s.schemes; e && e->name; e++) register_scheme(e->name, e->ops);
}

void register_subsystem_tables(const Subsystem& s) {
  for (RootSlot* const* r = s.roots; r && *r; r++) place_root_slot(**r);
  if (s.hooks) add_hooks(*s.hooks);
  for (const DatatypeHook* d = s.datatypes; d && d->type != T_END; d++)
    if (d->row) set_type_row(d->type, *d->row);
  for (const WaitReadyEntry* r = s.ready_tests; r && r->kind; r++) set_wait_ready_test(r->kind, r->test);
  if (!s.component) register_schemes(s);
  for (const SubsystemNative* n = s.natives; n && n->name; n++) register_native_routine(n->routine);
  if (s.registration) s.registration();
}

void register_component_tables(const Subsystem& s) {
  const ComponentEntry* c = s.component;
  if (!c) return;
  register_schemes(s);
  for (uint32_t i = 0; i < c->native_count; i++) register_native_routine(c->natives[i]);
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

void start_subsystem(const Subsystem& s) {
  define_subsystem_natives(s);
  if (s.init) s.init();
}

void load_subsystem_component(const Subsystem& s) {
  const ComponentEntry* c = s.component;
  if (!c) return;
  if (!c->init || c->init()) load_component(*c);
}

void run_subsystem_start(const Subsystem& s) {
  if (s.start) s.start();
}
