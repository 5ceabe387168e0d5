// Starts the kernel data layer for programs that drive it directly (the
// kernel unit tests, the scanner fuzz targets and the scan/mold benchmark):
// memory, symbols, the global context with the datatype words, the evaluator
// and print cells, and an error catalogue with a slot for every code, so any
// error can be raised and caught (callers read only its code).
#pragma once
#include <string>
#include <vector>

#include "kernel/eval.h"
#include "kernel/error.h"
#include "kernel/dispatch.h"
#include "kernel/typerow.h"
#include "kernel/fatal.h"
#include "kernel/memory.h"
#include "kernel/print.h"

namespace kernel_data_detail {

inline Cell object_of_names(const std::vector<std::string>& names) {
  SerH blk = make_block(nullptr, (uint32_t)names.size());
  save_series(blk);
  for (const std::string& n : names) init_word(append_value(blk), intern_word(n.c_str()));
  Cell obj;
  set_cell(&obj, T_OBJECT, make_context_words(0, BLK_HEAD(blk)), 0);
  save_value(&obj);
  return obj;
}

inline void install_error_catalogue() {
  SaveMark mark;
  Cell tmpl = object_of_names({"self", "code", "type", "id", "arg1", "arg2", "arg3", "near", "where"});
  pin_block_in_root(CTX_VALUES(VAL_CTX(&tmpl)));
  std::vector<std::string> ids, cats{"self"};
  // Built with += (operator+ on a literal trips a false -Wrestrict in g++ 12).
  for (int i = 0; i < 104; i++) {
    std::string id = "id";
    id += std::to_string(i);
    ids.push_back(id);
  }
  for (int i = 0; i < 10; i++) {
    std::string cat = "c";
    cat += std::to_string(i);
    cats.push_back(cat);
  }
  Cell catalog = object_of_names(cats);
  pin_block_in_root(CTX_VALUES(VAL_CTX(&catalog)));
  for (uint32_t i = 1; i < CTX_LEN(VAL_CTX(&catalog)); i++) *CTX_VALUE(VAL_CTX(&catalog), i) = object_of_names(ids);
  init_errors_from(&tmpl, &catalog);
}

}  // namespace kernel_data_detail

// Once per program; later calls do nothing.
inline void start_kernel_data_layer() {
  static bool started = false;
  if (started) return;
  started = true;
  init_memory();
  init_symbol_table();
  init_global_context();
  init_type_action_table();
  // As boot does: the datatype words are the first global words.
  if (CTX_LEN(global_context) == 0) {
    for (int t = 0; t < T_MAX; t++) {
      std::string name = std::string(datatype_names[t]) + "!";
      init_datatype_cell(define_global(name.c_str(), T_DATATYPE, 0), t);
    }
  }
  init_evaluator();
  init_print_buffers();
  kernel_data_detail::install_error_catalogue();
}
