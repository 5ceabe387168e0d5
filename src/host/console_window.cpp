// The console window on X11 (see console_window.h).
//
// One window per process.  The text lives in a TermBuffer; this file only
// draws it (Xft, a fixed-pitch font) and maps X events to console keys and
// terminal operations; the settings are in console_settings.cpp.  Only the
// graphical editions link this file (and X11 with it); the console editions
// link console_window_none.cpp.  Everything runs on the
// interpreter thread: the window is pumped while the console waits for keys
// and after every write.
#include "host/console_window.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <thread>

#include "host/console.h"
#include "host/term_buffer.h"
#include "kernel/eval.h"
#include "kernel/hooks.h"
#include "platform/oswait.h"
#include "platform/signals.h"
#include "ports/event_port.h"

namespace {

struct Window_ {
  Display* dpy = nullptr;
  Window win = 0;
  XftFont* font = nullptr;
  XftDraw* draw = nullptr;
  XftColor fg{}, bg{};
  Atom wm_delete = 0;
  int char_w = 8, line_h = 16, ascent = 12;
  int client_w = 640, client_h = 400;
  bool shown = false;
  bool dragging = false;
  bool closed = false;
  TermBuffer term;
  ConsoleSettings settings;
} W;

// While a script runs nothing pumps the window, so a watcher thread takes
// Escape key presses out of the queue (and only those: every other event
// keeps its place for the interpreter thread) and raises the escape.

Bool is_escape_press(Display*, XEvent* e, XPointer) {
  return e->type == KeyPress && e->xkey.window == W.win &&
         XLookupKeysym(&e->xkey, 0) == XK_Escape;
}

void watch_escape(Display* dpy) {
  for (;;) {
    struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, 100);
    XEvent e;
    if (!W.win) return;
    if (XCheckIfEvent(dpy, &e, is_escape_press, nullptr)) {
      escape_pending = 1;
      ring_wait_doorbell();
    }
  }
}

// A window destroyed under us makes later requests fail; that must not end
// the process (Xlib's default handler would).
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

void paint() {
  if (!W.draw || !W.shown || !W.win) return;
  TermBuffer& t = W.term;
  XftDrawRect(W.draw, &W.bg, 0, 0, (unsigned)W.client_w, (unsigned)W.client_h);
  int r0 = t.anchor_row, c0 = t.anchor_col, r1 = t.end_row, c1 = t.end_col;
  if (r1 < r0 || (r1 == r0 && c1 < c0)) {
    std::swap(r0, r1);
    std::swap(c0, c1);
  }
  bool sel = t.has_selection();
  for (int i = 0; i < t.visible_rows && t.view_top + i < t.lines; i++) {
    int row = t.view_top + i;
    std::string text = t.row_text(row);
    int y = i * W.line_h;
    int x0 = -t.h_offset * W.char_w;
    XftDrawString8(W.draw, &W.fg, W.font, x0, y + W.ascent, (const FcChar8*)text.data(),
                   (int)text.size());
    if (sel && row >= r0 && row <= r1) {
      int from = row == r0 ? c0 : 0;
      int to = row == r1 ? c1 : t.width;
      if (to > from) {
        XftDrawRect(W.draw, &W.fg, x0 + from * W.char_w, y, (unsigned)((to - from) * W.char_w),
                    (unsigned)W.line_h);
        XftDrawString8(W.draw, &W.bg, W.font, x0 + from * W.char_w, y + W.ascent,
                       (const FcChar8*)text.data() + from, to - from);
      }
    }
  }
  // The caret: a solid block at the output cursor when it is in view.
  int cr = t.cursor_row - t.view_top, cc = std::min(t.cursor_col, t.width - 1) - t.h_offset;
  if (cr >= 0 && cr < t.visible_rows && cc >= 0 && cc < t.visible_cols)
    XftDrawRect(W.draw, &W.fg, cc * W.char_w, cr * W.line_h, (unsigned)W.char_w,
                (unsigned)W.line_h);
  XFlush(W.dpy);
  t.dirty = false;
}

void layout() {
  TermBuffer& t = W.term;
  int rows = std::max(1, W.client_h / W.line_h);
  int cols = std::max(1, W.client_w / W.char_w);
  int width = W.settings.wide_as_window ? cols : W.settings.term_width;
  t.resize(width, W.settings.buffer_lines);
  t.set_visible(rows, cols);
  t.dirty = true;
}

void push_text(ConsoleEditor& ed, const char* s) {
  while (*s) ed.push_key((uint8_t)*s++);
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

// The terminal settings: scroll-back lines, terminal width, and whether the
// width follows the window.  Keys only: digits and Backspace edit, Tab moves,
// Space toggles, Enter accepts, Escape cancels.
void settings_dialog() {
  std::string field[2] = {std::to_string(W.term.lines), std::to_string(W.term.width)};
  bool wide = W.settings.wide_as_window != 0;
  int focus = 0;
  int scr = DefaultScreen(W.dpy);
  int dw = W.char_w * 30, dh = W.line_h * 6;
  Window dlg = XCreateSimpleWindow(W.dpy, RootWindow(W.dpy, scr), 60, 60, (unsigned)dw,
                                   (unsigned)dh, 1, BlackPixel(W.dpy, scr), WhitePixel(W.dpy, scr));
  XStoreName(W.dpy, dlg, "Terminal Settings");
  XSetTransientForHint(W.dpy, dlg, W.win);
  XSelectInput(W.dpy, dlg, ExposureMask | KeyPressMask);
  Atom del = W.wm_delete;
  XSetWMProtocols(W.dpy, dlg, &del, 1);
  XMapRaised(W.dpy, dlg);
  XSetInputFocus(W.dpy, dlg, RevertToParent, CurrentTime);
  XftDraw* d = XftDrawCreate(W.dpy, dlg, DefaultVisual(W.dpy, scr), DefaultColormap(W.dpy, scr));
  bool accept = false;
  for (bool open = true; open;) {
    XftDrawRect(d, &W.bg, 0, 0, (unsigned)dw, (unsigned)dh);
    std::string rows[4] = {"Scroll Buffer  Lines: " + field[0], "[" + std::string(wide ? "x" : " ") +
                           "] Use window width", "Terminal       Width: " + field[1],
                           "Enter: OK   Escape: Cancel"};
    for (int i = 0; i < 4; i++) {
      int y = (i + 1) * W.line_h + W.ascent / 2;
      bool hot = (i == 0 && focus == 0) || (i == 1 && focus == 2) || (i == 2 && focus == 1);
      if (hot) XftDrawRect(d, &W.fg, 0, y - W.ascent, (unsigned)dw, (unsigned)W.line_h);
      XftDrawString8(d, hot ? &W.bg : &W.fg, W.font, W.char_w, y, (const FcChar8*)rows[i].data(),
                     (int)rows[i].size());
    }
    XFlush(W.dpy);
    XEvent e;
    XNextEvent(W.dpy, &e);
    if (e.type == ClientMessage && e.xclient.window == dlg) open = false;
    if (e.type != KeyPress || e.xkey.window != dlg) continue;
    char buf[8];
    KeySym ks = 0;
    int n = XLookupString(&e.xkey, buf, sizeof buf, &ks, nullptr);
    if (ks == XK_Escape) open = false;
    else if (ks == XK_Return || ks == XK_KP_Enter) accept = true, open = false;
    else if (ks == XK_Tab || ks == XK_Down) focus = (focus + 1) % 3;
    else if (ks == XK_Up) focus = (focus + 2) % 3;
    else if (focus == 2 && n == 1 && buf[0] == ' ') wide = !wide;
    else if (focus < 2 && ks == XK_BackSpace && !field[focus].empty()) field[focus].pop_back();
    else if (focus < 2 && n == 1 && buf[0] >= '0' && buf[0] <= '9' && field[focus].size() < 5)
      field[focus] += buf[0];
  }
  XftDrawDestroy(d);
  XDestroyWindow(W.dpy, dlg);
  XSetInputFocus(W.dpy, W.win, RevertToParent, CurrentTime);
  if (!accept) return;
  // Zero or empty numbers are ignored; sizes are bounded by the buffer.
  int lines = field[0].empty() ? 0 : std::stoi(field[0]);
  int width = field[1].empty() ? 0 : std::stoi(field[1]);
  if (wide) width = W.term.visible_cols;
  if (lines == 0 || width == 0) return;
  if (lines == W.term.lines && width == W.term.width && wide == (W.settings.wide_as_window != 0)) return;
  W.settings.wide_as_window = wide ? 1 : 0;
  W.settings.buffer_lines = lines;
  W.settings.term_width = width;
  sanitize_console_settings(W.settings);
  layout();
  save_console_settings(W.settings);
}

// The pop-up menu of the right button: Copy and Paste (each greyed when it
// has nothing to do) and Settings.  A small override-redirect window with
// its own loop; a click outside or any key closes it.
void popup_menu(int root_x, int root_y, ConsoleEditor& ed) {
  const int N = 3;
  const char* items[N] = {"Copy", "Paste", "Settings..."};
  bool enabled[N] = {W.term.has_selection(), !read_clipboard_text().empty(), true};
  int item_h = W.line_h + 6, menu_w = W.char_w * 14, menu_h = item_h * N;
  int scr = DefaultScreen(W.dpy);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = WhitePixel(W.dpy, scr);
  a.border_pixel = BlackPixel(W.dpy, scr);
  Window m = XCreateWindow(W.dpy, RootWindow(W.dpy, scr), root_x, root_y, (unsigned)menu_w,
                           (unsigned)menu_h, 1, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel | CWBorderPixel, &a);
  XSelectInput(W.dpy, m, ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
  XMapRaised(W.dpy, m);
  XGrabPointer(W.dpy, m, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  XGrabKeyboard(W.dpy, m, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  Visual* vis = DefaultVisual(W.dpy, scr);
  XftDraw* d = XftDrawCreate(W.dpy, m, vis, DefaultColormap(W.dpy, scr));
  XftColor grey;
  XftColorAllocName(W.dpy, vis, DefaultColormap(W.dpy, scr), "gray60", &grey);
  int hot = -1, chosen = -1;
  for (bool open = true; open;) {
    XftDrawRect(d, &W.bg, 0, 0, (unsigned)menu_w, (unsigned)menu_h);
    for (int i = 0; i < N; i++) {
      if (i == hot && enabled[i])
        XftDrawRect(d, &W.fg, 0, i * item_h, (unsigned)menu_w, (unsigned)item_h);
      XftColor* c = !enabled[i] ? &grey : i == hot ? &W.bg : &W.fg;
      XftDrawString8(d, c, W.font, W.char_w, i * item_h + 3 + W.ascent,
                     (const FcChar8*)items[i], (int)strlen(items[i]));
    }
    XFlush(W.dpy);
    XEvent e;
    XNextEvent(W.dpy, &e);
    switch (e.type) {
      case MotionNotify:
        hot = e.xmotion.window == m && e.xmotion.x >= 0 && e.xmotion.x < menu_w
                  ? e.xmotion.y / item_h : -1;
        if (hot >= N || e.xmotion.y < 0) hot = -1;
        break;
      case ButtonRelease:
      case ButtonPress:
        if (e.xbutton.window == m && e.xbutton.x >= 0 && e.xbutton.x < menu_w &&
            e.xbutton.y >= 0 && e.xbutton.y < menu_h) {
          if (e.type == ButtonRelease) {
            chosen = e.xbutton.y / item_h;
            open = false;
          }
        } else if (e.type == ButtonPress) {
          open = false;
        }
        break;
      case KeyPress:
        open = false;
        break;
      default:
        break;
    }
  }
  XUngrabPointer(W.dpy, CurrentTime);
  XUngrabKeyboard(W.dpy, CurrentTime);
  XftColorFree(W.dpy, vis, DefaultColormap(W.dpy, scr), &grey);
  XftDrawDestroy(d);
  XDestroyWindow(W.dpy, m);
  if (chosen == 0 && enabled[0]) copy_selection();
  if (chosen == 1 && enabled[1]) paste(ed);
  if (chosen == 2) settings_dialog();
  W.term.dirty = true;
}

void point_to_cell(int x, int y, int* col, int* row) {
  TermBuffer& t = W.term;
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

void key_event(XKeyEvent& e, ConsoleEditor& ed) {
  char buf[32];
  KeySym ks = 0;
  int n = XLookupString(&e, buf, sizeof buf, &ks, nullptr);
  bool ctrl = e.state & ControlMask, shift = e.state & ShiftMask;
  TermBuffer& t = W.term;
  switch (ks) {
    case XK_Delete: case XK_KP_Delete: ed.push_key(127); return;
    case XK_Insert:
      if (ctrl) copy_selection();
      else if (shift) paste(ed);
      return;
    case XK_Prior:
      if (ctrl) t.page_down();
      else push_text(ed, "\x1b[5~");
      return;
    case XK_Next:
      if (ctrl) t.page_up();
      else push_text(ed, "\x1b[6~");
      return;
    case XK_Home:
      if (ctrl) {
        t.h_offset = 0;
        t.scroll_view(-t.view_top);
      } else {
        push_text(ed, "\x1b[1~");
      }
      return;
    case XK_End:
      if (ctrl) {
        t.h_offset = 0;
        t.scroll_view(t.v_max - t.view_top);
      } else {
        push_text(ed, "\x1b[4~");
      }
      return;
    case XK_Up:
      if (ctrl) t.scroll_view(-1);
      else push_text(ed, "\x1b[A");
      return;
    case XK_Down:
      if (ctrl) t.scroll_view(1);
      else push_text(ed, "\x1b[B");
      return;
    case XK_Left:
      if (ctrl) t.h_offset = std::max(0, t.h_offset - 8);
      else push_text(ed, "\x1b[D");
      return;
    case XK_Right:
      if (ctrl) t.h_offset = std::min(t.h_max, t.h_offset + 8);
      else push_text(ed, "\x1b[C");
      return;
    case XK_Escape:
      if (!handle_escape_key()) {
        ed.push_key(27);
        ed.push_key(27);
      }
      return;
    default:
      break;
  }
  if (n <= 0) return;
  for (int i = 0; i < n; i++) {
    uint8_t c = (uint8_t)buf[i];
    if (c == 1) t.select_all();
    else if (c == 3) copy_selection();
    else if (c == 22) paste(ed);
    else if (c == 24) continue;
    else if (c == 27) continue;
    else ed.push_key(c == '\r' ? 13 : c);
  }
}

// A move or a size change: the new rectangle is kept and saved.  The
// window manager's own notice gives the place on the screen; the server's
// gives it within the parent, which may be the manager's frame.
void window_configured(const XConfigureEvent& c) {
  int x = c.x, y = c.y;
  if (!c.send_event) {
    Window child;
    XTranslateCoordinates(W.dpy, W.win, DefaultRootWindow(W.dpy), 0, 0, &x, &y, &child);
  }
  bool moved = x != W.settings.x || y != W.settings.y;
  bool sized = c.width != W.client_w || c.height != W.client_h;
  if (!moved && !sized) return;
  W.settings.x = x;
  W.settings.y = y;
  if (sized) {
    W.client_w = c.width;
    W.client_h = c.height;
    W.settings.w = W.client_w;
    W.settings.h = W.client_h;
    layout();
  }
  save_console_settings(W.settings);
}

void handle_event(XEvent& e, ConsoleEditor& ed) {
  TermBuffer& t = W.term;
  switch (e.type) {
    case Expose:
      if (e.xexpose.count == 0) t.dirty = true;
      break;
    case ConfigureNotify:
      window_configured(e.xconfigure);
      break;
    case KeyPress:
      key_event(e.xkey, ed);
      break;
    case ButtonPress:
      if (e.xbutton.button == Button1) {
        point_to_cell(e.xbutton.x, e.xbutton.y, &t.anchor_col, &t.anchor_row);
        t.end_col = t.anchor_col;
        t.end_row = t.anchor_row;
        W.dragging = true;
        t.dirty = true;
      } else if (e.xbutton.button == Button2) {
        paste(ed);
      } else if (e.xbutton.button == Button3) {
        popup_menu(e.xbutton.x_root, e.xbutton.y_root, ed);
      } else if (e.xbutton.button == Button4 || e.xbutton.button == Button5) {
        int dir = e.xbutton.button == Button4 ? -1 : 1;
        t.scroll_view((e.xbutton.state & ControlMask) ? dir * t.visible_rows : dir * 3);
      }
      break;
    case MotionNotify:
      if (W.dragging) {
        point_to_cell(e.xmotion.x, e.xmotion.y, &t.end_col, &t.end_row);
        t.dirty = true;
      }
      break;
    case ButtonRelease:
      if (e.xbutton.button == Button1) W.dragging = false;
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
      if ((Atom)e.xclient.data.l[0] == W.wm_delete) {
        // The close request passes the system port's filter first.
        if (hooks.filter_host_message) hooks.filter_host_message(16, 0, 0);
        W.closed = true;
        ed.state = CONSOLE_CLOSED;
        XDestroyWindow(W.dpy, W.win);
        W.win = 0;
        W.shown = false;
      }
      break;
    default:
      break;
  }
}

}  // namespace

// ---- the window ---------------------------------------------------------------------------

bool console_window_exists() { return W.win != 0; }
TermBuffer* console_terminal() { return &W.term; }

bool open_console_window(const char* title) {
  if (W.dpy) return W.win != 0;
  const char* d = getenv("DISPLAY");
  if (!d || !*d) return false;
  XInitThreads();   // the escape watcher shares the connection
  W.dpy = XOpenDisplay(nullptr);
  if (!W.dpy) return false;
  XSetErrorHandler(ignore_x_error);
  load_console_settings(W.settings);
  int scr = DefaultScreen(W.dpy);
  std::string pattern = "monospace:pixelsize=" + std::to_string(W.settings.font_height);
  W.font = XftFontOpenName(W.dpy, scr, pattern.c_str());
  if (!W.font) {
    XCloseDisplay(W.dpy);
    W.dpy = nullptr;
    return false;
  }
  XGlyphInfo gi;
  XftTextExtents8(W.dpy, W.font, (const FcChar8*)"M", 1, &gi);
  W.char_w = std::max(1, (int)gi.xOff);
  W.line_h = std::max(1, W.font->ascent + W.font->descent);
  W.ascent = W.font->ascent;
  W.client_w = W.settings.w > 0 ? W.settings.w : 80 * W.char_w;
  W.client_h = W.settings.h > 0 ? W.settings.h : 25 * W.line_h;
  W.win = XCreateSimpleWindow(W.dpy, RootWindow(W.dpy, scr), W.settings.x, W.settings.y,
                              (unsigned)W.client_w, (unsigned)W.client_h, 0,
                              BlackPixel(W.dpy, scr), WhitePixel(W.dpy, scr));
  XStoreName(W.dpy, W.win, title);
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = USPosition | USSize;   // the saved place, not one the manager picks
  hints->x = W.settings.x, hints->y = W.settings.y;
  hints->width = W.client_w, hints->height = W.client_h;
  XSetWMNormalHints(W.dpy, W.win, hints);
  XFree(hints);
  XSelectInput(W.dpy, W.win, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                                 Button1MotionMask | StructureNotifyMask | FocusChangeMask);
  W.wm_delete = XInternAtom(W.dpy, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(W.dpy, W.win, &W.wm_delete, 1);
  Visual* vis = DefaultVisual(W.dpy, scr);
  Colormap cm = DefaultColormap(W.dpy, scr);
  W.draw = XftDrawCreate(W.dpy, W.win, vis, cm);
  XftColorAllocName(W.dpy, vis, cm, "black", &W.fg);
  XftColorAllocName(W.dpy, vis, cm, "white", &W.bg);
  layout();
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
  if (!W.dpy) return;
  while (XPending(W.dpy)) {
    XEvent e;
    XNextEvent(W.dpy, &e);
    handle_event(e, ed);
  }
  if (W.term.dirty) paint();
}

bool console_window_wait(ConsoleEditor& ed, int timeout_ms) {
  if (!W.dpy) return false;
  int waited = 0;
  for (;;) {
    console_window_pump(ed);
    if (!ed.keys.empty() || ed.state != 0) return true;
    if (W.closed) {
      ed.state = CONSOLE_CLOSED;
      return true;
    }
    struct pollfd p = {ConnectionNumber(W.dpy), POLLIN, 0};
    int step = timeout_ms > 0 ? std::min(100, timeout_ms - waited) : 100;
    int r = poll(&p, 1, step);
    if (r < 0 && errno != EINTR) return false;
    if (escape_pending) {
      escape_pending = 0;
      handle_escape_key();
      if (ed.state != 0) return true;
    }
    waited += step;
    if (timeout_ms > 0 && waited >= timeout_ms) return true;
  }
}
