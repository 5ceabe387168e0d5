// error!: make and to of an error from a message or a block; the rest of
// errors (making, raising, catching) is kernel/error.cpp's.
#include "kernel/dispatch.h"
#include "kernel/typerow.h"
#include "kernel/gc.h"
#include "kernel/error.h"
#include "kernel/words.h"

static Cell* error_catalog() { return root_cell(RC_ERROR_CATALOG); }    // object: system/error

// Builds an error from a block of up to six items, of which only the first six are read. The first
// item is a category word looked up in the error catalog, and the second is an id word looked up
// in that category. Items three and four become the first two arguments, the fifth becomes the
// third argument, and a sixth that is a block becomes the near position.
static Cell* make_error_from_block(const Cell* spec) {
  Cell items[6];
  uint32_t n = count_remaining_units(spec);
  if (n > 6) n = 6;
  for (uint32_t i = 0; i < n; i++) items[i] = VAL_BLK(spec)[i];
  // An empty block reports the spec itself, since there is no first item to name.
  if (n < 2) raise_error_arg(ERR_INVALID_ARG, n ? &items[0] : spec);
  if (error_catalog()->type != T_OBJECT) raise_error_arg(ERR_INVALID_ARG, &items[0]);
  CtxH catalog = VAL_CTX(error_catalog());
  int cat = is_word_kind(items[0].type) ? find_canon_index(catalog, canonical_of(VAL_SYM(&items[0]))) : -1;
  if (cat < 1 || CTX_VALUE(catalog, (uint32_t)cat)->type != T_OBJECT)
    raise_error_arg(ERR_INVALID_ARG, &items[0]);
  CtxH cat_ctx = VAL_CTX(CTX_VALUE(catalog, (uint32_t)cat));
  int id = is_word_kind(items[1].type) ? find_canon_index(cat_ctx, canonical_of(VAL_SYM(&items[1]))) : -1;
  if (id < 3) raise_error_arg(ERR_INVALID_ARG, &items[1]);
  // For example, catalog index 2 and id index 5 give code (2-1)*100 + (5-3) = 102. Ids below index
  // 3 are refused, so the lowest accepted id gives offset 0.
  int code = (cat - 1) * 100 + (id - 3);
  Pos near{0, 0};
  bool has_near = n >= 6 && items[5].type == T_BLOCK;
  if (has_near) near = Pos{VAL_SERIES(&items[5]), VAL_INDEX(&items[5])};
  Cell* err = make_error(code, n > 2 ? &items[2] : nullptr, n > 3 ? &items[3] : nullptr,
                         has_near ? &near : nullptr);
  if (n > 4) *error_field(err, ERRF_ARG3) = items[4];
  return err;
}

// Handles only make and to. A string gives a message error, and a block goes through the catalog.
// Any other spec raises an invalid-argument error.
Cell* T_Error(Cell* args, int action) {
  if (action != A_MAKE && action != A_TO) action_cannot_use(args, action);
  const Cell* spec = &args[ACT_ARG];
  Cell* err;
  if (spec->type == T_STRING) err = make_error(ERR_MESSAGE, spec, nullptr, nullptr);
  else if (spec->type == T_BLOCK) err = make_error_from_block(spec);
  else raise_error_arg(ERR_INVALID_ARG, spec);
  *RESULT_CELL = *err;
  return RESULT_CELL;
}

extern const TypeRow error_row = {.actions = T_Error, .mark = mark_object_cell};
