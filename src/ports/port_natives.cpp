// The port natives: open close read read-io write-io write update query
// get-modes set-modes input?, and the whole-file helpers of load and save.
#include <poll.h>
#include <unistd.h>
#include <string>

#include "boot_args.h"
#include "port.h"
#include "kernel/core.h"
#include "natives/io.h"
#include "platform/signals.h"

namespace {

// Slot 0 of open, read and write is the target, never a refinement.
constexpr int NO_SLOT = 0;

enum NativeKind { N_OPEN_K = 0, N_READ_K = 1, N_WRITE_K = 2 };
enum StateSlot { TO_NONE = 0, TO_NUM, TO_WITH, TO_CUSTOM, TO_INDEX };

struct RefineRow {
  const char* name;
  int pos[3];   // the refinement's slot in open / read / write, its argument next
  int field;
  uint32_t flag;
  uint32_t conflicts;
};

const RefineRow refine_table[] = {
    {"binary", {ARG_open::binary, ARG_read::binary, ARG_write::binary}, TO_NONE, PORT_BINARY, PORT_WITH | PORT_LINES},
    {"string", {ARG_open::string, ARG_read::string, ARG_write::string}, TO_NONE, 0, PORT_BINARY},
    {"direct", {ARG_open::direct, ARG_read::direct, ARG_write::direct}, TO_NONE, PORT_DIRECT, PORT_SEEK},
    {"seek", {ARG_open::seek, NO_SLOT, NO_SLOT}, TO_NONE, PORT_SEEK, PORT_DIRECT},
    {"new", {ARG_open::new_, NO_SLOT, NO_SLOT}, TO_NONE, PORT_NEW, 0},
    {"read", {ARG_open::read, NO_SLOT, NO_SLOT}, TO_NONE, PORT_READ, PORT_APPEND},
    {"write", {ARG_open::write, NO_SLOT, NO_SLOT}, TO_NONE, PORT_WRITE, 0},
    {"append", {NO_SLOT, NO_SLOT, ARG_write::append}, TO_NONE, PORT_APPEND, PORT_READ},
    {"no-wait", {ARG_open::no_wait, ARG_read::no_wait, ARG_write::no_wait}, TO_NONE, PORT_NO_WAIT, 0},
    {"lines", {ARG_open::lines, ARG_read::lines, ARG_write::lines}, TO_NONE, PORT_LINES, PORT_SEEK | PORT_BINARY},
    {"part", {NO_SLOT, ARG_read::part, ARG_write::part}, TO_NUM, PORT_PART, 0},
    {"with", {ARG_open::with, ARG_read::with, ARG_write::with}, TO_WITH, PORT_WITH, PORT_BINARY},
    {"allow", {ARG_open::allow, NO_SLOT, ARG_write::allow}, TO_NONE, PORT_ALLOW, 0},
    {"mode", {ARG_open::mode, ARG_read::mode, ARG_write::mode}, TO_NONE, PORT_MODE, 0},
    {"custom", {ARG_open::custom, ARG_read::custom, ARG_write::custom}, TO_CUSTOM, PORT_CUSTOM, 0},
    {"skip", {ARG_open::skip, ARG_read::skip, NO_SLOT}, TO_INDEX, PORT_SKIP, 0},
};

uint32_t add_flag(uint32_t flags, const RefineRow& row) {
  flags |= row.flag;
  uint32_t bad = flags & row.conflicts;
  if (bad) {
    for (const RefineRow& r : refine_table)
      if (r.flag & bad) {
        Cell w;
        init_word(&w, intern_word(r.name), T_WORD);
        raise_error_arg(ERR_BAD_REFINE, &w);
      }
  }
  return flags;
}

int32_t number_value(const Cell* v) {
  if (v->type == T_INTEGER) return VAL_INT(v);
  if (v->type == T_DECIMAL) {
    double d = get_double(v);
    if (d > 2147483647.0 || d < -2147483648.0) raise_error_arg(ERR_OUT_OF_RANGE, v);
    return (int32_t)d;
  }
  raise_error_arg(ERR_INVALID_ARG, v);
}

void parse_open_refinements(Cell* args, int kind, const Cell* port) {
  uint32_t flags = port_flags(port);
  for (const RefineRow& row : refine_table) {
    int pos = row.pos[kind];
    if (pos == NO_SLOT || !ref_on(args, pos)) continue;
    flags = add_flag(flags, row);
    Cell* arg = &args[pos + 1];
    switch (row.field) {
      case TO_NUM: set_integer(port_state_field(port, PS_NUM), number_value(arg)); break;
      case TO_INDEX: set_integer(port_state_field(port, PS_INDEX), number_value(arg)); break;
      case TO_CUSTOM: *port_state_field(port, PS_CUSTOM) = *arg; break;
      case TO_WITH:
        if (arg->type == T_CHAR) {
          uint8_t c = VAL_CHAR(arg);
          set_series(port_state_field(port, PS_WITH), T_STRING, make_string(&c, 1));
        } else {
          set_series(port_state_field(port, PS_WITH), T_STRING,
                     make_string(VAL_BIN(arg), count_remaining_units(arg)));
        }
        break;
      default: break;
    }
    if (row.flag == PORT_ALLOW) {
      uint32_t n = count_remaining_units(arg);
      for (uint32_t i = 0; i < n; i++) {
        Cell* w = &VAL_BLK(arg)[i];
        if (!is_word_kind(w->type)) raise_error_arg(ERR_INVALID_ARG, w);
        Sym s = VAL_CANON(w);
        if (s == canonical_word("read")) flags |= PORT_ACCESS_READ;
        else if (s == canonical_word("write")) flags |= PORT_ACCESS_WRITE;
        else if (s == canonical_word("execute")) flags |= PORT_ACCESS_EXECUTE;
        else raise_error_arg(ERR_INVALID_ARG, w);
      }
    } else if (row.flag == PORT_MODE) {
      uint32_t n = count_remaining_units(arg);
      for (uint32_t i = 0; i < n; i++) {
        Cell* w = &VAL_BLK(arg)[i];
        if (!is_word_kind(w->type)) raise_error_arg(ERR_INVALID_ARG, w);
        const RefineRow* found = nullptr;
        for (const RefineRow& r : refine_table)
          if (r.pos[kind] && VAL_CANON(w) == canonical_word(r.name)) found = &r;
        if (!found) raise_error_arg(ERR_INVALID_ARG, w);
        flags = add_flag(flags, *found);
      }
    }
  }
  set_port_flags(port, flags);
}

// A port from a spec, raising the error value an init may answer.
Cell make_port(const Cell* spec) {
  Cell* r = port_from_spec(spec, 0);
  if (r->type == T_ERROR) throw_to_catch(r);
  return *r;
}

// Whole-file writes go to files; a directory port would only make a
// directory, so it is refused before anything happens.
void refuse_directory(const Cell* port, const Cell* spec) {
  if (port_scheme_of(port) == &directory_scheme_ops) raise_error_arg(ERR_CANNOT_OPEN, spec);
}

// Closes a port whose read or write failed; errors of the close are dropped.
void close_after_error(const Cell* port) {
  file_port_abort(port);
  call_port_action_caught(port, A_CLOSE, nullptr, nullptr, nullptr);
}

// Runs body, which works on the open port and closes it.  When body raises
// or is halted, the port is closed all the same and the error or halt goes on.
template <class F>
void closing_on_error(const Cell* port, F body) {
  try {
    CatchScope scope;
    try {
      body();
    } catch (const RaiseSignal&) {
      Cell err = *THROWN_CELL;
      scope.restore();
      save_value(&err);
      close_after_error(port);
      throw_to_catch(&err);
    }
  } catch (const HaltSignal&) {
    close_after_error(port);
    throw;
  } catch (const QuitSignal&) {
    // SIGTERM or SIGHUP: the run ends, and what was not written whole
    // must not replace the file when the port is closed on the way out.
    close_after_error(port);
    throw;
  }
}

// A whole-file write: `write` puts the data, then the port is closed.  A
// signal that came while the data went out abandons the write whole (the
// old file stays); one that came while the new file took the old one's
// place leaves it done.  Either way nothing after the write runs.
template <class F>
void write_whole(const Cell* port, F write) {
  closing_on_error(port, [&] {
    write();
    check_escape();
    call_port_action(port, A_CLOSE, nullptr, nullptr, nullptr);
  });
  check_escape();
}

void open_port(const Cell* port) { call_port_action(port, A_OPEN, nullptr, nullptr, nullptr); }

}  // namespace

static Cell* open_native(Cell* args) {
  SaveMark keep;
  if (ev.trace) {
    print_cstr("opening: ");
    SerH m = mold_to_string(&args[ARG_open::spec], 0);
    print_bytes(STR_HEAD(m), SER_TAIL(m));
    print_newline();
  }
  Cell port = args[ARG_open::spec].type == T_PORT ? args[ARG_open::spec] : make_port(&args[ARG_open::spec]);
  save_value(&port);
  args[ARG_open::spec] = port;
  parse_open_refinements(args, N_OPEN_K, &port);
  uint32_t flags = port_flags(&port);
  if (flags & PORT_SEEK) flags |= PORT_BINARY;
  if (!(flags & (PORT_READ | PORT_WRITE))) flags |= PORT_READ | PORT_WRITE;
  set_port_flags(&port, flags);
  open_port(&port);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

static Cell* close_native(Cell* args) {
  call_port_action(&args[ARG_close::port], A_CLOSE, nullptr, nullptr, nullptr);
  return UNSET_CELL;
}

static Cell* read_native(Cell* args) {
  SaveMark keep;
  Cell port = make_port(&args[ARG_read::source]);
  save_value(&port);
  set_port_flags(&port, PORT_READ);
  parse_open_refinements(args, N_READ_K, &port);
  int32_t num = port_state_int(&port, PS_NUM);
  open_port(&port);
  Cell data;
  closing_on_error(&port, [&] {
    uint32_t flags = port_flags(&port);
    Cell* in = port_state_field(&port, PS_IN);
    if (flags & PORT_PART) {
      Cell n;
      set_integer(&n, num);
      data = *call_port_action(&port, A_COPY, TRUE_CELL, &n, nullptr);
    } else if (!(flags & (PORT_DIRECT | PORT_SEEK | PORT_PASS_THRU | PORT_MODIFIED)) && is_series_type(in->type)) {
      // The buffer itself: the port drops it at close, so no copy is needed.
      data = *in;
      set_val_index(&data, 0);
      set_none(port_state_field(&port, PS_IN));
    } else {
      data = *call_port_action(&port, A_COPY, nullptr, nullptr, nullptr);
    }
    save_value(&data);
    call_port_action(&port, A_CLOSE, nullptr, nullptr, nullptr);
  });
  *RESULT_CELL = data;
  return RESULT_CELL;
}

static Cell* read_io_native(Cell* args) {
  int32_t n = number_value(&args[ARG_read_io::length]);
  if (n < 0) raise_error_arg(ERR_INVALID_ARG, &args[ARG_read_io::length]);
  set_port_state_int(&args[ARG_read_io::port], PS_NUM, n);
  Cell* r = call_port_action(&args[ARG_read_io::port], A_READ, &args[ARG_read_io::buffer], nullptr, nullptr);
  return result_int(r->type == T_INTEGER ? VAL_INT(r) : 0);
}

static Cell* write_io_native(Cell* args) {
  int32_t n = number_value(&args[ARG_write_io::length]);
  if (n < 0) raise_error_arg(ERR_INVALID_ARG, &args[ARG_write_io::length]);
  // Never more than the buffer holds from its position.
  uint32_t have = count_remaining_units(&args[ARG_write_io::buffer]);
  if ((uint32_t)n > have) n = (int32_t)have;
  set_port_state_int(&args[ARG_write_io::port], PS_NUM, n);
  Cell* r = call_port_action(&args[ARG_write_io::port], A_WRITE, &args[ARG_write_io::buffer], nullptr, nullptr);
  return result_int(r->type == T_INTEGER ? VAL_INT(r) : 0);
}

static Cell* write_native(Cell* args) {
  SaveMark keep;
  Cell port = make_port(&args[ARG_write::destination]);
  save_value(&port);
  Cell value = args[ARG_write::value];
  save_value(&value);
  refuse_directory(&port, &args[ARG_write::destination]);
  set_port_flags(&port, PORT_WRITE);
  parse_open_refinements(args, N_WRITE_K, &port);
  uint32_t flags = port_flags(&port);
  if (!(flags & PORT_APPEND)) flags |= PORT_NEW;
  flags |= PORT_DIRECT;
  set_port_flags(&port, flags);
  int32_t num = port_state_int(&port, PS_NUM);
  file_port_whole_write(&port);
  open_port(&port);
  write_whole(&port, [&] {
    Cell at = port;
    if (flags & PORT_APPEND) at = *call_port_action(&port, A_TAIL, nullptr, nullptr, nullptr);
    save_value(&at);
    if (flags & PORT_PART) {
      Cell n;
      set_integer(&n, num);
      call_port_action(&at, A_INSERT, &value, TRUE_CELL, &n);
    } else {
      call_port_action(&at, A_INSERT, &value, nullptr, nullptr);
    }
  });
  return UNSET_CELL;
}

static Cell* update_native(Cell* args) { return call_port_action(&args[ARG_update::port], A_UPDATE, nullptr, nullptr, nullptr); }

namespace {

// query, get-modes and set-modes take a port or make one from the target.
Cell* port_for(Cell* target) {
  if (target->type == T_PORT) return target;
  Cell p = make_port(target);
  *target = p;
  return target;
}

}  // namespace

static Cell* query_native(Cell* args) {
  if (args[ARG_query::target].type == T_OBJECT) return type_action_table[T_OBJECT](args, A_QUERY);
  if (args[ARG_query::target].type != T_PORT && args[ARG_query::target].type != T_FILE && args[ARG_query::target].type != T_URL && args[ARG_query::target].type != T_BLOCK)
    return NONE_CELL;
  Cell* port = port_for(&args[ARG_query::target]);
  return call_port_action(port, A_QUERY, &args[ARG_query::clear], NONE_CELL, nullptr);
}

static Cell* get_modes_native(Cell* args) {
  Cell* port = port_for(&args[ARG_get_modes::target]);
  return call_port_action(port, A_GET_MODES, &args[ARG_get_modes::modes], nullptr, nullptr);
}

static Cell* set_modes_native(Cell* args) {
  Cell* port = port_for(&args[ARG_set_modes::target]);
  return call_port_action(port, A_SET_MODES, &args[ARG_set_modes::modes], nullptr, nullptr);
}

Cell* N_inputq(Cell*, Pos*) {
  if (escape_pending) return FALSE_CELL;
  // Keys the console already read ahead count as input too.
  if (hooks.pending_input && hooks.pending_input() > 0) return TRUE_CELL;
  struct pollfd p = {0, POLLIN, 0};
  return result_logic(poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)));
}

// Whether someone can answer a question: the packager's stop and the
// protocols' requests for credentials ask only at a terminal.
Cell* N_terminalq(Cell*, Pos*) { return result_logic(isatty(0)); }

// ---- load and save ------------------------------------------------------------------

static Cell* read_for_load_unguarded(const Cell* source, bool binary) {
  if (source->type == T_ERROR) return const_cast<Cell*>(source);
  SaveMark keep;
  Cell port = make_port(source);
  save_value(&port);
  set_port_flags(&port, PORT_READ | (binary ? (uint32_t)PORT_BINARY : 0u));
  open_port(&port);
  Cell data;
  closing_on_error(&port, [&] {
    data = *call_port_action(&port, A_COPY, nullptr, nullptr, nullptr);
    save_value(&data);
    call_port_action(&port, A_CLOSE, nullptr, nullptr, nullptr);
  });
  *RESULT_CELL = data;
  return RESULT_CELL;
}

static Cell* write_for_save_unguarded(const Cell* where, const uint8_t* bytes, size_t len, bool binary) {
  SaveMark keep;
  if (len > 0x7fffffff) raise_error(ERR_NO_MEMORY);
  Cell data;
  set_series(&data, binary ? T_BINARY : T_STRING, make_string(bytes, (uint32_t)len));
  save_value(&data);
  Cell port = make_port(where);
  save_value(&port);
  refuse_directory(&port, where);
  set_port_flags(&port, PORT_WRITE | PORT_NEW | PORT_DIRECT | (binary ? (uint32_t)PORT_BINARY : 0u));
  file_port_whole_write(&port);
  open_port(&port);
  write_whole(&port, [&] { call_port_action(&port, A_INSERT, &data, nullptr, nullptr); });
  return UNSET_CELL;
}

// ---- entry points ---------------------------------------------------------------------
// Each is a boundary for a break, return or throw out of a script handler
// (passing_handler_throws): the work above closes what it opened, then the
// throw value becomes the result.

Cell* N_open(Cell* args, Pos*) { return passing_handler_throws([&] { return open_native(args); }); }
Cell* N_close(Cell* args, Pos*) { return passing_handler_throws([&] { return close_native(args); }); }
Cell* N_read(Cell* args, Pos*) { return passing_handler_throws([&] { return read_native(args); }); }
Cell* N_read_io(Cell* args, Pos*) { return passing_handler_throws([&] { return read_io_native(args); }); }
Cell* N_write_io(Cell* args, Pos*) { return passing_handler_throws([&] { return write_io_native(args); }); }
Cell* N_write(Cell* args, Pos*) { return passing_handler_throws([&] { return write_native(args); }); }
Cell* N_update(Cell* args, Pos*) { return passing_handler_throws([&] { return update_native(args); }); }
Cell* N_query(Cell* args, Pos*) { return passing_handler_throws([&] { return query_native(args); }); }
Cell* N_get_modes(Cell* args, Pos*) { return passing_handler_throws([&] { return get_modes_native(args); }); }
Cell* N_set_modes(Cell* args, Pos*) { return passing_handler_throws([&] { return set_modes_native(args); }); }

Cell* read_for_load(const Cell* source, bool binary) {
  return passing_handler_throws([&] { return read_for_load_unguarded(source, binary); });
}

Cell* write_for_save(const Cell* where, const uint8_t* bytes, size_t len, bool binary) {
  return passing_handler_throws([&] { return write_for_save_unguarded(where, bytes, len, binary); });
}
