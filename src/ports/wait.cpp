// Wait nodes and lists, the callback list, waking a running wait, and the
// `wait` native.  See wait.h.
#include "platform/signals.h"
#include "platform/term.h"
#include "ports/wait.h"

#include <cmath>
#include <ctime>

#include "boot_args.h"
#include "boot_consts.h"
#include "kernel/core.h"
#include "platform/oswait.h"
#include "ports/port.h"

WaitList wait_callback_list;
WaitList* current_wait_list = nullptr;
int wait_callback_nesting = 0;

namespace {

WaitList free_nodes;
size_t free_node_count = 0;

void zero_node(WaitNode* n) {
  memset((void*)n, 0, sizeof *n);
  set_none(&n->hook_port);
  set_none(&n->wait_port);
}

}  // namespace

// ---- nodes and lists ---------------------------------------------------------------

WaitNode* alloc_wait_node() {
  WaitNode* n = wait_list_pop(&free_nodes);
  if (n)
    free_node_count--;
  else
    n = new WaitNode;
  zero_node(n);
  return n;
}

void release_wait_node(WaitNode* node) {
  if (!node) return;
  zero_node(node);
  wait_list_append(&free_nodes, node);
  free_node_count++;
}

size_t wait_free_count() { return free_node_count; }

void wait_list_append(WaitList* list, WaitNode* node) {
  node->next = nullptr;
  node->prev = list->last;
  if (list->last)
    list->last->next = node;
  else
    list->first = node;
  list->last = node;
}

void wait_list_unlink(WaitList* list, WaitNode* node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    list->first = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    list->last = node->prev;
  node->prev = node->next = nullptr;
}

WaitNode* wait_list_pop(WaitList* list) {
  WaitNode* n = list->first;
  if (n) wait_list_unlink(list, n);
  return n;
}

void release_wait_list(WaitList* list) {
  while (WaitNode* n = wait_list_pop(list)) release_wait_node(n);
}

WaitNode* find_wait_node(const WaitList* list, uint32_t kind, uint32_t mask) {
  for (WaitNode* n = list->first; n; n = n->next)
    if (n->kind == kind && (n->flags & mask) == mask) return n;
  return nullptr;
}

void set_wait_timer(WaitNode* node, uint32_t ms) {
  node->kind = WAIT_TIMER;
  node->value = ms;
}

void queue_wait_callback(WaitNode* node) {
  if (node->kind)
    wait_list_append(&wait_callback_list, node);
  else
    release_wait_node(node);
}

int fire_wait_node(WaitNode** cursor, WaitList*) {
  WaitNode* node = *cursor;
  if (node->callback_mode == 0) {
    bool was_ready = node->flags & WAIT_READY;
    node->flags |= WAIT_READY;
    *cursor = node->next;
    return was_ready ? 0 : 1;
  }
  if (node->callback_mode != 1 || !node->callback) {
    *cursor = node->next;
    return 0;
  }
  wait_callback_nesting++;
  try {
    node->callback(node);
  } catch (...) {
    wait_callback_nesting--;
    throw;
  }
  wait_callback_nesting--;
  WaitNode* next = node->next;
  // Callbacks mark themselves (and others) for release; the cursor skips
  // whatever goes.
  for (WaitNode* n = wait_callback_list.first; n;) {
    WaitNode* after = n->next;
    if (n->flags & WAIT_RELEASE) {
      if (n == next) next = after;
      wait_list_unlink(&wait_callback_list, n);
      release_wait_node(n);
    }
    n = after;
  }
  *cursor = next;
  return 0;
}

void run_wait_callbacks() {
  WaitNode* cur = wait_callback_list.first;
  while (cur) {
    if (cur->flags & WAIT_ON_CALLBACK_LIST)
      fire_wait_node(&cur, &wait_callback_list);
    else
      cur = cur->next;
  }
}

PortWaitAnswer console_port_wait_hook(WaitNode* node, const Cell* port) {
  node->kind = WAIT_CONSOLE;
  node->hook_port = *port;
  return PORT_WAIT_ARMED;
}

PortWaitAnswer event_port_wait_hook(WaitNode* node, const Cell* port) {
  node->kind = WAIT_GUI_EVENTS;
  node->hook_port = *port;
  return PORT_WAIT_ARMED;
}

WaitNode* wake_waiters(uint32_t kind) {
  WaitNode* n = current_wait_list ? find_wait_node(current_wait_list, kind, 0) : nullptr;
  if (!n) n = find_wait_node(&wait_callback_list, kind, 0);
  if (n) wait_wake_flag = 1;
  return n;
}

void signal_gui_events() { wake_waiters(WAIT_GUI_EVENTS); }

// ---- the wait native ----------------------------------------------------------------

void print_escape_and_halt() {
  escape_pending = 0;
  // A SIGTERM is no escape from the keyboard: no escape text, just the quit.
  if (termination_requested()) do_halt();
  Cell* con = boot_level >= 1 ? get_system_field(SYS_CONSOLE) : NONE_CELL;
  if (con->type == T_OBJECT && SYS_CONSOLE_ESCAPE < CTX_LEN(VAL_CTX(con))) {
    Cell* text = CTX_VALUE(VAL_CTX(con), SYS_CONSOLE_ESCAPE);
    if (is_any_string(text->type)) {
      print_bytes(VAL_BIN(text), count_remaining_units(text));
      print_newline();
      do_escape_halt();
    }
  }
  print_line(console_escape_text());
  do_escape_halt();
}

int wait_or_escape(WaitList* list) {
  WaitNode* escape = find_wait_node(list, WAIT_ESCAPE, 0);
  if (!escape) {
    escape = alloc_wait_node();
    escape->kind = WAIT_ESCAPE;
    wait_list_append(list, escape);
  }
  int ready = wait_for_events(list);
  if (escape->flags & WAIT_READY) print_escape_and_halt();
  return ready;
}

namespace {

// The native's lists, released however it ends.
struct WaitLists {
  OwnedWaitList wait, ready;
};

// A timeout value in milliseconds; -1 when the value is no timeout.
int64_t timeout_ms(const Cell* v) {
  double ms;
  switch (v->type) {
    case T_INTEGER: ms = (double)VAL_INT(v) * 1000.0; break;
    case T_DECIMAL: ms = get_double(v) * 1000.0; break;
    case T_TIME: ms = (double)VAL_TIME_SECS(v) * 1000.0 + (double)(VAL_TIME_NANO(v) / 1000000); break;
    default: return -1;
  }
  if (!(ms > 0)) return 0;   // negative and NaN wait no time at all
  if (ms > 2147483647.0) return 2147483647;
  return (int64_t)std::trunc(ms);
}

PortWaitHook wait_hook_of(const Cell* port) {
  return scheme_wait_hook(port_state_int(port, PS_FUNC));
}

// The values to wait on: the argument (a block reduced) and the contents of
// system/ports/wait-list.  Answers a throw value from the reduction as is.
Cell* wait_values(const Cell* value, Cell* out) {
  SerH items;
  if (value->type == T_BLOCK) {
    Cell* r = reduce_block(VAL_SERIES(value), VAL_INDEX(value));
    if (is_throw_value(r)) return r;
    items = VAL_SERIES(r);
  } else {
    items = make_block(nullptr, 2);
    if (value->type != T_NONE) *append_value(items) = *value;
  }
  save_series(items);
  Cell* ports = get_system_field(SYS_PORTS);
  if (ports->type == T_OBJECT && SYS_PORTS_WAIT_LIST < CTX_LEN(VAL_CTX(ports))) {
    Cell extra = *CTX_VALUE(VAL_CTX(ports), SYS_PORTS_WAIT_LIST);
    if (extra.type == T_BLOCK) {
      uint32_t n = count_remaining_units(&extra);
      for (uint32_t i = 0; i < n; i++) {
        Cell c = *BLK_AT(VAL_SERIES(&extra), VAL_INDEX(&extra) + i);
        *append_value(items) = c;
      }
    } else if (extra.type == T_PORT) {
      *append_value(items) = extra;
    }
  }
  set_series(out, T_BLOCK, items);
  return out;
}

// Asks a port's wait hook about the node; a hook answering
// PORT_WAIT_SUB_PORT passes the question to the port's sub-port.  Answers
// armed, ready or left out.  Raises 305 with `port` when no hook is there
// to ask.
PortWaitAnswer ask_wait_hook(WaitNode* node, const Cell* port) {
  PortWaitHook hook = wait_hook_of(port);
  if (!hook) raise_error_arg(ERR_INVALID_ARG, port);
  PortWaitAnswer r = hook(node, port);
  // Sub-ports of sub-ports: a few levels at most, never a loop forever.
  Cell sub = *port;
  for (int depth = 0; r == PORT_WAIT_SUB_PORT; depth++) {
    if (depth >= 8) raise_error_arg(ERR_INVALID_ARG, port);
    Cell got = *call_port_action(&sub, A_GET_SUB_PORT, nullptr, nullptr, nullptr);
    if (got.type == T_LOGIC) return VAL_LOGIC(&got) ? PORT_WAIT_READY : PORT_WAIT_LEFT_OUT;
    if (got.type != T_PORT) return PORT_WAIT_LEFT_OUT;
    save_value(&got);
    PortWaitHook h = wait_hook_of(&got);
    if (!h) raise_error_arg(ERR_INVALID_ARG, port);
    sub = got;
    r = h(node, &sub);
  }
  return r == PORT_WAIT_READY ? PORT_WAIT_READY : PORT_WAIT_ARMED;
}

}  // namespace

static Cell* wait_native(Cell* args) {
  Cell value = args[ARG_wait::value];
  const Cell* all_ref = &args[ARG_wait::all];
  bool all = all_ref->type == T_LOGIC && VAL_LOGIC(all_ref);
  int64_t start = -1;

  for (;;) {
    // Per pass: a wait whose ports keep dropping out must not pile up
    // saved series while it runs.
    SaveMark mark;
    save_value(&value);
    Cell items;
    Cell* got = wait_values(&value, &items);
    if (got != &items) return got;   // break/return/throw out of the block
    uint32_t n = count_remaining_units(&items);
    if (n == 0) return NONE_CELL;

    WaitLists lists;
    WaitNode* timer = nullptr;
    bool timeout_seen = false;
    for (uint32_t i = 0; i < n; i++) {
      Cell c = *BLK_AT(VAL_SERIES(&items), VAL_INDEX(&items) + i);
      int64_t ms = timeout_ms(&c);
      if (ms >= 0) {
        if (timeout_seen) raise_error_arg(ERR_INVALID_ARG, &c);
        timeout_seen = true;
        if (start < 0) {
          start = wait_tick_ms();
        } else {
          ms -= wait_tick_ms() - start;
          if (ms <= 0) return NONE_CELL;
        }
        // A 0 ms timer made for a ready port stays as it is.
        if (!timer) {
          timer = alloc_wait_node();
          set_wait_timer(timer, (uint32_t)ms);
          wait_list_append(&lists.wait, timer);
        }
      } else if (c.type == T_PORT) {
        WaitNode* node = alloc_wait_node();
        node->wait_port = c;
        node->hook_port = c;
        PortWaitAnswer r;
        try {
          r = ask_wait_hook(node, &c);
        } catch (...) {
          release_wait_node(node);
          throw;
        }
        if (r == PORT_WAIT_ARMED) {
          wait_list_append(&lists.wait, node);
        } else if (r == PORT_WAIT_READY) {
          wait_list_append(&lists.ready, node);
          if (!timer) {
            timer = alloc_wait_node();
            wait_list_append(&lists.wait, timer);
          }
          set_wait_timer(timer, 0);
        } else {
          release_wait_node(node);
        }
      } else {
        raise_error_arg(ERR_INVALID_ARG, &c);
      }
    }

    wait_or_escape(&lists.wait);

    while (WaitNode* node = wait_list_pop(&lists.wait)) {
      if ((node->flags & WAIT_READY) && node->kind != WAIT_ESCAPE)
        wait_list_append(&lists.ready, node);
      else
        release_wait_node(node);
    }
    if (!lists.ready.first) return NONE_CELL;

    SerH woke = make_block(nullptr, 4);
    save_series(woke);
    while (WaitNode* node = wait_list_pop(&lists.ready)) {
      Cell port = node->wait_port;
      release_wait_node(node);
      *append_value(woke) = port;
    }
    // Each port's awake decides whether it stays in the answer.
    SerH kept = make_block(nullptr, SER_TAIL(woke));
    save_series(kept);
    for (uint32_t i = 0; i < SER_TAIL(woke); i++) {
      Cell port = *BLK_AT(woke, i);
      Cell r = *call_port_action(&port, A_AWAKE, nullptr, nullptr, nullptr);
      if (is_throw_value(&r)) {
        *RESULT_CELL = r;
        return RESULT_CELL;
      }
      if (r.type == T_LOGIC && !VAL_LOGIC(&r)) continue;
      *append_value(kept) = port;
    }
    if (SER_TAIL(kept) > 0) {
      if (all)
        set_series(RESULT_CELL, T_BLOCK, kept);
      else
        *RESULT_CELL = *BLK_AT(kept, 0);
      return RESULT_CELL;
    }
  }
}

// A boundary for a break, return or throw out of a script handler's awake.
Cell* N_wait(Cell* args, Pos*) { return passing_handler_throws([&] { return wait_native(args); }); }
