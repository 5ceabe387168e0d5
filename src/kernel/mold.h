// Mold and form: the text of a value, as a series or into a string, and
// the console output of molded values.
#pragma once
#include <string>

#include "symbols.h"

// MOLD_STRICT: the text must read back as the value (save): a value that
// holds itself raises rather than being written with "...", as under /all.
enum MoldFlags : uint32_t { MOLD_FORM = 1, MOLD_ALL = 2, MOLD_ONLY = 4, MOLD_FLAT = 8, MOLD_STRICT = 16 };
// Appends the molded/formed text of v to the byte series out.
void mold_value(SerH out, const Cell* v, uint32_t flags);
SerH mold_to_string(const Cell* v, uint32_t flags);   // new string series
// The lines the console shows for an error, each ended by a newline; the
// string and its parts are on the save stack (the caller holds a SaveMark).
SerH error_report(const Cell* error);
void reset_mold_state();                               // called by catch points
extern int mold_depth;

// Appends the molded (or, with MOLD_FORM, formed) text of v.
void mold_to_text(std::string& out, const Cell* v, uint32_t flags);
// The text of a decimal as mold writes it (2.0, 1E+20, 1.5E-5).
void mold_decimal_text(std::string& out, double d, bool exact = false);

// Molds (or forms) into a new string; past `limit` bytes (0: no limit) the
// text is cut and "..." appended.
SerH mold_limited(const Cell* v, uint32_t limit, bool form);
// Console output of one value molded or formed; cut at `limit` with "...".
// NUL bytes are left out.
void print_formed(const Cell* v, uint32_t limit, bool form);
void print_formed_line(const Cell* v, uint32_t limit, bool form);

// The struct module's parts of a struct value: its spec block and the block
// of its field values (through the hooks record: without the Library component, false, and
// the struct molds as its name).
bool mold_struct_parts(const Cell* st, Cell* spec, Cell* values);

// ---- for the datatypes' mold hooks (typerow.h) ----------------------------------
// Appends the molded (or formed) text of a value nested in another.
void mold_cell(std::string& out, const Cell* v, uint32_t flags);
// The text of a datatype without a mold hook: its name (?name? formed).
void mold_plain_name(std::string& out, const Cell* v, uint32_t flags);
void mold_int(std::string& out, int64_t n);
void mold_int_padded(std::string& out, int64_t n, int width);   // leading zeros to width
// A char as mold writes it: #"a", #"^/".
void mold_char_text(std::string& out, uint8_t c);
// Whether a value is written as its construction (#[none]): mold/all, not form.
inline bool mold_all_constructs(uint32_t flags) { return (flags & MOLD_ALL) && !(flags & MOLD_FORM); }
void mold_type_name(std::string& out, int type);   // "integer", no "!"
void mold_hex_byte(std::string& out, uint8_t byte);
void mold_binary_bytes(std::string& out, const uint8_t* bytes, size_t n);   // #{...}
// A line end and the indentation of the current nesting.
void mold_indent(std::string& out, uint32_t flags);
// Values of block series s from idx, between brackets ("[]", "()"), joined
// by "/" for "/", or bare for null; a block already being molded is "...".
void mold_block_values(std::string& out, SerH s, uint32_t idx, const char* brackets, uint32_t flags);
void form_block_values(std::string& out, SerH s, uint32_t idx, uint32_t flags);
// Two blocks after an opening: `all_open a b]` with /all, else `open a b`.
void mold_two_blocks(std::string& out, const char* all_open, const char* open, const Cell* a, const Cell* b,
                     uint32_t flags);
// Under /all: raises when a word's text would not read back as the word.
void mold_check_word(const Cell* word, int type, Sym sym);

// Whether a series (or a context, tagged with MOLD_CTX_TAG) is being molded
// further out, so a value that holds itself is written "...".
constexpr uint32_t MOLD_CTX_TAG = 0x80000000u;
bool on_mold_stack(uint32_t key);
// Where that "..." is met: under /all or MOLD_STRICT no text reads back as
// the value, so this raises invalid-arg with it; else it returns.
void mold_met_itself(const Cell* v, uint32_t flags);
// Records key as being molded for its lifetime.
struct MoldGuard {
  explicit MoldGuard(uint32_t key);
  ~MoldGuard();
};
// One more indentation step for what is molded in its lifetime.
struct MoldNest {
  bool on;
  explicit MoldNest(bool deeper = true);
  ~MoldNest();
};
// One more level of nesting in the molded text (a bracket, a construction);
// raises stack-overflow where the scanner would refuse the text as too deep.
struct MoldLevel {
  bool on;
  explicit MoldLevel(bool opens = true);
  ~MoldLevel();
};

// The generic hooks: words, strings and blocks (mold.cpp).
void mold_string_cell(std::string& out, const Cell* v, uint32_t flags);
void mold_symbol_cell(std::string& out, const Cell* v, uint32_t flags);
void mold_word_cell(std::string& out, const Cell* v, uint32_t flags);
void mold_block_cell(std::string& out, const Cell* v, uint32_t flags);   // and paths, hash
