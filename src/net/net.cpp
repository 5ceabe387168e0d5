// Sockets and the tcp, udp, icmp and listen schemes, their wait hooks, the
// socket modes of get-modes/set-modes and the interface list.
//
// Laid out as the socket layer first (calls that answer counts: -1 failure,
// -3 would block under an async mode, -4 would block with no time to
// wait), then the port handlers that turn those counts into port results
// and errors.  Each action is a routine of its own, named in the scheme's
// record (net_scheme_ops and the others at the end).
#include "boot_args.h"
#include "net/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "boot_consts.h"
#include "kernel/core.h"
#include "platform/oswait.h"
#include "platform/process.h"
#include "ports/port.h"
#include "ports/security.h"
#include "ports/subsystem.h"
#include "ports/wait.h"

namespace {

// Cells of a net port's `misc` block.
enum { NM_SOCKET = 0, NM_GROUPS = 1, NM_SPARE = 2, NM_COUNT = 3 };
// Async-mode bits.
enum : uint32_t { AM_READ = 1, AM_WRITE = 2, AM_ACCEPT = 4, AM_CONNECT = 8, AM_IGNORE = 16 };
// Both are negative so they never clash with a byte count. net_read_io passes -4 back to its
// caller unchanged, while -3 is turned into a would-block error before any handler answers.
constexpr int SOCK_WOULD_BLOCK = -3, SOCK_NO_TIME = -4;
// Caps each recv, each send call and the read reservation in net_read_io. For example, a
// 100000-byte tcp write goes out as 32000, 32000, 32000 and 4000 bytes.
constexpr int CHUNK = 32000;

// Set by start_network and cleared by stop_network, so the start work runs once per start and stop
// cycle.
bool network_started = false;

// ---- network start -----------------------------------------------------------------

void start_network() {
  // Repeat calls return at once, so only the first open in a cycle ignores SIGPIPE, sets up
  // waiting and fills in the host fields.
  if (network_started) return;
  network_started = true;
  // A send to a peer that has gone then fails with EPIPE instead of ending the process; the send
  // calls below also pass MSG_NOSIGNAL.
  signal(SIGPIPE, SIG_IGN);
  init_os_wait();
  Cell* net = get_system_field(SYS_NETWORK);
  // Without a network object the host fields stay unset, but the network still counts as started.
  if (net->type != T_OBJECT) return;
  char host[256] = {0};
  // The buffer is zeroed and one byte is held back, so the name stays terminated even when
  // gethostname truncates it.
  if (gethostname(host, sizeof host - 1) != 0) return;
  CtxH c = VAL_CTX(net);
  int hi = find_canon_index(c, canonical_word("host"));
  // Only a positive index from find_canon_index is used; any other answer skips the field.
  if (hi > 0) set_series(CTX_VALUE(c, (uint32_t)hi), T_STRING, make_string_c(host));
  uint32_t a;
  int ai = find_canon_index(c, canonical_word("host-address"));
  // A lookup that could not be made (no descriptor left) leaves the
  // address unknown; it is no error of whatever started the network.
  CatchScope scope;
  try {
    if (ai > 0 && dns_lookup_address(host, &a)) set_ip_tuple(CTX_VALUE(c, (uint32_t)ai), a);
  } catch (const RaiseSignal&) {
    // The raise is swallowed after the catch scope restores what it recorded, and host-address
    // keeps its earlier value.
    scope.restore();
  }
}

// ---- port fields ---------------------------------------------------------------------

Cell* misc_cell(const Cell* port, int i) {
  // Raises invalid-spec on a port whose misc block is missing or shorter than NM_COUNT, for
  // example a port that was never initialised.
  Cell* m = port_state_field(port, PS_MISC);
  if (m->type != T_BLOCK || SER_TAIL(VAL_SERIES(m)) < NM_COUNT) raise_error_arg(ERR_INVALID_SPEC, port);
  return BLK_AT(VAL_SERIES(m), (uint32_t)i);
}

// Unlike misc_cell this answers -1 instead of raising, so close and query still work on a port
// that was never set up.
int port_socket(const Cell* port) {
  Cell* m = port_state_field(port, PS_MISC);
  if (m->type != T_BLOCK || SER_TAIL(VAL_SERIES(m)) < NM_COUNT) return -1;
  Cell* s = BLK_AT(VAL_SERIES(m), NM_SOCKET);
  return s->type == T_INTEGER ? VAL_INT(s) : -1;
}

void set_port_socket(const Cell* port, int fd) { set_integer(misc_cell(port, NM_SOCKET), fd); }

// Builds the block [-1 [] 0]: no socket, no joined multicast groups and a spare cell. It replaces
// whatever misc block the port had before.
void make_misc(const Cell* port) {
  SerH m = make_block(nullptr, NM_COUNT);
  Cell mv;
  set_series(&mv, T_BLOCK, m);
  save_value(&mv);
  set_integer(append_value(m), -1);
  set_series(append_value(m), T_BLOCK, make_block(nullptr, 0));
  set_integer(append_value(m), 0);
  *port_state_field(port, PS_MISC) = mv;
}

// udp, icmp and any other scheme count as not tcp. This test picks the datagram path in connect,
// write, copy and the socket-mode checks.
bool is_tcp_scheme(const Cell* port) {
  Cell* s = port_field(port, PF_SCHEME);
  return is_word_kind(s->type) && VAL_CANON(s) == canonical_word("tcp");
}

// Milliseconds a wait on the port may take: 0 under no-wait.
int64_t port_timeout_ms(const Cell* port) {
  if (port_flags(port) & PORT_NO_WAIT) return 0;
  Cell* t = port_field(port, PF_TIMEOUT);
  // Thirty seconds is used when neither the port nor the default scheme has an integer timeout.
  int64_t secs = 30;
  if (t->type == T_INTEGER) {
    secs = VAL_INT(t);
  } else {
    Cell* schemes = get_system_field(SYS_SCHEMES);
    if (schemes->type == T_OBJECT) {
      int d = find_canon_index(VAL_CTX(schemes), canonical_word("default"));
      Cell* def = d > 0 ? CTX_VALUE(VAL_CTX(schemes), (uint32_t)d) : nullptr;
      if (def && def->type == T_OBJECT) {
        int ti = find_canon_index(VAL_CTX(def), canonical_word("timeout"));
        Cell* tv = ti > 0 ? CTX_VALUE(VAL_CTX(def), (uint32_t)ti) : nullptr;
        if (tv && tv->type == T_INTEGER) secs = VAL_INT(tv);
      }
    }
  }
  // Seconds become milliseconds: a timeout of 5 gives 5000. A negative timeout gives 0, which
  // receive_socket answers with -4 instead of waiting.
  return secs < 0 ? 0 : secs * 1000;
}

// ---- async modes ------------------------------------------------------------------------

const struct {
  const char* word;
  uint32_t bit;
} async_words[] = {{"read", AM_READ}, {"write", AM_WRITE}, {"accept", AM_ACCEPT}, {"connect", AM_CONNECT}, {"ignore", AM_IGNORE}};

// A non-word, or a word not in async_words, raises invalid-arg.
uint32_t async_bit_of(const Cell* w) {
  if (!is_word_kind(w->type)) raise_error_arg(ERR_INVALID_ARG, w);
  for (auto& a : async_words)
    if (VAL_CANON(w) == canonical_word(a.word)) return a.bit;
  raise_error_arg(ERR_INVALID_ARG, w);
}

// None gives 0 and a single word gives its bit. A block ORs the bits of its values from its
// current index on, so [read write] gives 3 and a repeated word changes nothing.
uint32_t async_bits_of_value(const Cell* v) {
  if (v->type == T_NONE) return 0;
  if (is_word_kind(v->type)) return async_bit_of(v);
  if (v->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, v);
  uint32_t bits = 0;
  Cell* c = VAL_BLK(v);
  for (uint32_t i = 0, n = count_remaining_units(v); i < n; i++) bits |= async_bit_of(&c[i]);
  return bits;
}

uint32_t get_async_modes(const Cell* port) { return async_bits_of_value(port_field(port, PF_ASYNC_MODES)); }

// ---- addresses ---------------------------------------------------------------------------

void set_int_field(const Cell* port, int field, int32_t v) { set_integer(port_field(port, field), v); }

// The address is kept in network byte order; only the port number is converted to host order
// before it is stored as an integer.
void record_address(const Cell* port, int ip_field, int port_field_no, const sockaddr_in& a) {
  set_ip_tuple(port_field(port, ip_field), a.sin_addr.s_addr);
  set_int_field(port, port_field_no, ntohs(a.sin_port));
}

// If getsockname fails, the local fields keep what they held.
void record_local(const Cell* port, int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, (sockaddr*)&a, &len) == 0) record_address(port, PF_LOCAL_IP, PF_LOCAL_PORT, a);
}

// The port number of the port: none or an integer 0-65535; anything else is refused.
bool port_number(const Cell* port, uint16_t* out) {
  // None answers false and leaves *out untouched, so callers start with their own default value.
  Cell* id = port_field(port, PF_PORT_ID);
  if (id->type == T_NONE) return false;
  if (id->type != T_INTEGER) raise_error_arg(ERR_INVALID_SPEC, id);
  if (VAL_INT(id) < 0 || VAL_INT(id) > 65535) raise_error_arg(ERR_OUT_OF_RANGE, id);
  *out = (uint16_t)VAL_INT(id);
  return true;
}

// The peer address of a port's host: a tuple, or a name looked up.
bool resolve_host(const Cell* port, sockaddr_in* out) {
  Cell* host = port_field(port, PF_HOST);
  uint32_t a = 0;
  // A tuple host is used as is. A string is first tried as dotted digits and then looked up by
  // name. Any other type, none included, answers false, so the connect fails.
  if (host->type == T_TUPLE) {
    ip_of_value(host, &a);
  } else if (is_any_string(host->type)) {
    std::string name((const char*)VAL_BIN(host), count_remaining_units(host));
    if (!ip_of_value(host, &a) && !dns_lookup_address(name, &a)) return false;
  } else {
    return false;
  }
  uint16_t pn = 0;
  // A port with no number connects to port 0.
  port_number(port, &pn);
  memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_addr.s_addr = a;
  out->sin_port = htons(pn);
  return true;
}

// ---- the socket layer ---------------------------------------------------------------------

int open_socket(const Cell* scheme) {
  // The network is started before the first socket, so SIGPIPE is already ignored and waiting is
  // set up by the time the socket is used.
  start_network();
  int type;
  // Only tcp and udp have a socket type. Any other scheme word, icmp included, raises
  // invalid-spec.
  if (VAL_CANON(scheme) == canonical_word("tcp"))
    type = SOCK_STREAM;
  else if (VAL_CANON(scheme) == canonical_word("udp"))
    type = SOCK_DGRAM;
  else
    raise_error_arg(ERR_INVALID_SPEC, scheme);
  // The socket is non-blocking: every call below loops on EAGAIN and uses wait_socket to wait.
  int fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // If the descriptor cannot be registered for waiting it is closed and reported as -1, the same
  // as a failed socket call.
  if (!add_socket_slot(fd)) {
    close(fd);
    return -1;
  }
  set_socket_wait_mode(fd, type == SOCK_DGRAM ? 5 : 0);
  return fd;
}

// A negative descriptor is ignored, so closing a port that never opened does nothing. The wait
// slot is removed before the descriptor is released.
void close_socket(int fd) {
  if (fd < 0) return;
  remove_socket_slot(fd);
  close(fd);
}

// Waits for a socket event: 1 when it came, 0 on timeout (ms < 0: no
// limit).  Escape halts.
int wait_socket(int fd, int64_t ms, uint32_t bits) {
  // arrived and error are cleared so this wait does not see an earlier event. error is what
  // receive_socket checks after a zero-byte recv.
  SocketSlotState* st = socket_slot_state(find_socket_slot(fd));
  if (st) {
    st->arrived = 0;
    st->error = 0;
  }
  OwnedWaitList list;
  WaitNode* sock = alloc_wait_node();
  wait_list_append(&list, sock);
  arm_socket_wait(sock, nullptr, fd, bits);
  // A negative ms adds no timer, so only the socket or an escape ends the wait; listen_accept
  // waits this way.
  if (ms >= 0) {
    WaitNode* timer = alloc_wait_node();
    // Longer waits are clamped to 0x7fffffff milliseconds, the most the timer is given here.
    set_wait_timer(timer, ms > 0x7fffffff ? 0x7fffffffu : (uint32_t)ms);
    wait_list_append(&list, timer);
  }
  wait_or_escape(&list);
  // The answer is 1 only when the socket node became ready; an expired timer gives 0.
  return sock->flags & WAIT_READY ? 1 : 0;
}

// Both codes are checked because they need not be equal on every system.
bool would_block(int e) { return e == EAGAIN || e == EWOULDBLOCK; }

// Connects a tcp socket (udp: records the peer only).  -1 failure, -3
// would block under async connect.
int connect_socket(const Cell* port, int fd, int64_t ms, uint32_t async) {
  sockaddr_in a;
  if (!resolve_host(port, &a)) return -1;
  // A udp port never calls connect. Its resolved peer only goes into the remote fields, which
  // send_datagram later sends to.
  if (!is_tcp_scheme(port)) {
    record_address(port, PF_REMOTE_IP, PF_REMOTE_PORT, a);
    return 0;
  }
  set_socket_wait_mode(fd, 2);
  for (;;) {
    // EISCONN comes up when net_open retries after an async connect that has completed in the
    // meantime; it counts as success.
    if (connect(fd, (sockaddr*)&a, sizeof a) == 0 || errno == EISCONN) break;
    int e = errno;
    if (e == EINTR) continue;
    // EINPROGRESS and EALREADY mean a connect is still under way; any other error that is not
    // would-block fails.
    if (e != EINPROGRESS && e != EALREADY && !would_block(e)) return -1;
    // Under async connect nothing waits: net_open marks the port connecting, and the next open
    // calls connect again on the same socket.
    if (async & AM_CONNECT) return SOCK_WOULD_BLOCK;
    // Under no-wait ms is 0, so an unfinished connect gives up as soon as the wait reports no
    // event.
    if (!wait_socket(fd, ms, AM_CONNECT)) return -1;
    int err = 0;
    socklen_t len = sizeof err;
    // SO_ERROR holds the outcome of the pending connect; any nonzero value is a failed connect.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return -1;
    break;
  }
  set_socket_wait_mode(fd, 3);
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  // The remote fields take the peer the socket is actually connected to, not the resolved host.
  if (getpeername(fd, (sockaddr*)&peer, &len) != 0) return -1;
  record_address(port, PF_REMOTE_IP, PF_REMOTE_PORT, peer);
  record_local(port, fd);
  return 0;
}

// Receives at most count bytes: the count (0: the peer closed), -1, -3, -4;
// a timeout raises 512.
int receive_socket(int fd, uint8_t* p, int count, int64_t ms, uint32_t async) {
  // A request of zero or fewer bytes answers 0 without calling recv.
  if (count <= 0) return 0;
  if (count > CHUNK) count = CHUNK;
  for (;;) {
    ssize_t n = recv(fd, p, (size_t)count, 0);
    if (n > 0) return (int)n;
    if (n == 0) {
      // A reset seen by the wait was taken off the socket there (reading
      // SO_ERROR clears it), and recv then reports a plain close: it is
      // still a failure, not the end of the data.
      SocketSlotState* st = socket_slot_state(find_socket_slot(fd));
      if (st && st->error) {
        st->error = 0;
        return -1;
      }
      return 0;
    }
    int e = errno;
    if (e == EINTR) continue;
    if (!would_block(e)) return -1;
    // The async read check comes before the no-wait check, so an async port gets -3 even when its
    // timeout is 0.
    if (async & AM_READ) return SOCK_WOULD_BLOCK;
    if (ms == 0) return SOCK_NO_TIME;
    // After a successful wait the loop calls recv again; a wait that ends on the timer raises the
    // timeout error.
    if (!wait_socket(fd, ms, AM_READ)) raise_error(ERR_TIMEOUT);
  }
}

// Sends n bytes in pieces; a wait for room lasts at most the port's
// timeout (512 after it).  Answers the count sent, -1 or -3.
int64_t send_socket(int fd, const uint8_t* p, int64_t n, int64_t ms, uint32_t async) {
  int64_t sent = 0;
  while (sent < n) {
    int64_t piece = n - sent > CHUNK ? CHUNK : n - sent;
    ssize_t r = send(fd, p + sent, (size_t)piece, MSG_NOSIGNAL);
    // Whatever was written is added and the loop goes on; only a failure with errno reaches the
    // checks below.
    if (r >= 0) {
      sent += r;
      continue;
    }
    int e = errno;
    if (e == EINTR) continue;
    if (!would_block(e)) return -1;
    // If some bytes already went out, an async write answers that short count. Only a send that
    // wrote nothing gives -3.
    if (async & AM_WRITE) return sent > 0 ? sent : SOCK_WOULD_BLOCK;
    if (!wait_socket(fd, ms, AM_WRITE)) raise_error(ERR_TIMEOUT);
  }
  set_socket_wait_mode(fd, 3);
  return sent;
}

// Only tcp sockets are put into listening. A udp socket is just bound and later read with
// recvfrom.
int bind_socket(const Cell* port, int fd, uint16_t number, int32_t backlog, bool tcp) {
  Cell b;
  set_integer(&b, backlog);
  // The backlog is checked before anything else, for udp too, and the error shows it as an
  // integer.
  if (backlog <= 0) raise_error_arg(ERR_OUT_OF_RANGE, &b);
  int one = 1;
  // SO_REUSEADDR lets a port be bound again while older connections on it are still closing; a
  // failure here is ignored.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // A local-ip given before opening narrows the listening to that address.
  uint32_t local = 0;
  a.sin_addr.s_addr = ip_of_value(port_field(port, PF_LOCAL_IP), &local) ? local : htonl(INADDR_ANY);
  // Port 0 lets the system choose one. record_local then stores the chosen number, which
  // listen_open copies into the port id.
  a.sin_port = htons(number);
  if (bind(fd, (sockaddr*)&a, sizeof a) != 0) return -1;
  if (tcp) {
    if (listen(fd, backlog) != 0) return -1;
    set_socket_wait_mode(fd, 1);
  }
  record_local(port, fd);
  return 0;
}

// ---- port handlers ----------------------------------------------------------------------------

// Init of every net scheme: the host and port number of a URL spec.
void parse_net_url(const Cell* port, const Cell* spec) {
  if (spec->type == T_URL) {
    std::string t((const char*)VAL_BIN(spec), count_remaining_units(spec));
    // A URL with an embedded NUL byte is refused, since the host and number are later handled as C
    // strings.
    if (t.find('\0') != std::string::npos) raise_error_arg(ERR_INVALID_SPEC, spec);
    size_t i = t.find(':');
    if (i == std::string::npos) raise_error_arg(ERR_INVALID_SPEC, spec);
    i++;
    for (int k = 0; k < 2 && i < t.size() && t[i] == '/'; k++) i++;
    std::string rest = t.substr(i);
    size_t c = rest.find(':');
    std::string host = rest.substr(0, c);
    Cell* h = port_field(port, PF_HOST);
    if (host.empty())
      set_none(h);
    else
      set_series(h, T_STRING, make_string(host.data(), (uint32_t)host.size()));
    Cell* id = port_field(port, PF_PORT_ID);
    if (c != std::string::npos) {
      std::string num = rest.substr(c + 1);
      char* end = nullptr;
      errno = 0;
      long long v = num.empty() ? -1 : strtoll(num.c_str(), &end, 10);
      // num.empty() is tested first, so end is never read when strtoll was not called. Trailing
      // characters or an overflow set by strtoll raise invalid-spec.
      if (num.empty() || *end || errno) raise_error_arg(ERR_INVALID_SPEC, spec);
      // "-1" and "70000" both parse but raise out-of-range. The error value is capped at INT32_MAX
      // so a huge number still fits an integer cell.
      if (v < 0 || v > 65535) {
        Cell n;
        set_integer(&n, v > INT32_MAX ? INT32_MAX : (int32_t)v);
        raise_error_arg(ERR_OUT_OF_RANGE, &n);
      }
      set_integer(id, (int32_t)v);
    } else {
      set_none(id);
    }
  }
  // These host checks run even when the spec is not a URL, as for a port given as a block with its
  // host already set.
  Cell* h = port_field(port, PF_HOST);
  // An address has four parts: 1.2.3.4.5 is no host, not 1.2.3.4.
  if (h->type == T_TUPLE && tuple_len(h) != 4) raise_error_arg(ERR_INVALID_SPEC, h);
  if (h->type != T_NONE && h->type != T_TUPLE) {
    if (!is_any_string(h->type)) raise_error_arg(ERR_INVALID_SPEC, h);
    uint32_t a;
    // A host string with an embedded NUL is refused before it can reach a name lookup.
    if (memchr(VAL_BIN(h), 0, count_remaining_units(h))) raise_error_arg(ERR_INVALID_SPEC, h);
    // A dotted-digit string host becomes a four-part tuple. A malformed one such as "1.2.3" raises
    // invalid-spec inside ip_of_value.
    if (ip_of_value(h, &a)) set_ip_tuple(h, a);
  }
  make_misc(port);
}

// A host that is none, or a string with nothing left from its index, counts as empty.
bool host_is_empty(const Cell* port) {
  Cell* h = port_field(port, PF_HOST);
  return h->type == T_NONE || (is_any_string(h->type) && count_remaining_units(h) == 0);
}

// The row index stored into PS_FUNC, which switches a port over to that scheme's handlers.
int scheme_row_named(const char* name) { return find_scheme_row(canonical_word(name)); }

// Only a successful getpeername counts as connected, so a listening socket or an unconnected udp
// socket answers false.
bool has_peer(int fd) {
  if (fd < 0) return false;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  return getpeername(fd, (sockaddr*)&a, &len) == 0;
}

[[noreturn]] void raise_would_block(const Cell* port) { raise_error_arg(ERR_WOULD_BLOCK, port); }

void get_net_modes(const Cell* port, const Cell* pairs, bool with_async);
void set_net_modes(const Cell* port, const Cell* pairs, bool with_async);

void net_open(const Cell* port) {
  uint32_t flags = port_flags(port);
  // The host is copied and saved before the open steps, so the error values below still name it.
  Cell host = *port_field(port, PF_HOST);
  save_value(&host);
  uint16_t pn;
  // Called only to check the port number, which raises on a bad one; the number itself is not used
  // here.
  port_number(port, &pn);
  int fd = port_socket(port);
  // The setup runs only on a first open. A retry after an async connect skips the security checks
  // and socket creation and reuses the socket kept in misc.
  if (!(flags & PORT_CONNECTING)) {
    set_port_state_int(port, PS_TAIL, 0);
    // A port without a string delimiter gets CR LF.
    if (!is_any_string(port_state_field(port, PS_WITH)->type))
      set_series(port_state_field(port, PS_WITH), T_STRING, make_string_c("\r\n"));
    Cell target = host;
    // A tuple host is molded to text, so the security check always gets a string.
    if (target.type == T_TUPLE) set_series(&target, T_STRING, mold_to_string(&host, 0));
    save_value(&target);
    check_security(SEC_ACT_READ, SEC_NET, &target);
    check_security(SEC_ACT_WRITE, SEC_NET, &target);
    fd = open_socket(port_field(port, PF_SCHEME));
    if (fd < 0) raise_error_arg(ERR_SOCKET_OPEN, &host);
    set_port_socket(port, fd);
  }
  uint32_t async = get_async_modes(port);
  int r = connect_socket(port, fd, port_timeout_ms(port), async);
  if (r == SOCK_WOULD_BLOCK) {
    set_port_flags(port, port_flags(port) | PORT_CONNECTING);
    raise_would_block(port);
  }
  // The connecting flag is cleared whether the connect ended in success or failure.
  set_port_flags(port, port_flags(port) & ~PORT_CONNECTING);
  // On failure the socket is closed and the misc socket set to -1, so the next open starts over
  // with a new socket.
  if (r < 0) {
    close_socket(fd);
    set_port_socket(port, -1);
    raise_error_arg(ERR_NO_CONNECT, &host);
  }
  // After an async connect the whole async-modes field is replaced, so [connect write] becomes
  // [read].
  if (async & AM_CONNECT) set_async_modes(port, AM_READ);
  uint32_t f = port_flags(port) | PORT_DIRECT;
  // tcp ports get line handling on the network; udp and icmp get pass-thru.
  f |= is_tcp_scheme(port) ? PORT_NET_LINES : PORT_PASS_THRU;
  set_port_flags(port, f);
}

int32_t net_read_io(const Cell* port, const Cell* buf_in) {
  Cell buf = *buf_in;
  check_handler_buffer(&buf);
  int32_t num = port_state_int(port, PS_NUM);
  // PS_NUM is the byte count asked for; below 1 nothing is received and 0 is answered.
  if (num < 1) return 0;
  if (num > CHUNK) num = CHUNK;
  SerH s = VAL_SERIES(&buf);
  // Room is reserved at the tail, but the tail only moves by the bytes received, so 0, -1 and -4
  // leave the buffer length as it was.
  uint8_t* at = reserve_at_tail(s, (uint32_t)num);
  int fd = port_socket(port);
  int r = receive_socket(fd, at, num, port_timeout_ms(port), get_async_modes(port));
  if (r == SOCK_WOULD_BLOCK) raise_would_block(port);
  if (r > 0) advance_tail(s, (uint32_t)r);
  return r;
}

int64_t send_datagram(const Cell* port, int fd, const uint8_t* p, int64_t n) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  Cell* ip = port_field(port, PF_REMOTE_IP);
  Cell* rp = port_field(port, PF_REMOTE_PORT);
  // A datagram needs a remote tuple and a port from 0 to 65535, set by connect_socket or by the
  // last udp_copy; otherwise -1 is answered.
  if (ip->type != T_TUPLE || rp->type != T_INTEGER || VAL_INT(rp) < 0 || VAL_INT(rp) > 65535) return -1;
  ip_of_value(ip, &a.sin_addr.s_addr);
  a.sin_port = htons((uint16_t)VAL_INT(rp));
  for (;;) {
    // The whole datagram goes out in one sendto, without the CHUNK split used for tcp.
    ssize_t r = sendto(fd, p, (size_t)n, MSG_NOSIGNAL, (sockaddr*)&a, sizeof a);
    if (r >= 0) {
      // The local fields are filled after a send, since a udp socket that was not bound gets its
      // local port from its first send.
      record_local(port, fd);
      return r;
    }
    if (errno == EINTR) continue;
    if (!would_block(errno)) return -1;
    if (get_async_modes(port) & AM_WRITE) return SOCK_WOULD_BLOCK;
    if (!wait_socket(fd, port_timeout_ms(port), AM_WRITE)) raise_error(ERR_TIMEOUT);
  }
}

int32_t net_write_io(const Cell* port, const Cell* buf_in) {
  Cell buf = *buf_in;
  check_handler_buffer(&buf);
  int64_t have = count_remaining_units(&buf);
  int64_t n = port_state_int(port, PS_NUM);
  // The count is clamped to the data left in the buffer and kept at zero or more.
  if (n > have) n = have;
  if (n < 0) n = 0;
  int fd = port_socket(port);
  if (fd < 0) return -1;
  // A tcp socket without a peer answers -1 and nothing is sent.
  int64_t r = is_tcp_scheme(port) ? (has_peer(fd) ? send_socket(fd, VAL_BIN(&buf), n, port_timeout_ms(port), get_async_modes(port)) : -1)
                                  : send_datagram(port, fd, VAL_BIN(&buf), n);
  if (r == SOCK_WOULD_BLOCK) raise_would_block(port);
  // The count cannot exceed the 32-bit PS_NUM it came from, so the narrowing keeps its value.
  return (int32_t)r;
}

// One datagram as a string; the sender goes to remote-ip/remote-port.
Cell* udp_copy(const Cell* port) {
  int fd = port_socket(port);
  if (fd < 0) raise_error_arg(ERR_NOT_OPEN, port_field(port, PF_HOST));
  uint32_t async = get_async_modes(port);
  // The 65536-byte buffer is larger than any IPv4 datagram, so each datagram is read whole.
  std::string data(65536, '\0');
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t r = recvfrom(fd, data.data(), data.size(), 0, (sockaddr*)&from, &len);
    if (r > 0) {
      // Each datagram's sender replaces the remote fields, so a write that follows goes back to
      // that sender.
      record_address(port, PF_REMOTE_IP, PF_REMOTE_PORT, from);
      record_local(port, fd);
      set_series(RESULT_CELL, T_STRING, make_string(data.data(), (uint32_t)r));
      return RESULT_CELL;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && would_block(errno)) {
      if (async & AM_READ) raise_would_block(port);
      int64_t ms = port_timeout_ms(port);
      // The receive is retried only after a successful wait with a positive timeout. No-wait, or a
      // wait that runs out, falls through to the timeout error.
      if (ms > 0 && wait_socket(fd, ms, AM_READ)) continue;
    }
    raise_error(ERR_TIMEOUT);
  }
}

// Insert on a pass-thru port: the value formed as insert would put it into
// an empty string, then written.
void net_insert(Cell* frame) {
  Cell port = frame[PSLOT_PORT];
  save_value(&port);
  Cell s0;
  form_insert_text(frame, &s0);
  // A binary value makes the formed text binary, so its bytes are written as they are.
  if (frame[ARG_insert::value].type == T_BINARY) s0.type = T_BINARY;
  buffered_port_write(&port, &s0);
}

Cell* net_on_init(Cell* frame, Cell& port) {
  parse_net_url(&port, &frame[PSLOT_ARG]);
  if (host_is_empty(&port)) {
    set_port_state_int(&port, PS_FUNC, scheme_row_named("listen"));
    set_port_flags(&port, port_flags(&port) | PORT_PASS_THRU);
  }
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* net_on_open(Cell*, Cell& port) {
  net_open(&port);
  return UNSET_CELL;
}

Cell* net_on_read(Cell* frame, Cell& port) {
  return result_int(net_read_io(&port, &frame[PSLOT_ARG]));
}

Cell* net_on_write(Cell* frame, Cell& port) {
  return result_int(net_write_io(&port, &frame[PSLOT_ARG]));
}

Cell* net_on_copy(Cell*, Cell& port) {
  // tcp has no copy; only a udp port reads one datagram this way.
  if (is_tcp_scheme(&port)) raise_bad_port_action(A_COPY);
  return udp_copy(&port);
}

Cell* net_on_insert(Cell* frame, Cell& port) {
  net_insert(frame);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

// Closing also works on a port that never opened. Its socket is -1, so close_socket does nothing,
// and set_port_socket runs only when a misc block exists.
Cell* net_on_close(Cell*, Cell& port) {
  close_socket(port_socket(&port));
  if (port_state_field(&port, PS_MISC)->type == T_BLOCK) set_port_socket(&port, -1);
  // With the connecting flag cleared, the next open starts over with a new socket.
  set_port_flags(&port, port_flags(&port) & ~PORT_CONNECTING);
  return UNSET_CELL;
}

Cell* net_on_query(Cell*, Cell& port) {
  Cell* st = port_field(&port, PF_STATUS);
  // Status is true while a peer is connected and none otherwise. The listen query sets false
  // instead.
  if (has_peer(port_socket(&port)))
    set_logic(st, true);
  else
    set_none(st);
  return st;
}

Cell* net_on_get_modes(Cell* frame, Cell& port) {
  get_net_modes(&port, &frame[PSLOT_ARG], true);
  return UNSET_CELL;
}

Cell* net_on_set_modes(Cell* frame, Cell& port) {
  set_net_modes(&port, &frame[PSLOT_ARG], true);
  return UNSET_CELL;
}

void listen_open(const Cell* port) {
  Cell what;
  // Security is checked against the fixed text "listen port", not an address.
  set_series(&what, T_STRING, make_string_c("listen port"));
  save_value(&what);
  check_security(SEC_ACT_READ, SEC_NET, &what);
  check_security(SEC_ACT_WRITE, SEC_NET, &what);
  Cell* id = port_field(port, PF_PORT_ID);
  bool tcp = is_tcp_scheme(port);
  if (is_word_kind(id->type) && VAL_CANON(id) == canonical_word("fastcgi-listen")) {
    // The listening socket a FastCGI responder inherits as fd 0: only a
    // process started as one may take it over.
    if (!(boot_options.flags & BOOT_FASTCGI) || !tcp) raise_error_arg(ERR_SOCKET_OPEN, &what);
    start_network();
    // Descriptor 0 is made non-blocking, like every socket from open_socket.
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    // It is registered only if it is not already, so opening again after a close, which keeps
    // descriptor 0, does not add a second slot.
    if (find_socket_slot(0) == SOCKET_SLOT_NONE && !add_socket_slot(0)) raise_error_arg(ERR_SOCKET_OPEN, &what);
    set_socket_wait_mode(0, 1);
    set_port_socket(port, 0);
    set_integer(port_field(port, PF_PORT_ID), 0);
  } else {
    uint16_t pn = 0;
    port_number(port, &pn);
    Cell* b = port_field(port, PF_BACKLOG);
    // Without an integer backlog, 5 is used.
    int32_t backlog = b->type == T_INTEGER ? VAL_INT(b) : 5;
    int fd = open_socket(port_field(port, PF_SCHEME));
    if (fd < 0) raise_error_arg(ERR_SOCKET_OPEN, &what);
    // If binding or listening raises, the new socket is closed before the error passes on, so it
    // is not left open.
    try {
      if (bind_socket(port, fd, pn, backlog, tcp) != 0) raise_error_arg(ERR_SOCKET_OPEN, &what);
    } catch (...) {
      close_socket(fd);
      throw;
    }
    set_port_socket(port, fd);
    *port_field(port, PF_PORT_ID) = *port_field(port, PF_LOCAL_PORT);
  }
  // A udp listener is open, readable and writable right away and gets the udp handlers, so it
  // reads datagrams with no accept step.
  uint32_t f = port_flags(port) | PORT_DIRECT | PORT_PASS_THRU;
  if (!tcp) {
    f |= PORT_OPEN | PORT_READ | PORT_WRITE;
    set_port_state_int(port, PS_FUNC, scheme_row_named("udp"));
  }
  set_port_flags(port, f);
}

Cell* listen_accept(const Cell* port) {
  Cell what;
  set_series(&what, T_STRING, make_string_c("listen port"));
  save_value(&what);
  int lfd = port_socket(port);
  uint32_t async = get_async_modes(port);
  int fd;
  sockaddr_in peer{};
  for (;;) {
    socklen_t len = sizeof peer;
    // accept4 gives the new connection non-blocking and close-on-exec flags, like open_socket
    // does.
    fd = accept4(lfd, (sockaddr*)&peer, &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) break;
    int e = errno;
    // ECONNABORTED, a connection dropped before it was accepted, is retried like EINTR.
    if (e == EINTR || e == ECONNABORTED) continue;
    if (!would_block(e)) raise_error_arg(ERR_NO_CONNECT, &what);
    if (async & AM_ACCEPT) raise_would_block(port);
    // Without async accept the wait has no time limit, and the port timeout is not used. Its
    // answer is ignored and accept is simply tried again.
    wait_socket(lfd, -1, AM_ACCEPT);
  }
  if (!add_socket_slot(fd)) {
    close(fd);
    raise_error_arg(ERR_NO_CONNECT, &what);
  }
  set_socket_wait_mode(fd, 3);
  Cell np;
  try {
    // The spec is [scheme: 'word], using the listener's own scheme word, and port_from_spec builds
    // the new port from it.
    SerH spec = make_block(nullptr, 2);
    Cell sv;
    set_series(&sv, T_BLOCK, spec);
    save_value(&sv);
    init_word(append_value(spec), intern_word("scheme"), T_SET_WORD);
    Cell* sw = append_value(spec);
    *sw = *port_field(port, PF_SCHEME);
    sw->type = T_LIT_WORD;
    np = *port_from_spec(&sv, 0);
    if (np.type != T_PORT) raise_error_arg(ERR_NO_CONNECT, &what);
  } catch (...) {
    close_socket(fd);
    throw;
  }
  save_value(&np);
  // The new port gets the tcp handlers whatever its spec row was.
  set_port_state_int(&np, PS_FUNC, scheme_row_named("tcp"));
  uint32_t lf = port_flags(port);
  // Only the lines, binary, with and no-wait flags come from the listener. Each accepted port is
  // always direct, open, readable, writable and line-handling.
  uint32_t f = (lf & (PORT_LINES | PORT_BINARY | PORT_WITH | PORT_NO_WAIT)) | PORT_DIRECT | PORT_OPEN | PORT_READ |
               PORT_WRITE | PORT_NET_LINES;
  set_port_flags(&np, f);
  if (lf & PORT_WITH)
    *port_state_field(&np, PS_WITH) = *port_state_field(port, PS_WITH);
  else
    set_series(port_state_field(&np, PS_WITH), T_STRING, make_string_c("\r\n"));
  *port_field(&np, PF_TIMEOUT) = *port_field(port, PF_TIMEOUT);
  set_port_socket(&np, fd);
  // Host and port id take the peer's address and port, so the accepted port shows where the
  // connection came from.
  record_address(&np, PF_REMOTE_IP, PF_REMOTE_PORT, peer);
  *port_field(&np, PF_HOST) = *port_field(&np, PF_REMOTE_IP);
  *port_field(&np, PF_PORT_ID) = *port_field(&np, PF_REMOTE_PORT);
  record_local(&np, fd);
  // Open like any other, so shutdown and the collector close it.
  add_open_port(&np);
  *RESULT_CELL = np;
  return RESULT_CELL;
}

Cell* listen_on_init(Cell* frame, Cell& port) {
  // Unlike net_on_init there is no empty-host test; a listen port is a listener whatever its host.
  parse_net_url(&port, &frame[PSLOT_ARG]);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* listen_on_open(Cell*, Cell& port) {
  listen_open(&port);
  return UNSET_CELL;
}

Cell* listen_on_pick(Cell*, Cell& port) {
  // Picking from a listener accepts one connection and answers it as a new tcp port.
  return listen_accept(&port);
}

Cell* listen_on_close(Cell*, Cell& port) {
  int fd = port_socket(&port);
  // Descriptor 0 under FastCGI is left open and still set in misc, so a later open can take it
  // over again.
  if (fd == 0 && (boot_options.flags & BOOT_FASTCGI)) return UNSET_CELL;
  close_socket(fd);
  if (port_state_field(&port, PS_MISC)->type == T_BLOCK) set_port_socket(&port, -1);
  return UNSET_CELL;
}

Cell* listen_on_query(Cell*, Cell& port) {
  Cell* st = port_field(&port, PF_STATUS);
  // A listening socket has no peer, so this is normally false; connections it accepts answer
  // through net_on_query.
  set_logic(st, has_peer(port_socket(&port)));
  return st;
}

Cell* listen_on_get_modes(Cell* frame, Cell& port) {
  get_net_modes(&port, &frame[PSLOT_ARG], false);
  return UNSET_CELL;
}

Cell* listen_on_set_modes(Cell* frame, Cell& port) {
  set_net_modes(&port, &frame[PSLOT_ARG], false);
  return UNSET_CELL;
}

// ---- wait hooks ------------------------------------------------------------------------------

// A complete line or data already in the port's buffer.
bool has_buffered_line(const Cell* port) {
  uint32_t flags = port_flags(port);
  // A port that is not direct, or already at its end, answers true so a wait on it does not block.
  if (!(flags & PORT_DIRECT) || (flags & PORT_AT_END)) return true;
  Cell* in = port_state_field(port, PS_IN);
  if (!is_any_string(in->type)) return false;
  uint32_t n = count_remaining_units(in);
  if (n == 0) return false;
  const uint8_t* p = VAL_BIN(in);
  bool cr = flags & PORT_CR_PENDING;
  // With a custom delimiter, any occurrence of it in the buffer counts. With "\r\n", "ab\r\ncd" is
  // true, and an empty delimiter gives false.
  if ((flags & (PORT_LINES | PORT_WITH)) == (PORT_LINES | PORT_WITH)) {
    Cell* w = port_state_field(port, PS_WITH);
    if (!is_any_string(w->type) || count_remaining_units(w) == 0) return false;
    return memmem(p, n, VAL_BIN(w), count_remaining_units(w)) != nullptr;
  }
  // A CR ends a line at once. An LF first in the buffer while a CR is pending closes a CR LF
  // already counted, so "\nab" is false and "\nab\n" is true at its second LF.
  if (flags & PORT_LINES) {
    for (uint32_t i = 0; i < n; i++) {
      if (p[i] == '\r') return true;
      if (p[i] == '\n' && !(i == 0 && cr)) return true;
    }
    return false;
  }
  // Outside line mode any data counts except a lone LF left over from a split CR LF.
  return !(n == 1 && cr && p[0] == '\n');
}

// Only arrived is cleared here; error is kept, unlike in wait_socket.
void arm_fresh(WaitNode* node, const Cell* port, int fd, uint32_t bits) {
  SocketSlotState* st = socket_slot_state(find_socket_slot(fd));
  if (st) st->arrived = 0;
  arm_socket_wait(node, port, fd, bits);
}

PortWaitAnswer net_wait_check(WaitNode* node, const Cell* port) {
  uint32_t flags = port_flags(port);
  uint32_t async = get_async_modes(port);
  // A port that ignores events, or is neither open nor connecting, gets a node that waits on
  // nothing.
  if ((async & AM_IGNORE) || !(flags & (PORT_OPEN | PORT_CONNECTING))) {
    node->kind = WAIT_NONE;
    return PORT_WAIT_ARMED;
  }
  uint32_t bits = async & (AM_READ | AM_WRITE | AM_ACCEPT | AM_CONNECT);
  // With no event bits, read is waited for. A port in async [write] arms write only and does not
  // look at buffered data.
  if (!bits) bits = AM_READ;
  if ((bits & AM_READ) && has_buffered_line(port)) return PORT_WAIT_READY;
  arm_fresh(node, port, port_socket(port), bits);
  return PORT_WAIT_ARMED;
}

PortWaitAnswer listen_wait_check(WaitNode* node, const Cell* port) {
  // A listener is always armed for accept, whatever its async modes.
  arm_fresh(node, port, port_socket(port), AM_ACCEPT);
  return PORT_WAIT_ARMED;
}

// ---- socket modes ------------------------------------------------------------------------------

enum : uint32_t { SM_SET = 1, SM_TCP = 2, SM_UDP = 4, SM_MCAST = 8 };
// How an option value is turned into a value and back: logic, integer, address tuple, group list,
// interface list or async words.
enum ModeValue { MV_LOGIC, MV_INT, MV_TUPLE, MV_GROUPS, MV_IFACES, MV_ASYNC };
// One socket mode: its word, the getsockopt level and option, and flags. SM_SET marks it settable,
// SM_TCP and SM_UDP say which schemes have it, and SM_MCAST marks it for probing.
struct SocketModeRow {
  const char* word;
  int level, option;
  uint32_t flags;
  ModeValue kind;
};
// Rows with level and option 0 are handled by their kind, not a socket option. interfaces lacks
// SM_SET, so it can only be read, and async-modes is let through set_net_modes separately.
SocketModeRow socket_modes[] = {
    {"broadcast", SOL_SOCKET, SO_BROADCAST, SM_SET | SM_UDP, MV_LOGIC},
    {"type-of-service", IPPROTO_IP, IP_TOS, SM_SET | SM_TCP | SM_UDP, MV_INT},
    {"keep-alive", SOL_SOCKET, SO_KEEPALIVE, SM_SET | SM_TCP, MV_LOGIC},
    {"receive-buffer-size", SOL_SOCKET, SO_RCVBUF, SM_SET | SM_TCP | SM_UDP, MV_INT},
    {"send-buffer-size", SOL_SOCKET, SO_SNDBUF, SM_SET | SM_TCP | SM_UDP, MV_INT},
    {"no-delay", IPPROTO_TCP, TCP_NODELAY, SM_SET | SM_TCP, MV_LOGIC},
    {"multicast-ttl", IPPROTO_IP, IP_MULTICAST_TTL, SM_SET | SM_UDP | SM_MCAST, MV_INT},
    {"multicast-loopback", IPPROTO_IP, IP_MULTICAST_LOOP, SM_SET | SM_UDP | SM_MCAST, MV_LOGIC},
    {"multicast-interface", IPPROTO_IP, IP_MULTICAST_IF, SM_SET | SM_UDP | SM_MCAST, MV_TUPLE},
    {"multicast-groups", IPPROTO_IP, 0, SM_SET | SM_UDP | SM_MCAST, MV_GROUPS},
    {"interfaces", 0, 0, SM_TCP | SM_UDP, MV_IFACES},
    {"async-modes", 0, 0, SM_TCP, MV_ASYNC},
};
bool modes_probed = false;

// Multicast rows count only where the system can do multicast.
void probe_socket_modes() {
  if (modes_probed) return;
  modes_probed = true;
  // A throwaway udp socket is used only to ask for the multicast TTL.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int ttl = 0;
  socklen_t len = sizeof ttl;
  bool ok = fd >= 0 && getsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, &len) == 0;
  if (fd >= 0) close(fd);
  // Multicast rows get flags 0, so mode_row never matches them and they are neither listed nor
  // settable.
  if (!ok)
    for (auto& r : socket_modes)
      if (r.flags & SM_MCAST) r.flags = 0;
}

// kind is SM_TCP or SM_UDP, and the row must carry it: broadcast on a tcp port gives nullptr.
const SocketModeRow* mode_row(const Cell* w, uint32_t kind) {
  if (!is_word_kind(w->type)) return nullptr;
  for (const auto& r : socket_modes)
    if ((r.flags & kind) && VAL_CANON(w) == canonical_word(r.word)) return &r;
  return nullptr;
}

void interfaces_block(Cell* out);

void get_net_modes(const Cell* port, const Cell* pairs_cell, bool with_async) {
  probe_socket_modes();
  uint32_t kind = is_tcp_scheme(port) ? SM_TCP : SM_UDP;
  SerH pairs = VAL_SERIES(pairs_cell);
  int fd = port_socket(port);
  // The block is read as word and value pairs; a word left without a value at the end is skipped.
  for (uint32_t i = 0; i + 1 < SER_TAIL(pairs); i += 2) {
    Cell* w = BLK_AT(pairs, i);
    if (BLK_AT(pairs, i + 1)->type != T_UNSET) continue;   // answered by the port layer
    Cell v;
    // network-modes lists every row that fits the scheme, except async-modes on a listener.
    if (VAL_CANON(w) == canonical_word("network-modes")) {
      SerH b = make_block(nullptr, 12);
      set_series(&v, T_BLOCK, b);
      save_value(&v);
      for (const auto& r : socket_modes)
        if ((r.flags & kind) && (r.kind != MV_ASYNC || with_async)) init_word(append_value(b), intern_word(r.word));
      *BLK_AT(pairs, i + 1) = v;
      continue;
    }
    const SocketModeRow* r = mode_row(w, kind);
    if (!r || (r->kind == MV_ASYNC && !with_async)) raise_error_arg(ERR_INVALID_ARG, w);
    switch (r->kind) {
      case MV_ASYNC: {
        Cell* f = port_field(port, PF_ASYNC_MODES);
        // A word field comes back as a lit-word. A block is copied, so changing the answer does
        // not change the port.
        if (is_word_kind(f->type)) {
          v = *f;
          v.type = T_LIT_WORD;
        } else if (f->type == T_BLOCK) {
          set_series(&v, T_BLOCK, copy_block_part(VAL_SERIES(f), VAL_INDEX(f), count_remaining_units(f), false));
        } else {
          set_none(&v);
        }
        break;
      }
      case MV_GROUPS: {
        Cell* g = misc_cell(port, NM_GROUPS);
        // The joined groups are answered as a copy of the list kept in misc.
        set_series(&v, T_BLOCK, copy_block_part(VAL_SERIES(g), 0, SER_TAIL(VAL_SERIES(g)), true));
        break;
      }
      case MV_IFACES: interfaces_block(&v); break;
      default: {
        // Option rows need an open socket; without one the word is refused.
        if (fd < 0) raise_error_arg(ERR_INVALID_ARG, w);
        uint32_t raw = 0;
        socklen_t len = sizeof raw;
        if (getsockopt(fd, r->level, r->option, &raw, &len) != 0) raise_error_arg(ERR_INVALID_ARG, w);
        // When the option writes a single byte, only that byte of the zeroed value is kept.
        if (len == 1) raw &= 0xff;
        if (r->kind == MV_INT)
          set_integer(&v, (int32_t)raw);
        else if (r->kind == MV_TUPLE)
          set_ip_tuple(&v, raw);
        else
          set_logic(&v, raw != 0);
      }
    }
    save_value(&v);
    *BLK_AT(pairs, i + 1) = v;
  }
}

// Two pairs match when both hold at least two values that convert to addresses and the group and
// interface addresses are equal.
bool same_pair(const Cell* a, const Cell* b) {
  if (a->type != T_BLOCK || b->type != T_BLOCK) return false;
  if (count_remaining_units(a) < 2 || count_remaining_units(b) < 2) return false;
  for (int k = 0; k < 2; k++) {
    uint32_t x, y;
    if (!ip_of_value(&VAL_BLK(a)[k], &x) || !ip_of_value(&VAL_BLK(b)[k], &y) || x != y) return false;
  }
  return true;
}

// pair[0] is the group and pair[1] the interface; join adds the membership and leave drops it.
bool membership(int fd, const Cell* pair, bool join) {
  ip_mreq m{};
  ip_of_value(&VAL_BLK(pair)[0], &m.imr_multiaddr.s_addr);
  ip_of_value(&VAL_BLK(pair)[1], &m.imr_interface.s_addr);
  return setsockopt(fd, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &m, sizeof m) == 0;
}

// Makes the groups joined on the socket, and the list kept in misc, equal to want.
void update_multicast_groups(const Cell* port, int fd, const Cell* want) {
  Cell* wv = VAL_BLK(want);
  uint32_t wn = count_remaining_units(want);
  // Every entry is checked before any membership changes, so a bad entry leaves the groups as they
  // were.
  for (uint32_t i = 0; i < wn; i++) {
    if (wv[i].type != T_BLOCK || count_remaining_units(&wv[i]) < 2) raise_error_arg(ERR_INVALID_ARG, &wv[i]);
    for (int k = 0; k < 2; k++)
      if (VAL_BLK(&wv[i])[k].type != T_TUPLE) raise_error_arg(ERR_INVALID_ARG, &VAL_BLK(&wv[i])[k]);
  }
  SerH cur = VAL_SERIES(misc_cell(port, NM_GROUPS));
  // Walked from the end, so remove_series does not shift entries not yet visited.
  for (uint32_t i = SER_TAIL(cur); i-- > 0;) {
    bool kept = false;
    for (uint32_t j = 0; j < wn && !kept; j++) kept = same_pair(BLK_AT(cur, i), &VAL_BLK(want)[j]);
    if (kept) continue;
    // A failed leave raises after any earlier leaves have already been done.
    if (!membership(fd, BLK_AT(cur, i), false)) raise_error_arg(ERR_INVALID_ARG, want);
    remove_series(cur, i, 1);
  }
  // Missing pairs are joined. A pair repeated in want is joined once, since the second time it is
  // found among the pairs just appended.
  for (uint32_t j = 0; j < wn; j++) {
    Cell pair = VAL_BLK(want)[j];
    bool have = false;
    for (uint32_t i = 0; i < SER_TAIL(cur) && !have; i++) have = same_pair(BLK_AT(cur, i), &pair);
    if (have) continue;
    if (!membership(fd, &pair, true)) raise_error_arg(ERR_INVALID_ARG, want);
    Cell copy;
    // Only the first two values of the pair are kept.
    set_series(&copy, T_BLOCK, copy_block_part(VAL_SERIES(&pair), VAL_INDEX(&pair), 2, false));
    save_value(&copy);
    cur = VAL_SERIES(misc_cell(port, NM_GROUPS));
    *append_value(cur) = copy;
  }
}

void set_net_modes(const Cell* port, const Cell* pairs_cell, bool with_async) {
  probe_socket_modes();
  uint32_t kind = is_tcp_scheme(port) ? SM_TCP : SM_UDP;
  SerH pairs = VAL_SERIES(pairs_cell);
  int fd = port_socket(port);
  for (uint32_t i = 0; i + 1 < SER_TAIL(pairs); i += 2) {
    Cell* w = BLK_AT(pairs, i);
    // Only set-word entries are handled; each one done here is made unset.
    if (w->type != T_SET_WORD) continue;   // done by the port layer
    Cell* v = BLK_AT(pairs, i + 1);
    const SocketModeRow* r = mode_row(w, kind);
    // Rows without SM_SET are refused, except async-modes when with_async is true, so setting
    // interfaces raises invalid-arg.
    if (!r || !(r->flags & SM_SET)) {
      if (!(r && r->kind == MV_ASYNC && with_async)) raise_error_arg(ERR_INVALID_ARG, w);
    }
    if (r->kind == MV_ASYNC) {
      // Kept as given (a word stays a word), once every word is known.
      async_bits_of_value(v);
      Cell keep = *v;
      // A block is copied and a lit-word is stored as a plain word, so 'read is kept as read.
      if (keep.type == T_BLOCK)
        set_series(&keep, T_BLOCK, copy_block_part(VAL_SERIES(v), VAL_INDEX(v), count_remaining_units(v), false));
      else if (is_word_kind(keep.type))
        keep.type = T_WORD;
      *port_field(port, PF_ASYNC_MODES) = keep;
      set_unset(w);
      continue;
    }
    // Every row below needs an open socket.
    if (fd < 0) raise_error_arg(ERR_INVALID_ARG, w);
    uint32_t raw = 0;
    switch (r->kind) {
      case MV_GROUPS:
        if (v->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, v);
        update_multicast_groups(port, fd, v);
        set_unset(w);
        continue;
      case MV_INT:
        if (v->type != T_INTEGER) raise_error_arg(ERR_INVALID_ARG, v);
        raw = (uint32_t)VAL_INT(v);
        break;
      case MV_TUPLE:
        if (v->type != T_TUPLE) raise_error_arg(ERR_INVALID_ARG, v);
        ip_of_value(v, &raw);
        break;
      default:
        if (v->type != T_LOGIC) raise_error_arg(ERR_INVALID_ARG, v);
        raw = VAL_LOGIC(v) ? 1 : 0;
    }
    // Every option is set with a 4-byte value.
    if (setsockopt(fd, r->level, r->option, &raw, sizeof raw) != 0) raise_error_arg(ERR_INVALID_ARG, v);
    set_unset(w);
  }
}

// ---- the interface list ------------------------------------------------------------------------

uint32_t addr_of(const sockaddr* sa) {
  // A null address, or one that is not IPv4, gives 0.
  return sa && sa->sa_family == AF_INET ? ((const sockaddr_in*)sa)->sin_addr.s_addr : 0;
}

void set_ip_or_none(Cell* c, uint32_t a) {
  if (a)
    set_ip_tuple(c, a);
  else
    set_none(c);
}

void interfaces_block(Cell* out) {
  SerH b = make_block(nullptr, 4);
  set_series(out, T_BLOCK, b);
  save_value(out);
  Cell* tmpl = get_standard_field(STD_NET_INTERFACE);
  ifaddrs* list = nullptr;
  // Without the interface template, or if the list cannot be read, the answer is an empty block.
  if (tmpl->type != T_OBJECT || getifaddrs(&list) != 0) return;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // Only IPv4 entries are kept, so an interface appears once for each IPv4 address it has.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    // Each entry is a copy of the standard net-interface object.
    CtxH c = copy_context(VAL_CTX(tmpl), false);
    Cell obj;
    set_cell(&obj, T_OBJECT, c);
    save_value(&obj);
    // Slot 0 is set to the object itself.
    set_cell(CTX_VALUE(c, 0), T_OBJECT, c);
    set_series(CTX_VALUE(c, STDF_NET_INTERFACE_NAME), T_STRING, make_string_c(i->ifa_name));
    set_ip_tuple(CTX_VALUE(c, STDF_NET_INTERFACE_ADDR), addr_of(i->ifa_addr));
    set_ip_or_none(CTX_VALUE(c, STDF_NET_INTERFACE_NETMASK), addr_of(i->ifa_netmask));
    bool p2p = i->ifa_flags & IFF_POINTOPOINT;
    // The broadcast address is filled only for interfaces with the broadcast flag, and the
    // destination only for point-to-point ones.
    set_ip_or_none(CTX_VALUE(c, STDF_NET_INTERFACE_BROADCAST),
                   (i->ifa_flags & IFF_BROADCAST) ? addr_of(i->ifa_broadaddr) : 0);
    set_ip_or_none(CTX_VALUE(c, STDF_NET_INTERFACE_DEST_ADDR), p2p ? addr_of(i->ifa_dstaddr) : 0);
    SerH fl = make_block(nullptr, 4);
    set_series(CTX_VALUE(c, STDF_NET_INTERFACE_FLAGS), T_BLOCK, fl);
    const struct {
      const char* w;
      unsigned bit;
    } flag_words[] = {{"broadcast", IFF_BROADCAST}, {"multicast", IFF_MULTICAST}, {"loopback", IFF_LOOPBACK},
                      {"point-to-point", IFF_POINTOPOINT}};
    // Flag words are added in the order of this table.
    for (auto& f : flag_words)
      if (i->ifa_flags & f.bit) init_word(append_value(fl), intern_word(f.w));
    *append_value(VAL_SERIES(out)) = obj;
  }
  // The list is freed only after the loop, once it has been read; an early return above never
  // allocated it.
  freeifaddrs(list);
}

}  // namespace

// ---- shared helpers ------------------------------------------------------------------------------

void form_insert_text(const Cell* frame, Cell* out) {
  // The frame is copied, so the caller's insert arguments stay as they were.
  Cell f[ARG_insert::COUNT + 1];
  for (int i = 0; i < ARG_insert::COUNT; i++) f[i] = frame[i];
  // Unset refinement arguments from part on become none for the string insert.
  for (int i = ARG_insert::part; i < ARG_insert::COUNT; i++)
    if (f[i].type == T_UNSET) set_none(&f[i]);
  // The target is a new empty string, so insert forms its text with nothing around it.
  set_series(&f[0], T_STRING, make_string(nullptr, 64));
  *out = f[0];
  save_value(out);
  type_action_table[T_STRING](f, A_INSERT);
  // The index is set back to the head, so the whole formed text is written.
  set_val_index(out, 0);
}

// Bits 0 give none. Any other bits give a block of words in async_words order, so 3 gives [read
// write].
void set_async_modes(const Cell* port, uint32_t bits) {
  Cell* f = port_field(port, PF_ASYNC_MODES);
  if (!bits) {
    set_none(f);
    return;
  }
  SerH b = make_block(nullptr, 4);
  Cell bv;
  set_series(&bv, T_BLOCK, b);
  save_value(&bv);
  for (auto& a : async_words)
    if (bits & a.bit) init_word(append_value(b), intern_word(a.word));
  *port_field(port, PF_ASYNC_MODES) = bv;
}

void set_ip_tuple(Cell* out, uint32_t address_be) {
  set_cell(out, T_TUPLE);
  // The four bytes are copied as they are, so an address in network order reads as its dotted
  // parts.
  memcpy(tuple_bytes(out), &address_be, 4);
  set_tuple_len(out, 4);
}

bool ip_of_value(const Cell* v, uint32_t* address_be) {
  if (v->type == T_TUPLE) {
    uint8_t b[4] = {0, 0, 0, 0};
    int n = tuple_len(v);
    // A tuple gives at most its first four bytes, with missing ones zero: 10.1 gives 10.1.0.0.
    memcpy(b, tuple_bytes(v), (size_t)(n < 4 ? n : 4));
    memcpy(address_be, b, 4);
    return true;
  }
  if (!is_any_string(v->type)) return false;
  const uint8_t* p = VAL_BIN(v);
  uint32_t n = count_remaining_units(v);
  if (n == 0) return false;
  // A string with anything but digits and dots, a host name for example, answers false.
  for (uint32_t i = 0; i < n; i++)
    if (!(p[i] == '.' || (p[i] >= '0' && p[i] <= '9'))) return false;
  Cell t;
  if (!scan_text_value(v, &t) || t.type != T_TUPLE || tuple_len(&t) != 4) raise_error_arg(ERR_INVALID_SPEC, v);
  return ip_of_value(&t, address_be);
}

// ---- the subsystem ---------------------------------------------------------------

namespace {

void stop_network() {
  // Clearing the flag lets the next open run start_network again in full.
  if (!network_started) return;
  stop_dns();
  network_started = false;
}

// net ports have no pick handler; reading a udp datagram goes through copy.
const SchemeOps net_scheme_ops = {
    .init = net_on_init,
    .open = net_on_open,
    .read = net_on_read,
    .write = net_on_write,
    .close = net_on_close,
    .query = net_on_query,
    .awake = port_answer_none,
    .copy = net_on_copy,
    .insert = net_on_insert,
    .get_modes = net_on_get_modes,
    .set_modes = net_on_set_modes,
    .wait_hook = net_wait_check,
};
// A listener has no read, write, copy or insert; it answers through open, pick and its wait hook.
const SchemeOps listen_scheme_ops = {
    .init = listen_on_init,
    .open = listen_on_open,
    .close = listen_on_close,
    .query = listen_on_query,
    .awake = port_answer_none,
    .pick = listen_on_pick,
    .get_modes = listen_on_get_modes,
    .set_modes = listen_on_set_modes,
    .wait_hook = listen_wait_check,
};
// The empty entry ends the table.
const SchemeEntry net_schemes[] = {
    {"tcp", &net_scheme_ops},
    {"udp", &net_scheme_ops},
    // icmp has a row but no socket kind: opening one is refused.
    {"icmp", &net_scheme_ops},
    {"listen", &listen_scheme_ops},
    {"dns", &dns_scheme_ops},
    {},
};

// True when an interface other than loopback has an IPv4 address (and
// when the list cannot be read: then nothing says otherwise).
Cell* N_connectedq(Cell*, Pos*) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return TRUE_CELL;
  bool other = false;
  for (ifaddrs* i = list; i; i = i->ifa_next)
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && !(i->ifa_flags & IFF_LOOPBACK)) other = true;
  freeifaddrs(list);
  return result_logic(other);
}

// The empty entry ends the list.
const SubsystemNative net_natives[] = {
    {"connected?", "Returns TRUE if connected to the Internet.", "", N_connectedq},
    {},
};

}  // namespace

// The network subsystem's schemes and natives, with stop_network as its shutdown step.
const Subsystem net_subsystem = {
    .name = "network",
    .shutdown = stop_network,
    .schemes = net_schemes,
    .natives = net_natives,
};

