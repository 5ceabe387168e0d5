// Mold and form: the text of a value, as a series or into a string, and
// the console output of molded values.
#pragma once
#include <string>

#include "eval.h"

enum MoldFlags : uint32_t { MOLD_FORM = 1, MOLD_ALL = 2, MOLD_ONLY = 4, MOLD_FLAT = 8 };
// Appends the molded/formed text of v to the byte series out.
void mold_value(SerH out, const Cell* v, uint32_t flags);
SerH mold_to_string(const Cell* v, uint32_t flags);   // new string series
void reset_mold_state();                               // called by catch points
extern int mold_depth;

// Appends the molded (or, with MOLD_FORM, formed) text of v.
void mold_to_text(std::string& out, const Cell* v, uint32_t flags);
// The text of a decimal as mold writes it (2.0, 1E+20, 1.5E-5).
void mold_decimal_text(std::string& out, double d);

// Molds (or forms) into a new string; past `limit` bytes (0: no limit) the
// text is cut and "..." appended.
SerH mold_limited(const Cell* v, uint32_t limit, bool form);
// Console output of molded text: the values of a block without brackets, or
// one value molded or formed; cut at `limit` with "...".  NUL bytes are left out.
void print_molded(const Cell* block, uint32_t limit);
void print_molded_line(const Cell* block, uint32_t limit);
void print_formed(const Cell* v, uint32_t limit, bool form);
void print_formed_line(const Cell* v, uint32_t limit, bool form);

// For datatypes whose layout lives in other modules, through the hooks
// record (hooks.h) with these defaults.  image_size_for_mold: width and height of an image
// (default: the first two 32-bit words of its info series).
// mold_struct_parts: the spec block and the block of field values of a
// struct (default: false, and the struct molds as its type name).
bool image_size_for_mold(const Cell* image, int32_t* width, int32_t* height);
bool mold_struct_parts(const Cell* st, Cell* spec, Cell* values);
