// The odbc scheme: databases through the ODBC driver manager (unixODBC),
// following the database port model of db.h.
//
// libodbc is loaded at first use (platform/lazylib.h), as most runs never
// touch a database.  ODBC handles and lengths are 64-bit; a port's
// `port-id` is a small integer naming a row of the handle table below, so
// no handle is ever cut to the language's 32-bit integers.  One
// environment serves every connection; it is freed with the last one.
//
// Results come in blocks of `rows` rows (SQLExtendedFetch over columns
// bound to buffers), but only where every buffer is sure to hold its
// column's values: a long column, one without a bounded size, or a driver
// that does not keep to its described sizes makes the result come a row
// at a time, each column read by SQLGetData until the whole value has
// come.  No value is ever cut to a described size; a driver sending more
// than it described into a buffer is an error, never a shortened value.
// NULL is none for every type.  Values are passed as bound parameters, so the
// driver does the quoting.  All calls are synchronous and none calls back
// into the interpreter, so no exception crosses a library frame.
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "boot_consts.h"
#include "boot_images.h"
#include "comp_odbc.h"
#include "db/db.h"
#include "kernel/core.h"
#include "platform/lazylib.h"
#include "ports/security.h"
#include "ports/subsystem.h"

namespace {

const char O[] = "ODBC";

#define ODBC_ROUTINES(X)                                                                          \
  X(SQLAllocEnv) X(SQLAllocConnect) X(SQLAllocStmt) X(SQLFreeEnv) X(SQLFreeConnect) X(SQLFreeStmt) \
  X(SQLSetConnectOption) X(SQLGetConnectAttr) X(SQLSetStmtOption) X(SQLSetStmtAttr) X(SQLConnect) X(SQLDriverConnect) \
  X(SQLDisconnect) X(SQLPrepare) X(SQLNumParams) X(SQLBindParameter) X(SQLExecute) X(SQLExecDirect) \
  X(SQLNumResultCols) X(SQLDescribeCol) X(SQLExtendedFetch) X(SQLGetData) X(SQLTables) X(SQLColumns) \
  X(SQLTransact) X(SQLError) X(SQLBindCol) X(SQLGetInfo)

struct OdbcLibrary {
#define ODBC_SLOT(name) decltype(&::name) name;
  ODBC_ROUTINES(ODBC_SLOT)
#undef ODBC_SLOT
};

const char* const routine_names[] = {
#define ODBC_NAME(name) #name,
    ODBC_ROUTINES(ODBC_NAME)
#undef ODBC_NAME
};

OdbcLibrary lib;
int lib_state = 0;   // 0 not tried, 1 loaded, -1 missing

const OdbcLibrary& odbc() {
  bool first = lib_state == 0;
  if (!load_lazy_table("libodbc.so.2", routine_names, lib, lib_state))
    db_raise(O, "Unable to load the ODBC driver manager (libodbc.so.2)");
  // Drivers open the installer library to read data source entries and
  // close it again; held open here, it keeps its cache of the ini files
  // for the process instead of being unloaded with that cache lost.
  if (first) dlopen("libodbcinst.so.2", RTLD_LAZY | RTLD_GLOBAL);
  return lib;
}

// ---- handles -------------------------------------------------------------------------

SQLHENV env = SQL_NULL_HENV;
int connections = 0;
// Row n (from 1) of the table is the handle a port-id of n names; freed
// rows are null and reused.
std::vector<SQLHANDLE> handles;

int32_t keep_handle(SQLHANDLE h) {
  for (size_t i = 0; i < handles.size(); i++)
    if (!handles[i]) {
      handles[i] = h;
      return (int32_t)i + 1;
    }
  handles.push_back(h);
  return (int32_t)handles.size();
}

SQLHANDLE handle_of(const Cell* port) {
  Cell* id = port_field(port, PF_PORT_ID);
  if (id->type != T_INTEGER || VAL_INT(id) < 1 || (size_t)VAL_INT(id) > handles.size()) return nullptr;
  return handles[(size_t)VAL_INT(id) - 1];
}

void drop_handle(const Cell* port) {
  Cell* id = port_field(port, PF_PORT_ID);
  if (id->type == T_INTEGER && VAL_INT(id) >= 1 && (size_t)VAL_INT(id) <= handles.size())
    handles[(size_t)VAL_INT(id) - 1] = nullptr;
  set_none(id);
}

// The first diagnostic of a failed call.
std::string diagnostic(SQLHENV e, SQLHDBC c, SQLHSTMT s) {
  SQLCHAR state[6], text[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  SQLRETURN r = odbc().SQLError(e, c, s, state, &native, text, sizeof text, &len);
  if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) return "Unknown error";
  return std::string((const char*)text, strnlen((const char*)text, sizeof text));
}

// Success, success with information and no data pass; anything else
// raises with the driver's message.
SQLRETURN check(SQLRETURN r, SQLHENV e, SQLHDBC c, SQLHSTMT s) {
  if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO || r == SQL_NO_DATA) return r;
  db_raise(O, diagnostic(e, c, s));
}

SQLHDBC connection_of(const Cell* db) {
  SQLHDBC c = handle_of(db);
  if (!c || !(port_flags(db) & PORT_OPEN)) db_raise_database_closed(port_field(db, PF_HOST));
  return c;
}

SQLHSTMT statement_of(const Cell* stmt) {
  SQLHSTMT s = handle_of(stmt);
  Cell* db = port_field(stmt, PF_SUB_PORT);
  if (!s || db->type != T_PORT || !handle_of(db)) raise_error_arg(ERR_NOT_OPEN, port_field(stmt, PF_HOST));
  return s;
}

// ---- connecting -------------------------------------------------------------------------

std::string text_of(const Cell* v) {
  std::string s;
  if (is_any_string(v->type)) db_string_bytes(v, &s);
  return s;
}

// ---- the policy ---------------------------------------------------------------------------
//
// Connecting loads a driver, which is a library (the DRIVER= path, the one
// registered under a DRIVER= name, or the one a data source names), and the
// driver reaches the server the connection names.  So the library level
// and, for a named server or a data source (whose entry may name one), the
// net level decide before the driver manager is asked anything; the files
// a connection string names are checked as the files they are.

// The KEY=value attributes of a connection string, keys in upper case; a
// value in braces keeps its ";" as they stand.
std::vector<std::pair<std::string, std::string>> connection_attributes(const std::string& s) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t eq = s.find('=', i), semi = s.find(';', i);
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      if (semi == std::string::npos) break;
      i = semi + 1;
      continue;
    }
    std::string key = s.substr(i, eq - i);
    key.erase(0, key.find_first_not_of(" \t"));
    key.erase(key.find_last_not_of(" \t") + 1);
    for (char& c : key) c = (char)toupper((unsigned char)c);
    size_t v = s.find_first_not_of(" \t", eq + 1);
    if (v == std::string::npos) v = s.size();
    std::string value;
    if (v < s.size() && s[v] == '{') {
      size_t close = s.find('}', v + 1);
      if (close == std::string::npos) close = s.size();
      value = s.substr(v + 1, close - v - 1);
      semi = s.find(';', close);
    } else {
      semi = s.find(';', v);
      value = s.substr(v, (semi == std::string::npos ? s.size() : semi) - v);
      value.erase(value.find_last_not_of(" \t") + 1);
    }
    out.emplace_back(key, value);
    i = semi == std::string::npos ? s.size() : semi + 1;
  }
  return out;
}

void check_connection_policy(const Cell* db) {
  Cell* host = port_field(db, PF_HOST);
  Cell* target = port_field(db, PF_TARGET);
  if (host->type != T_NONE) {
    std::string dsn = text_of(host);
    db_check_policy(SEC_ACT_WRITE, SEC_LIBRARY, dsn);
    db_check_policy(SEC_ACT_WRITE, SEC_NET, dsn);
    return;
  }
  if (target->type != T_STRING) return;   // no connection is made
  std::string driver, dsn, filedsn, savefile, server;
  static const char* const server_keys[] = {"SERVER", "SERVERNAME", "HOST", "HOSTNAME", "ADDRESS", "ADDR",
                                            "NETWORK ADDRESS"};
  for (const auto& [key, value] : connection_attributes(text_of(target))) {
    if (key == "DRIVER") driver = value;
    else if (key == "DSN") dsn = value;
    else if (key == "FILEDSN") filedsn = value;
    else if (key == "SAVEFILE") savefile = value;
    for (const char* k : server_keys)
      if (key == k && server.empty()) server = value;
  }
  // Without a driver or a data source the driver manager takes the
  // default data source's driver.
  std::string library = !driver.empty() ? driver : !dsn.empty() ? dsn : !filedsn.empty() ? filedsn : "DEFAULT";
  db_check_policy(SEC_ACT_WRITE, SEC_LIBRARY, library);
  if (!filedsn.empty()) check_file_security(SEC_ACT_READ, filedsn);
  if (!savefile.empty()) check_file_security(SEC_ACT_WRITE, savefile);
  std::string reached = !server.empty() ? server : driver.empty() ? library : "";
  if (!reached.empty()) db_check_policy(SEC_ACT_WRITE, SEC_NET, reached);
}

void free_environment_if_unused() {
  if (connections == 0 && env) {
    odbc().SQLFreeEnv(env);
    env = SQL_NULL_HENV;
  }
}

void connect_database(const Cell* db) {
  check_connection_policy(db);
  const OdbcLibrary& f = odbc();
  if (!env) {
    if (f.SQLAllocEnv(&env) == SQL_ERROR || !env) {
      env = SQL_NULL_HENV;
      raise_error_arg(ERR_SOCKET_OPEN, port_field(db, PF_HOST));
    }
  }
  SQLHDBC c = SQL_NULL_HDBC;
  if (f.SQLAllocConnect(env, &c) == SQL_ERROR || !c) {
    free_environment_if_unused();
    raise_error_arg(ERR_SOCKET_OPEN, port_field(db, PF_HOST));
  }
  connections++;
  SQLRETURN r;
  f.SQLSetConnectOption(c, 111, 0);   // quiet: no driver dialogs
  Cell* host = port_field(db, PF_HOST);
  Cell* target = port_field(db, PF_TARGET);
  bool bad_source = false, no_target = false;
  if (host->type != T_NONE) {
    std::string dsn = text_of(host), user = text_of(port_field(db, PF_USER)), pass = text_of(port_field(db, PF_PASS));
    if (dsn.empty()) bad_source = true;
    else r = f.SQLConnect(c, (SQLCHAR*)dsn.data(), (SQLSMALLINT)dsn.size(), (SQLCHAR*)user.data(),
                          (SQLSMALLINT)user.size(), (SQLCHAR*)pass.data(), (SQLSMALLINT)pass.size());
  } else if (target->type == T_STRING) {
    std::string in = text_of(target);
    SQLCHAR out[1024];
    SQLSMALLINT out_len = 0;
    r = f.SQLDriverConnect(c, nullptr, (SQLCHAR*)in.data(), (SQLSMALLINT)in.size(), out, sizeof out, &out_len,
                           SQL_DRIVER_NOPROMPT);
  } else {
    no_target = true;
  }
  if (bad_source || no_target || (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO)) {
    std::string message = bad_source ? "Bad data source specification" : no_target ? "" : diagnostic(env, c, nullptr);
    f.SQLFreeConnect(c);
    connections--;
    free_environment_if_unused();
    if (no_target) raise_error_arg(ERR_SOCKET_OPEN, port_field(db, PF_HOST));
    db_raise(O, message);
  }
  set_integer(port_field(db, PF_PORT_ID), keep_handle(c));
  set_port_state_int(db, PS_TAIL, 0);
  set_port_flags(db, port_flags(db) | 0x480203);
}

void open_statement(const Cell* db, const Cell* stmt) {
  SQLHDBC c = connection_of(db);
  SQLHSTMT s = SQL_NULL_HSTMT;
  check(odbc().SQLAllocStmt(c, &s), env, c, nullptr);
  odbc().SQLSetStmtOption(s, SQL_CURSOR_TYPE, SQL_CURSOR_DYNAMIC);   // a driver may refuse: fine
  set_integer(port_field(stmt, PF_PORT_ID), keep_handle(s));
  *port_field(stmt, PF_HOST) = *port_field(db, PF_HOST);
  *port_field(stmt, PF_TARGET) = *port_field(db, PF_TARGET);
  set_port_state_int(stmt, PS_TAIL, 0);
  set_port_state_int(stmt, PS_FPOS, 0);
}

void free_statement(const Cell* stmt) {
  SQLHSTMT s = handle_of(stmt);
  if (s) odbc().SQLFreeStmt(s, SQL_DROP);
  drop_handle(stmt);
}

void close_database(const Cell* db) {
  Cell block = *port_field(db, PF_SUB_PORT);
  save_value(&block);
  SQLHDBC c = handle_of(db);
  if (block.type == T_BLOCK) {
    SerH b = VAL_SERIES(&block);
    for (uint32_t i = 0; i < SER_TAIL(b); i++) {
      Cell stmt = *BLK_AT(b, i);
      if (stmt.type != T_PORT) continue;
      set_port_flags(&stmt, PORT_CLOSED);
      remove_open_port(&stmt);   // a statement opened again is on the list
      free_statement(&stmt);
    }
  }
  set_series(port_field(db, PF_SUB_PORT), T_BLOCK, make_block(nullptr, 4));
  if (!c) return;
  const OdbcLibrary& f = odbc();
  f.SQLTransact(env, c, SQL_ROLLBACK);
  SQLRETURN r = f.SQLDisconnect(c);
  std::string message = r == SQL_ERROR ? diagnostic(env, c, nullptr) : std::string();
  f.SQLFreeConnect(c);
  drop_handle(db);
  connections--;
  free_environment_if_unused();
  if (!message.empty()) db_raise(O, message);
}

// ---- running statements ------------------------------------------------------------------

// A bound parameter's data, alive until the statement has run.
struct Param {
  std::string bytes;
  SQLLEN indicator = 0;
  SQLSMALLINT c_type = SQL_C_CHAR, sql_type = SQL_CHAR;
  SQLULEN size = 1;
};

void bind_value(const Cell* v, Param* p) {
  std::string t;
  auto put = [&](const void* data, size_t n) {
    p->bytes.assign((const char*)data, n);
    p->indicator = (SQLLEN)n;
  };
  switch (v->type) {
    case T_NONE:
      p->indicator = SQL_NULL_DATA;
      return;
    case T_LOGIC: {
      unsigned char b = VAL_LOGIC(v) ? 1 : 0;
      p->c_type = p->sql_type = SQL_BIT;
      put(&b, 1);
      return;
    }
    case T_INTEGER: {
      SQLINTEGER n = VAL_INT(v);
      p->c_type = SQL_C_LONG;
      p->sql_type = SQL_INTEGER;
      put(&n, sizeof n);
      p->size = 10;
      return;
    }
    case T_DECIMAL: case T_MONEY:
      t = v->type == T_MONEY ? db_money_number(v) : db_formed(v, false);
      p->sql_type = SQL_DOUBLE;
      put(t.data(), t.size());
      p->size = 15;
      return;
    case T_TIME: {
      SQL_TIME_STRUCT ts{};
      int64_t secs = VAL_TIME_SECS(v);
      ts.hour = (SQLUSMALLINT)(secs / 3600);
      ts.minute = (SQLUSMALLINT)(secs / 60 % 60);
      ts.second = (SQLUSMALLINT)(secs % 60);
      p->c_type = SQL_C_TIME;
      p->sql_type = SQL_TIME;
      put(&ts, sizeof ts);
      p->size = 8;
      return;
    }
    case T_DATE: {
      uint32_t d = VAL_DATE(v);
      SQL_TIMESTAMP_STRUCT ts{};
      ts.year = (SQLSMALLINT)date_year(d);
      ts.month = (SQLUSMALLINT)date_month(d);
      ts.day = (SQLUSMALLINT)date_day(d);
      if (date_has_time(v)) {
        int32_t s = VAL_DATE_TIME(v);
        ts.hour = (SQLUSMALLINT)(s / 3600);
        ts.minute = (SQLUSMALLINT)(s / 60 % 60);
        ts.second = (SQLUSMALLINT)(s % 60);
        p->c_type = SQL_C_TIMESTAMP;
        p->sql_type = SQL_TIMESTAMP;
        put(&ts, sizeof ts);
        p->size = 19;
      } else {
        SQL_DATE_STRUCT ds{ts.year, ts.month, ts.day};
        p->c_type = SQL_C_DATE;
        p->sql_type = SQL_DATE;
        put(&ds, sizeof ds);
        p->size = 10;
      }
      return;
    }
    case T_BINARY:
      db_string_bytes(v, &t);
      p->c_type = SQL_C_BINARY;
      p->sql_type = t.size() < 256 ? SQL_VARBINARY : SQL_LONGVARBINARY;
      break;
    case T_BLOCK:
      t = db_formed(v, true);
      p->sql_type = SQL_LONGVARCHAR;
      break;
    default:
      if (db_string_bytes(v, &t)) {
        p->sql_type = t.size() < 256 ? SQL_VARCHAR : SQL_LONGVARCHAR;
      } else {
        t = db_formed(v, false);
        p->sql_type = SQL_LONGVARCHAR;
      }
  }
  put(t.data(), t.size());
  p->size = t.empty() ? 1 : t.size();
}

void execute(const Cell* stmt, const std::string& sql, const Cell* values, uint32_t n) {
  const OdbcLibrary& f = odbc();
  SQLHSTMT s = statement_of(stmt);
  f.SQLFreeStmt(s, SQL_CLOSE);
  set_port_state_int(stmt, PS_FPOS, 0);
  check(f.SQLFreeStmt(s, SQL_RESET_PARAMS), env, nullptr, s);
  if (!values) {
    check(f.SQLExecDirect(s, (SQLCHAR*)sql.data(), (SQLINTEGER)sql.size()), env, nullptr, s);
    return;
  }
  check(f.SQLPrepare(s, (SQLCHAR*)sql.data(), (SQLINTEGER)sql.size()), env, nullptr, s);
  SQLSMALLINT count = 0;
  check(f.SQLNumParams(s, &count), env, nullptr, s);
  std::vector<Param> params((size_t)(count > 0 ? count : 0));
  // The bound buffers die with this call, raising or not: no binding may
  // point at them after it (catalog calls run on the same statement).
  struct Unbind {
    SQLHSTMT s;
    ~Unbind() { odbc().SQLFreeStmt(s, SQL_RESET_PARAMS); }
  } unbind{s};
  for (SQLSMALLINT i = 0; i < count && (uint32_t)i < n; i++) {
    Param& p = params[(size_t)i];
    bind_value(&values[i], &p);
    check(f.SQLBindParameter(s, (SQLUSMALLINT)(i + 1), SQL_PARAM_INPUT, p.c_type, p.sql_type, p.size, 0,
                             (SQLPOINTER)p.bytes.data(), (SQLLEN)p.bytes.size(),
                             &p.indicator),
          env, nullptr, s);
  }
  check(f.SQLExecute(s), env, nullptr, s);
}

// Catalog patterns: the string items after the word, by position.
std::string pattern(const Cell* items, uint32_t n, uint32_t k, bool* given) {
  std::string t;
  *given = k < n && items[k].type == T_STRING && db_string_bytes(&items[k], &t);
  return t;
}

void run_catalog(const Cell* stmt, bool tables, const Cell* items, uint32_t n) {
  const OdbcLibrary& f = odbc();
  SQLHSTMT s = statement_of(stmt);
  f.SQLFreeStmt(s, SQL_CLOSE);
  f.SQLFreeStmt(s, SQL_RESET_PARAMS);
  set_port_state_int(stmt, PS_FPOS, 0);
  bool g1, g2, g3;
  std::string p1 = pattern(items, n, 0, &g1), p2 = pattern(items, n, 1, &g2), p3 = pattern(items, n, 2, &g3);
  auto arg = [](std::string& p, bool g) { return g ? (SQLCHAR*)p.data() : nullptr; };
  auto len = [](std::string& p, bool g) { return g ? (SQLSMALLINT)p.size() : (SQLSMALLINT)0; };
  if (tables)
    check(f.SQLTables(s, nullptr, 0, arg(p2, g2), len(p2, g2), arg(p1, g1), len(p1, g1), arg(p3, g3), len(p3, g3)),
          env, nullptr, s);
  else
    check(f.SQLColumns(s, nullptr, 0, arg(p3, g3), len(p3, g3), arg(p1, g1), len(p1, g1), arg(p2, g2), len(p2, g2)),
          env, nullptr, s);
}

void run_query_block(const Cell* stmt, const Cell* block) {
  Cell reduced;
  db_reduce_query_block(block, &reduced);
  if (reduced.type != T_BLOCK) return;
  uint32_t n = count_remaining_units(&reduced);
  const Cell* items = VAL_BLK(&reduced);
  for (uint32_t i = 0; i < n; i++) {
    std::string sql;
    if (items[i].type == T_STRING) {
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

// ---- fetching ------------------------------------------------------------------------------

struct Column {
  SQLSMALLINT type;
  SQLULEN size;
};

bool is_binary_type(SQLSMALLINT t) { return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY; }

SQLSMALLINT c_type_of(SQLSMALLINT type) {
  // Bits as the byte 0 or 1: drivers differ in the text they give them.
  return is_binary_type(type) ? SQL_C_BINARY : type == SQL_BIT ? SQL_C_BIT : SQL_C_CHAR;
}

// The size of a value of a fixed-size C type, 0 for text and bytes.  A
// driver need not set the length of a fixed-size value (MariaDB's leaves
// it as it was), so such a value is read at its own size, never at the
// length the indicator holds; in a block its array steps by that size.
size_t fixed_size_of(SQLSMALLINT c_type) { return c_type == SQL_C_BIT ? sizeof(SQLCHAR) : 0; }

// A whole column value: false for NULL.
bool column_data(SQLHSTMT s, SQLUSMALLINT col, SQLSMALLINT type, std::string* out) {
  const OdbcLibrary& f = odbc();
  char buf[8192];
  SQLSMALLINT c_type = c_type_of(type);
  size_t terminator = c_type == SQL_C_CHAR ? 1 : 0;
  size_t fixed = fixed_size_of(c_type);
  out->clear();
  for (;;) {
    SQLLEN ind = 0;
    if (fixed) memset(buf, 0, fixed);
    SQLRETURN r = f.SQLGetData(s, col, c_type, buf, sizeof buf, &ind);
    if (r == SQL_NO_DATA) return true;
    check(r, env, nullptr, s);
    if (ind == SQL_NULL_DATA) return false;
    if (fixed) {
      out->assign(buf, fixed);
      return true;
    }
    size_t room = sizeof buf - terminator;
    size_t got = ind == SQL_NO_TOTAL || (size_t)ind > room ? room : (size_t)ind;
    out->append(buf, got);
    if (r == SQL_SUCCESS) return true;
    // With information: the value went on past the buffer (or another
    // note): ask for the rest, unless it all came.
    if (ind != SQL_NO_TOTAL && (size_t)ind <= room) return true;
  }
}

void convert_value(SQLSMALLINT type, bool present, const std::string& t, Cell* out) {
  if (!present) {
    set_none(out);
    return;
  }
  switch (type) {
    case SQL_INTEGER: case SQL_SMALLINT: case SQL_TINYINT: case SQL_BIGINT:
      db_scan_integer(t.data(), t.size(), out);
      break;
    case SQL_NUMERIC: case SQL_DECIMAL: case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE:
      db_scan_decimal(t.data(), t.size(), out);
      break;
    case SQL_DATE: case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_TYPE_TIMESTAMP:
      db_scan_date(t.data(), t.size(), out);
      break;
    case SQL_TIME: case SQL_TYPE_TIME:
      db_scan_time(t.data(), t.size(), out);
      break;
    case SQL_BIT:
      set_logic(out, !t.empty() && (t[0] == 1 || t[0] == '1'));
      break;
    default:
      set_series(out, is_binary_type(type) ? T_BINARY : T_STRING, make_string(t.data(), (uint32_t)t.size()));
  }
}

bool is_long_type(SQLSMALLINT t) { return t == SQL_LONGVARCHAR || t == SQL_LONGVARBINARY || t == SQL_WLONGVARCHAR; }

// Bound buffer width of a column, or 0 when no buffer is sure to hold its
// values (then the result is read a row at a time).  Sizes of text columns
// count characters, each up to 4 bytes; numbers and dates get room for any
// text a driver makes of them, exponents included.
SQLLEN bound_width(const Column& c) {
  const SQLULEN most = 32768;
  if (is_long_type(c.type) || c.size == 0 || c.size > most) return 0;
  switch (c.type) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_WCHAR: case SQL_WVARCHAR:
      return c.size * 4 + 1 > most ? 0 : (SQLLEN)(c.size * 4 + 1);
    case SQL_BINARY: case SQL_VARBINARY:
      return (SQLLEN)c.size;
    case SQL_INTEGER: case SQL_SMALLINT: case SQL_TINYINT: case SQL_BIGINT: case SQL_NUMERIC: case SQL_DECIMAL:
    case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE: case SQL_DATE: case SQL_TIMESTAMP: case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP: case SQL_TIME: case SQL_TYPE_TIME: case SQL_BIT:
      return (SQLLEN)(c.size + 64);
    default:
      return 0;
  }
}

// Blocks only from drivers that claim to read any row of a block
// (SQL_GD_BLOCK): among those seen, that goes with keeping to described
// sizes, while SQLite claims neither (its text holds any length whatever
// the declared one).  A driver breaking it gets an error, not a cut value.
bool block_reads_allowed(SQLHDBC c) {
  SQLUINTEGER ext = 0;
  SQLRETURN r = odbc().SQLGetInfo(c, SQL_GETDATA_EXTENSIONS, &ext, sizeof ext, nullptr);
  return (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) && (ext & SQL_GD_BLOCK);
}

void append_converted(Cell* row, SQLSMALLINT type, bool present, const std::string& t) {
  Cell v;
  convert_value(type, present, t, &v);
  save_value(&v);
  *append_value(VAL_SERIES(row)) = v;
}

void new_row(Cell* row, size_t ncols) {
  set_series(row, T_BLOCK, make_block(nullptr, (uint32_t)ncols));
  save_value(row);
}

// One row at a time, each column read whole.  Answers the rows fetched.
int64_t fetch_single(SQLHSTMT s, const std::vector<Column>& cols, int64_t count, Cell* rows) {
  const OdbcLibrary& f = odbc();
  f.SQLSetStmtOption(s, SQL_ROWSET_SIZE, 1);   // a driver may refuse: one row is its default
  int64_t got = 0;
  while (count < 0 || got < count) {
    SQLULEN fetched = 0;
    SQLUSMALLINT status[1];
    SQLRETURN r = f.SQLExtendedFetch(s, SQL_FETCH_NEXT, 0, &fetched, status);
    if (r == SQL_NO_DATA || (r != SQL_ERROR && fetched == 0)) break;
    check(r, env, nullptr, s);
    SaveMark per_row;   // what a row saves is held by the result once it is in
    Cell row;
    new_row(&row, cols.size());
    for (size_t c = 0; c < cols.size(); c++) {
      std::string t;
      bool present = column_data(s, (SQLUSMALLINT)(c + 1), cols[c].type, &t);
      append_converted(&row, cols[c].type, present, t);
    }
    *append_value(VAL_SERIES(rows)) = row;
    got++;
  }
  return got;
}

// Blocks of up to per_fetch rows over bound columns.  Answers the rows
// fetched.
int64_t fetch_blocks(SQLHSTMT s, const std::vector<Column>& cols, int64_t count, int64_t per_fetch, Cell* rows) {
  const OdbcLibrary& f = odbc();
  size_t n = cols.size();
  std::vector<SQLLEN> width(n);
  size_t row_bytes = 0;
  for (size_t c = 0; c < n; c++) {
    width[c] = bound_width(cols[c]);
    row_bytes += (size_t)width[c];
  }
  if (!row_bytes) row_bytes = 1;
  // Buffers stay within a few megabytes whatever `rows` asks; smaller
  // blocks change only the number of fetches.
  int64_t room = (int64_t)((16u << 20) / row_bytes);
  if (per_fetch > room) per_fetch = room < 1 ? 1 : room;
  std::vector<std::vector<char>> data(n);
  std::vector<std::vector<SQLLEN>> ind(n);
  for (size_t c = 0; c < n; c++) {
    data[c].assign((size_t)(width[c] * per_fetch), 0);
    ind[c].assign((size_t)per_fetch, 0);
  }
  std::vector<SQLUSMALLINT> status((size_t)per_fetch);
  // The driver must not keep pointers into these buffers past this call.
  struct Unbind {
    SQLHSTMT s;
    ~Unbind() { odbc().SQLFreeStmt(s, SQL_UNBIND); }
  } unbind{s};
  int64_t got = 0;
  for (;;) {
    int64_t batch = per_fetch;
    if (count >= 0 && count - got < batch) batch = count - got;
    if (batch <= 0) break;
    check(f.SQLSetStmtOption(s, SQL_ROWSET_SIZE, (SQLULEN)batch), env, nullptr, s);
    check(f.SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)(intptr_t)batch, 0), env, nullptr, s);
    // A driver that leaves a fixed-size value's indicator alone must not
    // find there what an earlier block left (a NULL, say).
    for (size_t c = 0; c < n; c++) std::fill(ind[c].begin(), ind[c].end(), 0);
    for (size_t c = 0; c < n; c++)
      check(f.SQLBindCol(s, (SQLUSMALLINT)(c + 1), c_type_of(cols[c].type), data[c].data(), width[c], ind[c].data()),
            env, nullptr, s);
    SQLULEN fetched = 0;
    SQLRETURN r = f.SQLExtendedFetch(s, SQL_FETCH_NEXT, 0, &fetched, status.data());
    if (r == SQL_NO_DATA) break;
    check(r, env, nullptr, s);
    if ((int64_t)fetched > batch) fetched = (SQLULEN)batch;
    for (SQLULEN i = 0; i < fetched; i++) {
      if (status[i] == SQL_ROW_NOROW || status[i] == SQL_ROW_DELETED) continue;
      if (status[i] == SQL_ROW_ERROR) db_raise(O, "A row of the result could not be fetched");
      SaveMark per_row;
      Cell row;
      new_row(&row, n);
      for (size_t c = 0; c < n; c++) {
        SQLLEN len = ind[c][i];
        std::string t;
        bool present = len != SQL_NULL_DATA;
        SQLSMALLINT c_type = c_type_of(cols[c].type);
        if (size_t fixed = fixed_size_of(c_type)) {
          // Bound by column, a fixed-size value's array steps by its own
          // size whatever buffer length was given.
          if (present) t.assign(data[c].data() + fixed * i, fixed);
          append_converted(&row, cols[c].type, present, t);
          continue;
        }
        SQLLEN fits = c_type == SQL_C_CHAR ? width[c] - 1 : width[c];
        // Buffers hold the described size; a driver that sends more than
        // it described cannot be asked again for that row here.
        if (present && (len == SQL_NO_TOTAL || len > fits))
          db_raise(O, "A value is longer than the size its driver gave for column " + std::to_string(c + 1));
        if (present && len > 0) t.assign(data[c].data() + (size_t)(width[c] * (SQLLEN)i), (size_t)len);
        append_converted(&row, cols[c].type, present, t);
      }
      *append_value(VAL_SERIES(rows)) = row;
      got++;
    }
    if ((int64_t)fetched < batch) break;
  }
  return got;
}

// Up to count rows (-1: all), per_fetch (at least 1) rows to a request.  With a count,
// none when no row came.
void fetch_rows(const Cell* stmt, int64_t count, int64_t per_fetch, Cell* out) {
  const OdbcLibrary& f = odbc();
  SQLHSTMT s = statement_of(stmt);
  SQLSMALLINT ncols = 0;
  check(f.SQLNumResultCols(s, &ncols), env, nullptr, s);
  std::vector<Column> cols;
  bool unbounded = false;
  for (SQLSMALLINT i = 1; i <= ncols; i++) {
    SQLCHAR name[256];
    SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    check(f.SQLDescribeCol(s, (SQLUSMALLINT)i, name, sizeof name, &name_len, &type, &size, &digits, &nullable), env,
          nullptr, s);
    cols.push_back({type, size});
    unbounded = unbounded || bound_width(cols.back()) == 0;
  }
  Cell rows;
  set_series(&rows, T_BLOCK, make_block(nullptr, count > 0 && count < 64 ? (uint32_t)count : 16));
  save_value(&rows);
  int64_t got = 0;
  if (ncols > 0) {
    bool blocks = !unbounded && per_fetch > 1 && count != 1 &&
                  block_reads_allowed(handle_of(port_field(stmt, PF_SUB_PORT)));
    got = blocks ? fetch_blocks(s, cols, count, per_fetch, &rows) : fetch_single(s, cols, count, &rows);
  }
  set_port_state_int(stmt, PS_FPOS, port_state_int(stmt, PS_FPOS) + (int32_t)got);
  if (got == 0 && count >= 0) set_none(out);
  else *out = rows;
}

// ---- settings and transactions -------------------------------------------------------------

void transaction_words(const Cell* db, const Cell* block) {
  SQLHDBC c = connection_of(db);
  uint32_t n = count_remaining_units(block);
  const Cell* items = VAL_BLK(block);
  for (uint32_t i = 0; i < n; i++) {
    bool commit = db_word_starts(&items[i], "commit", 6);
    if (!commit && !db_word_starts(&items[i], "rollback", 6)) continue;
    SQLULEN on = 0;
    check(odbc().SQLGetConnectAttr(c, SQL_ATTR_AUTOCOMMIT, &on, sizeof on, nullptr), env, c, nullptr);
    if (on) db_raise(O, "Cannot use transactions on this port");
    check(odbc().SQLTransact(env, c, commit ? SQL_COMMIT : SQL_ROLLBACK), env, c, nullptr);
  }
}

void apply_settings(const Cell* db) {
  SQLHDBC c = connection_of(db);
  Cell* ac = db_locals_field(db, "auto-commit");
  if (!ac || ac->type != T_LOGIC) db_raise(O, "auto-commit must be of type: logic!");
  check(odbc().SQLSetConnectOption(c, SQL_AUTOCOMMIT, VAL_LOGIC(ac) ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), env, c,
        nullptr);
  Cell* access = db_locals_field(db, "access");
  if (!access || !is_word_kind(access->type)) db_raise(O, "access must be of type: word!");
  if (db_word_starts(access, "read", 4))
    check(odbc().SQLSetConnectOption(c, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY), env, c, nullptr);
  else if (db_word_starts(access, "write", 5))
    check(odbc().SQLSetConnectOption(c, SQL_ACCESS_MODE, SQL_MODE_READ_WRITE), env, c, nullptr);
}

// ---- the handler ---------------------------------------------------------------------------

bool fetch_one(const Cell* stmt, Cell* out) {
  Cell rows;
  fetch_rows(stmt, 1, 1, &rows);
  if (rows.type != T_BLOCK || VAL_TAIL(&rows) == 0) return false;
  *out = *BLK_AT(VAL_SERIES(&rows), 0);
  return true;
}

void fetch_many(const Cell* stmt, int64_t count, Cell* out) {
  fetch_rows(stmt, count, db_rows_per_fetch(stmt), out);
}

const DbSchemeRoutines odbc_routines = {
    .prepare = nullptr,
    .connect = connect_database,
    .check_connected = [](const Cell* db) { connection_of(db); },
    .open_statement = open_statement,
    .fetch_one = fetch_one,
    .fetch_many = fetch_many,
    .transaction_words = transaction_words,
    .execute = [](const Cell* stmt, const std::string& sql) { execute(stmt, sql, nullptr, 0); },
    .run_query_block = run_query_block,
    .apply_settings = apply_settings,
    .is_live = [](const Cell* port) { return handle_of(port) != nullptr; },
    .close_database = close_database,
    .close_statement = free_statement,
};

const SchemeOps odbc_scheme_ops = db_scheme_ops(&odbc_routines);
const SchemeEntry odbc_schemes[] = {
    {"odbc", &odbc_scheme_ops},
    {},
};

}  // namespace

static RootSlot* const odbc_roots[] = {&db_locals_slot, nullptr};

const Subsystem odbc_subsystem = {
    .name = "odbc",
    .schemes = odbc_schemes,
    .roots = odbc_roots,
    .component = &comp_odbc_component,
};
