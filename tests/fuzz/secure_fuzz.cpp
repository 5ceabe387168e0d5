// libFuzzer target: the `secure` dialect.  Any block (or word) either sets
// a policy, raises an error or ends in the security quit; afterwards file
// checks under the new rules and `secure query` work.  The first byte picks
// whether the interpreter may ask, and what the requester answers.
#include "interp_start.h"
#include "kernel/hooks.h"
#include "ports/security.h"

namespace {

int answer = 0;
int answer_hook(const char*) { return answer; }

const char* const kSetup = R"(
fuzz-secure: func [spec] [secure :spec]
fuzz-query: does [mold secure query]
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  interp_start::start(kSetup);
  if (size == 0) return 0;
  SaveMark mark;
  uint8_t mode = data[0];
  uint32_t saved_flags = boot_options.flags;
  if (mode & 1) boot_options.flags &= ~(uint32_t)BOOT_NOWINDOW;
  answer = (mode >> 1) % 5 - 1;   // -1 cannot show, 0 yes, 1 allow all, 2 no, 3 quit
  hooks.security_dialog = answer_hook;
  reset_security_policy();

  Cell spec;
  if (interp_start::run([&] { set_series(&spec, T_BLOCK, scan_source(data + 1, size - 1), 0); }) ==
      interp_start::RETURNED) {
    save_value(&spec);
    Cell arg = spec;
    // A lone word is given as itself (secure allow, secure query ...).
    if (SER_TAIL(VAL_SERIES(&spec)) == 1 && is_word_kind(BLK_HEAD(VAL_SERIES(&spec))->type))
      arg = *BLK_HEAD(VAL_SERIES(&spec));
    // The dialect reads its words by spelling: no binding, so random words
    // never pile up in the global context.
    if (interp_start::run([&] { invoke_function(interp_start::global_function("fuzz-secure"), &arg, nullptr); }) ==
        interp_start::RETURNED) {
      for (const char* path : {"/tmp/tovra-fuzz/a", "/", "relative/b", "/tmp/../etc/passwd"}) {
        for (int action : {0, 1, (int)SECURITY_ACT_DELETE})
          interp_start::run([&] { check_file_security(action, path); });
        interp_start::run([&] { check_rename_security(path, "/tmp/tovra-fuzz/b"); });
      }
      interp_start::run([&] { invoke_function(interp_start::global_function("fuzz-query"), nullptr); });
    }
  }
  boot_options.flags = saved_flags;
  hooks.security_dialog = nullptr;
  reset_security_policy();
  return 0;
}
