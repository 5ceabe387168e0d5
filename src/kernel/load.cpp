// The loader: finds a script's header, makes the header object from
// system/standard/script, checks Needs, and scans the body.
#include "load.h"
#include "scan.h"
#include "types/number.h"
#include "types/object.h"
#include <cstring>
#include <string>

// ---- header search ----------------------------------------------------------

static const char header_word[] = "tovra";

// Each pass of the loop handles one line: it skips leading spaces, then an optional '[' for an
// embedded script, matches the header word without regard to case, and wants a '[' after it. For
// example, "  [tovra [" answers -1 and leaves begin just past the second '['; a line that does not
// match is skipped whole and counted.
int scan_for_header(ScanState* st) {
  const uint8_t* p = st->begin;
  // A text saved as UTF-8 with a byte-order mark: the mark is not part of
  // the first line.
  if (p == st->line_start && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
  for (;;) {
    while (is_scan_space(*p) && *p) p++;
    // Text with no header ends here: begin and end both sit on the NUL, and load_script starts the
    // state afresh after this.
    if (*p == 0) {
      st->begin = st->end = p;
      return 0;
    }
    const uint8_t* line_begin = p;
    bool embedded = false;
    if (*p == '[') {
      embedded = true;
      p++;
      while (is_scan_space(*p) && *p) p++;
    }
    const uint8_t* word = match_prefix_nocase(p, header_word);
    if (word) {
      const uint8_t* q = word;
      while (is_scan_space(*q) && *q) q++;
      if (*q == '[') {
        st->begin = st->end = q + 1;
        // This is where the word or the embedding '[' starts, with the line's leading spaces
        // already passed; find_header_offset answers from it.
        st->line_start = line_begin;   // the header's line
        return embedded ? -1 : 1;
      }
    }
    // Skip the rest of the line (a molded block may be one long line).
    p += strcspn((const char*)p, "\r\n");
    // CR LF counts as one line break, and a lone CR ends a line too.
    if (*p == '\r') p += p[1] == '\n' ? 2 : 1;
    else if (*p == '\n') p++;
    else continue;   // the NUL: the loop ends above
    st->line++;
    st->line_start = p;
  }
}

int64_t find_header_offset(const uint8_t* text, size_t len) {
  // The scanner stops only at a NUL, and the copy supplies one after the text; offsets into the
  // copy equal offsets into the text.
  std::string copy((const char*)text, len);
  ScanState st;
  init_scan_state(&st, (const uint8_t*)copy.c_str(), len);
  int found = scan_for_header(&st);
  if (!found) return -1;
  // Back from the '[' after the word to the word (or the embedding '[').
  const uint8_t* p = st.line_start;
  while (is_scan_space(*p)) p++;
  // For "  Tovra [" this answers 2.
  return (int64_t)(p - (const uint8_t*)copy.c_str());
}

// ---- system lookups -------------------------------------------------------------

static Cell* object_field(const Cell* obj, const char* name) {
  // Only object and port values have a context to look in; any other value, or null, gives null.
  if (!obj || (obj->type != T_OBJECT && obj->type != T_PORT)) return nullptr;
  Cell w;
  init_word(&w, intern_word(name));
  return find_word_value(VAL_CTX(obj), &w);
}

static Cell* system_field(const char* name) {
  // Early in boot, before the global context exists, there is no system object and every lookup
  // gives null.
  if (!global_context) return nullptr;
  Cell* sys = get_global_value(canonical_of(intern_word("system")));
  return object_field(sys, name);
}

static bool same_name(Sym a, const char* b) {
  return compare_text_nocase((const uint8_t*)symbol_name(a), (const uint8_t*)b) == 0;
}

// The header object of a loaded component named by the word, or null.
static Cell* find_component_header(const Cell* word) {
  Cell* comps = system_field("components");
  if (!comps || !is_any_block(comps->type)) return nullptr;
  Sym want = canonical_of(VAL_SYM(word));
  SerH s = VAL_SERIES(comps);
  // The components block is read as triples, with the name first and its header object second; i +
  // 1 < tail keeps the header cell inside the block.
  for (uint32_t i = VAL_INDEX(comps); i + 1 < SER_TAIL(s); i += 3) {
    Cell* name = BLK_AT(s, i);
    if (is_word_kind(name->type) && canonical_of(VAL_SYM(name)) == want) return BLK_AT(s, i + 1);
  }
  return nullptr;
}

static Cell* needs_error(const Cell* word, const Cell* tuple) {
  // The copies go on the save stack, so the series they name stay alive while make_error
  // allocates.
  Cell w = *word, t = *tuple;
  save_value(&w);
  save_value(&t);
  return make_error(ERR_NEEDS, &w, &t, nullptr);
}

// True when `have` is a tuple not lower than `want`.
static bool version_ok(const Cell* have, const Cell* want) {
  return have && have->type == T_TUPLE && compare_tuples(have, want) >= 0;
}

Cell* check_needs(const Cell* needs) {
  // Restores the save depth on return, so the one-cell block made for a lone word or tuple lives
  // only while it is checked.
  SaveMark mark;
  SerH blk;
  uint32_t idx = 0;
  // A lone word or tuple is wrapped in a block, so one loop handles all three forms; any other
  // type needs nothing.
  if (needs->type == T_WORD || needs->type == T_TUPLE) {
    blk = make_block(needs, 1);
    save_series(blk);
  } else if (needs->type == T_BLOCK) {
    blk = VAL_SERIES(needs);
    idx = VAL_INDEX(needs);
  } else {
    return nullptr;
  }
  Cell* product = system_field("product");
  for (uint32_t i = idx; i < SER_TAIL(blk); i++) {
    Cell* v = BLK_AT(blk, i);
    // At the last value this reads the block's end cell, which is no tuple, so a trailing word is
    // checked without a version.
    Cell* next = BLK_AT(blk, i + 1);
    bool tuple_next = next->type == T_TUPLE;
    // For example, [core 2.1.0 mylib 1.2] checks core against system/core, then looks mylib up
    // among the loaded components; each tuple that was used is stepped over.
    if (v->type == T_WORD) {
      if (same_name(VAL_SYM(v), "core")) {
        if (tuple_next) {
          if (!version_ok(system_field("core"), next)) return needs_error(v, next);
          i++;
        }
      } else if (product && is_word_kind(product->type) &&
                 canonical_of(VAL_SYM(product)) == canonical_of(VAL_SYM(v))) {
        if (tuple_next) {
          if (!version_ok(system_field("version"), next)) return needs_error(v, next);
          i++;
        }
      } else {
        Cell* header = find_component_header(v);
        if (!header) {
          Cell none;
          set_none(&none);
          // A component that is not loaded gives the error with none as its version.
          return needs_error(v, &none);
        }
        if (tuple_next) {
          Cell* version = object_field(header, "Version");
          // A header with no tuple Version passes; only a lower tuple fails.
          if (version && version->type == T_TUPLE && compare_tuples(version, next) < 0)
            return needs_error(v, next);
          i++;
        }
      }
    } else if (v->type == T_TUPLE) {
      // A bare tuple is a version the product itself must reach.
      if (!version_ok(system_field("version"), v)) {
        Cell none;
        set_none(&none);
        return needs_error(product ? product : &none, v);
      }
    }
  }
  return nullptr;
}

// ---- load_script -------------------------------------------------------------

Cell* load_script(const uint8_t* text, size_t len, Cell* header_out, bool header_required, int mode,
                  uint32_t* offset_out) {
  SaveMark mark;   // the header block and object live only while loading
  std::string copy((const char*)text, len);
  const uint8_t* base = (const uint8_t*)copy.c_str();
  ScanState st;
  init_scan_state(&st, base, len);
  if (offset_out) *offset_out = 0;
  int found = 0;
  // LOAD_ONE and LOAD_ALL_TEXT read from the start without a search; a failed search has run to
  // the end, so the state is started again.
  if (mode != LOAD_ONE && mode != LOAD_ALL_TEXT) {
    found = scan_for_header(&st);
    if (!found) {
      init_scan_state(&st, base, len);
    }
  }
  if (found) {
    SerH hdr = scan_to_block(&st, ']');
    Cell hdr_cell;
    set_series(&hdr_cell, T_BLOCK, hdr, 0);
    save_value(&hdr_cell);
    {
      GcBlock no_gc;
      // Binding runs with collection blocked.
      bind_global_block(BLK_HEAD(hdr));
    }
    Cell* standard = system_field("standard");
    Cell* templ = object_field(standard, "script");
    CtxH parent = templ && templ->type == T_OBJECT ? VAL_CTX(templ) : 0;
    Cell obj = *build_object(&hdr_cell, parent, nullptr, BUILD_CONSTRUCT);
    // The header object is handed out before Needs is checked, so a caller has it even when an
    // error value comes back.
    if (header_out) *header_out = obj;
    save_value(&obj);
    Cell* needs = object_field(&obj, "Needs");
    if (needs) {
      Cell* err = check_needs(needs);
      if (err) return err;
    }
    Cell* content = object_field(&obj, "Content");
    // Content set to true is replaced by the whole script text, header included.
    if (content && content->type == T_LOGIC && VAL_LOGIC(content)) {
      Cell s;
      init_string_value(&s, text, (uint32_t)len);
      content = object_field(&obj, "Content");
      *content = s;
    }
  } else if (header_required) {
    raise_error(ERR_HEADER);
  }
  if (mode == LOAD_HEADER_ONLY) {
    // The offset is where the scan stopped after the header block, or 0 when no header was found.
    if (offset_out) *offset_out = (uint32_t)(st.begin - base);
    set_series(RESULT_CELL, T_BLOCK, make_block(nullptr, 0), 0);
    return RESULT_CELL;
  }
  if (mode == LOAD_ONE) st.option = SCAN_ONE;
  // The body of an embedded script ends at the ']' closing the block that embeds it; any other
  // body runs to the end of the text.
  SerH body = scan_to_block(&st, found < 0 ? ']' : 0);
  if (mode == LOAD_ONE && offset_out) *offset_out = SER_TAIL(body) ? (uint32_t)(st.begin - base) : 0;
  BLK_TAIL(body)->lflags |= LF_NEWLINE;
  set_series(RESULT_CELL, T_BLOCK, body, 0);
  return RESULT_CELL;
}
