// Print primitives, the kernel's small formatter and fatal errors.
//
// The kernel writes its own messages (errors, trace lines, warnings) through
// the print primitives below, which hand bytes to `host_write_output`: the
// console's output route from the hooks record (it routes text to the
// output port), or standard output when no console is registered.
// Formatted lines are built in a buffer on the machine stack; values are
// molded into the mold buffer (pinned in a root cell) and copied from there.
//
// The % language: "%" [width] letter, letters upper or lower case:
//   C char   D signed int (zero-padded to width)   R value molded
//   V value formed   S C text   X unsigned as "#" and upper-case hex
// Any other letter stands for itself, so "%%" gives "%".  Output never runs
// past its limit; a conversion that does not fit is cut there.
//
// Fatal errors never go through the output port: the message goes to the
// host's fatal display (standard error) and the process ends with 100.
// Diagnostic dumps go to standard error too, never to standard output.
#include "kernel/heap_image.h"
#include "kernel/fatal.h"
#include "kernel/hooks.h"
#include "kernel/memory.h"
#include "kernel/print.h"
#include "kernel/symbols.h"
#include "platform/term.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <sys/resource.h>
#include <sys/uio.h>
#include <unistd.h>

// ---- buffers ----------------------------------------------------------------

int boot_level = 0;

static SerH mold_buffer = 0;
void (*print_value_hook)(SerH out, const Cell* v, bool formed) = nullptr;


void init_print_buffers() {
  if (mold_buffer) return;
  mold_buffer = make_string(nullptr, 64);
  pin_string_in_root(RC_MOLD_BUFFER, mold_buffer);
}

// ---- number helpers -------------------------------------------------------

const char* scan_signed_int(const char* text, int64_t* out) {
  bool neg = false;
  if (*text == '+' || *text == '-') neg = *text++ == '-';
  int64_t v = 0;
  while (*text >= '0' && *text <= '9') {
    if (v < (int64_t)1e17) v = v * 10 + (*text - '0');
    text++;
  }
  *out = neg ? -v : v;
  return text;
}

char* format_int_width(char* out, int64_t value, int width) {
  if (width > 10) width = 10;
  if (width < 1) width = 1;
  uint64_t u = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
  if (value < 0) *out++ = '-';
  char digits[24];
  int n = 0;
  do { digits[n++] = (char)('0' + u % 10); u /= 10; } while (u);
  for (int i = n; i < width; i++) *out++ = '0';
  while (n) *out++ = digits[--n];
  *out = 0;
  return out;
}

char* format_hex(char* out, uint32_t value, int width) {
  if (width > 8) width = 8;
  if (width < 1) width = 1;
  char digits[8];
  int n = 0;
  do { digits[n++] = "0123456789ABCDEF"[value & 15]; value >>= 4; } while (value);
  for (int i = n; i < width; i++) *out++ = '0';
  while (n) *out++ = digits[--n];
  *out = 0;
  return out;
}

// ---- the formatter ----------------------------------------------------------

// Output goes into a fixed buffer and stops at its limit.
struct FmtSink {
  uint8_t* buf;
  size_t limit;
  size_t len;
  bool full() const { return len >= limit; }
  void put(const uint8_t* b, size_t n) {
    if (len + n > limit) n = limit - len;
    memcpy(buf + len, b, n);
    len += n;
  }
  void put_char(uint8_t ch) { put(&ch, 1); }
  void put_text(const char* t) { put((const uint8_t*)t, strlen(t)); }
};

static void fmt_value(FmtSink& sink, const Cell* v, bool formed) {
  if (!mold_buffer) fatal_error(FATAL_NO_PRINT_BUFFER);
  if (!print_value_hook) return;
  // Mold into a fresh area at the end of the buffer so that a value molded
  // while another format is using the buffer does not disturb it.
  uint32_t start = SER_TAIL(mold_buffer);
  print_value_hook(mold_buffer, v, formed);
  uint32_t end = SER_TAIL(mold_buffer);
  sink.put(STR_HEAD(mold_buffer) + start, end - start);
  SER(mold_buffer)->tail = start;
  terminate_series(mold_buffer);
}

static void format_core(FmtSink& sink, const char* fmt, va_list ap) {
  char tmp[32];
  while (*fmt && !sink.full()) {
    char ch = *fmt++;
    if (ch != '%') { sink.put_char((uint8_t)ch); continue; }
    int width = 1;
    if (*fmt >= '0' && *fmt <= '9') {
      width = 0;
      while (*fmt >= '0' && *fmt <= '9') width = width * 10 + (*fmt++ - '0');
    }
    char letter = *fmt;
    if (!letter) break;
    fmt++;
    switch (letter) {
      case 'c': case 'C': sink.put_char((uint8_t)va_arg(ap, int)); break;
      case 'd': case 'D':
        format_int_width(tmp, va_arg(ap, int), width);
        sink.put_text(tmp);
        break;
      case 'r': case 'R': fmt_value(sink, va_arg(ap, const Cell*), false); break;
      case 'v': case 'V': fmt_value(sink, va_arg(ap, const Cell*), true); break;
      case 's': case 'S': {
        const char* s = va_arg(ap, const char*);
        sink.put_text((uintptr_t)s < 100 ? "#[BAD-PTR]" : s);
        break;
      }
      case 'x': case 'X':
        tmp[0] = '#';
        format_hex(tmp + 1, va_arg(ap, unsigned), 1);
        sink.put_text(tmp);
        break;
      default: sink.put_char((uint8_t)letter); break;
    }
  }
}

// Formats into out (at most limit bytes, then a NUL); answers the length.
static size_t format_text_args(uint8_t* out, size_t limit, const char* fmt, va_list ap) {
  FmtSink sink{out, limit, 0};
  format_core(sink, fmt, ap);
  out[sink.len] = 0;
  return sink.len;
}

size_t format_text(uint8_t* out, size_t limit, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  size_t n = format_text_args(out, limit, fmt, ap);
  va_end(ap);
  return n;
}

// ---- print primitives -------------------------------------------------------

// The console routes output (to system/ports/output, the terminal or its
// window); a kernel started without it writes to standard output.
void host_write_output(const uint8_t* bytes, size_t n) {
  if (hooks.write_output) hooks.write_output(bytes, n);
  else term_write_all(1, bytes, n);
}

void host_fatal_display(const char* text) {
  if (hooks.fatal_display) hooks.fatal_display(text);
  size_t n = strlen(text);
  if (term_write_all(2, text, n) && (n == 0 || text[n - 1] != '\n')) term_write_all(2, "\n", 1);
  _exit(100);
}

void print_bytes(const uint8_t* bytes, size_t n) { host_write_output(bytes, n); }

void print_cstr(const char* text) {
  if (!text) text = "!!!NULL!!!";
  host_write_output((const uint8_t*)text, strlen(text));
}

void print_newline() { host_write_output((const uint8_t*)"\n", 1); }

void print_line(const char* text) {
  print_cstr(text);
  print_newline();
}

void print_spaces(int n) {
  static const char spaces[] =
      "                                                                              ";
  if (n > 78) n = 78;
  if (n > 0) host_write_output((const uint8_t*)spaces, (size_t)n);
}

void print_word_name(const Cell* word) {
  const char* name = symbol_name(VAL_SYM(word));
  host_write_output((const uint8_t*)name, symbol_name_len(VAL_SYM(word)));
}

static void print_format_va(const char* fmt, va_list ap, bool newline) {
  if (!mold_buffer) fatal_error(FATAL_NO_PRINT_BUFFER);
  // A buffer of each call's own: a nested print (the console routing output
  // through script code) never disturbs the text being written.
  uint8_t local[1000];
  size_t n = format_text_args(local, sizeof local - 1, fmt, ap);
  if (newline) local[n++] = '\n';
  host_write_output(local, n);
}

void print_format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  print_format_va(fmt, ap, false);
  va_end(ap);
}

void print_format_line(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  print_format_va(fmt, ap, true);
  va_end(ap);
}

// ---- fatal errors -----------------------------------------------------------

struct FatalMessage {
  int code;
  const char* text;
};
static const FatalMessage fatal_messages[] = {
#define FATAL(c, N, text) {c, text},
#include "fatal.def"
#undef FATAL
};
static const char fatal_prefix[] = "TOVRA Internal Error: ";
static const char fatal_closing[] =
    "\n\nProgram terminated abnormally.\nThis should never happen.\n"
    "Please report it to the Tovra developers with the details above.\n";

static const char* fatal_message(int code) {
  for (const FatalMessage& m : fatal_messages)
    if (m.code == code) return m.text;
  return nullptr;
}

static int fatal_arg(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return (int)v;
}

size_t build_fatal_text(char* out, size_t size, int code, int64_t a1, int64_t a2, int64_t a3) {
  size_t n = 0;
  size_t body_limit = size > 256 ? 255 : size - 1;
  n = format_text((uint8_t*)out, body_limit, "%s", fatal_prefix);
  // The low codes show their message alone; the others their number too,
  // which is what a report of one quotes.
  const char* message = fatal_message(code);
  if (!message || code >= 400) {
    n += format_text((uint8_t*)out + n, body_limit - n, "#%d", code);
    if (message) n += format_text((uint8_t*)out + n, body_limit - n, " ");
  }
  if (message)
    n += format_text((uint8_t*)out + n, body_limit - n, message, fatal_arg(a1), fatal_arg(a2), fatal_arg(a3));
  n += format_text((uint8_t*)out + n, size - 1 - n, "%s", fatal_closing);
  return n;
}

// Memory refused before start-up is done, under a limit on the address
// space or the data: no fault to report, the limit is too small to start in.
static void refuse_small_limit(FatalCode code) {
  if (code != FATAL_NO_MEMORY || boot_level >= 3) return;
  uint64_t limit = RLIM_INFINITY;
  for (int which : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit rl;
    if (getrlimit(which, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < limit) limit = rl.rlim_cur;
  }
  if (limit == RLIM_INFINITY) return;
  char text[160];
  size_t n = format_text((uint8_t*)text, sizeof text, "Tovra cannot start: the memory limit (%d MB) is too small to start in.\n",
                         (int)(limit >> 20));
  term_write_all(2, text, n);
  _exit(1);
}

void fatal_error(FatalCode code, int64_t arg1, int64_t arg2, int64_t arg3) {
  refuse_small_limit(code);
  char text[512];
  build_fatal_text(text, sizeof text, code, arg1, arg2, arg3);
  host_fatal_display(text);
  _exit(100);   // a display that returned must still end the process
}

#if TOVRA_CHECKS
void assert_failed(const char* what, const char* file, int line) {
  char text[512];
  size_t n = format_text((uint8_t*)text, sizeof text - 2, "tovra: %s:%d: %s", file, line, what);
  text[n++] = '\n';
  term_write_all(2, text, n);
  fatal_error(FATAL_BROKEN_INVARIANT);
}
#endif

// Reads memory that may not be mapped without faulting: the dump runs on a
// value already known to be corrupt, so the bytes around it may be anything.
static bool read_memory_safely(const void* addr, uint8_t* out, size_t n) {
  struct iovec local{out, n};
  struct iovec remote{const_cast<void*>(addr), n};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == (ssize_t)n;
}

void dump_value_memory(const Cell* cell) {
  const uint8_t* p = (const uint8_t*)cell - 64;
  for (int line = 0; line < 10; line++, p += 16) {
    uint8_t bytes[16];
    bool ok = read_memory_safely(p, bytes, 16);
    char text[100];
    size_t n = 0;
    format_hex(text, (uint32_t)(uintptr_t)p, 8);
    n = 8;
    text[n++] = ' ';
    for (int i = 0; i < 16; i++) {
      if (ok) {
        format_hex(text + n, bytes[i], 2);
      } else {
        text[n] = text[n + 1] = '?';
      }
      n += 2;
      if ((i & 3) == 3) text[n++] = ' ';
    }
    for (int i = 0; i < 16; i++)
      text[n++] = ok && bytes[i] >= 32 && bytes[i] <= 126 ? (char)bytes[i] : '.';
    text[n++] = '\n';
    term_write_all(2, text, n);
  }
}

void crash_bad_value(const Cell* cell, int where) {
  dump_value_memory(cell);
  fatal_error(FATAL_CORRUPT_DATATYPE, cell->type, where);
}

static const ImageSlot print_slots[] = {IMAGE_SLOT(mold_buffer, IMAGE_BYTES)};
static ImageSlotsRegistration print_image_slots(print_slots);
