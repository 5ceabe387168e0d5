// The loader: script headers, the Needs check, loading a script text.
#pragma once
#include "scan.h"

// Load modes of load_script.
enum { LOAD_BODY = 0, LOAD_ONE = 1, LOAD_HEADER_ONLY = 2, LOAD_ALL_TEXT = 3 };

// Searches from the state's token begin for "Tovra [" at the start of a line
// (or after a '['): 1 found, -1 found inside a '[' (embedded script), 0 none.
// On success token begin is just after the header's '['.
int scan_for_header(ScanState* st);
// Offset of the header word (of the '[' for an embedded script), or -1.
int64_t find_header_offset(const uint8_t* text, size_t len);
// Loads a script text.  The header object goes to *header_out (may be null).
// Answers RESULT_CELL holding the block (copy it at once), or an error value
// when the Needs check fails.  Raises syntax errors, and 202 when a header is
// required and missing.  *offset_out: for LOAD_ONE the offset after the value
// (0 when none), for LOAD_HEADER_ONLY the offset of the body, else 0.
Cell* load_script(const uint8_t* text, size_t len, Cell* header_out, bool header_required, int mode,
                  uint32_t* offset_out);
// Null when the script may run, else the needs error value (324).
Cell* check_needs(const Cell* needs);
