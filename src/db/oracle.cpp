// The oracle scheme: Oracle databases through the client library's
// version 7 call interface, loaded at first use, following the database
// port model of db.h.
//
// The client keeps the addresses of the areas it is given (the login data
// area and host data area of a connection, a statement's cursor area and
// the column buffers it fills at each fetch) from one call to the next, so
// those live in C++ records that never move, not in series; a port's
// `port-id` is the block [handle none none], the handle naming a row of
// the record table.  Every call is synchronous and none calls back into
// the interpreter.
//
// Values are bound to the statement's placeholders (":name" or "&name"
// outside quoted literals), never pasted into the text; the catalog
// shortcuts put their patterns into the text as quoted literals.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "boot_consts.h"
#include "boot_images.h"
#include "comp_oracle.h"
#include "db/db.h"
#include "kernel/core.h"
#include "platform/lazylib.h"
#include "ports/security.h"
#include "ports/subsystem.h"

namespace {

const char OR[] = "Oracle";

// The entry points, with the version 7 interface's argument types spelt
// in plain C types: the data areas are opaque to us.
typedef int sword;
struct OracleLibrary {
  sword (*olog)(void* lda, unsigned char* hda, const char* uid, sword uidl, const char* pswd, sword pswdl,
                const char* conn, sword connl, uint32_t mode);
  sword (*ologof)(void* lda);
  sword (*oopen)(void* cda, void* lda, const char* dbn, sword dbnl, sword arsize, const char* uid, sword uidl);
  sword (*oparse)(void* cda, const char* sql, int32_t sqll, sword defflg, uint32_t lngflg);
  sword (*orol)(void* lda);
  sword (*oclose)(void* cda);
  sword (*ocof)(void* lda);
  sword (*ocom)(void* lda);
  sword (*ocon)(void* lda);
  sword (*odescr)(void* cda, sword pos, int32_t* dbsize, int16_t* dbtype, char* cbuf, int32_t* cbufl,
                  int32_t* dsize, int16_t* prec, int16_t* scale, int16_t* nullok);
  sword (*oerhms)(void* lda, int16_t rcode, char* buf, sword bufsiz);
  sword (*oexec)(void* cda);
  sword (*ofetch)(void* cda);
  sword (*odefin)(void* cda, sword pos, unsigned char* buf, sword bufl, sword ftype, sword scale, int16_t* indp,
                  const char* fmt, sword fmtl, sword fmtt, uint16_t* rlen, uint16_t* rcode);
  sword (*obndrv)(void* cda, const char* sqlvar, sword sqlvl, unsigned char* progv, sword progvl, sword ftype,
                  sword scale, int16_t* indp, const char* fmt, sword fmtl, sword fmtt);
};
const char* const routine_names[] = {"olog",  "ologof", "oopen", "oparse", "orol",   "oclose", "ocof",  "ocom",
                                     "ocon",  "odescr", "oerhms", "oexec", "ofetch", "odefin", "obndrv"};

OracleLibrary lib;
int lib_state = 0;   // 0 not tried, 1 loaded, -1 missing

void load_oracle_client() {
  if (!load_lazy_table("libclntsh.so", routine_names, lib, lib_state)) db_raise(OR, "Unable to locate client library.");
}

// ---- records -------------------------------------------------------------------------

struct OracleColumn {
  int16_t type = 0;
  int32_t size = 0;
  int16_t indicator = 0;
  uint16_t length = 0, code = 0;
  size_t at = 0;
};

// A connection (its own login area and host data area) or a statement
// (its cursor area; `conn` names its connection's record).
struct OracleRecord {
  bool connection = false;
  int32_t conn = 0;
  alignas(16) unsigned char area[64] = {};
  alignas(16) unsigned char hda[256] = {};
  // Filled by describe_columns in position order and never resized after odefin has been given the
  // addresses of each entry's indicator, length and code fields, so those addresses stay valid
  // until the next describe.
  std::vector<OracleColumn> columns;
  // One block holding every column's fetch buffer at the offsets in OracleColumn::at; it is
  // assigned only after all columns are described, so the addresses passed to odefin do not move.
  std::vector<unsigned char> buffers;
  std::vector<std::string> bound;   // bound values, read by the client at oexec
  // One indicator per bound value, -1 for none and 0 otherwise; its addresses go to obndrv
  // together with the bound strings.
  std::vector<int16_t> bound_null;
};

// Records are held through unique_ptr so the data areas keep their addresses when the vector
// grows; a closed port leaves a null slot that add_record reuses.
std::vector<std::unique_ptr<OracleRecord>> records;

// Handles are 1-based so that 0 can mean "no record". For example, with slots [A, null, C], a new
// record takes slot index 1 and gets handle 2; with no free slot it is appended and gets handle
// size().
int32_t add_record(std::unique_ptr<OracleRecord> r) {
  for (size_t i = 0; i < records.size(); i++)
    if (!records[i]) {
      records[i] = std::move(r);
      return (int32_t)i + 1;
    }
  records.push_back(std::move(r));
  return (int32_t)records.size();
}

// Returns 0 for any port-id that is not a non-empty block starting with an integer between 1 and
// the table size; a freed slot still passes this check, and record_of then yields null from its
// empty pointer.
int32_t handle_number(const Cell* port) {
  Cell* id = port_field(port, PF_PORT_ID);
  if (id->type != T_BLOCK || count_remaining_units(id) < 1) return 0;
  Cell* h = VAL_BLK(id);
  if (h->type != T_INTEGER || VAL_INT(h) < 1 || (size_t)VAL_INT(h) > records.size()) return 0;
  return VAL_INT(h);
}

OracleRecord* record_of(const Cell* port) {
  int32_t n = handle_number(port);
  return n ? records[(size_t)n - 1].get() : nullptr;
}

// Builds a three-element block whose first element is the handle and whose other two are left as
// appended, then stores it as the port's port-id.
void set_port_id(const Cell* port, int32_t handle) {
  Cell b;
  set_series(&b, T_BLOCK, make_block(nullptr, 3));
  save_value(&b);
  set_integer(append_value(VAL_SERIES(&b)), handle);
  append_value(VAL_SERIES(&b));
  append_value(VAL_SERIES(&b));
  *port_field(port, PF_PORT_ID) = b;
}

// Frees the record and clears the port-id, so later record_of calls on this port return null and
// is_live reports false.
void drop_record(const Cell* port) {
  int32_t n = handle_number(port);
  if (n) records[(size_t)n - 1].reset();
  set_none(port_field(port, PF_PORT_ID));
}

// A statement reaches its connection's login area through the handle in conn; if that connection
// has been dropped, the result is null and errors fall back to a bare code.
void* login_area(OracleRecord* r) {
  if (r->connection) return r->area;
  OracleRecord* c = r->conn >= 1 && (size_t)r->conn <= records.size() ? records[(size_t)r->conn - 1].get() : nullptr;
  return c ? c->area : nullptr;
}

// Asks the client for the message text of code through the login area; with a null area or empty
// text the message becomes "ORA-" plus the number, for example "ORA-1017".
[[noreturn]] void raise_oracle(void* lda, sword code) {
  char buf[512] = {};
  if (lda) lib.oerhms(lda, (int16_t)code, buf, sizeof buf);
  std::string text(buf, strnlen(buf, sizeof buf));
  if (text.empty()) text = "ORA-" + std::to_string(code);
  db_raise(OR, text);
}

// A connection counts as usable only when its record exists and the port is flagged open;
// otherwise the closed-database error names the host.
OracleRecord* connection_of(const Cell* db) {
  OracleRecord* r = record_of(db);
  if (!r || !(port_flags(db) & PORT_OPEN)) db_raise_database_closed(port_field(db, PF_HOST));
  return r;
}

// A statement needs its own record, a port in its sub-port field, and a live record for that port;
// otherwise it raises the not-open error.
OracleRecord* statement_of(const Cell* stmt) {
  OracleRecord* r = record_of(stmt);
  Cell* db = port_field(stmt, PF_SUB_PORT);
  if (!r || db->type != T_PORT || !record_of(db)) raise_error_arg(ERR_NOT_OPEN, port_field(stmt, PF_HOST));
  return r;
}

// Non-string values give an empty string instead of an error.
std::string text_of(const Cell* v) {
  std::string s;
  if (is_any_string(v->type)) db_string_bytes(v, &s);
  return s;
}

// ---- settings -----------------------------------------------------------------------------

void apply_settings(const Cell* db) {
  // auto-commit must be a logic value: true calls ocon and false calls ocof on the connection's
  // login area, and a nonzero result raises with the client's message.
  OracleRecord* c = connection_of(db);
  Cell* ac = db_locals_field(db, "auto-commit");
  if (!ac || ac->type != T_LOGIC) db_raise(OR, "auto-commit must be of type: logic!");
  sword r = VAL_LOGIC(ac) ? lib.ocon(c->area) : lib.ocof(c->area);
  if (r) raise_oracle(c->area, r);
  Cell* access = db_locals_field(db, "access");
  // access is only type-checked here; its value is not passed to the client.
  if (!access || !is_word_kind(access->type)) db_raise(OR, "access must be of type: word!");
}

// Each commit or rollback word in the block is run in order, and the connection is looked up again
// for each one. Any word is refused while auto-commit is true.
void transaction_words(const Cell* db, const Cell* block) {
  uint32_t n = count_remaining_units(block);
  const Cell* items = VAL_BLK(block);
  for (uint32_t i = 0; i < n; i++) {
    bool commit = db_word_starts(&items[i], "commit", 6);
    if (!commit && !db_word_starts(&items[i], "rollback", 6)) continue;
    OracleRecord* c = connection_of(db);
    Cell* ac = db_locals_field(db, "auto-commit");
    if (ac && ac->type == T_LOGIC && VAL_LOGIC(ac)) db_raise(OR, "Cannot use transactions on this port");
    sword r = commit ? lib.ocom(c->area) : lib.orol(c->area);
    if (r) raise_oracle(c->area, r);
  }
}

// ---- connecting ------------------------------------------------------------------------------

// The client library reaches the database the connection names: the net
// check sees that name (the text after "@" of a user/password@database
// target, never the password), before the library is asked.
void check_logon_policy(const Cell* db) {
  // The checked name is the host when one is given. Otherwise it is the text after the last "@" of
  // the target, for example "scott/tiger@orcl" gives "orcl", and a target with no "@" is checked
  // as "local database".
  std::string name;
  if (port_field(db, PF_HOST)->type != T_NONE) {
    name = text_of(port_field(db, PF_HOST));
  } else {
    std::string target = text_of(port_field(db, PF_TARGET));
    size_t at = target.rfind('@');
    name = at == std::string::npos ? "local database" : target.substr(at + 1);
  }
  db_check_policy(SEC_ACT_WRITE, SEC_NET, name);
}

void logon(const Cell* db) {
  // The policy check comes before any record is made or the client is called, so a refused logon
  // touches nothing.
  check_logon_policy(db);
  auto rec = std::make_unique<OracleRecord>();
  rec->connection = true;
  OracleRecord* c = rec.get();
  std::string host = text_of(port_field(db, PF_HOST)), target = text_of(port_field(db, PF_TARGET));
  Cell* user = port_field(db, PF_USER);
  Cell* pass = port_field(db, PF_PASS);
  sword r;
  // With a host, the user and password are passed separately when both are strings, and otherwise
  // as null with length -1. Without a host, the whole target text goes in the user argument and
  // the client splits it.
  if (port_field(db, PF_HOST)->type != T_NONE) {
    if (is_any_string(user->type) && is_any_string(pass->type)) {
      std::string u = text_of(user), p = text_of(pass);
      r = lib.olog(c->area, c->hda, u.c_str(), (sword)u.size(), p.c_str(), (sword)p.size(), host.c_str(),
                   (sword)host.size(), 0);
    } else {
      r = lib.olog(c->area, c->hda, nullptr, -1, nullptr, -1, host.c_str(), (sword)host.size(), 0);
    }
  } else {
    r = lib.olog(c->area, c->hda, target.c_str(), (sword)target.size(), nullptr, -1, nullptr, -1, 0);
  }
  // On failure the record has not been added to the table, so no handle is taken.
  if (r) raise_oracle(c->area, r);
  set_port_id(db, add_record(std::move(rec)));
  set_port_state_int(db, PS_TAIL, 0);
  set_port_flags(db, port_flags(db) | 0x480203);
  // Runs last because it finds the connection through the port-id and flags set just above.
  apply_settings(db);
}

void open_statement(const Cell* db, const Cell* stmt) {
  connection_of(db);
  auto rec = std::make_unique<OracleRecord>();
  // The statement remembers its connection by handle, not by pointer, so login_area can detect a
  // dropped connection.
  rec->conn = handle_number(db);
  OracleRecord* s = rec.get();
  int32_t h = add_record(std::move(rec));
  // The port-id is set before oopen so that a failure can release the slot through drop_record.
  set_port_id(stmt, h);
  sword r = lib.oopen(s->area, login_area(s), nullptr, -1, -1, nullptr, -1);
  if (r) {
    // The login area belongs to the connection's record, so it stays valid after the statement's
    // own record is dropped.
    void* lda = login_area(s);
    drop_record(stmt);
    raise_oracle(lda, r);
  }
  *port_field(stmt, PF_HOST) = *port_field(db, PF_HOST);
  *port_field(stmt, PF_TARGET) = *port_field(db, PF_TARGET);
  set_port_state_int(stmt, PS_TAIL, 0);
  set_port_state_int(stmt, PS_FPOS, 0);
}

void close_statement(const Cell* stmt) {
  OracleRecord* s = record_of(stmt);
  if (!s) return;
  // The record is dropped whether or not oclose fails, and the error, if any, is raised
  // afterwards.
  sword r = lib.oclose(s->area);
  void* lda = login_area(s);
  drop_record(stmt);
  if (r) raise_oracle(lda, r);
}

void close_database(const Cell* db) {
  // Works on a copy of the sub-port block, because the field is replaced with a fresh empty block
  // once every statement has been closed.
  Cell block = *port_field(db, PF_SUB_PORT);
  save_value(&block);
  if (block.type == T_BLOCK) {
    SerH b = VAL_SERIES(&block);
    for (uint32_t i = 0; i < SER_TAIL(b); i++) {
      Cell stmt = *BLK_AT(b, i);
      if (stmt.type != T_PORT) continue;
      set_port_flags(&stmt, PORT_CLOSED);
      remove_open_port(&stmt);   // a statement opened again is on the list
      close_statement(&stmt);
    }
  }
  set_series(port_field(db, PF_SUB_PORT), T_BLOCK, make_block(nullptr, 4));
  OracleRecord* c = record_of(db);
  if (!c) return;
  // As with statements, the connection record is dropped even when ologof fails, and the message
  // is read before the drop.
  sword r = lib.ologof(c->area);
  if (r) {
    char buf[512] = {};
    lib.oerhms(c->area, (int16_t)r, buf, sizeof buf);
    drop_record(db);
    db_raise(OR, std::string(buf, strnlen(buf, sizeof buf)));
  }
  drop_record(db);
}

// ---- running statements ---------------------------------------------------------------------

// The placeholders: ":" or "&" and a name, outside single-quoted literals.
std::vector<std::string> placeholder_names(const std::string& sql) {
  std::vector<std::string> names;
  auto name_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#';
  };
  bool quoted = false;
  // A quote toggles the literal state, so a doubled quote inside a literal leaves it still quoted.
  // For example, "SELECT :a FROM t WHERE x = 'b:c' AND y = &id_2" gives [":a", "&id_2"]; a ":" not
  // followed by a name character, as in ":=", is skipped.
  for (size_t i = 0; i < sql.size(); i++) {
    char c = sql[i];
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted && (c == ':' || c == '&') && i + 1 < sql.size() && name_char(sql[i + 1])) {
      size_t j = i + 1;
      while (j < sql.size() && name_char(sql[j])) j++;
      names.push_back(sql.substr(i, j - i));
      // Resumes after the name, so ":ab" is taken once, not also as "b".
      i = j - 1;
    }
  }
  return names;
}

// A value's external type and bytes.
sword external_value(const Cell* v, std::string* bytes, bool* null) {
  *null = false;
  // Returns the client's external type code for the bytes written to *bytes. Logic values become
  // the integer 1 or 0, and money goes through its text form into a double.
  switch (v->type) {
    // Only the null flag is set here; bind_args turns it into an indicator of -1.
    case T_NONE: *null = true; return 10;
    case T_LOGIC: case T_INTEGER: {
      int32_t n = v->type == T_LOGIC ? (VAL_LOGIC(v) ? 1 : 0) : VAL_INT(v);
      bytes->assign((const char*)&n, sizeof n);
      return 3;
    }
    case T_DECIMAL: case T_MONEY: {
      double d = v->type == T_DECIMAL ? get_double(v) : strtod(db_money_number(v).c_str(), nullptr);
      bytes->assign((const char*)&d, sizeof d);
      return 4;
    }
    case T_BINARY: db_string_bytes(v, bytes); return 23;
    case T_BLOCK: *bytes = db_formed(v, true); return 1;
    default:
      // Values without string bytes are sent as their formed text.
      if (!db_string_bytes(v, bytes)) *bytes = db_formed(v, false);
      return 1;
  }
}

void bind_args(OracleRecord* s, const std::string& sql, const Cell* values, uint32_t n) {
  std::vector<std::string> names = placeholder_names(sql);
  s->bound.clear();
  s->bound_null.clear();
  if (names.empty()) return;
  // The i-th placeholder in the text gets the i-th value, and each occurrence counts, so ":a ...
  // :a" needs two values; values beyond the placeholder count are ignored.
  if (names.size() > n) raise_error(ERR_INVALID_ARG);
  // All strings are sized before any address is taken, and this vector is not touched again until
  // the next call, so the pointers given to obndrv stay valid through oexec.
  s->bound.resize(names.size());
  s->bound_null.resize(names.size());
  std::vector<sword> types(names.size());
  for (size_t i = 0; i < names.size(); i++) {
    bool null;
    types[i] = external_value(&values[i], &s->bound[i], &null);
    s->bound_null[i] = null ? -1 : 0;
  }
  for (size_t i = 0; i < names.size(); i++) {
    std::string& b = s->bound[i];
    sword r = lib.obndrv(s->area, names[i].c_str(), (sword)names[i].size(), (unsigned char*)b.data(), (sword)b.size(),
                         types[i], -1, &s->bound_null[i], nullptr, -1, -1);
    if (r) raise_oracle(login_area(s), r);
  }
}

void describe_columns(OracleRecord* s) {
  s->columns.clear();
  // Describes columns from position 1 upward until odescr returns 1007; a negative size is stored
  // as 0.
  for (sword pos = 1;; pos++) {
    int32_t dbsize = 0, cbufl = 64, dsize = 0;
    int16_t dbtype = 0, prec = 0, scale = 0, nullok = 0;
    char cbuf[64];
    sword r = lib.odescr(s->area, pos, &dbsize, &dbtype, cbuf, &cbufl, &dsize, &prec, &scale, &nullok);
    if (r == 1007) break;
    if (r) raise_oracle(login_area(s), r);
    OracleColumn c;
    c.type = dbtype;
    c.size = dsize < 0 ? 0 : dsize;
    s->columns.push_back(c);
  }
  size_t total = 0;
  for (OracleColumn& c : s->columns) {
    c.at = total;
    // Each buffer gets its size plus one byte, rounded up to a multiple of 4. For example, sizes
    // 10 and 0 take 12 and 4 bytes, at offsets 0 and 12.
    total += ((size_t)c.size + 1 + 3) & ~(size_t)3;
  }
  s->buffers.assign(total, 0);
  for (size_t i = 0; i < s->columns.size(); i++) {
    OracleColumn& c = s->columns[i];
    sword ftype = 5;
    switch (c.type) {
      // Only these type codes are fetched as their own type; every other column is fetched with
      // type 5.
      case 9: case 23: case 24: case 94: case 95: case 112: case 113: ftype = c.type; break;
    }
    sword r = lib.odefin(s->area, (sword)(i + 1), s->buffers.data() + c.at, c.size + 1, ftype, -1, &c.indicator,
                         nullptr, -1, -1, &c.length, &c.code);
    if (r) raise_oracle(login_area(s), r);
  }
}

// The function type of the statement just parsed, from the cursor area.
uint16_t function_type(OracleRecord* s) {
  uint16_t ft;
  // The function type is read from bytes 2 and 3 of the cursor area filled by oparse.
  memcpy(&ft, s->area + 2, 2);
  return ft;
}

void execute(const Cell* stmt, const std::string& sql, const Cell* values, uint32_t n) {
  OracleRecord* s = statement_of(stmt);
  // The order matters: parse, then bind, then describe and define (only when the function type is
  // 4), then execute. A statement that is not described keeps no columns, so fetch_row returns
  // false at once.
  sword r = lib.oparse(s->area, sql.c_str(), (int32_t)sql.size(), 0, 2);
  if (r) raise_oracle(login_area(s), r);
  bind_args(s, sql, values, n);
  s->columns.clear();
  if (function_type(s) == 4) describe_columns(s);
  r = lib.oexec(s->area);
  if (r) raise_oracle(login_area(s), r);
  // The fetch position restarts at 0 for each execution.
  set_port_state_int(stmt, PS_FPOS, 0);
}

// Doubles each single quote, so O'Brien becomes 'O''Brien', which keeps the pattern a literal that
// placeholder_names does not scan for placeholders.
std::string quoted(const std::string& t) {
  std::string out = "'";
  for (char c : t) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

void run_catalog(const Cell* stmt, bool tables, const Cell* items, uint32_t n) {
  static const char* const table_fields[] = {"TABLE_NAME", "OWNER", "TABLE_TYPE"};
  static const char* const column_fields[] = {"TABLE_NAME", "COLUMN_NAME", "OWNER"};
  std::string sql = tables ? "SELECT * FROM all_catalog " : "SELECT * FROM all_tab_columns ";
  bool first = true;
  // Up to three string patterns, matched by position against the field list, where empty or
  // non-string items are skipped. For example, tables with ["EMP%", none, "T"] gives "SELECT *
  // FROM all_catalog WHERE (TABLE_NAME LIKE 'EMP%') AND (TABLE_TYPE LIKE 'T')".
  for (uint32_t k = 0; k < 3 && k < n; k++) {
    std::string t;
    if (items[k].type != T_STRING || !db_string_bytes(&items[k], &t) || t.empty()) continue;
    sql += first ? "WHERE (" : " AND (";
    sql += std::string(tables ? table_fields[k] : column_fields[k]) + " LIKE " + quoted(t) + ")";
    first = false;
  }
  execute(stmt, sql, nullptr, 0);
}

void run_query_block(const Cell* stmt, const Cell* block) {
  Cell reduced;
  db_reduce_query_block(block, &reduced);
  if (reduced.type != T_BLOCK) return;
  uint32_t n = count_remaining_units(&reduced);
  const Cell* items = VAL_BLK(&reduced);
  // The first string or tables/columns word decides what runs, and the items after it become its
  // arguments; items before it are passed over, and a block with neither runs nothing.
  for (uint32_t i = 0; i < n; i++) {
    if (items[i].type == T_STRING) {
      std::string sql;
      db_string_bytes(&items[i], &sql);
      execute(stmt, sql, items + i + 1, n - i - 1);
      return;
    }
    bool tables = db_word_starts(&items[i], "tables", 6);
    if (tables || db_word_starts(&items[i], "columns", 7)) {
      run_catalog(stmt, tables, items + i + 1, n - i - 1);
      return;
    }
  }
}

// ---- fetching --------------------------------------------------------------------------------

void convert_value(const OracleColumn& c, const unsigned char* p, Cell* out) {
  // An indicator of -1 gives none whatever the buffer holds.
  if (c.indicator == -1) {
    set_none(out);
    return;
  }
  size_t n = c.length;
  // The returned length is capped at the described size, so the extra byte after each buffer is
  // never read.
  if (n > (size_t)c.size) n = (size_t)c.size;
  const char* t = (const char*)p;
  switch (c.type) {
    case 2: case 4: db_scan_decimal(t, n, out); break;
    case 3: case 68: db_scan_integer(t, n, out); break;
    case 7: db_scan_money(t, n, out); break;
    case 12: case 184: case 186: case 187: case 188: db_scan_date(t, n, out); break;
    case 185: db_scan_time(t, n, out); break;
    case 23: case 24: case 95: case 113: set_series(out, T_BINARY, make_string(t, (uint32_t)n)); break;
    default: set_series(out, T_STRING, make_string(t, (uint32_t)n));
  }
}

// One row into out; false when no row is left.
bool fetch_row(OracleRecord* s, Cell* out) {
  // No columns means the statement was not described as a query, so there is nothing to fetch.
  if (s->columns.empty()) return false;
  sword r = lib.ofetch(s->area);
  // A result of 1403 ends the rows without an error; any other nonzero result raises.
  if (r == 1403) return false;
  if (r) raise_oracle(login_area(s), r);
  set_series(out, T_BLOCK, make_block(nullptr, (uint32_t)s->columns.size()));
  save_value(out);
  for (const OracleColumn& c : s->columns) {
    Cell v;
    convert_value(c, s->buffers.data() + c.at, &v);
    save_value(&v);
    *append_value(VAL_SERIES(out)) = v;
  }
  return true;
}

void fetch_rows(const Cell* stmt, int64_t count, Cell* out) {
  OracleRecord* s = statement_of(stmt);
  Cell rows;
  set_series(&rows, T_BLOCK, make_block(nullptr, (uint32_t)db_rows_per_fetch(stmt)));
  save_value(&rows);
  int64_t got = 0;
  // A negative count fetches until no row is left. The fetch position grows by the number of rows
  // read, and reading no rows gives none instead of an empty block.
  while (count < 0 || got < count) {
    SaveMark per_row;   // what a row saves is held by the result once it is in
    Cell row;
    if (!fetch_row(s, &row)) break;
    *append_value(VAL_SERIES(&rows)) = row;
    got++;
  }
  set_port_state_int(stmt, PS_FPOS, port_state_int(stmt, PS_FPOS) + (int32_t)got);
  if (got == 0) set_none(out);
  else *out = rows;
}

// ---- the handler --------------------------------------------------------------------------

bool fetch_one(const Cell* stmt, Cell* out) {
  if (!fetch_row(statement_of(stmt), out)) return false;
  // Moves the fetch position on by one only when a row was read.
  set_port_state_int(stmt, PS_FPOS, port_state_int(stmt, PS_FPOS) + 1);
  return true;
}

// Ties this scheme's routines into the generic database port handling; prepare loads the client
// library before anything else is called.
const DbSchemeRoutines oracle_routines = {
    .prepare = load_oracle_client,
    .connect = logon,
    .check_connected = [](const Cell* db) { connection_of(db); },
    .open_statement = open_statement,
    .fetch_one = fetch_one,
    .fetch_many = fetch_rows,
    .transaction_words = transaction_words,
    .execute = [](const Cell* stmt, const std::string& sql) { execute(stmt, sql, nullptr, 0); },
    .run_query_block = run_query_block,
    .apply_settings = apply_settings,
    .is_live = [](const Cell* port) { return record_of(port) != nullptr; },
    .close_database = close_database,
    .close_statement = close_statement,
};

const SchemeOps oracle_scheme_ops = db_scheme_ops(&oracle_routines);
// The empty entry ends the scheme list.
const SchemeEntry oracle_schemes[] = {
    {"oracle", &oracle_scheme_ops},
    {},
};

}  // namespace

static RootSlot* const oracle_roots[] = {&db_locals_slot, nullptr};

// Registers the "oracle" scheme together with the root slot listed above.
const Subsystem oracle_subsystem = {
    .name = "oracle",
    .schemes = oracle_schemes,
    .roots = oracle_roots,
    .component = &comp_oracle_component,
};
