// The clipboard scheme and the clipboard text.
//
// The text is kept in the process.  With a display, the graphical editions
// also take the X11 CLIPBOARD selection to serve it, and ask the selection's
// owner when reading (clipboard_x11.cpp); the console editions link
// clipboard_none.cpp, which never finds a display.  Text inside the
// interpreter ends lines with LF, and so does the text we hand out.
#include "ports/event_port.h"

#include <mutex>

#include "ports/port.h"
#include "kernel/core.h"

namespace {

std::mutex clip_lock;
std::string clip_text;   // our text (the fallback and what we serve)

// CR LF and lone CR become LF.
std::string to_lf(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\r') {
      out += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') i++;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string clipboard_own_text() {
  std::lock_guard<std::mutex> g(clip_lock);
  return clip_text;
}

std::string read_clipboard_text() {
  std::string text;
  if (read_display_clipboard(text)) return to_lf(text);
  return clipboard_own_text();
}

void write_clipboard_text(const std::string& text) {
  {
    std::lock_guard<std::mutex> g(clip_lock);
    clip_text = to_lf(text);
  }
  offer_display_clipboard();
}

namespace {

Cell* clipboard_on_copy(Cell*, Cell&) {
  std::string text = read_clipboard_text();
  set_series(RESULT_CELL, T_STRING, make_string(text.data(), (uint32_t)text.size()));
  return RESULT_CELL;
}

Cell* clipboard_on_insert(Cell* frame, Cell&) {
  const Cell* v = &frame[PSLOT_ARG];
  // Strings of every kind; anything else leaves the clipboard alone.
  if (is_any_string(v->type) && SER_WIDTH(VAL_SERIES(v)) == 1)
    write_clipboard_text(std::string((const char*)VAL_BIN(v), count_remaining_units(v)));
  return UNSET_CELL;
}

}  // namespace

const SchemeOps clipboard_scheme_ops = {
    .init = port_init_plain,
    .open = port_open_as<PORT_DIRECT | PORT_PASS_THRU>,
    .close = port_answer_unset,
    .copy = clipboard_on_copy,
    .insert = clipboard_on_insert,
};
