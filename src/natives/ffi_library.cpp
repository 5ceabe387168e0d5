// External libraries (library!), their routines (routine!) and callbacks
// into script functions, called through libffi.
//
// libffi is opened at first use (platform/lazylib.h), like the other
// libraries most runs never need.
//
// library!: w2 the library record (bytes: LibRecord, then the name as
// given), w3 its serial number (a process-wide count from 1; 0 once freed).
// Freeing a library closes the module, clears the record's handle and runs
// a collection during which every reachable library! and routine! value of
// that serial reads 0 (types/library.cpp); the serial is also remembered as
// freed, so a copy the collector did not reach is refused as well.
//
// routine!: w2 the routine record (bytes: RoutineRecord, then the argument
// type table the call description points into), w3 the library's serial.
// The call description (ffi_cif) is prepared once, at make routine!, inside
// the record; the record is never grown, so the pointers libffi keeps into
// it stay valid for the record's life.
//
// Callbacks: 16 process-wide slots, taken in order by the callback
// arguments of the routines made and never given back.  Each slot has a
// libffi closure whose call description comes from the callback's own
// specification, and root cells for the function passed most recently,
// the specification and the last string returned to C (kept alive until
// the slot's next call, since C may still be reading it).
//
// No C++ exception crosses a C frame: an error, halt or quit inside a
// callback is caught at the closure's edge, the callback returns zero (and
// later calls of callbacks during the same routine call return zero at
// once), and the condition is raised again when the routine's C call has
// returned.  A callback arriving on another thread than the interpreter's
// returns zero without touching the interpreter.
#include <ffi.h>

#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "natives/ffi.h"
#include "kernel/core.h"
#include "natives/io.h"
#include "platform/dynlib.h"
#include "platform/fs.h"
#include "platform/lazylib.h"
#include "ports/port.h"
#include "ports/security.h"
#include "ports/subsystem.h"

// ---- libffi, opened at first use ---------------------------------------------------

#define FFI_ROUTINES(X)                                                              \
  X(ffi_prep_cif) X(ffi_call) X(ffi_closure_alloc) X(ffi_prep_closure_loc)            \
  X(ffi_type_void) X(ffi_type_sint8) X(ffi_type_sint16) X(ffi_type_sint32)            \
  X(ffi_type_sint64) X(ffi_type_float) X(ffi_type_double) X(ffi_type_pointer)

namespace {
struct FfiLib {
  decltype(&::ffi_prep_cif) prep_cif;
  decltype(&::ffi_call) call;
  decltype(&::ffi_closure_alloc) closure_alloc;
  decltype(&::ffi_prep_closure_loc) prep_closure_loc;
  ffi_type *t_void, *t_sint8, *t_sint16, *t_sint32, *t_sint64, *t_float, *t_double, *t_pointer;
};
FfiLib lib;
int lib_state = 0;   // 0 not tried, 1 open, -1 missing

void need_libffi() {
  if (lib_state == 0) {
    static const char* const names[] = {
#define FFI_NAME(n) #n,
        FFI_ROUTINES(FFI_NAME)
#undef FFI_NAME
    };
    void* slots[std::size(names)];
    lib_state = open_lazy_library("libffi.so.8", names, slots, std::size(names)) ? 1 : -1;
    if (lib_state == 1) {
      lib.prep_cif = (decltype(lib.prep_cif))slots[0];
      lib.call = (decltype(lib.call))slots[1];
      lib.closure_alloc = (decltype(lib.closure_alloc))slots[2];
      lib.prep_closure_loc = (decltype(lib.prep_closure_loc))slots[3];
      ffi_type** types[] = {&lib.t_void, &lib.t_sint8, &lib.t_sint16, &lib.t_sint32,
                            &lib.t_sint64, &lib.t_float, &lib.t_double, &lib.t_pointer};
      for (size_t i = 0; i < std::size(types); i++) *types[i] = (ffi_type*)slots[4 + i];
    }
  }
  if (lib_state < 0) raise_error(ERR_FEATURE_NA);
}

ffi_type* ffi_type_of(uint8_t code) {
  switch (code) {
    case CT_CHAR: return lib.t_sint8;
    case CT_SHORT: return lib.t_sint16;
    case CT_INT: return lib.t_sint32;
    case CT_LONG: return lib.t_sint64;
    case CT_FLOAT: return lib.t_float;
    case CT_DOUBLE: return lib.t_double;
    case CT_NONE: return lib.t_void;
    default: return lib.t_pointer;
  }
}

// ---- records ---------------------------------------------------------------------

struct LibRecord {
  void* handle;     // null once freed
  uint32_t serial;
  uint32_t name_len;
  // the name follows
};

struct RoutineRecord {
  void* fn;
  SerH spec;        // deep copy of the specification
  SerH library;     // the library record (its name for security requests)
  int32_t first_slot;
  uint32_t nargs;
  uint32_t serial;
  uint8_t ret_code;
  ffi_cif cif;
  // ffi_type* types[nargs], then uint8_t codes[nargs], follow
};

uint32_t next_serial = 1;
std::vector<bool> freed_serials(1, true);   // by serial; serial 0 is never live

std::thread::id interpreter_thread;

LibRecord* lib_record(const Cell* v) { return (LibRecord*)SER_DATA(VAL_LIB_RECORD(v)); }
RoutineRecord* routine_record(SerH s) { return (RoutineRecord*)SER_DATA(s); }
ffi_type** routine_types(RoutineRecord* r) { return (ffi_type**)(r + 1); }
uint8_t* routine_codes(RoutineRecord* r) { return (uint8_t*)(routine_types(r) + r->nargs); }

bool library_live(uint32_t serial) { return serial && serial < freed_serials.size() && !freed_serials[serial]; }

// The core's routine mark, then what the record holds.
void mark_routine(const Cell* v) {
  routine_row.mark(v);
  if (!VAL_LIB_RECORD(v)) return;
  RoutineRecord* r = routine_record(VAL_LIB_RECORD(v));
  if (r->spec) gc_mark(r->spec);
  if (r->library) gc_mark(r->library);
}

// ---- callbacks -------------------------------------------------------------------

enum { CALLBACK_SLOTS = 16, MAX_CALLBACK_ARGS = 32 };

struct CallbackSlot {
  Cell* func;       // root cells
  Cell* spec;
  Cell* keep;
  ffi_closure* closure;
  void* code;
  ffi_cif cif;
  ffi_type* types[MAX_CALLBACK_ARGS];
  uint8_t codes[MAX_CALLBACK_ARGS];
  uint32_t extra[MAX_CALLBACK_ARGS];   // position of a struct's spec, or a char-array's length
  uint32_t nargs;
  uint8_t ret_code;
};
CallbackSlot slots[CALLBACK_SLOTS];
int slots_used = 0;

// The routine call that is running C code, for conditions raised in its
// callbacks.
struct ActiveCall {
  bool pending = false;
  std::exception_ptr condition;
  bool raised = false;   // a RaiseSignal: its error is in `thrown`
  Cell thrown;
  bool is_throw = false; // break/return/throw value to hand back
  Cell throw_value;
  ActiveCall* outer;
};
ActiveCall* active_call = nullptr;

uint8_t word_code(const Cell* w) { return ffi_word_code(w, true); }

// Reads a callback specification into a slot's tables; raises invalid-arg
// on a type that has no conversion.  Nothing is taken yet.
void parse_callback_spec(const Cell* spec, CallbackSlot* s) {
  SerH blk = VAL_SERIES(spec);
  s->nargs = 0;
  s->ret_code = CT_NONE;
  for (uint32_t i = VAL_INDEX(spec); i < SER_TAIL(blk); i++) {
    Cell c = *BLK_AT(blk, i);
    if (c.type == T_SET_WORD && i + 1 < SER_TAIL(blk) && BLK_AT(blk, i + 1)->type == T_BLOCK) {
      Cell r = *BLK_AT(blk, i + 1);
      if (count_remaining_units(&r) && VAL_BLK(&r)->type == T_WORD) {
        Cell w = *VAL_BLK(&r);
        uint8_t code = word_code(&w);
        // A callback cannot hand C a function of its own.
        if (code == CT_CALLBACK) raise_error_arg(ERR_INVALID_ARG, &w);
        s->ret_code = code;
      }
      i++;
      continue;
    }
    if (c.type != T_WORD) continue;
    uint8_t code = word_code(&c);
    if (!code || code == CT_CALLBACK) raise_error_arg(ERR_INVALID_ARG, &c);
    if (s->nargs >= MAX_CALLBACK_ARGS) raise_error_arg(ERR_INVALID_ARG, spec);
    uint32_t extra = 0;
    if (code == CT_STRUCT) {
      if (i + 1 >= SER_TAIL(blk) || BLK_AT(blk, i + 1)->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, &c);
      extra = ++i;
    } else if (code == CT_CHAR_ARRAY) {
      if (i + 1 >= SER_TAIL(blk) || BLK_AT(blk, i + 1)->type != T_INTEGER || VAL_INT(BLK_AT(blk, i + 1)) < 0 ||
          VAL_INT(BLK_AT(blk, i + 1)) > FFI_MAX_CHAR_ARRAY)
        raise_error_arg(ERR_INVALID_ARG, &c);
      extra = (uint32_t)VAL_INT(BLK_AT(blk, ++i));
    }
    s->codes[s->nargs] = code;
    s->extra[s->nargs] = extra;
    s->nargs++;
  }
}

void zero_result(void* ret, uint8_t code) {
  switch (code) {
    case CT_FLOAT: { float z = 0; memcpy(ret, &z, sizeof z); break; }
    case CT_DOUBLE: { double z = 0; memcpy(ret, &z, sizeof z); break; }
    case CT_NONE: break;
    default: memset(ret, 0, sizeof(ffi_arg) > 8 ? sizeof(ffi_arg) : 8); break;
  }
}

// The script function's result as C wants it.
void convert_callback_result(CallbackSlot* s, const Cell* r, void* ret) {
  switch (s->ret_code) {
    case CT_CHAR: case CT_SHORT: case CT_INT: {
      ffi_sarg v = r->type == T_INTEGER ? VAL_INT(r) : r->type == T_CHAR && s->ret_code == CT_CHAR ? VAL_CHAR(r) : 0;
      memcpy(ret, &v, sizeof v);
      break;
    }
    case CT_LONG: {
      int64_t v = r->type == T_INTEGER ? VAL_INT(r) : 0;
      memcpy(ret, &v, sizeof v);
      break;
    }
    case CT_FLOAT: {
      float v = r->type == T_DECIMAL ? (float)get_double(r) : 0.0f;
      memcpy(ret, &v, sizeof v);
      break;
    }
    case CT_DOUBLE: {
      double v = r->type == T_DECIMAL ? get_double(r) : 0.0;
      memcpy(ret, &v, sizeof v);
      break;
    }
    case CT_NONE: break;
    default: {
      const void* p = nullptr;
      if (is_any_string(r->type)) {
        *s->keep = *r;   // alive until this callback's next call
        p = SER_DATA(VAL_SERIES(r));
      }
      memcpy(ret, &p, sizeof p);
      break;
    }
  }
}

// The C argument as a value, by the callback specification's type.
void callback_arg(CallbackSlot* s, uint32_t k, void* arg, Cell* out) {
  switch (s->codes[k]) {
    case CT_CHAR: set_char(out, (uint8_t)*(int8_t*)arg); break;
    case CT_SHORT: set_integer(out, *(int16_t*)arg); break;
    case CT_INT: set_integer(out, *(int32_t*)arg); break;
    case CT_LONG: {
      int64_t v = *(int64_t*)arg;
      if (v < INT32_MIN || v > INT32_MAX) raise_error(ERR_OVERFLOW);
      set_integer(out, (int32_t)v);
      break;
    }
    case CT_FLOAT: set_decimal(out, *(float*)arg); break;
    case CT_DOUBLE: set_decimal(out, *(double*)arg); break;
    case CT_STRUCT: {
      const void* p = *(void**)arg;
      Cell spec = *BLK_AT(VAL_SERIES(s->spec), s->extra[k]);
      if (!p) set_none(out);
      else ffi_struct_copy_from(out, &spec, p);
      break;
    }
    case CT_CHARP: {
      const char* t = *(const char**)arg;
      init_string_value(out, t ? t : "", t ? (uint32_t)strnlen(t, UINT32_MAX - 1) : 0);
      break;
    }
    case CT_CHAR_ARRAY: {
      const char* t = *(const char**)arg;
      init_string_value(out, t, t ? s->extra[k] : 0);
      break;
    }
    default: set_none(out); break;
  }
}

void callback_entry(ffi_cif*, void* ret, void** args, void* user) {
  CallbackSlot* s = (CallbackSlot*)user;
  zero_result(ret, s->ret_code);
  if (std::this_thread::get_id() != interpreter_thread) return;
  ActiveCall* call = active_call;
  if (call && call->pending) return;
  try {
    CatchScope scope;
    try {
      SaveMark keep;
      Cell func = *s->func;
      save_value(&func);
      SerH argv = make_block(nullptr, s->nargs);
      save_series(argv);
      for (uint32_t k = 0; k < s->nargs; k++) {
        Cell v;
        callback_arg(s, k, args[k], &v);
        *append_value(argv) = v;
      }
      Cell* r = call_function_list(&func, BLK_HEAD(argv), (int)s->nargs);
      if (is_throw_value(r)) {
        if (call) {
          call->pending = true;
          call->is_throw = true;
          call->throw_value = *r;
        }
        return;
      }
      set_none(s->keep);
      convert_callback_result(s, r, ret);
    } catch (const RaiseSignal&) {
      Cell thrown = *THROWN_CELL;
      scope.restore();
      zero_result(ret, s->ret_code);
      if (call) {
        call->pending = true;
        call->raised = true;
        call->thrown = thrown;
        call->condition = std::current_exception();
      }
    }
  } catch (...) {
    // halt, quit, out of memory: raised again once C has returned.
    zero_result(ret, s->ret_code);
    if (call) {
      call->pending = true;
      call->condition = std::current_exception();
    }
  }
}

// Takes slots for the callback arguments of a routine, in order; the first
// slot's number, or -1 when it has none.
int32_t register_callbacks(const FfiLayout& L, SerH spec) {
  int n = 0;
  for (const FfiField& f : L.fields) {
    if (f.code != CT_CALLBACK) continue;
    const Cell* type = BLK_AT(spec, f.type_index);
    Cell cb;
    if (count_remaining_units(type) >= 2 && (VAL_BLK(type) + 1)->type == T_BLOCK) cb = *(VAL_BLK(type) + 1);
    else set_series(&cb, T_BLOCK, make_block(nullptr, 0));
    SaveMark keep;
    save_value(&cb);
    CallbackSlot probe{};
    parse_callback_spec(&cb, &probe);
    n++;
  }
  if (!n) return -1;
  if (slots_used + n > CALLBACK_SLOTS) {
    Cell word, text;
    init_word(&word, intern_word("library"));
    SaveMark keep;
    init_string_value(&text, "Too many callbacks", 18);
    save_value(&text);
    raise_error_args(ERR_BAD_BAD, &word, &text);
  }
  int32_t first = slots_used;
  for (const FfiField& f : L.fields) {
    if (f.code != CT_CALLBACK) continue;
    CallbackSlot* s = &slots[slots_used];
    const Cell* type = BLK_AT(spec, f.type_index);
    SerH cbspec = count_remaining_units(type) >= 2 && (VAL_BLK(type) + 1)->type == T_BLOCK
                      ? copy_block_part(VAL_SERIES(VAL_BLK(type) + 1), VAL_INDEX(VAL_BLK(type) + 1), 0, true)
                      : make_block(nullptr, 0);
    if (!s->spec) {
      s->spec = pin_block_in_root(cbspec);
      s->func = alloc_root_cell();
      s->keep = alloc_root_cell();
    } else {
      set_series(s->spec, T_BLOCK, cbspec);
    }
    set_none(s->func);
    set_none(s->keep);
    parse_callback_spec(s->spec, s);
    for (uint32_t k = 0; k < s->nargs; k++) s->types[k] = ffi_type_of(s->codes[k]);
    if (lib.prep_cif(&s->cif, FFI_DEFAULT_ABI, s->nargs, ffi_type_of(s->ret_code), s->types) != FFI_OK)
      raise_error(ERR_FEATURE_NA);
    if (!s->closure) s->closure = (ffi_closure*)lib.closure_alloc(sizeof(ffi_closure), &s->code);
    if (!s->closure || lib.prep_closure_loc(s->closure, &s->cif, callback_entry, s, s->code) != FFI_OK)
      raise_error(ERR_NO_MEMORY);
    slots_used++;
  }
  return first;
}

// ---- library! --------------------------------------------------------------------

std::string value_text(const Cell* v) {
  const char* p = (const char*)VAL_BIN(v);
  return std::string(p, count_remaining_units(v));
}

Cell* make_library(const Cell* file) {
  if (file->type != T_FILE && file->type != T_STRING) {
    Cell dt;
    init_word(&dt, datatype_symbol(T_FILE));
    raise_error_args(ERR_EXPECT_SET, &dt, file);
  }
  std::string given = value_text(file);
  std::string local = given;
  if (file->type == T_FILE) {
    Cell none;
    set_none(&none);
    std::string full = resolve_file_path(&none, file);
    local = file_to_local_path((const uint8_t*)full.data(), full.size(), file);
  }
  check_security(SEC_ACT_WRITE, SEC_LIBRARY, file);
  FsInfo info;
  std::string why;
  void* h = fs_stat(local, &info) == 0 && info.is_regular ? dynlib_open(local.c_str(), &why) : nullptr;
  if (!h) h = dynlib_open(given.c_str(), &why);
  if (!h) {
    std::string text = given.substr(0, 89) + " as library";
    Cell msg;
    SaveMark keep;
    init_string_value(&msg, text.data(), (uint32_t)text.size());
    save_value(&msg);
    raise_error_arg(ERR_CANNOT_OPEN, &msg);
  }
  SerH rec = make_series((uint32_t)(sizeof(LibRecord) + given.size() + 1), 1);
  LibRecord* r = (LibRecord*)SER_DATA(rec);
  r->handle = h;
  r->serial = next_serial++;
  r->name_len = (uint32_t)given.size();
  memcpy(r + 1, given.data(), given.size());
  set_series_tail(rec, (uint32_t)(sizeof(LibRecord) + given.size()));
  freed_serials.push_back(false);
  set_cell(RESULT_CELL, T_LIBRARY, 0, rec, r->serial);
  return RESULT_CELL;
}

Cell* library_actions(Cell* args, int action) {
  Cell* v = &args[ACT_VALUE];
  const Cell* other = &args[ACT_ARG];
  switch (action) {
    case A_MAKE: case A_TO:
      return make_library(other);
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ:
      return result_logic(other->type == T_LIBRARY && VAL_LIB_SERIAL(other) == VAL_LIB_SERIAL(v));
    case A_NOT_EQUALQ: case A_STRICT_NOT_EQUALQ:
      return result_logic(!(other->type == T_LIBRARY && VAL_LIB_SERIAL(other) == VAL_LIB_SERIAL(v)));
    case A_FIRST: {
      if (!library_live(VAL_LIB_SERIAL(v))) raise_error(ERR_NOT_OPEN_LIB);
      LibRecord* r = lib_record(v);
      SerH s = make_string(r + 1, r->name_len);
      set_series(RESULT_CELL, T_FILE, s);
      return RESULT_CELL;
    }
    default:
      raise_cannot_use(T_LIBRARY, action);
  }
}

Cell* load_library_hook(const Cell* file) { return make_library(file); }

void free_library_hook(Cell* library) {
  if (library->type != T_LIBRARY) return;
  LibRecord* r = lib_record(library);
  uint32_t serial = r->serial;
  if (!r->handle) return;
  dynlib_close(r->handle);
  r->handle = nullptr;
  if (serial < freed_serials.size()) freed_serials[serial] = true;
  set_lib_serial(library, 0);
  collect_garbage_after_unloading(serial);
}

// ---- routine! --------------------------------------------------------------------

Cell* make_routine_hook(const Cell* spec, const Cell* library, const Cell* name) {
  if (library->type != T_LIBRARY) raise_error_arg(ERR_INVALID_ARG, library);
  if (!library_live(VAL_LIB_SERIAL(library))) {
    Cell a, b;
    SaveMark keep;
    init_string_value(&a, "Required", 8);
    save_value(&a);
    init_string_value(&b, "library", 7);
    save_value(&b);
    raise_error_args(ERR_NOT_OPEN, &a, &b);
  }
  if (spec->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, spec);
  if (name->type != T_STRING) raise_error_arg(ERR_INVALID_ARG, name);
  need_libffi();
  if (interpreter_thread == std::thread::id()) interpreter_thread = std::this_thread::get_id();
  SaveMark keep;
  Cell lib_value = *library, name_value = *name;
  save_value(&lib_value);
  save_value(&name_value);
  SerH copy = copy_block_part(VAL_SERIES(spec), VAL_INDEX(spec), 0, true);
  save_series(copy);
  FfiLayout L;
  ffi_layout(copy, 0, &L, true);
  if (L.return_index >= 0) {
    const Cell* rt = BLK_AT(copy, (uint32_t)L.return_index);
    if (count_remaining_units(rt) && !L.return_code) raise_error_arg(ERR_INVALID_ARG, rt);
    if (L.return_code == CT_STRUCT) {
      // The spec of the struct a routine returns a pointer to.
      if (count_remaining_units(rt) < 2 || (VAL_BLK(rt) + 1)->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, rt);
    }
  }
  std::string fname = value_text(&name_value);
  void* fn = strlen(fname.c_str()) == fname.size() ? dynlib_symbol(lib_record(&lib_value)->handle, fname.c_str()) : nullptr;
  if (!fn) raise_error_arg(ERR_CANNOT_OPEN, &name_value);
  uint32_t nargs = (uint32_t)L.fields.size();
  size_t bytes = sizeof(RoutineRecord) + nargs * (sizeof(ffi_type*) + 1);
  SerH rec = make_series((uint32_t)bytes, 1);
  save_series(rec);
  memset(SER_DATA(rec), 0, bytes);
  set_series_tail(rec, (uint32_t)bytes);
  RoutineRecord* r = routine_record(rec);
  r->fn = fn;
  r->spec = copy;
  r->library = VAL_LIB_RECORD(&lib_value);
  r->nargs = nargs;
  r->serial = VAL_LIB_SERIAL(&lib_value);
  r->ret_code = L.return_code;
  r->first_slot = -1;
  for (uint32_t k = 0; k < nargs; k++) {
    routine_codes(r)[k] = L.fields[k].code;
    routine_types(r)[k] = ffi_type_of(L.fields[k].code);
  }
  if (lib.prep_cif(&r->cif, FFI_DEFAULT_ABI, nargs, ffi_type_of(r->ret_code), routine_types(r)) != FFI_OK)
    raise_error_arg(ERR_INVALID_ARG, spec);
  int32_t first = register_callbacks(L, copy);
  routine_record(rec)->first_slot = first;
  set_cell(RESULT_CELL, T_ROUTINE, 0, rec, VAL_LIB_SERIAL(&lib_value));
  return RESULT_CELL;
}

union ArgStore {
  int8_t c;
  int16_t s;
  int32_t i;
  int64_t l;
  float f;
  double d;
  const void* p;
};

// The address a char-array argument passes: the text's own data when it
// holds the declared length, else a zero-padded copy (kept until the
// call's save mark is dropped), so C reading the declared length stays
// inside memory.
const void* char_array_argument(const Cell* text, const Cell* type_block) {
  int64_t n = ffi_char_array_length(type_block);
  SerH s = VAL_SERIES(text);
  if (n < 0 || (uint64_t)n < SER_ROOM_BYTES(s)) return SER_DATA(s);
  SerH copy = make_series((uint32_t)n + 1, 1);
  save_series(copy);
  memset(SER_DATA(copy), 0, (size_t)n + 1);
  memcpy(SER_DATA(copy), SER_DATA(s), std::min<uint64_t>(SER_TAIL(s), (uint64_t)n));
  set_series_tail(copy, (uint32_t)n);
  return SER_DATA(copy);
}

Cell* call_routine_hook(const Cell* routine, Pos* pos, const Cell*) {
  if (!library_live(VAL_LIB_SERIAL(routine))) raise_error(ERR_NOT_OPEN_LIB);
  need_libffi();
  SaveMark keep;
  Cell rv = *routine;
  save_value(&rv);
  SerH rec = VAL_LIB_RECORD(&rv);
  {
    Cell name;
    LibRecord* lr = (LibRecord*)SER_DATA(routine_record(rec)->library);
    init_string_value(&name, lr + 1, lr->name_len);
    save_value(&name);
    check_security(SEC_ACT_WRITE, SEC_LIBRARY, &name);
  }
  uint32_t nargs = routine_record(rec)->nargs;
  SerH argv = make_block(nullptr, nargs);
  save_series(argv);
  for (uint32_t k = 0; k < nargs; k++) {
    Cell* v = do_next_value(*pos, false);
    if (is_throw_value(v)) return v;
    *append_value(argv) = *v;
  }
  FfiLayout L;
  ffi_layout(routine_record(rec)->spec, 0, &L, true);
  std::vector<ArgStore> store(nargs);
  std::vector<void*> avalues(nargs);
  int32_t slot = routine_record(rec)->first_slot;
  for (uint32_t k = 0; k < nargs; k++) {
    const FfiField& f = L.fields[k];
    Cell arg_spec = *BLK_AT(routine_record(rec)->spec, f.type_index);
    Cell v;
    ffi_check_arg(f.code, BLK_AT(argv, k), &arg_spec, &v);
    *BLK_AT(argv, k) = v;
    ArgStore& a = store[k];
    bool none = v.type == T_NONE;
    switch (f.code) {
      case CT_CHAR: a.c = none ? 0 : (int8_t)VAL_CHAR(&v); break;
      case CT_SHORT: a.s = none ? 0 : (int16_t)VAL_INT(&v); break;
      case CT_INT: a.i = none ? 0 : VAL_INT(&v); break;
      case CT_LONG: a.l = none ? 0 : VAL_INT(&v); break;
      case CT_FLOAT: a.f = none ? 0.0f : (float)get_double(&v); break;
      case CT_DOUBLE: a.d = none ? 0.0 : get_double(&v); break;
      case CT_STRUCT: {
        a.p = nullptr;
        if (!none) {
          uint32_t avail;
          ffi_prepare_struct_for_c(&v);
          a.p = ffi_struct_memory(&v, &avail);
          // C may read or write all of it.
          if (avail < ffi_struct_size(&v)) raise_error(ERR_PAST_END);
        }
        break;
      }
      case CT_CHARP:
        a.p = none ? nullptr : SER_DATA(VAL_SERIES(&v));
        break;
      case CT_CHAR_ARRAY:
        a.p = none ? nullptr : char_array_argument(&v, BLK_AT(routine_record(rec)->spec, f.type_index));
        break;
      case CT_CALLBACK: {
        CallbackSlot* s = &slots[slot++];
        *s->func = v;
        a.p = none ? nullptr : s->code;
        break;
      }
    }
    avalues[k] = &a;
  }
  uint64_t ret[2] = {0, 0};
  ActiveCall call;
  call.outer = active_call;
  active_call = &call;
  lib.call(&routine_record(rec)->cif, FFI_FN(routine_record(rec)->fn), ret, avalues.data());
  active_call = call.outer;
  if (call.pending) {
    if (call.is_throw) {
      *RESULT_CELL = call.throw_value;
      return RESULT_CELL;
    }
    if (call.raised) *THROWN_CELL = call.thrown;
    if (call.condition) std::rethrow_exception(call.condition);
  }
  uint8_t rc = routine_record(rec)->ret_code;
  switch (rc) {
    case CT_CHAR: set_char(RESULT_CELL, (uint8_t)ret[0]); break;
    case CT_SHORT: set_integer(RESULT_CELL, (uint16_t)ret[0]); break;
    case CT_INT: set_integer(RESULT_CELL, (int32_t)ret[0]); break;
    case CT_LONG: {
      int64_t v = (int64_t)ret[0];
      if (v < INT32_MIN || v > INT32_MAX) raise_error(ERR_OVERFLOW);
      set_integer(RESULT_CELL, (int32_t)v);
      break;
    }
    case CT_FLOAT: { float f; memcpy(&f, ret, sizeof f); set_decimal(RESULT_CELL, f); break; }
    case CT_DOUBLE: { double d; memcpy(&d, ret, sizeof d); set_decimal(RESULT_CELL, d); break; }
    case CT_STRUCT: {
      const Cell* rt = BLK_AT(routine_record(rec)->spec, (uint32_t)L.return_index);
      Cell spec = *(VAL_BLK(rt) + 1);
      void* p;
      memcpy(&p, ret, sizeof p);
      ffi_struct_at(RESULT_CELL, &spec, p);
      break;
    }
    case CT_CHARP: case CT_CHAR_ARRAY: {
      const char* t;
      memcpy(&t, ret, sizeof t);
      init_string_value(RESULT_CELL, t ? t : "", t ? (uint32_t)strnlen(t, UINT32_MAX - 1) : 0);
      break;
    }
    default: set_unset(RESULT_CELL); break;
  }
  return RESULT_CELL;
}

Cell* routine_actions(Cell* args, int action) {
  Cell* v = &args[ACT_VALUE];
  if (v->type != T_ROUTINE) {
    if (action == A_MAKE || action == A_TO) return NONE_CELL;
    raise_error_arg(ERR_INVALID_ARG, v);
  }
  switch (action) {
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ: case A_NOT_EQUALQ: case A_STRICT_NOT_EQUALQ:
    case A_MAKE: case A_TO:
      return NONE_CELL;
    case A_FIRST: {
      Cell spec, none;
      set_series(&spec, T_BLOCK, routine_record(VAL_LIB_RECORD(v))->spec);
      set_none(&none);
      return ffi_build_struct(RESULT_CELL, &spec, &none);
    }
    case A_SECOND:
      return init_string_value(RESULT_CELL, "routine", 7);
    case A_THIRD:
      set_series(RESULT_CELL, T_BLOCK, routine_record(VAL_LIB_RECORD(v))->spec);
      return RESULT_CELL;
    default:
      raise_cannot_use(T_ROUTINE, action);
  }
}

void library_init() {
  ffi_init_structs();
}

TypeRow routine_row_ffi, struct_row_ffi, library_row_ffi;

const TypeRow& with_actions(TypeRow* row, const TypeRow& base, ActionFn fn) {
  *row = base;
  row->actions = fn;
  return *row;
}

const TypeRow& routine_row_with_record() {
  with_actions(&routine_row_ffi, routine_row, routine_actions);
  routine_row_ffi.mark = mark_routine;
  return routine_row_ffi;
}

const Hooks library_hooks = [] {
  Hooks h{};
  h.call_routine = call_routine_hook;
  h.make_routine_value = make_routine_hook;
  h.make_struct_value = ffi_make_struct_value;
  h.construct_struct_value = ffi_construct_struct;
  h.mold_struct_parts = ffi_mold_struct_parts;
  h.load_library_value = load_library_hook;
  h.free_library_value = free_library_hook;
  h.release_kept_struct = ffi_release_kept_struct;
  return h;
}();

RootSlot* const library_roots[] = {&kept_structs_slot, nullptr};

const DatatypeHook library_datatypes[] = {
    {T_ROUTINE, &routine_row_with_record()},
    {T_STRUCT, &with_actions(&struct_row_ffi, struct_row, ffi_struct_actions)},
    {T_LIBRARY, &with_actions(&library_row_ffi, library_row, library_actions)},
    {},
};
}  // namespace

const Subsystem library_subsystem = {
    .name = "library",
    .init = library_init,
    .datatypes = library_datatypes,
    .roots = library_roots,
    .hooks = &library_hooks,
};
