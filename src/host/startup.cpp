// Start-up: boot levels 0 to 2, from an empty process to the evaluated
// start-up code, and system/options filled from the command line.
//
// The kernel brings its own steps (kernel/boot.h: init_core, the core boot
// block, components); this file puts them in order around the edition's
// subsystem table (ports/subsystem.h), which it walks five times: hooks
// before the kernel starts, datatype handlers once the datatype table
// exists, services at boot level 1, components after the base code, and
// the subsystems' starts once the host's options are in.
//
// Start-up comes in two parts: what the build alone decides (the same state
// in every run of an edition) and then what this run's host decides, so
// the first part never reads the command line, the environment or the
// terminal.
#include "host/host.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boot_consts.h"
#include "boot_images.h"
#include "host/options.h"
#include "kernel/core.h"
#include "natives/core_natives.h"
#include "platform/oswait.h"
#include "platform/process.h"
#include "platform/window.h"
#include "ports/port.h"
#include "ports/security.h"
#include "ports/subsystem.h"

bool quiet_state = false;

namespace {

bool graphical() { return tovra_edition.flags & EDITION_GRAPHICAL; }

// Shown while the interpreter starts.  The title line (product, version,
// platform, build date) is `about`'s, printed once the prompt is ready, so
// the banner does not say it too.
void print_banner() { print_line("Starting Tovra..."); }

}  // namespace

// ---- system/options from the command line ------------------------------------------

static void set_dir_file(Cell* slot, std::string dir) {
  if (dir.empty()) {
    set_none(slot);
    return;
  }
  if (dir.back() != '/') dir += '/';
  set_text_field(slot, dir.c_str(), T_FILE);
}

void set_system_options() {
  const BootOptions& o = boot_options;
  Cell* opts = get_system_field(SYS_OPTIONS);
  if (opts->type != T_OBJECT) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  auto field = [&](int n) { return object_field(opts, (uint32_t)n); };

  set_logic(field(SYS_OPTIONS_QUIET), o.flags & BOOT_QUIET);
  set_logic(field(SYS_OPTIONS_HELP), o.flags & BOOT_HELP);
  set_logic(field(SYS_OPTIONS_TRACE), o.flags & BOOT_TRACE);
  set_integer(field(SYS_OPTIONS_BOOT_FLAGS), (int32_t)o.flags);
  set_text_field(field(SYS_OPTIONS_BOOT_VERSION), o.version_text);
  set_text_field(field(SYS_OPTIONS_DO_ARG), o.do_text);
  set_text_field(field(SYS_OPTIONS_LINK_URL), o.link_text);
  set_text_field(field(SYS_OPTIONS_SERVER), o.server_text);
  set_text_field(field(SYS_OPTIONS_BOOT), o.program_path, T_FILE);

  // A packager or stub runs no script named on its command line.
  bool packaged = tovra_edition.flags & (EDITION_PACKAGER | EDITION_STUB);
  ScriptRef ref = packaged ? ScriptRef{} : script_reference(o);
  Cell* script = field(SYS_OPTIONS_SCRIPT);
  switch (ref.kind) {
    case SCRIPT_NONE:
      set_none(script);
      break;
    case SCRIPT_URL:
      set_text_field(script, ref.text, T_URL);
      break;
    case SCRIPT_FILE: {
      // Written in the language's file form: scanned, so %xx escapes decode.
      std::string t = std::string("%") + ref.text;
      Cell v;
      size_t used = 0;
      if (scan_one_value((const uint8_t*)t.c_str(), t.size(), &v, &used) && v.type == T_FILE) *script = v;
      else set_text_field(script, ref.text, T_FILE);
      break;
    }
    case SCRIPT_LOCAL:
      // Local and file forms of a Linux path are the same text.
      set_text_field(script, ref.text, T_FILE);
      break;
  }

  // Script arguments: a block of strings, and the same joined by spaces.
  BootOptions copy = o;
  ScriptArgs sa;
  // A packager or stub has no script of its own to name: every argument
  // goes to the script it runs.
  if (packaged) set_packager_args(&copy, &sa);
  else set_script_args(&copy, &sa);
  Cell* sys_script = get_system_field(SYS_SCRIPT);
  Cell* script_args = object_field(sys_script, SYS_SCRIPT_ARGS);
  Cell* opt_args = field(SYS_OPTIONS_ARGS);
  if (sa.args.empty()) {
    set_none(opt_args);
    set_none(script_args);
  } else {
    SerH blk = make_block(nullptr, (uint32_t)sa.args.size());
    set_series(opt_args, T_BLOCK, blk);
    for (const char* a : sa.args) set_text_field(append_value(blk), a);
    set_text_field(script_args, sa.joined.c_str());
  }

  // Home and the current directory, unless a device layer already set them.
  // A HOME written as "%path" gives the options' home in the language's own
  // form; the user's home takes HOME's text as it stands.  With no HOME (a
  // CGI run) the options' home is the current directory and the user's
  // home stays as it is.
  char cwd[4096];
  const char* here = getcwd(cwd, sizeof cwd);
  const char* home = getenv("HOME");
  bool has_home = home && *home;
  if (field(SYS_OPTIONS_HOME)->type == T_NONE) {
    if (has_home) set_dir_file(field(SYS_OPTIONS_HOME), home + (*home == '%'));
    else if (here) set_dir_file(field(SYS_OPTIONS_HOME), here);
  }
  Cell* user = get_system_field(SYS_USER);
  if (has_home && user->type == T_OBJECT && object_field(user, SYS_USER_HOME)->type == T_NONE)
    set_dir_file(object_field(user, SYS_USER_HOME), home);
  Cell* path = object_field(sys_script, SYS_SCRIPT_PATH);
  if (path->type == T_NONE && here) set_dir_file(path, here);
}

static void set_install_option() {
  Cell* slot = object_field(get_system_field(SYS_OPTIONS), SYS_OPTIONS_INSTALL);
  uint32_t f = boot_options.flags;
  const char* w = f & BOOT_UNINSTALL ? "uninstall" : f & BOOT_REINSTALL ? "reinstall" : f & BOOT_NOINSTALL ? "noinstall" : nullptr;
  if (!w) return;
  init_word(slot, intern_word(w));
  slot->flags |= CF_UNBOUND;
}

static void load_cgi_options() {
  Cell* cgi = object_field(get_system_field(SYS_OPTIONS), SYS_OPTIONS_CGI);
  if (cgi->type != T_OBJECT) return;
  CgiEnvironment env;
  import_cgi_environment(&env);
  for (int i = 0; i < CGI_VARIABLE_COUNT; i++) set_text_field(object_field(cgi, (uint32_t)i + 1), env.values[i]);
  Cell* other = object_field(cgi, CGI_VARIABLE_COUNT + 1);
  if (other->type != T_BLOCK) return;
  for (auto& h : env.other_headers) {
    set_text_field(append_value(VAL_SERIES(other)), h.name.c_str());
    Cell* v = append_value(VAL_SERIES(other));
    if (h.has_value) set_text_field(v, h.value.c_str());
    else set_none(v);
  }
}

// ---- components and the start-up sequence ----------------------------------------

static void load_components() {
  for (const Subsystem* const* s = tovra_edition.subsystems; *s; s++) load_subsystem_component(**s);
}

// An empty DISPLAY names no display: it is the same as none for every part
// that asks (start-up desktop, console window, installer, clipboard, tray).
// One that names a display nobody can reach gets no desktop at start-up,
// whose window nobody could see or close.
static void forget_unusable_display() {
  const char* d = getenv("DISPLAY");
  if (!d || !graphical()) return;
  if (!*d) unsetenv("DISPLAY");
  else if (!x11_display_reachable()) boot_options.flags |= BOOT_NOVIEWTOP;
}

// The C tables the edition fills (pure C, nothing in the heap): the core's
// datatype rows and native routines, the port datatype and the `object`
// scheme, then each subsystem's root cells, hooks, rows, ready tests,
// schemes, native routines and own registration, then each component's
// schemes and native routines.  Boot takes the routine indexes from here as it makes the
// natives, so a process that restores a heap saved after boot gets the same
// tables by running this alone.
void register_edition_tables() {
  const Subsystem* const* table = tovra_edition.subsystems;
  register_core_routines(core_native_table, core_native_count);
  register_port_tables();
  for (const Subsystem* const* s = table; *s; s++) register_subsystem_tables(**s);
  for (const Subsystem* const* s = table; *s; s++) register_component_tables(**s);
}

// What depends on the build alone: the core boot block, the port system,
// each subsystem's registration and init, the base code and the components.
// Nothing here may read the command line, the environment, the current
// directory, the standard streams or the clock, so the state it leaves is
// the same in every run of the edition.
static void choose_boot_image() {
  if (tovra_edition.flags & EDITION_BOOT_DOCS) set_boot_image(boot_image_docs, boot_image_docs_size);
  else set_boot_image(boot_image_nodocs, boot_image_nodocs_size);
}

static void boot_edition_state(const Subsystem* const* table) {
  choose_boot_image();
  boot_core_block(core_native_table, core_native_count);
  init_port_system();
  for (const Subsystem* const* s = table; *s; s++) start_subsystem(**s);
  do_boot_section(BOOT_BASE);
  load_components();
}

// The build makes the image by running the edition with this variable
// naming the file: it stops once the edition's state is built.
static void write_image_if_asked() {
  const char* path = getenv("TOVRA_WRITE_HEAP_IMAGE");
  if (!path || !*path) return;
  collect_garbage();
  exit(write_heap_image(path) ? 0 : 1);
}

// What this run's host decides: system/options and the user's and script's
// directories, the subsystems' own starts (the console ports), then boot
// level 2: the components' start-up blocks and the start-up code.
static void boot_host_state(const Subsystem* const* table) {
  set_system_options();
  for (const Subsystem* const* s = table; *s; s++) run_subsystem_start(**s);
  set_install_option();
  if (boot_options.flags & BOOT_CGI) load_cgi_options();

  boot_level = 2;
  // A component's start block may never return (the FastCGI responder's
  // request loop): words read from then on must already be reclaimable.
  start_reclaiming_words();
  run_component_blocks();
  if (graphical()) reset_file_security_rules();
  do_boot_section(BOOT_INIT);
}

// ---- checking the registration -------------------------------------------------------
// TOVRA_EDITION_TABLES=registered prints the edition's C tables right after
// the registration and exits; =booted prints them after the edition's part
// of start-up.  The two texts must be the same: boot itself registers
// nothing, so the registration alone rebuilds what a heap saved after boot
// needs (tests/boot/edition-tables.r).  Routines are printed as offsets
// from one of this file's, the same in every run of the executable.

static std::string routine_text(const void* fn) {
  if (!fn) return "-";
  char buf[32];
  snprintf(buf, sizeof buf, "%lx",
           (unsigned long)((uintptr_t)fn - (uintptr_t)(void*)&register_edition_tables));
  return buf;
}

template <typename F>
static const void* as_address(F fn) {
  return reinterpret_cast<const void*>(fn);
}

static std::string edition_tables_text() {
  std::string out;
  auto line = [&](std::string text) { out += text + "\n"; };
  for (uint32_t i = 1; i < native_routine_count(); i++)
    line("native " + std::to_string(i) + " " + routine_text(as_address(native_routine(i))));
  for (uint32_t i = 0; i < scheme_row_count(); i++)
    line("scheme " + std::to_string(i) + " " + scheme_row_name(i) + " " +
         routine_text(as_address(scheme_ops((int)i))));
  for (int t = 0; t < T_MAX; t++) {
    const TypeRow& r = type_rows[t];
    line("type " + std::to_string(t) + " " + routine_text(as_address(r.actions)) + " " +
         routine_text(as_address(r.mark)) + " " + routine_text(as_address(r.compare)) + " " +
         routine_text(as_address(r.hash)) + " " + routine_text(as_address(r.mold)) + " " +
         routine_text(as_address(r.construct)) + " " + routine_text(as_address(r.state_flags)) + " " +
         routine_text(as_address(r.close)));
  }
  for (uint32_t k = 0; k < WAIT_KIND_LIMIT; k++)
    line("ready " + std::to_string(k) + " " + routine_text(as_address(wait_ready_test(k))));
  uint32_t first, last;
  for (size_t i = 0; HostMessageHandler h = host_message_handler_at(i, &first, &last); i++)
    line("message " + std::to_string(first) + "-" + std::to_string(last) + " " + routine_text(as_address(h)));
  for (const Subsystem* const* s = tovra_edition.subsystems; *s; s++)
    for (RootSlot* const* r = (*s)->roots; r && *r; r++)
      line("root " + std::to_string((*r)->position) + " " + (*s)->name + " " + (*r)->what);
  list_hooks([](const char* name, const void* routine, void* data) {
    *(std::string*)data += std::string("hook ") + name + " " + routine_text(routine) + "\n";
  }, &out);
  return out;
}

static void print_edition_tables_if(const char* stage) {
  const char* want = getenv("TOVRA_EDITION_TABLES");
  if (!want || strcmp(want, stage) != 0) return;
  std::string text = edition_tables_text();
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
  _exit(0);
}

// TOVRA_STATE_DUMP=booted prints the program's writable memory (its C
// statics) once the edition's part of start-up is done, =started once the
// host's part is too, and exits.  A start from the booted-heap image and a
// cold boot must print the same (tests/harness/state_diff.py): C state that
// boot sets and the image does not carry shows here.
static void print_state_if(const char* stage) {
  const char* want = getenv("TOVRA_STATE_DUMP");
  if (!want || strcmp(want, stage) != 0) return;
  bool ok = print_program_state(stdout);
  fflush(stdout);
  _exit(ok ? 0 : 1);
}

// Boot levels 0-2: from an empty kernel to the evaluated start-up code.
void boot_interpreter() {
  forget_unusable_display();
  quiet_state = boot_options.flags & (BOOT_NOWINDOW | BOOT_QUIET) || getenv("TOVRA_WRITE_HEAP_IMAGE");
  const Subsystem* const* table = tovra_edition.subsystems;
  register_edition_tables();
  print_edition_tables_if("registered");
  // The edition's heap: from the executable's image when it carries one,
  // else built by evaluating the boot scripts.
  bool from_image = init_core_from_image();
  if (!from_image) init_core();
  if (!quiet_state) print_banner();
  if (from_image) {
    choose_boot_image();
    bind_scheme_words();
  } else {
    boot_edition_state(table);
  }
  print_edition_tables_if("booted");
  print_state_if("booted");
  write_image_if_asked();
  boot_host_state(table);
  print_state_if("started");
}
