// The escape key and termination: what a pending escape (Ctrl+C, the
// Escape key, SIGTERM) does when the evaluator or a long loop looks.
#include "escape.h"
#include "context.h"
#include "error.h"
#include "hooks.h"
#include "print.h"
#include "platform/signals.h"
#include "platform/term.h"

// The console's escape text: system/console/escape when it is a string.
static void print_escape_text() {
  const Cell* sys = get_global_value(canonical_of(intern_word("system")));
  if (sys && sys->type == T_OBJECT) {
    int i = find_canon_index(VAL_CTX(sys), canonical_of(intern_word("console")));
    const Cell* con = i < 0 ? nullptr : CTX_VALUE(VAL_CTX(sys), (uint32_t)i);
    if (con && con->type == T_OBJECT) {
      int j = find_canon_index(VAL_CTX(con), canonical_of(intern_word("escape")));
      const Cell* text = j < 0 ? nullptr : CTX_VALUE(VAL_CTX(con), (uint32_t)j);
      if (text && text->type == T_STRING) {
        print_bytes(VAL_BIN(text), count_remaining_units(text));
        print_newline();
        return;
      }
    }
  }
  print_line(console_escape_text());
}

void poll_escape() {
  // A terminal sends the Escape key as a byte, not a signal: the console
  // looks for one now and then (it limits how often itself).
  if (!escape_pending && hooks.poll_escape_key && hooks.poll_escape_key()) escape_pending = 1;
  if (!escape_pending) return;
  if (!termination_requested() && hooks.divert_escape && hooks.divert_escape()) {
    escape_pending = 0;   // a [signal] message for the system port instead
    return;
  }
  escape_pending = 0;
  // A SIGTERM is no escape from the keyboard: no escape text, just the quit.
  if (!termination_requested()) print_escape_text();
  do_escape_halt();
}

// For loops that run no evaluation of their own (parse rules): the same
// escape poll the evaluator does every thousand steps.
void check_escape() { poll_escape(); }
