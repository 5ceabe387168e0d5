// The serial scheme: byte streams over tty devices (platform/serial.h).
//
// A port names its device by a word such as `port1`, an index into
// system/ports/serial; an entry there is a word comN (the device
// /dev/ttyS(N-1)), another word (a name under /dev), or a file or string
// naming the device's path.  Open takes one of four slots, and the port's
// `port-id` becomes the slot's number.
//
// There is no watcher thread: a read that finds nothing waits in the one
// OS wait with the device's descriptor in the poll set.  The descriptor is
// armed for one wake at a time (the handler takes it out again), so a
// device that stays readable or hung up while nobody reads never keeps the
// wait spinning.
#include "ports/serial.h"

#include <poll.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "boot_args.h"
#include "boot_consts.h"
#include "kernel/core.h"
#include "platform/oswait.h"
#include "platform/serial.h"
#include "platform/signals.h"
#include "ports/port.h"
#include "ports/security.h"
#include "ports/subsystem.h"
#include "ports/wait.h"

namespace {

enum {
  SERIAL_SLOT_COUNT = 4,
  PF_DEVICE = STDF_PORT_DEVICE, PF_SPEED = STDF_PORT_SPEED, PF_DATA_BITS = STDF_PORT_DATA_BITS,
  PF_PARITY = STDF_PORT_PARITY, PF_STOP_BITS = STDF_PORT_STOP_BITS, PF_RTS_CTS = STDF_PORT_RTS_CTS,
};
// What a read answers on a no-wait port with nothing queued.
constexpr int32_t SERIAL_NOTHING_QUEUED = -4;

struct SerialSlot {
  int fd = -1;               // free while -1
  bool data_arrived = false;
  bool hung_up = false;      // the other end is gone (a pty's master closed)
};
SerialSlot slots[SERIAL_SLOT_COUNT];

bool word_is(const Cell* v, const char* name) { return is_word_kind(v->type) && VAL_CANON(v) == canonical_word(name); }

std::string word_text(const Cell* w) { return symbol_name(VAL_SYM(w)); }

// ---- the specification ---------------------------------------------------------------

void set_word_field(const Cell* port, int field, const char* text, size_t n) {
  init_word(port_field(port, field), intern_word(text, n));
}

void parse_serial_url(const Cell* port, const Cell* spec) {
  std::string t((const char*)VAL_BIN(spec), count_remaining_units(spec));
  // A NUL inside the text would cut a segment short for the C-string comparisons below, so the
  // spec is refused outright.
  if (t.find('\0') != std::string::npos) raise_error_arg(ERR_INVALID_SPEC, spec);
  // Port-id and device are cleared first, so a URL that names no portN ends up with the default
  // port1 in validate_serial_spec.
  set_none(port_field(port, PF_PORT_ID));
  set_none(port_field(port, PF_DEVICE));
  size_t i = t.find(':');
  i = i == std::string::npos ? 0 : i + 1;
  while (i < t.size() && t[i] == '/') i++;
  while (i < t.size()) {
    size_t j = t.find('/', i);
    if (j == std::string::npos) j = t.size();
    std::string seg = t.substr(i, j - i);
    i = j + 1;
    if (seg.empty()) continue;
    auto starts = [&](const char* w) { return strncasecmp(seg.c_str(), w, strlen(w)) == 0; };
    // At most nine digits, so the value fits in int32_t before the cast.
    bool digits = seg.size() <= 9 && seg.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
      int32_t n = (int32_t)std::stol(seg);
      int field = n <= 2 ? PF_STOP_BITS : (n == 7 || n == 8) ? PF_DATA_BITS : n > 20 ? PF_SPEED : 0;
      if (!field) raise_error_arg(ERR_INVALID_SPEC, spec);
      set_integer(port_field(port, field), n);
    } else if (starts("port")) {
      set_word_field(port, PF_DEVICE, seg.data(), seg.size());
    } else if (starts("none") || starts("odd") || starts("even")) {
      const char* p = starts("none") ? "none" : starts("odd") ? "odd" : "even";
      set_word_field(port, PF_PARITY, p, strlen(p));
    } else {
      raise_error_arg(ERR_INVALID_SPEC, spec);
    }
  }
}

// Fills a field only while it is none, so a value from the URL or the port object is never
// overwritten.
void default_field(const Cell* port, int field, const char* word, int32_t number) {
  Cell* f = port_field(port, field);
  if (f->type != T_NONE) return;
  if (word)
    init_word(f, intern_word(word));
  else
    set_integer(f, number);
}

// Fills the defaults and checks every setting (505 with the bad value).
void validate_serial_spec(const Cell* port) {
  default_field(port, PF_DEVICE, "port1", 0);
  default_field(port, PF_SPEED, nullptr, 9600);
  default_field(port, PF_DATA_BITS, nullptr, 8);
  default_field(port, PF_PARITY, "none", 0);
  default_field(port, PF_STOP_BITS, nullptr, 1);
  Cell* dev = port_field(port, PF_DEVICE);
  // Only the "port" prefix is checked here; the number after it is checked against
  // system/ports/serial when the port is opened.
  if (!is_word_kind(dev->type) || word_text(dev).compare(0, 4, "port") != 0) raise_error_arg(ERR_INVALID_SPEC, dev);
  Cell* speed = port_field(port, PF_SPEED);
  if (speed->type != T_INTEGER) raise_error_arg(ERR_INVALID_SPEC, speed);
  Cell* db = port_field(port, PF_DATA_BITS);
  if (db->type != T_INTEGER || (VAL_INT(db) != 7 && VAL_INT(db) != 8)) raise_error_arg(ERR_INVALID_SPEC, db);
  Cell* par = port_field(port, PF_PARITY);
  if (!word_is(par, "none") && !word_is(par, "odd") && !word_is(par, "even")) raise_error_arg(ERR_INVALID_SPEC, par);
  Cell* sb = port_field(port, PF_STOP_BITS);
  if (sb->type != T_INTEGER || (VAL_INT(sb) != 1 && VAL_INT(sb) != 2)) raise_error_arg(ERR_INVALID_SPEC, sb);
}

// Expects a validated port; any parity other than odd or even becomes 'n'.
SerialSettings settings_of(const Cell* port) {
  SerialSettings s;
  s.speed = VAL_INT(port_field(port, PF_SPEED));
  s.data_bits = VAL_INT(port_field(port, PF_DATA_BITS));
  Cell* par = port_field(port, PF_PARITY);
  s.parity = word_is(par, "odd") ? 'o' : word_is(par, "even") ? 'e' : 'n';
  s.stop_bits = VAL_INT(port_field(port, PF_STOP_BITS));
  s.rts_cts = is_true(port_field(port, PF_RTS_CTS));
  return s;
}

// ---- slots ------------------------------------------------------------------------------

int slot_of(const Cell* port) {
  // Gives -1 when port-id is not an integer (before open it holds none or the list entry), is out
  // of range, or names a slot that has since been freed.
  Cell* id = port_field(port, PF_PORT_ID);
  if (id->type != T_INTEGER || VAL_INT(id) < 0 || VAL_INT(id) >= SERIAL_SLOT_COUNT) return -1;
  return slots[VAL_INT(id)].fd >= 0 ? VAL_INT(id) : -1;
}

int open_slot(const Cell* port) {
  int s = slot_of(port);
  if (s < 0) raise_error_arg(ERR_NOT_OPEN, port_field(port, PF_DEVICE));
  return s;
}

// The context is the slot index given by arm_slot. The handler removes the descriptor, so each
// arming yields one wake. POLLHUP or POLLERR sets hung_up for good, and later reads with nothing
// queued then return 0.
void on_serial_ready(int fd, short revents, void* context) {
  SerialSlot& s = slots[(intptr_t)context];
  s.data_arrived = true;
  if (revents & (POLLHUP | POLLERR)) s.hung_up = true;
  remove_wait_fd(fd);   // armed again by the next wait
}

void arm_slot(int slot) {
  if (slot >= 0 && slots[slot].fd >= 0)
    add_wait_fd(slots[slot].fd, POLLIN, on_serial_ready, (void*)(intptr_t)slot);
}

// Takes the descriptor out of the wait set before closing it, so the poll set never holds a closed
// descriptor. Resetting the struct marks the slot free again.
void free_slot(int slot) {
  SerialSlot& s = slots[slot];
  if (s.fd < 0) return;
  remove_wait_fd(s.fd);
  serial_close(s.fd);
  s = SerialSlot();
}

// The device path of an entry of system/ports/serial.
std::string device_path(const Cell* entry) {
  // For a word, serial_com_device maps comN; any other word becomes a name under /dev, so ttyUSB0
  // gives /dev/ttyUSB0. Any other type yields an empty path, which open reports as cannot-open.
  if (is_word_kind(entry->type)) {
    std::string name = word_text(entry);
    std::string com = serial_com_device(name);
    return com.empty() ? "/dev/" + name : com;
  }
  if (entry->type == T_FILE) return file_to_local_path(VAL_BIN(entry), count_remaining_units(entry), entry);
  if (entry->type == T_STRING) return std::string((const char*)VAL_BIN(entry), count_remaining_units(entry));
  return "";
}

void serial_open_port(const Cell* port) {
  validate_serial_spec(port);
  Cell dev = *port_field(port, PF_DEVICE);
  // The text after "port", e.g. "3" for port3, is used as a 1-based index into
  // system/ports/serial. Up to six digits are accepted, and the index must lie between 1 and the
  // list length.
  std::string num = word_text(&dev).substr(4);
  Cell* ports = get_system_field(SYS_PORTS);
  Cell* list = ports && ports->type == T_OBJECT && CTX_LEN(VAL_CTX(ports)) > SYS_PORTS_SERIAL
                   ? CTX_VALUE(VAL_CTX(ports), SYS_PORTS_SERIAL)
                   : nullptr;
  bool digits = !num.empty() && num.size() <= 6 && num.find_first_not_of("0123456789") == std::string::npos;
  long n = digits ? std::stol(num) : 0;
  if (!list || list->type != T_BLOCK || n < 1 || n > (long)count_remaining_units(list))
    raise_error_arg(ERR_INVALID_SPEC, &dev);
  Cell entry = *BLK_AT(VAL_SERIES(list), VAL_INDEX(list) + (uint32_t)(n - 1));
  *port_field(port, PF_PORT_ID) = entry;
  set_port_flags(port, port_flags(port) | PORT_DIRECT);
  set_port_state_int(port, PS_TAIL, 0);

  int slot = -1;
  // Picks the first free slot; when all four are taken, open fails.
  for (int i = 0; i < SERIAL_SLOT_COUNT && slot < 0; i++)
    if (slots[i].fd < 0) slot = i;
  if (slot < 0) raise_error_arg(ERR_CANNOT_OPEN, &entry);
  std::string path = device_path(&entry);
  // A device is opened for reading and writing, as a file would be.
  if (!path.empty()) check_file_security(SEC_ACT_WRITE, path);
  int fd = path.empty() ? -1 : serial_open(path);
  if (fd < 0) raise_error_arg(ERR_CANNOT_OPEN, &entry);
  // When the settings cannot be applied, the descriptor is closed here. The slot is claimed only
  // after this, so a failed open leaves it free.
  if (!serial_apply(fd, settings_of(port))) {
    serial_close(fd);
    raise_error_arg(ERR_CANNOT_OPEN, &dev);
  }
  slots[slot] = SerialSlot();
  slots[slot].fd = fd;
  set_integer(port_field(port, PF_PORT_ID), slot);
}

// ---- reading and writing ---------------------------------------------------------------

// Waits for bytes on the slot, an escape or the port's timeout.
void wait_for_serial(const Cell* port, int slot) {
  // The wait list has one node for the slot and, when the port's timeout is a positive integer, a
  // timer in milliseconds (timeout 5 gives 5000). The slot is armed just before waiting.
  OwnedWaitList list;
  WaitNode* data = alloc_wait_node();
  data->kind = WAIT_SERIAL;
  data->value = (uint32_t)slot;
  wait_list_append(&list, data);
  Cell* timeout = port_field(port, PF_TIMEOUT);
  bool timed = timeout->type == T_INTEGER && VAL_INT(timeout) > 0;
  if (timed) {
    WaitNode* timer = alloc_wait_node();
    set_wait_timer(timer, (uint32_t)VAL_INT(timeout) * 1000u);
    wait_list_append(&list, timer);
  }
  arm_slot(slot);
  wait_or_escape(&list);
  // If the wait ends without the slot's node ready, a serial timeout error is raised.
  if (!(data->flags & WAIT_READY)) raise_error(ERR_SERIAL_TIMEOUT);
}

int32_t serial_read_port(const Cell* port, const Cell* buf_in) {
  int slot = open_slot(port);
  Cell buf = *buf_in;
  check_handler_buffer(&buf);
  int64_t queued = 0;
  for (;;) {
    SerialSlot& s = slots[slot];
    // data_arrived is cleared before the queue is measured, so only a wake after this check counts
    // on the next pass.
    s.data_arrived = false;
    queued = serial_queued(s.fd);
    if (queued > 0) break;
    // With nothing queued, a hung-up device reads as zero bytes, while a no-wait port answers
    // SERIAL_NOTHING_QUEUED.
    if (s.hung_up) return 0;
    if (port_flags(port) & PORT_NO_WAIT) return SERIAL_NOTHING_QUEUED;
    wait_for_serial(port, slot);
  }
  // A count of zero or less, or a full buffer, reads nothing rather than
  // computing a negative length.
  int64_t n = port_state_int(port, PS_NUM);
  // The requested count is capped by what is queued and by 1 MiB. A request of 4096 with 10 bytes
  // queued reads 10.
  if (n > queued) n = queued;
  if (n > 0x100000) n = 0x100000;
  if (n <= 0) return 0;
  SerH s = VAL_SERIES(&buf);
  uint64_t need = (uint64_t)SER_TAIL(s) + (uint64_t)n + 1;
  // Refuses to grow the buffer near the 2 GiB series limit and reads nothing instead.
  if (need > 0x7FFFFFF0ull) return 0;
  int64_t r = serial_read(slots[slot].fd, reserve_at_tail(s, (uint32_t)n), (size_t)n);
  if (r <= 0) return 0;
  // The tail advances by the bytes actually read, which can be fewer than reserved.
  advance_tail(s, (uint32_t)r);
  return (int32_t)r;
}

int32_t serial_write_port(const Cell* port, const Cell* buf_in) {
  int slot = open_slot(port);
  Cell buf = *buf_in;
  check_handler_buffer(&buf);
  // The count is capped at the bytes left in the buffer. The answer is that whole count when
  // serial_write succeeds, and 0 otherwise.
  int64_t n = port_state_int(port, PS_NUM);
  int64_t have = count_remaining_units(&buf);
  if (n > have) n = have;
  if (n <= 0) return 0;
  return serial_write(slots[slot].fd, VAL_BIN(&buf), (size_t)n) ? (int32_t)n : 0;
}

// ---- the handler -------------------------------------------------------------------------

Cell* serial_on_init(Cell* frame, Cell& port) {
  // A URL argument is parsed into the fields first. Either way validation fills the defaults, so
  // an init that returns has a complete spec.
  if (frame[PSLOT_ARG].type == T_URL) parse_serial_url(&port, &frame[PSLOT_ARG]);
  validate_serial_spec(&port);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* serial_on_open(Cell*, Cell& port) {
  serial_open_port(&port);
  return UNSET_CELL;
}

Cell* serial_on_read(Cell* frame, Cell& port) {
  return result_int(serial_read_port(&port, &frame[PSLOT_ARG]));
}

Cell* serial_on_write(Cell* frame, Cell& port) {
  return result_int(serial_write_port(&port, &frame[PSLOT_ARG]));
}

// Validates the fields again and applies them to the open descriptor; the port must already be
// open.
Cell* serial_on_update(Cell*, Cell& port) {
  validate_serial_spec(&port);
  int slot = open_slot(&port);
  if (!serial_apply(slots[slot].fd, settings_of(&port)))
    raise_error_arg(ERR_CANNOT_OPEN, port_field(&port, PF_DEVICE));
  return UNSET_CELL;
}

// Closing a port that is not open does nothing.
Cell* serial_on_close(Cell*, Cell& port) {
  int slot = slot_of(&port);
  if (slot >= 0) free_slot(slot);
  return UNSET_CELL;
}

PortWaitAnswer serial_wait_hook(WaitNode* node, const Cell* port) {
  int slot = slot_of(port);
  node->kind = WAIT_SERIAL;
  // An unopened port gets the out-of-range value SERIAL_SLOT_COUNT, which serial_ready never
  // reports ready, but the hook still answers armed.
  node->value = slot < 0 ? (uint32_t)SERIAL_SLOT_COUNT : (uint32_t)slot;
  if (slot >= 0) slots[slot].data_arrived = false;
  arm_slot(slot);
  return PORT_WAIT_ARMED;
}

bool serial_ready(const WaitNode* node) {
  if (node->value >= SERIAL_SLOT_COUNT) return false;
  const SerialSlot& s = slots[node->value];
  // Ready when the handler has fired since the last clear, or when bytes are already queued.
  return s.fd >= 0 && (s.data_arrived || serial_queued(s.fd) > 0);
}

void serial_shutdown() {
  for (int i = 0; i < SERIAL_SLOT_COUNT; i++) free_slot(i);
}

const SchemeOps serial_scheme_ops = {
    .init = serial_on_init,
    .open = serial_on_open,
    .read = serial_on_read,
    .write = serial_on_write,
    .close = serial_on_close,
    .update = serial_on_update,
    .awake = port_answer_none,
    .wait_hook = serial_wait_hook,
};
const SchemeEntry serial_schemes[] = {{"serial", &serial_scheme_ops}, {}};
const WaitReadyEntry serial_ready_tests[] = {{WAIT_SERIAL, serial_ready}, {}};

}  // namespace

const Subsystem serial_subsystem = {
    .name = "serial",
    .shutdown = serial_shutdown,
    .schemes = serial_schemes,
    .ready_tests = serial_ready_tests,
};
