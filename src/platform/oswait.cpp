// The OS wait: one poll() over the doorbell, the waited-for sockets and the
// registered descriptors; the host message queue; host timers; the socket
// table.  See oswait.h for the shape and why.
#include "platform/oswait.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "platform/signals.h"

volatile uint8_t wait_wake_flag = 0;
volatile uint8_t wait_tick_flag = 0;

namespace {

// ---- doorbell and message queue ------------------------------------------------------

std::atomic<int> doorbell_fd{-1};
std::once_flag doorbell_once;

void make_doorbell() {
  std::call_once(doorbell_once, [] { doorbell_fd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)); });
}

void drain_doorbell() {
  int fd = doorbell_fd.load();
  uint64_t n;
  if (fd >= 0) while (read(fd, &n, sizeof n) == (ssize_t)sizeof n) {}
}

struct QueuedMessage {
  uint32_t msg;
  uint64_t wparam, lparam;
};
std::mutex queue_mutex;
// Threads other than the interpreter's (the console window's escape
// watcher, the clipboard server) may post until the process is gone, also
// while exit runs the destructors: the queue is never destroyed.
std::deque<QueuedMessage>& message_queue = *new std::deque<QueuedMessage>;

struct HandlerRange {
  uint32_t first, last;
  HostMessageHandler fn;
};
std::vector<HandlerRange> message_handlers;

// ---- SIGINT ------------------------------------------------------------------------
// The host's handler sets the escape flag; ours runs it and then rings the
// doorbell, so a poll() on any thread wakes even when the signal landed
// between the escape test and the call.
struct sigaction previous_sigint;

void sigint_doorbell(int sig, siginfo_t* info, void* uc) {
  if (previous_sigint.sa_flags & SA_SIGINFO) {
    if (previous_sigint.sa_sigaction) previous_sigint.sa_sigaction(sig, info, uc);
  } else if (previous_sigint.sa_handler != SIG_DFL && previous_sigint.sa_handler != SIG_IGN) {
    previous_sigint.sa_handler(sig);
  }
  ring_wait_doorbell();
}

void hook_sigint() {
  struct sigaction cur;
  if (sigaction(SIGINT, nullptr, &cur) != 0) return;
  bool is_ours = (cur.sa_flags & SA_SIGINFO) && cur.sa_sigaction == sigint_doorbell;
  if (is_ours) return;
  // Default or ignored: nobody turns Ctrl+C into an escape, so leave it.
  if (!(cur.sa_flags & SA_SIGINFO) && (cur.sa_handler == SIG_DFL || cur.sa_handler == SIG_IGN)) return;
  previous_sigint = cur;
  struct sigaction sa = cur;
  sa.sa_sigaction = sigint_doorbell;
  sa.sa_flags = cur.sa_flags | SA_SIGINFO;
  sigaction(SIGINT, &sa, nullptr);
}

// ---- host timers --------------------------------------------------------------------
struct TimerEntry {
  int64_t due;
  uint64_t seq;   // equal deadlines fire in the order they were set
  uint32_t id, gen;
};
struct TimerInfo {
  uint32_t id, interval, gen;
  bool live;
};
std::vector<TimerEntry> timer_heap;
std::vector<TimerInfo> timer_infos;
uint64_t timer_seq = 0;

bool later(const TimerEntry& a, const TimerEntry& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }

TimerInfo* timer_info(uint32_t id) {
  for (auto& t : timer_infos)
    if (t.id == id) return &t;
  return nullptr;
}

void push_timer(int64_t due, uint32_t id, uint32_t gen) {
  timer_heap.push_back({due, timer_seq++, id, gen});
  std::push_heap(timer_heap.begin(), timer_heap.end(), later);
}

// Drops dead entries from the top; answers the next live deadline or -1.
int64_t next_timer_due() {
  while (!timer_heap.empty()) {
    const TimerEntry& top = timer_heap.front();
    TimerInfo* t = timer_info(top.id);
    if (t && t->live && t->gen == top.gen) return top.due;
    std::pop_heap(timer_heap.begin(), timer_heap.end(), later);
    timer_heap.pop_back();
  }
  return -1;
}

// ---- registered descriptors and readiness tests ------------------------------------
struct WaitFd {
  int fd;
  short events;
  WaitFdHandler fn;
  void* context;
};
std::vector<WaitFd> wait_fds;

// ---- socket table ---------------------------------------------------------------------
int socket_handles[SOCKET_TABLE_SIZE];
SocketSlotState socket_states[SOCKET_TABLE_SIZE];
int socket_count = 0;
bool socket_table_ready = false;

void ensure_socket_table() {
  if (socket_table_ready) return;
  for (int& h : socket_handles) h = -1;
  memset(socket_states, 0, sizeof socket_states);
  socket_count = 0;
  socket_table_ready = true;
}

// Poll events asked of a socket for each wait mode.
const short mode_events[8] = {
    0,                          // none
    POLLIN,                     // accept
    POLLOUT,                    // connect
    POLLIN | POLLRDHUP,         // read and close
    POLLOUT,                    // write
    POLLIN,                     // read
    POLLIN | POLLOUT | POLLRDHUP,
    0,
};

uint32_t socket_error_now(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return (uint32_t)errno;
  return (uint32_t)err;
}

// ---- the wait's own state ---------------------------------------------------------------
bool quit_requested = false;
std::vector<pollfd> poll_set;        // reused: no allocation per wait once warm
std::vector<int> poll_slots;         // socket slot of each socket entry of poll_set

void dispatch_message(const QueuedMessage& m) {
  if (m.msg == HOST_MSG_QUIT) {
    quit_requested = true;
  } else if (m.msg == HOST_MSG_TIMER && m.wparam == WAIT_TICK_TIMER) {
    wait_tick_flag = 1;
  } else if (m.msg >= HOST_MSG_SOCKET && m.msg < HOST_MSG_SOCKET + (uint32_t)SOCKET_TABLE_SIZE) {
    ensure_socket_table();
    SocketSlotState& s = socket_states[m.msg - HOST_MSG_SOCKET];
    s.arrived = 1;
    s.error = (uint32_t)((m.lparam >> 16) & 0xffff);
  }
  for (const HandlerRange& h : message_handlers)
    if (m.msg >= h.first && m.msg <= h.last) {
      h.fn(m.msg, m.wparam, m.lparam);
      break;
    }
  wait_wake_flag = 1;
}

void run_message_queue() {
  for (;;) {
    QueuedMessage m;
    {
      std::lock_guard<std::mutex> lock(queue_mutex);
      if (message_queue.empty()) return;
      m = message_queue.front();
      message_queue.pop_front();
    }
    dispatch_message(m);
  }
}

void run_due_timers() {
  int64_t now = wait_tick_ms();
  for (;;) {
    int64_t due = next_timer_due();
    if (due < 0 || due > now) return;
    TimerEntry top = timer_heap.front();
    std::pop_heap(timer_heap.begin(), timer_heap.end(), later);
    timer_heap.pop_back();
    TimerInfo* t = timer_info(top.id);
    // A timer that fell far behind fires once, not once per missed period.
    int64_t next = top.due + t->interval;
    push_timer(next > now ? next : now + t->interval, top.id, top.gen);
    dispatch_message({HOST_MSG_TIMER, top.id, 0});
  }
}

void add_socket_entries(const int* slots, size_t n) {
  for (size_t i = 0; i < n; i++) {
    int slot = slots[i];
    if (slot < 0 || slot >= SOCKET_TABLE_SIZE) continue;
    int fd = socket_handles[slot];
    short ev = mode_events[socket_states[slot].wait_mode & 7];
    if (fd < 0 || !ev) continue;
    poll_set.push_back({fd, ev, 0});
    poll_slots.push_back(slot);
  }
}

}  // namespace

// ---- public: doorbell, messages, timers, descriptors ------------------------------------

void ring_wait_doorbell() {
  int fd = doorbell_fd.load();
  if (fd < 0) return;
  int saved = errno;
  uint64_t one = 1;
  ssize_t r = write(fd, &one, sizeof one);
  (void)r;
  errno = saved;
}

void post_host_message(uint32_t msg, uint64_t wparam, uint64_t lparam) {
  make_doorbell();
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    message_queue.push_back({msg, wparam, lparam});
  }
  ring_wait_doorbell();
}

void set_host_message_handler(uint32_t first, uint32_t last, HostMessageHandler handler) {
  // A null handler takes the range away again.
  message_handlers.erase(std::remove_if(message_handlers.begin(), message_handlers.end(),
                                        [&](const HandlerRange& h) { return h.first == first && h.last == last; }),
                         message_handlers.end());
  if (handler) message_handlers.push_back({first, last, handler});
}

HostMessageHandler host_message_handler_at(size_t i, uint32_t* first, uint32_t* last) {
  if (i >= message_handlers.size()) return nullptr;
  *first = message_handlers[i].first;
  *last = message_handlers[i].last;
  return message_handlers[i].fn;
}

void set_host_timer(uint32_t id, uint32_t ms) {
  if (ms == 0) ms = 1;
  TimerInfo* t = timer_info(id);
  if (!t) {
    timer_infos.push_back({id, 0, 0, false});
    t = &timer_infos.back();
  }
  t->gen++;
  t->interval = ms;
  t->live = true;
  push_timer(wait_tick_ms() + ms, id, t->gen);
}

void kill_host_timer(uint32_t id) {
  TimerInfo* t = timer_info(id);
  if (t) {
    t->gen++;
    t->live = false;
  }
}

void add_wait_fd(int fd, short events, WaitFdHandler on_ready, void* context) {
  for (auto& w : wait_fds)
    if (w.fd == fd) {
      w = {fd, events, on_ready, context};
      return;
    }
  wait_fds.push_back({fd, events, on_ready, context});
}

void remove_wait_fd(int fd) {
  wait_fds.erase(std::remove_if(wait_fds.begin(), wait_fds.end(), [fd](const WaitFd& w) { return w.fd == fd; }),
                 wait_fds.end());
}

int64_t wait_tick_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

bool take_quit_request() {
  bool q = quit_requested;
  quit_requested = false;
  return q;
}

void init_os_wait() {
  make_doorbell();
  // Looked at on every wait: a handler installed after the last one (the
  // console's, a test's) gets the doorbell added too.
  hook_sigint();
}

// ---- public: socket table -----------------------------------------------------------------

bool add_socket_slot(int socket) {
  ensure_socket_table();
  int slot = -1;
  for (int i = 0; i < socket_count; i++)
    if (socket_handles[i] == -1) {
      slot = i;
      break;
    }
  if (slot < 0) {
    if (socket_count >= SOCKET_TABLE_SIZE) return false;
    slot = socket_count++;
  }
  socket_handles[slot] = socket;
  socket_states[slot] = {};
  return true;
}

void remove_socket_slot(int socket) {
  int slot = find_socket_slot(socket);
  if (slot == SOCKET_SLOT_NONE) return;
  socket_handles[slot] = -1;
  socket_states[slot] = {};
  while (socket_count > 0 && socket_handles[socket_count - 1] == -1) socket_count--;
}

int find_socket_slot(int socket) {
  ensure_socket_table();
  if (socket < 0) return SOCKET_SLOT_NONE;
  for (int i = 0; i < socket_count; i++)
    if (socket_handles[i] == socket) return i;
  return SOCKET_SLOT_NONE;
}

int socket_slot_count() {
  ensure_socket_table();
  return socket_count;
}

SocketSlotState* socket_slot_state(int slot) {
  ensure_socket_table();
  return slot >= 0 && slot < socket_count ? &socket_states[slot] : nullptr;
}

void reset_socket_table() {
  socket_table_ready = false;
  ensure_socket_table();
  make_doorbell();
}

void set_socket_wait_mode(int socket, uint32_t mode) {
  SocketSlotState* s = socket_slot_state(find_socket_slot(socket));
  if (s) s->wait_mode = mode & 7;
}

uint32_t get_socket_error(int socket) {
  SocketSlotState* s = socket_slot_state(find_socket_slot(socket));
  return s ? s->error : 0;
}

uint32_t socket_wait_mode(uint32_t bits) {
  if (bits & SOCK_WAIT_ACCEPT) return 1;
  if (bits & SOCK_WAIT_CONNECT) return 2;
  if ((bits & SOCK_WAIT_READ) && (bits & SOCK_WAIT_WRITE)) return 6;
  if ((bits & SOCK_WAIT_READ) || !(bits & SOCK_WAIT_WRITE)) return 3;
  return 4;
}

void note_finished_connect(int slot) {
  ensure_socket_table();
  if (slot < 0 || slot >= socket_count) return;
  SocketSlotState& s = socket_states[slot];
  int fd = socket_handles[slot];
  if (s.wait_mode != 2 || fd < 0) return;
  pollfd p{fd, POLLOUT, 0};
  if (poll(&p, 1, 0) == 1 && p.revents) {
    s.arrived = 1;
    s.error = socket_error_now(fd);
  }
}

// ---- the poll step -----------------------------------------------------------------------

namespace {

int poll_depth = 0;   // os_poll_once running (its poll set is in use)

// One poll over the usual set and, when extra_fd is not negative, that
// descriptor too (no handler takes it: its result bits go to *extra_revents).
// Answers whether the doorbell rang.
bool poll_step(const int* slots, size_t slot_count, int timeout, int extra_fd, short* extra_revents) {
  struct Depth {
    Depth() { poll_depth++; }
    ~Depth() { poll_depth--; }
  } depth;
  ensure_socket_table();
  poll_set.clear();
  poll_slots.clear();
  int bell = doorbell_fd.load();
  poll_set.push_back({bell, POLLIN, 0});
  add_socket_entries(slots, slot_count);
  size_t socket_end = poll_set.size();
  for (const WaitFd& w : wait_fds) poll_set.push_back({w.fd, w.events, 0});
  size_t fds_end = poll_set.size();
  if (extra_fd >= 0) poll_set.push_back({extra_fd, POLLIN, 0});

  int64_t due = next_timer_due();
  if (due >= 0) {
    int64_t left = due - wait_tick_ms();
    if (left < 0) left = 0;
    if (timeout < 0 || left < timeout) timeout = (int)left;
  }
  int n = poll(poll_set.data(), poll_set.size(), timeout);
  bool rang = false;
  if (n < 0) {
    // A signal: the escape flag (if any) is already set.
    if (escape_pending) wait_wake_flag = 1;
    rang = true;
    n = 0;
  }
  if (extra_fd >= 0 && extra_revents) *extra_revents = n > 0 ? poll_set[fds_end].revents : 0;
  if (n > 0) {
    if (poll_set[0].revents) {
      drain_doorbell();
      wait_wake_flag = 1;   // a ring is news or an escape
      rang = true;
    }
    for (size_t i = 1; i < socket_end; i++) {
      short r = poll_set[i].revents;
      if (!r) continue;
      SocketSlotState& s = socket_states[poll_slots[i - 1]];
      s.arrived = 1;
      s.error = (r & POLLNVAL) ? (uint32_t)EBADF : (r & POLLERR) ? socket_error_now(poll_set[i].fd) : 0;
      wait_wake_flag = 1;
    }
    // A handler may add or remove descriptors: match by descriptor.
    for (size_t i = socket_end; i < fds_end; i++) {
      short r = poll_set[i].revents;
      if (!r) continue;
      int fd = poll_set[i].fd;
      for (const WaitFd& w : wait_fds)
        if (w.fd == fd) {
          w.fn(fd, r, w.context);
          break;
        }
      wait_wake_flag = 1;
    }
  }
  if (escape_pending) wait_wake_flag = 1;
  run_message_queue();
  run_due_timers();
  return rang;
}

}  // namespace

void os_poll_once(const int* slots, size_t slot_count, int timeout) {
  poll_step(slots, slot_count, timeout, -1, nullptr);
}

int os_wait_readable(int fd, int timeout) {
  // Inside a handler the poll set is taken: the descriptor alone.
  if (poll_depth > 0) {
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, timeout);
  }
  init_os_wait();
  int64_t end = timeout < 0 ? -1 : wait_tick_ms() + timeout;
  for (;;) {
    int64_t left = end < 0 ? -1 : end - wait_tick_ms();
    if (end >= 0 && left < 0) left = 0;
    short got = 0;
    bool rang = poll_step(nullptr, 0, (int)left, fd, &got);
    if (got) {
      // A handler of the same descriptor may have read what was there.
      struct pollfd p = {fd, POLLIN, 0};
      return poll(&p, 1, 0) > 0 ? 1 : 0;
    }
    // A signal or a ring may be an escape or a termination: the caller looks.
    if (rang) {
      errno = EINTR;
      return -1;
    }
    if (end >= 0 && wait_tick_ms() >= end) return 0;
  }
}
