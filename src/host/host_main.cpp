// Host main: the interpreter's thread and its signal masks, the script
// level, the console prompt loop, and shutdown.
//
// Control: raising an error, halt and quit unwind as C++ exceptions.  Host
// main has two catch points of its own: the top level (any jump there goes
// to shutdown) and the script level (armed from boot level 3, and on every
// pass of the prompt loop), which restores the interpreter state it saved.
#include "host/host.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "boot_consts.h"
#include "host/console.h"
#include "kernel/core.h"
#include "platform/prefault.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "ports/port.h"
#include "ports/subsystem.h"
#include "ports/sysport.h"

namespace {

volatile sig_atomic_t interrupted = 0;

void signal_escape(int) {
  interrupted = 1;
  escape_pending = 1;
}

bool graphical() { return tovra_edition.flags & EDITION_GRAPHICAL; }

// Shutdown, in reverse table order: what subsystems close before the open
// ports are closed (windows), then the ports, then what they shut down
// after (the libraries the ports used).
void shut_down_subsystems() {
  const Subsystem* const* table = tovra_edition.subsystems;
  size_t n = 0;
  while (table[n]) n++;
  for (size_t i = n; i-- > 0;)
    if (table[i]->close) table[i]->close();
  try {
    close_all_ports();
  } catch (...) {
  }
  for (size_t i = n; i-- > 0;)
    if (table[i]->shutdown) table[i]->shutdown();
}

bool script_given() {
  Cell* s = field_or_null(get_system_field(SYS_OPTIONS), SYS_OPTIONS_SCRIPT);
  return s && s->type != T_NONE;
}

}  // namespace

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
  Cell* v = field_or_null(get_system_field(SYS_CONSOLE), (uint32_t)field);
  if (!v) return "";
  Cell val = *v;
  if (val.type == T_BLOCK && field == SYS_CONSOLE_PROMPT) {
    // A prompt block is evaluated on every pass; when it fails the prompt
    // goes back to ">> " and the failure is reported as bad-prompt.
    save_value(&val);
    Cell r = *do_block_caught(Pos{VAL_SERIES(&val), VAL_INDEX(&val)}, true);
    if (r.type == T_ERROR && !is_throw_value(&r)) {
      if (Cell* slot = field_or_null(get_system_field(SYS_CONSOLE), (uint32_t)field)) set_text_field(slot, ">> ");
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
        if (take_prompt_end_request()) return;
        continue;
      }
      if (echo && (result.type == T_DATATYPE || result.type >= T_WORD)) {
        std::string out = console_text(SYS_CONSOLE_RESULT);
        SerH m = mold_to_string(&result, 0);
        size_t n = SER_TAIL(m) > 128 ? 128 : SER_TAIL(m);
        out.append((const char*)STR_HEAD(m), n);
        print_line(out.c_str());
      }
      // set-modes on the system port with prompt: false ends the loop here.
      if (take_prompt_end_request()) return;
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

}  // namespace

// ---- host main ----------------------------------------------------------------------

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
  // SIGTERM and SIGHUP, so each reaches the read it is blocked in.
  sigset_t intr, old;
  sigemptyset(&intr);
  sigaddset(&intr, SIGINT);
  sigaddset(&intr, SIGTERM);
  sigaddset(&intr, SIGHUP);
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

// A script's error in a graphical edition: shown in the console window,
// which then stays at the prompt; with no display at all, on standard
// error.  Answers whether the console is a window.
static bool report_script_error(const Cell* err) {
  bool plain = graphical() && console_mode() == CONSOLE_MODE_PLAIN;
  if (plain) console_plain_to_stderr(true);
  report_uncaught_error(err);
  if (plain) console_plain_to_stderr(false);
  return graphical() && console_mode() == CONSOLE_MODE_WINDOW;
}

static int run_interpreter() {
  int jump = 0;   // 0 normal end, 1 plain quit, 2 halt/error before level 3 or quit with a message
  try {
    try {
      boot_interpreter();
    } catch (RaiseSignal&) {
      // An uncaught error ends the start-up, and with it a packaged
      // program, whose script runs there: the run failed.
      Cell err = *THROWN_CELL;
      report_uncaught_error(&err);
      if (exit_code == 0) exit_code = 1;
      throw HaltSignal{};
    } catch (HaltSignal&) {
      // Start-up did not finish: whatever stopped it, the run failed.
      if (exit_code == 0) exit_code = 1;
      throw;
    }

    boot_level = 3;
    stop_heap_prefault();
    if (boot_options.flags & BOOT_TRACE) set_trace_steps(true);
    drop_boot_sections();

    // The script level: the final start-up code runs once; a halt or an
    // uncaught error in it lands here.
    bool failed = false;
    bool window_console = false;   // the failed script's error is in the console window
    bool escaped = false;   // halted by an interrupt
    CatchState cs;
    save_catch_state(&cs);
    try {
      Cell* sec = boot_section_cell(BOOT_START);
      bind_global_block(VAL_BLK(sec));
      Cell r = *do_block_caught(Pos{VAL_SERIES(sec), VAL_INDEX(sec)}, true);
      if (r.type == T_ERROR) {
        save_value(&r);
        window_console = report_script_error(&r);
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
    bool no_prompt = !prompt || (script_given() && !isatty(0) && !window_console);
    if (failed && no_prompt) {
      if (exit_code == 0) exit_code = 1;
      prompt = false;
    }
    if (escaped && no_prompt) {
      exit_code = INTERRUPTED_EXIT_CODE;
      prompt = false;
    }
    if (prompt) {
      run_console_loop();
      // A prompt fed from a pipe or file that just ran out after the start-up
      // failed or was interrupted (--do, user.r): no one saw it there, so
      // the run ends as the failed or interrupted run it was.
      if (failed && exit_code == 0 && !isatty(0)) exit_code = 1;
      if (escaped && exit_code == 0 && !isatty(0)) exit_code = INTERRUPTED_EXIT_CODE;
    }
  } catch (HaltSignal&) {
    jump = 2;
  } catch (QuitSignal& q) {
    exit_code = q.code ? q.code : exit_code;
    jump = quit_had_message ? 2 : 1;
  }

  shut_down_subsystems();
  // A termination asked for while the last native ran (nothing looked for
  // it afterwards) still decides how the run ends.
  if (termination_requested()) exit_code = termination_exit_code();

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
