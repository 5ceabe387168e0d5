// Start-up for the scanner, loader and mold tests.
#include "text_support.h"

// The parts of the system object that the loader and mold consult.
static const char system_spec[] = R"(
  version: 2.7.8.3.1
  core: 2.7.8.0.1
  product: Command
  components: [Sound #[object! [Name: Sound Version: 1.2.0]] #[none]]
  options: #[object! [binary-base: 16]]
  standard: #[object! [
    script: #[object! [
      Title: "Untitled" Date: #[none] Name: #[none] Version: #[none] File: #[none]
      Home: #[none] Author: #[none] Owner: #[none] Rights: #[none] Needs: #[none]
      Tabs: #[none] Usage: #[none] Purpose: #[none] Comment: #[none] History: #[none]
      Language: #[none] Type: #[none] Content: #[none]
    ]]
  ]]
)";

void start_text_kernel() {
  start_kernel_data();
  static bool started = false;
  if (started) return;
  started = true;
  Cell spec;
  set_series(&spec, T_BLOCK, scan_text(system_spec), 0);
  save_value(&spec);
  Cell sys = *build_object(&spec, 0, nullptr, 0);
  Cell* slot = define_global("system", T_OBJECT, VAL_CTX(&sys));
  *slot = sys;
  pin_block_in_root(VAL_SERIES(&spec));
}
