// The system port (component "sysport"): a queue of messages from the host
// that scripts wait on and take one at a time, and the tray icons and
// watched host messages they manage through set-modes.
//
// Messages, oldest first in one pinned block:
//   [signal]                   the console's escape with system/console/break 'signal
//   [winmsg number 0 0]        a watched host message (16: a close request, which
//                              SIGTERM is while 16 is watched)
//   [tray name activate]       a click on tray icon name
//   [tray name menu item]      item chosen in the menu of tray icon name
//
// The tray list holds triples: icon name (word), icon id (from a counter,
// never reused), specification block.  The icons are kept here whether or
// not a tray shows them (ports/tray.h): without a notification area (the
// console editions, no display, no tray running) adding one succeeds and
// nothing is shown.  Clicks arrive as host messages with the icon's id.
#include "ports/sysport.h"

#include <string>
#include <vector>

#include "boot_images.h"
#include "comp_sysport.h"
#include "kernel/core.h"
#include "platform/oswait.h"
#include "platform/signals.h"
#include "ports/port.h"
#include "ports/subsystem.h"
#include "ports/tray.h"
#include "ports/wait.h"

namespace {

// Host message numbers a watch may name that this layer generates.
constexpr int32_t MSG_CLOSE = 16;

RootSlot queue_slot{"block: system port messages"};
RootSlot tray_slot{"block: tray entries"};
RootSlot watch_slot{"block: watched signals"};
RootSlot* const sysport_roots[] = {&queue_slot, &tray_slot, &watch_slot, nullptr};

Cell* queue_root() { return root_cell(queue_slot); }
Cell* tray_root() { return root_cell(tray_slot); }
Cell* watch_root() { return root_cell(watch_slot); }
int32_t tray_counter = 0;

SerH queue() { return VAL_SERIES(queue_root()); }
SerH trays() { return VAL_SERIES(tray_root()); }
SerH watches() { return VAL_SERIES(watch_root()); }
void empty_block(SerH b) { remove_series(b, 0, SER_TAIL(b)); }

bool word_is(const Cell* v, const char* name) { return is_word_kind(v->type) && VAL_CANON(v) == canonical_word(name); }

void queue_message(const Cell* block) {
  if (!root_filled(queue_slot)) return;
  *append_value(queue()) = *block;
  wake_waiters(WAIT_SYSTEM_PORT);
}

bool watching(int32_t msg) {
  if (!root_filled(watch_slot)) return false;
  SerH w = watches();
  for (uint32_t i = 0; i < SER_TAIL(w); i++)
    if (VAL_INT(BLK_AT(w, i)) == msg) return true;
  return false;
}

// A host message passes the filter: a watched number is queued.
void filter_message(int32_t msg, int32_t wparam, int32_t lparam) {
  if (!watching(msg)) return;
  SaveMark keep;
  SerH b = make_block(nullptr, 4);
  save_series(b);
  init_word(append_value(b), intern_word("winmsg"));
  set_integer(append_value(b), msg);
  set_integer(append_value(b), wparam);
  set_integer(append_value(b), lparam);
  Cell blk;
  set_series(&blk, T_BLOCK, b);
  queue_message(&blk);
}

uint32_t signals_noted = 0;
bool prompt_end_requested = false;

void note_signal() { signals_noted++; }

// What arrived as flags becomes messages: SIGTERM while the close request
// is watched, and escapes taken as [signal].
void take_close_request() {
  if (take_sigterm_message()) filter_message(MSG_CLOSE, 0, 0);
  while (signals_noted > 0 && root_filled(queue_slot)) {
    signals_noted--;
    SaveMark keep;
    SerH b = make_block(nullptr, 1);
    save_series(b);
    init_word(append_value(b), intern_word("signal"));
    Cell blk;
    set_series(&blk, T_BLOCK, b);
    queue_message(&blk);
  }
}

void update_watch() { set_sigterm_as_message(watching(MSG_CLOSE)); }

// ---- set-modes ----------------------------------------------------------------------

void add_watch(const Cell* v) {
  if (v->type != T_INTEGER) raise_error_arg(ERR_INVALID_ARG, v);
  if (!watching(VAL_INT(v))) *append_value(watches()) = *v;
}

void set_winmsg(const Cell* v) {
  if (v->type == T_NONE) {
    empty_block(watches());
  } else if (v->type == T_INTEGER) {
    add_watch(v);
  } else if (v->type == T_BLOCK) {
    for (uint32_t i = VAL_INDEX(v); i < VAL_TAIL(v); i++)
      if (BLK_AT(VAL_SERIES(v), i)->type != T_INTEGER) raise_error_arg(ERR_INVALID_ARG, BLK_AT(VAL_SERIES(v), i));
    for (uint32_t i = VAL_INDEX(v); i < VAL_TAIL(v); i++) add_watch(BLK_AT(VAL_SERIES(v), i));
  } else {
    raise_error_arg(ERR_INVALID_ARG, v);
  }
  update_watch();
}

int32_t find_tray(const Cell* name) {
  SerH t = trays();
  for (uint32_t i = 0; i + 2 < SER_TAIL(t); i += 3)
    if (VAL_CANON(BLK_AT(t, i)) == VAL_CANON(name)) return (int32_t)i;
  return -1;
}

// Checks a tray specification: help: text, menu: [item: "text" ... bar].
void check_tray_spec(const Cell* spec) {
  SerH s = VAL_SERIES(spec);
  for (uint32_t i = VAL_INDEX(spec); i < SER_TAIL(s); i += 2) {
    Cell* k = BLK_AT(s, i);
    Cell* v = i + 1 < SER_TAIL(s) ? BLK_AT(s, i + 1) : nullptr;
    if (k->type != T_SET_WORD || !v) raise_error_arg(ERR_INVALID_ARG, k);
    if (VAL_CANON(k) == canonical_word("help")) {
      if (v->type != T_STRING) raise_error_arg(ERR_INVALID_ARG, v);
    } else if (VAL_CANON(k) == canonical_word("menu")) {
      if (v->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, v);
      SerH m = VAL_SERIES(v);
      for (uint32_t j = VAL_INDEX(v); j < SER_TAIL(m); j++) {
        Cell* e = BLK_AT(m, j);
        if (word_is(e, "bar") && e->type == T_WORD) continue;
        if (e->type != T_SET_WORD || j + 1 >= SER_TAIL(m) || BLK_AT(m, j + 1)->type != T_STRING)
          raise_error_arg(ERR_INVALID_ARG, e);
        j++;
      }
    }
  }
}

// The tool tip of a specification: its help: text cut to 63 bytes, or
// "TOVRA".
std::string tray_tip(const Cell* spec) {
  SerH s = VAL_SERIES(spec);
  for (uint32_t i = VAL_INDEX(spec); i + 1 < SER_TAIL(s); i += 2) {
    Cell* k = BLK_AT(s, i);
    Cell* v = BLK_AT(s, i + 1);
    if (VAL_CANON(k) == canonical_word("help") && v->type == T_STRING) {
      uint32_t n = count_remaining_units(v);
      return std::string((const char*)VAL_BIN(v), n > 63 ? 63 : n);
    }
  }
  return "TOVRA";
}

// The menu: block of a specification, or null.
Cell* tray_menu_block(const Cell* spec) {
  SerH s = VAL_SERIES(spec);
  for (uint32_t i = VAL_INDEX(spec); i + 1 < SER_TAIL(s); i += 2)
    if (VAL_CANON(BLK_AT(s, i)) == canonical_word("menu") && BLK_AT(s, i + 1)->type == T_BLOCK) return BLK_AT(s, i + 1);
  return nullptr;
}

void show_tray(uint32_t at) {
  tray_icon_show(VAL_INT(BLK_AT(trays(), at + 1)), tray_tip(BLK_AT(trays(), at + 2)));
}

// A click on an icon (a host message, on the interpreter thread): the left
// button queues [tray name activate]; the right one opens the icon's menu,
// when it has one, and queues [tray name menu item] for the chosen item.
void on_tray_message(uint32_t, uint64_t id, uint64_t what) {
  if (!root_filled(tray_slot)) return;
  SerH t = trays();
  for (uint32_t i = 0; i + 2 < SER_TAIL(t); i += 3) {
    if ((uint64_t)(uint32_t)VAL_INT(BLK_AT(t, i + 1)) != id) continue;
    SaveMark keep;
    Cell name = *BLK_AT(t, i);
    Cell spec = *BLK_AT(t, i + 2);
    save_value(&spec);
    SerH b = make_block(nullptr, 4);
    save_series(b);
    init_word(append_value(b), intern_word("tray"));
    *append_value(b) = name;
    if (what == TRAY_LEFT_DOWN) {
      init_word(append_value(b), intern_word("activate"));
    } else if (what == TRAY_RIGHT_DOWN) {
      Cell* menu = tray_menu_block(&spec);
      if (!menu) return;
      std::vector<std::string> texts;
      std::vector<Cell> items;
      SerH m = VAL_SERIES(menu);
      for (uint32_t j = VAL_INDEX(menu); j < SER_TAIL(m); j++) {
        Cell* e = BLK_AT(m, j);
        if (e->type == T_SET_WORD && j + 1 < SER_TAIL(m) && BLK_AT(m, j + 1)->type == T_STRING) {
          Cell* text = BLK_AT(m, ++j);
          texts.emplace_back((const char*)VAL_BIN(text), count_remaining_units(text));
          Cell w;
          init_word(&w, VAL_SYM(e));
          items.push_back(w);
        } else if (e->type == T_WORD) {
          texts.emplace_back();
          items.push_back(*NONE_CELL);
        }
      }
      int chosen = tray_menu(texts);
      if (chosen < 0 || (size_t)chosen >= items.size() || items[(size_t)chosen].type == T_NONE) return;
      init_word(append_value(b), intern_word("menu"));
      *append_value(b) = items[(size_t)chosen];
    } else {
      return;
    }
    Cell blk;
    set_series(&blk, T_BLOCK, b);
    queue_message(&blk);
    return;
  }
}

void hide_all_trays() {
  SerH t = trays();
  for (uint32_t i = 0; i + 2 < SER_TAIL(t); i += 3) tray_icon_hide(VAL_INT(BLK_AT(t, i + 1)));
  empty_block(t);
}

void set_tray(const Cell* v) {
  if (v->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, v);
  SerH cmds = VAL_SERIES(v);
  uint32_t i = VAL_INDEX(v);
  while (i < SER_TAIL(cmds)) {
    Cell* cmd = BLK_AT(cmds, i);
    Cell* name = i + 1 < SER_TAIL(cmds) ? BLK_AT(cmds, i + 1) : nullptr;
    if (word_is(cmd, "add")) {
      Cell* spec = i + 2 < SER_TAIL(cmds) ? BLK_AT(cmds, i + 2) : nullptr;
      if (!name || !is_word_kind(name->type) || !spec || spec->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, cmd);
      check_tray_spec(spec);
      Cell copy;
      set_series(&copy, T_BLOCK, copy_block_part(VAL_SERIES(spec), VAL_INDEX(spec), count_remaining_units(spec), true));
      SaveMark keep;
      save_value(&copy);
      int32_t at = find_tray(name);
      if (at >= 0) {
        *BLK_AT(trays(), (uint32_t)at + 2) = copy;
      } else {
        Cell w;
        init_word(&w, VAL_SYM(name));
        at = (int32_t)SER_TAIL(trays());
        *append_value(trays()) = w;
        set_integer(append_value(trays()), ++tray_counter);
        *append_value(trays()) = copy;
      }
      show_tray((uint32_t)at);
      i += 3;
    } else if (word_is(cmd, "remove")) {
      if (!name || !is_word_kind(name->type)) raise_error_arg(ERR_INVALID_ARG, cmd);
      int32_t at = find_tray(name);
      if (at >= 0) {
        tray_icon_hide(VAL_INT(BLK_AT(trays(), (uint32_t)at + 1)));
        remove_series(trays(), (uint32_t)at, 3);
      }
      i += 2;
    } else {
      raise_error_arg(ERR_INVALID_ARG, cmd);
    }
  }
}

void set_system_modes(const Cell* pairs) {
  if (pairs->type != T_BLOCK) return;
  SerH b = VAL_SERIES(pairs);
  for (uint32_t i = VAL_INDEX(pairs); i + 1 < SER_TAIL(b); i += 2) {
    Cell w = *BLK_AT(b, i);
    Cell v = *BLK_AT(b, i + 1);
    if (v.type == T_UNSET) continue;
    if (word_is(&w, "winmsg")) {
      set_winmsg(&v);
    } else if (word_is(&w, "tray")) {
      set_tray(&v);
    } else if (word_is(&w, "prompt")) {
      if (v.type == T_LOGIC && !VAL_LOGIC(&v)) prompt_end_requested = true;
    } else {
      raise_error_arg(ERR_INVALID_ARG, &w);
    }
  }
}

void get_system_modes(const Cell* pairs) {
  if (pairs->type != T_BLOCK) return;
  SerH b = VAL_SERIES(pairs);
  for (uint32_t i = VAL_INDEX(pairs); i + 1 < SER_TAIL(b); i += 2) {
    Cell w = *BLK_AT(b, i);
    Cell* out = BLK_AT(b, i + 1);
    if (word_is(&w, "window")) {
      set_integer(out, 0);   // no host window: the OS wait does its work
    } else if (word_is(&w, "winmsg")) {
      Cell c;
      set_series(&c, T_BLOCK, copy_series(watches()));
      *BLK_AT(b, i + 1) = c;
    } else if (word_is(&w, "tray")) {
      set_none(out);
    } else if (word_is(&w, "endian")) {
      init_word(out, intern_word("little"));
    } else if (word_is(&w, "system-modes")) {
      SaveMark keep;
      SerH m = make_block(nullptr, 4);
      save_series(m);
      for (const char* n : {"window", "winmsg", "tray", "endian"}) init_word(append_value(m), intern_word(n));
      set_series(BLK_AT(b, i + 1), T_BLOCK, m);
    } else {
      raise_error_arg(ERR_INVALID_ARG, &w);
    }
  }
}

// ---- the port --------------------------------------------------------------------------

Cell* system_port_on_pick(Cell*, Cell&) {
  take_close_request();
  if (SER_TAIL(queue()) == 0) return NONE_CELL;
  *RESULT_CELL = *BLK_AT(queue(), 0);
  remove_series(queue(), 0, 1);
  return RESULT_CELL;
}

Cell* system_port_on_clear(Cell*, Cell&) {
  take_close_request();
  empty_block(queue());
  return UNSET_CELL;
}

Cell* system_port_on_close(Cell*, Cell&) {
  hide_all_trays();
  return UNSET_CELL;
}

Cell* system_port_on_get_modes(Cell* frame, Cell&) {
  get_system_modes(&frame[PSLOT_ARG]);
  return UNSET_CELL;
}

Cell* system_port_on_set_modes(Cell* frame, Cell&) {
  set_system_modes(&frame[PSLOT_ARG]);
  return UNSET_CELL;
}

PortWaitAnswer system_port_wait_hook(WaitNode* node, const Cell*) {
  node->kind = WAIT_SYSTEM_PORT;
  return PORT_WAIT_ARMED;
}

bool system_port_ready(const WaitNode*) {
  take_close_request();
  return root_filled(queue_slot) && SER_TAIL(queue()) > 0;
}

}  // namespace

bool sysport_component_init() {
  if (!root_filled(queue_slot)) pin_block_in_root(queue_slot, make_block(nullptr, 64));
  if (!root_filled(tray_slot)) pin_block_in_root(tray_slot, make_block(nullptr, 12));
  if (!root_filled(watch_slot)) pin_block_in_root(watch_slot, make_block(nullptr, 4));
  return true;
}

static void sysport_registration() { set_host_message_handler(HOST_MSG_TRAY, HOST_MSG_TRAY, on_tray_message); }

namespace {

const SchemeOps system_scheme_ops = {
    .init = port_init_plain,
    .open = port_open_as<PORT_PASS_THRU | PORT_DIRECT | PORT_FLAG_10>,
    .close = system_port_on_close,
    .awake = port_answer_none,
    .pick = system_port_on_pick,
    .clear = system_port_on_clear,
    .get_modes = system_port_on_get_modes,
    .set_modes = system_port_on_set_modes,
    .wait_hook = system_port_wait_hook,
};
const SchemeEntry sysport_schemes[] = {{"system", &system_scheme_ops}, {}};
const WaitReadyEntry sysport_ready_tests[] = {{WAIT_SYSTEM_PORT, system_port_ready}, {}};
const Hooks sysport_hooks = {
    .queue_system_message = queue_message,
    .note_signal_message = note_signal,
    .filter_host_message = filter_message,
};

}  // namespace

bool take_prompt_end_request() {
  bool r = prompt_end_requested;
  prompt_end_requested = false;
  return r;
}

const Subsystem sysport_subsystem = {
    .name = "sysport",
    .registration = sysport_registration,
    .schemes = sysport_schemes,
    .ready_tests = sysport_ready_tests,
    .roots = sysport_roots,
    .hooks = &sysport_hooks,
    .component = &comp_sysport_component,
};

static const ImageSlot sysport_slots[] = {
    IMAGE_SLOT(tray_counter, IMAGE_BYTES),
};
static ImageSlotsRegistration sysport_image_slots(sysport_slots);
