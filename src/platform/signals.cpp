// SIGTERM and SIGHUP: a polite stop through the interpreter's own quit.
#include "platform/signals.h"

#include <signal.h>

#include <csignal>

#include "platform/oswait.h"
#include "platform/term.h"

volatile sig_atomic_t escape_pending = 0;

namespace {

volatile sig_atomic_t terminate_pending = 0;
volatile sig_atomic_t terminate_code = TERMINATED_EXIT_CODE;
volatile sig_atomic_t term_as_message = 0;
volatile sig_atomic_t term_message_pending = 0;
sigset_t inherited_ignored;
bool inherited_noted = false;

// SIGTERM, and SIGHUP (the terminal or session went away): the same
// polite stop, each with its own exit code.
void on_sigterm(int sig) {
  if (sig == SIGTERM && term_as_message && !term_message_pending) {
    term_message_pending = 1;
    ring_wait_doorbell();
    return;
  }
  if (terminate_pending) {
    // Asked twice: whatever runs did not get back to a check in time.
    term_restore();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  terminate_code = 128 + sig;
  terminate_pending = 1;
  escape_pending = 1;
  ring_wait_doorbell();
}

}  // namespace

void note_inherited_signals() {
  sigemptyset(&inherited_ignored);
  for (int sig = 1; sig < NSIG; sig++) {
    struct sigaction cur {};
    if (sigaction(sig, nullptr, &cur) == 0 && !(cur.sa_flags & SA_SIGINFO) && cur.sa_handler == SIG_IGN)
      sigaddset(&inherited_ignored, sig);
  }
  inherited_noted = true;
}

void inherited_ignored_signals(sigset_t* out) {
  if (inherited_noted) *out = inherited_ignored;
  else sigemptyset(out);
}

void install_termination_handler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : {SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // Someone who set it aside (nohup, for SIGHUP) keeps it that way.
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = on_sigterm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;   // no SA_RESTART: a blocked read returns
    sigaction(sig, &sa, nullptr);
  }
}

bool termination_requested() { return terminate_pending != 0; }

void request_termination(int code) {
  if (terminate_pending) return;
  terminate_code = code;
  terminate_pending = 1;
  escape_pending = 1;
  ring_wait_doorbell();
}

int termination_exit_code() { return terminate_code; }

void set_sigterm_as_message(bool on) { term_as_message = on ? 1 : 0; }

bool take_sigterm_message() {
  if (!term_message_pending) return false;
  term_message_pending = 0;
  return true;
}
