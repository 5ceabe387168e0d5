// The console window on X11 (see console_window.h).
//
// One window per process.  The text lives in a TermBuffer; this file draws
// it (Xft, a fixed-pitch font) between the menu bar and the scroll bars, and
// maps X events to console keys, terminal operations and scrolling; the
// menus and dialogs are in console_menus.cpp, the settings in
// console_settings.cpp.  Only the graphical editions link these (and X11
// with them); the console editions link console_window_none.cpp.
// Everything runs on the interpreter thread: the window is pumped while the
// console waits for keys and after every write.
#include "host/console_window.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

#include "host/console.h"
#include "host/console_window_x11.h"
#include "host/term_buffer.h"
#include "kernel/core.h"
#include "platform/oswait.h"
#include "platform/signals.h"
#include "platform/term.h"
#include "platform/window.h"
#include "ports/event_port.h"

namespace conwin {

ConsoleWin W;

int text_bottom() { return std::max(menu_bar_height() + 1, W.client_h - SCROLLBAR); }
int text_right() { return std::max(1, W.client_w - SCROLLBAR); }

namespace {

// The window is pumped at the prompt, by the OS wait and every few tens of
// milliseconds of evaluation.  A native that blocks for long pumps nothing,
// so a watcher thread takes Escape key presses out of the queue (and only
// those: every other event keeps its place for the interpreter thread) and
// raises the escape.

// A key or click that opens a menu (Alt+F, Alt+E, F10, the menu bar, the
// right button).
bool opens_menu(const XEvent* e) {
  if (e->type == ButtonPress)
    return e->xbutton.button == Button3 || (e->xbutton.button == Button1 && e->xbutton.y < menu_bar_height());
  if (e->type != KeyPress) return false;
  KeySym ks = XLookupKeysym(const_cast<XKeyEvent*>(&e->xkey), 0);
  return ks == XK_F10 || ((e->xkey.state & Mod1Mask) && (ks == XK_f || ks == XK_e));
}

// Called on the queue in order.  An Escape typed after a key that opens a
// menu is that menu's (or its dialog's), read in turn; so is every Escape
// while a menu or dialog runs.
Bool is_escape_press(Display*, XEvent* e, XPointer menu_ahead) {
  if (e->xany.window != W.win || W.modal || *menu_ahead) return False;
  if (opens_menu(e)) {
    *menu_ahead = 1;
    return False;
  }
  return e->type == KeyPress && XLookupKeysym(&e->xkey, 0) == XK_Escape;
}

void watch_escape(Display* dpy) {
  for (;;) {
    struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, 100);
    XEvent e;
    if (!W.win) return;
    char menu_ahead = 0;
    if (XCheckIfEvent(dpy, &e, is_escape_press, &menu_ahead)) {
      escape_pending = 1;
      ring_wait_doorbell();
    }
    // Reading the connection moved the other events into Xlib's queue,
    // where a poll of the connection no longer sees them: the OS wait is
    // asked to pump them.
    if (XEventsQueued(dpy, QueuedAlready) > 0 && !W.events_posted.exchange(true))
      post_host_message(HOST_MSG_CONSOLE_EVENTS, 0, 0);
  }
}

// A window destroyed under us makes later requests fail; that must not end
// the process (Xlib's default handler would).
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// ---- scroll bars ----------------------------------------------------------------------------

// One bar's geometry along its length: the track between the two arrow
// boxes and the thumb in it.
struct Bar {
  bool vertical;
  int start, length;             // the whole bar, arrows included
  int track_start, track_len;
  int thumb_start, thumb_len;
};

Bar bar_of(bool vertical) {
  TermBuffer& t = W.term;
  Bar b{};
  b.vertical = vertical;
  b.start = vertical ? menu_bar_height() : 0;
  b.length = std::max(0, (vertical ? text_bottom() : text_right()) - b.start);
  b.track_start = b.start + SCROLLBAR;
  b.track_len = std::max(0, b.length - 2 * SCROLLBAR);
  int range = vertical ? t.v_max : t.h_max, page = vertical ? t.visible_rows : t.visible_cols;
  int pos = vertical ? t.view_top : t.h_offset;
  int total = std::max(1, range + page);
  b.thumb_len = range == 0 ? b.track_len : std::max(std::min(8, b.track_len), b.track_len * page / total);
  b.thumb_start = b.track_start + (range == 0 ? 0 : (b.track_len - b.thumb_len) * pos / range);
  return b;
}

void draw_box(int x, int y, int w, int h, XftColor* c) {
  if (w > 0 && h > 0) XftDrawRect(W.draw, c, x, y, (unsigned)w, (unsigned)h);
}

// An arrow of the bar: a small triangle of rows pointing along `dir`.
void draw_arrow(int x, int y, int dir, bool vertical) {
  draw_box(x, y, SCROLLBAR, SCROLLBAR, &W.face);
  for (int i = 0; i < 5; i++) {
    int len = 1 + 2 * i, off = dir < 0 ? 5 + i : 9 - i;
    if (vertical) draw_box(x + SCROLLBAR / 2 - i, y + off, len, 1, &W.fg);
    else draw_box(x + off, y + SCROLLBAR / 2 - i, 1, len, &W.fg);
  }
}

void draw_bar(bool vertical) {
  Bar b = bar_of(vertical);
  int across = vertical ? text_right() : text_bottom();
  auto box = [&](int along, int len, XftColor* c) {
    if (vertical) draw_box(across, along, SCROLLBAR, len, c);
    else draw_box(along, across, len, SCROLLBAR, c);
  };
  box(b.start, b.length, &W.shadow);
  box(b.thumb_start + 1, b.thumb_len - 2, &W.face);
  if (vertical) {
    draw_arrow(across, b.start, -1, true);
    draw_arrow(across, b.start + b.length - SCROLLBAR, 1, true);
  } else {
    draw_arrow(b.start, across, -1, false);
    draw_arrow(b.start + b.length - SCROLLBAR, across, 1, false);
  }
}

void scroll_h(int delta) {
  TermBuffer& t = W.term;
  int target = std::clamp(t.h_offset + delta, 0, t.h_max);
  if (target == t.h_offset) return;
  t.h_offset = target;
  t.dirty = true;
}

void scroll_by(bool vertical, int delta) {
  if (vertical) W.term.scroll_view(delta);
  else scroll_h(delta);
}

// A thumb dragged to `pixel` (the thumb's new start): the row or column
// there.
void thumb_to(bool vertical, int pixel) {
  Bar b = bar_of(vertical);
  int range = vertical ? W.term.v_max : W.term.h_max, free = b.track_len - b.thumb_len;
  if (free <= 0 || range <= 0) return;
  int target = ((pixel - b.track_start) * range + free / 2) / free;
  target = std::clamp(target, 0, range);
  scroll_by(vertical, target - (vertical ? W.term.view_top : W.term.h_offset));
}

// A press on a bar: line at the arrows, page in the track, a drag on the
// thumb.  Pages are the visible rows vertically and 8 columns across.
void bar_press(bool vertical, int along) {
  Bar b = bar_of(vertical);
  int page = vertical ? std::max(1, W.term.visible_rows) : 8;
  if (along < b.track_start) scroll_by(vertical, -1);
  else if (along >= b.track_start + b.track_len) scroll_by(vertical, 1);
  else if (along < b.thumb_start) scroll_by(vertical, -page);
  else if (along >= b.thumb_start + b.thumb_len) scroll_by(vertical, page);
  else {
    W.thumb_drag = vertical ? 1 : 2;
    W.thumb_grab = along - b.thumb_start;
  }
}

// ---- painting -------------------------------------------------------------------------------

void paint_text() {
  TermBuffer& t = W.term;
  int top = menu_bar_height();
  XRectangle clip = {0, (short)top, (unsigned short)text_right(), (unsigned short)(text_bottom() - top)};
  XftDrawSetClipRectangles(W.draw, 0, 0, &clip, 1);
  draw_box(0, top, text_right(), text_bottom() - top, &W.bg);
  int r0 = t.anchor_row, c0 = t.anchor_col, r1 = t.end_row, c1 = t.end_col;
  if (r1 < r0 || (r1 == r0 && c1 < c0)) {
    std::swap(r0, r1);
    std::swap(c0, c1);
  }
  bool sel = t.has_selection();
  int x0 = -t.h_offset * W.char_w;
  std::vector<XftCharSpec> plain, inverse;
  for (int i = 0; i < t.visible_rows && t.view_top + i < t.lines; i++) {
    int row = t.view_top + i;
    std::string text = t.row_text(row);
    int y = top + i * W.line_h;
    int from = 0, to = 0;
    if (sel && row >= r0 && row <= r1) {
      from = row == r0 ? c0 : 0;
      to = row == r1 ? c1 : t.width;
      if (to > from) draw_box(x0 + from * W.char_w, y, (to - from) * W.char_w, W.line_h, &W.fg);
    }
    // Each character at its own cell, whatever its advance: a glyph that
    // is wider or narrower than the cell moves none after it.
    int first = std::max(0, t.h_offset), last = std::min((int)text.size(), t.h_offset + t.visible_cols + 1);
    for (int col = first; col < last; col++) {
      uint8_t c = (uint8_t)text[(size_t)col];
      if (c == ' ') continue;
      XftCharSpec cs{c, (short)(x0 + col * W.char_w), (short)(y + W.ascent)};
      (col >= from && col < to ? inverse : plain).push_back(cs);
    }
  }
  if (!plain.empty()) XftDrawCharSpec(W.draw, &W.fg, W.font, plain.data(), (int)plain.size());
  if (!inverse.empty()) XftDrawCharSpec(W.draw, &W.bg, W.font, inverse.data(), (int)inverse.size());
  // The caret: a solid block at the output cursor when it is in view.
  int cr = t.cursor_row - t.view_top, cc = std::min(t.cursor_col, t.width - 1) - t.h_offset;
  if (cr >= 0 && cr < t.visible_rows && cc >= 0 && cc < t.visible_cols)
    draw_box(cc * W.char_w, top + cr * W.line_h, W.char_w, W.line_h, &W.fg);
  XftDrawSetClip(W.draw, nullptr);
}

}  // namespace

void paint() {
  if (!W.draw || !W.shown || !W.win) return;
  paint_text();
  draw_menu_bar();
  draw_bar(true);
  draw_bar(false);
  draw_box(text_right(), text_bottom(), SCROLLBAR, SCROLLBAR, &W.face);
  XFlush(W.dpy);
  W.term.dirty = false;
}

namespace {
void window_configured(const XConfigureEvent& c);
}

void next_event(XEvent* e) {
  while (!XPending(W.dpy)) {
    struct pollfd p = {ConnectionNumber(W.dpy), POLLIN, 0};
    poll(&p, 1, 30);
  }
  XNextEvent(W.dpy, e);
  // Under a menu or a dialog the console window still repaints what they
  // uncover and keeps its rectangle.
  if (e->xany.window != W.win) return;
  if (e->type == Expose) {
    W.term.dirty = true;
    if (e->xexpose.count == 0) paint();
  } else if (e->type == ConfigureNotify) {
    window_configured(e->xconfigure);
    if (W.term.dirty) paint();
  }
}

// The terminal fitted to the room between the menu bar and the bars.
void relayout() {
  TermBuffer& t = W.term;
  int rows = std::max(1, (text_bottom() - menu_bar_height()) / W.line_h);
  int cols = std::max(1, text_right() / W.char_w);
  int width = W.settings.wide_as_window ? cols : W.settings.term_width;
  t.resize(width, W.settings.buffer_lines);
  t.set_visible(rows, cols);
  t.dirty = true;
}

std::string console_family(const std::string& face) { return face == "Fixedsys" ? "monospace" : face; }

bool open_cell_font(const std::string& family, int pixels, CellFont* out) {
  // The family goes in as a value, never parsed as a name.
  XftFont* f = XftFontOpen(W.dpy, DefaultScreen(W.dpy), XFT_FAMILY, XftTypeString, family.c_str(), XFT_PIXEL_SIZE,
                           XftTypeDouble, (double)pixels, nullptr);
  if (!f) return false;
  int sum = 0, count = 0, least = 0, most = 0;
  for (FcChar8 c = 32; c < 127; c++) {
    if (!XftCharExists(W.dpy, f, c)) continue;
    XGlyphInfo gi;
    XftTextExtents8(W.dpy, f, &c, 1, &gi);
    int adv = gi.xOff;
    least = count ? std::min(least, adv) : adv;
    most = count ? std::max(most, adv) : adv;
    sum += adv;
    count++;
  }
  out->font = f;
  out->char_w = std::max(1, count ? (sum + count / 2) / count : pixels / 2);
  out->line_h = std::max(1, f->ascent + f->descent);
  out->ascent = f->ascent;
  out->fixed = count > 0 && least == most;
  out->latin1 = has_printable_latin1([&](uint32_t c) { return XftCharExists(W.dpy, f, c) != 0; });
  return true;
}

bool open_console_font() {
  CellFont cf;
  if (!open_cell_font(console_family(W.settings.font_face), W.settings.font_height, &cf)) return false;
  // A saved font that cannot show the text (symbols only, no Latin letters,
  // proportional, or not installed and matched by such a one) is not
  // brought back: the system's monospace takes its place.
  std::string standard = ConsoleSettings().font_face;
  if (!cf.shows_text() && W.settings.font_face != standard) {
    CellFont mono;
    if (open_cell_font(console_family(standard), W.settings.font_height, &mono)) {
      XftFontClose(W.dpy, cf.font);
      cf = mono;
      W.settings.font_face = standard;
    }
  }
  if (W.font) XftFontClose(W.dpy, W.font);
  W.font = cf.font;
  W.char_w = cf.char_w;
  W.line_h = cf.line_h;
  W.ascent = cf.ascent;
  return true;
}

// Pasted text: TAB as a space, CR LF as the CR alone.
void paste(ConsoleEditor& ed) {
  std::string text = read_clipboard_text();
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c == '\t') c = ' ';
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
    ed.push_key((uint8_t)c);
  }
}

void copy_selection() {
  if (W.term.has_selection()) write_clipboard_text(W.term.selection_text());
}

// The close request of the window manager and of File/Exit: it passes the
// system port's filter first, then the console is closed.
void request_close(ConsoleEditor& ed) {
  if (hooks.filter_host_message) hooks.filter_host_message(16, 0, 0);
  W.closed = true;
  ed.state = CONSOLE_CLOSED;
  if (W.win) XDestroyWindow(W.dpy, W.win);
  W.win = 0;
  W.shown = false;
}

namespace {

void push_text(ConsoleEditor& ed, const char* s) {
  while (*s) ed.push_key((uint8_t)*s++);
}

void point_to_cell(int x, int y, int* col, int* row) {
  TermBuffer& t = W.term;
  y -= menu_bar_height();
  int r = y / W.line_h, c = x / W.char_w;
  if (y < 0) {
    c = 0;
    if (t.view_top > 0) t.scroll_view(-std::min(5, (1 - r) / 2 + 1));
    r = 0;
  } else if (r >= t.visible_rows) {
    c = t.visible_cols;
    if (t.view_top < t.v_max) t.scroll_view(std::min(5, (r - t.visible_rows + 1) / 2 + 1));
    r = t.visible_rows - 1;
  } else if (c < 0) {
    c = 0;
  } else if (c > t.visible_cols) {
    c = t.visible_cols;
  }
  int row_abs = std::min(t.view_top + r, t.lines - 1);
  *row = row_abs;
  *col = std::min(c + t.h_offset, t.width);
}

// Keys with Ctrl scroll the view; without, they go to the line editor as
// the terminal sequences it reads.  Alt and a menu's mnemonic, or F10,
// open the menu bar.
bool special_key(KeySym ks, bool ctrl, bool shift, ConsoleEditor& ed) {
  TermBuffer& t = W.term;
  switch (ks) {
    case XK_Delete: case XK_KP_Delete: ed.push_key(EDIT_DELETE); return true;
    case XK_Insert:
      if (ctrl) copy_selection();
      else if (shift) paste(ed);
      else push_text(ed, EDIT_KEY_INSERT);
      return true;
    case XK_Prior: if (ctrl) t.page_down(); else push_text(ed, EDIT_KEY_PAGE_UP); return true;
    case XK_Next: if (ctrl) t.page_up(); else push_text(ed, EDIT_KEY_PAGE_DOWN); return true;
    case XK_Home:
      if (!ctrl) push_text(ed, EDIT_KEY_HOME);
      else scroll_h(-t.h_offset), t.scroll_view(-t.view_top);
      return true;
    case XK_End:
      if (!ctrl) push_text(ed, EDIT_KEY_END);
      else scroll_h(-t.h_offset), t.scroll_view(t.v_max - t.view_top);
      return true;
    case XK_Up: if (ctrl) t.scroll_view(-1); else push_text(ed, EDIT_KEY_UP); return true;
    case XK_Down: if (ctrl) t.scroll_view(1); else push_text(ed, EDIT_KEY_DOWN); return true;
    case XK_Left: if (ctrl) scroll_h(-8); else push_text(ed, EDIT_KEY_LEFT); return true;
    case XK_Right: if (ctrl) scroll_h(8); else push_text(ed, EDIT_KEY_RIGHT); return true;
    case XK_F10: menu_bar_menu(0, true, ed); return true;
    case XK_Escape:
      if (!W.reading) {
        // A script runs: it is interrupted, as by the escape watcher.
        escape_pending = 1;
        ring_wait_doorbell();
      } else if (!handle_escape_key()) {
        push_text(ed, EDIT_KEY_ESCAPE);
      }
      return true;
    default: return false;
  }
}

void key_event(XKeyEvent& e, ConsoleEditor& ed) {
  char buf[32];
  KeySym ks = 0;
  int n = XLookupString(&e, buf, sizeof buf, &ks, nullptr);
  bool ctrl = e.state & ControlMask, shift = e.state & ShiftMask;
  if (special_key(ks, ctrl, shift, ed)) return;
  if ((e.state & Mod1Mask) && n == 1) {
    char c = (char)tolower((unsigned char)buf[0]);
    if (c == 'f' || c == 'e') menu_bar_menu(c == 'f' ? 0 : 1, true, ed);
    return;
  }
  // Ctrl+A, C and V select, copy and paste here; Ctrl+X and a lone ESC
  // (the Escape key is taken above) are dropped; the rest go to the editor.
  for (int i = 0; i < n; i++) {
    uint8_t c = (uint8_t)buf[i];
    if (c == TERM_CTRL_A) W.term.select_all();
    else if (c == TERM_CTRL_C) copy_selection();
    else if (c == TERM_CTRL_V) paste(ed);
    else if (c == TERM_CTRL_X || c == TERM_ESC) continue;
    else ed.push_key(c);
  }
}

void button_press(XButtonEvent& b, ConsoleEditor& ed) {
  TermBuffer& t = W.term;
  if (b.button == Button4 || b.button == Button5) {
    // A notch is three lines, a page with Ctrl or the middle button held.
    int dir = b.button == Button4 ? -1 : 1;
    t.scroll_view((b.state & (ControlMask | Button2Mask)) ? dir * t.visible_rows : dir * 3);
    return;
  }
  if (b.button == Button3) return popup_menu(b.x_root, b.y_root, ed);
  if (b.button == Button2) return paste(ed);
  if (b.button != Button1) return;
  if (b.y < menu_bar_height()) {
    int which = menu_bar_hit(b.x);
    if (which >= 0) menu_bar_menu(which, false, ed);
    return;
  }
  if (b.x >= text_right() && b.y < text_bottom()) return bar_press(true, b.y);
  if (b.y >= text_bottom() && b.x < text_right()) return bar_press(false, b.x);
  if (b.x >= text_right()) return;
  point_to_cell(b.x, b.y, &t.anchor_col, &t.anchor_row);
  t.end_col = t.anchor_col;
  t.end_row = t.anchor_row;
  W.dragging = true;
  t.dirty = true;
}

void pointer_moved(XMotionEvent& m) {
  if (W.thumb_drag) {
    bool vertical = W.thumb_drag == 1;
    thumb_to(vertical, (vertical ? m.y : m.x) - W.thumb_grab);
  } else if (W.dragging) {
    point_to_cell(m.x, m.y, &W.term.end_col, &W.term.end_row);
    W.term.dirty = true;
  }
}

// Whether the window manager shows the window maximised (both ways).
bool wm_maximised() {
  Atom type;
  int format;
  unsigned long n = 0, left = 0;
  unsigned char* data = nullptr;
  bool horz = false, vert = false;
  if (XGetWindowProperty(W.dpy, W.win, W.net_wm_state, 0, 64, False, XA_ATOM, &type, &format, &n, &left, &data) ==
          Success &&
      data) {
    if (format == 32)
      for (unsigned long i = 0; i < n; i++) {
        Atom a = (Atom)((unsigned long*)data)[i];
        horz = horz || a == W.max_horz;
        vert = vert || a == W.max_vert;
      }
    XFree(data);
  }
  return horz && vert;
}

// The show state, saved when it changes.  The manager sets the state
// before our request to read it is served, so reading it while handling
// the size change that maximised the window already finds it maximised,
// and the normal rectangle is left as it was.
void note_show_state() {
  bool now = wm_maximised();
  if (now == W.maximised) return;
  W.maximised = now;
  W.settings.show = now ? SHOW_MAXIMISED : SHOW_NORMAL;
  save_console_settings(W.settings);
}

// A move or a size change: the terminal takes the new size; the rectangle
// is kept and saved as the normal one unless the window is maximised.  The
// window manager's own notice gives the client area's place on the screen;
// the server's gives it within the parent, which may be the manager's frame.
void window_configured(const XConfigureEvent& c) {
  int x = c.x, y = c.y;
  if (!c.send_event) {
    Window child;
    XTranslateCoordinates(W.dpy, W.win, DefaultRootWindow(W.dpy), 0, 0, &x, &y, &child);
  }
  if (c.width != W.client_w || c.height != W.client_h) {
    W.client_w = c.width;
    W.client_h = c.height;
    relayout();
  }
  bool maximised = wm_maximised();
  if (maximised != W.maximised) {
    note_show_state();
    return;
  }
  if (maximised || (x == W.settings.x && y == W.settings.y && c.width == W.settings.w && c.height == W.settings.h))
    return;
  W.settings.x = x;
  W.settings.y = y;
  W.settings.w = c.width;
  W.settings.h = c.height;
  save_console_settings(W.settings);
}

void handle_event(XEvent& e, ConsoleEditor& ed) {
  switch (e.type) {
    case Expose:
      if (e.xexpose.count == 0) W.term.dirty = true;
      break;
    case ConfigureNotify:
      if (e.xconfigure.window == W.win) window_configured(e.xconfigure);
      break;
    case PropertyNotify:
      if (e.xproperty.window == W.win && e.xproperty.atom == W.net_wm_state) note_show_state();
      break;
    case KeyPress:
      key_event(e.xkey, ed);
      break;
    case ButtonPress:
      button_press(e.xbutton, ed);
      break;
    case MotionNotify:
      pointer_moved(e.xmotion);
      break;
    case ButtonRelease:
      if (e.xbutton.button == Button1) W.dragging = false, W.thumb_drag = 0;
      break;
    case DestroyNotify:
      // Destroyed from outside: the console is closed like by the user.
      if (e.xdestroywindow.window == W.win) {
        W.closed = true;
        ed.state = CONSOLE_CLOSED;
        W.win = 0;
        W.shown = false;
      }
      break;
    case ClientMessage:
      if ((Atom)e.xclient.data.l[0] == W.wm_delete && e.xclient.window == W.win) request_close(ed);
      break;
    default:
      break;
  }
}

void alloc_colour(const char* name, XftColor* out) {
  int scr = DefaultScreen(W.dpy);
  XftColorAllocName(W.dpy, DefaultVisual(W.dpy, scr), DefaultColormap(W.dpy, scr), name, out);
}

// Whether a window manager that follows the desktop conventions runs.
bool ewmh_manager() {
  Atom check = XInternAtom(W.dpy, "_NET_SUPPORTING_WM_CHECK", False), type;
  int format;
  unsigned long n = 0, left = 0;
  unsigned char* data = nullptr;
  bool found = XGetWindowProperty(W.dpy, DefaultRootWindow(W.dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                  &n, &left, &data) == Success &&
               data && n == 1;
  if (data) XFree(data);
  return found;
}

void create_window(const char* title) {
  int scr = DefaultScreen(W.dpy);
  W.client_w = W.settings.w > 0 ? W.settings.w : 80 * W.char_w + SCROLLBAR;
  W.client_h = W.settings.h > 0 ? W.settings.h : 25 * W.line_h + SCROLLBAR + menu_bar_height();
  // The window fits the screen from its place, with room for a frame: a
  // larger font, a smaller screen or settings from another screen must not
  // put the scroll bars out of reach.
  int sw = DisplayWidth(W.dpy, scr), sh = DisplayHeight(W.dpy, scr);
  if (W.settings.x > sw - 100) W.settings.x = 30;
  if (W.settings.y > sh - 100) W.settings.y = 30;
  W.client_w = std::max(100, std::min(W.client_w, sw - W.settings.x - FRAME_ROOM_X));
  W.client_h = std::max(50, std::min(W.client_h, sh - W.settings.y - FRAME_ROOM_Y));
  W.settings.w = W.client_w;   // what a save before any size change writes
  W.settings.h = W.client_h;
  W.win = XCreateSimpleWindow(W.dpy, RootWindow(W.dpy, scr), W.settings.x, W.settings.y, (unsigned)W.client_w,
                              (unsigned)W.client_h, 0, BlackPixel(W.dpy, scr), WhitePixel(W.dpy, scr));
  XStoreName(W.dpy, W.win, title);
  XClassHint class_hint{const_cast<char*>(X11_CLASS_INSTANCE), const_cast<char*>(X11_CLASS_NAME)};
  XSetClassHint(W.dpy, W.win, &class_hint);
  XSizeHints* hints = XAllocSizeHints();
  // The saved place, not one the manager picks; static gravity: the place
  // is the client area's, as saved, not the frame's.
  hints->flags = USPosition | USSize | PWinGravity;
  hints->x = W.settings.x, hints->y = W.settings.y;
  hints->width = W.client_w, hints->height = W.client_h;
  hints->win_gravity = StaticGravity;
  XSetWMNormalHints(W.dpy, W.win, hints);
  XFree(hints);
  XSelectInput(W.dpy, W.win, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                                 Button1MotionMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask);
  W.wm_delete = XInternAtom(W.dpy, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(W.dpy, W.win, &W.wm_delete, 1);
  W.net_wm_state = XInternAtom(W.dpy, "_NET_WM_STATE", False);
  W.max_horz = XInternAtom(W.dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  W.max_vert = XInternAtom(W.dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  // A console saved maximised starts maximised (the manager reads the state
  // when it maps the window); its normal rectangle is the one above.
  if (W.settings.show == SHOW_MAXIMISED && ewmh_manager()) {
    Atom state[2] = {W.max_vert, W.max_horz};
    XChangeProperty(W.dpy, W.win, W.net_wm_state, XA_ATOM, 32, PropModeReplace, (unsigned char*)state, 2);
  }
  W.draw = XftDrawCreate(W.dpy, W.win, DefaultVisual(W.dpy, scr), DefaultColormap(W.dpy, scr));
}

// Runs in the OS wait: the connection has news, or the escape watcher left
// events in Xlib's queue.  A close seen here ends the interpreter, as the
// quit message does in any wait.
void pump_in_wait() {
  if (!W.editor) return;
  bool was_open = !W.closed;
  console_window_pump(*W.editor);
  if (was_open && W.closed && !W.reading) post_host_message(HOST_MSG_QUIT, 0, 0);
}

}  // namespace

}  // namespace conwin

using namespace conwin;

// ---- the window ---------------------------------------------------------------------------

TermBuffer* console_terminal() { return &W.term; }

bool open_console_window(const char* title, ConsoleEditor* ed) {
  if (W.dpy) return W.win != 0;
  const char* d = getenv("DISPLAY");
  if (!d || !*d) return false;
  XInitThreads();   // the escape watcher shares the connection
  W.dpy = XOpenDisplay(nullptr);
  if (!W.dpy) return false;
  XSetErrorHandler(ignore_x_error);
  load_console_settings(W.settings);
  W.ui_font = XftFontOpenName(W.dpy, DefaultScreen(W.dpy), "sans-serif:pixelsize=13");
  if (!W.ui_font || !open_console_font()) {
    XCloseDisplay(W.dpy);
    W.dpy = nullptr;
    return false;
  }
  create_window(title);
  alloc_colour("black", &W.fg);
  alloc_colour("white", &W.bg);
  alloc_colour("gray85", &W.face);
  alloc_colour("gray55", &W.shadow);
  alloc_colour("gray60", &W.grey);
  relayout();
  W.editor = ed;
  add_wait_fd(ConnectionNumber(W.dpy), POLLIN, [](int, short, void*) { pump_in_wait(); }, nullptr);
  set_host_message_handler(HOST_MSG_CONSOLE_EVENTS, HOST_MSG_CONSOLE_EVENTS, [](uint32_t, uint64_t, uint64_t) {
    W.events_posted = false;
    pump_in_wait();
  });
  std::thread(watch_escape, W.dpy).detach();
  return true;
}

void show_console_window() {
  if (!W.win || W.shown) return;
  XMapWindow(W.dpy, W.win);
  XFlush(W.dpy);
  W.shown = true;
  W.term.dirty = true;
}

void console_window_write(const uint8_t* bytes, size_t n) {
  if (!W.win) return;
  for (size_t i = 0; i < n; i++) W.term.put_char(bytes[i]);
  if (!W.term.replies.empty()) {
    std::string r;
    r.swap(W.term.replies);
    for (char c : r) push_console_key((uint8_t)c);
  }
  paint();
}

void console_window_cursor(int* column, int* width) {
  *width = W.term.width;
  *column = W.term.cursor_col >= W.term.width ? 0 : W.term.cursor_col;
}

void console_window_set_input_waiting(bool on) { W.term.input_waiting = on; }

void console_window_pump(ConsoleEditor& ed) {
  // A menu or dialog running reads the events itself.
  if (!W.dpy || W.pumping) return;
  struct Nesting {
    Nesting() { W.pumping++; }
    ~Nesting() { W.pumping--; }
  } nesting;
  while (XPending(W.dpy)) {
    XEvent e;
    XNextEvent(W.dpy, &e);
    handle_event(e, ed);
  }
  if (W.term.dirty) paint();
}

bool console_window_wait(ConsoleEditor& ed, int timeout_ms) {
  if (!W.dpy) return false;
  struct Reading {
    Reading() { W.reading = true; }
    ~Reading() { W.reading = false; }
  } reading;
  int waited = 0;
  for (;;) {
    console_window_pump(ed);
    if (!ed.keys.empty() || ed.state != 0) return true;
    if (W.closed) {
      ed.state = CONSOLE_CLOSED;
      return true;
    }
    // The one OS wait, not a poll of our own connection: the script's
    // windows are repainted and their news queued while the prompt waits,
    // and so are sockets, timers and the other devices.
    int step = timeout_ms > 0 ? std::min(100, timeout_ms - waited) : 100;
    os_wait_readable(ConnectionNumber(W.dpy), step);
    if (escape_pending) {
      escape_pending = 0;
      handle_escape_key();
      if (ed.state != 0) return true;
    }
    waited += step;
    if (timeout_ms > 0 && waited >= timeout_ms) return true;
  }
}
