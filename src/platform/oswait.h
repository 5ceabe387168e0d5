// The one OS wait of the interpreter thread: the socket table, the host
// message queue, host timers, the registered descriptors and the doorbell.
//
// The interpreter thread blocks only in os_poll_once: one poll() over an
// eventfd doorbell, the sockets the running wait asks for, and the
// descriptors other subsystems register (DNS sockets, the X11 connection,
// the console).  News from other threads and from signal handlers arrives
// as host messages (keeping their numbers: socket events 1024+slot, DNS
// 1536+id, serial 1792+slot, tray 1797, sound done, timers) pushed on a
// queue and announced by ringing the doorbell; the messages are handled on
// the interpreter thread inside the poll step, so the slot states and flags
// they change need no locks.  SIGINT sets the escape flag and rings the
// doorbell, so a blocked wait wakes at once.
//
// Nothing here knows cells or wait lists: the wait loop over wait nodes
// (ports/wait.h) calls os_poll_once with the socket slots its nodes name
// and reads the flags and slot states this layer leaves.
//
// A socket slot is the index of a socket in the socket table; a socket that
// is not in the table has slot SOCKET_SLOT_NONE, never a real slot.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- host messages -------------------------------------------------------------
enum HostMessage : uint32_t {
  HOST_MSG_QUIT = 0x12,          // ends the wait and the interpreter
  HOST_MSG_TIMER = 0x113,        // wparam: timer id (2 is the wait's own tick)
  HOST_MSG_SOUND_DONE = 0x3BD,   // a sound buffer finished playing
  HOST_MSG_WINDOW_EVENTS = 0x3BE, // window events wait in the window system's own queue
  HOST_MSG_CONSOLE_EVENTS = 0x3BF, // the same for the console window's connection
  HOST_MSG_SOCKET = 1024,        // + slot (0-511); lparam high half: error word
  HOST_MSG_DNS = 1536,           // + request id (0-255); lparam high half: error word
  HOST_MSG_SERIAL = 1792,        // + serial slot (0-4)
  HOST_MSG_TRAY = 1797,
};
enum { WAIT_TICK_TIMER = 2, SOCKET_TABLE_SIZE = 512, DNS_REQUEST_LIMIT = 256, SERIAL_SLOTS = 5 };

// Any thread (and the socket, DNS and serial services): queues a message and
// rings the doorbell.
void post_host_message(uint32_t msg, uint64_t wparam, uint64_t lparam);
// Async-signal-safe: wakes a blocked wait.
void ring_wait_doorbell();

// A handler for a range of message numbers, run on the interpreter thread
// during a wait; every handled message raises the wake flag afterwards.
typedef void (*HostMessageHandler)(uint32_t msg, uint64_t wparam, uint64_t lparam);
void set_host_message_handler(uint32_t first, uint32_t last, HostMessageHandler handler);
// The handler set at position i (in the order set), null past the end.
HostMessageHandler host_message_handler_at(size_t i, uint32_t* first, uint32_t* last);

// Host timers (interpreter thread): a timer repeats every `ms` until killed
// and posts HOST_MSG_TIMER with its id when due.  Setting an id again
// restarts it with the new interval.
void set_host_timer(uint32_t id, uint32_t ms);
void kill_host_timer(uint32_t id);

// Descriptors of other subsystems in the poll set: on_ready runs on the
// interpreter thread inside the wait with the poll result bits; the wake
// flag is raised afterwards.
typedef void (*WaitFdHandler)(int fd, short revents, void* context);
void add_wait_fd(int fd, short events, WaitFdHandler on_ready, void* context);
void remove_wait_fd(int fd);

// ---- socket table ---------------------------------------------------------------
constexpr int SOCKET_SLOT_NONE = -1;

struct SocketSlotState {
  uint32_t arrived;     // an event arrived since the net layer last took it
  uint32_t error;       // the error of that event (0: none)
  uint32_t wait_mode;   // 0 none, 1 accept, 2 connect, 3 read+close, 4 write, 5 read, 6 read+write+close, 7 none
};

// Mode bits of arm_socket_wait.
enum SocketWaitBits : uint32_t { SOCK_WAIT_READ = 1, SOCK_WAIT_WRITE = 2, SOCK_WAIT_ACCEPT = 4, SOCK_WAIT_CONNECT = 8 };

bool add_socket_slot(int socket);       // false when the table is full
void remove_socket_slot(int socket);
int find_socket_slot(int socket);       // SOCKET_SLOT_NONE when absent
int socket_slot_count();
SocketSlotState* socket_slot_state(int slot);   // null for a bad slot
void reset_socket_table();
void set_socket_wait_mode(int socket, uint32_t mode);
uint32_t get_socket_error(int socket);

// The wait mode a slot is armed with (SocketSlotState::wait_mode) for the
// SocketWaitBits a wait asks.
uint32_t socket_wait_mode(uint32_t mode_bits);
// A connect that finished before the wait began is news already: marks the
// slot's event as arrived when its connect completed.
void note_finished_connect(int slot);

// ---- the poll step ------------------------------------------------------------
// Raised by message handlers, descriptors and the doorbell: the blocking
// step should end.  The tick flag is raised by the wait's own timer.
extern volatile uint8_t wait_wake_flag;
extern volatile uint8_t wait_tick_flag;

// Milliseconds of a monotonic clock (the tick count of the waits).
int64_t wait_tick_ms();

// One poll(): blocks up to timeout ms (-1: no limit, 0: only a sweep) over
// the doorbell, the sockets of the given slots and the registered
// descriptors, then handles what it found: slot events, descriptor
// handlers, the message queue and the due timers.
void os_poll_once(const int* socket_slots, size_t slot_count, int timeout);

// Waits up to timeout ms (-1: no limit) until fd is readable, doing
// os_poll_once's work meanwhile (windows, sockets, timers are served).
// Answers as poll() does for fd alone: 1 readable, 0 timed out (or a
// handler of fd took what was there), -1 with EINTR when a signal or the
// doorbell (an escape, say) ended the wait.
// Inside a descriptor or message handler it polls fd alone.
int os_wait_readable(int fd, int timeout);

// HOST_MSG_QUIT arrived since the last call (and is taken).
bool take_quit_request();

// Sets up the doorbell and hooks SIGINT so an interrupt rings it.  Called by
// the first wait; harmless to call again.
void init_os_wait();
