// Wait nodes and lists, the wait hooks of the console and event schemes,
// waking a running wait, and the `wait` native.
//
// Everything the interpreter waits for is a WaitNode on a list: a timeout, a
// socket event, console keys, GUI events, serial data, a DNS answer, an
// empty sound queue, a system-port message, an escape.  A native that must
// wait builds a list and hands it to the one OS wait, wait_for_events
// (platform/oswait.h).  A second, process-wide list holds callback nodes that
// fire on every pass of any wait.
//
// Nodes are never freed to the system: released nodes go to a free list and
// are reused, so a wait allocates nothing once it has run before.  All of
// this belongs to the interpreter thread; other threads reach a wait only
// through the host message queue of the OS wait.
#pragma once
#include <cstdint>

#include "kernel/core.h"
#include "platform/oswait.h"
#include "ports/port.h"

enum WaitNodeFlag : uint32_t {
  WAIT_RELEASE = 1,            // release once its callback ran
  WAIT_ON_CALLBACK_LIST = 2,   // fired by run_wait_callbacks
  WAIT_READY = 8,              // became ready
};

enum WaitKind : uint32_t {
  WAIT_NONE = 0,
  WAIT_TIMER = 1,
  WAIT_CONSOLE = 5,
  WAIT_GUI_EVENTS = 6,
  WAIT_ESCAPE = 10,
  WAIT_WINDOW_PUMP = 11,
  WAIT_SOCKET = 13,
  WAIT_SERIAL = 20,
  WAIT_DNS = 22,
  WAIT_SOUND = 24,
  WAIT_SYSTEM_PORT = 26,
  WAIT_CHILD_PROCESS = 28,     // a `call` child and its pipes
  WAIT_KIND_LIMIT = 32,
};

struct WaitNode;
typedef void (*WaitCallback)(WaitNode* node);

struct WaitNode {
  WaitNode* prev;
  WaitNode* next;
  uint32_t flags;
  uint32_t kind;
  uint32_t value;          // timer: milliseconds; socket/serial: slot; DNS: request id
  // Copies of port values, not pointers into a block that may move.  The
  // collector does not see them: `wait` keeps its ports reachable through
  // its own block, and whoever queues a callback node keeps that port.
  Cell hook_port;          // the port the wait hook was given (none when not a port)
  Cell wait_port;          // the `wait` argument this node stands for
  uint32_t callback_mode;  // 0: firing marks it ready; 1: firing calls the callback
  WaitCallback callback;
  uint8_t busy;            // 1: the wait shows the busy indicator (socket waits)
  void* data;              // owner's data (serial watcher, DNS record...)
};

struct WaitList {
  WaitNode* first = nullptr;
  WaitNode* last = nullptr;
};

// The current wait list is set only while wait_for_events runs.
extern WaitList wait_callback_list;
extern WaitList* current_wait_list;
// Depth of callbacks currently running (a callback can tell it is nested).
extern int wait_callback_nesting;

WaitNode* alloc_wait_node();   // zeroed, taken from the free list when it can
void release_wait_node(WaitNode* node);
void wait_list_append(WaitList* list, WaitNode* node);
void wait_list_unlink(WaitList* list, WaitNode* node);
WaitNode* wait_list_pop(WaitList* list);
void release_wait_list(WaitList* list);
// A waiting routine's own list: its nodes go back to the free list when it
// goes, however the wait ends.
struct OwnedWaitList : WaitList {
  OwnedWaitList() = default;
  ~OwnedWaitList() { release_wait_list(this); }
  OwnedWaitList(const OwnedWaitList&) = delete;
  OwnedWaitList& operator=(const OwnedWaitList&) = delete;
};
// The first node of that kind whose flags hold every bit of mask.
WaitNode* find_wait_node(const WaitList* list, uint32_t kind, uint32_t mask);
size_t wait_free_count();   // nodes kept for reuse (tests)

void set_wait_timer(WaitNode* node, uint32_t ms);
void queue_wait_callback(WaitNode* node);
void run_wait_callbacks();
// One step over *cursor: answers 1 when the node newly became ready; the
// cursor moves to the next node to look at.
int fire_wait_node(WaitNode** cursor, WaitList* list);

// Wait hooks of the console and event schemes: 0 (armed).
PortWaitAnswer console_port_wait_hook(WaitNode* node, const Cell* port);
PortWaitAnswer event_port_wait_hook(WaitNode* node, const Cell* port);

// Raises the wake flag when the running wait (or the callback list) holds a
// node of that kind; answers that node or null.
WaitNode* wake_waiters(uint32_t kind);
void signal_gui_events();

// An escape seen while waiting: prints the console's escape text, then
// halts, as an escape does anywhere else.
[[noreturn]] void print_escape_and_halt();

Cell* N_wait(Cell* args, Pos* pos);

// ---- the wait loop (wait_loop.cpp) ---------------------------------------------
// Readiness of node kinds whose state lives in other subsystems (console
// keys, GUI events, serial data, DNS answers, sound, system port).  Null:
// a node of that kind is never ready.
typedef bool (*WaitReadyTest)(const WaitNode* node);
void set_wait_ready_test(uint32_t kind, WaitReadyTest test);
WaitReadyTest wait_ready_test(uint32_t kind);   // null when none is set

// Makes node a socket wait on `socket` (SocketWaitBits); a socket that is
// not in the socket table is never ready.
void arm_socket_wait(WaitNode* node, const Cell* port, int socket, uint32_t mode_bits);
void arm_sockets(WaitList* list, bool on);

// Blocks until a node of the list (or of the callback list) is ready or the
// list's timer runs out; answers the number of nodes that became ready.
// HOST_MSG_QUIT ends the interpreter (QuitSignal).
int wait_for_events(WaitList* list);
// wait_for_events on a list that gets an escape node if it has none; when
// escape was pressed it prints the escape text and halts (the caller's
// unwinding releases the list), else it answers what wait_for_events does.
int wait_or_escape(WaitList* list);

// True while a console node is in the running wait (the console reads it).
extern bool console_wait_flag;
