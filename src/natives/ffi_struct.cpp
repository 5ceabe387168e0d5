// The struct! datatype and the C type mapping that structs, routine
// arguments and callbacks share.
//
// A struct! cell: w1 its specification block (a deep copy of the one it was
// made from, so a script changing that block never changes a layout in
// use), w2 the values block (the binary under the struct, then one value
// per field, in order: what keeps the strings and nested structs that the
// memory points at alive; see "fields that follow values"), w3 the memory,
// a byte series of one of three kinds:
//   - owned: made for the struct, zero-filled, exactly its size;
//   - over a binary: the binary's own series, the struct starting at the
//     binary's position; the values block starts with that binary (the
//     struct writes no field when made);
//   - external: memory an external function returned, which the collector
//     never frees (an external series, memory.h).
// The memory series is never grown by the struct, so the address handed to C
// stays put while the struct lives.  A binary can be shortened by the
// script, though, so every field access checks the field against the bytes
// the memory really holds: a struct over a short binary reads and writes
// only the fields inside it, and is never passed to C.
//
// Fields that follow values.  A char*, char-array or struct* field set from
// a value holds the address of that value's memory, and the value sits in
// the values block, which keeps it alive.  The value's memory moves when
// the script grows it, so the address is taken again from the value at
// every access (each action on the struct, each call passing it to C): the
// values block ends, once such a field has been set, with a binary holding
// per field the address last written there from its value.  A field whose
// bytes still hold that address follows its value and is brought up to
// date; one whose bytes hold anything else was written by C or through the
// raw bytes (`third`, the binary under the struct), and follows no value
// from then on.  So no field is ever left pointing at memory the collector
// has freed.
//
// Only the interpreter's own addresses are vouched for: null, the empty
// text, and the current memory of the value a field follows.  `mold` reads
// no other (it shows none), since the struct may come from loaded data.
// Any other address came from C or from bytes the script wrote, and
// following it reaches the whole process: making a struct with fields that
// point at memory, and reading such a field, pass the library security
// check, as loading a library does.  A struct made by construction syntax
// over a binary gets those fields cleared, so loading never makes a value
// that follows an address read from the text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "natives/ffi.h"
#include "kernel/core.h"
#include "ports/security.h"

const char ffi_empty_text[1] = {0};

// Nested specifications may name themselves; building stops here.
enum { MAX_STRUCT_DEPTH = 32 };

RootSlot kept_structs_slot{"block: structs made with save"};
#define KEPT_STRUCTS (root_cell(kept_structs_slot))

uint32_t ctype_size(uint8_t code) {
  switch (code) {
    case CT_CHAR: return 1;
    case CT_SHORT: return 2;
    case CT_INT: case CT_FLOAT: return 4;
    case CT_LONG: case CT_DOUBLE: return 8;
    case CT_STRUCT: case CT_CHARP: case CT_CHAR_ARRAY: case CT_CALLBACK: return 8;
    default: return 0;
  }
}

// ---- C types ---------------------------------------------------------------------

static uint8_t code_of_datatype(int dt, bool functions_allowed) {
  switch (dt) {
    case T_CHAR: return CT_CHAR;
    case T_INTEGER: return CT_INT;
    case T_DECIMAL: return CT_DOUBLE;
    case T_STRING: case T_ISSUE: case T_BINARY: case T_FILE: case T_URL: case T_TAG: case T_IMAGE:
      return CT_CHARP;
    case T_STRUCT: return CT_STRUCT;
    case T_FUNCTION: return functions_allowed ? CT_CALLBACK : CT_NONE;
    default: return CT_NONE;
  }
}

uint8_t ffi_word_code(const Cell* w, bool functions_allowed) {
  Cell* v = get_global_value(VAL_CANON(w));
  if (v && v->type == T_DATATYPE) return code_of_datatype(VAL_TYPE_KIND(v), functions_allowed);
  static const struct { const char* name; uint8_t code; } names[] = {
      {"char", CT_CHAR}, {"short", CT_SHORT}, {"int", CT_INT}, {"long", CT_LONG},
      {"float", CT_FLOAT}, {"double", CT_DOUBLE}, {"char*", CT_CHARP},
      {"char-array", CT_CHAR_ARRAY}, {"struct*", CT_STRUCT}, {"callback", CT_CALLBACK},
  };
  const char* text = symbol_name(VAL_SYM(w));
  for (const auto& n : names)
    if (strcasecmp(text, n.name) == 0) return n.code;
  return CT_NONE;
}

uint8_t ffi_type_code(const Cell* type_block, bool functions_allowed) {
  if (type_block->type != T_BLOCK || count_remaining_units(type_block) == 0) return CT_NONE;
  const Cell* t = VAL_BLK(type_block);
  if (t->type == T_DATATYPE) return code_of_datatype(VAL_TYPE_KIND(t), functions_allowed);
  if (t->type == T_WORD) return ffi_word_code(t, functions_allowed);
  return CT_NONE;
}

int64_t ffi_char_array_length(const Cell* type_block) {
  if (count_remaining_units(type_block) < 2) return -1;
  const Cell* n = VAL_BLK(type_block) + 1;
  if (n->type != T_INTEGER) return -1;
  if (VAL_INT(n) < 0 || VAL_INT(n) > FFI_MAX_CHAR_ARRAY) raise_error_arg(ERR_INVALID_ARG, n);
  return VAL_INT(n);
}

static bool is_return_word(const Cell* c) { return strcasecmp(symbol_name(VAL_SYM(c)), "return") == 0; }

void ffi_layout(SerH spec, uint32_t index, FfiLayout* L, bool arguments) {
  uint32_t tail = SER_TAIL(spec);
  uint32_t i = index;
  uint32_t offset = 0, option_align = 0;
  if (i < tail && BLK_AT(spec, i)->type == T_STRING) i++;
  if (i < tail && BLK_AT(spec, i)->type == T_BLOCK) {
    // The options block: align n, save.
    Cell opts = *BLK_AT(spec, i++);
    for (uint32_t k = VAL_INDEX(&opts); k < SER_TAIL(VAL_SERIES(&opts)); k++) {
      const Cell* o = BLK_AT(VAL_SERIES(&opts), k);
      if (o->type != T_WORD) raise_error_arg(ERR_INVALID_ARG, o);
      const char* name = symbol_name(VAL_SYM(o));
      if (strcasecmp(name, "save") == 0) {
        L->save = true;
      } else if (strcasecmp(name, "align") == 0 && k + 1 < SER_TAIL(VAL_SERIES(&opts))) {
        const Cell* n = BLK_AT(VAL_SERIES(&opts), ++k);
        // A power of two no wider than any C object needs.
        if (n->type != T_INTEGER || VAL_INT(n) < 1 || VAL_INT(n) > 64 || (VAL_INT(n) & (VAL_INT(n) - 1)))
          raise_error_arg(ERR_INVALID_ARG, n);
        option_align = (uint32_t)VAL_INT(n);
      } else {
        raise_error_arg(ERR_INVALID_ARG, o);
      }
    }
  }
  for (; i < tail; i++) {
    const Cell* c = BLK_AT(spec, i);
    if (c->type == T_SET_WORD && i + 1 < tail && BLK_AT(spec, i + 1)->type == T_BLOCK) {
      if (is_return_word(c)) {
        L->return_index = (int32_t)(i + 1);
        L->return_code = ffi_type_code(BLK_AT(spec, i + 1), false);
      }
      i++;
      continue;
    }
    if (c->type != T_WORD) continue;
    if (i + 1 >= tail || BLK_AT(spec, i + 1)->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, c);
    const Cell* type = BLK_AT(spec, i + 1);
    uint8_t code = ffi_type_code(type, arguments);
    if (!code) raise_error_arg(ERR_INVALID_ARG, type);
    if (code == CT_CHAR_ARRAY) ffi_char_array_length(type);
    uint32_t size = ctype_size(code);
    offset = (offset + size - 1) / size * size;
    L->fields.push_back({VAL_CANON(c), code, offset, i + 1});
    offset += size;
    L->align = std::max(L->align, size);
    i++;
  }
  L->align = std::max(L->align, option_align);
  L->size = (offset + L->align - 1) / L->align * L->align;
}

static void raise_expect(const Cell* arg_spec, const Cell* value) {
  Cell dt;
  init_word(&dt, datatype_symbol(value->type));
  raise_error_args(ERR_EXPECT_SET, arg_spec, &dt);
}

void ffi_check_arg(uint8_t code, const Cell* value, const Cell* arg_spec, Cell* out) {
  *out = *value;
  if (value->type == T_NONE) return;
  switch (code) {
    case CT_CHAR:
      if (value->type == T_CHAR) return;
      break;
    case CT_SHORT:
      if (value->type == T_INTEGER) return;
      break;
    case CT_INT: case CT_LONG:
      if (value->type == T_INTEGER) return;
      if (value->type == T_DECIMAL) {
        double d = std::trunc(get_double(value));
        if (!(d >= -2147483648.0 && d <= 2147483647.0)) raise_error(ERR_OVERFLOW);
        set_integer(out, (int32_t)d);
        return;
      }
      break;
    case CT_FLOAT: case CT_DOUBLE:
      if (value->type == T_DECIMAL) return;
      if (value->type == T_INTEGER) {
        set_decimal(out, (double)VAL_INT(value));
        return;
      }
      break;
    case CT_STRUCT:
      if (value->type == T_STRUCT) return;
      break;
    case CT_CALLBACK:
      // A routine! would hand C an address it cannot call.
      if (is_function_kind(value->type) && value->type != T_ROUTINE) return;
      break;
    case CT_CHARP:
      if ((is_any_string(value->type) && value->type != T_EMAIL) || value->type == T_IMAGE) return;
      break;
    case CT_CHAR_ARRAY:
      if (value->type == T_STRING) return;
      break;
    default:
      break;
  }
  raise_expect(arg_spec, value);
}

// ---- memory ----------------------------------------------------------------------

static bool over_binary(const Cell* st) {
  SerH vals = VAL_STRUCT_VALUES(st);
  if (!vals || SER_TAIL(vals) == 0) return false;
  const Cell* v = BLK_HEAD(vals);
  return v->type == T_BINARY && VAL_SERIES(v) == VAL_STRUCT_DATA(st);
}

uint8_t* ffi_struct_memory(const Cell* st, uint32_t* available) {
  SerH m = VAL_STRUCT_DATA(st);
  uint32_t tail = SER_TAIL(m);
  uint32_t skip = over_binary(st) ? std::min(VAL_INDEX(BLK_HEAD(VAL_STRUCT_VALUES(st))), tail) : 0;
  *available = tail - skip;
  return SER_DATA(m) + skip;
}

uint32_t ffi_struct_size(const Cell* st) {
  FfiLayout L;
  ffi_layout(VAL_STRUCT_SPEC(st), 0, &L, false);
  return L.size;
}

// The field's bytes, or null when the memory does not hold all of them.
static uint8_t* field_bytes(const Cell* st, const FfiField& f) {
  uint32_t avail;
  uint8_t* base = ffi_struct_memory(st, &avail);
  uint32_t size = ctype_size(f.code);
  if ((uint64_t)f.offset + size > avail) return nullptr;
  return base + f.offset;
}

static uint8_t* field_bytes_checked(const Cell* st, const FfiField& f) {
  uint8_t* p = field_bytes(st, f);
  if (!p) raise_error(ERR_PAST_END);
  return p;
}

static void* load_pointer(const uint8_t* p) {
  void* a;
  memcpy(&a, p, sizeof a);
  return a;
}
static void store_pointer(uint8_t* p, const void* a) { memcpy(p, &a, sizeof a); }

// The address C sees for a string-kind value: its series data from the head.
static const void* series_address(const Cell* v) {
  return SER_DATA(VAL_SERIES(v));
}

// ---- fields that follow values ---------------------------------------------------

// The fields the interpreter reads memory through; a callback field only
// ever holds null.
static bool points_at_memory(uint8_t code) {
  return code == CT_CHARP || code == CT_CHAR_ARRAY || code == CT_STRUCT;
}

static bool has_memory_pointers(const FfiLayout& L) {
  for (const FfiField& f : L.fields)
    if (points_at_memory(f.code)) return true;
  return false;
}

// Making or reading fields that may hold any address reaches any memory of
// the process: the library level decides, as for loading a library.
static void check_pointer_access() {
  SaveMark keep;
  Cell target;
  init_string_value(&target, "struct!", 7);
  save_value(&target);
  check_security(SEC_ACT_WRITE, SEC_LIBRARY, &target);
}

// The values block: first the binary a struct stands on (none for a
// struct with memory of its own, so a field set from that memory's bytes
// is never taken for it), then one entry per field (over a binary made on
// first use), then, once a field has followed a value, the address record.
enum { FIRST_ENTRY = 1 };

// A new values block: the head entry and one none per field.
static SerH new_values_block(const FfiLayout& L) {
  SerH vals = make_block(nullptr, (uint32_t)L.fields.size() + FIRST_ENTRY);
  for (size_t k = 0; k < L.fields.size() + FIRST_ENTRY; k++) set_none(append_value(vals));
  return vals;
}

// The values-block cell that keeps what a field points at alive, null when
// the block has no entry for it.  `make` gives every field its entry (and
// may run the collector).
static Cell* kept_cell(const Cell* st, uint32_t field_index, uint32_t nfields = 0, bool make = false) {
  SerH vals = VAL_STRUCT_VALUES(st);
  if (make)
    while (SER_TAIL(vals) < FIRST_ENTRY + nfields) set_none(append_value(vals));
  return FIRST_ENTRY + field_index < SER_TAIL(vals) ? BLK_AT(vals, FIRST_ENTRY + field_index) : nullptr;
}

// The address record: per field, the address last written there from the
// value the field follows (null: it follows none).  Null when there is no
// record yet and `make` is false; making one may run the collector.  The
// record's bytes never move, however the values block grows.
static uint8_t* address_record(const Cell* st, uint32_t nfields, bool make) {
  SerH vals = VAL_STRUCT_VALUES(st);
  uint32_t at = FIRST_ENTRY + nfields;
  uint32_t bytes = nfields * (uint32_t)sizeof(void*);
  if (at < SER_TAIL(vals)) {
    const Cell* r = BLK_AT(vals, at);
    return r->type == T_BINARY && SER_TAIL(VAL_SERIES(r)) == bytes ? SER_DATA(VAL_SERIES(r)) : nullptr;
  }
  if (!make) return nullptr;
  kept_cell(st, 0, nfields, true);
  SaveMark keep;
  SerH rec = make_series(bytes + 1, 1);
  save_series(rec);
  memset(SER_DATA(rec), 0, (size_t)bytes + 1);
  set_series_tail(rec, bytes);
  set_series(append_value(vals), T_BINARY, rec);
  return SER_DATA(rec);
}

// Where a field following `kept` points now: the value's memory (null when
// it has none).
static const void* current_address(const Cell* kept, uint8_t code) {
  if (!kept) return nullptr;
  if (code == CT_STRUCT) {
    if (kept->type != T_STRUCT) return nullptr;
    uint32_t avail;
    return ffi_struct_memory(kept, &avail);
  }
  if (is_any_string(kept->type) || kept->type == T_BINARY || kept->type == T_IMAGE) return series_address(kept);
  return nullptr;
}

// Brings every field that follows a value to that value's current address,
// and lets go of those whose bytes other hands have written since.
static void follow_values(const Cell* st, const FfiLayout& L) {
  uint8_t* rec = address_record(st, (uint32_t)L.fields.size(), false);
  if (!rec) return;
  for (uint32_t k = 0; k < L.fields.size(); k++) {
    uint8_t* last = rec + k * sizeof(void*);
    const void* was = load_pointer(last);
    if (!was) continue;
    uint8_t* p = field_bytes(st, L.fields[k]);
    const void* now = current_address(kept_cell(st, k), L.fields[k].code);
    if (!p || !now || load_pointer(p) != was) {
      store_pointer(last, nullptr);
    } else if (now != was) {
      store_pointer(p, now);
      store_pointer(last, now);
    }
  }
}

// Whether the interpreter vouches for address `a` in field k: null, the
// empty text of a char* field, or the current memory of the value the
// field keeps.
static bool vouched_for(const Cell* st, uint32_t k, uint8_t code, const void* a) {
  if (!a || (a == ffi_empty_text && code == CT_CHARP)) return true;
  return a == current_address(kept_cell(st, k), code);
}

void ffi_prepare_struct_for_c(const Cell* st) {
  // C follows nested struct pointers as it likes: every struct reached
  // through a field that follows one is brought up to date and must hold
  // all of its bytes.  A struct that reaches itself is walked only so deep.
  SaveMark keep;
  Cell cur = *st;
  save_value(&cur);
  std::vector<Cell> todo{cur};
  for (int depth = 0; !todo.empty() && depth <= MAX_STRUCT_DEPTH; depth++) {
    std::vector<Cell> next;
    for (const Cell& s : todo) {
      FfiLayout L;
      ffi_layout(VAL_STRUCT_SPEC(&s), 0, &L, false);
      follow_values(&s, L);
      for (uint32_t k = 0; k < L.fields.size(); k++) {
        if (L.fields[k].code != CT_STRUCT) continue;
        const uint8_t* p = field_bytes(&s, L.fields[k]);
        const Cell* kept = kept_cell(&s, k);
        if (!p || !kept || kept->type != T_STRUCT || load_pointer(p) != current_address(kept, CT_STRUCT)) continue;
        uint32_t avail;
        ffi_struct_memory(kept, &avail);
        if (avail < ffi_struct_size(kept)) raise_error(ERR_PAST_END);
        next.push_back(*kept);
      }
    }
    todo.swap(next);
  }
}

// ---- building --------------------------------------------------------------------

// Where initial values are taken from; nested structs share the cursor.
struct ValueCursor {
  SerH blk = 0;
  uint32_t idx = 0;
  bool at_end() const { return !blk || idx >= SER_TAIL(blk); }
};

static Cell* build_struct(Cell* out, SerH spec_copy, ValueCursor* cursor, const Cell* binary, int depth);

static Cell* nested_spec(const Cell* st, const FfiField& f, Cell* out) {
  const Cell* type = BLK_AT(VAL_STRUCT_SPEC(st), f.type_index);
  if (count_remaining_units(type) < 2) {
    set_none(out);
    return out;
  }
  *out = *(VAL_BLK(type) + 1);
  if (out->type != T_BLOCK && out->type != T_NONE) raise_error_arg(ERR_INVALID_ARG, out);
  return out;
}

// The nested struct of a struct* field made from a value: a struct! as it
// is, a block of its own values, or (when building) the shared cursor.
static void make_nested(const Cell* st, const FfiField& f, const Cell* value, ValueCursor* cursor, int depth,
                        Cell* out) {
  if (value && value->type == T_STRUCT) {
    *out = *value;
    return;
  }
  Cell spec;
  nested_spec(st, f, &spec);
  if (spec.type != T_BLOCK) set_cell(&spec, T_BLOCK, make_block(nullptr, 0));
  SaveMark keep;
  save_value(&spec);
  SerH copy = copy_block_part(VAL_SERIES(&spec), VAL_INDEX(&spec), 0, true);
  save_series(copy);
  if (value && value->type == T_BLOCK) {
    ValueCursor own{VAL_SERIES(value), VAL_INDEX(value)};
    build_struct(out, copy, &own, nullptr, depth + 1);
  } else {
    build_struct(out, copy, value ? nullptr : cursor, nullptr, depth + 1);
  }
}

// A char-array field's own buffer: the declared length (or the text's own
// length when none is declared) plus a terminator, zero-filled, holding at
// most that many bytes of the text.  The field points here and never at the
// text, so a read never runs past what was stored, however short the text
// and however the script changes it later.
static SerH char_array_buffer(const Cell* st, const FfiField& f, const Cell* value) {
  int64_t n = ffi_char_array_length(BLK_AT(VAL_STRUCT_SPEC(st), f.type_index));
  uint32_t len = value->type == T_NONE ? 0 : SER_TAIL(VAL_SERIES(value));
  uint32_t size = n >= 0 ? (uint32_t)n : len;
  SerH buf = make_series(size + 1, 1);
  memset(SER_DATA(buf), 0, (size_t)size + 1);
  if (len) memcpy(SER_DATA(buf), SER_DATA(VAL_SERIES(value)), std::min(len, size));
  set_series_tail(buf, size);
  return buf;
}

// Writes one field from a checked value and records the value (a struct*
// field takes the struct to point at, or none).  A pointer field then
// follows the value it was set from.
static void store_field(const Cell* st, const FfiLayout& L, uint32_t field_index, const Cell* value) {
  const FfiField& f = L.fields[field_index];
  uint32_t nfields = (uint32_t)L.fields.size();
  SaveMark keep;
  Cell kept = *value;
  if (f.code == CT_CHAR_ARRAY) {
    set_series(&kept, T_BINARY, char_array_buffer(st, f, value));
    save_value(&kept);
  }
  bool none = value->type == T_NONE;
  bool follows = f.code == CT_CHAR_ARRAY || (points_at_memory(f.code) && !none);
  // What allocates comes first; the record's bytes do not move after.
  uint8_t* rec = address_record(st, nfields, follows);
  Cell* slot = kept_cell(st, field_index, nfields, true);
  uint8_t* p = field_bytes_checked(st, f);
  const void* address = nullptr;
  switch (f.code) {
    case CT_CHAR: *p = none ? 0 : VAL_CHAR(value); break;
    case CT_SHORT: { uint16_t v = none ? 0 : (uint16_t)VAL_INT(value); memcpy(p, &v, 2); break; }
    case CT_INT: { int32_t v = none ? 0 : VAL_INT(value); memcpy(p, &v, 4); break; }
    case CT_LONG: { int64_t v = none ? 0 : VAL_INT(value); memcpy(p, &v, 8); break; }
    case CT_FLOAT: { float v = none ? 0.0f : (float)get_double(value); memcpy(p, &v, 4); break; }
    case CT_DOUBLE: { double v = none ? 0.0 : get_double(value); memcpy(p, &v, 8); break; }
    case CT_CHARP:
      address = none ? nullptr : series_address(value);
      store_pointer(p, none ? (const void*)ffi_empty_text : address);
      break;
    case CT_CHAR_ARRAY:
      address = SER_DATA(VAL_SERIES(&kept));
      store_pointer(p, address);
      break;
    case CT_STRUCT: {
      uint32_t avail = 0;
      address = none ? nullptr : ffi_struct_memory(value, &avail);
      store_pointer(p, address);
      break;
    }
    case CT_CALLBACK:
      // The address of an interpreter value is of no use to C: a callback
      // field holds a null pointer and keeps the value for the script.
      store_pointer(p, nullptr);
      break;
  }
  if (rec) store_pointer(rec + field_index * sizeof(void*), follows ? address : nullptr);
  if (slot) *slot = kept;
}

static Cell* build_struct(Cell* out, SerH spec_copy, ValueCursor* cursor, const Cell* binary, int depth) {
  if (depth > MAX_STRUCT_DEPTH) raise_error(ERR_PAST_END);
  FfiLayout L;
  ffi_layout(spec_copy, 0, &L, false);
  SaveMark keep;
  Cell st;
  if (binary) {
    SerH vals = make_block(binary, 1);
    set_cell(&st, T_STRUCT, spec_copy, vals, VAL_SERIES(binary));
    save_value(&st);
  } else {
    SerH mem = make_series(L.size + 1, 1);
    save_series(mem);
    memset(SER_DATA(mem), 0, L.size + 1);
    set_series_tail(mem, L.size);
    SerH vals = new_values_block(L);
    set_cell(&st, T_STRUCT, spec_copy, vals, mem);
    save_value(&st);
    for (uint32_t k = 0; k < L.fields.size(); k++) {
      const FfiField& f = L.fields[k];
      if (cursor && cursor->at_end()) break;
      if (f.code == CT_STRUCT) {
        Cell nested;
        const Cell* first = cursor ? BLK_AT(cursor->blk, cursor->idx) : nullptr;
        if (first && (first->type == T_STRUCT || first->type == T_BLOCK || first->type == T_NONE)) {
          Cell v = *first;
          cursor->idx++;
          if (v.type == T_NONE) {
            store_field(&st, L, k, &v);
            continue;
          }
          make_nested(&st, f, &v, nullptr, depth, &nested);
        } else {
          make_nested(&st, f, nullptr, cursor, depth, &nested);
        }
        save_value(&nested);
        store_field(&st, L, k, &nested);
        continue;
      }
      if (!cursor) {
        Cell none;
        set_none(&none);
        store_field(&st, L, k, &none);
        continue;
      }
      Cell v, arg_spec = *BLK_AT(spec_copy, f.type_index);
      const Cell* given = BLK_AT(cursor->blk, cursor->idx);
      // A callback field reads as its specification block, which is what
      // mold/all writes: given back, it makes the field empty again.
      if (f.code == CT_CALLBACK && given->type == T_BLOCK) set_none(&v);
      else ffi_check_arg(f.code, given, &arg_spec, &v);
      cursor->idx++;
      save_value(&v);
      store_field(&st, L, k, &v);
    }
  }
  if (L.save) {
    Cell* kept = append_value(VAL_SERIES(KEPT_STRUCTS));
    *kept = st;
  }
  *out = st;
  return out;
}

Cell* ffi_build_struct(Cell* out, const Cell* spec, const Cell* values) {
  if (spec->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, spec);
  SaveMark keep;
  Cell v = *values;
  save_value(&v);
  SerH copy = copy_block_part(VAL_SERIES(spec), VAL_INDEX(spec), 0, true);
  save_series(copy);
  if (v.type == T_BINARY) return build_struct(out, copy, nullptr, &v, 0);
  if (v.type == T_BLOCK) {
    ValueCursor cursor{VAL_SERIES(&v), VAL_INDEX(&v)};
    return build_struct(out, copy, &cursor, nullptr, 0);
  }
  return build_struct(out, copy, nullptr, nullptr, 0);
}

static Cell* struct_over(Cell* out, const Cell* spec, SerH mem) {
  SaveMark keep;
  save_series(mem);
  SerH copy = copy_block_part(VAL_SERIES(spec), VAL_INDEX(spec), 0, true);
  save_series(copy);
  FfiLayout L;
  ffi_layout(copy, 0, &L, false);
  SerH vals = new_values_block(L);
  set_cell(out, T_STRUCT, copy, vals, mem);
  return out;
}

Cell* ffi_struct_at(Cell* out, const Cell* spec, void* address) {
  if (!address) {
    set_none(out);
    return out;
  }
  FfiLayout L;
  ffi_layout(VAL_SERIES(spec), VAL_INDEX(spec), &L, false);
  return struct_over(out, spec, make_external_series(address, L.size));
}

Cell* ffi_struct_copy_from(Cell* out, const Cell* spec, const void* address) {
  FfiLayout L;
  ffi_layout(VAL_SERIES(spec), VAL_INDEX(spec), &L, false);
  SerH mem = make_series(L.size + 1, 1);
  memset(SER_DATA(mem), 0, L.size + 1);
  if (address) memcpy(SER_DATA(mem), address, L.size);
  set_series_tail(mem, L.size);
  return struct_over(out, spec, mem);
}

// ---- reading ---------------------------------------------------------------------

static Cell* copy_c_text(Cell* out, const char* text, size_t n) {
  if (n > UINT32_MAX - 1) raise_error(ERR_NO_MEMORY);
  set_series(out, T_STRING, make_string(text, (uint32_t)n));
  return out;
}

// How many bytes a text field may read at t: those of the series stored
// there when the field still points at it, else (memory C filled) no bound.
static size_t stored_bytes(const Cell* st, uint32_t field_index, const char* t) {
  if (t == ffi_empty_text) return sizeof ffi_empty_text;
  const Cell* kept = kept_cell(st, field_index);
  if (kept && (is_any_string(kept->type) || kept->type == T_BINARY || kept->type == T_IMAGE)) {
    SerH s = VAL_SERIES(kept);
    if ((const char*)SER_DATA(s) == t) return SER_ROOM_BYTES(s);
  }
  return SIZE_MAX;
}

// One field's value.  Lenient reading (for mold) gives none where the
// memory does not hold the field instead of raising, and where a pointer
// field holds an address the interpreter cannot vouch for.
static Cell* read_field(const Cell* st, const FfiLayout& L, uint32_t field_index, Cell* out, bool lenient) {
  const FfiField& f = L.fields[field_index];
  uint8_t* p = lenient ? field_bytes(st, f) : field_bytes_checked(st, f);
  if (!p) {
    set_none(out);
    return out;
  }
  switch (f.code) {
    case CT_CHAR: set_char(out, *p); break;
    case CT_SHORT: { uint16_t v; memcpy(&v, p, 2); set_integer(out, v); break; }
    case CT_INT: { int32_t v; memcpy(&v, p, 4); set_integer(out, v); break; }
    case CT_LONG: {
      int64_t v;
      memcpy(&v, p, 8);
      if (v < INT32_MIN || v > INT32_MAX) {
        if (lenient) { set_none(out); break; }
        raise_error(ERR_OVERFLOW);
      }
      set_integer(out, (int32_t)v);
      break;
    }
    case CT_FLOAT: { float v; memcpy(&v, p, 4); set_decimal(out, v); break; }
    case CT_DOUBLE: { double v; memcpy(&v, p, 8); set_decimal(out, v); break; }
    case CT_CHARP: case CT_CHAR_ARRAY: {
      const char* t = (const char*)load_pointer(p);
      bool ours = vouched_for(st, field_index, f.code, t);
      if (!t || (lenient && !ours)) {
        set_none(out);
        break;
      }
      int64_t n = f.code == CT_CHAR_ARRAY ? ffi_char_array_length(BLK_AT(VAL_STRUCT_SPEC(st), f.type_index)) : -1;
      size_t limit = ours ? stored_bytes(st, field_index, t) : SIZE_MAX;
      if (n >= 0) copy_c_text(out, t, std::min((size_t)n, limit));
      else copy_c_text(out, t, strnlen(t, limit));
      break;
    }
    case CT_STRUCT: {
      void* a = load_pointer(p);
      const Cell* known = kept_cell(st, field_index);
      if (!a || (lenient && !vouched_for(st, field_index, f.code, a))) {
        set_none(out);
      } else if (known && known->type == T_STRUCT) {
        if (current_address(known, CT_STRUCT) == a) {
          *out = *known;
          break;
        }
        Cell spec;
        set_cell(&spec, T_BLOCK, VAL_STRUCT_SPEC(known));
        ffi_struct_at(out, &spec, a);
      } else {
        Cell spec;
        nested_spec(st, f, &spec);
        if (spec.type != T_BLOCK) set_none(out);
        else ffi_struct_at(out, &spec, a);
      }
      break;
    }
    case CT_CALLBACK: {
      const Cell* type = BLK_AT(VAL_STRUCT_SPEC(st), f.type_index);
      const Cell* cb = count_remaining_units(type) >= 2 ? VAL_BLK(type) + 1 : nullptr;
      if (cb && cb->type == T_BLOCK) set_series(out, T_BLOCK, copy_block_part(VAL_SERIES(cb), VAL_INDEX(cb), 0, true));
      else set_none(out);
      break;
    }
  }
  return out;
}

// The field values read from memory, nested structs spliced in place.
static void append_fields(SerH blk, const Cell* st, bool lenient, int depth) {
  if (depth > MAX_STRUCT_DEPTH) return;
  FfiLayout L;
  ffi_layout(VAL_STRUCT_SPEC(st), 0, &L, false);
  follow_values(st, L);
  for (uint32_t k = 0; k < L.fields.size(); k++) {
    Cell v;
    SaveMark keep;
    read_field(st, L, k, &v, lenient);
    save_value(&v);
    if (v.type == T_STRUCT && L.fields[k].code == CT_STRUCT) append_fields(blk, &v, lenient, depth + 1);
    else *append_value(blk) = v;
  }
}

static Cell* struct_to_block(const Cell* st, Cell* out, bool lenient) {
  SaveMark keep;
  SerH blk = make_block(nullptr, 8);
  save_series(blk);
  append_fields(blk, st, lenient, 0);
  set_series(out, T_BLOCK, blk);
  return out;
}

// ---- actions ---------------------------------------------------------------------

static int find_field(const FfiLayout& L, const Cell* word) {
  for (size_t k = 0; k < L.fields.size(); k++)
    if (L.fields[k].name == VAL_CANON(word)) return (int)k;
  return -1;
}

Cell* ffi_struct_actions(Cell* args, int action) {
  Cell* st = &args[ACT_VALUE];
  if (st->type != T_STRUCT) raise_cannot_use(st->type, action);
  switch (action) {
    case A_FIRST:
      set_series(RESULT_CELL, T_BLOCK, VAL_STRUCT_SPEC(st));
      return RESULT_CELL;
    case A_SECOND: {
      FfiLayout L;
      ffi_layout(VAL_STRUCT_SPEC(st), 0, &L, false);
      if (has_memory_pointers(L)) check_pointer_access();
      return struct_to_block(st, RESULT_CELL, false);
    }
    case A_THIRD: {
      FfiLayout L;
      ffi_layout(VAL_STRUCT_SPEC(st), 0, &L, false);
      follow_values(st, L);
      if (over_binary(st)) {
        *RESULT_CELL = *BLK_HEAD(VAL_STRUCT_VALUES(st));
      } else if (series_is_external(VAL_STRUCT_DATA(st))) {
        // Memory owned elsewhere cannot back a binary the script may grow.
        uint32_t avail;
        uint8_t* base = ffi_struct_memory(st, &avail);
        set_series(RESULT_CELL, T_BINARY, make_string(base, avail));
      } else {
        set_series(RESULT_CELL, T_BINARY, VAL_STRUCT_DATA(st));
      }
      return RESULT_CELL;
    }
    case A_PATH: {
      Cell* sel = &args[ACT_ARG];
      Cell* store = &args[ACT_PATH_STORE];   // unset when the path only reads
      if (sel->type != T_WORD) raise_error_arg(ERR_INVALID_PATH, sel);
      FfiLayout L;
      ffi_layout(VAL_STRUCT_SPEC(st), 0, &L, false);
      int k = find_field(L, sel);
      if (k < 0) raise_error_arg(ERR_INVALID_PATH, sel);
      const FfiField& f = L.fields[(size_t)k];
      follow_values(st, L);
      if (store->type == T_UNSET || store->type == T_END) {
        if (points_at_memory(f.code)) check_pointer_access();
        return read_field(st, L, (uint32_t)k, RESULT_CELL, false);
      }
      Cell v;
      Cell arg_spec = *BLK_AT(VAL_STRUCT_SPEC(st), f.type_index);
      if (f.code == CT_STRUCT && store->type == T_BLOCK) {
        SaveMark keep;
        make_nested(st, f, store, nullptr, 0, &v);
        save_value(&v);
        store_field(st, L, (uint32_t)k, &v);
        return store;
      }
      ffi_check_arg(f.code, store, &arg_spec, &v);
      store_field(st, L, (uint32_t)k, &v);
      return store;
    }
    case A_SAMEQ: case A_EQUALQ: case A_STRICT_EQUALQ: case A_NOT_EQUALQ: case A_STRICT_NOT_EQUALQ:
    case A_MAKE: case A_TO:
      return NONE_CELL;
    default:
      raise_cannot_use(T_STRUCT, action);
  }
}

// make struct! and the construct share this; only make asks the policy
// (a construct clears what could hold an address from the text).
static Cell* make_struct_value(const Cell* spec, const Cell* data, bool checked) {
  if (data->type != T_NONE && data->type != T_BINARY && data->type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, data);
  Cell s = *spec;
  if (s.type == T_STRUCT) set_cell(&s, T_BLOCK, VAL_STRUCT_SPEC(spec));
  if (s.type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, spec);
  if (checked) {
    FfiLayout L;
    ffi_layout(VAL_SERIES(&s), VAL_INDEX(&s), &L, false);
    if (has_memory_pointers(L)) check_pointer_access();
  }
  return ffi_build_struct(RESULT_CELL, &s, data);
}

Cell* ffi_make_struct_value(const Cell* spec, const Cell* data) { return make_struct_value(spec, data, true); }

bool ffi_mold_struct_parts(const Cell* st, Cell* spec, Cell* values) {
  set_series(spec, T_BLOCK, VAL_STRUCT_SPEC(st));
  struct_to_block(st, values, true);
  return true;
}

// #[struct! spec values]: an invalid construct when the pieces make none.
bool ffi_construct_struct(Cell* out, const Cell* args) {
  if (args[0].type != T_BLOCK) return false;
  Cell values;
  if (args[1].type == T_END) set_none(&values);
  else values = args[1];
  CatchScope scope;
  try {
    make_struct_value(&args[0], &values, false);
    *out = *RESULT_CELL;
    if (values.type == T_BINARY) {
      // The bytes came with the text: no field may point where they say.
      FfiLayout L;
      ffi_layout(VAL_STRUCT_SPEC(out), 0, &L, false);
      for (const FfiField& f : L.fields)
        if (ctype_is_pointer(f.code))
          if (uint8_t* p = field_bytes(out, f)) store_pointer(p, nullptr);
    }
    return true;
  } catch (const RaiseSignal&) {
    scope.restore();
    return false;
  }
}

void ffi_release_kept_struct(Cell* st) {
  SerH kept = VAL_SERIES(KEPT_STRUCTS);
  for (uint32_t i = 0; i < SER_TAIL(kept); i++) {
    if (VAL_STRUCT_DATA(BLK_AT(kept, i)) == VAL_STRUCT_DATA(st)) {
      remove_series(kept, i, 1);
      break;
    }
  }
  collect_garbage();
}

void ffi_init_structs() {
  if (!root_filled(kept_structs_slot)) pin_block_in_root(kept_structs_slot, make_block(nullptr, 4));
}
