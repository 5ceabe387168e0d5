// The wait loop: blocks in the OS wait (platform/oswait.h) until a node of
// the wait list, or of the callback list, is ready or the list's timer runs
// out.  See wait.h.
//
// Readiness is decided here, one node kind at a time: sockets by the slot
// states the poll step leaves, escapes by the escape flag, and every other
// kind by the ready test its subsystem registered.  The poll step itself
// knows nothing of nodes; it is handed the socket slots the lists name.
//
// While socket waits run (they are the slow ones) the console's busy
// indicator turns, when the console supplies one (hooks.busy_text).
#include "ports/wait.h"

#include <string>
#include <vector>

#include "kernel/core.h"
#include "platform/signals.h"

bool console_wait_flag = false;

namespace {

WaitReadyTest ready_tests[WAIT_KIND_LIMIT];
std::vector<int> wait_slots;   // reused: no allocation per wait once warm

bool node_ready(const WaitNode* n) {
  switch (n->kind) {
    case WAIT_SOCKET: {
      const SocketSlotState* s = n->value < SOCKET_TABLE_SIZE ? socket_slot_state((int)n->value) : nullptr;
      return s && s->arrived;
    }
    case WAIT_ESCAPE:
      return escape_pending != 0;
    case WAIT_CONSOLE:
      if (escape_pending) return true;
      break;
    case WAIT_TIMER:
      return false;   // the deadline ends the wait; it never makes a node ready
    default:
      break;
  }
  WaitReadyTest t = n->kind < WAIT_KIND_LIMIT ? ready_tests[n->kind] : nullptr;
  return t && t(n);
}

bool any_ready(const WaitList* list) {
  for (const WaitNode* n = list->first; n; n = n->next)
    if (node_ready(n)) return true;
  return false;
}

// One pass over a list firing ready nodes; callback-list timers fire on
// the first pass of every check.
int check_list(WaitList* list, bool first_pass, bool callback_list) {
  int count = 0;
  WaitNode* cur = list->first;
  while (cur) {
    bool ready = callback_list && cur->kind == WAIT_TIMER ? first_pass : node_ready(cur);
    if (ready)
      count += fire_wait_node(&cur, list);
    else
      cur = cur->next;
  }
  return count;
}

void add_socket_slots(const WaitList* list) {
  for (const WaitNode* n = list->first; n; n = n->next)
    if (n->kind == WAIT_SOCKET && n->value < SOCKET_TABLE_SIZE) wait_slots.push_back((int)n->value);
}

// One poll step over the sockets of the list and of the callback list.
void poll_once(const WaitList* list, int timeout) {
  wait_slots.clear();
  if (list) add_socket_slots(list);
  add_socket_slots(&wait_callback_list);
  os_poll_once(wait_slots.data(), wait_slots.size(), timeout);
}

bool busy_text(std::string& out) { return hooks.busy_text && hooks.busy_text(&out); }

int64_t last_busy_step = -1;

// An escape the console's break setting turns into a [signal] message ends
// no wait: the system port has the message (and a wait on it wakes).
void divert_escape_now() {
  if (escape_pending && !termination_requested() && hooks.divert_escape && hooks.divert_escape()) escape_pending = 0;
}

}  // namespace

void set_wait_ready_test(uint32_t kind, WaitReadyTest test) {
  if (kind < WAIT_KIND_LIMIT) ready_tests[kind] = test;
}

WaitReadyTest wait_ready_test(uint32_t kind) { return kind < WAIT_KIND_LIMIT ? ready_tests[kind] : nullptr; }

void arm_socket_wait(WaitNode* node, const Cell* port, int socket, uint32_t bits) {
  uint32_t mode = socket_wait_mode(bits);
  int slot = find_socket_slot(socket);
  node->kind = WAIT_SOCKET;
  // An unknown socket gets a value no slot has, so it is never ready.
  node->value = slot == SOCKET_SLOT_NONE ? (uint32_t)SOCKET_TABLE_SIZE : (uint32_t)slot;
  if (port) node->hook_port = *port;
  node->busy = 1;
  if (slot != SOCKET_SLOT_NONE) socket_slot_state(slot)->wait_mode = mode;
}

void arm_sockets(WaitList* list, bool on) {
  if (!on) return;   // poll() only looks at a socket while a wait runs
  WaitList* lists[2] = {list, &wait_callback_list};
  for (WaitList* l : lists) {
    if (!l) continue;
    for (WaitNode* n = l->first; n; n = n->next)
      if (n->kind == WAIT_SOCKET && n->value < SOCKET_TABLE_SIZE) note_finished_connect((int)n->value);
  }
}

// ---- the wait ----------------------------------------------------------------------------

int wait_for_events(WaitList* list) {
  init_os_wait();
  // A callback may wait in its turn; the outer wait is current again after.
  WaitList* outer_list = current_wait_list;
  bool outer_console = console_wait_flag;
  current_wait_list = list;
  wait_wake_flag = 0;
  wait_tick_flag = 0;
  take_quit_request();

  bool busy_wanted = false;
  bool have_deadline = false;
  int64_t deadline = 0;
  for (WaitNode* n = list->first; n; n = n->next) {
    n->flags &= ~WAIT_READY;
    if (n->busy) busy_wanted = true;
    if (n->kind == WAIT_TIMER) {
      int64_t d = wait_tick_ms() + n->value;
      if (!have_deadline || d < deadline) deadline = d;
      have_deadline = true;
    }
    if (n->kind == WAIT_CONSOLE) console_wait_flag = true;
  }
  std::string busy;
  bool busy_drawable = busy_wanted && busy_text(busy);
  bool busy_drawn = false;
  arm_sockets(list, true);

  // Whatever way the wait ends (ready, deadline, an error or halt from a
  // callback, quit), the sockets are disarmed and the wait state cleared.
  struct Cleanup {
    WaitList* list;
    bool& drawn;
    WaitList* outer_list;
    bool outer_console;
    ~Cleanup() {
      arm_sockets(list, false);
      if (drawn) print_cstr(" \b");
      console_wait_flag = outer_console;
      current_wait_list = outer_list;
      kill_host_timer(WAIT_TICK_TIMER);
    }
  } cleanup{list, busy_drawn, outer_list, outer_console};

  int count = 0;
  for (;;) {
    divert_escape_now();
    bool passed = have_deadline && wait_tick_ms() >= deadline;
    if (!any_ready(list) && !any_ready(&wait_callback_list)) {
      int64_t t = -1;
      int64_t cb = -1;
      for (WaitNode* n = wait_callback_list.first; n; n = n->next)
        if (n->kind == WAIT_TIMER && (cb < 0 || n->value < cb)) cb = n->value ? n->value : 1;
      if (have_deadline) {
        int64_t left = deadline - wait_tick_ms();
        if (left <= 0) {
          left = 0;
          passed = true;
        }
        t = left;
        if (cb >= 0 && cb < t) t = cb;
      } else if (cb >= 0) {
        t = cb;
      }
      if (busy_wanted && (t < 0 || t > 100)) t = 100;

      if (t == 0) {
        poll_once(list, 0);   // no waiting, but collect what is there already
      } else {
        if (t > 0) set_host_timer(WAIT_TICK_TIMER, (uint32_t)t);
        wait_wake_flag = 0;
        while (!wait_wake_flag) poll_once(list, -1);
        kill_host_timer(WAIT_TICK_TIMER);
      }
      wait_wake_flag = 0;
      if (take_quit_request()) do_quit(0);
      divert_escape_now();
      if (wait_tick_flag) {
        wait_tick_flag = 0;
        passed = have_deadline && wait_tick_ms() >= deadline;
        if (busy_drawable && !passed && !any_ready(list)) {
          int64_t step = wait_tick_ms() / 100;
          if (step != last_busy_step) {
            last_busy_step = step;
            char c[3] = {busy[(size_t)(step % (int64_t)busy.size())], '\b', 0};
            print_cstr(c);
            busy_drawn = true;
          }
        }
      }
    }
    for (int pass = 0; pass < 2; pass++) {
      count += check_list(list, pass == 0, false);
      count += check_list(&wait_callback_list, pass == 0, true);
    }
    if (count > 0) break;
    if (have_deadline && (passed || wait_tick_ms() >= deadline)) break;
  }
  return count;
}
