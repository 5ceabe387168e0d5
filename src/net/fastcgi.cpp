// FastCGI 1.0 responder ports: `fastcgi-listen` hands out one request port
// per accepted connection, `fastcgi` is that request port.  Only the
// responder role, one request per connection, one connection at a time.
//
// Both sit over tcp ports and reach them only through the port actions, so
// the socket layer stays in net.cpp.  A port's state lives in its
// port-state `misc` block of five values (request record, record buffer,
// PARAMS buffer, STDIN buffer, name/value pairs), where the collector sees
// it; the routines below copy what they need out of those series before
// anything that may collect.
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "boot_consts.h"
#include "boot_images.h"
#include "comp_fastcgi.h"
#include "kernel/core.h"
#include "net/net.h"
#include "platform/process.h"
#include "ports/port.h"
#include "ports/subsystem.h"
#include "ports/wait.h"

namespace {

enum : uint8_t {
  FCGI_BEGIN_REQUEST = 1, FCGI_ABORT_REQUEST, FCGI_END_REQUEST, FCGI_PARAMS, FCGI_STDIN, FCGI_STDOUT,
  FCGI_STDERR, FCGI_GET_VALUES = 9, FCGI_GET_VALUES_RESULT, FCGI_UNKNOWN_TYPE
};
enum : uint8_t { FCGI_REQUEST_COMPLETE = 0, FCGI_CANT_MPX_CONN = 1, FCGI_UNKNOWN_ROLE = 3 };
const uint32_t STDOUT_PIECE = 65280;
// What one request may bring: a web server sends a few kB of PARAMS and
// some dozen names; STDIN waits here only until the script reads it.
const uint32_t PARAMS_LIMIT = 1 << 20;
const uint32_t PARAMS_NAMES_LIMIT = 1000;
const uint32_t STDIN_LIMIT = 1 << 20;

// The misc block's slots.
enum { M_REQUEST, M_RECORDS, M_PARAMS, M_STDIN, M_PAIRS, M_COUNT };

// Why a request was refused; the script is told at its next use of it.
enum : uint8_t { REFUSED_NONE, REFUSED_NO_BEGIN, REFUSED_PARAMS_SIZE, REFUSED_PARAMS_NAMES, REFUSED_STDIN_SIZE };
const char* const refusal_text[] = {
    "", "Record before the begin record", "Parameters over 1 MB", "More than 1000 parameter names",
    "Unread input over 1 MB"};
// What the web server's client is answered for each, status line first.
const char* const refusal_answer[] = {
    "", "", "431 Request Header Fields Too Large", "431 Request Header Fields Too Large",
    "413 Content Too Large"};
const char* const failure_answer = "500 Internal Server Error";

// The request record, kept as the bytes of a binary.
struct FastcgiRequest {
  uint32_t conn_limit;
  uint32_t id;
  uint32_t app_status;
  uint8_t active, stdin_done, params_done, aborted;
  uint8_t began;     // a begin record came on this connection
  uint8_t refused;   // REFUSED_*: the request is over
  uint8_t answered;  // STDOUT content was sent: the status is given
};

int fastcgi_row = -1, listen_row = -1;
bool making_request = false;   // init of a request port made by pick

// read-io and write-io on the tcp connection, through the action layer.
int32_t conn_read(const Cell* conn, const Cell* buf, int32_t n) {
  set_port_state_int(conn, PS_NUM, n);
  Cell* r = call_port_action(conn, A_READ, buf, nullptr, nullptr);
  return r->type == T_INTEGER ? VAL_INT(r) : 0;
}
void conn_write(const Cell* conn, const Cell* value, uint32_t n) {
  set_port_state_int(conn, PS_NUM, (int32_t)n);
  Cell* r = call_port_action(conn, A_WRITE, value, nullptr, nullptr);
  if (r->type == T_INTEGER && (VAL_INT(r) < 0 || (uint32_t)VAL_INT(r) < n)) raise_error(ERR_TIMEOUT);
}

Cell* misc_slot(const Cell* port, int slot) {
  Cell* m = port_state_field(port, PS_MISC);
  if (m->type != T_BLOCK || VAL_TAIL(m) < M_COUNT) raise_error(ERR_INVALID_SPEC);
  return BLK_AT(VAL_SERIES(m), (uint32_t)slot);
}

FastcgiRequest get_request(const Cell* port) {
  FastcgiRequest r;
  memcpy(&r, STR_HEAD(VAL_SERIES(misc_slot(port, M_REQUEST))), sizeof r);
  return r;
}
void put_request(const Cell* port, const FastcgiRequest& r) {
  memcpy(STR_HEAD(VAL_SERIES(misc_slot(port, M_REQUEST))), &r, sizeof r);
}

void init_state(const Cell* port) {
  SerH blk = make_block(nullptr, M_COUNT);
  Cell hold;
  set_series(&hold, T_BLOCK, blk);
  save_value(&hold);
  SerH req = make_string(nullptr, sizeof(FastcgiRequest));
  FastcgiRequest r{};
  r.conn_limit = 1;
  append_series(req, &r, sizeof r);
  set_series(append_value(blk), T_BINARY, req);
  for (int i = 0; i < 3; i++) set_series(append_value(blk), T_BINARY, make_string(nullptr, 4096));
  set_series(append_value(blk), T_BLOCK, make_block(nullptr, 16));
  *port_state_field(port, PS_MISC) = hold;
}

Cell* sub_port(const Cell* port) { return port_field(port, PF_SUB_PORT); }

// ---- writing records ---------------------------------------------------------------

void write_record(const Cell* port, uint8_t type, const uint8_t* content, uint32_t len, uint32_t id) {
  uint32_t pad = (8 - len % 8) % 8;
  std::vector<uint8_t> rec(8 + len + pad, 0);
  rec[0] = 1;
  rec[1] = type;
  rec[2] = (uint8_t)(id >> 8);
  rec[3] = (uint8_t)id;
  rec[4] = (uint8_t)(len >> 8);
  rec[5] = (uint8_t)len;
  rec[6] = (uint8_t)pad;
  if (len) memcpy(rec.data() + 8, content, len);
  Cell bin;
  set_series(&bin, T_BINARY, make_string(rec.data(), (uint32_t)rec.size()));
  save_value(&bin);
  Cell sub = *sub_port(port);
  save_value(&sub);
  conn_write(&sub, &bin, (uint32_t)rec.size());
}

void end_request(const Cell* port, uint32_t id, uint32_t app_status, uint8_t protocol_status) {
  uint8_t body[8] = {(uint8_t)(app_status >> 24), (uint8_t)(app_status >> 16), (uint8_t)(app_status >> 8),
                     (uint8_t)app_status, protocol_status, 0, 0, 0};
  write_record(port, FCGI_END_REQUEST, body, 8, id);
}

// A stream's content in records of at most STDOUT_PIECE bytes.
void write_stream(const Cell* port, uint8_t type, const std::string& bytes, uint32_t id) {
  for (size_t done = 0; done < bytes.size(); done += STDOUT_PIECE) {
    size_t n = bytes.size() - done < STDOUT_PIECE ? bytes.size() - done : STDOUT_PIECE;
    write_record(port, type, (const uint8_t*)bytes.data() + done, (uint32_t)n, id);
  }
}

// An answer of the responder's own: the status, and the status as the body.
void write_status_answer(const Cell* port, const char* status, uint32_t id) {
  std::string text = std::string("Status: ") + status + "\r\nContent-Type: text/plain\r\n\r\n" + status + "\n";
  write_stream(port, FCGI_STDOUT, text, id);
}

// ---- name/value pairs ----------------------------------------------------------------

bool read_length(const std::string& s, size_t* at, uint32_t* len) {
  if (*at >= s.size()) return false;
  uint8_t b = (uint8_t)s[*at];
  if (!(b & 0x80)) {
    *len = b;
    (*at)++;
    return true;
  }
  if (*at + 4 > s.size()) return false;
  *len = ((uint32_t)(b & 0x7f) << 24) | ((uint32_t)(uint8_t)s[*at + 1] << 16) |
         ((uint32_t)(uint8_t)s[*at + 2] << 8) | (uint8_t)s[*at + 3];
  *at += 4;
  return true;
}

// Reads the pairs that fit whole; answers how many bytes they used.
size_t read_pairs(const std::string& s, std::vector<std::pair<std::string, std::string>>* out) {
  size_t at = 0;
  for (;;) {
    size_t start = at;
    uint32_t nl, vl;
    if (!read_length(s, &at, &nl) || !read_length(s, &at, &vl) || at + (uint64_t)nl + vl > s.size()) return start;
    out->emplace_back(s.substr(at, nl), s.substr(at + nl, vl));
    at += nl + vl;
  }
}

void append_length(std::string* out, size_t n) {
  if (n < 128) {
    out->push_back((char)n);
  } else {
    out->push_back((char)(0x80 | (n >> 24)));
    out->push_back((char)(n >> 16));
    out->push_back((char)(n >> 8));
    out->push_back((char)n);
  }
}

void append_pair(std::string* out, const std::string& name, const std::string& value) {
  append_length(out, name.size());
  append_length(out, value.size());
  *out += name;
  *out += value;
}

std::string series_text(SerH s, uint32_t from = 0) {
  return std::string((const char*)STR_HEAD(s) + from, SER_TAIL(s) - from);
}

// The PARAMS stream is whole (it is taken once per request): its pairs go
// into the pairs block in the order their names first came, a name sent
// again keeping the later value.  False past the bound on names.
bool parse_params(const Cell* port) {
  std::string text = series_text(VAL_SERIES(misc_slot(port, M_PARAMS)));
  std::vector<std::pair<std::string, std::string>> pairs, merged;
  read_pairs(text, &pairs);
  std::unordered_map<std::string, size_t> where;   // name -> its place in merged
  for (auto& pair : pairs) {
    auto found = where.find(pair.first);
    if (found != where.end()) {
      merged[found->second].second = std::move(pair.second);
      continue;
    }
    if (merged.size() >= PARAMS_NAMES_LIMIT) return false;
    where.emplace(pair.first, merged.size());
    merged.push_back(std::move(pair));
  }
  SerH blk = VAL_SERIES(misc_slot(port, M_PAIRS));
  for (auto& [name, value] : merged) {
    SaveMark each;
    Cell n, v;
    set_series(&n, T_STRING, make_string(name.data(), (uint32_t)name.size()));
    save_value(&n);
    set_series(&v, T_STRING, make_string(value.data(), (uint32_t)value.size()));
    save_value(&v);
    *append_value(blk) = n;
    *append_value(blk) = v;
  }
  return true;
}

void get_values(const Cell* port, const std::string& content) {
  std::vector<std::pair<std::string, std::string>> asked;
  read_pairs(content, &asked);
  FastcgiRequest r = get_request(port);
  std::string out;
  for (auto& [name, value] : asked) {
    if (name == "FCGI_MAX_CONNS" || name == "FCGI_MAX_REQS")
      append_pair(&out, name, std::to_string(r.conn_limit));
    else if (name == "FCGI_MPXS_CONNS")
      append_pair(&out, name, "0");
  }
  write_record(port, FCGI_GET_VALUES_RESULT, (const uint8_t*)out.data(), (uint32_t)out.size(), 0);
}

// ---- reading records ----------------------------------------------------------------

bool has_record(SerH rec) {
  uint32_t n = SER_TAIL(rec);
  if (n < 8) return false;
  const uint8_t* p = STR_HEAD(rec);
  return n >= 8u + ((uint32_t)p[4] << 8 | p[5]) + p[6];
}

// The request is over: the web server hears so (when it began one), the
// script at its next use of the port.
void refuse_request(const Cell* port, uint8_t why) {
  FastcgiRequest r = get_request(port);
  bool tell = r.active && !r.aborted;
  r.aborted = r.stdin_done = r.params_done = 1;
  r.refused = why;
  put_request(port, r);
  if (!tell) return;
  // The client gets a status that says why, the web server's log the
  // reason; the script never ran, so nothing was sent before.
  CatchScope scope;
  try {
    write_stream(port, FCGI_STDERR, std::string("FastCGI request refused: ") + refusal_text[why] + "\n", r.id);
    if (*refusal_answer[why]) {
      write_status_answer(port, refusal_answer[why], r.id);
      write_record(port, FCGI_STDOUT, nullptr, 0, r.id);
    }
    end_request(port, r.id, 1, FCGI_REQUEST_COMPLETE);
  } catch (const RaiseSignal&) {
    scope.restore();
  }
}

// PARAMS and STDIN: only those of the active request count, and only until
// their stream ended; records of other ids are ignored.  Before any begin
// record there is no request to give them to: the connection is given up.
void take_stream(const Cell* port, FastcgiRequest r, uint8_t type, uint32_t id, const std::string& content) {
  if (!r.began) return refuse_request(port, REFUSED_NO_BEGIN);
  if (!r.active || id != r.id || r.aborted) return;
  bool params = type == FCGI_PARAMS;
  if (params ? r.params_done : r.stdin_done) return;
  SerH buf = VAL_SERIES(misc_slot(port, params ? M_PARAMS : M_STDIN));
  if (content.empty()) {
    if (params) r.params_done = 1;
    else r.stdin_done = 1;
    put_request(port, r);
    if (params && !parse_params(port)) refuse_request(port, REFUSED_PARAMS_NAMES);
    return;
  }
  if (SER_TAIL(buf) + content.size() > (params ? PARAMS_LIMIT : STDIN_LIMIT))
    return refuse_request(port, params ? REFUSED_PARAMS_SIZE : REFUSED_STDIN_SIZE);
  append_series(buf, content.data(), (uint32_t)content.size());
}

void process_record(const Cell* port) {
  SerH rec = VAL_SERIES(misc_slot(port, M_RECORDS));
  const uint8_t* p = STR_HEAD(rec);
  uint8_t version = p[0], type = p[1];
  uint32_t id = (uint32_t)p[2] << 8 | p[3];
  uint32_t len = (uint32_t)p[4] << 8 | p[5];
  std::string content((const char*)p + 8, len);
  remove_series(rec, 0, 8 + len + p[6]);
  if (version != 1) return;
  FastcgiRequest r = get_request(port);
  switch (type) {
    case FCGI_BEGIN_REQUEST: {
      uint32_t role = len >= 2 ? ((uint32_t)(uint8_t)content[0] << 8 | (uint8_t)content[1]) : 0;
      r.began = 1;
      put_request(port, r);
      if (r.active) {
        end_request(port, id, 40, FCGI_CANT_MPX_CONN);
      } else if (role != 1) {
        end_request(port, id, 40, FCGI_UNKNOWN_ROLE);
      } else {
        r.id = id;
        r.active = 1;
        put_request(port, r);
      }
      break;
    }
    case FCGI_ABORT_REQUEST:
      if (r.active && id == r.id) {
        r.aborted = r.stdin_done = r.params_done = 1;
        put_request(port, r);
        end_request(port, id, 0, FCGI_REQUEST_COMPLETE);
      } else {
        end_request(port, id, 40, FCGI_CANT_MPX_CONN);
      }
      break;
    case FCGI_PARAMS:
    case FCGI_STDIN: take_stream(port, r, type, id, content); break;
    case FCGI_GET_VALUES: get_values(port, content); break;
    default: {
      uint8_t body[8] = {type, 0, 0, 0, 0, 0, 0, 0};
      write_record(port, FCGI_UNKNOWN_TYPE, body, 8, id);
    }
  }
}

// Processes one whole record, reading from the connection (blocking) until
// one is there.  A web server that hangs up ends the request as aborted:
// nothing more can come for it, and waiting on would be for ever.
void pump(const Cell* port) {
  SerH rec = VAL_SERIES(misc_slot(port, M_RECORDS));
  if (has_record(rec)) {
    process_record(port);
    return;
  }
  Cell sub = *sub_port(port);
  save_value(&sub);
  Cell scratch;
  set_series(&scratch, T_BINARY, make_string(nullptr, 4096));
  save_value(&scratch);
  for (;;) {
    set_series_tail(VAL_SERIES(&scratch), 0);
    int32_t r = conn_read(&sub, &scratch, 4096);
    if (r <= 0) {
      FastcgiRequest q = get_request(port);
      q.aborted = q.stdin_done = q.params_done = 1;
      put_request(port, q);
      return;
    }
    rec = VAL_SERIES(misc_slot(port, M_RECORDS));
    append_series(rec, STR_HEAD(VAL_SERIES(&scratch)), (uint32_t)r);
    if (has_record(rec)) {
      process_record(port);
      return;
    }
  }
}

// A refused request says why; one aborted or given up by the web server
// is a timeout.
void check_request(const FastcgiRequest& r) {
  if (r.refused) {
    SaveMark keep;
    Cell a, b;
    set_text_field(&a, "FastCGI");
    save_value(&a);
    set_text_field(&b, refusal_text[r.refused]);
    save_value(&b);
    raise_error_args(ERR_BAD_BAD, &a, &b);
  }
  if (r.aborted) raise_error(ERR_TIMEOUT);
}

void pump_until_params(const Cell* port) {
  for (;;) {
    FastcgiRequest r = get_request(port);
    check_request(r);
    if (r.params_done) return;
    pump(port);
  }
}

// ---- the CGI object ------------------------------------------------------------------

Cell* make_cgi_object(const Cell* port) {
  pump_until_params(port);
  static const char* const names[][2] = {
      {"SERVER_SOFTWARE", "server-software"}, {"SERVER_NAME", "server-name"},
      {"GATEWAY_INTERFACE", "gateway-interface"}, {"SERVER_PROTOCOL", "server-protocol"},
      {"SERVER_PORT", "server-port"}, {"REQUEST_METHOD", "request-method"}, {"PATH_INFO", "path-info"},
      {"PATH_TRANSLATED", "path-translated"}, {"SCRIPT_NAME", "script-name"},
      {"QUERY_STRING", "query-string"}, {"REMOTE_HOST", "remote-host"}, {"REMOTE_ADDR", "remote-addr"},
      {"AUTH_TYPE", "auth-type"}, {"REMOTE_USER", "remote-user"}, {"REMOTE_IDENT", "remote-ident"},
      {"CONTENT_TYPE", "Content-Type"}, {"CONTENT_LENGTH", "content-length"}};
  Cell* opts = get_system_field(SYS_OPTIONS);
  if (opts->type != T_OBJECT) raise_error(ERR_INVALID_SPEC);
  int ci = find_canon_index(VAL_CTX(opts), canonical_word("cgi"));
  if (ci <= 0 || CTX_VALUE(VAL_CTX(opts), (uint32_t)ci)->type != T_OBJECT) raise_error(ERR_INVALID_SPEC);
  CtxH ctx = copy_context(VAL_CTX(CTX_VALUE(VAL_CTX(opts), (uint32_t)ci)), false);
  Cell obj;
  set_cell(&obj, T_OBJECT, ctx);
  save_value(&obj);
  SerH headers = make_block(nullptr, 8);
  Cell hb;
  set_series(&hb, T_BLOCK, headers);
  save_value(&hb);
  int hi = find_canon_index(ctx, canonical_word("other-headers"));
  if (hi > 0) *CTX_VALUE(ctx, (uint32_t)hi) = hb;
  SerH pairs = VAL_SERIES(misc_slot(port, M_PAIRS));
  for (uint32_t i = 0; i + 1 < SER_TAIL(pairs); i += 2) {
    std::string name = series_text(VAL_SERIES(BLK_AT(pairs, i)));
    Cell value = *BLK_AT(pairs, i + 1);
    for (auto& n : names) {
      if (name == n[0]) {
        int fi = find_canon_index(ctx, canonical_word(n[1]));
        if (fi > 0) *CTX_VALUE(ctx, (uint32_t)fi) = value;
      }
    }
    if (name.compare(0, 5, "HTTP_") == 0) {
      Cell nc = *BLK_AT(pairs, i);
      *append_value(headers) = nc;
      *append_value(headers) = value;
    }
  }
  *RESULT_CELL = obj;
  return RESULT_CELL;
}

// The port layer hands get-modes a block of set-word and value pairs: `cgi`
// is answered here, every other mode by the tcp connection.
void get_request_modes(const Cell* port, const Cell* pairs_cell) {
  Cell pairs = *pairs_cell;
  save_value(&pairs);
  Cell sub = *sub_port(port);
  save_value(&sub);
  Sym cgi = canonical_word("cgi");
  for (uint32_t i = VAL_INDEX(&pairs); i + 1 < VAL_TAIL(&pairs); i += 2) {
    Cell w = *BLK_AT(VAL_SERIES(&pairs), i);
    Cell v;
    if (VAL_CANON(&w) == cgi) {
      v = *make_cgi_object(port);
    } else {
      init_word(&w, VAL_SYM(&w), T_WORD);
      v = *call_port_action(&sub, A_GET_MODES, &w, nullptr, nullptr);
    }
    *BLK_AT(VAL_SERIES(&pairs), i + 1) = v;
  }
}

// ---- request port -------------------------------------------------------------------

int32_t request_read(const Cell* port, const Cell* buf) {
  check_handler_buffer(buf);
  for (;;) {
    FastcgiRequest r = get_request(port);
    check_request(r);
    if (r.params_done && (SER_TAIL(VAL_SERIES(misc_slot(port, M_STDIN))) > 0 || r.stdin_done)) break;
    pump(port);
  }
  SerH in = VAL_SERIES(misc_slot(port, M_STDIN));
  int32_t num = port_state_int(port, PS_NUM);
  uint32_t n = SER_TAIL(in);
  if (num >= 0 && (uint32_t)num < n) n = (uint32_t)num;
  if (n == 0) return 0;
  std::string piece((const char*)STR_HEAD(in), n);
  remove_series(in, 0, n);
  append_series(VAL_SERIES(buf), piece.data(), n);
  return (int32_t)n;
}

int32_t request_write(const Cell* port, const Cell* data) {
  check_handler_buffer(data);
  pump_until_params(port);
  int32_t num = port_state_int(port, PS_NUM);
  SerH s = VAL_SERIES(data);
  uint32_t at = VAL_INDEX(data);
  if (num < 0 || at + (uint32_t)num > SER_TAIL(s)) num = (int32_t)(SER_TAIL(s) > at ? SER_TAIL(s) - at : 0);
  std::string bytes((const char*)STR_HEAD(s) + at, (size_t)num);
  FastcgiRequest r = get_request(port);
  if (num > 0 && !r.answered) {
    r.answered = 1;
    put_request(port, r);
  }
  write_stream(port, FCGI_STDOUT, bytes, r.id);
  return num;
}

// The script failed: its error goes to the web server's log and, when the
// script sent nothing yet, the client is answered 500 rather than left
// with a bad gateway.  Nothing is told about a request already over.
void report_failure(const Cell* port, const Cell* error) {
  FastcgiRequest r = get_request(port);
  if (!r.active || r.aborted) return;
  SaveMark keep;
  SerH text = error_report(error);
  write_stream(port, FCGI_STDERR, series_text(text), r.id);
  if (!r.answered) {
    r.answered = 1;
    put_request(port, r);
    write_status_answer(port, failure_answer, r.id);
  }
}

void request_close(const Cell* port) {
  Cell sub = *sub_port(port);
  save_value(&sub);
  if (port_state_field(port, PS_MISC)->type == T_BLOCK) {
    FastcgiRequest r = get_request(port);
    if (!r.aborted && r.active) {
      // The web server may be gone already: the connection closes anyway.
      CatchScope scope;
      try {
        write_record(port, FCGI_STDOUT, nullptr, 0, r.id);
        end_request(port, r.id, r.app_status, FCGI_REQUEST_COMPLETE);
      } catch (const RaiseSignal&) {
        scope.restore();
      }
    }
  }
  if (sub.type == T_PORT) call_port_action(&sub, A_CLOSE, nullptr, nullptr, nullptr);
}

Cell* fastcgi_on_init(Cell* frame, Cell& port) {
  if (making_request) {
    *RESULT_CELL = port;
    return RESULT_CELL;
  }
  // fastcgi://:port or fastcgi:// (the inherited socket); a host
  // cannot be served.
  Cell* spec = &frame[PSLOT_ARG];
  std::string port_text;
  if (spec->type == T_URL) {
    std::string u = series_text(VAL_SERIES(spec), VAL_INDEX(spec));
    size_t at = u.find("://");
    std::string rest = at == std::string::npos ? "" : u.substr(at + 3);
    size_t slash = rest.find('/');
    if (slash != std::string::npos) rest = rest.substr(0, slash);
    size_t colon = rest.find(':');
    std::string host = rest.substr(0, colon);
    if (!host.empty()) raise_error(ERR_FEATURE_NA);
    if (colon != std::string::npos) {
      port_text = rest.substr(colon + 1);
      if (port_text.empty() || port_text.size() > 5 ||
          port_text.find_first_not_of("0123456789") != std::string::npos)
        raise_error_arg(ERR_INVALID_SPEC, spec);
      set_integer(port_field(&port, PF_PORT_ID), std::stoi(port_text));
    }
    *port_field(&port, PF_URL) = *spec;
  } else {
    Cell* h = port_field(&port, PF_HOST);
    if (h->type == T_STRING && VAL_TAIL(h) > VAL_INDEX(h)) raise_error(ERR_FEATURE_NA);
  }
  init_state(&port);
  set_port_state_int(&port, PS_FUNC, listen_row);
  set_port_flags(&port, port_flags(&port) | PORT_PASS_THRU);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* fastcgi_on_open(Cell*, Cell&) {
  raise_error(ERR_FEATURE_NA);
}

Cell* fastcgi_on_read(Cell* frame, Cell& port) {
  return result_int(request_read(&port, &frame[PSLOT_ARG]));
}

Cell* fastcgi_on_write(Cell* frame, Cell& port) {
  return result_int(request_write(&port, &frame[PSLOT_ARG]));
}

Cell* fastcgi_on_close(Cell*, Cell& port) {
  request_close(&port);
  return UNSET_CELL;
}

Cell* fastcgi_on_query(Cell*, Cell& port) {
  Cell sub = *sub_port(&port);
  save_value(&sub);
  return call_port_action(&sub, A_QUERY, nullptr, nullptr, nullptr);
}

Cell* fastcgi_on_get_modes(Cell* frame, Cell& port) {
  get_request_modes(&port, &frame[PSLOT_ARG]);
  return UNSET_CELL;
}

// `failed` (an error) reports the script's failure; every other mode is
// the tcp connection's.
Cell* fastcgi_on_set_modes(Cell* frame, Cell& port) {
  Cell pairs = frame[PSLOT_ARG];
  save_value(&pairs);
  Cell sub = *sub_port(&port);
  save_value(&sub);
  Sym failed = canonical_word("failed");
  SerH rest = make_block(nullptr, 8);
  Cell rv;
  set_series(&rv, T_BLOCK, rest);
  save_value(&rv);
  for (uint32_t i = VAL_INDEX(&pairs); i + 1 < VAL_TAIL(&pairs); i += 2) {
    Cell w = *BLK_AT(VAL_SERIES(&pairs), i);
    Cell v = *BLK_AT(VAL_SERIES(&pairs), i + 1);
    if (VAL_CANON(&w) != failed) {
      *append_value(rest) = w;
      *append_value(rest) = v;
    } else if (v.type == T_ERROR) {
      report_failure(&port, &v);
    } else {
      raise_error_arg(ERR_INVALID_ARG, &v);
    }
  }
  if (SER_TAIL(rest) == 0) return UNSET_CELL;
  return call_port_action(&sub, A_SET_MODES, &rv, nullptr, nullptr);
}

// ---- listen port ----------------------------------------------------------------------

void listen_open(const Cell* port) {
  Cell* id = port_field(port, PF_PORT_ID);
  std::string spec;
  if (id->type == T_INTEGER) {
    spec = "make port! [scheme: 'tcp port-id: " + std::to_string(VAL_INT(id)) + "]";
  } else {
    if (!(boot_options.flags & BOOT_FASTCGI)) {
      Cell* url = port_field(port, PF_URL);
      raise_error_arg(ERR_INVALID_SPEC, url);
    }
    spec = "make port! [scheme: 'tcp port-id: 'fastcgi-listen]";
  }
  Cell sub = *do_string(spec.c_str());
  save_value(&sub);
  if (sub.type != T_PORT) raise_error(ERR_INVALID_SPEC);
  // The socket is made as the listen port says: local-ip narrows it to one
  // address, and the backlog bounds the connections the system holds while
  // the responder serves one (past it a web server's connects are dropped
  // and sent again only seconds later).  The inherited socket is as made.
  if (id->type == T_INTEGER) {
    for (int field : {PF_BACKLOG, PF_LOCAL_IP}) *port_field(&sub, field) = *port_field(port, field);
  }
  Cell opener = *do_string("func [p] [open/binary/direct p]");
  save_value(&opener);
  call_function_list(&opener, &sub, 1);
  // The responder waits for its next request as long as it takes.
  set_none(port_field(&sub, PF_TIMEOUT));
  *port_field(port, PF_SUB_PORT) = sub;
  // The number listened on: the one the system chose for port 0, or the
  // socket handed over.
  *port_field(port, PF_PORT_ID) = *port_field(&sub, PF_PORT_ID);
  // Not in lines mode: print's output reaches the web server as written,
  // each line end once.
  set_port_flags(port, port_flags(port) | PORT_OPEN | PORT_DIRECT | PORT_PASS_THRU);
}

Cell* listen_pick(const Cell* port) {
  Cell sub = *sub_port(port);
  save_value(&sub);
  if (sub.type != T_PORT) raise_error(ERR_INVALID_SPEC);
  Cell one;
  set_integer(&one, 1);
  Cell conn = *call_port_action(&sub, A_PICK, &one, nullptr, nullptr);
  save_value(&conn);
  if (conn.type != T_PORT) return NONE_CELL;
  Cell scheme;
  init_word(&scheme, intern_word("fastcgi"), T_WORD);
  Cell spec;
  set_series(&spec, T_BLOCK, make_block(nullptr, 2));
  save_value(&spec);
  Cell sw;
  init_word(&sw, intern_word("scheme"), T_SET_WORD);
  *append_value(VAL_SERIES(&spec)) = sw;
  init_word(&scheme, intern_word("fastcgi"), T_LIT_WORD);
  *append_value(VAL_SERIES(&spec)) = scheme;
  making_request = true;
  Cell req;
  try {
    req = *port_from_spec(&spec, 0);
  } catch (...) {
    making_request = false;
    throw;
  }
  making_request = false;
  save_value(&req);
  if (req.type != T_PORT) {
    call_port_action(&conn, A_CLOSE, nullptr, nullptr, nullptr);
    raise_error(ERR_INVALID_SPEC);
  }
  init_state(&req);
  *port_field(&req, PF_SUB_PORT) = conn;
  *port_field(&req, PF_TIMEOUT) = *port_field(port, PF_TIMEOUT);
  uint32_t lf = port_flags(port);
  set_port_state_int(&req, PS_FUNC, fastcgi_row);
  if (lf & PORT_WITH) {
    *port_state_field(&req, PS_WITH) = *port_state_field(port, PS_WITH);
  } else {
    set_series(port_state_field(&req, PS_WITH), T_STRING, make_string_c("\r\n"));
  }
  set_port_flags(&req, (lf & 0x960) | PORT_DIRECT | PORT_OPEN | PORT_WRITE | PORT_READ);
  add_open_port(&req);
  *RESULT_CELL = req;
  return RESULT_CELL;
}

Cell* fastcgi_listen_on_pick(Cell*, Cell& port) {
  return listen_pick(&port);
}

Cell* fastcgi_listen_on_init(Cell*, Cell& port) {
  init_state(&port);
  set_port_flags(&port, port_flags(&port) | PORT_PASS_THRU);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* fastcgi_listen_on_open(Cell*, Cell& port) {
  listen_open(&port);
  return UNSET_CELL;
}

Cell* fastcgi_listen_on_close(Cell*, Cell& port) {
  Cell sub = *sub_port(&port);
  save_value(&sub);
  if (sub.type == T_PORT) call_port_action(&sub, A_CLOSE, nullptr, nullptr, nullptr);
  set_none(port_field(&port, PF_SUB_PORT));
  return UNSET_CELL;
}

// query and the modes are the listening socket's, the sub-port's.
template <int action>
Cell* fastcgi_listen_on_query(Cell* frame, Cell& port) {
  Cell sub = *sub_port(&port);
  save_value(&sub);
  if (sub.type != T_PORT) raise_bad_port_action(action);
  return call_port_action(&sub, action, action == A_QUERY ? nullptr : &frame[PSLOT_ARG], nullptr, nullptr);
}

// Takes what the connection has now, without waiting, and processes the
// whole records it completes.  A connection at its end (or failed) ends
// the request as a blocking read would.
void pump_without_waiting(const Cell* port) {
  Cell sub = *sub_port(port);
  save_value(&sub);
  uint32_t flags = port_flags(&sub);
  set_port_flags(&sub, flags | PORT_NO_WAIT);
  Cell scratch;
  set_series(&scratch, T_BINARY, make_string(nullptr, 4096));
  save_value(&scratch);
  int32_t r = -4;   // nothing there
  CatchScope scope;
  try {
    r = conn_read(&sub, &scratch, 4096);
  } catch (const RaiseSignal&) {
    // A connection in async read mode says would-block: nothing yet.
    set_port_flags(&sub, flags);
    if (THROWN_CELL->type != T_ERROR || VAL_ERR_CODE(THROWN_CELL) != ERR_WOULD_BLOCK) throw;
    scope.restore();
  } catch (...) {
    set_port_flags(&sub, flags);
    throw;
  }
  set_port_flags(&sub, flags);
  if (r == 0 || r == -1) {
    FastcgiRequest q = get_request(port);
    q.aborted = q.stdin_done = q.params_done = 1;
    put_request(port, q);
  } else if (r > 0) {
    append_series(VAL_SERIES(misc_slot(port, M_RECORDS)), STR_HEAD(VAL_SERIES(&scratch)), (uint32_t)r);
  }
  while (has_record(VAL_SERIES(misc_slot(port, M_RECORDS)))) process_record(port);
}

bool request_ready(const Cell* port) {
  FastcgiRequest r = get_request(port);
  return r.aborted || r.stdin_done || SER_TAIL(VAL_SERIES(misc_slot(port, M_STDIN))) > 0;
}

// The connection's own hook arms its socket (or leaves the node without
// one when it is closed or set to ignore).
PortWaitAnswer sub_port_wait_check(WaitNode* node, const Cell* port) {
  SaveMark keep;
  Cell sub = *sub_port(port);
  save_value(&sub);
  PortWaitHook hook = sub.type == T_PORT ? scheme_wait_hook(port_state_int(&sub, PS_FUNC)) : nullptr;
  if (!hook || !(port_flags(&sub) & PORT_OPEN)) {
    node->kind = WAIT_NONE;
    return PORT_WAIT_ARMED;
  }
  return hook(node, &sub) == PORT_WAIT_READY ? PORT_WAIT_READY : PORT_WAIT_ARMED;
}

// A request port is ready when it has STDIN content or STDIN has ended
// (or the request is over); records waiting on the connection are taken
// first, so a wait never sleeps on data already come.
PortWaitAnswer fastcgi_wait_check(WaitNode* node, const Cell* port) {
  if (port_state_field(port, PS_MISC)->type != T_BLOCK || sub_port(port)->type != T_PORT ||
      !(port_flags(sub_port(port)) & PORT_OPEN)) {
    node->kind = WAIT_NONE;
    return PORT_WAIT_ARMED;
  }
  SaveMark keep;
  if (request_ready(port)) return PORT_WAIT_READY;
  pump_without_waiting(port);
  if (request_ready(port)) return PORT_WAIT_READY;
  sub_port_wait_check(node, port);
  return PORT_WAIT_ARMED;
}

// The listen port is ready when its tcp listener has a connection to take.
PortWaitAnswer fastcgi_listen_wait_check(WaitNode* node, const Cell* port) { return sub_port_wait_check(node, port); }

// A listening socket as standard input is how web servers and spawn-fcgi
// start a responder.
bool stdin_is_listening() {
  int yes = 0;
  socklen_t len = sizeof yes;
  return getsockopt(0, SOL_SOCKET, SO_ACCEPTCONN, &yes, &len) == 0 && yes;
}

// ---- the subsystem ---------------------------------------------------------------

}  // namespace

// The record's schemes are registered before this runs.
bool fastcgi_component_init() {
  fastcgi_row = find_scheme_row(canonical_word("fastcgi"));
  listen_row = find_scheme_row(canonical_word("fastcgi-listen"));
  return true;
}

namespace {

// Responder mode is the host's choice: how this run's standard input came.
void start_fastcgi() {
  if (stdin_is_listening()) {
    boot_options.flags |= BOOT_FASTCGI;
    do_string("system/options/boot-flags: system/options/boot-flags or 8192");
  }
}

const SchemeOps fastcgi_scheme_ops = {
    .init = fastcgi_on_init,
    .open = fastcgi_on_open,
    .read = fastcgi_on_read,
    .write = fastcgi_on_write,
    .close = fastcgi_on_close,
    .query = fastcgi_on_query,
    .awake = port_answer_none,
    .get_modes = fastcgi_on_get_modes,
    .set_modes = fastcgi_on_set_modes,
    .wait_hook = fastcgi_wait_check,
};
const SchemeOps fastcgi_listen_scheme_ops = {
    .init = fastcgi_listen_on_init,
    .open = fastcgi_listen_on_open,
    .close = fastcgi_listen_on_close,
    .query = fastcgi_listen_on_query<A_QUERY>,
    .awake = port_answer_none,
    .pick = fastcgi_listen_on_pick,
    .get_modes = fastcgi_listen_on_query<A_GET_MODES>,
    .set_modes = fastcgi_listen_on_query<A_SET_MODES>,
    .wait_hook = fastcgi_listen_wait_check,
};
const SchemeEntry fastcgi_schemes[] = {
    {"fastcgi", &fastcgi_scheme_ops},
    {"fastcgi-listen", &fastcgi_listen_scheme_ops},
    {},
};

}  // namespace

const Subsystem fastcgi_subsystem = {
    .name = "fastcgi",
    .start = start_fastcgi,
    .schemes = fastcgi_schemes,
    .component = &comp_fastcgi_component,
};

static const ImageSlot fastcgi_slots[] = {
    IMAGE_SLOT(fastcgi_row, IMAGE_BYTES),
    IMAGE_SLOT(listen_row, IMAGE_BYTES),
};
static ImageSlotsRegistration fastcgi_image_slots(fastcgi_slots);
