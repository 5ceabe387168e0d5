// Output: every line the kernel prints goes through these, and the console
// (or whatever subsystem supplies hooks.write_output) routes it; the text
// formatter and the number helpers the printing routines share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "value.h"

// Boot level: 0 while the kernel initialises, 1 once the core block is
// defined, 2 after the components, 3 from the final start-up code on.  It
// lives with output because what the kernel prints, and how a fatal error
// reads, depend on how far start-up got; boot and the host advance it.
extern int boot_level;

void print_cstr(const char* text);
void print_bytes(const uint8_t* bytes, size_t n);
void print_newline();
void print_line(const char* text);
void print_spaces(int n);
void print_word_name(const Cell* word);
void print_format(const char* fmt, ...);
void print_format_line(const char* fmt, ...);
void init_print_buffers();
// Molding a value for the %r and %v formats (formed for %v) onto the end of
// out: mold's, which fills it in before anything runs.  Null: the value is
// left out.
extern void (*print_value_hook)(SerH out, const Cell* v, bool formed);
// The routes out, through the hooks record (hooks.h): console output
// (default: standard output) and the fatal display (default: standard
// error); the fatal display ends the process with exit code 100.
void host_write_output(const uint8_t* bytes, size_t n);
[[noreturn]] void host_fatal_display(const char* text);
// The formatter into a fixed buffer (limit bytes at most, then a NUL).
size_t format_text(uint8_t* out, size_t limit, const char* fmt, ...);
// Number helpers: decimal zero-padded to width (at most 10), upper-case hex
// zero-padded to width (at most 8); both NUL-terminate and answer the end.
char* format_int_width(char* out, int64_t value, int width);
char* format_hex(char* out, uint32_t value, int width);
const char* scan_signed_int(const char* text, int64_t* out);
