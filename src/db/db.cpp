// The database port model shared by the mysql, odbc and oracle schemes
// (see db.h): URL parsing, the locals prototype, statement ports linked to
// their database port, and the text helpers the three build SQL with.
//
// Statement ports are made through the port system like any port, but the
// scheme's init is skipped for them (db_making_statement): their fields
// come from the database port, not from a specification.
#include "db/db.h"

#include <strings.h>

#include <cstring>

#include "boot_args.h"
#include "kernel/core.h"
#include "ports/security.h"

// Database ports and statement ports share one set of port actions here, and each action forwards
// to the scheme's routines, which are reached through the scheme's detail pointer. A port counts
// as a database port when its sub-port field does not hold a port. A statement port keeps its
// database in that field, and the database keeps its statements in a block in its own sub-port
// field. Statement creation raises a file-level flag around port_from_spec so that init returns
// early, then fills the statement's fields by hand. The locals prototype is built once into a root
// slot, and each port gets a copy of it.
RootSlot db_locals_slot{"object: database port locals"};

namespace {

Cell* locals_prototype() { return root_cell(db_locals_slot); }
// True only while db_make_statement runs port_from_spec; it is reset on both normal and thrown
// exits.
bool making_statement = false;

void set_text(Cell* c, const std::string& s) {
  set_series(c, T_STRING, make_string(s.data(), (uint32_t)s.size()));
}

// The URL rules: after the scheme's ":" and any "/", an optional
// user ":" pass "@" (only when both characters occur), then host,
// ":" port number and "/" target.
void parse_database_url(const Cell* port, const Cell* spec) {
  std::string u((const char*)VAL_BIN(spec), count_remaining_units(spec));
  // A NUL byte anywhere in the URL raises an invalid-spec error before any field is set.
  if (u.find('\0') != std::string::npos) raise_error_arg(ERR_INVALID_SPEC, spec);
  size_t at = u.find(':');
  // Without any ':' the scan starts at the first character, so the whole text is treated as the
  // part after the scheme.
  at = at == std::string::npos ? 0 : at + 1;
  while (at < u.size() && u[at] == '/') at++;
  std::string rest = u.substr(at);
  if (rest.find(':') != std::string::npos && rest.find('@') != std::string::npos) {
    size_t colon = rest.find(':');
    set_text(port_field(port, PF_USER), rest.substr(0, colon));
    size_t amp = rest.find('@', colon + 1);
    if (amp != std::string::npos) {
      set_text(port_field(port, PF_PASS), rest.substr(colon + 1, amp - colon - 1));
      rest = rest.substr(amp + 1);
    } else {
      rest = rest.substr(colon + 1);
    }
  }
  if (rest.empty()) return;
  size_t colon = rest.find(':'), slash = rest.find('/');
  // The number is read only when the ':' comes before any '/', so a colon inside the target is
  // never taken as a port.
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
    size_t end = rest.find('/', colon + 1);
    std::string num = rest.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
    int32_t n = 0;
    for (char c : num) {
      // Digits are read until the first non-digit, so "1521x" gives 1521 and an empty number gives
      // 0; once n passes 100000 no further digit is added.
      if (c < '0' || c > '9' || n > 100000) break;
      n = n * 10 + (c - '0');
    }
    set_integer(port_field(port, PF_PORT_ID), n);
  }
  if (slash != std::string::npos) set_text(port_field(port, PF_TARGET), rest.substr(slash + 1));
  // The host ends at the port colon if one was used, otherwise at the '/', and otherwise runs to
  // the end of the text.
  size_t host_end = colon != std::string::npos && (slash == std::string::npos || colon < slash) ? colon : slash;
  set_text(port_field(port, PF_HOST), rest.substr(0, host_end));
}

// Copies the prototype context and saves it, then sets the defaults: auto-commit true, access the
// word write, and rows 10. A field missing from the context is skipped because its index is not
// positive.
void fresh_locals(Cell* out) {
  db_make_locals_prototype();
  CtxH ctx = copy_context(VAL_CTX(locals_prototype()), false);
  set_cell(out, T_OBJECT, ctx);
  save_value(out);
  auto set_field = [&](const char* name, auto fill) {
    int i = find_canon_index(ctx, canonical_word(name));
    if (i > 0) fill(CTX_VALUE(ctx, (uint32_t)i));
  };
  set_field("auto-commit", [](Cell* c) { set_logic(c, true); });
  set_field("access", [](Cell* c) { init_word(c, intern_word("write")); });
  set_field("rows", [](Cell* c) { set_integer(c, 10); });
}

}  // namespace

void db_make_locals_prototype() {
  // Once the slot is filled this returns at once, so the object is built only on first use.
  if (root_filled(db_locals_slot)) return;
  *locals_prototype() = *do_string("make object! [auto-commit: access: rows: sub-port: none]");
}

bool db_component_init() {
  db_make_locals_prototype();
  return true;
}

// URL specs are parsed into the fields. Block, port and object specs are accepted as they are. Any
// other type raises an invalid-spec error.
void init_database_port(const Cell* port, const Cell* spec) {
  switch (spec->type) {
    case T_URL: parse_database_url(port, spec); break;
    case T_BLOCK: case T_PORT: case T_OBJECT: break;   // the port system ran a block already
    default: raise_error_arg(ERR_INVALID_SPEC, spec);
  }
  Cell* sub = port_field(port, PF_SUB_PORT);
  // The statement list starts as an empty block with room for four entries.
  if (sub->type != T_BLOCK) set_series(sub, T_BLOCK, make_block(nullptr, 4));
  // Locals are made only when the field is none, so locals already set on the port are kept.
  if (port_field(port, PF_LOCALS)->type == T_NONE) {
    Cell locals;
    fresh_locals(&locals);
    *port_field(port, PF_LOCALS) = locals;
  }
}

// Returns nullptr when the locals field is not an object, so callers must check before use.
Cell* db_locals_field(const Cell* port, const char* name) {
  Cell* l = port_field(port, PF_LOCALS);
  if (l->type != T_OBJECT) return nullptr;
  return context_field(VAL_CTX(l), name);
}

void db_check_policy(int action, int category, const std::string& target) {
  SaveMark keep;
  Cell v;
  init_string_value(&v, target.data(), (uint32_t)target.size());
  save_value(&v);
  check_security(action, category, &v);
}

void db_raise(const char* scheme, const std::string& message) {
  SaveMark keep;
  Cell a, b;
  set_text(&a, scheme);
  save_value(&a);
  set_text(&b, message);
  save_value(&b);
  raise_error_args(ERR_BAD_BAD, &a, &b);
}

void db_raise_database_closed(const Cell* name) {
  SaveMark keep;
  Cell a, b = *name;
  save_value(&b);
  set_text(&a, "Database");
  save_value(&a);
  raise_error_args(ERR_NOT_OPEN, &a, &b);
}

void db_check_closed_statement(const Cell* port, int action, int name_field) {
  // Pick and first on a database port raise a not-open error naming the port by the given field;
  // other actions pass through.
  if ((action == A_PICK || action == A_FIRST) && db_is_database_port(port))
    db_raise_database_closed(port_field(port, name_field));
}

bool db_making_statement() { return making_statement; }

// Builds the spec block [scheme: 'name] from the database's scheme, makes the port through the
// port system with init skipped, then fills in the link, locals, flags and positions.
void db_make_statement(const Cell* db_in, uint32_t flags, Cell* out) {
  Cell db = *db_in;
  save_value(&db);
  Cell spec;
  set_series(&spec, T_BLOCK, make_block(nullptr, 2));
  save_value(&spec);
  Cell w;
  init_word(&w, intern_word("scheme"), T_SET_WORD);
  *append_value(VAL_SERIES(&spec)) = w;
  w = *port_field(&db, PF_SCHEME);
  // A lit-word keeps the scheme name from being looked up as a variable when the spec is applied.
  w.type = T_LIT_WORD;
  *append_value(VAL_SERIES(&spec)) = w;
  making_statement = true;
  Cell stmt;
  try {
    stmt = *port_from_spec(&spec, 0);
  } catch (...) {
    making_statement = false;
    throw;
  }
  making_statement = false;
  save_value(&stmt);
  // A result that is not a port is thrown on to the nearest catch instead of being linked.
  if (stmt.type != T_PORT) throw_to_catch(&stmt);
  *port_field(&stmt, PF_SUB_PORT) = db;
  Cell* block = port_field(&db, PF_SUB_PORT);
  if (block->type != T_BLOCK) set_series(block, T_BLOCK, make_block(nullptr, 4));
  *append_value(VAL_SERIES(port_field(&db, PF_SUB_PORT))) = stmt;
  Cell* locals = port_field(&db, PF_LOCALS);
  if (locals->type == T_OBJECT) {
    Cell copy;
    // The statement gets its own context copied from the database's locals, so each statement has
    // a separate context from the database's.
    set_cell(&copy, T_OBJECT, copy_context(VAL_CTX(locals), false));
    *port_field(&stmt, PF_LOCALS) = copy;
  }
  set_port_flags(&stmt, flags);
  // Tail and file position both start at zero for a new statement.
  set_port_state_int(&stmt, PS_TAIL, 0);
  set_port_state_int(&stmt, PS_FPOS, 0);
  *out = stmt;
}

// Finds the statement in its database's list by context identity and removes the first match. It
// does nothing if either link is missing.
void db_unlink_statement(const Cell* stmt) {
  Cell* db = port_field(stmt, PF_SUB_PORT);
  if (db->type != T_PORT) return;
  Cell* block = port_field(db, PF_SUB_PORT);
  if (block->type != T_BLOCK) return;
  SerH s = VAL_SERIES(block);
  for (uint32_t i = 0; i < SER_TAIL(s); i++) {
    Cell* c = BLK_AT(s, i);
    if (c->type == T_PORT && VAL_CTX(c) == VAL_CTX(stmt)) {
      remove_series(s, i, 1);
      return;
    }
  }
}

int64_t db_copy_count(const Cell* frame) {
  // Returns -1 when /part is absent. An integer counts as is and a decimal is truncated, so 2.7
  // gives 2. Other types give 0, and negatives are clamped to 0.
  if (!ref_on(frame, ARG_copy::part)) return -1;
  const Cell* r = &frame[ARG_copy::range];
  int64_t n = r->type == T_INTEGER ? VAL_INT(r) : r->type == T_DECIMAL ? (int64_t)get_double(r) : 0;
  return n < 0 ? 0 : n;
}

int32_t db_rows_per_fetch(const Cell* port) {
  Cell* r = db_locals_field(port, "rows");
  // Falls back to 10 when the rows field is missing, not an integer, or not positive.
  return r && r->type == T_INTEGER && VAL_INT(r) > 0 ? VAL_INT(r) : 10;
}

void db_init_port(Cell* frame, Cell& port, void (*prepare)()) {
  // Statement ports get their fields from db_make_statement, so both prepare and spec handling are
  // skipped for them.
  if (db_making_statement()) return;
  if (prepare) prepare();
  init_database_port(&port, &frame[PSLOT_ARG]);
}

// ---- values and SQL text ---------------------------------------------------------

bool db_string_bytes(const Cell* v, std::string* out) {
  if (!is_any_string(v->type) && v->type != T_BINARY) return false;
  // Series whose units are not one byte wide are formed as text instead of having their raw bytes
  // copied.
  if (SER_WIDTH(VAL_SERIES(v)) != 1) {
    *out = db_formed(v, false);
    return true;
  }
  out->assign((const char*)VAL_BIN(v), count_remaining_units(v));
  return true;
}

std::string db_formed(const Cell* v, bool mold) {
  SaveMark keep;
  SerH s = mold_to_string(v, mold ? 0u : (uint32_t)MOLD_FORM);
  save_series(s);
  return std::string((const char*)STR_HEAD(s), SER_TAIL(s));
}

std::string db_money_number(const Cell* v) {
  std::string t = db_formed(v, true), out;
  for (char c : t)
    if (c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'e' || c == 'E' || c == '+') out += c;
  return out;
}

bool db_word_starts(const Cell* v, const char* name, size_t letters) {
  if (v->type != T_WORD && v->type != T_LIT_WORD && v->type != T_GET_WORD) return false;
  const char* s = symbol_name(VAL_SYM(v));
  // This is a case-insensitive prefix test: with letters 6, "Tables" and "TABLESPACE" match but
  // "tab" does not.
  return strlen(s) >= letters && strncasecmp(s, name, letters) == 0;
}

void db_scan_integer(const char* p, size_t n, Cell* out) {
  // Integer parsing falls back to decimal parsing, and the value becomes none when both fail or
  // the text is empty.
  if (n == 0 || !scan_integer_literal((const uint8_t*)p, n, out)) {
    if (n == 0 || !scan_decimal_literal((const uint8_t*)p, n, out)) set_none(out);
  }
}

void db_scan_decimal(const char* p, size_t n, Cell* out) {
  if (n == 0 || !scan_decimal_literal((const uint8_t*)p, n, out)) {
    // An integer read here is converted to a decimal, so the result is always decimal or none.
    if (n == 0 || !scan_integer_literal((const uint8_t*)p, n, out)) set_none(out);
    else set_decimal(out, (double)VAL_INT(out));
  }
}

void db_scan_money(const char* p, size_t n, Cell* out) {
  // A money literal needs the currency sign, and a leading minus is moved in front of it, so
  // "-3.5" becomes "-$3.5".
  std::string t = "$" + std::string(p, n);
  if (n > 0 && p[0] == '-') t = "-$" + std::string(p + 1, n - 1);
  if (n == 0 || !scan_money_literal((const uint8_t*)t.data(), t.size(), out)) set_none(out);
}

void db_scan_date(const char* p, size_t n, Cell* out) {
  std::string t(p, n);
  // A space or 'T' right after the ten-character date part becomes '/', the separator the date
  // scanner takes between date and time.
  if (t.size() > 10 && (t[10] == ' ' || t[10] == 'T')) t[10] = '/';
  if (t.empty() || !scan_date_literal((const uint8_t*)t.data(), t.size(), out)) set_none(out);
}

void db_scan_time(const char* p, size_t n, Cell* out) {
  if (n == 0 || !scan_time_literal((const uint8_t*)p, n, out)) set_none(out);
}

void db_reduce_query_block(const Cell* block, Cell* out) {
  const Cell* first = VAL_BLK(block);
  // When the first value is the word tables or columns, that word is kept unevaluated and only the
  // rest is reduced. The word is then put back in front.
  bool keyword = count_remaining_units(block) > 0 &&
                 first->type == T_WORD && (db_word_starts(first, "tables", 6) || db_word_starts(first, "columns", 7));
  if (!keyword) {
    *out = *reduce_block(VAL_SERIES(block), VAL_INDEX(block));
    save_value(out);
    return;
  }
  Cell word = *first;
  Cell rest = *reduce_block(VAL_SERIES(block), VAL_INDEX(block) + 1);
  save_value(&rest);
  SerH s = VAL_SERIES(&rest);
  insert_series(s, 0, &word, 1);
  *out = rest;
  save_value(out);
}

bool db_is_database_port(const Cell* port) { return port_field(port, PF_SUB_PORT)->type != T_PORT; }

// ---- the port actions of ODBC and Oracle ports ----------------------------------------------

namespace {

// A database port hands out statement ports; pick makes and opens one.
Cell* new_statement(const Cell* db, const DbSchemeRoutines& scheme) {
  // The database must be connected first. If opening fails, the new statement is unlinked from the
  // database and marked closed before the error goes on.
  scheme.check_connected(db);
  Cell stmt;
  db_make_statement(db, 0x480203, &stmt);
  save_value(&stmt);
  try {
    scheme.open_statement(db, &stmt);
  } catch (...) {
    db_unlink_statement(&stmt);
    set_port_flags(&stmt, PORT_CLOSED);
    throw;
  }
  *RESULT_CELL = stmt;
  return RESULT_CELL;
}

// The routines of the port's scheme.
const DbSchemeRoutines& routines_of(const Cell& port) {
  // The detail pointer is the routines table that db_scheme_ops stored for this scheme.
  return *static_cast<const DbSchemeRoutines*>(port_scheme_of(&port)->detail);
}

Cell* db_on_init(Cell* frame, Cell& port) {
  const DbSchemeRoutines& scheme = routines_of(port);
  db_init_port(frame, port, scheme.prepare);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* db_on_open(Cell*, Cell& port) {
  bool database = db_is_database_port(&port);
  const DbSchemeRoutines& scheme = routines_of(port);
  if (database) {
    scheme.connect(&port);
  } else {
    // Reopening a statement opens it against its linked database and appends it to that database's
    // statement list again.
    Cell db = *port_field(&port, PF_SUB_PORT);
    save_value(&db);
    scheme.open_statement(&db, &port);
    set_port_flags(&port, 0x480203);
    *append_value(VAL_SERIES(port_field(&db, PF_SUB_PORT))) = port;
  }
  return UNSET_CELL;
}

Cell* db_on_pick(Cell*, Cell& port) {
  bool database = db_is_database_port(&port);
  const DbSchemeRoutines& scheme = routines_of(port);
  if (database) return new_statement(&port, scheme);
  Cell row;
  // Returns none when the scheme reports no further row.
  if (!scheme.fetch_one(&port, &row)) return NONE_CELL;
  *RESULT_CELL = row;
  return RESULT_CELL;
}

Cell* db_on_copy(Cell* frame, Cell& port) {
  bool database = db_is_database_port(&port);
  const DbSchemeRoutines& scheme = routines_of(port);
  // Copy is only for statements; on a database port it raises not-open naming the host field.
  if (database) raise_error_arg(ERR_NOT_OPEN, port_field(&port, PF_HOST));
  Cell rows;
  scheme.fetch_many(&port, db_copy_count(frame), &rows);
  *RESULT_CELL = rows;
  return RESULT_CELL;
}

Cell* db_on_insert(Cell* frame, Cell& port) {
  bool database = db_is_database_port(&port);
  const DbSchemeRoutines& scheme = routines_of(port);
  Cell v = frame[PSLOT_ARG];
  save_value(&v);
  if (database) {
    // On a database port only a block is accepted, and it is handed to the scheme as transaction
    // words.
    if (v.type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, &v);
    scheme.transaction_words(&port, &v);
  } else if (v.type == T_STRING) {
    std::string sql;
    db_string_bytes(&v, &sql);
    scheme.execute(&port, sql);
  } else if (v.type == T_BLOCK) {
    scheme.run_query_block(&port, &v);
  } else {
    raise_error_arg(ERR_INVALID_ARG, &v);
  }
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* db_on_update(Cell*, Cell& port) {
  bool database = db_is_database_port(&port);
  const DbSchemeRoutines& scheme = routines_of(port);
  if (!database) raise_bad_port_action(A_UPDATE);
  scheme.apply_settings(&port);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* db_on_query(Cell*, Cell& port) {
  const DbSchemeRoutines& scheme = routines_of(port);
  Cell* st = port_field(&port, PF_STATUS);
  // Status is true only when the scheme reports the port live and the open flag is set.
  set_logic(st, scheme.is_live(&port) && (port_flags(&port) & PORT_OPEN));
  return st;
}

Cell* db_on_close(Cell*, Cell& port) {
  bool database = db_is_database_port(&port);
  const DbSchemeRoutines& scheme = routines_of(port);
  if (database) {
    scheme.close_database(&port);
  } else {
    scheme.close_statement(&port);
    // The scheme closes the statement first, then it is removed from the database's list.
    db_unlink_statement(&port);
  }
  return UNSET_CELL;
}

const SchemeOps db_shared_ops = {
    .init = db_on_init,
    .open = db_on_open,
    .close = db_on_close,
    .query = db_on_query,
    .update = db_on_update,
    .awake = port_answer_none,
    .pick = db_on_pick,
    .copy = db_on_copy,
    .insert = db_on_insert,
    // ODBC and Oracle name the database by its host field: the data source.
    .closed = [](const Cell* port, int action) { db_check_closed_statement(port, action, PF_HOST); },
};
}  // namespace

SchemeOps db_scheme_ops(const DbSchemeRoutines* routines) {
  // Each scheme gets a copy of the shared table with the rows-end flag set and its own routines as
  // detail.
  SchemeOps ops = db_shared_ops;
  ops.flags = SCHEME_ROWS_END_IN_NONE;
  ops.detail = routines;
  return ops;
}
