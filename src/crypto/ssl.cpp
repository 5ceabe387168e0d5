// The ssl and tls schemes: a client connection over a tcp sub-port that
// starts as plain TCP and turns into TLS when its `secure` mode is set.
//
// OpenSSL reads and writes the network through a BIO of our own that runs
// the sub-port's read-io and write-io, so waiting, time-outs and escape stay
// the tcp port's.  Those actions can raise (errors, halts), and a C++
// exception must never unwind through OpenSSL's frames: the BIO catches
// everything, parks it in the connection record, answers failure, and the
// parked error is raised once the OpenSSL call has returned.
//
// Security: the context is made at the first secure connection (nothing at
// start-up); it verifies the server's certificate against the system CA
// store (SSL_CERT_FILE and SSL_CERT_DIR point elsewhere), checks the host
// name or address, and sends SNI.  The mode `verify` set to false turns the
// checks off for one port, explicitly.  TLS 1.2 is the least version, and
// anonymous and null suites are never offered whatever cipher list a
// script sets.
#include "crypto/crypto.h"
#include "crypto/openssl_lib.h"

#include <arpa/inet.h>

#include <chrono>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <deque>

#include "boot_images.h"
#include "comp_ssl.h"
#include "kernel/core.h"
#include "ports/port.h"
#include "ports/subsystem.h"

namespace {

const char* const DEFAULT_CIPHERS = "ALL:!ADH:RC4+RSA:+SSLv2:@STRENGTH";
// Always appended: no suite without authentication or encryption.
const char* const CIPHER_FLOOR = ":!aNULL:!eNULL";

enum SslFlag : uint32_t { SF_SECURE = 0x1, SF_ANON_DH = 0x8, SF_NO_VERIFY = 0x100 };
// The port-state misc block: connection slot (-1 none), cipher list,
// flags, method word.
enum { SM_SLOT, SM_CIPHERS, SM_FLAGS, SM_METHOD, SM_COUNT };

// One live connection; its index is also the BIO's descriptor.
struct SslConnection {
  SSL* ssl = nullptr;
  bool used = false;
  std::exception_ptr failure;   // a halt or quit met inside the BIO
  bool error_parked = false;    // an interpreter error met inside the BIO
  int64_t deadline_ms = 0;      // while a handshake runs: when it must be done
  int last_read = 1;            // the sub-port's last read-io count (0 closed, -1 failed)
};

// The count a no-wait read-io answers when nothing is there yet.
constexpr int NOTHING_YET = -4;

int64_t monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// A deque: records stay put while the BIO runs code that may open another.
std::deque<SslConnection> connections;
RootSlot bio_ports_slot{"block: each connection's sub-port"};
RootSlot parked_error_slot{"the error raised inside the BIO"};
RootSlot* const ssl_roots[] = {&bio_ports_slot, &parked_error_slot, nullptr};
Cell* bio_port_slots() { return root_cell(bio_ports_slot); }   // block: entry i is the sub-port of connection i
Cell* parked_error() { return root_cell(parked_error_slot); }  // the error an interpreter action raised in the BIO
SSL_CTX* shared_context = nullptr;
BIO_METHOD* port_bio_method = nullptr;

// ---- the misc record -----------------------------------------------------------------

SerH misc_block(const Cell* port) {
  Cell* m = port_state_field(port, PS_MISC);
  if (m->type != T_BLOCK || SER_TAIL(VAL_SERIES(m)) < SM_COUNT) raise_error_arg(ERR_INVALID_SPEC, port);
  return VAL_SERIES(m);
}
int32_t misc_int(const Cell* port, int i) {
  Cell* c = BLK_AT(misc_block(port), (uint32_t)i);
  if (c->type != T_INTEGER) raise_error_arg(ERR_INVALID_SPEC, port);
  return VAL_INT(c);
}
void set_misc_int(const Cell* port, int i, int32_t v) { set_integer(BLK_AT(misc_block(port), (uint32_t)i), v); }
uint32_t ssl_flags(const Cell* port) { return (uint32_t)misc_int(port, SM_FLAGS); }
void set_ssl_flags(const Cell* port, uint32_t f) { set_misc_int(port, SM_FLAGS, (int32_t)f); }

// The live connection of a port, or null.
SslConnection* connection_of(const Cell* port) {
  int32_t slot = misc_int(port, SM_SLOT);
  if (slot < 0 || (size_t)slot >= connections.size() || !connections[(size_t)slot].used) return nullptr;
  return &connections[(size_t)slot];
}

Cell sub_port_of(const Cell* port) {
  Cell* s = port_field(port, PF_SUB_PORT);
  if (s->type != T_PORT) raise_error_arg(ERR_INVALID_SPEC, port);
  return *s;
}

// ---- errors --------------------------------------------------------------------------

// The oldest queued library error as ssl-error, with the certificate check's
// reason when that was what failed; timeout when nothing was queued.
[[noreturn]] void raise_ssl_error(SSL* ssl, unsigned long e) {
  if (!e) {
    ossl().ERR_clear_error();
    raise_error(ERR_TIMEOUT);
  }
  const char* reason = ossl().ERR_reason_error_string(e);
  char code[64];
  snprintf(code, sizeof code, "error %lX", e);
  std::string msg = reason ? reason : code;
  if (ssl) {
    long v = ossl_ssl().SSL_get_verify_result(ssl);
    if (v != X509_V_OK) msg += std::string(" (") + ossl().X509_verify_cert_error_string(v) + ")";
  }
  ossl().ERR_clear_error();
  Cell arg;
  set_series(&arg, T_STRING, make_string(msg.data(), (uint32_t)msg.size()));
  raise_error_arg(ERR_SSL_ERROR, &arg);
}

[[noreturn]] void raise_ssl_error(SSL* ssl) { raise_ssl_error(ssl, ossl().ERR_get_error()); }

// A read that failed: a peer that closed the connection without its
// close_notify alert cut the stream short, which is said as such (the
// data may be truncated); anything else is the library's error.
[[noreturn]] void raise_read_failure(SSL* ssl, int e) {
  unsigned long err = ossl().ERR_get_error();
  if ((e == SSL_ERROR_SYSCALL && err == 0) || ERR_GET_REASON(err) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
    ossl().ERR_clear_error();
    Cell arg;
    set_series(&arg, T_STRING, make_string_c("connection cut before the end of the TLS stream (no close_notify)"));
    raise_error_arg(ERR_SSL_ERROR, &arg);
  }
  raise_ssl_error(ssl, err);
}

// A handshake that failed: a peer that closed or reset the connection in
// the middle of it (a record cut short, say) is said as such, not as a
// time-out; anything else is the library's error.
[[noreturn]] void raise_handshake_failure(SslConnection* c, int e) {
  unsigned long err = ossl().ERR_get_error();
  if ((e == SSL_ERROR_SYSCALL && err == 0) || ERR_GET_REASON(err) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
    if (c->last_read == 0 || c->last_read == -1) {
      ossl().ERR_clear_error();
      Cell arg;
      set_series(&arg, T_STRING,
                 make_string_c(c->last_read == 0 ? "connection closed during the TLS handshake"
                                                 : "connection reset during the TLS handshake"));
      raise_error_arg(ERR_SSL_ERROR, &arg);
    }
  }
  raise_ssl_error(c->ssl, err);
}

// The sub-port's time-out for one read or write of a handshake: what is
// left of the handshake's own, so a peer that keeps sending a byte now and
// then cannot hold it open.  Put back when it goes.
struct HandshakeTimeout {
  Cell* field = nullptr;
  Cell saved;
  HandshakeTimeout(const SslConnection* c, const Cell* sub) {
    if (c->deadline_ms == 0) return;
    int64_t left = c->deadline_ms - monotonic_ms();
    if (left <= 0) raise_error(ERR_TIMEOUT);
    field = port_field(sub, PF_TIMEOUT);
    saved = *field;
    set_integer(field, (int32_t)((left + 999) / 1000));
  }
  ~HandshakeTimeout() {
    if (field) *field = saved;
  }
};

// Raises what the BIO parked during the last library call.
void raise_parked(SslConnection* c) {
  if (c->failure) {
    std::exception_ptr f = c->failure;
    c->failure = nullptr;
    c->error_parked = false;
    ossl().ERR_clear_error();
    std::rethrow_exception(f);
  }
  if (c->error_parked) {
    c->error_parked = false;
    ossl().ERR_clear_error();
    Cell err = *parked_error();
    set_none(parked_error());
    throw_to_catch(&err);
  }
}

// ---- the "port" BIO ------------------------------------------------------------------

int slot_of(BIO* b) { return (int)(intptr_t)ossl().BIO_get_data(b); }

// Runs read-io or write-io of the slot's sub-port on a binary; answers the
// count, or -1 with the failure parked (would-block asks for a retry).
int run_sub_action(BIO* b, int action, Cell* bin, int len) {
  int slot = slot_of(b);
  if (slot < 0 || (size_t)slot >= connections.size()) return -1;
  SslConnection* c = &connections[(size_t)slot];
  ossl().BIO_clear_flags(b, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
  try {
    SaveMark keep;
    save_value(bin);
    Cell sub = *BLK_AT(VAL_SERIES(bio_port_slots()), (uint32_t)slot);
    save_value(&sub);
    HandshakeTimeout limit(c, &sub);
    set_port_state_int(&sub, PS_NUM, len);
    Cell* r = call_port_action(&sub, action, bin, nullptr, nullptr);
    int n = r->type == T_INTEGER ? VAL_INT(r) : -1;
    if (action == A_READ) c->last_read = n;
    // A no-wait read that finds nothing asks for a retry: it is no end.
    if (action == A_READ && n == NOTHING_YET) {
      ossl().BIO_set_flags(b, BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
      return -1;
    }
    return n;
  } catch (RaiseSignal&) {
    if (THROWN_CELL->type == T_ERROR && VAL_ERR_CODE(THROWN_CELL) == ERR_WOULD_BLOCK) {
      if (action == A_READ)
        ossl().BIO_set_flags(b, BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
      else
        ossl().BIO_set_flags(b, BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY);
      return -1;
    }
    *parked_error() = *THROWN_CELL;
    c->error_parked = true;
  } catch (...) {
    c->failure = std::current_exception();
  }
  return -1;
}

int bio_read(BIO* b, char* out, int len) {
  if (!out || len <= 0) return 0;
  Cell bin;
  try {
    set_series(&bin, T_BINARY, make_string(nullptr, (uint32_t)len + 2));
  } catch (...) {
    return -1;
  }
  int n = run_sub_action(b, A_READ, &bin, len);
  if (n > 0) {
    if (n > len) n = len;
    memcpy(out, STR_HEAD(VAL_SERIES(&bin)), (size_t)n);
  }
  return n;
}

int bio_write(BIO* b, const char* in, int len) {
  if (len <= 0) return 0;
  Cell bin;
  try {
    set_series(&bin, T_BINARY, make_string(in, (uint32_t)len));
  } catch (...) {
    return -1;
  }
  return run_sub_action(b, A_WRITE, &bin, len);
}

int bio_puts(BIO* b, const char* text) { return bio_write(b, text, (int)strlen(text)); }

long bio_ctrl(BIO* b, int cmd, long num, void*) {
  switch (cmd) {
    case BIO_CTRL_GET_CLOSE: return ossl().BIO_get_shutdown(b);
    case BIO_CTRL_SET_CLOSE: ossl().BIO_set_shutdown(b, (int)num); return 1;
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP: return 1;
    default: return 0;
  }
}

int bio_create(BIO* b) {
  ossl().BIO_set_data(b, (void*)(intptr_t)-1);
  ossl().BIO_set_init(b, 1);
  return 1;
}
int bio_destroy(BIO* b) { return b ? 1 : 0; }

// ---- the shared context ------------------------------------------------------------------

SSL_CTX* get_ssl_context(const Cell* port) {
  Cell* method = BLK_AT(misc_block(port), SM_METHOD);
  if (!is_word_kind(method->type) || VAL_CANON(method) != canonical_word("ssl23")) raise_error(ERR_FEATURE_NA);
  if (shared_context) return shared_context;
  SSL_CTX* ctx = ossl_ssl().SSL_CTX_new(ossl_ssl().TLS_client_method());
  if (!ctx) raise_ssl_error(nullptr);
  // Every interoperability work-around, plus the safe defaults: no
  // compression, no renegotiation, nothing older than TLS 1.2.
  ossl_ssl().SSL_CTX_set_options(ctx, SSL_OP_ALL | SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
  ossl_ssl().SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
  ossl_ssl().SSL_CTX_ctrl(ctx, SSL_CTRL_MODE, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER, nullptr);
  ossl_ssl().SSL_CTX_set_default_verify_paths(ctx);
  ossl_ssl().SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  port_bio_method = ossl().BIO_meth_new(0x514 | BIO_TYPE_SOURCE_SINK, "port");
  if (!port_bio_method) {
    ossl_ssl().SSL_CTX_free(ctx);
    raise_ssl_error(nullptr);
  }
  ossl().BIO_meth_set_write(port_bio_method, bio_write);
  ossl().BIO_meth_set_read(port_bio_method, bio_read);
  ossl().BIO_meth_set_puts(port_bio_method, bio_puts);
  ossl().BIO_meth_set_ctrl(port_bio_method, bio_ctrl);
  ossl().BIO_meth_set_create(port_bio_method, bio_create);
  ossl().BIO_meth_set_destroy(port_bio_method, bio_destroy);
  shared_context = ctx;
  return ctx;
}

std::string cipher_list(const Cell* port) {
  Cell* c = BLK_AT(misc_block(port), SM_CIPHERS);
  std::string list = is_any_string(c->type) && SER_WIDTH(VAL_SERIES(c)) == 1
                         ? std::string((const char*)VAL_BIN(c), count_remaining_units(c))
                         : DEFAULT_CIPHERS;
  return list + CIPHER_FLOOR;
}

void apply_ciphers(const Cell* port, SSL* ssl) {
  std::string list = cipher_list(port);
  if (!ossl_ssl().SSL_set_cipher_list(ssl, list.c_str())) {
    Cell* c = BLK_AT(misc_block(port), SM_CIPHERS);
    ossl().ERR_clear_error();
    raise_error_arg(ERR_INVALID_ARG, c);
  }
}

// The host to check the certificate against (and to name in SNI).
std::string host_text(const Cell* port) {
  Cell* h = port_field(port, PF_HOST);
  if (h->type == T_TUPLE) {
    SerH s = mold_to_string(h, 0);
    return std::string((const char*)STR_HEAD(s), SER_TAIL(s));
  }
  if (is_any_string(h->type) && SER_WIDTH(VAL_SERIES(h)) == 1)
    return std::string((const char*)VAL_BIN(h), count_remaining_units(h));
  return "";
}

// Runs the client handshake with the sub-port in blocking mode.
void ssl_connect(const Cell* port) {
  SSL_CTX* ctx = get_ssl_context(port);
  Cell sub = sub_port_of(port);
  save_value(&sub);
  // A slot: the first free one, else a new one.
  size_t slot = 0;
  while (slot < connections.size() && connections[slot].used) slot++;
  if (slot == connections.size()) {
    connections.emplace_back();
    *append_value(VAL_SERIES(bio_port_slots())) = sub;
  } else {
    *BLK_AT(VAL_SERIES(bio_port_slots()), (uint32_t)slot) = sub;
  }
  SslConnection* c = &connections[slot];
  SSL* ssl = ossl_ssl().SSL_new(ctx);
  BIO* bio = ssl ? ossl().BIO_new(port_bio_method) : nullptr;
  if (!bio) {
    ossl_ssl().SSL_free(ssl);
    set_none(BLK_AT(VAL_SERIES(bio_port_slots()), (uint32_t)slot));
    raise_ssl_error(nullptr);
  }
  ossl().BIO_set_data(bio, (void*)(intptr_t)slot);
  ossl_ssl().SSL_set_bio(ssl, bio, bio);
  c->ssl = ssl;
  c->used = true;
  c->failure = nullptr;
  c->error_parked = false;
  set_misc_int(port, SM_SLOT, (int32_t)slot);

  auto drop = [&]() {
    ossl_ssl().SSL_free(ssl);
    c->ssl = nullptr;
    c->used = false;
    set_none(BLK_AT(VAL_SERIES(bio_port_slots()), (uint32_t)slot));
    set_misc_int(port, SM_SLOT, -1);
  };
  try {
    apply_ciphers(port, ssl);
    std::string host = host_text(port);
    unsigned char addr[16];
    bool is_ip = inet_pton(AF_INET, host.c_str(), addr) == 1 || inet_pton(AF_INET6, host.c_str(), addr) == 1;
    if (ssl_flags(port) & SF_NO_VERIFY) {
      ossl_ssl().SSL_set_verify(ssl, SSL_VERIFY_NONE, nullptr);
    } else {
      X509_VERIFY_PARAM* vp = ossl_ssl().SSL_get0_param(ssl);
      if (host.empty() || (is_ip ? !ossl().X509_VERIFY_PARAM_set1_ip_asc(vp, host.c_str()) : !ossl_ssl().SSL_set1_host(ssl, host.c_str())))
        raise_ssl_error(ssl);
    }
    // SNI names hosts, never addresses.
    if (!host.empty() && !is_ip) ossl_ssl().SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, (void*)host.c_str());
    // The handshake waits as the tcp port does, whatever no-wait says.
    uint32_t sub_flags = port_flags(&sub);
    set_port_flags(&sub, sub_flags & ~PORT_NO_WAIT);
    // The whole handshake gets the port's time-out (else its sub-port's,
    // else 30 s).
    Cell* t = port_field(port, PF_TIMEOUT);
    if (t->type != T_INTEGER) t = port_field(&sub, PF_TIMEOUT);
    int64_t secs = t->type == T_INTEGER ? VAL_INT(t) : 30;
    c->deadline_ms = secs > 0 ? monotonic_ms() + secs * 1000 : 0;
    c->last_read = 1;
    int r = ossl_ssl().SSL_connect(ssl);
    c->deadline_ms = 0;
    set_port_flags(&sub, (port_flags(&sub) & ~PORT_NO_WAIT) | (sub_flags & PORT_NO_WAIT));
    raise_parked(c);
    if (r != 1) raise_handshake_failure(c, ossl_ssl().SSL_get_error(ssl, r));
  } catch (...) {
    drop();
    throw;
  }
  set_ssl_flags(port, ssl_flags(port) | SF_SECURE);
}

void ssl_disconnect(const Cell* port, bool shutdown) {
  SslConnection* c = connection_of(port);
  if (c) {
    if (shutdown) {
      Cell sub = sub_port_of(port);
      save_value(&sub);
      uint32_t sub_flags = port_flags(&sub);
      set_port_flags(&sub, sub_flags & ~PORT_NO_WAIT);
      // Sends our close notification; a second call waits for the peer's.
      for (int i = 0; i < 2 && ossl_ssl().SSL_shutdown(c->ssl) == 0; i++) {
      }
      set_port_flags(&sub, (port_flags(&sub) & ~PORT_NO_WAIT) | (sub_flags & PORT_NO_WAIT));
      ossl().ERR_clear_error();
      c->failure = nullptr;
      c->error_parked = false;
    }
    ossl_ssl().SSL_free(c->ssl);
    c->ssl = nullptr;
    c->used = false;
    int32_t slot = misc_int(port, SM_SLOT);
    set_none(BLK_AT(VAL_SERIES(bio_port_slots()), (uint32_t)slot));
  }
  set_misc_int(port, SM_SLOT, -1);
  set_ssl_flags(port, ssl_flags(port) & ~SF_SECURE);
}

// ---- actions ---------------------------------------------------------------------------

void ssl_init(const Cell* port, const Cell* spec, const char* method) {
  SerH misc = make_block(nullptr, SM_COUNT);
  Cell mv;
  set_series(&mv, T_BLOCK, misc);
  save_value(&mv);
  set_integer(append_value(misc), -1);
  set_series(append_value(misc), T_STRING, make_string_c(DEFAULT_CIPHERS));
  set_integer(append_value(misc), 0);
  init_word(append_value(misc), intern_word(method));
  *port_state_field(port, PS_MISC) = mv;
  if (spec->type != T_PORT) {
    Cell* sub = port_from_spec(spec, canonical_word("tcp"));
    if (sub->type != T_PORT) throw_to_catch(sub);
    Cell s = *sub;
    save_value(&s);
    *port_field(port, PF_SUB_PORT) = s;
    set_port_flags(&s, PORT_DIRECT | PORT_BINARY | PORT_READ | PORT_WRITE);
    *port_field(port, PF_HOST) = *port_field(&s, PF_HOST);
    *port_field(port, PF_PORT_ID) = *port_field(&s, PF_PORT_ID);
  } else {
    *port_field(port, PF_SUB_PORT) = *spec;
  }
  Cell* h = port_field(port, PF_HOST);
  if (h->type == T_NONE || (is_any_string(h->type) && count_remaining_units(h) == 0)) raise_error(ERR_FEATURE_NA);
}

void ssl_open(const Cell* port) {
  Cell sub = sub_port_of(port);
  save_value(&sub);
  uint32_t f = port_flags(&sub);
  set_port_flags(&sub, (f & ~PORT_NO_WAIT) | (port_flags(port) & PORT_NO_WAIT));
  if (!is_any_string(port_state_field(port, PS_WITH)->type))
    set_series(port_state_field(port, PS_WITH), T_STRING, make_string_c("\r\n"));
  call_port_action(&sub, A_OPEN, nullptr, nullptr, nullptr);
  if (ssl_flags(port) & SF_SECURE) {
    set_ssl_flags(port, ssl_flags(port) & ~SF_SECURE);
    ssl_connect(port);
  }
  set_port_flags(port, port_flags(port) | PORT_DIRECT);
}

[[noreturn]] void raise_would_block(const Cell* port) { raise_error_arg(ERR_WOULD_BLOCK, port); }

int32_t ssl_read(const Cell* port, Cell* frame) {
  SslConnection* c = connection_of(port);
  if (!c) {
    Cell sub = sub_port_of(port);
    save_value(&sub);
    set_port_state_int(&sub, PS_NUM, port_state_int(port, PS_NUM));
    Cell* r = call_port_action(&sub, A_READ, &frame[PSLOT_ARG], nullptr, nullptr);
    return r->type == T_INTEGER ? VAL_INT(r) : 0;
  }
  Cell buf = frame[PSLOT_ARG];
  save_value(&buf);
  check_handler_buffer(&buf);
  int32_t num = port_state_int(port, PS_NUM);
  if (num < 1) return 0;
  if (num > (1 << 20)) num = 1 << 20;
  SerH s = VAL_SERIES(&buf);
  c->last_read = 1;
  int r = ossl_ssl().SSL_read(c->ssl, reserve_at_tail(s, (uint32_t)num), num);
  raise_parked(c);
  if (r > 0) {
    advance_tail(s, (uint32_t)r);
    return r;
  }
  int e = ossl_ssl().SSL_get_error(c->ssl, r);
  if (e == SSL_ERROR_ZERO_RETURN) {
    ossl().ERR_clear_error();
    return 0;
  }
  if (e == SSL_ERROR_WANT_READ && c->last_read == NOTHING_YET) {
    ossl().ERR_clear_error();
    return NOTHING_YET;
  }
  if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) raise_would_block(port);
  raise_read_failure(c->ssl, e);
}

int32_t ssl_write(const Cell* port, Cell* frame) {
  SslConnection* c = connection_of(port);
  if (!c) {
    Cell sub = sub_port_of(port);
    save_value(&sub);
    set_port_state_int(&sub, PS_NUM, port_state_int(port, PS_NUM));
    Cell* r = call_port_action(&sub, A_WRITE, &frame[PSLOT_ARG], nullptr, nullptr);
    return r->type == T_INTEGER ? VAL_INT(r) : -1;
  }
  Cell data = frame[PSLOT_ARG];
  save_value(&data);
  check_handler_buffer(&data);
  int64_t n = port_state_int(port, PS_NUM);
  int64_t have = count_remaining_units(&data);
  if (n > have) n = have;
  if (n <= 0) return 0;
  // The bytes may move while the BIO runs interpreter code: write from a copy.
  std::string bytes((const char*)VAL_BIN(&data), (size_t)n);
  int64_t done = 0;
  while (done < n) {
    int r = ossl_ssl().SSL_write(c->ssl, bytes.data() + done, (int)(n - done));
    raise_parked(c);
    if (r > 0) {
      done += r;
      continue;
    }
    int e = ossl_ssl().SSL_get_error(c->ssl, r);
    if ((e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) && done == 0) raise_would_block(port);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) break;
    raise_ssl_error(c->ssl);
  }
  return (int32_t)done;
}

// Hands the modes this layer does not know on to the port beneath it.
void pass_modes_to_sub(const Cell* port, Cell* pairs_cell, int action) {
  Cell sub = sub_port_of(port);
  save_value(&sub);
  Cell f[PSLOT_COUNT];
  f[PSLOT_PORT] = sub;
  f[PSLOT_ARG] = *pairs_cell;
  set_unset(&f[PSLOT_ARG2]);
  set_unset(&f[PSLOT_ARG3]);
  scheme_call(f, action);
}

// Answers a mode of the pairs block; the rest go to the sub-port.
void ssl_get_modes(const Cell* port, Cell* pairs_cell) {
  SerH pairs = VAL_SERIES(pairs_cell);
  bool left = false;
  for (uint32_t i = 0; i + 1 < SER_TAIL(pairs); i += 2) {
    Cell* w = BLK_AT(pairs, i);
    Cell* v = BLK_AT(pairs, i + 1);
    if (v->type != T_UNSET) continue;
    Sym s = VAL_CANON(w);
    if (s == canonical_word("secure")) {
      set_logic(v, (ssl_flags(port) & SF_SECURE) != 0);
    } else if (s == canonical_word("anon-dh")) {
      set_logic(v, (ssl_flags(port) & SF_ANON_DH) != 0);
    } else if (s == canonical_word("verify")) {
      set_logic(v, !(ssl_flags(port) & SF_NO_VERIFY));
    } else if (s == canonical_word("ciphers")) {
      SslConnection* c = connection_of(port);
      if (c) {
        std::string list;
        for (int k = 0;; k++) {
          const char* name = ossl_ssl().SSL_get_cipher_list(c->ssl, k);
          if (!name) break;
          if (k) list += ":";
          list += name;
        }
        set_series(v, T_STRING, make_string(list.data(), (uint32_t)list.size()));
      } else {
        Cell* cl = BLK_AT(misc_block(port), SM_CIPHERS);
        set_series(v, T_STRING, copy_series(VAL_SERIES(cl)));
      }
    } else {
      left = true;
    }
  }
  if (left) pass_modes_to_sub(port, pairs_cell, A_GET_MODES);
}

void ssl_set_modes(const Cell* port, Cell* pairs_cell) {
  SerH pairs = VAL_SERIES(pairs_cell);
  bool left = false;
  bool open = (port_flags(port) & PORT_OPEN) != 0;
  for (uint32_t i = 0; i + 1 < SER_TAIL(pairs); i += 2) {
    Cell* w = BLK_AT(pairs, i);
    if (w->type != T_SET_WORD) continue;
    Cell v = *BLK_AT(pairs, i + 1);
    Sym s = VAL_CANON(w);
    if (s == canonical_word("secure")) {
      if (v.type != T_LOGIC) raise_error_arg(ERR_INVALID_ARG, &v);
      bool secure = (ssl_flags(port) & SF_SECURE) != 0;
      if (VAL_LOGIC(&v)) {
        if (open && !secure)
          ssl_connect(port);
        else
          set_ssl_flags(port, ssl_flags(port) | SF_SECURE);
      } else if (open && secure) {
        ssl_disconnect(port, true);
      } else {
        set_ssl_flags(port, ssl_flags(port) & ~SF_SECURE);
      }
    } else if (s == canonical_word("ciphers")) {
      if (!is_any_string(v.type) || SER_WIDTH(VAL_SERIES(&v)) != 1) raise_error_arg(ERR_INVALID_ARG, &v);
      set_series(BLK_AT(misc_block(port), SM_CIPHERS), T_STRING,
                 make_string(VAL_BIN(&v), count_remaining_units(&v)));
      if (SslConnection* c = connection_of(port)) apply_ciphers(port, c->ssl);
    } else if (s == canonical_word("anon-dh")) {
      // A client takes no part in choosing DH parameters, and anonymous
      // suites are never offered: the flag is only recorded.
      if (v.type != T_LOGIC) raise_error_arg(ERR_INVALID_ARG, &v);
      uint32_t f = ssl_flags(port);
      set_ssl_flags(port, VAL_LOGIC(&v) ? f | SF_ANON_DH : f & ~SF_ANON_DH);
    } else if (s == canonical_word("verify")) {
      // Takes effect at the next handshake.
      if (v.type != T_LOGIC) raise_error_arg(ERR_INVALID_ARG, &v);
      uint32_t f = ssl_flags(port);
      set_ssl_flags(port, VAL_LOGIC(&v) ? f & ~SF_NO_VERIFY : f | SF_NO_VERIFY);
    } else {
      left = true;
      continue;
    }
    set_unset(w);
  }
  if (left) pass_modes_to_sub(port, pairs_cell, A_SET_MODES);
}

// The two schemes differ only in the protocol their init asks for.
template <const char* method>
Cell* ssl_on_init(Cell* frame, Cell& port) {
  ssl_init(&port, &frame[PSLOT_ARG], method);
  *RESULT_CELL = port;
  return RESULT_CELL;
}
constexpr char SSL23[] = "ssl23";
constexpr char TLS1[] = "tls1";

Cell* ssl_on_open(Cell*, Cell& port) {
  ssl_open(&port);
  return UNSET_CELL;
}

Cell* ssl_on_read(Cell* frame, Cell& port) {
  return result_int(ssl_read(&port, frame));
}

Cell* ssl_on_write(Cell* frame, Cell& port) {
  return result_int(ssl_write(&port, frame));
}

Cell* ssl_on_close(Cell*, Cell& port) {
  if (connection_of(&port)) ssl_disconnect(&port, false);
  Cell sub = sub_port_of(&port);
  save_value(&sub);
  call_port_action(&sub, A_CLOSE, nullptr, nullptr, nullptr);
  return UNSET_CELL;
}

Cell* ssl_on_query(Cell*, Cell& port) {
  if (ssl_flags(&port) & SF_SECURE) return TRUE_CELL;
  Cell sub = sub_port_of(&port);
  save_value(&sub);
  return call_port_action(&sub, A_QUERY, nullptr, nullptr, nullptr);
}

Cell* ssl_on_get_sub_port(Cell*, Cell& port) {
  *RESULT_CELL = sub_port_of(&port);
  return RESULT_CELL;
}

Cell* ssl_on_get_modes(Cell* frame, Cell& port) {
  ssl_get_modes(&port, &frame[PSLOT_ARG]);
  return UNSET_CELL;
}

Cell* ssl_on_set_modes(Cell* frame, Cell& port) {
  ssl_set_modes(&port, &frame[PSLOT_ARG]);
  return UNSET_CELL;
}

// Ready at once when the library holds decoded bytes not yet read;
// otherwise the tcp sub-port's socket decides.
PortWaitAnswer ssl_wait_check(WaitNode*, const Cell* port) {
  Cell* m = port_state_field(port, PS_MISC);
  if (m->type == T_BLOCK && SER_TAIL(VAL_SERIES(m)) >= SM_COUNT) {
    SslConnection* c = connection_of(port);
    if (c && ossl_ssl().SSL_pending(c->ssl) > 0) return PORT_WAIT_READY;
  }
  return PORT_WAIT_SUB_PORT;
}

}  // namespace

// ---- the subsystem -------------------------------------------------------------------

bool ssl_component_init() {
  set_series(bio_port_slots(), T_BLOCK, make_block(nullptr, 4));
  set_none(parked_error());
  return true;
}

namespace {

constexpr SchemeOps ssl_scheme_ops = {
    .init = ssl_on_init<SSL23>,
    .open = ssl_on_open,
    .read = ssl_on_read,
    .write = ssl_on_write,
    .close = ssl_on_close,
    .query = ssl_on_query,
    .awake = port_answer_none,
    .get_modes = ssl_on_get_modes,
    .set_modes = ssl_on_set_modes,
    .get_sub_port = ssl_on_get_sub_port,
    .wait_hook = ssl_wait_check,
};
constexpr SchemeOps with_init(SchemeOps ops, PortOp init) {
  ops.init = init;
  return ops;
}
constexpr SchemeOps tls_scheme_ops = with_init(ssl_scheme_ops, ssl_on_init<TLS1>);

const SchemeEntry ssl_schemes[] = {
    {"ssl", &ssl_scheme_ops},
    {"tls", &tls_scheme_ops},
    {},
};

}  // namespace

const Subsystem ssl_subsystem = {
    .name = "ssl",
    .schemes = ssl_schemes,
    .roots = ssl_roots,
    .component = &comp_ssl_component,
};
