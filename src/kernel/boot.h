// Boot: the core boot block, boot levels, the start of the kernel, the
// native bind cursor, components, halt and quit.  The start-up sequence that
// uses these steps, the prompt loop and shutdown are the host's
// (host/host.h).
//
// The core boot block (src/boot/*.r, generated into build*/gen/ by bootgen)
// is a block of eight section blocks, pinned in a root cell once loaded:
//   0 actions, 1 natives, 2 base code, 3 system object, 4 built-in words,
//   5 texts, 6 init (boot level 2), 7 start (boot level 3).
// Native code finds words, texts and template fields by position; the
// positions are generated into boot_consts.h (W_*, BT_*, SYS_*, STD_*).
#pragma once
#include <cstdio>

#include "pos.h"
#include "print.h"

// Sections of the core boot block.
enum BootSection {
  BOOT_ACTIONS = 0, BOOT_NATIVES, BOOT_BASE, BOOT_SYSTEM, BOOT_WORDS, BOOT_TEXTS,
  BOOT_INIT, BOOT_START, BOOT_SECTIONS
};

// The boot level (boot_level) is print.h's: boot and the host advance it.
// The process exit code (quit/return sets it).
extern int exit_code;
// The last quit carried a message (a security quit): no exit prompt then.
extern bool quit_had_message;

// Before anything is made in the heap: the core's datatype rows and its part
// of the native routine table (the edition's registration, host/startup.cpp,
// goes on with the subsystems').  Allocates nothing in the heap, so it runs
// the same in a fresh process that restores a heap saved after boot.
void register_core_routines(const NativeFn* natives, uint32_t native_count);
// Boot level 0: memory, print buffers, symbols, the global context and the
// evaluator.
void init_core();
// Instead of init_core and boot_core_block: the heap the edition's
// boot left, from the executable's booted-heap image (heap_image.h); false,
// with nothing changed, when there is none to read or it is not to be read.
bool init_core_from_image();
// The program's C statics as text, pointers into the node arena by their
// offset (platform/state_dump.h): to compare an image start with a cold one.
bool print_program_state(FILE* out);
// Then the core boot block: the datatypes and actions, the core natives
// (bound in order to `natives`, the generated core native table), the
// system object and the error catalogue; boot level 1.
void boot_core_block(const NativeFn* natives, uint32_t native_count);
// Evaluates boot section n bound to the global context.
void do_boot_section(int n);
// At boot level 3: drops the sections no longer needed (all but the texts
// and the final start-up code).
void drop_boot_sections();

// The value image of the core boot block to load (the edition's variant,
// with or without documentation strings); start-up sets it before the
// kernel boots.
void set_boot_image(const uint8_t* image, size_t size);
// Loads the core boot block from its image and pins it; does nothing when
// it is already loaded.  init_datatypes calls it before it evaluates the
// action section.
void load_boot_block();
// The block value of section n (a block cell; none once dropped).
Cell* boot_section_cell(int n);

// Boot texts and templates by position (see boot_consts.h).
Cell* boot_text_cell(int n);
const char* boot_text(int n);            // NUL-terminated text of a string entry
// Field n of the system object, or the object boot put there when a script
// has replaced it with something shorter or not an object.
Cell* get_system_object_field(int n);
Cell* get_standard_field(int n);         // field n of system/standard (1 script, 2 port ...)
Cell* get_system_field(int n);           // field n of system (SYS_*)
Cell* get_system_object();               // the system object value

// Built-in words by position (W_* of boot_consts.h); 0 for a group marker.
Sym builtin_word(int n);

// The native bind cursor: `native` takes its routines from here in order.
void set_native_cursor(const NativeFn* table, uint32_t count);
void clear_native_cursor();
Cell* N_native(Cell* args, Pos* pos);
// Boot (boot_core_block): init_datatypes does every step: the datatype words,
// type tests and op words, load_boot_block(), the `action`/`infix` natives
// and the action section, the action names, `datatypes` and the base object.
// The steps are exposed for tests that boot by hand.
void init_datatypes();
void init_datatype_words();
void init_actions(const Cell* action_section);
void init_datatypes_finish();
Cell* N_action(Cell* args, Pos* pos);
Cell* N_infix(Cell* args, Pos* pos);

// Steps of boot_core_block, exposed for tests that boot by hand.
void init_core_natives(const NativeFn* natives, uint32_t native_count);
void init_system_object();
void init_errors();   // the errors' template and catalogue, from the system object

// Small helpers of boot code: field n of an object (fatal 409 past its
// end); a new string (file, url...) of text in slot, none for null.
Cell* object_field(const Cell* obj, uint32_t n);
// Field n of obj, or null when obj is not an object or has fewer fields:
// for objects a script may have replaced.
Cell* field_or_null(const Cell* obj, uint32_t n);
void set_text_field(Cell* slot, const char* text, uint8_t type = T_STRING);

// Quit with a message (security violations): exit code 20 unless already
// set; the message is printed when the code is positive.
[[noreturn]] void quit_interpreter(const char* message);

// Components (rows of the edition's table): load one (inflate, check the
// header, bind its natives in order, evaluate it), and run the blocks the
// loaded components returned.
// A component: a script with the natives it binds in order, named by its
// subsystem's record.  The script is a value image (kernel/value_image.h: scanned
// when the interpreter was built), a CompressedBinary, or plain text when it
// starts with the product word.  `natives` is never null (an empty table
// holds one null); `init` (may be null) answering false skips the
// component.
struct ComponentEntry {
  uint32_t script_size;
  uint32_t native_count;
  const uint8_t* script;
  const NativeFn* natives;
  bool (*init)();
};

void load_component(const ComponentEntry& c);
void run_component_blocks();

// The header object values of a loaded component, or null.
Cell* find_component(const Cell* name_word);
