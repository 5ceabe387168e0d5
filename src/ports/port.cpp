// The port model: making ports from specifications, the scheme table, the
// action frames of call_port_action, the `object` scheme that runs handlers
// written in the language, and the start-up and shutdown of the port system.
#include "port.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "boot_consts.h"
#include "kernel/core.h"

static_assert((int)STDF_PORT_STATE == (int)PF_STATE, "port template order");
static_assert((int)STDF_PORT_STATE_FLAGS == (int)PS_FLAGS, "port-state template order");

namespace {

// The name is the registration's (pure C, before the heap exists); its
// word is looked up once symbols are there (bind_scheme_words).
struct SchemeRow {
  const char* name;
  Sym canon;
  const SchemeOps* ops;
};
std::vector<SchemeRow> scheme_rows;

// The frames of call_port_action: one block of 16 cells per nesting depth,
// each its own series so an outer frame never moves when the pool grows.
Cell* frame_pool_cell() { return root_cell(RC_PORT_FRAMES); }
uint32_t frame_depth = 0;

Cell* template_cell(int n) { return get_standard_field(n); }

// Points an object copy's `self` at the copy.
void fix_self(CtxH copy, CtxH original) {
  if (CTX_LEN(copy) == 0) return;
  Cell* self = CTX_VALUE(copy, 0);
  if ((self->type == T_OBJECT || self->type == T_PORT) && VAL_CTX(self) == original) set_val_ctx(self, copy);
}

CtxH copy_object(CtxH original) {
  CtxH c = copy_context(original, false);
  fix_self(c, original);
  return c;
}

[[noreturn]] void invalid_spec(const Cell* spec) { raise_error_arg(ERR_INVALID_SPEC, spec); }

// Lays the fields of `from` over `to` by name: none leaves the target,
// false sets it to none, anything else is copied.
void lay_fields(CtxH to, CtxH from) {
  for (uint32_t i = 1; i < CTX_LEN(from); i++) {
    int k = find_canon_index(to, VAL_KEY_CANON(CTX_KEY(from, i)));
    if (k <= 0) continue;
    const Cell* v = CTX_VALUE(from, i);
    if (v->type == T_NONE) continue;
    if (v->type == T_LOGIC && !VAL_LOGIC(v)) set_none(CTX_VALUE(to, (uint32_t)k));
    else *CTX_VALUE(to, (uint32_t)k) = *v;
  }
}

// A port object for a scheme word (URL and block specs).
CtxH port_object_for_scheme(Sym scheme, const Cell* block) {
  Cell* schemes = get_system_field(SYS_SCHEMES);
  Cell* sobj = nullptr;
  if (schemes->type == T_OBJECT) {
    int i = find_canon_index(VAL_CTX(schemes), canonical_of(scheme));
    if (i > 0 && CTX_VALUE(VAL_CTX(schemes), (uint32_t)i)->type == T_OBJECT)
      sobj = CTX_VALUE(VAL_CTX(schemes), (uint32_t)i);
  }
  CtxH port;
  if (sobj) {
    Cell scheme_obj = *sobj;
    save_value(&scheme_obj);
    int d = find_canon_index(VAL_CTX(schemes), canonical_word("default"));
    Cell* def = d > 0 ? CTX_VALUE(VAL_CTX(schemes), (uint32_t)d) : template_cell(STD_PORT);
    if (def->type != T_OBJECT) def = template_cell(STD_PORT);
    port = copy_object(VAL_CTX(def));
    Cell pv;
    set_cell(&pv, T_OBJECT, port);
    save_value(&pv);
    Cell proxy;
    set_none(&proxy);
    if (CTX_VALUE(port, PF_PROXY)->type == T_OBJECT) {
      set_cell(&proxy, T_OBJECT, copy_object(VAL_CTX(CTX_VALUE(port, PF_PROXY))));
      save_value(&proxy);
      int sp = find_canon_index(VAL_CTX(&scheme_obj), canonical_word("proxy"));
      if (sp > 0 && CTX_VALUE(VAL_CTX(&scheme_obj), (uint32_t)sp)->type == T_OBJECT)
        lay_fields(VAL_CTX(&proxy), VAL_CTX(CTX_VALUE(VAL_CTX(&scheme_obj), (uint32_t)sp)));
    }
    lay_fields(port, VAL_CTX(&scheme_obj));
    if (proxy.type == T_OBJECT) *CTX_VALUE(port, PF_PROXY) = proxy;
    if (block) {
      SerH body = copy_block_part(VAL_SERIES(block), VAL_INDEX(block), count_remaining_units(block), true);
      save_series(body);
      bind_block(port, BLK_HEAD(body), false);
      Cell* r = do_block(body, 0);
      if (is_throw_value(r)) throw_to_catch(r);   // to the port native's boundary
    }
  } else {
    Cell empty;
    if (block) {
      empty = *block;
    } else {
      set_series(&empty, T_BLOCK, make_block(nullptr, 0));
      save_value(&empty);
    }
    Cell* obj = build_object(&empty, VAL_CTX(template_cell(STD_PORT)), nullptr, BUILD_EVALUATE);
    if (is_throw_value(obj)) throw_to_catch(obj);   // to the port native's boundary
    port = VAL_CTX(obj);
    Cell pv = *obj;
    save_value(&pv);
  }
  init_word(CTX_VALUE(port, PF_SCHEME), scheme);
  return port;
}

// The scheme of a file spec: `directory` for "x/", ".", "..", "x/." and "x/..".
Sym file_scheme(const Cell* file) {
  std::string t((const char*)VAL_BIN(file), count_remaining_units(file));
  auto ends = [&](const char* s) {
    size_t n = strlen(s);
    return t.size() >= n && t.compare(t.size() - n, n, s) == 0;
  };
  bool dir = ends("/") || t == "." || t == ".." || ends("/.") || ends("/..");
  return intern_word(dir ? "directory" : "file");
}

// Argument counts of actions 1-64 (the frames script code hands on).
int action_arg_count(int action) {
  static int counts[A_MAX] = {0};
  if (action <= 0 || action >= A_MAX) return 4;
  if (!counts[action]) {
    Cell* v = get_global_value(canonical_of(action_symbol(action)));
    counts[action] = (v && v->type == T_ACTION && VAL_FUNC_ARGS(v)) ? (int)CTX_LEN(VAL_FUNC_ARGS(v)) : 4;
    if (counts[action] < 1) counts[action] = 1;
  }
  return counts[action];
}

uint32_t* gc_flags_of(const Cell* port) {
  if (port->type != T_PORT || !VAL_CTX(port) || CTX_LEN(VAL_CTX(port)) <= PF_STATE) return nullptr;
  Cell* st = CTX_VALUE(VAL_CTX(port), PF_STATE);
  if (st->type != T_OBJECT || CTX_LEN(VAL_CTX(st)) <= PS_FLAGS) return nullptr;
  Cell* f = CTX_VALUE(VAL_CTX(st), PS_FLAGS);
  if (f->type != T_INTEGER) return nullptr;
  // The collector's own bits live in the cell's spare word, so they never
  // mix with the port flags.
  return integer_spare_word(f);
}

void gc_close(const Cell* port) {
  Cell p = *port;
  call_port_action(&p, A_CLOSE, nullptr, nullptr, nullptr);
}

}  // namespace

// ---- scheme table ------------------------------------------------------------------

void register_scheme(const char* name, const SchemeOps* ops) {
  for (auto& r : scheme_rows)
    if (strcasecmp(r.name, name) == 0) {   // registering again replaces (a component reloaded)
      r.ops = ops;
      return;
    }
  // Registered once the symbols exist (a test's own scheme): its word now.
  scheme_rows.push_back({name, symbols_ready() ? canonical_word(name) : 0, ops});
}

void bind_scheme_words() {
  for (auto& r : scheme_rows)
    if (!r.canon) r.canon = canonical_word(r.name);
}

uint32_t scheme_row_count() { return (uint32_t)scheme_rows.size(); }
const char* scheme_row_name(uint32_t row) { return row < scheme_rows.size() ? scheme_rows[row].name : nullptr; }

int find_scheme_row(Sym canon) {
  for (size_t i = 0; i < scheme_rows.size(); i++)
    if (scheme_rows[i].canon == canon) return (int)i;
  return -1;
}

const SchemeOps* scheme_ops(int row) {
  return row >= 0 && (size_t)row < scheme_rows.size() ? scheme_rows[(size_t)row].ops : nullptr;
}

PortWaitHook scheme_wait_hook(int row) {
  const SchemeOps* ops = scheme_ops(row);
  return ops ? ops->wait_hook : nullptr;
}

Cell* port_init_plain(Cell*, Cell& port) {
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* port_answer_none(Cell*, Cell&) { return NONE_CELL; }

Cell* port_answer_unset(Cell*, Cell&) { return UNSET_CELL; }

namespace {

// The scheme's operation for an action; null where it has none.
PortOp op_for(const SchemeOps& ops, int action) {
  switch (action) {
    case A_INIT: return ops.init;
    case A_OPEN: return ops.open;
    case A_READ: return ops.read;
    case A_WRITE: return ops.write;
    case A_CLOSE: return ops.close;
    case A_QUERY: return ops.query;
    case A_UPDATE: return ops.update;
    case A_AWAKE: return ops.awake;
    case A_PICK: return ops.pick;
    case A_COPY: return ops.copy;
    case A_INSERT: return ops.insert;
    case A_CHANGE: return ops.change;
    case A_REMOVE: return ops.remove;
    case A_FIND: return ops.find;
    case A_CLEAR: return ops.clear;
    case A_TRUNCATE: return ops.truncate;
    case A_GET_MODES: return ops.get_modes;
    case A_SET_MODES: return ops.set_modes;
    case A_GET_SUB_PORT: return ops.get_sub_port;
    default: return nullptr;
  }
}

}  // namespace

Cell* scheme_call(Cell* frame, int action) {
  return scheme_ops_call(*port_scheme_of(&frame[PSLOT_PORT]), frame, action);
}

Cell* scheme_ops_call(const SchemeOps& ops, Cell* frame, int action) {
  PortOp op = op_for(ops, action);
  if (!op) {
    if (ops.other) return ops.other(frame, action);
    raise_bad_port_action(action);
  }
  // Every operation works on a copy of the port held on the save stack, so
  // the port stays reachable whatever the operation does to the frame.
  Cell port = frame[PSLOT_PORT];
  SaveMark keep;
  save_value(&port);
  return op(frame, port);
}

// ---- field access ------------------------------------------------------------------

Cell* port_field(const Cell* port, int field) {
  CtxH c = VAL_CTX(port);
  if ((uint32_t)field >= CTX_LEN(c)) invalid_spec(port);
  return CTX_VALUE(c, (uint32_t)field);
}

CtxH port_state_ctx(const Cell* port) {
  Cell* st = port_field(port, PF_STATE);
  if (st->type != T_OBJECT || CTX_LEN(VAL_CTX(st)) < PS_COUNT) invalid_spec(port);
  return VAL_CTX(st);
}

Cell* port_state_field(const Cell* port, int field) { return CTX_VALUE(port_state_ctx(port), (uint32_t)field); }

uint32_t port_flags(const Cell* port) {
  Cell* f = port_state_field(port, PS_FLAGS);
  return f->type == T_INTEGER ? VAL_BITS(f) : 0;
}

void set_port_flags(const Cell* port, uint32_t flags) {
  Cell* f = port_state_field(port, PS_FLAGS);
  if (f->type != T_INTEGER) set_integer(f, 0);
  set_integer_bits(f, flags);   // the spare word belongs to the collector
}

int32_t port_state_int(const Cell* port, int field) {
  Cell* f = port_state_field(port, field);
  if (f->type == T_INTEGER) return VAL_INT(f);
  if (f->type == T_DECIMAL) return (int32_t)get_double(f);
  return 0;
}

void set_port_state_int(const Cell* port, int field, int32_t value) {
  set_integer(port_state_field(port, field), value);
}

int32_t port_buffer_size(const Cell* port) {
  Cell* b = port_field(port, PF_BUFFER_SIZE);
  return b->type == T_INTEGER && VAL_INT(b) > 0 ? VAL_INT(b) : 2048;
}

void check_handler_buffer(const Cell* buf) {
  if (!is_byte_series_type(buf->type) || SER_WIDTH(VAL_SERIES(buf)) != 1) raise_error_arg(ERR_INVALID_ARG, buf);
}

const SchemeOps* port_scheme_of(const Cell* port) {
  if (port_field(port, PF_HANDLER)->type == T_OBJECT) return &object_scheme_ops;
  const SchemeOps* ops = scheme_ops(port_state_int(port, PS_FUNC));
  if (!ops) invalid_spec(port);
  return ops;
}

// ---- making a port -----------------------------------------------------------------

Cell* port_from_spec(const Cell* spec_in, Sym scheme) {
  // A kernel started without the boot sequence (tools, tests) starts its
  // port system on first use.
  if (scheme_rows.empty()) register_port_tables();
  if (!root_filled(RC_PORT_FRAMES)) init_port_system();
  SaveMark keep;
  Cell spec = *spec_in;
  save_value(&spec);
  CtxH port = 0;

  switch (spec.type) {
    case T_PORT:
      *RESULT_CELL = spec;
      return RESULT_CELL;
    case T_OBJECT:
      if (CTX_KEYS(VAL_CTX(&spec)) != CTX_KEYS(VAL_CTX(template_cell(STD_PORT)))) invalid_spec(&spec);
      port = VAL_CTX(&spec);
      break;
    case T_URL: {
      const uint8_t* p = VAL_BIN(&spec);
      uint32_t n = count_remaining_units(&spec);
      const uint8_t* colon = (const uint8_t*)memchr(p, ':', n);
      if (!colon) invalid_spec(&spec);
      Sym s = scheme ? scheme : intern_word((const char*)p, (size_t)(colon - p));
      if (canonical_of(s) == canonical_word("file")) {
        Cell f;
        set_series(&f, T_FILE, make_string(colon + 1, (uint32_t)(n - (uint32_t)(colon - p) - 1)));
        save_value(&f);
        spec = f;
        port = port_object_for_scheme(file_scheme(&f), nullptr);
      } else {
        if (colon == p) invalid_spec(&spec);
        port = port_object_for_scheme(s, nullptr);
      }
      break;
    }
    case T_FILE:
      port = port_object_for_scheme(scheme ? scheme : file_scheme(&spec), nullptr);
      break;
    case T_BLOCK: {
      Sym s = scheme;
      if (!s) {
        Sym want = canonical_word("scheme");
        uint32_t n = count_remaining_units(&spec);
        Cell* c = VAL_BLK(&spec);
        for (uint32_t i = 0; i < n; i++) {
          if (c[i].type == T_SET_WORD && VAL_CANON(&c[i]) == want) {
            if (i + 1 >= n) invalid_spec(&spec);
            const Cell* v = &c[i + 1];
            // 'word evaluates to a word, so a lit-word is taken as the word.
            if (!is_word_kind(v->type)) invalid_spec(&spec);
            s = VAL_SYM(v);
            break;
          }
        }
        if (!s) invalid_spec(&spec);
      }
      port = port_object_for_scheme(s, &spec);
      break;
    }
    default:
      invalid_spec(&spec);
  }

  Cell pv;
  set_cell(&pv, T_PORT, port, 0);
  save_value(&pv);

  CtxH st = copy_object(VAL_CTX(template_cell(STD_PORT_STATE)));
  set_cell(CTX_VALUE(port, PF_STATE), T_OBJECT, st);
  for (int f : {PS_FLAGS, PS_TAIL, PS_NUM, PS_INDEX, PS_FUNC, PS_FPOS}) set_integer(CTX_VALUE(st, (uint32_t)f), 0);

  if (CTX_VALUE(port, PF_HANDLER)->type == T_OBJECT) {
    set_integer(CTX_VALUE(st, PS_FUNC), 0);
  } else {
    Cell* sw = CTX_VALUE(port, PF_SCHEME);
    int row = is_word_kind(sw->type) ? find_scheme_row(VAL_CANON(sw)) : -1;
    if (row <= 0) invalid_spec(&spec);   // row 0 (object) needs a handler object
    set_integer(CTX_VALUE(st, PS_FUNC), row);
  }

  Cell* r = call_port_action(&pv, A_INIT, &spec, nullptr, nullptr);
  if (r->type == T_ERROR) return r;
  *RESULT_CELL = pv;
  return RESULT_CELL;
}

// ---- running actions ----------------------------------------------------------------

Cell* call_port_action(const Cell* port, int action, const Cell* a1, const Cell* a2, const Cell* a3) {
  SerH pool = VAL_SERIES(frame_pool_cell());
  if (frame_depth >= SER_TAIL(pool)) {
    // Held only until the pool (a root) holds it.
    SaveMark keep;
    Cell fresh;
    set_series(&fresh, T_BLOCK, make_block(nullptr, PORT_FRAME_ROOM));
    save_value(&fresh);
    *append_value(pool) = fresh;
    set_series_tail(VAL_SERIES(&fresh), PORT_FRAME_ROOM);
  }
  SerH fs = VAL_SERIES(BLK_AT(pool, frame_depth));
  Cell* f = BLK_HEAD(fs);
  // The frame is cleared on the way out, so a port it held does not stay
  // reachable (and open) through a frame nobody uses.
  struct Depth {
    Cell* f;
    explicit Depth(Cell* frame) : f(frame) { frame_depth++; }
    ~Depth() {
      for (int i = 0; i < PSLOT_COUNT; i++) set_unset(&f[i]);
      frame_depth--;
    }
  } depth(f);
  for (int i = 0; i < PORT_FRAME_ROOM; i++) set_unset(&f[i]);
  f[PSLOT_PORT] = *port;
  if (a1) f[PSLOT_ARG] = *a1;
  if (a2) f[PSLOT_ARG2] = *a2;
  if (a3) f[PSLOT_ARG3] = *a3;
  Cell* r = port_action_handler(f, action);
  Cell copy = *r;
  *RESULT_CELL = copy;
  return RESULT_CELL;
}

Cell* call_port_action_caught(const Cell* port, int action, const Cell* a1, const Cell* a2, const Cell* a3) {
  CatchScope scope;
  try {
    return call_port_action(port, action, a1, a2, a3);
  } catch (const RaiseSignal&) {
    Cell err = *THROWN_CELL;
    scope.restore();
    *RESULT_CELL = err;
    return RESULT_CELL;
  }
}

// ---- open-ports list ----------------------------------------------------------------

void add_open_port(const Cell* port) {
  if (OPEN_PORTS_CELL->type != T_BLOCK) return;
  *append_value(VAL_SERIES(OPEN_PORTS_CELL)) = *port;
  set_val_index(&BLK_TAIL(VAL_SERIES(OPEN_PORTS_CELL))[-1], 0);
}

void remove_open_port(const Cell* port) {
  if (OPEN_PORTS_CELL->type != T_BLOCK) return;
  SerH s = VAL_SERIES(OPEN_PORTS_CELL);
  for (uint32_t i = SER_TAIL(s); i-- > 0;)
    if (VAL_CTX(BLK_AT(s, i)) == VAL_CTX(port)) {
      remove_series(s, i, 1);
      return;
    }
}

// ---- the object scheme ----------------------------------------------------------------

namespace {

Cell* object_scheme_handler(Cell* frame, int action) {
  Cell port = frame[PSLOT_PORT];
  SaveMark keep;
  save_value(&port);
  if (action == A_AWAKE) {
    Cell sub = *call_port_action(&port, A_GET_SUB_PORT, nullptr, nullptr, nullptr);
    if (sub.type == T_PORT) {
      save_value(&sub);
      Cell* r = call_port_action(&sub, A_AWAKE, nullptr, nullptr, nullptr);
      if (r->type == T_LOGIC && !VAL_LOGIC(r)) return FALSE_CELL;
    }
    Cell* r = call_port_awake(&port);
    if (r->type != T_NONE) return r;
  }
  Cell* handler = port_field(&port, PF_HANDLER);
  if (handler->type != T_OBJECT) raise_bad_port_action(action);
  int i = find_canon_index(VAL_CTX(handler), canonical_of(action_symbol(action)));
  if (i <= 0) raise_bad_port_action(action);
  Cell fn = *CTX_VALUE(VAL_CTX(handler), (uint32_t)i);
  if (!is_function_kind(fn.type)) raise_bad_port_action(action);
  save_value(&fn);

  int count = action >= A_INIT ? PSLOT_COUNT : action_arg_count(action);
  Cell args[PORT_FRAME_ROOM];
  if (count > PORT_FRAME_ROOM) count = PORT_FRAME_ROOM;
  for (int k = 0; k < count; k++) args[k] = frame[k];
  for (int k = 0; k < count; k++) save_value(&args[k]);
  Pos near = ev.pos;
  Cell result = *call_function_list(&fn, args, count);
  if (result.type != T_ERROR) {
    *RESULT_CELL = result;
    return RESULT_CELL;
  }
  save_value(&result);
  // A bare break, return or throw is raised too: the port native that ran
  // this action turns it back into its own result (passing_handler_throws).
  Cell err = result;
  if (is_throw_value(&err)) {
    Cell* a = error_field(&err, ERRF_ARG1);
    if (a && a->type == T_ERROR) err = *a;
  }
  int code = VAL_ERR_CODE(&err);
  if ((code >= 500 && code < 600) || code == 800) set_error_near(&err, &near);
  throw_to_catch(&err);
}

PortWaitAnswer object_scheme_wait_hook(WaitNode*, const Cell*) { return PORT_WAIT_SUB_PORT; }

}  // namespace

const SchemeOps object_scheme_ops = {.wait_hook = object_scheme_wait_hook, .other = object_scheme_handler};

Cell* call_port_awake(const Cell* port) {
  Cell aw = *port_field(port, PF_AWAKE);
  save_value(&aw);
  if (aw.type == T_BLOCK) return do_block(VAL_SERIES(&aw), VAL_INDEX(&aw));
  if (is_function_kind(aw.type) && aw.type != T_ROUTINE && VAL_FUNC_ARGS(&aw) &&
      CTX_LEN(VAL_FUNC_ARGS(&aw)) == 1)
    return call_function_list(&aw, port, 1);
  return NONE_CELL;
}

// ---- start-up and shutdown ------------------------------------------------------------

void register_port_tables() {
  scheme_rows.clear();
  register_scheme("object", &object_scheme_ops);
  TypeRow row = port_row;   // the core's layout of a port, with the port actions
  row.actions = T_Port;
  row.state_flags = gc_flags_of;
  row.close = gc_close;
  set_type_row(T_PORT, row);
}

void init_port_system() {
  frame_depth = 0;
  set_series(frame_pool_cell(), T_BLOCK, make_block(nullptr, 8));
  set_series(OPEN_PORTS_CELL, T_BLOCK, make_block(nullptr, 10));
  bind_scheme_words();

  Cell* pf = template_cell(STD_PORT_FLAGS);
  if (pf->type == T_OBJECT) {
    CtxH c = VAL_CTX(pf);
    const struct { const char* name; int32_t bits; } rows[] = {
        {"direct", (int32_t)PORT_DIRECT}, {"pass-thru", (int32_t)PORT_PASS_THRU},
        {"open-append", (int32_t)PORT_APPEND}, {"open-new", (int32_t)PORT_NEW}};
    for (auto& r : rows) {
      int i = find_canon_index(c, canonical_word(r.name));
      if (i > 0) set_integer(CTX_VALUE(c, (uint32_t)i), r.bits);
    }
  }
  do_string(
      "system/schemes: make system/schemes [default: make system/standard/port ["
      "proxy: make object! [host: port-id: user: pass: type: none bypass: copy []] timeout: 30]]");
}

void close_all_ports() {
  Cell* ports = get_system_field(SYS_PORTS);
  if (ports->type == T_OBJECT) {
    for (int f : {SYS_PORTS_INPUT, SYS_PORTS_OUTPUT, SYS_PORTS_ECHO})
      if ((uint32_t)f < CTX_LEN(VAL_CTX(ports))) set_unset(CTX_VALUE(VAL_CTX(ports), (uint32_t)f));
  }
  if (OPEN_PORTS_CELL->type != T_BLOCK) return;
  SerH list = VAL_SERIES(OPEN_PORTS_CELL);
  // A close that opens another port cannot keep the loop going for ever.
  uint32_t rounds = SER_TAIL(list) * 2 + 16;
  while (SER_TAIL(list) > 0 && rounds-- > 0) {
    uint32_t before = SER_TAIL(list);
    Cell port = *BLK_AT(list, before - 1);
    call_port_action_caught(&port, A_CLOSE, nullptr, nullptr, nullptr);
    // A close that failed before taking the port off the list: drop it.
    if (SER_TAIL(list) == before && VAL_CTX(BLK_AT(list, before - 1)) == VAL_CTX(&port)) remove_series(list, before - 1, 1);
  }
}

void raise_bad_port_action(int action) {
  Cell w;
  init_word(&w, action_symbol(action));
  raise_error_arg(ERR_BAD_PORT_ACTION, &w);
}
