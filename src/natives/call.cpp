// The `call` native: starting programs with redirected standard streams.
//
// The child gets its streams as plain descriptors: a file target is opened
// by us and handed down as it is; a string, binary or port target gets a
// pipe whose other end we keep non-blocking.  While we wait, each pipe end
// and the child (a pidfd) sit in the OS wait's poll set; their handlers only
// move bytes between the pipes and C++ buffers and raise a flag, and the
// bytes reach the target values after the wait returns, on the normal
// interpreter path (so a port's insert may evaluate code safely).
#include "boot_args.h"
#include "natives/call.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "boot_consts.h"
#include "boot_images.h"
#include "comp_shell.h"
#include "kernel/core.h"
#include "natives/env.h"
#include "platform/oswait.h"
#include "platform/signals.h"
#include "platform/spawn.h"
#include "ports/port.h"
#include "ports/security.h"
#include "ports/subsystem.h"
#include "ports/wait.h"

namespace {

// Frame positions of `call`'s arguments and refinements.
enum CallArg {
  CA_CMD = 0, CA_INPUT, CA_IN, CA_OUTPUT, CA_OUT, CA_ERROR, CA_ERR, CA_WAIT, CA_CONSOLE, CA_SHELL, CA_INFO,
  CA_SHOW
};

// After the child has ended, its pipes get this long to fall quiet (a
// grandchild may hold them open).
constexpr uint32_t AFTER_EXIT_MS = 100;
constexpr size_t READ_CHUNK = 65536;

RootSlot shell_template_slot{"object: system/standard/shell copy"};
RootSlot* const shell_roots[] = {&shell_template_slot, nullptr};
Cell* shell_template() { return root_cell(shell_template_slot); }
bool call_news = false;

[[noreturn]] void cannot_execute() {
  // User error 800 with the boot text "Cannot execute command".
  Cell text = *boot_text_cell(BT_ERROR_CANNOT_EXECUTE_COMMAND);
  text.lflags = 0;   // not the line break it had in the text block
  raise_error_arg(ERR_MESSAGE, &text);
}

std::string text_of(const Cell* v) {
  uint32_t n = count_remaining_units(v);
  return n ? std::string((const char*)VAL_BIN(v), n) : std::string();
}

std::string formed(const Cell* v) {
  std::string s;
  mold_to_text(s, v, MOLD_FORM);
  return s;
}

// A word of an argument vector: C strings end at NUL, so one inside would
// silently cut the argument.
void check_no_nul(const std::string& s, const Cell* v) {
  if (s.find('\0') != std::string::npos) raise_error_arg(ERR_INVALID_ARG, v);
}

struct Command {
  std::vector<std::string> argv;   // the direct start
  std::string text;                // what the security check and the shell see
  bool shell;
};

Command build_command(const Cell* cmd, bool force_shell) {
  Command c;
  c.shell = force_shell || cmd->type == T_STRING;
  if (cmd->type == T_STRING) {
    c.text = text_of(cmd);
    check_no_nul(c.text, cmd);
    if (c.text.find_first_not_of(" \t\r\n") == std::string::npos) raise_error_arg(ERR_INVALID_ARG, cmd);
    return c;
  }
  if (cmd->type == T_FILE) {
    std::string path = resolved_local_file(cmd);
    check_no_nul(path, cmd);
    c.argv.push_back(path);
    c.text = c.shell ? shell_quote(path) : path;
    return c;
  }
  // A block: one argument per value.
  uint32_t n = count_remaining_units(cmd);
  if (n == 0) raise_error_arg(ERR_INVALID_ARG, cmd);
  for (uint32_t i = 0; i < n; i++) {
    const Cell* v = VAL_BLK(cmd) + i;
    std::string word = v->type == T_FILE ? resolved_local_file(v) : is_any_string(v->type) ? text_of(v) : formed(v);
    check_no_nul(word, v);
    std::string shown = v->type == T_FILE && c.shell ? shell_quote(word) : word;
    if (!c.text.empty() && c.text.back() != '\n') c.text += ' ';
    c.text += shown;
    c.argv.push_back(word);
  }
  return c;
}

// ---- streams ---------------------------------------------------------------------

struct Stream {
  int dir = 0;              // 0 input, 1 output, 2 error
  Cell value;               // string, binary or port; none when not ours to serve
  int fd = -1;              // our pipe end
  int child_fd = -1;        // what the child gets (pipe end, opened file, our stream)
  bool binary = false;
  bool url = false;         // an output URL written when the child is done
  bool registered = false;
  bool ended = true;        // no more data moves
  bool cr_pending = false;
  std::string buf;          // read and not yet delivered / to be written
  size_t sent = 0;
};

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void reader_ready(int fd, short, void* context) {
  Stream* s = (Stream*)context;
  char chunk[READ_CHUNK];
  for (int round = 0; round < 4; round++) {
    ssize_t r = read(fd, chunk, sizeof chunk);
    if (r > 0) {
      s->buf.append(chunk, (size_t)r);
      call_news = true;
      if ((size_t)r < sizeof chunk) return;
      continue;
    }
    if (r < 0 && (errno == EINTR)) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    s->ended = true;   // end of file or a read error: the stream is done
    call_news = true;
    return;
  }
}

void writer_ready(int fd, short, void* context) {
  Stream* s = (Stream*)context;
  while (s->sent < s->buf.size()) {
    ssize_t w = write(fd, s->buf.data() + s->sent, s->buf.size() - s->sent);
    if (w > 0) {
      s->sent += (size_t)w;
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    break;   // the child closed its input: the rest is not wanted
  }
  // All handed over (or refused): closing our end gives the child end of file.
  s->ended = true;
  call_news = true;
}

bool child_news_ready(const WaitNode*) { return call_news; }

void child_ready(int, short, void*) { call_news = true; }

// Our own standard stream a port stands for: 0 for system/ports/input, 1
// for system/ports/output, the console port by direction; -1 for any other.
int standard_fd_of(const Cell* port, int dir) {
  Cell* scheme = port_field(port, PF_SCHEME);
  if (scheme->type == T_WORD && strcmp(symbol_name(VAL_CANON(scheme)), "console") == 0) return dir == 0 ? 0 : 1;
  Cell* ports = get_system_field(SYS_PORTS);
  if (ports->type != T_OBJECT) return -1;
  for (int f : {SYS_PORTS_INPUT, SYS_PORTS_OUTPUT}) {
    if ((uint32_t)f >= CTX_LEN(VAL_CTX(ports))) continue;
    Cell* std_port = CTX_VALUE(VAL_CTX(ports), (uint32_t)f);
    if (std_port->type == T_PORT && VAL_CTX(std_port) == VAL_CTX(port)) return f == SYS_PORTS_INPUT ? 0 : 1;
  }
  return -1;
}

// Runs `code value` (code a path such as read/binary) in the global context.
Cell* eval_with(const char* code, const Cell* a, const Cell* b) {
  SaveMark keep;
  SerH blk = scan_source((const uint8_t*)code, strlen(code));
  save_series(blk);
  bind_global_block(BLK_HEAD(blk));
  if (a) *append_value(blk) = *a;
  if (b) *append_value(blk) = *b;
  return do_block(blk, 0);
}

// Sets up one stream; answers true when the child's stream is redirected.
// A stream that is not redirected is shared with the child, so /console
// needs nothing more; one given as the console or a standard port gets that
// standard stream of ours directly.
bool open_stream(Stream& s, int dir, const Cell* given) {
  s.dir = dir;
  set_none(&s.value);
  if (!given || given->type == T_NONE) return false;
  if (given->type == T_PORT) {
    int fd = standard_fd_of(given, dir);
    if (fd == dir) return false;
    if (fd >= 0) {
      // A copy of it above the standard three, so installing the child's
      // streams in order cannot overwrite it first.
      s.child_fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (s.child_fd < 0) cannot_execute();
      return true;
    }
  }
  if (given->type == T_FILE) {
    std::string path = resolved_local_file(given);
    check_security(dir == 0 ? SEC_ACT_READ : SEC_ACT_WRITE, SEC_FILE, given);
    int flags = dir == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    s.child_fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (s.child_fd < 0) raise_error_arg(ERR_CANNOT_OPEN, given);
    s.binary = true;
    return true;
  }
  if (given->type == T_URL) {
    if (dir == 0) {
      // The whole resource is fetched first, then fed like a binary.
      Cell data = *eval_with("read/binary", given, nullptr);
      s.value = data;
      if (!is_any_string(data.type) && data.type != T_BINARY) raise_error_arg(ERR_INVALID_ARG, given);
    } else {
      set_series(&s.value, T_BINARY, make_string(nullptr, 256));
      s.url = true;
    }
    s.binary = true;
  } else {
    s.value = *given;
    if (given->type == T_BINARY) s.binary = true;
    if (given->type == T_PORT) {
      s.binary = (port_flags(given) & PORT_BINARY) != 0;
      if (dir == 0) {
        // A port's data from its position, handed over as a whole.
        Cell data = *eval_with("copy", given, nullptr);
        if (is_any_string(data.type) || data.type == T_BINARY) s.value = data;
        else set_series(&s.value, T_BINARY, make_string(nullptr, 0));
      }
    }
  }
  save_value(&s.value);
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) cannot_execute();
  s.fd = dir == 0 ? p[1] : p[0];
  s.child_fd = dir == 0 ? p[0] : p[1];
  fcntl(s.fd, F_SETFL, fcntl(s.fd, F_GETFL) | O_NONBLOCK);
  s.ended = false;
  if (dir == 0) {
    uint32_t n = count_remaining_units(&s.value);
    if (n) s.buf.assign((const char*)VAL_BIN(&s.value), n);
  }
  return true;
}

// Hands what a reader collected to its target.
void deliver(Stream& s, bool at_end) {
  if (s.dir == 0 || s.value.type == T_NONE) return;
  if (s.buf.empty() && !(at_end && s.cr_pending)) return;
  std::string text;
  const std::string* out = &s.buf;
  if (!s.binary) {
    translate_line_ends((const uint8_t*)s.buf.data(), s.buf.size(), &s.cr_pending, at_end, text);
    out = &text;
  }
  if (out->size() > 0x7fffffff) raise_error(ERR_NO_MEMORY);
  if (!out->empty()) {
    if (s.value.type == T_PORT) {
      SaveMark keep;
      Cell piece;
      init_string_value(&piece, out->data(), (uint32_t)out->size());
      save_value(&piece);
      // Like a series, the port's position moves past what went in.
      Cell* after = eval_with("insert", &s.value, &piece);
      if (after->type == T_PORT) s.value = *after;
    } else {
      SerH ser = VAL_SERIES(&s.value);
      uint32_t at = VAL_INDEX(&s.value);
      if (at > SER_TAIL(ser)) at = SER_TAIL(ser);
      insert_series(ser, at, out->data(), (uint32_t)out->size());
      set_val_index(&s.value, at + (uint32_t)out->size());
    }
  }
  s.buf.clear();
}

// Everything a call holds, released however the call ends.
struct CallState {
  Stream streams[3];
  pid_t pid = -1;
  bool reaped = false;
  bool waiting = false;          // the call waits for the child
  bool sharing_terminal = false; // the child reads our terminal
  bool own_group = false;        // the child leads a process group of its own
  int pidfd = -1;
  OwnedWaitList list;
  ~CallState() {
    for (Stream& s : streams) {
      if (s.registered) remove_wait_fd(s.fd);
      close_fd(s.fd);
      close_fd(s.child_fd);
    }
    if (pidfd >= 0) {
      remove_wait_fd(pidfd);
      close(pidfd);
    }
    // A wait given up (a halt, a quit) stops the child rather than leaving
    // it running on, with the terminal too.
    int status;
    if (pid > 0 && !reaped && waiting) reaped = stop_child(&status);
    if (pid > 0 && !reaped) add_unwaited(pid);
    if (sharing_terminal && hooks.share_terminal) hooks.share_terminal(false);
  }
  // Stops the child and everything it started: SIGTERM (and SIGCONT, for
  // those stopped) to its process group, or to the child alone when it
  // shares ours; once the child has ended, or after 100 ms, SIGKILL for
  // whatever is left.  The child is reaped only then, so until the last
  // signal the group's number cannot be another's.  True once it is
  // reaped, with its wait status.
  bool stop_child(int* status) {
    pid_t target = own_group ? -pid : pid;
    kill(target, SIGTERM);
    kill(target, SIGCONT);
    for (int i = 0; i < 20; i++) {
      siginfo_t info{};
      int r = waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT);
      if ((r == 0 && info.si_pid == pid) || (r < 0 && errno != EINTR)) break;
      usleep(5000);
    }
    kill(target, SIGKILL);
    for (int i = 0; i < 200; i++) {
      pid_t r = waitpid(pid, status, WNOHANG);
      if (r == pid) return true;
      if (r < 0 && errno != EINTR) {   // not ours any more: nothing to report
        *status = 0;
        return true;
      }
      usleep(5000);
    }
    return false;
  }
};

bool try_reap(CallState& cs, int* status) {
  if (cs.reaped) return true;
  for (;;) {
    pid_t r = waitpid(cs.pid, status, WNOHANG);
    if (r == cs.pid) {
      cs.reaped = true;
      return true;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {   // not ours any more: nothing to report
      cs.reaped = true;
      *status = 0;
      return true;
    }
    return false;
  }
}

// What the output pipes already hold, taken without waiting: the child
// wrote it before the wait ended.  A writer outside the child's group may
// go on writing; a few rounds are all it gets.
void drain_readers(CallState& cs) {
  for (Stream& s : cs.streams) {
    if (s.dir == 0 || s.fd < 0) continue;
    for (int round = 0; round < 16 && !s.ended; round++) {
      size_t before = s.buf.size();
      reader_ready(s.fd, POLLIN, &s);
      if (s.buf.size() == before) break;
    }
  }
}

// Pumps the streams until the child has ended and its pipes are done.
int pump(CallState& cs) {
  int status = 0;
  bool exited = false;
  cs.pidfd = (int)syscall(SYS_pidfd_open, cs.pid, 0);
  if (cs.pidfd >= 0) {
    fcntl(cs.pidfd, F_SETFD, FD_CLOEXEC);
    add_wait_fd(cs.pidfd, POLLIN, child_ready, nullptr);
  }
  for (Stream& s : cs.streams) {
    if (s.fd < 0) continue;
    add_wait_fd(s.fd, s.dir == 0 ? POLLOUT : POLLIN, s.dir == 0 ? writer_ready : reader_ready, &s);
    s.registered = true;
  }
  set_wait_ready_test(WAIT_CHILD_PROCESS, child_news_ready);
  WaitNode* news = alloc_wait_node();
  news->kind = WAIT_CHILD_PROCESS;
  wait_list_append(&cs.list, news);
  WaitNode* escape = alloc_wait_node();
  escape->kind = WAIT_ESCAPE;
  wait_list_append(&cs.list, escape);
  WaitNode* timer = nullptr;
  if (cs.pidfd < 0) {   // no pidfd: look at the child now and then
    timer = alloc_wait_node();
    timer->kind = WAIT_TIMER;
    timer->value = 20;
    wait_list_append(&cs.list, timer);
  }

  for (;;) {
    for (Stream& s : cs.streams) {
      if (s.ended && s.fd >= 0) {
        if (s.registered) remove_wait_fd(s.fd);
        s.registered = false;
        close_fd(s.fd);
      }
      deliver(s, s.ended);
    }
    if (!exited) exited = try_reap(cs, &status);
    if (exited && cs.pidfd >= 0) {
      // A pidfd stays readable once the child has ended: out of the wait.
      remove_wait_fd(cs.pidfd);
      close(cs.pidfd);
      cs.pidfd = -1;
    }
    bool open_pipes = false;
    for (Stream& s : cs.streams) open_pipes |= s.fd >= 0;
    if (exited && !open_pipes) break;
    if (exited && !timer) {
      timer = alloc_wait_node();
      timer->kind = WAIT_TIMER;
      wait_list_append(&cs.list, timer);
    }
    if (timer) timer->value = exited ? AFTER_EXIT_MS : 20;
    call_news = false;
    int ready = wait_for_events(&cs.list);
    // An escape ends the wait: the child is stopped, and what it had
    // written and its exit code at that moment are the answer.
    if (escape_pending) {
      escape_pending = 0;
      if (termination_requested()) do_halt();   // SIGTERM: the run ends (the child is stopped on the way)
      if (!exited) exited = cs.reaped = cs.stop_child(&status);
      if (!exited) status = SIGKILL;   // still not reaped: it was killed all the same
      drain_readers(cs);
      break;
    }
    if (ready == 0 && exited && !call_news) break;   // the pipes fell quiet after the end
  }
  for (Stream& s : cs.streams) deliver(s, true);
  return exit_code_of_status(status);
}

}  // namespace

bool shell_component_init() {
  Cell* std_shell = get_standard_field(STD_SHELL);
  if (std_shell->type != T_OBJECT) return true;   // /info then answers the exit code alone
  CtxH c = copy_context(VAL_CTX(std_shell), false);
  set_cell(shell_template(), T_OBJECT, c);
  set_cell(CTX_VALUE(c, 0), T_OBJECT, c);
  return true;
}

Cell* N_call(Cell* args, Pos*) {
  SaveMark keep;
  reap_unwaited();
  bool console = is_true(&args[CA_CONSOLE]);
  bool wait = is_true(&args[CA_WAIT]) || console;
  Command cmd = build_command(&args[CA_CMD], is_true(&args[CA_SHELL]));

  {
    Cell shown;
    init_string_value(&shown, cmd.text.data(), (uint32_t)cmd.text.size());
    save_value(&shown);
    check_security(SEC_ACT_SHELL, SEC_SHELL, &shown);
  }

  CallState cs;
  bool redirected = false;
  redirected |= open_stream(cs.streams[0], 0, is_true(&args[CA_INPUT]) ? &args[CA_IN] : nullptr);
  redirected |= open_stream(cs.streams[1], 1, is_true(&args[CA_OUTPUT]) ? &args[CA_OUT] : nullptr);
  redirected |= open_stream(cs.streams[2], 2, is_true(&args[CA_ERROR]) ? &args[CA_ERR] : nullptr);
  // Any stream given (even one the child shares with us) makes call wait.
  for (int r : {CA_INPUT, CA_OUTPUT, CA_ERROR})
    if (is_true(&args[r]) && args[r + 1].type != T_NONE) redirected = true;
  if (redirected) wait = true;

  std::vector<std::string> words = cmd.shell ? std::vector<std::string>{"/bin/sh", "-c", cmd.text} : cmd.argv;
  int child_fds[3] = {cs.streams[0].child_fd, cs.streams[1].child_fd, cs.streams[2].child_fd};
  // A child we wait for that reads our standard input gets the terminal in
  // its normal mode while it runs.
  if (wait && cs.streams[0].fd < 0 && cs.streams[0].child_fd < 0 && hooks.share_terminal)
    cs.sharing_terminal = hooks.share_terminal(true);
  cs.waiting = wait;
  // A child we wait for leads a group of its own, so that an escape stops
  // all it started, not its shell alone; one that shares our terminal stays
  // in ours, the terminal's foreground group, where it may read and where
  // Ctrl+C reaches it and us alike.
  cs.own_group = wait && !cs.sharing_terminal;
  pid_t pid = -1;
  int rc = spawn_process(words, script_directory_local(), child_fds, &pid, cs.own_group);
  for (Stream& s : cs.streams) close_fd(s.child_fd);
  if (rc != 0) cannot_execute();
  cs.pid = pid;

  int code = 0;
  if (wait) code = pump(cs);
  // An output URL gets what the child wrote once it is done.
  for (Stream& s : cs.streams)
    if (s.url) eval_with("write/binary", s.dir == 1 ? &args[CA_OUT] : &args[CA_ERR], &s.value);

  if (!is_true(&args[CA_INFO]) || shell_template()->type != T_OBJECT) return result_int(code);
  CtxH c = copy_context(VAL_CTX(shell_template()), false);
  set_cell(RESULT_CELL, T_OBJECT, c);
  set_cell(CTX_VALUE(c, 0), T_OBJECT, c);
  if (CTX_LEN(c) > STDF_SHELL_EXIT_CODE) set_integer(CTX_VALUE(c, STDF_SHELL_EXIT_CODE), code);
  return RESULT_CELL;
}

// ---- the subsystem ---------------------------------------------------------------

namespace {
// The script is scanned at build time into an image (boot_images.h).
}  // namespace

const Subsystem shell_subsystem = {
    .name = "shell",
    .roots = shell_roots,
    .component = &comp_shell_component,
};
