// The hand boot shared by the natives' unit tests.
#include "natives_support.h"
#include "kernel/memory.h"

#include "boot_images.h"
#include "kernel/boot.h"
#include "kernel/mold.h"
#include "kernel/print.h"
#include "natives/checksum.h"
#include "natives/compress.h"
#include "natives/core_natives.h"
#include "ports/port.h"
#include "ports/subsystem.h"

void boot_core_for_natives() {
  static bool booted = false;
  if (booted) return;
  booted = true;
  register_core_routines(core_native_table, core_native_count);
  register_port_tables();
  register_subsystem_tables(files_subsystem);
  // The tests reach the checksum and compress ports' routines directly;
  // their records bring the root cells those keep a template in.
  register_subsystem_tables(checksum_subsystem);
  register_subsystem_tables(compress_subsystem);
  init_memory();
  init_print_buffers();
  init_symbol_table();
  init_global_context();
  init_evaluator();
  set_boot_image(boot_image_docs, boot_image_docs_size);   // tovra-command's variant
  init_datatypes();
  load_boot_block();
  init_core_natives(core_native_table, core_native_count);
  init_system_object();
  init_errors();
  // The port system with the file schemes, as start-up brings them.
  init_port_system();
  start_subsystem(files_subsystem);
  // As after boot: collections run (at every allocation under
  // TOVRA_GC_TORTURE), so the natives' temporaries must be reachable.
  gc.enabled = true;
}

std::string run_tovra(const std::string& code) {
  SaveMark mark;
  CatchState cs;
  save_catch_state(&cs);
  std::string out;
  try {
    Cell keep = *do_string(code.c_str());
    save_value(&keep);
    if (keep.type == T_UNSET) {
      out = "unset";
    } else if (keep.type == T_ERROR) {
      out = "error " + std::to_string(VAL_ERR_CODE(&keep));
    } else {
      SerH s = mold_to_string(&keep, 0);
      out.assign((const char*)STR_HEAD(s), SER_TAIL(s));
    }
    pop_catch_state(&cs);
  } catch (const RaiseSignal&) {
    restore_catch_state(&cs);
    out = "error " + std::to_string(VAL_ERR_CODE(THROWN_CELL));
  }
  return out;
}
