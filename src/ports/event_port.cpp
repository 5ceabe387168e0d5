// The event scheme: the queue of window events of the graphical editions.
//
// An event! value (kernel/value.h: set_event): its kind (EVT_*,
// kernel/events.def), character, special key, the window's index in the
// window list, the offset, the modifiers (EVM_*) and the tick count in
// milliseconds when the event was made.
//
// The queue is one block in a root cell, oldest first.  At most one time
// event waits in it: a new one replaces the old.
#include "ports/event_port.h"

#include "ports/port.h"
#include "kernel/core.h"
#include "platform/oswait.h"

#include "ports/subsystem.h"
#include "ports/wait.h"

namespace {

RootSlot event_queue_slot{"block: the event port's queue"};
RootSlot* const event_roots[] = {&event_queue_slot, nullptr};

Cell* event_queue_root() { return root_cell(event_queue_slot); }
bool activity = false;

SerH event_queue() {
  if (!root_filled(event_queue_slot)) pin_block_in_root(event_queue_slot, make_block(nullptr, 16));
  return VAL_SERIES(event_queue_root());
}

int32_t scale_coord(int32_t v, double scale) { return (int32_t)((double)v * scale + 0.5); }

}  // namespace

void make_event_value(Cell* out, int window_index, int type, int chr, int key, int x, int y,
                      int modifiers, uint32_t time) {
  set_event(out, type, chr, key, window_index, x, y, modifiers, time);
}

void queue_gui_event(int window_index, double scale_x, double scale_y, int type, int chr, int key,
                     int x, int y, int modifiers, uint32_t time) {
  if (window_index < 0) return;   // not one of our windows
  if (type != EVT_SCROLL_LINE && type != EVT_SCROLL_PAGE) {
    x = scale_coord(x, scale_x);
    y = scale_coord(y, scale_y);
  }
  SerH q = event_queue();
  if (type == EVT_TIME) {
    for (uint32_t i = 0; i < SER_TAIL(q); i++) {
      if (VAL_EVENT_TYPE(BLK_AT(q, i)) == EVT_TIME) {
        remove_series(q, i, 1);
        break;
      }
    }
  }
  Cell e;
  make_event_value(&e, window_index, type, chr, key, x, y, modifiers, time);
  *append_value(q) = e;
  signal_gui_events();
}

void note_event_activity() { activity = true; }

uint32_t count_queued_events() { return SER_TAIL(event_queue()); }

namespace {

Cell* event_on_pick(Cell*, Cell&) {
  SerH q = event_queue();
  if (SER_TAIL(q) == 0) return NONE_CELL;
  *RESULT_CELL = *BLK_AT(q, 0);
  remove_series(q, 0, 1);
  return RESULT_CELL;
}

Cell* event_on_get_modes(Cell* frame, Cell&) {
  Cell pairs = frame[PSLOT_ARG];
  if (pairs.type != T_BLOCK) return UNSET_CELL;
  SerH b = VAL_SERIES(&pairs);
  Sym act = canonical_word("activity");
  for (uint32_t i = VAL_INDEX(&pairs); i + 1 < SER_TAIL(b); i += 2) {
    Cell* w = BLK_AT(b, i);
    if (!is_word_kind(w->type) || VAL_CANON(w) != act) raise_error_arg(ERR_INVALID_ARG, w);
    set_logic(BLK_AT(b, i + 1), activity);
    activity = false;
  }
  return UNSET_CELL;
}

}  // namespace

// ---- the subsystem ---------------------------------------------------------------

namespace {
bool events_ready(const WaitNode*) { return count_queued_events() > 0; }

const SchemeOps event_scheme_ops = {
    .init = port_init_plain,
    .open = port_open_as<PORT_DIRECT | PORT_PASS_THRU>,
    .close = port_answer_unset,
    .awake = port_answer_none,
    .pick = event_on_pick,
    .get_modes = event_on_get_modes,
    .wait_hook = event_port_wait_hook,
};
const SchemeEntry event_schemes[] = {
    {"event", &event_scheme_ops},
    {"clipboard", &clipboard_scheme_ops},
    {},
};
const WaitReadyEntry event_ready_tests[] = {{WAIT_GUI_EVENTS, events_ready}, {}};
}  // namespace

const Subsystem events_subsystem = {
    .name = "events",
    .schemes = event_schemes,
    .ready_tests = event_ready_tests,
    .roots = event_roots,
};
