// Ports: the port object and its state, the scheme table, making a port
// from a specification, running port actions from native code, and the
// start-up and shutdown of the port system.
//
// A port value (T_PORT) names the port object's context in w1 and carries
// the port position in w2.  The C side of a port lives in a second object
// held in the port's `state` field; its fields and flag bits are below.
#pragma once
#include <string>

#include "kernel/core.h"

// Fields of a port object (made from system/standard/port), after `self`.
enum PortField {
  PF_SCHEME = 1, PF_HOST, PF_PORT_ID, PF_USER, PF_PASS, PF_TARGET, PF_PATH, PF_PROXY, PF_ACCESS,
  PF_ALLOW, PF_BUFFER_SIZE, PF_LIMIT, PF_HANDLER, PF_STATUS, PF_SIZE, PF_DATE, PF_URL, PF_SUB_PORT,
  PF_LOCALS, PF_STATE, PF_TIMEOUT,
  PF_USER_DATA = 44, PF_AWAKE = 45, PF_COUNT = 46
};

// Fields of the port state (system/standard/port-state), after `self`.
enum PortStateField {
  PS_FLAGS = 1, PS_MISC, PS_TAIL, PS_NUM, PS_WITH, PS_CUSTOM, PS_INDEX, PS_FUNC, PS_FPOS, PS_IN, PS_OUT,
  PS_COUNT
};

enum PortFlag : uint32_t {
  PORT_READ = 0x1,
  PORT_WRITE = 0x2,
  PORT_APPEND = 0x4,
  PORT_NEW = 0x8,
  PORT_FLAG_10 = 0x10,        // clear goes to the handler (with seek)
  PORT_BINARY = 0x20,
  PORT_LINES = 0x40,
  PORT_PART = 0x80,
  PORT_WITH = 0x100,
  PORT_OPEN = 0x200,
  PORT_CLOSED = 0x400,
  PORT_NO_WAIT = 0x800,
  PORT_CR_PENDING = 0x1000,
  PORT_AT_END = 0x2000,
  PORT_NET_LINES = 0x4000,    // lines from a network peer: their length is bounded
  PORT_ALLOW = 0x8000,
  PORT_MODE = 0x10000,
  PORT_MODIFIED = 0x20000,
  PORT_WRITTEN = 0x40000,
  PORT_DIRECT = 0x80000,
  PORT_CUSTOM = 0x100000,
  PORT_PASS_THRU = 0x400000,
  PORT_NO_DATA = 0x800000,
  PORT_CONNECTING = 0x1000000,
  PORT_SKIP = 0x2000000,
  PORT_STD_HANDLE = 0x4000000,
  PORT_ACCESS_READ = 0x10000000,
  PORT_ACCESS_WRITE = 0x20000000,
  PORT_ACCESS_EXECUTE = 0x40000000,
  PORT_SEEK = 0x80000000u
};

// A handler's frame: the port, then the action's arguments in order, unset
// where not given (call_port_action fills up to three).  It is an action
// frame, so the port sits where any action finds the value acted on.
// PSLOT_COUNT is the frame call_port_action fills; PORT_FRAME_ROOM holds any
// action's arguments.
enum PortSlot { PSLOT_PORT = ACT_VALUE, PSLOT_ARG = ACT_ARG, PSLOT_ARG2, PSLOT_ARG3, PSLOT_COUNT };
enum { PORT_FRAME_ROOM = 16 };
struct WaitNode;
// What a port's wait hook answers about the node it is given.
enum PortWaitAnswer {
  PORT_WAIT_LEFT_OUT = -1,   // (the wait's own answer: the port has no node)
  PORT_WAIT_ARMED,           // the node is set: go to the OS wait
  PORT_WAIT_READY,           // ready now
  PORT_WAIT_SUB_PORT,        // ask the port's sub-port
};
typedef PortWaitAnswer (*PortWaitHook)(WaitNode* node, const Cell* port);
// An action on a closed port: raises the scheme's own error where it has
// one; returning lets the port's not-open error be raised.
typedef void (*PortClosedCheck)(const Cell* port, int action);

// ---- schemes ---------------------------------------------------------------------
// One operation of a scheme.  port is a copy of frame[PSLOT_PORT] that the
// caller keeps on the save stack for the length of the call; the action's
// arguments are frame[PSLOT_ARG] on.
typedef Cell* (*PortOp)(Cell* frame, Cell& port);
typedef Cell* (*PortHandler)(Cell* frame, int action);

enum SchemeFlag : uint32_t {
  // Pass-thru ports that deliver rows: there `first` on a used-up result
  // answers none, as `pick` does, instead of past-end.
  SCHEME_ROWS_END_IN_NONE = 0x1,
};

// A scheme: its operations by name.  A null operation is one the scheme
// does not have: the action raises bad-port-action naming it.  The forms
// many schemes share are ready-made below (port_init_plain, port_open_as,
// port_answer_none, port_answer_unset).
struct SchemeOps {
  PortOp init = nullptr, open = nullptr, read = nullptr, write = nullptr, close = nullptr, query = nullptr,
         update = nullptr;
  PortOp awake = nullptr;  // the wait's news; none lets the port's `awake` field run
  PortOp pick = nullptr, copy = nullptr, insert = nullptr, change = nullptr, remove = nullptr, find = nullptr,
         clear = nullptr, truncate = nullptr;
  PortOp get_modes = nullptr, set_modes = nullptr, get_sub_port = nullptr;
  PortWaitHook wait_hook = nullptr;  // null: the scheme's ports are never armed
  PortClosedCheck closed = nullptr;  // null: a closed port raises not-open "port" and its url
  uint32_t flags = 0;                // SchemeFlag
  // The scheme's own table, for operations several schemes share (the
  // databases' routines); null for most.
  const void* detail = nullptr;
  // The actions without an operation above, by number; null: they raise
  // bad-port-action.  The object scheme has only this: its operations are
  // the functions of a script's handler object.
  PortHandler other = nullptr;
};

// The shared forms.  init: the port answers itself (its fields already hold
// the specification).  An awake with nothing of the scheme's own to report
// answers none; a close with nothing to let go answers unset.
Cell* port_init_plain(Cell* frame, Cell& port);
Cell* port_answer_none(Cell* frame, Cell& port);
Cell* port_answer_unset(Cell* frame, Cell& port);

// ---- scheme table ------------------------------------------------------------
// Appends a native scheme.  Row 0 is `object`.  Pure C when the symbols do
// not exist yet (the edition's registration, before the heap): the rows'
// words are then looked up by bind_scheme_words, which the port system's
// start runs (and a restored heap's loader, once the symbols are back).
void register_scheme(const char* name, const SchemeOps* ops);
void bind_scheme_words();
uint32_t scheme_row_count();
const char* scheme_row_name(uint32_t row);   // null past the end
int find_scheme_row(Sym canon);           // -1 when no native scheme has that name
const SchemeOps* scheme_ops(int row);     // null for a bad row
PortWaitHook scheme_wait_hook(int row);
const SchemeOps* port_scheme_of(const Cell* port);   // by the state's `func`
// Runs the action on the frame's port by its scheme's operation.
Cell* scheme_call(Cell* frame, int action);
// The same by the given scheme, whatever the port's own (unit tests drive
// a scheme on a port made by hand).
Cell* scheme_ops_call(const SchemeOps& ops, Cell* frame, int action);
// Raises bad-port-action naming the action a scheme does not provide.
[[noreturn]] void raise_bad_port_action(int action);

// ---- field access --------------------------------------------------------------
Cell* port_field(const Cell* port, int field);
CtxH port_state_ctx(const Cell* port);          // raises 505 when the state is missing
Cell* port_state_field(const Cell* port, int field);
uint32_t port_flags(const Cell* port);
void set_port_flags(const Cell* port, uint32_t flags);
int32_t port_state_int(const Cell* port, int field);
void set_port_state_int(const Cell* port, int field, int32_t value);
int32_t port_buffer_size(const Cell* port);     // `buffer-size`, 2048 when not an integer
// Raises invalid-arg unless a handler's read or write buffer is a series of
// one-byte units (string or binary).
void check_handler_buffer(const Cell* buf);

// The opening of a port with nothing to connect: the flags added, no data yet.
template <uint32_t flags>
Cell* port_open_as(Cell*, Cell& port) {
  set_port_flags(&port, port_flags(&port) | flags);
  set_port_state_int(&port, PS_TAIL, 0);
  return UNSET_CELL;
}

// ---- making ports and running actions ------------------------------------------
// A port from a file, url, port, object or block spec (scheme 0: from the
// spec).  Answers the port value (RESULT_CELL) or the error value its init
// answered; raises 505 invalid-spec when no scheme fits.
Cell* port_from_spec(const Cell* spec, Sym scheme);
// Runs an action on a port with up to three arguments (null: unset).  The
// result is the shared result cell: copy it at once.
Cell* call_port_action(const Cell* port, int action, const Cell* a1, const Cell* a2, const Cell* a3);
// The same under a catch point: an error comes back as a value.
Cell* call_port_action_caught(const Cell* port, int action, const Cell* a1, const Cell* a2, const Cell* a3);
// Runs body, a port native or port action called from script code.  A
// break, return or throw that a script handler answered (or that a port
// spec block gave) is raised as far as here, so the code on the way closes
// what it opened exactly as for an error, and it becomes the result of
// body, which then travels on as the value it is.  Errors pass unchanged.
template <class F>
Cell* passing_handler_throws(F body) {
  CatchScope scope;
  try {
    return body();
  } catch (const RaiseSignal&) {
    if (!is_throw_value(THROWN_CELL)) throw;
    Cell thrown = *THROWN_CELL;
    scope.restore();
    *RESULT_CELL = thrown;
    return RESULT_CELL;
  }
}
// The port datatype's action handler, and the same for script code (break,
// return and throw pass as values), which init_port_system puts in the
// datatype table.
Cell* port_action_handler(Cell* frame, int action);
Cell* T_Port(Cell* args, int action);

// Open-ports list.
void add_open_port(const Cell* port);
void remove_open_port(const Cell* port);

extern const SchemeOps object_scheme_ops;
// Runs the port's `awake` field: a block is evaluated, a function of one
// argument is called with the port; anything else answers none.
Cell* call_port_awake(const Cell* port);

// The registration's part (pure C): the table of schemes emptied down to
// `object`, and the port datatype's row.  Then, in the heap, the port
// system: its frames, the open-port list, the scheme words, system/schemes.
void register_port_tables();
void init_port_system();
void close_all_ports();

// The buffered whole-data read after open (port_actions.cpp).
void read_all_into_buffer(const Cell* port);
// Writes a value with line-end conversion; raises 519 write-error when the
// handler reports a failed write.
void buffered_port_write(const Cell* port, const Cell* value);

// ---- file scheme (file.cpp) -----------------------------------------------------
// The files subsystem: the file and directory schemes.
struct Subsystem;
extern const Subsystem files_subsystem;

extern const SchemeOps file_scheme_ops;
extern const SchemeOps directory_scheme_ops;
// Marks a file port's pending whole-file replacement as failed, so closing
// it keeps the old file (used when an error interrupts `write`).
void file_port_abort(const Cell* port);
// Marks a file port about to be opened /new as a whole-file write: its new
// content replaces the file only when complete (write, save).
void file_port_whole_write(const Cell* port);
// The language's file form <-> the local form (platform/fs.h): a path with
// no local form raises 515 invalid-path naming `value`.
std::string file_to_local_path(const uint8_t* text, size_t len, const Cell* value);
std::string local_to_file_path(const uint8_t* text, size_t len);
// Absolute, cleaned file text of a file relative to a base (none, file or port).
std::string resolve_file_path(const Cell* base, const Cell* file);
// Cleans an absolute file path ("." and ".." segments); raises 515.
std::string clean_file_path(const std::string& path, const Cell* value);
// A file port on standard input (output false) or output.
Cell* make_std_file_port(bool output);
