// Boot: host main, the core boot block, boot levels, components, the native
// bind cursor, halt and quit, shutdown and the console prompt loop.
//
// The core boot block is generated from src/boot/*.r and scanned at build
// time into value images (kernel/image.h), in two variants: with
// documentation strings and without, chosen by the edition record.  Loaded,
// it is one block of eight section blocks kept in a root cell; native code
// reaches its words, texts and templates by the positions generated into
// boot_consts.h.
//
// Control: raising an error, halt and quit unwind as C++ exceptions.  Host
// main has two catch points of its own: the top level (any jump there goes
// to shutdown) and the script level (armed from boot level 3, and on every
// pass of the prompt loop), which restores the interpreter state it saved.
#include "platform/signals.h"
#include "kernel/boot.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boot_block.h"   // the build date (the block itself comes as images)
#include "boot_consts.h"
#include "host/options.h"
#include "kernel/image.h"
#include "natives/checksum.h"
#include "natives/compress.h"
#include "host/console.h"
#include "ports/port.h"

int boot_level = 0;
int exit_code = 0;

extern const NativeFn core_native_table[CORE_NATIVE_COUNT];
// The core boot block's images (gen/boot_images.cpp, made by tools/bootimage).
extern const uint8_t boot_image_docs[];
extern const uint32_t boot_image_docs_size;
extern const uint8_t boot_image_nodocs[];
extern const uint32_t boot_image_nodocs_size;

// Services of other subsystems that boot starts and stops.
void init_console_ports();            // ports/console_port.cpp
void reset_file_policy_after_boot();  // ports/file.cpp
// Services not written yet: do-nothing stand-ins that the real routine
// overrides.
__attribute__((weak)) void init_serial_names() {}
__attribute__((weak)) void stop_network() {}
__attribute__((weak)) void destroy_all_windows() {}

namespace {

Cell* boot_block_root = nullptr;   // the loaded boot block (block of sections)
Cell* system_root = nullptr;       // the system object value
Sym builtin_words[BUILTIN_WORD_COUNT];

// The native bind cursor.
const NativeFn* cursor_table = nullptr;
uint32_t cursor_count = 0;
uint32_t cursor_pos = 0;

bool quiet_state = false;
bool quit_had_message = false;
volatile sig_atomic_t interrupted = 0;

bool graphical() { return tovra_edition.flags & EDITION_GRAPHICAL; }

// ---- small helpers ---------------------------------------------------------------

Cell* object_field(const Cell* obj, uint32_t n) {
  CtxH c = VAL_CTX(obj);
  if (n >= CTX_LEN(c)) fatal_error(FATAL_CONTEXT_OUT_OF_STEP);
  return CTX_VALUE(c, n);
}

void set_string_field(Cell* slot, const char* text, uint8_t type = T_STRING) {
  if (!text) {
    set_none(slot);
    return;
  }
  SerH s = make_string(text, (uint32_t)strlen(text));
  set_series(slot, type, s);
}

// The global word's value slot, adding the word when it is new.
Cell* global_slot(const char* name) {
  Sym canon = canonical_of(intern_word(name));
  Cell* v = get_global_value(canon);
  return v ? v : define_global(name, T_UNSET, 0);
}

Cell* scan_value(const char* text, Cell* out) {
  size_t used = 0;
  if (!scan_one_value((const uint8_t*)text, strlen(text), out, &used)) set_none(out);
  return out;
}

void signal_escape(int) {
  interrupted = 1;
  ev.escape_pending = 1;
}

}  // namespace

// ---- the core boot block ---------------------------------------------------------

void load_boot_block() {
  if (boot_block_root) return;
  bool docs = tovra_edition.flags & EDITION_BOOT_DOCS;
  const uint8_t* data = docs ? boot_image_docs : boot_image_nodocs;
  size_t size = docs ? boot_image_docs_size : boot_image_nodocs_size;
  // The loader checks the image against what it really holds; a damaged
  // block stops here, never half-built.
  SerH blk = load_value_image(data, size);
  if (!blk) {
    fprintf(stderr, "tovra: the core boot block is damaged\n");
    fatal_error(FATAL_BAD_BOOT_SCRIPT);
  }
  SaveMark keep;
  save_series(blk);   // until the sections are pinned below
  if (SER_TAIL(blk) < 1 || BLK_HEAD(blk)->type != T_BLOCK) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  SerH sections = VAL_SERIES(BLK_HEAD(blk));
  if (SER_TAIL(sections) != BOOT_SECTIONS) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  for (uint32_t i = 0; i < BOOT_SECTIONS; i++)
    if (BLK_AT(sections, i)->type != T_BLOCK) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  boot_block_root = pin_block_in_root(sections);
}

Cell* boot_section_cell(int n) { return BLK_AT(VAL_SERIES(boot_block_root), (uint32_t)n); }

Cell* boot_text_cell(int n) {
  Cell* sec = boot_section_cell(BOOT_TEXTS);
  if (sec->type != T_BLOCK || n < 0 || (uint32_t)n >= VAL_TAIL(sec)) return NONE_CELL;
  return BLK_AT(VAL_SERIES(sec), (uint32_t)n);
}

const char* boot_text(int n) {
  Cell* c = boot_text_cell(n);
  if (!is_any_string(c->type)) return "";
  return (const char*)VAL_BIN(c);
}

Sym builtin_word(int n) { return n >= 0 && n < BUILTIN_WORD_COUNT ? builtin_words[n] : 0; }

Cell* get_system_object() { return system_root; }
Cell* get_system_field(int n) { return object_field(system_root, (uint32_t)n); }

Cell* get_standard_field(int n) {
  Cell* std = get_system_field(SYS_STANDARD);
  if (std->type != T_OBJECT) return NONE_CELL;
  return object_field(std, (uint32_t)n);
}

// The built-in word table: the symbol of each value of section 4; a
// set-word only marks a group and names no word.
static void read_builtin_words() {
  Cell* sec = boot_section_cell(BOOT_WORDS);
  if (VAL_TAIL(sec) != BUILTIN_WORD_COUNT) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  for (uint32_t i = 0; i < BUILTIN_WORD_COUNT; i++) {
    Cell* w = BLK_AT(VAL_SERIES(sec), i);
    builtin_words[i] = w->type == T_WORD ? VAL_SYM(w) : 0;
  }
}

// ---- natives -------------------------------------------------------------------

void set_native_cursor(const NativeFn* table, uint32_t count) {
  cursor_table = table;
  cursor_count = count;
  cursor_pos = 0;
}

// Once a boot script has run, `native` must find nothing to hand out: a
// script calling it later gets bad-internal, not the next routine of some
// table (or a stale pointer past its end).
void clear_native_cursor() { set_native_cursor(nullptr, 0); }

Cell* N_native(Cell* args, Pos*) {
  if (!cursor_table || cursor_pos >= cursor_count) raise_error(ERR_BAD_INTERNAL);
  Cell* spec = &args[0];
  SaveMark keep;
  SerH s = VAL_SERIES(spec);
  if (VAL_INDEX(spec) != 0) {
    s = copy_block_part(s, VAL_INDEX(spec), 0, false);
    save_series(s);
  }
  NativeFn fn = cursor_table[cursor_pos++];
  make_native(RESULT_CELL, s, fn);
  return RESULT_CELL;
}

void init_core_natives() {
  set_native_cursor(core_native_table, CORE_NATIVE_COUNT);
  define_native("native spec [block!]", N_native, T_NATIVE);
  set_unset(global_slot("nothing"));
  set_none(global_slot("none"));
  set_logic(global_slot("true"), true);
  set_logic(global_slot("false"), false);
  set_decimal(global_slot("pi"), 3.141592653589793);
  set_logic(global_slot("net-watch"), false);
  Cell* sec = boot_section_cell(BOOT_NATIVES);
  try {
    do_global_block(VAL_SERIES(sec), 0);
  } catch (...) {
    clear_native_cursor();
    throw;
  }
  if (cursor_pos != CORE_NATIVE_COUNT) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  clear_native_cursor();
}

// ---- the system object ----------------------------------------------------------

void init_system_object() {
  Cell* sec = boot_section_cell(BOOT_SYSTEM);
  do_global_block(VAL_SERIES(sec), 0);
  Cell* sys = get_global_value(canonical_of(intern_word("system")));
  if (!sys || sys->type != T_OBJECT) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  system_root = alloc_root_cell();
  *system_root = *sys;

  Cell v;
  // The first three numbers are the language version; 4.2 names Linux on
  // x86 (the 64-bit build says so in the banner).
  scan_value("2.7.8.4.2", &v);
  *get_system_field(SYS_VERSION) = v;
  set_cell(&v, T_OBJECT, global_context);
  *get_system_field(SYS_WORDS) = v;
  Cell* product = get_system_field(SYS_PRODUCT);
  init_word(product, intern_word(tovra_edition.product));
  product->flags |= CF_UNBOUND;
}

// ---- system/options from the command line ------------------------------------------

static void set_dir_file(Cell* slot, std::string dir) {
  if (dir.empty()) {
    set_none(slot);
    return;
  }
  if (dir.back() != '/') dir += '/';
  set_string_field(slot, dir.c_str(), T_FILE);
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
  set_string_field(field(SYS_OPTIONS_BOOT_VERSION), o.version_text);
  set_string_field(field(SYS_OPTIONS_DO_ARG), o.do_text);
  set_string_field(field(SYS_OPTIONS_LINK_URL), o.link_text);
  set_string_field(field(SYS_OPTIONS_SERVER), o.server_text);
  set_string_field(field(SYS_OPTIONS_BOOT), o.program_path, T_FILE);

  ScriptRef ref = script_reference(o);
  Cell* script = field(SYS_OPTIONS_SCRIPT);
  switch (ref.kind) {
    case SCRIPT_NONE:
      set_none(script);
      break;
    case SCRIPT_URL:
      set_string_field(script, ref.text, T_URL);
      break;
    case SCRIPT_FILE: {
      // Written in the language's file form: scanned, so %xx escapes decode.
      std::string t = std::string("%") + ref.text;
      Cell v;
      scan_value(t.c_str(), &v);
      if (v.type == T_FILE) *script = v;
      else set_string_field(script, ref.text, T_FILE);
      break;
    }
    case SCRIPT_LOCAL:
      // Local and file forms of a Linux path are the same text.
      set_string_field(script, ref.text, T_FILE);
      break;
  }

  // Script arguments: a block of strings, and the same joined by spaces.
  BootOptions copy = o;
  ScriptArgs sa;
  set_script_args(&copy, &sa);
  Cell* sys_script = get_system_field(SYS_SCRIPT);
  Cell* script_args = object_field(sys_script, SYS_SCRIPT_ARGS);
  Cell* opt_args = field(SYS_OPTIONS_ARGS);
  if (sa.args.empty()) {
    set_none(opt_args);
    set_none(script_args);
  } else {
    SerH blk = make_block(nullptr, (uint32_t)sa.args.size());
    set_series(opt_args, T_BLOCK, blk);
    for (const char* a : sa.args) set_string_field(append_value(blk), a);
    set_string_field(script_args, sa.joined.c_str());
  }

  // Home and the current directory, unless a device layer already set them.
  const char* home = getenv("HOME");
  if (field(SYS_OPTIONS_HOME)->type == T_NONE && home && *home) set_dir_file(field(SYS_OPTIONS_HOME), home);
  Cell* user = get_system_field(SYS_USER);
  if (user->type == T_OBJECT && object_field(user, SYS_USER_HOME)->type == T_NONE)
    *object_field(user, SYS_USER_HOME) = *field(SYS_OPTIONS_HOME);
  Cell* path = object_field(sys_script, SYS_SCRIPT_PATH);
  if (path->type == T_NONE) {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) set_dir_file(path, buf);
  }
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
  for (int i = 0; i < CGI_VARIABLE_COUNT; i++) set_string_field(object_field(cgi, (uint32_t)i + 1), env.values[i]);
  Cell* other = object_field(cgi, CGI_VARIABLE_COUNT + 1);
  if (other->type != T_BLOCK) return;
  for (auto& h : env.other_headers) {
    set_string_field(append_value(VAL_SERIES(other)), h.name.c_str());
    Cell* v = append_value(VAL_SERIES(other));
    if (h.has_value) set_string_field(v, h.value.c_str());
    else set_none(v);
  }
}

// ---- components ----------------------------------------------------------------

static bool header_field_is(const Cell* hdr, const char* name, uint8_t type) {
  Cell w;
  init_word(&w, intern_word(name));
  Cell* v = find_word_value(VAL_CTX(hdr), &w);
  return v && v->type == type;
}

void load_component(const ComponentEntry& c) {
  Cell* comps = get_system_field(SYS_COMPONENTS);
  if (comps->type != T_BLOCK) fatal_error(FATAL_COMPONENTS_NOT_BLOCK);
  SerH list = VAL_SERIES(comps);
  uint32_t entry = SER_TAIL(list);
  for (int i = 0; i < 3; i++) set_none(append_value(list));

  SaveMark keep;
  SerH blk;
  if (is_value_image(c.script, c.script_size)) {
    // Scanned when the interpreter was built.
    blk = load_value_image(c.script, c.script_size);
    if (!blk) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  } else {
    std::vector<uint8_t> text;
    static const char product_word[] = "tovra";
    bool plain = c.script_size >= 5;
    for (int i = 0; plain && i < 5; i++) plain = tolower(c.script[i]) == product_word[i];
    if (plain) text.assign(c.script, c.script + c.script_size);
    else if (press_inflate_bytes(c.script, c.script_size, text) != Z_OK) fatal_error(FATAL_BAD_BOOT_SCRIPT);
    text.push_back(0);
    blk = scan_source(text.data(), text.size() - 1);
  }
  save_series(blk);

  // A script is the header word, its header block, then the body.
  if (SER_TAIL(blk) < 2 || !is_word_kind(BLK_AT(blk, 0)->type) || BLK_AT(blk, 1)->type != T_BLOCK)
    fatal_error(FATAL_BAD_BOOT_SCRIPT);
  Cell* std_script = get_standard_field(STD_SCRIPT);
  Cell hdr = *build_object(BLK_AT(blk, 1), VAL_CTX(std_script), nullptr, 2);
  save_value(&hdr);
  if (!header_field_is(&hdr, "Title", T_STRING) || !header_field_is(&hdr, "Date", T_DATE) ||
      !header_field_is(&hdr, "Name", T_WORD) || !header_field_is(&hdr, "Version", T_TUPLE))
    fatal_error(FATAL_BAD_BOOT_SCRIPT);
  Cell w;
  init_word(&w, intern_word("Name"));
  *BLK_AT(list, entry) = *find_word_value(VAL_CTX(&hdr), &w);
  *BLK_AT(list, entry + 1) = hdr;

  // The cursor is emptied however the script ends, so no routine of this
  // table can be taken by a later `native`.
  struct CursorScope {
    CursorScope(const ComponentEntry& e) { set_native_cursor(e.natives, e.native_count); }
    ~CursorScope() { clear_native_cursor(); }
  } cursor(c);
  bind_global_block(BLK_AT(blk, 2));
  Cell* result = do_block(blk, 2);
  if (result->type == T_BLOCK) *BLK_AT(VAL_SERIES(get_system_field(SYS_COMPONENTS)), entry + 2) = *result;
}

static void load_components() {
  for (const ComponentEntry* c = tovra_edition.components; c && c->natives; c++)
    if (!c->init || c->init()) load_component(*c);
}

void run_component_blocks() {
  Cell* comps = get_system_field(SYS_COMPONENTS);
  if (comps->type != T_BLOCK) return;
  for (uint32_t i = 2; i < VAL_TAIL(comps); i += 3) {
    Cell* b = BLK_AT(VAL_SERIES(comps), i);
    if (b->type == T_BLOCK) do_block(VAL_SERIES(b), VAL_INDEX(b));
    comps = get_system_field(SYS_COMPONENTS);
  }
}

Cell* find_component(const Cell* name) {
  Cell* comps = get_system_field(SYS_COMPONENTS);
  if (comps->type != T_BLOCK) return nullptr;
  for (uint32_t i = 0; i + 1 < VAL_TAIL(comps); i += 3) {
    Cell* w = BLK_AT(VAL_SERIES(comps), i);
    if (is_word_kind(w->type) && VAL_CANON(w) == VAL_CANON(name)) {
      Cell* hdr = BLK_AT(VAL_SERIES(comps), i + 1);
      return hdr->type == T_OBJECT ? BLK_HEAD(CTX_VALUES(VAL_CTX(hdr))) : nullptr;
    }
  }
  return nullptr;
}

static void drop_boot_sections() {
  static const int dropped[] = {BOOT_ACTIONS, BOOT_NATIVES, BOOT_BASE, BOOT_SYSTEM, BOOT_WORDS, BOOT_INIT};
  for (int n : dropped) set_none(boot_section_cell(n));
}

// ---- quit --------------------------------------------------------------------------

void quit_interpreter(const char* message) {
  if (message) {
    if (exit_code == 0) exit_code = 20;
    if (exit_code > 0) print_line(message);
    quit_had_message = true;
  }
  throw QuitSignal{exit_code};
}

// ---- the console prompt loop ------------------------------------------------------

namespace {

// Reads one line from standard input without its line end; false at the end
// of input.  An interrupt (Ctrl+C) while waiting answers an empty line with
// `interrupted` set.
bool read_console_line(std::string& line) {
  line.clear();
  for (;;) {
    char c;
    ssize_t n = read(0, &c, 1);
    if (n == 0) return !line.empty();
    if (n < 0) {
      if (errno == EINTR) {
        if (interrupted) return true;
        continue;
      }
      return false;
    }
    if (c == '\n') return true;
    if (c != '\r') line += c;
  }
}

// The console object's field as text, formed, cut at 64 characters.
std::string console_text(int field) {
  Cell* con = get_system_field(SYS_CONSOLE);
  if (con->type != T_OBJECT) return "";
  Cell* v = object_field(con, (uint32_t)field);
  Cell val = *v;
  if (val.type == T_BLOCK && field == SYS_CONSOLE_PROMPT) {
    // A prompt block is evaluated on every pass; when it fails the prompt
    // goes back to ">> " and the failure is reported as bad-prompt.
    save_value(&val);
    Cell r = *do_block_caught(Pos{VAL_SERIES(&val), VAL_INDEX(&val)}, true);
    if (r.type == T_ERROR && !is_throw_value(&r)) {
      set_string_field(object_field(get_system_field(SYS_CONSOLE), (uint32_t)field), ">> ");
      raise_error(ERR_BAD_PROMPT);
    }
    val = r;
  }
  if (val.type == T_NONE) return "";
  SerH s = mold_to_string(&val, MOLD_FORM);
  std::string out((const char*)STR_HEAD(s), SER_TAIL(s));
  if (out.size() > 64) out.resize(64);
  return out;
}

void run_console_loop() {
  std::string text;
  for (;;) {
    // One catch point per pass, left by every way out of the pass.
    CatchScope scope;
    try {
      bool echo = console_interactive();
      if (echo) print_cstr(console_text(SYS_CONSOLE_PROMPT).c_str());
      int n = console_continuation(text);
      if (n == CONSOLE_ESCAPE) {
        // Escape while a line was typed: drop it, show the escape text.
        interrupted = 0;
        report_escape();
        continue;
      }
      if (n < 0) {
        if (echo) print_newline();
        return;
      }
      SaveMark keep;
      SerH blk = scan_source((const uint8_t*)text.c_str(), text.size());
      save_series(blk);
      if (SER_TAIL(blk) == 0) continue;
      bind_global_block(BLK_HEAD(blk));
      Cell result = *do_block_caught(Pos{blk, 0}, true);
      *LAST_RESULT_CELL = result;
      save_value(&result);
      if (result.type == T_ERROR) {
        print_error(&result);
        continue;
      }
      if (echo && (result.type == T_DATATYPE || result.type >= T_WORD)) {
        std::string out = console_text(SYS_CONSOLE_RESULT);
        SerH m = mold_to_string(&result, 0);
        size_t n = SER_TAIL(m) > 128 ? 128 : SER_TAIL(m);
        out.append((const char*)STR_HEAD(m), n);
        print_line(out.c_str());
      }
    } catch (RaiseSignal&) {
      // Raised outside the evaluation (the scanner, the prompt).
      scope.restore();
      Cell err = *THROWN_CELL;
      print_error(&err);
    } catch (HaltSignal&) {
      scope.restore();
      interrupted = 0;
      reset_console_input();
    }
  }
}

// ---- host main ----------------------------------------------------------------------

// Shown while the interpreter starts.  The title line (product, version,
// platform, build date) is `about`'s, printed once the prompt is ready, so
// the banner does not say it too.
void print_banner() { print_line("Starting Tovra..."); }

// Evaluates a boot section bound to the global context.
void do_section(int n) {
  Cell* sec = boot_section_cell(n);
  if (sec->type == T_BLOCK) do_global_block(VAL_SERIES(sec), VAL_INDEX(sec));
}

bool script_given() {
  Cell* s = object_field(get_system_field(SYS_OPTIONS), SYS_OPTIONS_SCRIPT);
  return s->type != T_NONE;
}

}  // namespace

// Boot levels 0-2: from an empty kernel to the evaluated start-up code.
void boot_interpreter() {
  quiet_state = boot_options.flags & (BOOT_NOWINDOW | BOOT_QUIET);
  init_memory();
  init_print_buffers();
  init_symbol_table();
  init_global_context();
  init_evaluator();
  if (!quiet_state) print_banner();

  // Loads the boot block (after the operator words, which must be the
  // first symbols of their range) and evaluates the action section.
  init_datatypes();
  read_builtin_words();
  init_core_natives();
  init_system_object();
  init_errors();
  boot_level = 1;

  set_system_options();
  init_port_system();
  init_compress_scheme(get_standard_field(STD_COMPRESS));
  init_checksum_scheme();
  init_console_ports();
  init_serial_names();
  do_section(BOOT_BASE);
  set_install_option();
  load_components();
  if (boot_options.flags & BOOT_CGI) load_cgi_options();

  boot_level = 2;
  run_component_blocks();
  if (graphical()) reset_file_policy_after_boot();
  do_section(BOOT_INIT);
}

static int run_interpreter();

int host_main() {
  // A SIGINT ignored from the start (a job a non-interactive shell put in
  // the background) is not meant for us: it stays ignored.
  struct sigaction sa {};
  sigaction(SIGINT, nullptr, &sa);
  if (sa.sa_handler != SIG_IGN) {
    sa = {};
    sa.sa_handler = signal_escape;
    sigaction(SIGINT, &sa, nullptr);   // no SA_RESTART: a blocked read returns
  }

  // The interpreter runs on a thread with a large fixed stack, so the stack
  // checks are the same on every machine.  Only that thread takes Ctrl+C
  // and SIGTERM, so either reaches the read it is blocked in.
  sigset_t intr, old;
  sigemptyset(&intr);
  sigaddset(&intr, SIGINT);
  sigaddset(&intr, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &intr, &old);
  int code = 0;
  run_on_big_stack([&] {
    pthread_sigmask(SIG_UNBLOCK, &intr, nullptr);
    code = run_interpreter();
  });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return code;
}

// Reports an uncaught error.  When the output itself is what failed (a
// closed pipe on standard output), writing the report raises again: the
// report is dropped, and the caller still ends the run as failed.
static void report_uncaught_error(const Cell* err) {
  try {
    print_error(err);
  } catch (RaiseSignal&) {
  }
}

static int run_interpreter() {
  int jump = 0;   // 0 normal end, 1 plain quit, 2 halt/error before level 3 or quit with a message
  try {
    try {
      boot_interpreter();
    } catch (RaiseSignal&) {
      Cell err = *THROWN_CELL;
      report_uncaught_error(&err);
      throw HaltSignal{};
    } catch (HaltSignal&) {
      // Start-up did not finish: whatever stopped it, the run failed.
      if (exit_code == 0) exit_code = 1;
      throw;
    }

    boot_level = 3;
    if (boot_options.flags & BOOT_TRACE) ev.trace = true;
    drop_boot_sections();

    // The script level: the final start-up code runs once; a halt or an
    // uncaught error in it lands here.
    bool failed = false;
    bool escaped = false;   // halted by an interrupt
    CatchState cs;
    save_catch_state(&cs);
    try {
      Cell* sec = boot_section_cell(BOOT_START);
      bind_global_block(VAL_BLK(sec));
      Cell r = *do_block_caught(Pos{VAL_SERIES(sec), VAL_INDEX(sec)}, true);
      if (r.type == T_ERROR) {
        save_value(&r);
        report_uncaught_error(&r);
        failed = true;
      }
    } catch (HaltSignal& h) {
      restore_catch_state(&cs);
      escaped = h.escape;
    } catch (RaiseSignal&) {
      // Raised outside any catch point of the script (while printing a
      // result, say): the run failed.
      restore_catch_state(&cs);
      failed = true;
    }
    // With no prompt to come back to, a script that failed must not report
    // success: the caller sees exit code 1.  One stopped by an interrupt
    // ends as interrupted (130), as shells report a Ctrl+C.
    bool prompt = !(boot_options.flags & BOOT_NOWINDOW);
    bool no_prompt = !prompt || (script_given() && !isatty(0));
    if (failed && no_prompt) {
      if (exit_code == 0) exit_code = 1;
      prompt = false;
    }
    if (escaped && no_prompt) {
      exit_code = INTERRUPTED_EXIT_CODE;
      prompt = false;
    }
    if (prompt) run_console_loop();
  } catch (HaltSignal&) {
    jump = 2;
  } catch (QuitSignal& q) {
    exit_code = q.code ? q.code : exit_code;
    jump = quit_had_message ? 2 : 1;
  }

  if (graphical()) destroy_all_windows();
  try {
    close_all_ports();
  } catch (...) {
  }
  stop_network();

  bool console_edition = !graphical();
  if (console_edition && quiet_state) return exit_code;
  if (jump == 2) {
    if (exit_code < 0) exit_code = -exit_code;
    return exit_code;
  }
  if (exit_code != 0 && isatty(0) && !termination_requested()) {
    print_cstr("** Press enter to quit...\n");
    std::string line;
    restore_console_terminal();   // a cooked line: Enter ends it
    read_console_line(line);
  }
  return exit_code;
}
