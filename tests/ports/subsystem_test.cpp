// Registering subsystem records and hooks: what a record brings lands in the
// right table, in table order, and nothing it leaves null replaces what
// another subsystem provided.
#include <gtest/gtest.h>

#include <string>

#include "kernel/hooks.h"
#include "kernel/typerow.h"
#include "kernel/words.h"
#include "ports/port.h"
#include "ports/subsystem.h"
#include "support/boot.h"

namespace {

// Restores the process-wide tables a test changes, however it ends.
struct KeepTables {
  Hooks hooks_before = hooks;
  TypeRow string_row = type_rows[T_STRING];
  ~KeepTables() {
    hooks = hooks_before;
    set_type_row(T_STRING, string_row);
  }
};

int pending_one() { return 1; }
int pending_two() { return 2; }
bool busy_none(std::string*) { return false; }

TEST(Subsystem, HooksCopyOnlyWhatARecordProvides) {
  KeepTables keep;
  hooks = Hooks{};
  add_hooks(Hooks{.pending_input = pending_one});
  add_hooks(Hooks{.busy_text = busy_none});
  EXPECT_EQ(hooks.pending_input, pending_one);   // a later record's nulls leave it
  EXPECT_EQ(hooks.busy_text, busy_none);
  add_hooks(Hooks{.pending_input = pending_two});   // a later entry replaces
  EXPECT_EQ(hooks.pending_input, pending_two);
  EXPECT_EQ(hooks.busy_text, busy_none);
  EXPECT_EQ(hooks.decode_media, nullptr);
}

TEST(Subsystem, AbsentHooksKeepTheirDefaults) {
  boot_once();
  KeepTables keep;
  hooks.make_struct_value = nullptr;
  bool raised = false;
  {
    CatchScope scope;
    try {
      make_struct_value(NONE_CELL, NONE_CELL);
    } catch (const RaiseSignal&) {
      scope.restore();
      raised = true;
    }
  }
  EXPECT_TRUE(raised);   // without the library component: cannot-use
}

Cell* handler_a(Cell*, int) { return NONE_CELL; }
const SchemeOps ops_a = {.awake = port_answer_none};
const SchemeOps ops_b = {.awake = port_answer_none};
int init_calls = 0;
int rows_at_init[2];

Sym canon(const char* name) { return canonical_of(intern_word(name)); }

void record_rows() {
  init_calls++;
  rows_at_init[0] = find_scheme_row(canon("test-scheme-a"));
  rows_at_init[1] = find_scheme_row(canon("test-scheme-b"));
}

bool never_ready(const WaitNode*) { return false; }

TEST(Subsystem, StartRegistersSchemesInOrderBeforeInit) {
  boot_once();
  static const SchemeEntry schemes[] = {
      {"test-scheme-a", &ops_a}, {"test-scheme-b", &ops_b}, {}};
  static const WaitReadyEntry ready[] = {{WAIT_SYSTEM_PORT, never_ready}, {}};
  static const Subsystem s = {
      .name = "test", .init = record_rows, .schemes = schemes, .ready_tests = ready};
  init_calls = 0;
  register_subsystem_tables(s);
  start_subsystem(s);
  EXPECT_EQ(init_calls, 1);
  ASSERT_GE(rows_at_init[0], 0);   // the schemes exist when init runs
  EXPECT_EQ(rows_at_init[1], rows_at_init[0] + 1);
  EXPECT_EQ(scheme_ops(rows_at_init[0]), &ops_a);
  EXPECT_EQ(scheme_ops(rows_at_init[1]), &ops_b);
  set_wait_ready_test(WAIT_SYSTEM_PORT, nullptr);
}

void mold_as_a(std::string& out, const Cell*, uint32_t) { out += "a"; }

TEST(Subsystem, DatatypeRowsReplaceTheCoresRow) {
  boot_once();
  KeepTables keep;
  static const TypeRow row_a = {.actions = handler_a, .mold = mold_as_a};
  static const DatatypeHook types[] = {{T_STRING, &row_a}, {}};
  static const Subsystem s = {.name = "test", .datatypes = types};
  register_subsystem_tables(s);
  EXPECT_EQ(type_action_table[T_STRING], handler_a);
  EXPECT_EQ(type_rows[T_STRING].mold, mold_as_a);
  register_subsystem_tables(Subsystem{.name = "empty"});   // no list: nothing changes
  EXPECT_EQ(type_action_table[T_STRING], handler_a);
}

TEST(Subsystem, ThePortSystemBringsThePortActions) {
  boot_once();
  // The core's port row holds the layout (what the collector follows); the
  // port system puts its actions in and keeps the rest.
  EXPECT_EQ(type_action_table[T_PORT], T_Port);
  EXPECT_EQ(type_rows[T_PORT].actions, T_Port);
  EXPECT_EQ(type_rows[T_PORT].mark, port_row.mark);
  EXPECT_EQ(type_rows[T_PORT].mold, port_row.mold);
  Cell* r = do_string("p: open %/dev/null recycle recycle print-ok: port? p");
  EXPECT_EQ(r->type, T_LOGIC);
  EXPECT_TRUE(VAL_LOGIC(r));
  Cell* closed = do_string("error? try [insert p {x}]");
  EXPECT_FALSE(VAL_LOGIC(closed)) << "the collector closed a port that is still referred to";
  do_string("close p");
}

TEST(Subsystem, TheEditionCarriesItsServicesInStartUpOrder) {
  boot_once();
  // tovra-command: files, compress, network, checksum, console; no events.
  const char* order[] = {"object", "file", "directory", "compress", "tcp", "udp", "icmp", "listen", "dns",
                         "checksum", "console"};
  for (int i = 0; i < (int)(sizeof order / sizeof *order); i++) EXPECT_EQ(find_scheme_row(canon(order[i])), i) << order[i];
  EXPECT_EQ(find_scheme_row(canon("event")), -1);
  EXPECT_EQ(find_scheme_row(canon("clipboard")), -1);
}

}  // namespace
