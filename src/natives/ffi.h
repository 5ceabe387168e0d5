// External libraries, routines, callbacks and structs: what the struct
// module (ffi_struct.cpp) and the library module (ffi_library.cpp) share,
// and the subsystem record that plugs both in.
//
// C types as scripts see them on Linux x86-64:
//   char 1 byte (char!), short 2 bytes, int and integer! 4 bytes, long
//   8 bytes (C long is 64 bits here; integer! is 32 bits, so a long value
//   outside its range raises overflow rather than being cut), float 4,
//   double and decimal! 8; every pointer kind (char*, char-array, struct*,
//   callback) is 8 bytes.  Each field is aligned to its own size and a
//   struct to its widest field (raised to the `align` option when given), as
//   the C compiler lays a struct out, so C code writing a whole struct never
//   runs past its memory.
#pragma once
#include <cstdint>
#include <vector>

#include "kernel/core.h"

struct Subsystem;
extern const Subsystem library_subsystem;

// C type codes of fields and arguments (0: no such type).
enum CType : uint8_t {
  CT_NONE = 0, CT_CHAR = 1, CT_SHORT = 2, CT_INT = 3, CT_LONG = 4, CT_FLOAT = 5, CT_DOUBLE = 6,
  CT_STRUCT = 7, CT_CHARP = 8, CT_CHAR_ARRAY = 10, CT_CALLBACK = 11,
};
uint32_t ctype_size(uint8_t code);
inline bool ctype_is_pointer(uint8_t code) {
  return code == CT_STRUCT || code == CT_CHARP || code == CT_CHAR_ARRAY || code == CT_CALLBACK;
}

// One field (or routine argument) of a specification block.
struct FfiField {
  Sym name;            // canonical symbol of the field word
  uint8_t code;
  uint32_t offset;
  uint32_t type_index; // position of its type block in the spec series
};
struct FfiLayout {
  std::vector<FfiField> fields;
  uint32_t size = 0;
  uint32_t align = 1;
  bool save = false;
  uint8_t return_code = CT_NONE;   // the `return:` block's type
  int32_t return_index = -1;       // position of the `return:` type block
};

// The C type code of a type block's first element, 0 when unknown.  With
// functions allowed, function! is a callback (routine arguments only).
uint8_t ffi_type_code(const Cell* type_block, bool functions_allowed);
// The same for a single type word.
uint8_t ffi_word_code(const Cell* word, bool functions_allowed);
// The length a char-array type block gives (its integer second element), -1
// when it gives none; a negative length or one above FFI_MAX_CHAR_ARRAY
// raises invalid-arg, so no field or argument ever copies such a run.
enum : int32_t { FFI_MAX_CHAR_ARRAY = 16 * 1024 * 1024 };
int64_t ffi_char_array_length(const Cell* type_block);
// Walks a specification block (raising invalid-arg on a malformed one).
void ffi_layout(SerH spec, uint32_t index, FfiLayout* out, bool arguments);

// The value checked and coerced for a C type: none passes for every type;
// otherwise a wrong datatype raises expect-set naming the argument spec.
void ffi_check_arg(uint8_t code, const Cell* value, const Cell* arg_spec, Cell* out);

// Structs.  A struct! cell: w1 the spec block, w2 the field values, w3 the
// memory (see ffi_struct.cpp).
Cell* ffi_build_struct(Cell* out, const Cell* spec, const Cell* values);
// The struct's bytes and how many of them its memory really holds (a struct
// over a binary may hold fewer than its size).
uint8_t* ffi_struct_memory(const Cell* st, uint32_t* available);
uint32_t ffi_struct_size(const Cell* st);
// A struct of `spec` over memory owned elsewhere (a pointer a C function
// returned); none for a null address.
Cell* ffi_struct_at(Cell* out, const Cell* spec, void* address);
// A new struct whose memory is a copy of `size` bytes from address.
Cell* ffi_struct_copy_from(Cell* out, const Cell* spec, const void* address);
Cell* ffi_struct_actions(Cell* args, int action);
// Before a struct is handed to C: every field that follows a value, in it
// and in the structs it points at, takes that value's current address, and
// each struct so reached must hold all of its bytes (past-end otherwise).
void ffi_prepare_struct_for_c(const Cell* st);
bool ffi_mold_struct_parts(const Cell* st, Cell* spec, Cell* values);
bool ffi_construct_struct(Cell* out, const Cell* args);
Cell* ffi_make_struct_value(const Cell* spec, const Cell* data);
void ffi_release_kept_struct(Cell* st);
void ffi_init_structs();
extern RootSlot kept_structs_slot;   // block: the structs made with the `save` option

// The empty C text char* fields and arguments point at for none.
extern const char ffi_empty_text[1];
