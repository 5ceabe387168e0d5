// The network subsystem: the tcp, udp, icmp, listen and dns schemes, the
// socket layer under them, DNS lookups through c-ares, socket modes and the
// interface list.
//
// Every socket is non-blocking and lives in the socket table of the one OS
// wait (platform/oswait.h); whenever an operation would block, the thread
// waits there for the socket's event, with the port's timeout, so escape
// can still halt.  c-ares keeps its own sockets in the same poll set.  The
// rest of the interpreter reaches this layer only through its subsystem
// record (the scheme rows, stopping DNS at exit, and the connected?
// native).
#pragma once
#include <cstdint>
#include <string>

#include "boot_consts.h"
#include "kernel/core.h"
#include "ports/port.h"

// Port fields of the net schemes (after the ones ports/port.h names).
enum NetPortField {
  PF_LOCAL_IP = STDF_PORT_LOCAL_IP, PF_ASYNC_MODES = STDF_PORT_ASYNC_MODES, PF_REMOTE_IP = STDF_PORT_REMOTE_IP,
  PF_LOCAL_PORT = STDF_PORT_LOCAL_PORT, PF_REMOTE_PORT = STDF_PORT_REMOTE_PORT, PF_BACKLOG = STDF_PORT_BACKLOG
};

// The network subsystem: the tcp, udp, icmp, listen and dns schemes.  The
// protocols component (src/boot/comp-protocols/: the Internet protocol
// handlers written in the language) runs over them.
struct Subsystem;
extern const Subsystem net_subsystem;

// ---- DNS (dns.cpp) ------------------------------------------------------------
// Forward lookup, waiting: the IPv4 address in network byte order, or false;
// socket-open (506) when no descriptor is left to ask with.
bool dns_lookup_address(const std::string& name, uint32_t* address);
struct SchemeOps;
extern const SchemeOps dns_scheme_ops;
struct WaitNode;
PortWaitAnswer dns_wait_check(WaitNode* node, const Cell* port);
void stop_dns();

// ---- shared helpers (net.cpp) ---------------------------------------------------
// Stores the async-modes field as a block of the words for the set bits
// (read 1, write 2, accept 4, connect 8, ignore 16), none when there are none.
void set_async_modes(const Cell* port, uint32_t bits);
// What an insert action's frame would put into an empty string: the new
// string, at its head, in *out, which is saved, so it must be a cell of the
// caller's that lives until the caller's save mark is released.
void form_insert_text(const Cell* frame, Cell* out);
void set_ip_tuple(Cell* out, uint32_t address_be);
// A tuple, or a string of digits and dots scanned as one: its first four
// bytes; raises 505 invalid-spec on bad text.  False for other values.
bool ip_of_value(const Cell* v, uint32_t* address_be);

// ---- FastCGI (fastcgi.cpp) ----------------------------------------------------------
// The fastcgi component: the fastcgi and fastcgi-listen schemes; its init
// enters responder mode when standard input is a listening socket.
extern const Subsystem fastcgi_subsystem;
