// The console subsystem: the console scheme, with system/ports/input and
// system/ports/output as ports on the console (line editor and terminal
// output), the start-up that makes them, and the console's entries of the
// hooks record (the kernel's output route, the fatal display, read-ahead
// and the busy indicator).  With no-window mode the two ports are the
// standard-stream file ports instead.
//
// A console port's state keeps an empty string in `misc` while it is open;
// reads go through the line editor (raw with PORT_BINARY, not waiting with
// PORT_NO_WAIT), writes straight to the console.
#include <poll.h>

#include "boot_consts.h"
#include "host/console.h"
#include "kernel/core.h"
#include "platform/oswait.h"
#include "platform/process.h"
#include "ports/port.h"
#include "ports/subsystem.h"
#include "ports/wait.h"

namespace {

void watch_console_input();

Cell* console_on_open(Cell*, Cell& port) {
  set_series(port_state_field(&port, PS_MISC), T_STRING, make_string(nullptr, 0));
  set_port_flags(&port, port_flags(&port) | PORT_DIRECT);
  set_port_state_int(&port, PS_TAIL, 0);
  return UNSET_CELL;
}

Cell* console_on_read(Cell* frame, Cell& port) {
  Cell buf = frame[PSLOT_ARG];
  check_handler_buffer(&buf);
  int32_t num = port_state_int(&port, PS_NUM);
  if (num < 1) return result_int(0);
  if (num > (1 << 20)) num = 1 << 20;
  SerH s = VAL_SERIES(&buf);
  uint8_t* at = reserve_at_tail(s, (uint32_t)num + 1);
  uint32_t flags = port_flags(&port);
  int n = console_read_line(at, num, !(flags & PORT_NO_WAIT), (flags & PORT_BINARY) != 0);
  watch_console_input();
  if (n > 0) advance_tail(s, (uint32_t)n);
  return result_int(n);
}

Cell* console_on_write(Cell* frame, Cell& port) {
  Cell buf = frame[PSLOT_ARG];
  check_handler_buffer(&buf);
  int64_t n = port_state_int(&port, PS_NUM);
  int64_t have = count_remaining_units(&buf);
  if (n > have) n = have;
  if (n <= 0) return result_int(0);
  console_write(VAL_BIN(&buf), (size_t)n);
  // An escape stops the output; the caller halts on it, so the bytes
  // count as taken rather than as a failed write.
  return result_int((int32_t)n);
}

Cell* console_on_close(Cell*, Cell& port) {
  set_unset(port_state_field(&port, PS_MISC));
  return UNSET_CELL;
}

// A console node of a wait is ready when keys or the rest of a line are
// there, or standard input has something (the end of it included).
bool console_ready(const WaitNode*) {
  if (count_pending_input() > 0) return true;
  struct pollfd p = {0, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

// Standard input stays in the OS wait's poll set only while something new
// can come from it: a descriptor at its end (or with bytes nobody reads yet)
// is always readable and would turn every wait into a busy loop.
// A lone Escape key among what arrived raises the escape.
void console_fd_ready(int, short, void*) {
  take_terminal_keys();
  if (!take_console_input()) remove_wait_fd(0);
}
void watch_console_input() {
  if (console_input_watched()) add_wait_fd(0, POLLIN, console_fd_ready, nullptr);
}

// A wait on the console watches standard input again once its keys are read.
PortWaitAnswer console_wait_hook(WaitNode* node, const Cell* port) {
  watch_console_input();
  return console_port_wait_hook(node, port);
}

Cell make_console_port(bool output) {
  SaveMark keep;
  Cell spec;
  set_series(&spec, T_BLOCK, make_block(nullptr, 0));
  save_value(&spec);
  Cell port = *port_from_spec(&spec, intern_word("console"));
  save_value(&port);
  set_series(port_state_field(&port, PS_MISC), T_STRING, make_string(nullptr, 0));
  set_port_state_int(&port, PS_TAIL, 0);
  uint32_t f = port_flags(&port) | PORT_DIRECT | PORT_OPEN;
  f |= output ? PORT_WRITE : (PORT_LINES | PORT_READ);
  set_port_flags(&port, f);
  // LF both ways: our text files and streams end lines with LF.
  set_series(port_state_field(&port, PS_WITH), T_STRING, make_string("\n", 1));
  add_open_port(&port);
  return port;
}

// Boot level 1: the console's own state, the same in every run.
void init_console() {
  Cell* con = get_system_field(SYS_CONSOLE);
  if (con->type == T_OBJECT)
    set_series(CTX_VALUE(VAL_CTX(con), SYS_CONSOLE_HISTORY), T_BLOCK, make_block(nullptr, 100));
}

// The host's part, once the components are loaded: makes the console ports
// (the standard streams in no-window mode).
void start_console() {
  Cell* ports = get_system_field(SYS_PORTS);
  if (ports->type != T_OBJECT) return;
  CtxH pc = VAL_CTX(ports);
  if (boot_options.flags & BOOT_NOWINDOW) {
    if (CTX_VALUE(pc, SYS_PORTS_INPUT)->type != T_PORT) {
      Cell in = *make_std_file_port(false);
      *CTX_VALUE(pc, SYS_PORTS_INPUT) = in;
    }
    if (CTX_VALUE(pc, SYS_PORTS_OUTPUT)->type != T_PORT) {
      Cell out = *make_std_file_port(true);
      *CTX_VALUE(pc, SYS_PORTS_OUTPUT) = out;
    }
    return;
  }
  set_wait_ready_test(WAIT_CONSOLE, console_ready);
  watch_console_input();
  Cell in = make_console_port(false);
  *CTX_VALUE(pc, SYS_PORTS_INPUT) = in;
  Cell out = make_console_port(true);
  *CTX_VALUE(pc, SYS_PORTS_OUTPUT) = out;
}

const SchemeOps console_scheme_ops = {
    .init = port_init_plain,
    .open = console_on_open,
    .read = console_on_read,
    .write = console_on_write,
    .close = console_on_close,
    .awake = port_answer_none,
    .wait_hook = console_wait_hook,
};
const SchemeEntry console_schemes[] = {{"console", &console_scheme_ops}, {}};

const Hooks console_hooks = {
    .write_output = console_write_output,
    .fatal_display = console_fatal_display,
    .pending_input = count_pending_input,
    .busy_text = console_busy_text,
    .poll_escape_key = poll_console_escape_key,
    .divert_escape = divert_console_escape,
    .share_terminal = share_console_terminal,
};

}  // namespace

const Subsystem console_subsystem = {
    .name = "console",
    .init = init_console,
    .start = start_console,
    .schemes = console_schemes,
    .hooks = &console_hooks,
};
