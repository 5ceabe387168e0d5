// Load, do and print natives: load, do, script?, mold, form, print, prin,
// and do_script_file, which runs a script file with its own system/script.
//
// Files and URLs are read through `read_for_load` (the port layer's).
// `save` and the media detection of `load` are in io.cpp.
#include <cstring>
#include <string>

#include "boot_args.h"
#include "boot_consts.h"
#include "io.h"
#include "kernel/core.h"

namespace {

// Text with CR LF and lone CR turned into LF, in place.
void normalize_lines(SerH s) {
  // The write index o never passes the read index i, so rewriting in place is sound: "a\r\nb\rc"
  // (6 bytes) becomes "a\nb\nc" (5 bytes).
  uint8_t* p = STR_HEAD(s);
  uint32_t n = SER_TAIL(s), o = 0;
  for (uint32_t i = 0; i < n; i++) {
    if (p[i] == '\r') {
      p[o++] = '\n';
      if (i + 1 < n && p[i + 1] == '\n') i++;
    } else {
      p[o++] = p[i];
    }
  }
  // The text can only shrink; the tail is moved to the new length and the series terminated there
  // again.
  set_series_tail(s, o);
  terminate_series(s);
}

// Reads a file or URL as text; answers false (with *result holding the
// error or none) when it cannot.
bool read_text(const Cell* source, Cell* out) {
  Cell r = *read_for_load(source, true);
  if (r.type != T_BINARY && r.type != T_STRING) {
    *out = r;
    return false;
  }
  // The bytes are relabelled as a string as they stand; the only change made to them is the
  // line-ending rewrite.
  r.type = T_STRING;
  normalize_lines(VAL_SERIES(&r));
  *out = r;
  return true;
}

// One expression of a block: [result position-after], or a throw value.
Cell* do_next_to_block(SerH blk, uint32_t index) {
  SaveMark mark;
  Pos p{blk, index};
  // do_next_value moves p past the one expression, so p.idx is where the next one starts.
  Cell r = *do_next_value(p, false);
  if (r.type == T_ERROR) {
    // A throw value goes back to the caller as the result, while any other error is thrown to the
    // nearest catch.
    if (is_throw_value(&r)) {
      *RESULT_CELL = r;
      return RESULT_CELL;
    }
    throw_to_catch(&r);
  }
  save_value(&r);
  SerH out = make_block(nullptr, 2);
  *append_value(out) = r;
  // The second element is the same block positioned after the evaluated expression, ready for the
  // next call.
  set_series(append_value(out), T_BLOCK, blk, p.idx);
  set_series(RESULT_CELL, T_BLOCK, out);
  return RESULT_CELL;
}

Cell* script_field(const Cell* obj, int n) { return CTX_VALUE(VAL_CTX(obj), (uint32_t)n); }

}  // namespace

static Cell* do_script_file(const Cell* source, const Cell* arg, bool next) {
  SaveMark mark;
  Cell text;
  if (!read_text(source, &text)) {
    *RESULT_CELL = text;
    return RESULT_CELL;
  }
  save_value(&text);

  // A new system/script for the run, its parent the current one.
  // What was there goes back afterwards, even if a script had put something
  // that is no script object there; the new one is made from a sound one.
  Cell previous = *get_system_field(SYS_SCRIPT);
  // The old system/script is kept protected so it can be put back however the run ends.
  save_value(&previous);
  Cell current = *get_system_object_field(SYS_SCRIPT);
  Cell script;
  // The new script object copies the object that get_system_object_field answers, not the raw
  // field, which may hold something other than a script object.
  set_cell(&script, T_OBJECT, copy_context(VAL_CTX(&current), false));
  save_value(&script);
  if (source->type == T_FILE) {
    // The script's directory: the text up to its last "/", from the
    // current script path when relative.
    std::string path((const char*)VAL_BIN(source), count_remaining_units(source));
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    Cell* cur = script_field(&current, SYS_SCRIPT_PATH);
    // A relative directory is joined onto the current script path: source "lib/x.r" under
    // "/home/s/" gives "/home/s/lib/", and "x.r" gives "/home/s/" itself.
    if ((dir.empty() || dir[0] != '/') && cur->type == T_FILE)
      dir = std::string((const char*)VAL_BIN(cur), count_remaining_units(cur)) + dir;
    SerH d = make_string(dir.data(), (uint32_t)dir.size());
    set_series(script_field(&script, SYS_SCRIPT_PATH), T_FILE, d);
  }

  Cell header;
  set_none(&header);
  Cell body = *load_script(VAL_BIN(&text), count_remaining_units(&text), &header, true, LOAD_BODY, nullptr);
  // A load error is answered before system/script is replaced, so the current script stays
  // untouched.
  if (body.type == T_ERROR) {
    *RESULT_CELL = body;
    return RESULT_CELL;
  }
  save_value(&body);
  save_value(&header);
  *script_field(&script, SYS_SCRIPT_HEADER) = header;
  if (arg) *script_field(&script, SYS_SCRIPT_ARGS) = *arg;
  else set_none(script_field(&script, SYS_SCRIPT_ARGS));

  Cell title, date;
  set_none(&title);
  set_none(&date);
  if (header.type == T_OBJECT) {
    Cell w;
    init_word(&w, intern_word("Title"));
    if (Cell* t = find_word_value(VAL_CTX(&header), &w)) title = *t;
    init_word(&w, intern_word("Date"));
    if (Cell* d = find_word_value(VAL_CTX(&header), &w)) date = *d;
  }
  Cell* quiet = get_system_object_field(SYS_OPTIONS);
  // The Script line, with the header's Title and Date, or none when the header lacks them, is
  // printed unless the quiet option is set.
  if (!is_true(CTX_VALUE(VAL_CTX(quiet), SYS_OPTIONS_QUIET))) print_format_line("Script: %r (%r)", &title, &date);

  *script_field(&script, SYS_SCRIPT_PARENT) = current;
  *script_field(&script, SYS_SCRIPT_TITLE) = title;
  *get_system_field(SYS_SCRIPT) = script;

  // The frame depth is recorded so the frames this run pushes, including any left by an escaping
  // error, are unwound to exactly this level.
  uint32_t depth = call_frame_depth();
  push_call_frame(VAL_CTX(&script));
  Cell result;
  try {
    bind_global_block(VAL_BLK(&body));
    block_changed(VAL_SERIES(&body));
    result = next ? *do_next_to_block(VAL_SERIES(&body), VAL_INDEX(&body))
                  : *do_block(VAL_SERIES(&body), VAL_INDEX(&body));
  } catch (...) {
    unwind_call_frames(depth);
    *get_system_field(SYS_SCRIPT) = previous;
    throw;
  }
  unwind_call_frames(depth);
  *get_system_field(SYS_SCRIPT) = previous;
  *RESULT_CELL = result;
  return RESULT_CELL;
}

Cell* N_do(Cell* args, Pos* pos) {
  Cell v = args[ARG_do::value];
  bool next = ref_on(args, ARG_do::next);
  // A word is looked up once, so the function or value it holds is what gets done.
  if (v.type == T_WORD) v = *get_word_value(&v);
  SaveMark mark;
  save_value(&v);
  switch (v.type) {
    case T_NATIVE:
    case T_ACTION:
    case T_OP:
    case T_FUNCTION:
      // The function gathers its arguments from the caller's position, as if it had been written
      // there.
      return apply_function(&v, *pos, nullptr, nullptr);
    case T_PATH: {
      Cell* first = VAL_BLK(&v);
      // A path whose first element is a word naming a function is applied with the rest of the
      // path as its refinements.
      if (count_remaining_units(&v) && first->type == T_WORD) {
        Cell* fv = get_word_value(first);
        if (is_function_kind(fv->type)) {
          Cell f = *fv;
          return apply_function(&f, *pos, first, first + 1);
        }
      }
      // Any other path runs as a block of itself, so a function it reaches
      // (an object's field) is called, not handed back.
      SerH one = make_block(nullptr, 1);
      save_series(one);
      *append_value(one) = v;
      return do_block(one, 0);
    }
    case T_ROUTINE:
      return call_routine(&v, pos, nullptr);
    case T_STRING: {
      // Source text is scanned and bound to the global context before it is run.
      SerH blk = scan_source(VAL_BIN(&v), count_remaining_units(&v));
      save_series(blk);
      bind_global_block(BLK_HEAD(blk));
      return next ? do_next_to_block(blk, 0) : do_block(blk, 0);
    }
    case T_FILE:
    case T_URL:
      return do_script_file(&v, ref_on(args, ARG_do::args) ? &args[ARG_do::arg] : nullptr, next);
    case T_EVENT:
      // Without an event handler the event falls through and is answered as it was given.
      if (!hooks.handle_event) break;
      hooks.handle_event(&v);
      return UNSET_CELL;
    case T_BLOCK:
    case T_PAREN:
      return next ? do_next_to_block(VAL_SERIES(&v), VAL_INDEX(&v)) : do_block(VAL_SERIES(&v), VAL_INDEX(&v));
    default:
      break;
  }
  *RESULT_CELL = v;
  return RESULT_CELL;
}

Cell* N_load(Cell* args, Pos*) {
  Cell src = args[ARG_load::source];
  bool header = ref_on(args, ARG_load::header), next = ref_on(args, ARG_load::next), library = ref_on(args, ARG_load::library), markup = ref_on(args, ARG_load::markup),
       all = ref_on(args, ARG_load::all);
  // The load mode: /next with /header reads the header only, /next alone one value, /all without
  // /header all the text, and anything else the script body.
  int mode = next ? (header ? LOAD_HEADER_ONLY : LOAD_ONE) : (all && !header) ? LOAD_ALL_TEXT : LOAD_BODY;
  // Markup in a string given directly is split before anything is read or detected.
  if (markup && src.type == T_STRING) return split_markup(VAL_BIN(&src), count_remaining_units(&src));
  if (library) {
    if (src.type != T_FILE) {
      Cell want, have;
      init_datatype_cell(&want, T_FILE);
      init_datatype_cell(&have, src.type);
      raise_error_args(ERR_EXPECT_SET, &want, &have);
    }
    return load_library_value(&src);
  }
  // Media are recognised only where something can decode them: images
  // with the codecs, sounds with the sound component.
  bool media = hooks.decode_media != nullptr;
  bool from_port = src.type == T_FILE || src.type == T_URL;
  SaveMark mark;
  save_value(&src);
  if (from_port) {
    Cell data = *read_for_load(&src, true);
    if (data.type != T_BINARY && data.type != T_STRING) {
      *RESULT_CELL = data;
      return RESULT_CELL;
    }
    src = data;
    save_value(&src);
  }
  if (src.type == T_BINARY) {
    if (media) {
      bool sound = hooks.decode_wav != nullptr;
      // WAV data is looked for only when a sound decoder is present.
      MediaKind kind = detect_media(VAL_BIN(&src), count_remaining_units(&src), sound);
      if (kind != MEDIA_NONE) return decode_media(kind, &src);
    }
    // A binary given directly that holds no known media is answered as it is; one read from a file
    // or URL goes on to be loaded as text.
    if (!from_port) {
      *RESULT_CELL = src;
      return RESULT_CELL;
    }
  }
  if (from_port) {
    src.type = T_STRING;
    normalize_lines(VAL_SERIES(&src));
    if (markup) return split_markup(VAL_BIN(&src), count_remaining_units(&src));
  }
  // An index past the tail is refused before any data is loaded.
  if (is_series_type(src.type) && VAL_INDEX(&src) > VAL_TAIL(&src)) raise_error(ERR_PAST_END);

  Cell result;
  if (src.type == T_BLOCK) {
    set_series(&result, T_BLOCK, copy_block_part(VAL_SERIES(&src), VAL_INDEX(&src), 0, true));
  } else if (is_any_string(src.type)) {
    Cell hdr;
    set_none(&hdr);
    uint32_t offset = 0;
    result = *load_script(VAL_BIN(&src), count_remaining_units(&src), &hdr, header, mode, &offset);
    if (result.type == T_ERROR) {
      *RESULT_CELL = result;
      return RESULT_CELL;
    }
    save_value(&result);
    save_value(&hdr);
    // With /header, the header object goes at the head of the loaded block.
    if (header && hdr.type == T_OBJECT) insert_series(VAL_SERIES(&result), 0, &hdr, 1);
    // For one value or the header alone, the source from where loading stopped is appended, so the
    // caller can go on from there.
    if ((mode == LOAD_ONE || mode == LOAD_HEADER_ONLY) && offset) {
      Cell rest = src;
      set_val_index(&rest, VAL_INDEX(&rest) + offset);
      *append_value(VAL_SERIES(&result)) = rest;
    }
    // A lone value is unwrapped: load "42" answers 42, not [42], unless /all or /next asked for
    // the block.
    if (!all && !next && VAL_TAIL(&result) == 1) result = *BLK_HEAD(VAL_SERIES(&result));
  } else {
    *RESULT_CELL = src;
    return RESULT_CELL;
  }
  // Loaded blocks, hashes and words are bound to the global context; other values are answered
  // unbound.
  if (is_plain_block(result.type) || result.type == T_HASH) bind_global_block(VAL_BLK(&result));
  else if (is_word_kind(result.type)) bind_global_word(&result);
  *RESULT_CELL = result;
  return RESULT_CELL;
}

Cell* N_scriptq(Cell* args, Pos*) {
  Cell src = args[ARG_scriptq::value];
  SaveMark mark;
  if (src.type != T_STRING) {
    // A file or URL is read into src itself; when it cannot be read the answer is none.
    if (!read_text(&src, &src)) return NONE_CELL;
  }
  save_value(&src);
  int64_t off = find_header_offset(VAL_BIN(&src), count_remaining_units(&src));
  if (off < 0) return NONE_CELL;
  *RESULT_CELL = src;
  // The answer is the same text, its index moved forward to the header that was found.
  set_val_index(RESULT_CELL, VAL_INDEX(RESULT_CELL) + (uint32_t)off);
  return RESULT_CELL;
}

Cell* N_mold(Cell* args, Pos*) {
  reset_mold_state();
  uint32_t flags = 0;
  if (ref_on(args, ARG_mold::only)) flags |= MOLD_ONLY;
  if (ref_on(args, ARG_mold::all)) flags |= MOLD_ALL;
  if (ref_on(args, ARG_mold::flat)) flags |= MOLD_FLAT;
  SerH s = mold_to_string(&args[ARG_mold::value], flags);
  set_series(RESULT_CELL, T_STRING, s);
  return RESULT_CELL;
}

Cell* N_form(Cell* args, Pos*) {
  SerH s = mold_to_string(&args[ARG_form::value], MOLD_FORM);
  set_series(RESULT_CELL, T_STRING, s);
  return RESULT_CELL;
}

static Cell* print_value(Cell* v, bool line) {
  Cell x = *v;
  SaveMark mark;
  if (x.type == T_BLOCK) {
    Cell* r = reduce_block(VAL_SERIES(&x), VAL_INDEX(&x));
    if (r->type == T_ERROR) return r;   // a break or throw while reducing
    x = *r;
  }
  save_value(&x);
  // print ends with a new line while prin does not; both print the formed value, a block reduced
  // first.
  if (line) print_formed_line(&x, 0, true);
  else print_formed(&x, 0, true);
  return UNSET_CELL;
}

Cell* N_print(Cell* args, Pos*) { return print_value(&args[ARG_print::value], true); }
Cell* N_prin(Cell* args, Pos*) { return print_value(&args[ARG_prin::value], false); }
