// Database ports: the model the mysql, odbc and oracle schemes share.
//
// A database port stands for a connection; statement ports, made from it
// with pick or first, run SQL and deliver rows.  The database port's
// `sub-port` field is the block of its open statement ports, a statement's
// `sub-port` is its database port, and every port carries a copy of the
// DatabasePortLocals object (auto-commit, access, rows, sub-port) in
// `locals`.  A row is a block of one value per column; NULL is none.
//
// This header holds what the three schemes do alike: parsing the URL, the
// locals, linking statements to their database port, the texts of values
// and SQL text.  Each scheme keeps its own handles in `port-id` (see its
// file).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/core.h"
#include "ports/port.h"

struct Subsystem;
extern const Subsystem mysql_subsystem;
extern const Subsystem odbc_subsystem;
extern const Subsystem oracle_subsystem;

// ---- the model (db.cpp) ------------------------------------------------------------
// Makes the DatabasePortLocals prototype once (every component's init
// calls it; the first one makes it).
void db_make_locals_prototype();
// Its root cell, which every database record lists.
extern RootSlot db_locals_slot;
// The component init of a database scheme: the prototype; true.
bool db_component_init();
// The shared part of init: the URL or block into the fields, sub-port an empty
// block, locals a fresh copy of the prototype.
void init_database_port(const Cell* port, const Cell* spec);
// A locals field ("auto-commit", "access", "rows", "sub-port") of a port;
// null when the port's locals is no object.
Cell* db_locals_field(const Cell* port, const char* name);
// The security check of the category for the action on a target named by
// text (a server, a driver, a data source).
void db_check_policy(int action, int category, const std::string& target);
// Raises bad-bad with the scheme's name and the message.
[[noreturn]] void db_raise(const char* scheme, const std::string& message);
// Raises not-open with "Database" and the value.
[[noreturn]] void db_raise_database_closed(const Cell* name);
// Asking a closed database port for a statement (pick, first) raises
// not-open with "Database" and its name, the port field `name_field`, as
// making the statement would; other actions are left to the port's check.
void db_check_closed_statement(const Cell* port, int action, int name_field);
// Makes a statement port of the database port's scheme: linked into the
// database port's block, sub-port the database port, locals a copy of the
// database port's, the given flags, tail and fpos 0.  The scheme's init is
// not run for it.
void db_make_statement(const Cell* db, uint32_t flags, Cell* out);
// Takes the statement out of its database port's block.
void db_unlink_statement(const Cell* stmt);
// A database port has no port below it; a statement port has its database.
bool db_is_database_port(const Cell* port);
// True while init runs for a statement port db_make_statement makes.
bool db_making_statement();
// The block of an insert, reduced; a leading word `tables` or `columns`
// stays the word (the rest is reduced), so it need not be quoted.
void db_reduce_query_block(const Cell* block, Cell* out);
// The routines of a scheme whose database and statement ports answer the
// port actions alike (ODBC and Oracle; MySQL talks over its own sub-port
// and has operations of its own).  db_scheme_ops makes the scheme from them.
struct DbSchemeRoutines {
  void (*prepare)();                                    // before a database port is made; may be null
  void (*connect)(const Cell* db);
  void (*check_connected)(const Cell* db);              // raises not-open
  void (*open_statement)(const Cell* db, const Cell* stmt);
  bool (*fetch_one)(const Cell* stmt, Cell* out);       // false past the last row
  void (*fetch_many)(const Cell* stmt, int64_t count, Cell* out);
  void (*transaction_words)(const Cell* db, const Cell* block);
  void (*execute)(const Cell* stmt, const std::string& sql);
  void (*run_query_block)(const Cell* stmt, const Cell* block);
  void (*apply_settings)(const Cell* db);
  bool (*is_live)(const Cell* port);                    // has its handle
  void (*close_database)(const Cell* db);
  void (*close_statement)(const Cell* stmt);
};
// The scheme of such routines: the shared operations, rows ending in none,
// the routines as the scheme's detail.
SchemeOps db_scheme_ops(const DbSchemeRoutines* routines);
// What init does for every database port, MySQL's too: nothing for a
// statement port (db_make_statement fills it); for a database port,
// prepare (may be null), then init_database_port from the frame's spec.
void db_init_port(Cell* frame, Cell& port, void (*prepare)());
// The /part count of a copy frame, or -1 for all.
int64_t db_copy_count(const Cell* frame);
// The rows per fetch from locals (10 when not a positive integer).
int32_t db_rows_per_fetch(const Cell* port);

// ---- values and SQL text -------------------------------------------------------
// Bytes of a string-like value from its index; false for other types.
bool db_string_bytes(const Cell* v, std::string* out);
// The formed (or, with mold, molded) text of any value.
std::string db_formed(const Cell* v, bool mold);
// A money value's plain number, without the currency.
std::string db_money_number(const Cell* v);
// True when the value is a word whose spelling begins with the first
// `letters` letters of name (case-insensitive).
bool db_word_starts(const Cell* v, const char* name, size_t letters);
// A scan of a text into a value of a kind; none when it does not scan.
void db_scan_integer(const char* p, size_t n, Cell* out);   // too large: decimal
void db_scan_decimal(const char* p, size_t n, Cell* out);
void db_scan_date(const char* p, size_t n, Cell* out);      // "YYYY-MM-DD[ hh:mm:ss]"
void db_scan_time(const char* p, size_t n, Cell* out);
void db_scan_money(const char* p, size_t n, Cell* out);
