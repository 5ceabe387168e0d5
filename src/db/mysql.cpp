// The mysql scheme: our own client of the MySQL wire protocol, over tcp
// ports, following the database port model of db.h.
//
// The database port holds no connection: `port-id` is the server's port
// number (saved in locals/sub-port while closed).  Each statement port has
// a tcp connection and server session of its own, kept in the statement's
// locals/sub-port; that tcp port's locals object holds `data`, a binary
// with the MysqlSession record below, and `columns`, the column
// definition packets of the current result.  Everything the collector must
// see lives in those values; the C++ side copies bytes out before anything
// that may collect.
//
// Servers that speak the 4.1 protocol get its handshake and log in with
// mysql_native_password (switching to the pre-4.1 scramble when the server
// asks for it); older servers get the pre-4.1 handshake and scramble.
// Values are put into SQL text as literals escaped by the server's rules
// (backslash escapes unless the server runs with NO_BACKSLASH_ESCAPES,
// binaries as hex literals), and only for "?" where the server reads a
// placeholder; a template that cannot be read for certain is refused.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boot_consts.h"
#include "boot_images.h"
#include "comp_mysql.h"
#include "db/db.h"
#include "kernel/crypto_lib.h"
#include "kernel/core.h"
#include "ports/subsystem.h"

namespace {

const char M[] = "MySQL";

// Capability bits of the handshake.
enum : uint32_t {
  CL_LONG_PASSWORD = 1, CL_FOUND_ROWS = 2, CL_LONG_FLAG = 4, CL_CONNECT_WITH_DB = 8,
  CL_PROTOCOL_41 = 0x200, CL_TRANSACTIONS = 0x2000, CL_SECURE_CONNECTION = 0x8000,
  CL_PLUGIN_AUTH = 0x80000
};
const uint16_t STATUS_NO_BACKSLASH_ESCAPES = 0x200;
// The largest logical packet taken: what the client announces in its
// handshake (both forms; the pre-4.1 one has three bytes for it), so a
// server is held to the size it was told.
const uint32_t PACKET_LIMIT = 0xFFFFFF;
// The most columns a result may have: servers stop at 4096.
const uint64_t COLUMN_LIMIT = 65535;

// The session record, as the bytes of the tcp port's locals/data.
struct MysqlSession {
  uint8_t protocol;
  uint8_t seed[8];
  uint8_t seq;          // sequence number of the last packet read or sent
  uint8_t end_of_rows;  // 1: the current result is exhausted or there is none
  uint8_t v41;          // the session speaks the 4.1 protocol
  uint8_t no_backslash; // the server takes backslashes in literals as plain
};
static_assert(sizeof(MysqlSession) <= 20, "the session fits its 20-byte binary");

RootSlot conn_locals_slot{"object: MySQL connection locals"};
RootSlot* const mysql_roots[] = {&db_locals_slot, &conn_locals_slot, nullptr};
Cell* conn_locals_prototype() { return root_cell(conn_locals_slot); }

// False from a command going out until its result header has come whole,
// and within a packet: an error there (no memory, an escape, a timeout)
// leaves the conversation where no later command can pick it up, so the
// connection is closed (guard_exchange).  Errors the server sends and
// results cut short here end at a packet boundary and keep it.
bool in_sync = true;

Cell* conn_field(const Cell* conn, const char* name) {
  Cell* l = port_field(conn, PF_LOCALS);
  if (l->type != T_OBJECT) db_raise(M, "Connection lost");
  Cell* v = context_field(VAL_CTX(l), name);
  if (!v) db_raise(M, "Connection lost");
  return v;
}

MysqlSession get_session(const Cell* conn) {
  MysqlSession s{};
  Cell* d = conn_field(conn, "data");
  if (d->type == T_BINARY && VAL_TAIL(d) >= sizeof s) memcpy(&s, STR_HEAD(VAL_SERIES(d)), sizeof s);
  return s;
}

void put_session(const Cell* conn, const MysqlSession& s) {
  Cell* d = conn_field(conn, "data");
  if (d->type == T_BINARY && VAL_TAIL(d) >= sizeof s) memcpy(STR_HEAD(VAL_SERIES(d)), &s, sizeof s);
}

// ---- packets -------------------------------------------------------------------------

// Exactly n bytes from the connection.  A server that hangs up (or a
// connection killed) ends the read with an error instead of a wait.
std::string read_exact(const Cell* conn, size_t n) {
  std::string out;
  SaveMark keep;
  Cell buf;
  set_series(&buf, T_BINARY, make_string(nullptr, 4096));
  save_value(&buf);
  while (out.size() < n) {
    set_series_tail(VAL_SERIES(&buf), 0);
    size_t want = n - out.size();
    set_port_state_int(conn, PS_NUM, (int32_t)(want > 65536 ? 65536 : want));
    Cell* r = call_port_action(conn, A_READ, &buf, nullptr, nullptr);
    int32_t got = r->type == T_INTEGER ? VAL_INT(r) : 0;
    if (got <= 0) db_raise(M, "Connection lost");
    out.append((const char*)STR_HEAD(VAL_SERIES(&buf)), SER_TAIL(VAL_SERIES(&buf)));
  }
  return out;
}

void write_bytes(const Cell* conn, const std::string& bytes) {
  SaveMark keep;
  Cell buf;
  set_series(&buf, T_BINARY, make_string(bytes.data(), (uint32_t)bytes.size()));
  save_value(&buf);
  set_port_state_int(conn, PS_NUM, (int32_t)bytes.size());
  Cell* r = call_port_action(conn, A_WRITE, &buf, nullptr, nullptr);
  if (r->type == T_INTEGER && (VAL_INT(r) < 0 || (size_t)VAL_INT(r) < bytes.size())) db_raise(M, "Connection lost");
}

// One logical packet (pieces of 0xFFFFFF bytes joined), with no look at
// its content; the sequence becomes the one it carried.
std::string read_raw_packet(const Cell* conn) {
  std::string body;
  bool was = in_sync;
  in_sync = false;
  for (;;) {
    std::string h = read_exact(conn, 4);
    uint32_t len = (uint8_t)h[0] | (uint32_t)(uint8_t)h[1] << 8 | (uint32_t)(uint8_t)h[2] << 16;
    MysqlSession s = get_session(conn);
    s.seq = (uint8_t)h[3];
    put_session(conn, s);
    if (len == 0 && body.empty()) db_raise(M, "Packet length error");
    if (body.size() + len > PACKET_LIMIT) db_raise(M, "Packet too large");
    body += read_exact(conn, len);
    if (len < 0xFFFFFF) {
      in_sync = was;
      return body;
    }
  }
}

std::string error_text(const std::string& body, bool v41) {
  size_t at = 3;
  if (v41 && body.size() > 3 && body[3] == '#') at = 9;
  return at < body.size() ? body.substr(at) : std::string("Unknown error");
}

[[noreturn]] void raise_error_packet(const Cell* conn, const std::string& body) {
  MysqlSession s = get_session(conn);
  s.end_of_rows = 1;
  put_session(conn, s);
  in_sync = true;
  db_raise(M, error_text(body, s.v41));
}

bool is_end_marker(const std::string& body) { return !body.empty() && (uint8_t)body[0] == 0xFE && body.size() < 9; }

// A packet, raising for an error packet; false for the end marker.
bool read_packet(const Cell* conn, std::string* body) {
  *body = read_raw_packet(conn);
  if ((uint8_t)(*body)[0] == 0xFF) raise_error_packet(conn, *body);
  return !is_end_marker(*body);
}

void write_packet(const Cell* conn, const std::string& body) {
  MysqlSession s = get_session(conn);
  size_t at = 0;
  do {
    size_t n = body.size() - at < 0xFFFFFF ? body.size() - at : 0xFFFFFF;
    s.seq++;
    std::string p;
    p += (char)(n & 0xFF);
    p += (char)((n >> 8) & 0xFF);
    p += (char)((n >> 16) & 0xFF);
    p += (char)s.seq;
    p.append(body, at, n);
    write_bytes(conn, p);
    at += n;
    if (n < 0xFFFFFF) break;
    if (at == body.size()) {   // a body of whole pieces ends with an empty one
      s.seq++;
      write_bytes(conn, std::string("\0\0\0", 3) + (char)s.seq);
      break;
    }
  } while (true);
  put_session(conn, s);
}

// Length-coded numbers: false for the NULL marker (251).
bool read_length(const std::string& b, size_t* at, uint64_t* n) {
  if (*at >= b.size()) db_raise(M, "Bad response");
  uint8_t c = (uint8_t)b[(*at)++];
  size_t bytes = 0;
  if (c < 251) {
    *n = c;
    return true;
  }
  if (c == 251) return false;
  bytes = c == 252 ? 2 : c == 253 ? 3 : 8;
  if (*at + bytes > b.size()) db_raise(M, "Bad response");
  *n = 0;
  for (size_t i = 0; i < bytes; i++) *n |= (uint64_t)(uint8_t)b[*at + i] << (8 * i);
  *at += bytes;
  return true;
}

// A length-coded string; false for NULL.
bool read_coded_text(const std::string& b, size_t* at, std::string* out) {
  uint64_t n;
  if (!read_length(b, at, &n)) return false;
  if (n > b.size() - *at) db_raise(M, "Bad response");
  out->assign(b, *at, (size_t)n);
  *at += (size_t)n;
  return true;
}

// The pre-4.1 column definitions' own numbers: a count byte, then that
// many little-endian bytes.
uint32_t read_field_length(const std::string& b, size_t* at) {
  if (*at >= b.size()) db_raise(M, "Bad response");
  uint8_t count = (uint8_t)b[(*at)++];
  if (count > 4 || *at + count > b.size()) db_raise(M, "Bad response");
  uint32_t n = 0;
  for (uint8_t i = 0; i < count; i++) n |= (uint32_t)(uint8_t)b[*at + i] << (8 * i);
  *at += count;
  return n;
}

// ---- scrambles -----------------------------------------------------------------------

std::string sha1(const std::string& data) {
  unsigned char md[20];
  unsigned int len = 0;
  crypto().EVP_Digest(data.data(), data.size(), md, &len, crypto().EVP_sha1(), nullptr);
  return std::string((const char*)md, 20);
}

// SHA1(password) XOR SHA1(seed + SHA1(SHA1(password))).
std::string native_scramble(const std::string& pass, const std::string& seed) {
  std::string h1 = sha1(pass), h2 = sha1(h1), h3 = sha1(seed + h2);
  for (size_t i = 0; i < 20; i++) h1[i] = (char)(h1[i] ^ h3[i]);
  return h1;
}

// The pre-4.1 password hash: two 31-bit words; blanks and tabs skipped.
void old_hash(const std::string& text, uint32_t out[2]) {
  uint32_t nr = 1345345333u, add = 7, nr2 = 0x12345671u;
  for (unsigned char c : text) {
    if (c == ' ' || c == '\t') continue;
    uint32_t tmp = c;
    nr ^= (((nr & 63) + add) * tmp) + (nr << 8);
    nr2 += (nr2 << 8) ^ nr;
    add += tmp;
  }
  out[0] = nr & 0x7FFFFFFFu;
  out[1] = nr2 & 0x7FFFFFFFu;
}

// The pre-4.1 scramble of the password over an 8-byte seed: 8 characters.
std::string old_scramble(const std::string& pass, const std::string& seed8) {
  uint32_t hp[2], hm[2];
  old_hash(pass, hp);
  old_hash(seed8.substr(0, 8), hm);
  const uint32_t max = 0x3FFFFFFFu;
  uint32_t s1 = (hp[0] ^ hm[0]) % max, s2 = (hp[1] ^ hm[1]) % max;
  auto rnd = [&]() {
    s1 = (s1 * 3 + s2) % max;
    s2 = (s1 + s2 + 33) % max;
    return (double)s1 / (double)max;
  };
  std::string out(8, '\0');
  for (int i = 0; i < 8; i++) out[(size_t)i] = (char)(std::floor(rnd() * 31) + 64);
  char extra = (char)std::floor(rnd() * 31);
  for (int i = 0; i < 8; i++) out[(size_t)i] = (char)(out[(size_t)i] ^ extra);
  return out;
}

// ---- session ---------------------------------------------------------------------------

std::string text_field(const Cell* port, int field) {
  std::string s;
  Cell* v = port_field(port, field);
  if (is_any_string(v->type)) db_string_bytes(v, &s);
  return s;
}

void note_ok_status(const Cell* conn, const std::string& ok) {
  // The status follows two length-coded numbers; a short packet has none.
  size_t at = 1;
  for (int k = 0; k < 2; k++) {
    if (at >= ok.size()) return;
    uint8_t c = (uint8_t)ok[at];
    at += c < 251 ? 1 : c == 252 ? 3 : c == 253 ? 4 : c == 254 ? 9 : 1;
  }
  if (at + 2 > ok.size()) return;
  uint16_t status = (uint16_t)((uint8_t)ok[at] | (uint8_t)ok[at + 1] << 8);
  MysqlSession s = get_session(conn);
  s.no_backslash = (status & STATUS_NO_BACKSLASH_ESCAPES) ? 1 : 0;
  put_session(conn, s);
}

void handshake(const Cell* conn) {
  Cell locals;
  set_cell(&locals, T_OBJECT, copy_context(VAL_CTX(conn_locals_prototype()), false));
  save_value(&locals);
  *port_field(conn, PF_LOCALS) = locals;
  MysqlSession s{};
  s.end_of_rows = 1;
  Cell data;
  set_series(&data, T_BINARY, make_string(nullptr, 20));
  save_value(&data);
  append_series(VAL_SERIES(&data), "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
  *conn_field(conn, "data") = data;
  Cell cols;
  set_series(&cols, T_BLOCK, make_block(nullptr, 8));
  *conn_field(conn, "columns") = cols;
  put_session(conn, s);

  std::string g = read_raw_packet(conn);
  if ((uint8_t)g[0] == 0xFF) raise_error_packet(conn, g);
  if (g.size() <= 15 || (uint8_t)g[0] <= 8) db_raise(M, "Bad handshake");
  s = get_session(conn);
  s.protocol = (uint8_t)g[0];
  size_t at = g.find('\0', 1);
  if (at == std::string::npos || at + 1 + 4 + 8 > g.size()) db_raise(M, "Bad handshake");
  at += 1 + 4;
  std::string seed = g.substr(at, 8);
  memcpy(s.seed, seed.data(), 8);
  at += 8 + 1;
  uint32_t caps = 0;
  if (at + 2 <= g.size()) caps = (uint8_t)g[at] | (uint32_t)(uint8_t)g[at + 1] << 8;
  at += 2;
  size_t auth_len = 0;
  if (at + 16 <= g.size()) {
    caps |= ((uint32_t)(uint8_t)g[at + 3] | (uint32_t)(uint8_t)g[at + 4] << 8) << 16;
    auth_len = (uint8_t)g[at + 5];
    at += 16;
  }
  std::string user = text_field(conn, PF_USER), pass = text_field(conn, PF_PASS),
              target = text_field(conn, PF_TARGET);
  bool v41 = s.protocol >= 10 && (caps & CL_PROTOCOL_41) && (caps & CL_SECURE_CONNECTION);
  s.v41 = v41;
  put_session(conn, s);
  std::string body;
  if (v41) {
    if (at > g.size()) at = g.size();
    size_t more = auth_len > 8 ? auth_len - 8 : 13;
    if (more > 13) more = 13;
    if (at + more > g.size()) more = g.size() - at;
    std::string seed2 = g.substr(at, more);
    if (!seed2.empty() && seed2.back() == '\0') seed2.pop_back();
    seed += seed2;
    uint32_t flags = CL_LONG_PASSWORD | CL_FOUND_ROWS | CL_LONG_FLAG | CL_PROTOCOL_41 | CL_TRANSACTIONS |
                     CL_SECURE_CONNECTION | (caps & CL_PLUGIN_AUTH);
    if (!target.empty()) flags |= CL_CONNECT_WITH_DB;
    for (int i = 0; i < 4; i++) body += (char)(flags >> (8 * i));
    for (int i = 0; i < 4; i++) body += (char)(PACKET_LIMIT >> (8 * i));
    body += (char)45;                       // utf8mb4: text passes as its bytes
    body += std::string(23, '\0');
    body += user + '\0';
    std::string auth = pass.empty() ? std::string() : native_scramble(pass, seed);
    body += (char)auth.size();
    body += auth;
    if (!target.empty()) body += target + '\0';
    if (caps & CL_PLUGIN_AUTH) body += std::string("mysql_native_password") + '\0';
  } else {
    uint16_t flags = s.protocol >= 10 ? 11 : 0xFFFE;
    body += (char)(flags & 0xFF);
    body += (char)(flags >> 8);
    for (int i = 0; i < 3; i++) body += (char)(PACKET_LIMIT >> (8 * i));
    body += user + '\0';
    if (!pass.empty()) body += old_scramble(pass, seed);
    body += '\0';
    body += target + '\0';
  }
  write_packet(conn, body);
  for (int round = 0; round < 4; round++) {
    std::string a = read_raw_packet(conn);
    uint8_t c = (uint8_t)a[0];
    if (c == 0xFF) raise_error_packet(conn, a);
    if (c == 0x00) {
      note_ok_status(conn, a);
      return;
    }
    if (c != 0xFE) db_raise(M, "Bad handshake");
    // The server asks for another method: the 1-byte form for the pre-4.1
    // scramble over the first seed, else a plugin name and a new seed.
    std::string reply;
    if (a.size() == 1) {
      reply = old_scramble(pass, seed.substr(0, 8)) + '\0';
    } else {
      size_t end = a.find('\0', 1);
      std::string plugin = a.substr(1, end == std::string::npos ? std::string::npos : end - 1);
      std::string data = end == std::string::npos ? std::string() : a.substr(end + 1);
      if (!data.empty() && data.back() == '\0') data.pop_back();
      if (plugin == "mysql_native_password") {
        reply = pass.empty() ? std::string() : native_scramble(pass, data);
      } else if (plugin == "mysql_old_password") {
        reply = (pass.empty() ? std::string() : old_scramble(pass, data.substr(0, 8))) + '\0';
      } else {
        db_raise(M, "Unsupported authentication method " + plugin);
      }
    }
    write_packet(conn, reply);
  }
  db_raise(M, "Bad handshake");
}

// ---- commands and results --------------------------------------------------------------

void skip_rows(const Cell* conn) {
  std::string b;
  while (read_packet(conn, &b)) {
  }
  MysqlSession s = get_session(conn);
  s.end_of_rows = 1;
  put_session(conn, s);
}

// A result the client cannot read is over: nothing of it is drained later.
[[noreturn]] void result_failed(const Cell* conn, const char* text) {
  MysqlSession s = get_session(conn);
  s.end_of_rows = 1;
  put_session(conn, s);
  in_sync = true;
  db_raise(M, text);
}

void read_result_header(const Cell* conn) {
  std::string b;
  if (!read_packet(conn, &b)) result_failed(conn, "Bad response");
  if ((uint8_t)b[0] == 0xFB) {
    // The server asks for a local file: none is ever sent.
    write_packet(conn, std::string());
    if (!read_packet(conn, &b)) result_failed(conn, "Bad response");
  }
  SerH cols = VAL_SERIES(conn_field(conn, "columns"));
  remove_series(cols, 0, SER_TAIL(cols));
  MysqlSession s = get_session(conn);
  if ((uint8_t)b[0] == 0x00) {
    s.end_of_rows = 1;
    put_session(conn, s);
    note_ok_status(conn, b);
    return;
  }
  size_t at = 0;
  uint64_t count = 0;
  read_length(b, &at, &count);
  // More columns than a server makes would have the client keep packets
  // for as long as a lying one sends them; the connection is given up.
  if (count > COLUMN_LIMIT) db_raise(M, "Too many columns");
  if (count == 0) {
    s.end_of_rows = 1;
    put_session(conn, s);
    return;
  }
  for (uint64_t i = 0; i < count; i++) {
    std::string def;
    if (!read_packet(conn, &def)) result_failed(conn, "Too few column specs");
    Cell c;
    set_series(&c, T_BINARY, make_string(def.data(), (uint32_t)def.size()));
    save_value(&c);
    *append_value(VAL_SERIES(conn_field(conn, "columns"))) = c;
  }
  std::string end;
  if (read_packet(conn, &end)) {
    while (read_packet(conn, &end)) {
    }
    result_failed(conn, "Too many column specs");
  }
}

void send_command(const Cell* conn, uint8_t command, const std::string& text) {
  MysqlSession s = get_session(conn);
  if (!s.end_of_rows) skip_rows(conn);
  s = get_session(conn);
  s.seq = 0xFF;   // the command packet carries 0
  s.end_of_rows = 0;
  put_session(conn, s);
  in_sync = false;
  write_packet(conn, std::string(1, (char)command) + text);
  if (command == 1) {
    in_sync = true;
    call_port_action(conn, A_CLOSE, nullptr, nullptr, nullptr);
    return;
  }
  read_result_header(conn);
  in_sync = true;
}

// Runs one exchange with the server; one broken off where the
// conversation cannot go on closes the connection before the error passes.
template <class F>
void guard_exchange(const Cell* conn_in, F body) {
  Cell conn = *conn_in;
  save_value(&conn);
  in_sync = true;
  CatchScope scope;
  try {
    body();
  } catch (const RaiseSignal&) {
    if (in_sync) throw;
    in_sync = true;
    Cell err = *THROWN_CELL;
    scope.restore();
    save_value(&err);
    call_port_action_caught(&conn, A_CLOSE, nullptr, nullptr, nullptr);
    throw_to_catch(&err);
  }
}

struct Column {
  uint8_t type;
  uint32_t length;
  uint16_t charset;
};

std::vector<Column> column_list(const Cell* conn) {
  std::vector<Column> out;
  bool v41 = get_session(conn).v41;
  SerH cols = VAL_SERIES(conn_field(conn, "columns"));
  for (uint32_t i = 0; i < SER_TAIL(cols); i++) {
    SerH p = VAL_SERIES(BLK_AT(cols, i));
    std::string b((const char*)STR_HEAD(p), SER_TAIL(p));
    size_t at = 0;
    std::string skip;
    Column c{};
    if (v41) {
      for (int k = 0; k < 6; k++) read_coded_text(b, &at, &skip);
      uint64_t fixed;
      read_length(b, &at, &fixed);
      if (at + 7 > b.size()) db_raise(M, "Bad response");
      c.charset = (uint16_t)((uint8_t)b[at] | (uint8_t)b[at + 1] << 8);
      c.length = (uint8_t)b[at + 2] | (uint32_t)(uint8_t)b[at + 3] << 8 | (uint32_t)(uint8_t)b[at + 4] << 16 |
                 (uint32_t)(uint8_t)b[at + 5] << 24;
      c.type = (uint8_t)b[at + 6];
    } else {
      read_coded_text(b, &at, &skip);
      read_coded_text(b, &at, &skip);
      c.length = read_field_length(b, &at);
      c.type = (uint8_t)read_field_length(b, &at);
    }
    out.push_back(c);
  }
  return out;
}

int current_century() {
  time_t now = time(nullptr);
  struct tm t;
  gmtime_r(&now, &t);
  return (t.tm_year + 1900) / 100 * 100;
}

// The number of n digits at `at`; -1 when one is not a digit.  n is at
// most 6 here, so no text overflows it.
int digits(const std::string& t, size_t at, size_t n) {
  int v = 0;
  for (size_t i = at; i < at + n && i < t.size(); i++) {
    if (t[i] < '0' || t[i] > '9') return -1;
    v = v * 10 + (t[i] - '0');
  }
  return v;
}

bool valid_day(int year, int month, int day) {
  return year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(month - 1, year);
}

bool valid_clock(int h, int m, int s) { return h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60; }

// DATE, DATETIME and TIMESTAMP as text: "YYYY-MM-DD[ hh:mm:ss[.ffffff]]".
// Anything else, a day the calendar has not or a clock past its bounds
// (a server that lies, or one storing invalid dates) is none.
void convert_datetime(const std::string& t, Cell* out) {
  bool shaped = (t.size() == 10 || t.size() >= 19) && t[4] == '-' && t[7] == '-' &&
                valid_day(digits(t, 0, 4), digits(t, 5, 2), digits(t, 8, 2));
  if (shaped && t.size() > 10) {
    shaped = t[10] == ' ' && t[13] == ':' && t[16] == ':' && valid_clock(digits(t, 11, 2), digits(t, 14, 2), digits(t, 17, 2)) &&
             (t.size() == 19 || (t[19] == '.' && t.size() <= 26 && digits(t, 20, t.size() - 20) >= 0));
  }
  if (shaped) db_scan_date(t.data(), t.size(), out);
  else set_none(out);
}

// A TIMESTAMP held as digits only (display lengths 14, 12, 8, 6).
void convert_timestamp(const std::string& t, uint32_t length, Cell* out) {
  if (t.find('-') != std::string::npos) {
    convert_datetime(t, out);
    return;
  }
  set_none(out);
  bool four = length == 14 || length == 8;
  size_t at = four ? 4 : 2;
  int year = digits(t, 0, at);
  if (year < 0 || t.size() < at + 4) return;
  if (!four) year += current_century();
  int month = digits(t, at, 2), day = digits(t, at + 2, 2);
  if (!valid_day(year, month, day)) return;
  int32_t secs = NO_TIME;
  if ((length == 14 || length == 12) && t.size() >= at + 10) {
    int h = digits(t, at + 4, 2), m = digits(t, at + 6, 2), sec = digits(t, at + 8, 2);
    if (!valid_clock(h, m, sec)) return;
    secs = h * 3600 + m * 60 + sec;
  }
  set_date(out, pack_date(year, month, day, 0), secs);
}

// TIME: "[-]h:mm:ss[.ffffff]", hours within the server's 838.
void convert_time(const std::string& t, Cell* out) {
  set_none(out);
  size_t at = !t.empty() && t[0] == '-' ? 1 : 0;
  size_t colon = t.find(':', at);
  if (colon == std::string::npos || colon == at || colon - at > 3 || t.size() < colon + 6 || t[colon + 3] != ':')
    return;
  int hours = digits(t, at, colon - at);
  if (hours < 0 || hours > 838 || !valid_clock(0, digits(t, colon + 1, 2), digits(t, colon + 4, 2))) return;
  size_t end = colon + 6;   // then a fraction of up to six digits
  if (t.size() > end && (t[end] != '.' || t.size() > end + 7 || digits(t, end + 1, t.size() - end - 1) < 0)) return;
  db_scan_time(t.data(), t.size(), out);
}

// YEAR: four digits, or two of the current century.
void convert_year(const std::string& t, Cell* out) {
  int y = t.empty() || t.size() > 4 ? -1 : digits(t, 0, t.size());
  if (y < 0) set_none(out);
  else set_integer(out, t.size() <= 2 ? y + current_century() : y);
}

void convert_value(const Column& c, const std::string& t, Cell* out) {
  switch (c.type) {
    case 0: case 4: case 5: case 246: db_scan_decimal(t.data(), t.size(), out); break;
    case 1: case 2: case 3: case 8: case 9: db_scan_integer(t.data(), t.size(), out); break;
    case 6: set_none(out); break;
    case 7: convert_timestamp(t, c.length, out); break;
    case 10: case 12: convert_datetime(t, out); break;
    case 11: convert_time(t, out); break;
    case 13: convert_year(t, out); break;
    default:
      // Text and blobs; those of the binary character set are binaries.
      set_series(out, c.charset == 63 && c.type >= 15 ? T_BINARY : T_STRING,
                 make_string(t.data(), (uint32_t)t.size()));
  }
}

// Up to count rows (-1: all) into a block; none when the result was
// already read to its end.
void fetch_rows(const Cell* conn, int64_t count, Cell* out) {
  if (get_session(conn).end_of_rows) {
    set_none(out);
    return;
  }
  std::vector<Column> cols = column_list(conn);
  Cell rows;
  set_series(&rows, T_BLOCK, make_block(nullptr, count > 0 && count < 64 ? (uint32_t)count : 16));
  save_value(&rows);
  for (int64_t n = 0; count < 0 || n < count; n++) {
    std::string b;
    if (!read_packet(conn, &b)) {
      MysqlSession s = get_session(conn);
      s.end_of_rows = 1;
      put_session(conn, s);
      break;
    }
    SaveMark per_row;   // what a row saves is held by the result once it is in
    Cell row;
    set_series(&row, T_BLOCK, make_block(nullptr, (uint32_t)cols.size()));
    save_value(&row);
    size_t at = 0;
    for (const Column& c : cols) {
      std::string t;
      Cell v;
      if (read_coded_text(b, &at, &t)) convert_value(c, t, &v);
      else set_none(&v);
      save_value(&v);
      *append_value(VAL_SERIES(&row)) = v;
    }
    *append_value(VAL_SERIES(&rows)) = row;
  }
  *out = rows;
}

// ---- SQL text ------------------------------------------------------------------------

std::string escape_literal(const std::string& bytes, bool no_backslash) {
  std::string out = "'";
  for (char ch : bytes) {
    if (no_backslash) {
      if (ch == '\'') out += '\'';
      out += ch;
      continue;
    }
    switch (ch) {
      case '\0': out += "\\0"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 26: out += "\\Z"; break;
      default: out += ch;
    }
  }
  return out + "'";
}

std::string two(int n) { return std::string(1, (char)('0' + n / 10 % 10)) + (char)('0' + n % 10); }

// A value as an SQL literal.
std::string value_literal(const Cell* v, bool no_backslash) {
  std::string t;
  switch (v->type) {
    case T_NONE: return "NULL";
    case T_LOGIC: return VAL_LOGIC(v) ? "'1'" : "'0'";
    case T_BINARY: {
      static const char hex[] = "0123456789ABCDEF";
      db_string_bytes(v, &t);
      std::string out = "X'";
      for (unsigned char c : t) {
        out += hex[c >> 4];
        out += hex[c & 15];
      }
      return out + "'";
    }
    case T_MONEY: t = db_money_number(v); break;
    case T_DATE: {
      uint32_t d = VAL_DATE(v);
      t = std::to_string(date_year(d)) + "-" + two(date_month(d)) + "-" + two(date_day(d));
      if (date_has_time(v)) {
        int32_t s = VAL_DATE_TIME(v);
        t += " " + two(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
        int32_t micros = VAL_DATE_NANO(v) / 1000;
        if (micros > 0) {
          std::string f = std::to_string(1000000 + micros);
          t += "." + f.substr(1);
        }
      }
      break;
    }
    case T_INTEGER: case T_DECIMAL: case T_TIME: t = db_formed(v, false); break;
    default:
      if (!db_string_bytes(v, &t)) t = db_formed(v, true);
  }
  return escape_literal(t, no_backslash);
}

// The "?" placeholders of an SQL text, found by the server's own lexical
// rules: quotes ('...' and "..." with doubled quotes and, unless the
// server says otherwise, backslash escapes; `...` with doubled backticks),
// "#" comments, "--" comments (only when a blank or control character
// follows) and /* */ comments.  A value put where the server sees no
// placeholder would run as SQL, so a text this reading cannot be sure of
// answers why instead, and the template is refused.
const char* find_placeholders(const std::string& sql, bool no_backslash, std::vector<size_t>* at) {
  size_t n = sql.size();
  if (sql.find('\0') != std::string::npos) return "zero byte";
  for (size_t i = 0; i < n; i++) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      bool backslashes = !no_backslash && c != '`';
      for (i++;; i++) {
        if (i >= n) return "unclosed quote";
        // Whether "..." names a column (ANSI_QUOTES, no escapes) or is a
        // literal is the session's secret: a backslash there is unsure.
        if (backslashes && sql[i] == '\\' && c == '"') return "backslash in double quotes";
        if (backslashes && sql[i] == '\\') {
          i++;
        } else if (sql[i] == c) {
          if (i + 1 < n && sql[i + 1] == c) i++;
          else break;
        }
      }
    } else if (c == '#' || (c == '-' && i + 1 < n && sql[i + 1] == '-' &&
                            (i + 2 == n || (uint8_t)sql[i + 2] <= ' ' || sql[i + 2] == 0x7F))) {
      while (i < n && sql[i] != '\n') i++;
    } else if (c == '-' && i + 2 < n && sql[i + 1] == '-' && (uint8_t)sql[i + 2] > 0x7F) {
      return "double dash before a byte above 127";   // a blank in some character sets
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      // /*! */, /*M! */ and hints are read by the server, not skipped.
      if (i + 2 < n && (sql[i + 2] == '!' || sql[i + 2] == '+' || (sql[i + 2] == 'M' && i + 3 < n && sql[i + 3] == '!')))
        return "comment the server runs";
      size_t end = sql.find("*/", i + 2);
      if (end == std::string::npos) return "unclosed comment";
      i = end + 1;
    } else if (c == '?') {
      at->push_back(i);
    }
  }
  return nullptr;
}

// Each placeholder takes the next value while values remain.
std::string substitute_args(const std::string& sql, const Cell* values, uint32_t n, bool no_backslash) {
  if (n == 0) return sql;
  std::vector<size_t> marks;
  if (const char* why = find_placeholders(sql, no_backslash, &marks))
    db_raise(M, std::string("Cannot place values in this SQL text: ") + why);
  std::string out;
  size_t from = 0;
  uint32_t next = 0;
  for (size_t m : marks) {
    if (next >= n) break;
    out.append(sql, from, m - from);
    out += value_literal(&values[next++], no_backslash);
    from = m + 1;
  }
  out.append(sql, from, std::string::npos);
  return out;
}

std::string quote_identifier(const std::string& name) {
  std::string out = "`";
  for (char c : name) {
    if (c == '`') out += '`';
    out += c;
  }
  return out + "`";
}

void run_query_block(const Cell* conn, const Cell* block) {
  Cell reduced;
  db_reduce_query_block(block, &reduced);
  if (reduced.type != T_BLOCK) return;
  bool nb = get_session(conn).no_backslash;
  uint32_t n = count_remaining_units(&reduced);
  const Cell* items = VAL_BLK(&reduced);
  for (uint32_t i = 0; i < n; i++) {
    const Cell* v = &items[i];
    std::string sql, text;
    if (v->type == T_STRING) {
      db_string_bytes(v, &text);
      sql = substitute_args(text, items + i + 1, n - i - 1, nb);
    } else if (db_word_starts(v, "tables", 6)) {
      sql = "show tables";
      if (i + 1 < n && items[i + 1].type == T_STRING) {
        db_string_bytes(&items[i + 1], &text);
        sql += " like " + escape_literal(text, nb);
      }
    } else if (db_word_starts(v, "columns", 7)) {
      if (i + 1 >= n || items[i + 1].type != T_STRING) raise_error_arg(ERR_INVALID_ARG, v);
      db_string_bytes(&items[i + 1], &text);
      sql = "show columns from " + quote_identifier(text);
      if (i + 2 < n && items[i + 2].type == T_STRING) {
        db_string_bytes(&items[i + 2], &text);
        sql += " like " + escape_literal(text, nb);
      }
    } else {
      continue;
    }
    send_command(conn, 3, sql);
    return;
  }
}

// ---- the ports -------------------------------------------------------------------------

Cell* statement_conn(const Cell* stmt) {
  // The statement is open, so its database port is: a connection closed
  // under it was lost.
  Cell* c = db_locals_field(stmt, "sub-port");
  if (!c || c->type != T_PORT || !(port_flags(c) & PORT_OPEN)) db_raise(M, "Connection lost");
  return c;
}

void quit_connection(const Cell* stmt) {
  Cell* c = db_locals_field(stmt, "sub-port");
  if (!c || c->type != T_PORT) return;
  Cell conn = *c;
  save_value(&conn);
  if (!(port_flags(&conn) & PORT_OPEN)) return;
  // A connection already gone still closes.
  CatchScope scope;
  try {
    MysqlSession s = get_session(&conn);
    s.end_of_rows = 1;   // no draining of a result nobody reads
    put_session(&conn, s);
    send_command(&conn, 1, "");
  } catch (const RaiseSignal&) {
    scope.restore();
    call_port_action_caught(&conn, A_CLOSE, nullptr, nullptr, nullptr);
  }
}

void connect_statement(const Cell* db, const Cell* stmt) {
  Cell* id = port_field(db, PF_PORT_ID);
  if (id->type == T_NONE) {
    Cell name = *port_field(db, PF_TARGET);
    save_value(&name);
    db_raise_database_closed(&name);
  }
  int32_t number = id->type == T_INTEGER ? VAL_INT(id) : 3306;
  std::string host = text_field(db, PF_HOST);
  if (host.empty()) db_raise(M, "Bad data source specification");
  std::string url = "tcp://" + host + ":" + std::to_string(number);
  Cell u;
  set_series(&u, T_URL, make_string(url.data(), (uint32_t)url.size()));
  save_value(&u);
  Cell conn = *port_from_spec(&u, 0);
  save_value(&conn);
  if (conn.type != T_PORT) throw_to_catch(&conn);
  *port_field(&conn, PF_USER) = *port_field(db, PF_USER);
  *port_field(&conn, PF_PASS) = *port_field(db, PF_PASS);
  *port_field(&conn, PF_TARGET) = *port_field(db, PF_TARGET);
  *port_field(stmt, PF_HOST) = *port_field(db, PF_HOST);
  set_integer(port_field(stmt, PF_PORT_ID), number);
  *port_field(stmt, PF_TARGET) = *port_field(db, PF_TARGET);
  set_port_flags(&conn, PORT_DIRECT | PORT_BINARY | PORT_WRITE | PORT_READ);
  Cell* slot = db_locals_field(stmt, "sub-port");
  if (slot) *slot = conn;
  call_port_action(&conn, A_OPEN, nullptr, nullptr, nullptr);
  handshake(&conn);
  set_port_flags(stmt, port_flags(stmt) | PORT_OPEN);
  set_port_state_int(stmt, PS_TAIL, 0);
  set_port_state_int(stmt, PS_FPOS, 0);
}

void open_statement(const Cell* db, Cell* out) {
  if (port_field(db, PF_PORT_ID)->type == T_NONE || !(port_flags(db) & PORT_OPEN)) {
    Cell name = *port_field(db, PF_TARGET);
    save_value(&name);
    db_raise_database_closed(&name);
  }
  db_make_statement(db, PORT_PASS_THRU | PORT_DIRECT | PORT_WRITE | PORT_READ, out);
  save_value(out);
  CatchScope scope;
  try {
    connect_statement(db, out);
  } catch (const RaiseSignal&) {
    // A statement that never connected is no statement of the database.
    Cell err = *THROWN_CELL;
    scope.restore();
    save_value(&err);
    db_unlink_statement(out);
    quit_connection(out);
    set_port_flags(out, PORT_CLOSED);
    throw_to_catch(&err);
  }
}

void close_database(const Cell* db) {
  Cell block = *port_field(db, PF_SUB_PORT);
  save_value(&block);
  if (block.type == T_BLOCK) {
    SerH s = VAL_SERIES(&block);
    for (uint32_t i = 0; i < SER_TAIL(s); i++) {
      Cell stmt = *BLK_AT(s, i);
      save_value(&stmt);
      if (stmt.type != T_PORT) continue;
      set_port_flags(&stmt, PORT_CLOSED);
      remove_open_port(&stmt);   // a statement opened again is on the list
      quit_connection(&stmt);
      set_none(port_field(&stmt, PF_PORT_ID));
    }
  }
  set_series(port_field(db, PF_SUB_PORT), T_BLOCK, make_block(nullptr, 4));
  Cell* saved = db_locals_field(db, "sub-port");
  Cell* id = port_field(db, PF_PORT_ID);
  if (saved && id->type == T_INTEGER) *saved = *id;
  set_none(port_field(db, PF_PORT_ID));
}

Cell* mysql_on_init(Cell* frame, Cell& port) {
  db_init_port(frame, port, nullptr);
  if (!db_making_statement() && port_field(&port, PF_PORT_ID)->type == T_NONE)
    set_integer(port_field(&port, PF_PORT_ID), 3306);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* mysql_on_open(Cell*, Cell& port) {
  bool database = db_is_database_port(&port);
  if (database) {
    Cell* id = port_field(&port, PF_PORT_ID);
    Cell* saved = db_locals_field(&port, "sub-port");
    if (id->type == T_NONE) {
      if (saved && saved->type == T_INTEGER) *id = *saved;
      else set_integer(id, 3306);
    }
    set_port_state_int(&port, PS_TAIL, 0);
    set_port_flags(&port, port_flags(&port) | 0x480203);
  } else {
    Cell db = *port_field(&port, PF_SUB_PORT);
    save_value(&db);
    if (!(port_flags(&db) & PORT_OPEN)) db_raise_database_closed(port_field(&db, PF_TARGET));
    set_port_flags(&port, PORT_PASS_THRU | PORT_DIRECT | PORT_WRITE | PORT_READ);
    SerH block = VAL_SERIES(port_field(&db, PF_SUB_PORT));
    *append_value(block) = port;
    connect_statement(&db, &port);
  }
  return UNSET_CELL;
}

Cell* mysql_on_pick(Cell*, Cell& port) {
  bool database = db_is_database_port(&port);
  if (database) {
    Cell stmt;
    open_statement(&port, &stmt);
    *RESULT_CELL = stmt;
    return RESULT_CELL;
  }
  Cell conn = *statement_conn(&port);
  save_value(&conn);
  Cell rows;
  guard_exchange(&conn, [&] { fetch_rows(&conn, 1, &rows); });
  if (rows.type == T_BLOCK && VAL_TAIL(&rows) > 0) {
    *RESULT_CELL = *BLK_AT(VAL_SERIES(&rows), 0);
    return RESULT_CELL;
  }
  return NONE_CELL;
}

Cell* mysql_on_copy(Cell* frame, Cell& port) {
  bool database = db_is_database_port(&port);
  if (database) raise_error_arg(ERR_NOT_OPEN, port_field(&port, PF_TARGET));
  Cell conn = *statement_conn(&port);
  save_value(&conn);
  Cell rows;
  guard_exchange(&conn, [&] { fetch_rows(&conn, db_copy_count(frame), &rows); });
  *RESULT_CELL = rows;
  return RESULT_CELL;
}

Cell* mysql_on_insert(Cell* frame, Cell& port) {
  bool database = db_is_database_port(&port);
  Cell v = frame[PSLOT_ARG];
  save_value(&v);
  if (database) {
    if (v.type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, &v);
  } else if (v.type == T_STRING) {
    Cell conn = *statement_conn(&port);
    save_value(&conn);
    set_port_state_int(&port, PS_FPOS, 0);
    std::string sql;
    db_string_bytes(&v, &sql);
    guard_exchange(&conn, [&] { send_command(&conn, 3, sql); });
  } else if (v.type == T_BLOCK) {
    Cell conn = *statement_conn(&port);
    save_value(&conn);
    guard_exchange(&conn, [&] { run_query_block(&conn, &v); });
  } else {
    raise_error_arg(ERR_INVALID_ARG, &v);
  }
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* mysql_on_close(Cell*, Cell& port) {
  bool database = db_is_database_port(&port);
  if (database) {
    close_database(&port);
  } else {
    quit_connection(&port);
    db_unlink_statement(&port);
    set_none(port_field(&port, PF_PORT_ID));
  }
  return UNSET_CELL;
}

}  // namespace

bool mysql_component_init() {
  db_component_init();
  if (!root_filled(conn_locals_slot)) *conn_locals_prototype() = *do_string("make object! [data: columns: none]");
  return true;
}

namespace {

const SchemeOps mysql_scheme_ops = {
    .init = mysql_on_init,
    .open = mysql_on_open,
    .close = mysql_on_close,
    .awake = port_answer_none,
    .pick = mysql_on_pick,
    .copy = mysql_on_copy,
    .insert = mysql_on_insert,
    .closed = [](const Cell* port, int action) { db_check_closed_statement(port, action, PF_TARGET); },
    .flags = SCHEME_ROWS_END_IN_NONE,
};
const SchemeEntry mysql_schemes[] = {
    {"mysql", &mysql_scheme_ops},
    {},
};

}  // namespace

const Subsystem mysql_subsystem = {
    .name = "mysql",
    .schemes = mysql_schemes,
    .roots = mysql_roots,
    .component = &comp_mysql_component,
};
