// Boot: the core boot block, boot levels, the start of the kernel, the
// native bind cursor, components, and halt and quit.
//
// The core boot block is generated from src/boot/*.r and scanned at build
// time into value images (kernel/value_image.h), in two variants: with
// documentation strings and without, chosen by the edition record.  Loaded,
// it is one block of eight section blocks kept in a root cell; native code
// reaches its words, texts and templates by the positions generated into
// boot_consts.h.
//
// The process around the kernel (the command line, the subsystems of the
// edition, the prompt loop, shutdown) is the host's: src/host/startup.cpp
// runs the start-up sequence with the steps below, src/host/host_main.cpp
// the rest.
#include "boot_args.h"
#include "kernel/heap_image.h"
#include "kernel/boot.h"
#include "kernel/eval.h"
#include "kernel/error.h"
#include "kernel/dispatch.h"
#include "kernel/typerow.h"
#include "kernel/fatal.h"
#include "kernel/native_table.h"
#include "kernel/memory.h"
#include "types/object.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "boot_consts.h"
#include "kernel/value_image.h"
#include "kernel/print.h"
#include "kernel/scan.h"
#include "platform/press.h"
#include "platform/process.h"
#include "platform/state_dump.h"

int exit_code = 0;
bool quit_had_message = false;

namespace {

Cell* boot_block_root() { return root_cell(RC_BOOT_BLOCK); }   // the loaded boot block (block of sections)
Cell* system_root() { return root_cell(RC_SYSTEM); }       // the system object value
Cell* system_boot_root() { return root_cell(RC_SYSTEM_BOOT); }  // a copy of the system object as boot made it
Sym builtin_words[BUILTIN_WORD_COUNT];

// The native bind cursor.
const NativeFn* cursor_table = nullptr;
uint32_t cursor_count = 0;
uint32_t cursor_pos = 0;

// The image of the core boot block the edition boots (set by start-up).
const uint8_t* boot_image = nullptr;
size_t boot_image_size = 0;

// ---- small helpers ---------------------------------------------------------------

// The global word's value slot, adding the word when it is new.
Cell* global_slot(const char* name) {
  Sym canon = canonical_of(intern_word(name));
  Cell* v = get_global_value(canon);
  return v ? v : define_global(name, T_UNSET, 0);
}

}  // namespace

Cell* object_field(const Cell* obj, uint32_t n) {
  CtxH c = VAL_CTX(obj);
  if (n >= CTX_LEN(c)) fatal_error(FATAL_CONTEXT_OUT_OF_STEP);
  return CTX_VALUE(c, n);
}

void set_text_field(Cell* slot, const char* text, uint8_t type) {
  if (!text) {
    set_none(slot);
    return;
  }
  SerH s = make_string(text, (uint32_t)strlen(text));
  set_series(slot, type, s);
}

// ---- the core boot block ---------------------------------------------------------

void set_boot_image(const uint8_t* image, size_t size) {
  boot_image = image;
  boot_image_size = size;
}

void load_boot_block() {
  if (boot_block_root()->type == T_BLOCK) return;
  // The loader checks the image against what it really holds; a damaged
  // (or missing) block stops here, never half-built.
  SerH blk = boot_image ? load_value_image(boot_image, boot_image_size) : 0;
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
  pin_block_in_root(RC_BOOT_BLOCK, sections);
}

Cell* boot_section_cell(int n) { return BLK_AT(VAL_SERIES(boot_block_root()), (uint32_t)n); }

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

Cell* get_system_object() { return system_root(); }
Cell* get_system_field(int n) { return object_field(system_root(), (uint32_t)n); }

Cell* field_or_null(const Cell* obj, uint32_t n) {
  if (!obj || obj->type != T_OBJECT || n >= CTX_LEN(VAL_CTX(obj))) return nullptr;
  return CTX_VALUE(VAL_CTX(obj), n);
}

// A script may replace system/script, system/standard or one of its
// templates with anything; native code that reads them by field number then
// gets the object boot put there instead of reading past a shorter one.
Cell* get_system_object_field(int n) {
  Cell* live = get_system_field(n);
  Cell* boot = field_or_null(system_boot_root(), (uint32_t)n);
  if (!boot || boot->type != T_OBJECT) return live;
  if (live->type == T_OBJECT && CTX_LEN(VAL_CTX(live)) >= CTX_LEN(VAL_CTX(boot))) return live;
  return boot;
}

Cell* get_standard_field(int n) {
  Cell* live = field_or_null(get_system_object_field(SYS_STANDARD), (uint32_t)n);
  if (live && live->type == T_OBJECT) return live;
  Cell* boot = field_or_null(field_or_null(system_boot_root(), SYS_STANDARD), (uint32_t)n);
  if (boot && boot->type == T_OBJECT) return boot;
  return live ? live : NONE_CELL;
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

// Its frame: `native spec [block!]`, defined by hand below.
namespace ARG_native { constexpr int spec = 0; }

Cell* N_native(Cell* args, Pos*) {
  if (!cursor_table || cursor_pos >= cursor_count) raise_error(ERR_BAD_INTERNAL);
  Cell* spec = &args[ARG_native::spec];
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

void register_core_routines(const NativeFn* natives, uint32_t native_count) {
  init_type_action_table();
  reset_native_routines();
  // In the order boot makes them: the two natives the action section
  // needs, `native` itself, then the core table as natives.r lists it.
  for (NativeFn fn : {N_action, N_infix, N_native}) register_native_routine(fn);
  for (uint32_t i = 0; i < native_count; i++) register_native_routine(natives[i]);
}

void init_core_natives(const NativeFn* natives, uint32_t native_count) {
  set_native_cursor(natives, native_count);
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
  if (cursor_pos != native_count) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  clear_native_cursor();
}

// ---- the system object ----------------------------------------------------------

void init_system_object() {
  Cell* sec = boot_section_cell(BOOT_SYSTEM);
  do_global_block(VAL_SERIES(sec), 0);
  Cell* sys = get_global_value(canonical_of(intern_word("system")));
  if (!sys || sys->type != T_OBJECT) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  *system_root() = *sys;
  // The objects themselves, not the system object that holds them: a
  // script setting a field of system must not change the fallback.
  set_cell(system_boot_root(), T_OBJECT, copy_context(VAL_CTX(sys), false));

  Cell v;
  size_t used = 0;
  // The first three numbers are the language version; 4.2 names Linux on
  // x86 (the 64-bit build says so in the banner).
  if (!scan_one_value((const uint8_t*)"2.7.8.4.2", 9, &v, &used)) fatal_error(FATAL_BAD_BOOT_SCRIPT);
  *get_system_field(SYS_VERSION) = v;
  set_cell(&v, T_OBJECT, global_context);
  *get_system_field(SYS_WORDS) = v;
  Cell* product = get_system_field(SYS_PRODUCT);
  init_word(product, intern_word(tovra_edition.product));
  product->flags |= CF_UNBOUND;
}

// Keeps system/standard/error as the errors' template and system/error as
// their catalogue, found by name in the system object just made.
void init_errors() {
  auto field = [](const Cell* obj, const char* name) -> const Cell* {
    return obj && obj->type == T_OBJECT ? context_field(VAL_CTX(obj), name) : nullptr;
  };
  const Cell* system = get_global_value(canonical_word("system"));
  const Cell* catalog = field(system, "error");
  const Cell* tmpl = field(field(system, "standard"), "error");
  if (!catalog || !tmpl || tmpl->type != T_OBJECT) fatal_error(FATAL_BOOT, 0);
  init_errors_from(tmpl, catalog);
}

// ---- the start of the kernel ---------------------------------------------------------

void init_core() {
  init_memory();
  init_print_buffers();
  init_symbol_table();
  init_global_context();
  init_evaluator();
}

bool init_core_from_image() {
  // Before the image: the image's own values of the evaluator's state (the
  // operator range) replace the defaults this sets.
  init_evaluator_state();
  if (read_heap_image() != HEAP_IMAGE_READ) return false;
  boot_level = 1;
  return true;
}

bool print_program_state(FILE* out) {
  NamedRange arena{"arena", (uintptr_t)node_arena, node_arena_size()};
  return print_writable_memory(out, &arena, 1);
}

void boot_core_block(const NativeFn* natives, uint32_t native_count) {
  // Loads the boot block (after the operator words, which must be the
  // first symbols of their range) and evaluates the action section.
  init_datatypes();
  read_builtin_words();
  init_core_natives(natives, native_count);
  init_system_object();
  init_errors();
  boot_level = 1;
}

void do_boot_section(int n) {
  Cell* sec = boot_section_cell(n);
  if (sec->type == T_BLOCK) do_global_block(VAL_SERIES(sec), VAL_INDEX(sec));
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
  Cell hdr = *build_object(BLK_AT(blk, 1), VAL_CTX(std_script), nullptr, BUILD_CONSTRUCT);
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

void drop_boot_sections() {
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

// ---- the datatypes and actions -----------------------------------------------------

static int action_count = 0;     // the last action number given
static SerH datatype_block = 0;  // the `datatypes` block

static const char* const op_names[] = {"+",  "-",  "*",  "/",  "//", "**", "and", "or",  "xor", "=?",
                                       "=",  "==", "<>", "!=", "<",  ">",  "<=",  ">=",  "!=="};

// At boot these names are new; a word someone bound earlier (a test that
// started the kernel its own way) is given the value instead.
static Cell* define_or_reuse(const char* name, uint8_t type, uint32_t w1) {
  Cell* v = get_global_value(canonical_of(intern_word(name)));
  if (!v) return define_global(name, type, w1);
  set_cell(v, type, w1);
  return v;
}

static void find_operator_range();

void init_datatype_words() {
  init_evaluator();
  action_count = 0;
  datatype_block = make_block(nullptr, T_MAX);
  pin_block_in_root(RC_DATATYPES, datatype_block);

  // The datatype words come first, so a datatype's symbol is its number + 1
  // and its global slot is its number.
  char name[40];
  for (int t = 0; t < T_MAX; t++) {
    snprintf(name, sizeof name, "%s!", datatype_names[t]);
    Cell* v = define_or_reuse(name, T_DATATYPE, (uint32_t)t);
    datatype_symbol(t);
    init_datatype_cell(v, t);
    *append_value(datatype_block) = *v;
  }

  // Type tests: `integer?` and friends are actions numbered 0 whose spec
  // carries the datatype number.
  Cell any_type;
  init_datatype_cell(&any_type, T_ANY_TYPE);
  Sym value_word = intern_word("value");
  for (int t = 0; t < T_MAX; t++) {
    if (t == T_SYMBOL) continue;
    SaveMark mark;
    SerH spec = make_block(nullptr, 4);
    save_series(spec);
    snprintf(name, sizeof name, "Returns TRUE for %s values.", datatype_names[t]);
    set_series(append_value(spec), T_STRING, make_string_c(name));
    init_word(append_value(spec), value_word);
    set_series(append_value(spec), T_BLOCK, make_block(&any_type, 1));
    set_integer(append_value(spec), t);
    Cell test;
    make_action(&test, spec, 0, T_ACTION);
    save_value(&test);   // defining the word below may collect
    snprintf(name, sizeof name, "%s?", datatype_names[t]);
    *define_or_reuse(name, T_ACTION, 0) = test;
  }

  find_operator_range();
}

// The operator words are new at boot, so they get consecutive symbols: a
// word is an operator word when its canonical symbol lies in their range.
static void find_operator_range() {
  Sym lo = 0, hi = 0;
  for (const char* op : op_names) {
    Cell w;
    init_word(&w, intern_word(op));
    bind_global_word(&w);
    Sym k = canonical_of(VAL_SYM(&w));
    if (!lo || k < lo) lo = k;
    if (k > hi) hi = k;
  }
  ev.op_first = lo;
  ev.op_last = hi;
}

// Every action named by the global word that holds it.
static void name_actions() {
  for (uint32_t i = 1; i < CTX_LEN(global_context); i++) {
    const Cell* v = CTX_VALUE(global_context, i);
    if (v->type != T_ACTION || v->w3 == 0 || v->w3 >= A_MAX) continue;
    set_action_symbol((int)v->w3, VAL_SYM(CTX_KEY(global_context, i)));
    if ((int)v->w3 > action_count) action_count = (int)v->w3;
  }
}

void init_actions(const Cell* action_section) {
  define_native("action spec [block!]", N_action, T_NATIVE);
  define_native("infix name [string!] 'word [word!]", N_infix, T_NATIVE);
  if (action_section && is_any_block(action_section->type)) {
    SaveMark mark;
    Cell section = *action_section;
    save_value(&section);
    do_global_block(VAL_SERIES(&section), VAL_INDEX(&section));
  }
  name_actions();
  for (int a = A_INIT; a < A_MAX; a++) action_symbol(a);
}

void init_datatypes_finish() {
  define_global("datatypes", T_BLOCK, datatype_block);
  GcBlock block;
  CtxH empty = make_context(0, 0, false);
  SerH spec = make_block(nullptr, 2);
  Sym self = intern_word("self");
  init_word(append_value(spec), self, T_SET_WORD);
  init_word(append_value(spec), self, T_WORD);
  Cell spec_cell;
  set_series(&spec_cell, T_BLOCK, spec);
  Cell* obj = build_object(&spec_cell, empty, nullptr, BUILD_EVALUATE);
  Cell* keep = root_cell(RC_BASE_OBJECT);
  *keep = *obj;
  base_object_context = VAL_CTX(keep);
}

void init_datatypes() {
  init_datatype_words();
  load_boot_block();
  init_actions(boot_section_cell(BOOT_ACTIONS));
  init_datatypes_finish();
}

// ---- natives -------------------------------------------------------------------

// The frames of the two natives boot defines by hand (their specs above,
// so they have no generated slot names).
namespace ARG_action { constexpr int spec = 0; }
namespace ARG_infix { constexpr int name = 0, word = 1; }

Cell* N_action(Cell* args, Pos*) {
  if (++action_count >= A_MAX) fatal_error(FATAL_TOO_MANY_ACTIONS);
  const Cell* block = &args[ARG_action::spec];
  SerH spec = VAL_SERIES(block);
  if (VAL_INDEX(block)) spec = copy_block_part(spec, VAL_INDEX(block), count_remaining_units(block), false);
  make_action(RESULT_CELL, spec, action_count, T_ACTION);
  return RESULT_CELL;
}

Cell* N_infix(Cell* args, Pos*) {
  const Cell* text = &args[ARG_infix::name];
  Sym name = intern_word((const char*)VAL_BIN(text), count_remaining_units(text));
  Cell* target = get_global_value(canonical_of(name));
  if (!target) fatal_error(FATAL_INFIX_NOT_GLOBAL);
  Cell op = *get_word_value(&args[ARG_infix::word]);
  op.type = T_OP;
  *target = op;
  return UNSET_CELL;
}

// What boot leaves in this file's statics, for the booted-heap image.
static const ImageSlot boot_slots[] = {
    IMAGE_SLOT(builtin_words, IMAGE_BYTES),
    IMAGE_SLOT(action_count, IMAGE_BYTES),
    IMAGE_SLOT(datatype_block, IMAGE_BYTES),
};
static ImageSlotsRegistration boot_image_slots(boot_slots);
