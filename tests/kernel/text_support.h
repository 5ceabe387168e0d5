// Shared helpers for the scanner, loader and mold tests: scan a text, mold
// values, and read the details of a syntax error.
#pragma once
#include <string>

#include "data_support.h"
#include "kernel/load.h"
#include "kernel/mold.h"
#include "kernel/scan.h"
#include "types/object.h"

inline SerH scan_text(const std::string& s) { return scan_source((const uint8_t*)s.data(), s.size()); }

inline std::string mold_text(const Cell* v, uint32_t flags = 0) {
  std::string o;
  mold_to_text(o, v, flags);
  return o;
}

// Scans a text and molds the values again without the outer brackets.
inline std::string remold(const std::string& src, uint32_t flags = 0) {
  Cell b;
  set_series(&b, T_BLOCK, scan_text(src), 0);
  return mold_text(&b, flags | MOLD_ONLY);
}

// The first value of a scanned text.
inline Cell first_value(const std::string& src) {
  SerH b = scan_text(src);
  Cell c;
  if (SER_TAIL(b) == 0) set_end(&c);
  else c = *BLK_HEAD(b);
  return c;
}

struct SyntaxError {
  int code;           // -1: no error
  std::string kind;   // token kind name
  uint32_t line;
  std::string text;
};

inline SyntaxError syntax_error_of(const std::string& src) {
  if (!raises([&] { scan_text(src); })) return {-1, "", 0, ""};
  const ScanErrorRecord& r = last_scan_error;
  return {VAL_ERR_CODE(THROWN_CELL), token_kind_names[r.kind], r.line, r.text};
}

inline std::string series_text(const Cell* v) {
  return std::string((const char*)VAL_BIN(v), count_remaining_units(v));
}

// Sets up a `system` object with what the loader and mold read: version,
// core, product, components, options/binary-base and standard/script.
void start_text_kernel();

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { start_text_kernel(); }
};
