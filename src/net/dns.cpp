// DNS lookups through c-ares and the dns scheme.
//
// c-ares runs on the interpreter thread: its sockets sit in the poll set of
// the OS wait (add_wait_fd) and its timeouts run off one host timer, so a
// lookup in progress never blocks anything.  A lookup is a request record
// named by a small id; blocking lookups make a record, wait for it in the
// OS wait (a WAIT_DNS node) and free it; an asynchronous dns port keeps one
// record for its life.  Ids are taken from the free ones, so a long-lived
// record never blocks the others.
#include <ares.h>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "boot_args.h"
#include "boot_consts.h"
#include "kernel/core.h"
#include "net/net.h"
#include "platform/oswait.h"
#include "ports/port.h"
#include "ports/security.h"
#include "ports/wait.h"

namespace {

// DNS_UNASKED: failed without reaching the name service (no descriptor
// left for its socket or its files): an error, not an unknown name.
enum : uint8_t { DNS_BY_ADDRESS = 1, DNS_STARTED = 2, DNS_DONE = 4, DNS_FAILED = 8, DNS_UNASKED = 16 };
constexpr uint32_t DNS_TIMER_ID = 0x444e53;   // "DNS"
constexpr int MAX_IDS = 255;

struct DnsRequest {
  bool used = false;
  uint8_t state = 0;
  uint32_t generation = 0;   // answers of a cancelled lookup are dropped
  uint32_t address = 0;
  std::string name;
};
DnsRequest requests[MAX_IDS + 1];   // ids 1..255

ares_channel channel = nullptr;
bool library_ready = false;
int pending = 0;

// c-ares tells a lookup it could not send from one the servers refused
// by no status of its own: when one fails, a socket made now says whether
// the process has run out of descriptors.
bool out_of_descriptors() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == EMFILE || errno == ENFILE;
}

[[noreturn]] void raise_unasked(const std::string& host) {
  Cell h;
  set_series(&h, T_STRING, make_string(host.data(), (uint32_t)host.size()));
  save_value(&h);
  raise_error_arg(ERR_SOCKET_OPEN, &h);
}

void on_fd_ready(int fd, short revents, void*) {
  if (!channel) return;
  ares_socket_t r = (revents & (POLLIN | POLLERR | POLLHUP)) ? fd : ARES_SOCKET_BAD;
  ares_socket_t w = (revents & POLLOUT) ? fd : ARES_SOCKET_BAD;
  ares_process_fd(channel, r, w);
}

void on_sock_state(void*, ares_socket_t fd, int readable, int writable) {
  if (!readable && !writable) {
    remove_wait_fd(fd);
    return;
  }
  add_wait_fd(fd, (short)((readable ? POLLIN : 0) | (writable ? POLLOUT : 0)), on_fd_ready, nullptr);
}

void on_timer(uint32_t, uint64_t wparam, uint64_t) {
  if (wparam != DNS_TIMER_ID || !channel) return;
  ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
  if (pending == 0) kill_host_timer(DNS_TIMER_ID);
}

std::string servers_applied;

// Tests point the resolver at a server of their own; a change is taken up
// at the next lookup.
void apply_test_servers() {
  const char* servers = getenv("TOVRA_DNS_SERVERS");
  if (!servers || !*servers || servers_applied == servers) return;
  if (ares_set_servers_ports_csv(channel, servers) == ARES_SUCCESS) servers_applied = servers;
}

bool ensure_channel() {
  if (channel) {
    apply_test_servers();
    return true;
  }
  if (!library_ready) {
    if (ares_library_init(ARES_LIB_INIT_ALL) != ARES_SUCCESS) return false;
    library_ready = true;
  }
  ares_options opts{};
  opts.sock_state_cb = on_sock_state;
  opts.sock_state_cb_data = nullptr;
  opts.timeout = 2000;
  opts.tries = 2;
  int mask = ARES_OPT_SOCK_STATE_CB | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
  if (ares_init_options(&channel, &opts, mask) != ARES_SUCCESS) {
    channel = nullptr;
    return false;
  }
  servers_applied.clear();
  apply_test_servers();
  init_os_wait();
  set_host_message_handler(HOST_MSG_TIMER, HOST_MSG_TIMER, on_timer);
  return true;
}

// Completion, inside ares_process_fd on the interpreter thread.  The
// argument carries the id and the generation it was started under.
void on_host(void* arg, int status, int, hostent* h) {
  uintptr_t v = (uintptr_t)arg;
  int id = (int)(v & 0xff);
  uint32_t gen = (uint32_t)(v >> 8);
  pending--;
  DnsRequest& r = requests[id];
  if (!r.used || r.generation != gen || !(r.state & DNS_STARTED)) return;
  r.state |= DNS_DONE;
  if (status != ARES_SUCCESS || !h) {
    r.state |= DNS_FAILED;
    if (status != ARES_ENOTFOUND && status != ARES_ENODATA && status != ARES_ECANCELLED && out_of_descriptors())
      r.state |= DNS_UNASKED;
  } else if (r.state & DNS_BY_ADDRESS) {
    r.name = h->h_name ? h->h_name : "";
  } else if (h->h_addrtype == AF_INET && h->h_addr_list && h->h_addr_list[0]) {
    memcpy(&r.address, h->h_addr_list[0], 4);
  } else {
    r.state |= DNS_FAILED;
  }
  wake_waiters(WAIT_DNS);
}

int new_dns_request() {
  for (int id = 1; id <= MAX_IDS; id++)
    if (!requests[id].used) {
      requests[id].used = true;
      requests[id].state = 0;
      requests[id].generation++;
      return id;
    }
  return -1;
}

void free_dns_request(int id) {
  if (id < 1 || id > MAX_IDS) return;
  // A lookup still running answers into a generation nobody holds.
  requests[id].generation++;
  requests[id].used = false;
  requests[id].state = 0;
}

bool start_lookup(int id, bool by_address, uint32_t address, const std::string& name) {
  if (id < 1 || id > MAX_IDS || !requests[id].used || !ensure_channel()) return false;
  DnsRequest& r = requests[id];
  r.generation++;
  r.state = DNS_STARTED | (by_address ? DNS_BY_ADDRESS : 0);
  r.address = address;
  r.name = name;
  void* arg = (void*)(uintptr_t)((uintptr_t)id | ((uintptr_t)r.generation << 8));
  pending++;
  set_host_timer(DNS_TIMER_ID, 100);
  if (by_address)
    ares_gethostbyaddr(channel, &address, 4, AF_INET, on_host, arg);
  else
    ares_gethostbyname(channel, name.c_str(), AF_INET, on_host, arg);
  return true;
}

bool is_done(int id) { return id >= 1 && id <= MAX_IDS && (requests[id].state & DNS_DONE); }

bool dns_node_ready(const WaitNode* n) { return is_done((int)n->value); }

void init_dns_wait_node(WaitNode* node, int id) {
  node->kind = WAIT_DNS;
  node->value = (uint32_t)id;
  node->busy = 1;
}

// Waits until the request is done; escape frees it and halts.
void wait_dns_request(int id) {
  set_wait_ready_test(WAIT_DNS, dns_node_ready);
  while (!is_done(id)) {
    OwnedWaitList list;
    WaitNode* n = alloc_wait_node();
    init_dns_wait_node(n, id);
    wait_list_append(&list, n);
    try {
      wait_or_escape(&list);
    } catch (...) {   // an escape or an error: the request goes too
      free_dns_request(id);
      throw;
    }
  }
}

// A started lookup's answer: none (failed), a name, a tuple; -3 when not
// done and not waiting; -1 for an idle or unknown id.
Cell* take_dns_result(int id, bool wait) {
  if (id < 1 || id > MAX_IDS || !requests[id].used || !(requests[id].state & DNS_STARTED)) return result_int(-1);
  if (!is_done(id)) {
    if (!wait) return result_int(-3);
    wait_dns_request(id);
  }
  DnsRequest& r = requests[id];
  if (r.state & DNS_UNASKED) {
    r.state = 0;
    char text[INET_ADDRSTRLEN] = "";
    if (r.name.empty()) inet_ntop(AF_INET, &r.address, text, sizeof text);
    raise_unasked(r.name.empty() ? text : r.name);
  }
  if (r.state & DNS_FAILED)
    set_none(RESULT_CELL);
  else if (r.state & DNS_BY_ADDRESS)
    set_series(RESULT_CELL, T_STRING, make_string(r.name.data(), (uint32_t)r.name.size()));
  else
    set_ip_tuple(RESULT_CELL, r.address);
  r.state = 0;
  return RESULT_CELL;
}

// Starts a lookup of a value: a tuple or dotted digits in reverse, another
// string forward; raises 505 on other values.
bool start_dns_lookup(int id, const Cell* v) {
  uint32_t a;
  if (ip_of_value(v, &a)) return start_lookup(id, true, a, "");
  if (!is_any_string(v->type)) raise_error_arg(ERR_INVALID_SPEC, v);
  uint32_t n = count_remaining_units(v);
  if (memchr(VAL_BIN(v), 0, n)) raise_error_arg(ERR_INVALID_SPEC, v);
  if (n > 255) n = 255;
  return start_lookup(id, false, 0, std::string((const char*)VAL_BIN(v), n));
}

Cell* blocking_lookup(const Cell* v) {
  int id = new_dns_request();
  if (id < 0) return NONE_CELL;
  struct Free {
    int id;
    ~Free() { free_dns_request(id); }
  } f{id};
  if (!start_dns_lookup(id, v)) {
    if (out_of_descriptors()) raise_unasked(is_any_string(v->type) ? std::string((const char*)VAL_BIN(v), count_remaining_units(v)) : "");
    return NONE_CELL;
  }
  Cell r = *take_dns_result(id, true);
  *RESULT_CELL = r;
  return RESULT_CELL;
}

// The blocking read of a dns port.
Cell* resolve_host_value(const Cell* host) {
  if (host->type == T_NONE || (is_any_string(host->type) && count_remaining_units(host) == 0)) {
    char name[256] = {0};
    if (gethostname(name, sizeof name - 1) != 0) strcpy(name, "localhost");
    set_series(RESULT_CELL, T_STRING, make_string_c(name));
    return RESULT_CELL;
  }
  if (host->type != T_TUPLE && !is_any_string(host->type)) raise_error_arg(ERR_INVALID_SPEC, host);
  return blocking_lookup(host);
}

uint32_t dns_async_modes(const Cell* port) {
  Cell* f = port_field(port, PF_ASYNC_MODES);
  if (f->type != T_BLOCK) return 0;
  uint32_t bits = 0;
  for (uint32_t i = 0, n = count_remaining_units(f); i < n; i++) {
    Cell* w = &VAL_BLK(f)[i];
    if (!is_word_kind(w->type)) continue;
    if (VAL_CANON(w) == canonical_word("read")) bits |= 1;
    if (VAL_CANON(w) == canonical_word("write")) bits |= 2;
  }
  return bits;
}

int port_request_id(const Cell* port) {
  Cell* m = port_state_field(port, PS_MISC);
  return m->type == T_INTEGER ? VAL_INT(m) : -1;
}

}  // namespace

bool dns_lookup_address(const std::string& name, uint32_t* address) {
  Cell v;
  set_series(&v, T_STRING, make_string(name.data(), (uint32_t)name.size()));
  save_value(&v);
  Cell* r = blocking_lookup(&v);
  if (r->type != T_TUPLE) return false;
  return ip_of_value(r, address);
}

namespace {

Cell* dns_on_init(Cell* frame, Cell& port) {
  const Cell* spec = &frame[PSLOT_ARG];
  if (spec->type == T_URL) {
    std::string t((const char*)VAL_BIN(spec), count_remaining_units(spec));
    size_t i = t.find(':');
    if (t.find('\0') != std::string::npos || i == std::string::npos) raise_error_arg(ERR_INVALID_SPEC, spec);
    i++;
    for (int k = 0; k < 2 && i < t.size() && t[i] == '/'; k++) i++;
    std::string host = t.substr(i);
    host = host.substr(0, host.find(':'));
    Cell* h = port_field(&port, PF_HOST);
    if (host.empty())
      set_none(h);
    else
      set_series(h, T_STRING, make_string(host.data(), (uint32_t)host.size()));
  }
  Cell* h = port_field(&port, PF_HOST);
  uint32_t a;
  if (is_any_string(h->type) && ip_of_value(h, &a)) set_ip_tuple(h, a);
  set_integer(port_state_field(&port, PS_MISC), -1);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* dns_on_open(Cell*, Cell& port) {
  // A lookup is network traffic, guarded as tcp and udp are.
  check_security(SEC_ACT_READ, SEC_NET, port_field(&port, PF_HOST));
  set_port_flags(&port, port_flags(&port) | PORT_DIRECT | PORT_PASS_THRU);
  Cell* h = port_field(&port, PF_HOST);
  std::string text = is_any_string(h->type) ? std::string((const char*)VAL_BIN(h), count_remaining_units(h)) : "";
  if (text.find("/async") != std::string::npos || text == "/async") {
    int id = new_dns_request();
    if (id < 0) raise_error_arg(ERR_SOCKET_OPEN, h);
    set_integer(port_state_field(&port, PS_MISC), id);
    set_async_modes(&port, 2);
  }
  return UNSET_CELL;
}

Cell* dns_on_copy(Cell*, Cell& port) {
  uint32_t am = dns_async_modes(&port);
  if (!am) {
    Cell host = *port_field(&port, PF_HOST);
    save_value(&host);
    return resolve_host_value(&host);
  }
  if (am != 3) raise_bad_port_action(A_COPY);
  Cell r = *take_dns_result(port_request_id(&port), !(port_flags(&port) & PORT_NO_WAIT));
  if (r.type == T_INTEGER && VAL_INT(&r) == -3) raise_error_arg(ERR_WOULD_BLOCK, &port);
  set_async_modes(&port, 2);
  if (r.type == T_INTEGER) return NONE_CELL;
  *RESULT_CELL = r;
  return RESULT_CELL;
}

Cell* dns_on_insert(Cell* frame, Cell& port) {
  if (dns_async_modes(&port) != 2) raise_bad_port_action(A_INSERT);
  Cell s0;
  form_insert_text(frame, &s0);
  if (!start_dns_lookup(port_request_id(&port), &s0)) raise_bad_port_action(A_INSERT);
  set_async_modes(&port, 3);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* dns_on_close(Cell*, Cell& port) {
  if (dns_async_modes(&port)) {
    free_dns_request(port_request_id(&port));
    set_integer(port_state_field(&port, PS_MISC), -1);
    set_async_modes(&port, 0);
  }
  return UNSET_CELL;
}

}  // namespace

PortWaitAnswer dns_wait_check(WaitNode* node, const Cell* port) {
  set_wait_ready_test(WAIT_DNS, dns_node_ready);
  if (dns_async_modes(port) == 3) {
    init_dns_wait_node(node, port_request_id(port));
    return PORT_WAIT_ARMED;
  }
  node->kind = WAIT_NONE;
  return PORT_WAIT_ARMED;
}

const SchemeOps dns_scheme_ops = {
    .init = dns_on_init,
    .open = dns_on_open,
    .close = dns_on_close,
    .awake = port_answer_none,
    .copy = dns_on_copy,
    .insert = dns_on_insert,
    .wait_hook = dns_wait_check,
};

void stop_dns() {
  servers_applied.clear();
  if (channel) {
    ares_destroy(channel);
    channel = nullptr;
  }
  kill_host_timer(DNS_TIMER_ID);
  set_host_message_handler(HOST_MSG_TIMER, HOST_MSG_TIMER, nullptr);
  if (library_ready) {
    ares_library_cleanup();
    library_ready = false;
  }
  pending = 0;
}
