// The X11 window backend (Xlib): the graphical editions' windows.
//
// One connection of its own, opened at the first use; its descriptor joins
// the one OS wait (the view registers it), and pump() turns what arrived
// into WindowNews for the view.  Backing pixels go to the screen with
// XPutImage straight from the image's rows (a 24-bit TrueColor visual takes
// our blue-green-red-transparency words as they are; the transparency byte
// is ignored), and scrolling is XCopyArea on the window, whose uncovered
// parts come back as GraphicsExpose and are painted from the backing
// image.  X has no double click: a second left press within 500 ms and
// 2 pixels of the first is marked as one here.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/oswait.h"
#include "platform/window.h"

namespace {

struct XWin {
  Window win;
  int id;
  WindowNewsSink news;
  int x, y, width, height;
  bool mapped;
  Time last_press;
  int last_press_x, last_press_y;
  bool resizable;
  int border;
  int min_width, min_height;
  // The client area before a maximize, which a restore brings back.
  bool maximized;
  int saved_x, saved_y, saved_w, saved_h;
  // The window manager had not told the frame's widths when the window
  // was shown: they are checked when it sets them on the window.
  bool place_on_frame;
};

Display* dpy = nullptr;
bool tried = false;
GC gc;
Visual* visual;
int depth;
Atom wm_delete, wm_protocols, motif_hints, net_wm_state, net_wm_state_max_h, net_wm_state_max_v, net_wm_check;
Atom net_supported, net_frame_extents, net_request_frame_extents;
XContext ctx;
// What each of our windows hears of.
constexpr long WINDOW_EVENTS = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | LeaveWindowMask | StructureNotifyMask | FocusChangeMask;

void x_pump();

// Xlib reads the connection whenever it waits (a round trip, or writing a
// large image while the server talks back), so events can sit in its own
// queue with nothing left on the socket to wake the poll.  A message to
// ourselves has them handled by the same wait.
void note_queued() {
  if (dpy && XEventsQueued(dpy, QueuedAlready) > 0) post_host_message(HOST_MSG_WINDOW_EVENTS, 0, 0);
}

void flush() {
  XFlush(dpy);
  note_queued();
}

// Another client may destroy one of our windows at any moment (a window
// manager killing it, a test tool closing it), and requests already on
// their way then fail.  Xlib's default would end the process; such an error
// is no reason to, and the window's DestroyNotify reports it as closed.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

bool connect() {
  if (tried) return dpy != nullptr;
  tried = true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  int scr = DefaultScreen(dpy);
  visual = DefaultVisual(dpy, scr);
  depth = DefaultDepth(dpy, scr);
  // Our pixel words need a 24- or 32-bit TrueColor screen; anything else
  // is no display for us.
  if (depth < 24 || visual->c_class != TrueColor || visual->red_mask != 0xFF0000 || visual->blue_mask != 0xFF) {
    XCloseDisplay(dpy);
    dpy = nullptr;
    return false;
  }
  gc = XCreateGC(dpy, RootWindow(dpy, scr), 0, nullptr);
  XSetGraphicsExposures(dpy, gc, True);
  wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  motif_hints = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
  net_wm_state = XInternAtom(dpy, "_NET_WM_STATE", False);
  net_wm_state_max_h = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  net_wm_state_max_v = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  net_wm_check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  net_supported = XInternAtom(dpy, "_NET_SUPPORTED", False);
  net_frame_extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
  net_request_frame_extents = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
  ctx = XUniqueContext();
  XSetErrorHandler(ignore_x_error);
  set_host_message_handler(HOST_MSG_WINDOW_EVENTS, HOST_MSG_WINDOW_EVENTS,
                           [](uint32_t, uint64_t, uint64_t) { x_pump(); });
  return true;
}

XWin* xwin_of(Window w) {
  XPointer p = nullptr;
  if (XFindContext(dpy, w, ctx, &p) != 0) return nullptr;
  return reinterpret_cast<XWin*>(p);
}

// A window the user may not resize is pinned to its size (the script
// still may: the hints follow each size it sets); fixed is false while it
// is maximized.  Static gravity: the positions we give are the client
// area's, not the frame's.
void set_size_hints(XWin* xw, int width, int height, bool fixed) {
  XSizeHints* h = XAllocSizeHints();
  h->flags = USPosition | PPosition | USSize | PSize | PWinGravity;
  h->x = xw->x;
  h->y = xw->y;
  h->width = width;
  h->height = height;
  h->win_gravity = StaticGravity;
  if (fixed && !xw->resizable) {
    h->flags |= PMinSize | PMaxSize;
    h->min_width = h->max_width = width;
    h->min_height = h->max_height = height;
  } else if (xw->min_width > 0 || xw->min_height > 0) {
    h->flags |= PMinSize;
    h->min_width = xw->min_width;
    h->min_height = xw->min_height;
  }
  XSetWMNormalHints(dpy, xw->win, h);
  XFree(h);
}

void set_class(Window win) {
  XClassHint class_hint{const_cast<char*>(X11_CLASS_INSTANCE), const_cast<char*>(X11_CLASS_NAME)};
  XSetClassHint(dpy, win, &class_hint);
}

bool have_window_manager() {
  Atom type;
  int format;
  unsigned long n = 0, left;
  unsigned char* data = nullptr;
  bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), net_wm_check, 0, 1, False, XA_WINDOW, &type, &format,
                                  &n, &left, &data) == Success && n > 0;
  if (data) XFree(data);
  return found;
}

void net_wm_maximized(XWin* xw, bool on) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xw->win;
  e.xclient.message_type = net_wm_state;
  e.xclient.format = 32;
  e.xclient.data.l[0] = on ? 1 : 0;  // add or remove
  e.xclient.data.l[1] = (long)net_wm_state_max_h;
  e.xclient.data.l[2] = (long)net_wm_state_max_v;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

bool wm_supports(Atom what) {
  Atom type;
  int format;
  unsigned long n = 0, left;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), net_supported, 0, 4096, False, XA_ATOM, &type, &format, &n,
                         &left, &data) == Success && data && format == 32) {
    const long* atoms = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < n && !found; i++) found = (Atom)atoms[i] == what;
  }
  if (data) XFree(data);
  return found;
}

// The frame's widths (left, right, top, bottom) the window manager has set
// on the window, if it has.
bool frame_extents_set(Window win, long ext[4]) {
  Atom type;
  int format;
  unsigned long n = 0, left;
  unsigned char* data = nullptr;
  bool got = XGetWindowProperty(dpy, win, net_frame_extents, 0, 4, False, XA_CARDINAL, &type, &format, &n, &left,
                                &data) == Success && data && format == 32 && n == 4;
  if (got)
    for (int i = 0; i < 4; i++) ext[i] = reinterpret_cast<const long*>(data)[i];
  if (data) XFree(data);
  return got;
}

// The left, right, top and bottom widths of the frame the window manager
// will put around the window, asked for before the window is mapped.
// False when there is no window manager, it cannot tell, or it does not
// answer within a short wait (a busy one, or one still starting, which
// may drop the question).
bool frame_extents(Window win, long ext[4]) {
  if (!have_window_manager() || !wm_supports(net_request_frame_extents)) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = win;
  e.xclient.message_type = net_request_frame_extents;
  e.xclient.format = 32;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(dpy);
  int64_t end = wait_tick_ms() + 500;
  for (;;) {
    if (frame_extents_set(win, ext)) return true;
    int64_t now = wait_tick_ms();
    if (now >= end) return false;
    // The answer comes as a property of the window: look again when the
    // server has sent something, or a little later.
    struct pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, (int)(end - now < 20 ? end - now : 20));
  }
}

// The client area goes where it was asked to, unless the frame would then
// be off the screen: a window at 0x0 would have its title bar and close
// button above the top.  It moves in by the frame's widths instead.
void move_inside_frame(XWin* xw, const long ext[4]) {
  if (xw->x >= ext[0] && xw->y >= ext[2]) return;
  xw->x = xw->x < ext[0] ? (int)ext[0] : xw->x;
  xw->y = xw->y < ext[2] ? (int)ext[2] : xw->y;
  XMoveWindow(dpy, xw->win, xw->x - xw->border, xw->y - xw->border);
  set_size_hints(xw, xw->width, xw->height, !xw->maximized);
}

// The frame's widths were not told in time: they are taken when the window
// manager sets them on the window, most often as it first frames it (its
// property changes are heard of from here on, and one set meanwhile is
// read at once).
void place_when_framed(XWin* xw) {
  if (!have_window_manager()) return;
  XSelectInput(dpy, xw->win, WINDOW_EVENTS | PropertyChangeMask);
  long ext[4];
  if (frame_extents_set(xw->win, ext))
    move_inside_frame(xw, ext);
  else
    xw->place_on_frame = true;
}

void* x_create(const WindowCreate& spec) {
  if (!connect()) return nullptr;
  XWin* xw = new XWin{};
  xw->id = spec.id;
  xw->news = spec.news;
  xw->x = spec.x;
  xw->y = spec.y;
  xw->width = spec.width > 0 ? spec.width : 1;
  xw->height = spec.height > 0 ? spec.height : 1;
  XSetWindowAttributes a{};
  a.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
  a.bit_gravity = NorthWestGravity;
  a.event_mask = WINDOW_EVENTS;
  // The client area, inside the border, lands at the position asked for.
  int border = spec.no_border ? 0 : 1;
  xw->win = XCreateWindow(dpy, DefaultRootWindow(dpy), spec.x - border, spec.y - border, (unsigned)xw->width,
                          (unsigned)xw->height, (unsigned)border, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWBitGravity | CWEventMask, &a);
  XSaveContext(dpy, xw->win, ctx, reinterpret_cast<XPointer>(xw));
  XStoreName(dpy, xw->win, spec.title ? spec.title : "");
  set_class(xw->win);
  XSetWMProtocols(dpy, xw->win, &wm_delete, 1);
  xw->resizable = spec.resizable;
  xw->border = border;
  xw->min_width = spec.min_width;
  xw->min_height = spec.min_height;
  set_size_hints(xw, xw->width, xw->height, true);
  if (spec.owner) XSetTransientForHint(dpy, xw->win, static_cast<XWin*>(spec.owner)->win);
  if (spec.no_title || spec.no_border) {
    // Motif hints: flags (decorations), functions, decorations, input mode, status.
    long hints[5] = {2, 0, spec.no_title ? 0 : 1, 0, 0};
    XChangeProperty(dpy, xw->win, motif_hints, motif_hints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
  }
  long ext[4];
  if (frame_extents(xw->win, ext))
    move_inside_frame(xw, ext);
  else
    place_when_framed(xw);
  XWMHints* wmh = XAllocWMHints();
  wmh->flags = InputHint | StateHint;
  wmh->input = True;
  wmh->initial_state = NormalState;
  XSetWMHints(dpy, xw->win, wmh);
  XFree(wmh);
  XMapRaised(dpy, xw->win);
  xw->mapped = true;
  XSync(dpy, False);
  note_queued();
  return xw;
}

void x_destroy(void* p) {
  XWin* xw = static_cast<XWin*>(p);
  if (!xw) return;
  XDeleteContext(dpy, xw->win, ctx);
  XDestroyWindow(dpy, xw->win);
  flush();
  delete xw;
}

void x_set_title(void* p, const char* t) {
  XStoreName(dpy, static_cast<XWin*>(p)->win, t ? t : "");
  flush();
}

// x, y: where the client area goes.
void x_move(void* p, int x, int y) {
  XWin* xw = static_cast<XWin*>(p);
  // The script's own place holds, whatever the frame's widths.
  xw->place_on_frame = false;
  // With static gravity the point placed is the corner of the border the
  // window was made with, managed or not.
  XMoveWindow(dpy, xw->win, x - xw->border, y - xw->border);
  flush();
}

void x_resize(void* p, int width, int height) {
  XWin* xw = static_cast<XWin*>(p);
  width = width > 0 ? width : 1;
  height = height > 0 ? height : 1;
  set_size_hints(xw, width, height, !xw->maximized);
  XResizeWindow(dpy, xw->win, (unsigned)width, (unsigned)height);
  flush();
}

void maximize(XWin* xw) {
  if (xw->maximized) return;
  xw->maximized = true;
  xw->place_on_frame = false;
  xw->saved_x = xw->x, xw->saved_y = xw->y, xw->saved_w = xw->width, xw->saved_h = xw->height;
  set_size_hints(xw, xw->width, xw->height, false);
  if (have_window_manager()) {
    net_wm_maximized(xw, true);
  } else {
    // Nobody else will: the client area takes the whole screen.
    x_move(xw, 0, 0);
    XResizeWindow(dpy, xw->win, (unsigned)DisplayWidth(dpy, DefaultScreen(dpy)),
                  (unsigned)DisplayHeight(dpy, DefaultScreen(dpy)));
  }
}

void restore(XWin* xw) {
  XMapRaised(dpy, xw->win);
  if (!xw->maximized) return;
  xw->maximized = false;
  if (have_window_manager()) net_wm_maximized(xw, false);
  x_resize(xw, xw->saved_w, xw->saved_h);
  x_move(xw, xw->saved_x, xw->saved_y);
}

void x_set_state(void* p, int state) {
  XWin* xw = static_cast<XWin*>(p);
  switch (state) {
    case WSTATE_RAISE:
      XRaiseWindow(dpy, xw->win);
      XSetInputFocus(dpy, xw->win, RevertToParent, CurrentTime);
      break;
    case WSTATE_MINIMIZE:
      XIconifyWindow(dpy, xw->win, DefaultScreen(dpy));
      break;
    case WSTATE_RESTORE:
      restore(xw);
      break;
    case WSTATE_MAXIMIZE:
      maximize(xw);
      break;
    default:
      break;
  }
  flush();
}

void x_put_pixels(void* p, const uint32_t* px, int pitch, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  XWin* xw = static_cast<XWin*>(p);
  // An image header over the caller's rows: pitch pixels wide, of which the
  // first `width` are sent.  The data is not ours, so it is detached before
  // the header goes.
  XImage* img = XCreateImage(dpy, visual, (unsigned)depth, ZPixmap, 0,
                             reinterpret_cast<char*>(const_cast<uint32_t*>(px)), (unsigned)pitch, (unsigned)height,
                             32, pitch * 4);
  if (!img) return;
  img->byte_order = LSBFirst;
  XPutImage(dpy, xw->win, gc, img, 0, 0, x, y, (unsigned)width, (unsigned)height);
  img->data = nullptr;
  XDestroyImage(img);
  flush();
}

void x_scroll(void* p, int x, int y, int width, int height, int dx, int dy) {
  XWin* xw = static_cast<XWin*>(p);
  XCopyArea(dpy, xw->win, xw->win, gc, x, y, (unsigned)width, (unsigned)height, x + dx, y + dy);
  flush();
}

void x_screen_size(int* width, int* height) {
  if (!connect()) {
    *width = 1024;
    *height = 768;
    return;
  }
  *width = DisplayWidth(dpy, DefaultScreen(dpy));
  *height = DisplayHeight(dpy, DefaultScreen(dpy));
}

int x_event_fd() { return connect() ? ConnectionNumber(dpy) : -1; }

int mods_of(unsigned state) {
  return ((state & ShiftMask) ? EVM_SHIFT : 0) | ((state & ControlMask) ? EVM_CONTROL : 0);
}

// Special keys as their event key codes.
int special_key(KeySym k) {
  switch (k) {
    case XK_Right: case XK_KP_Right: return 13;
    case XK_Left: case XK_KP_Left: return 15;
    case XK_Down: case XK_KP_Down: return 26;
    case XK_Up: case XK_KP_Up: return 28;
    case XK_Home: case XK_KP_Home: return 42;
    case XK_End: case XK_KP_End: return 43;
    case XK_Page_Up: case XK_KP_Page_Up: return 44;
    case XK_Page_Down: case XK_KP_Page_Down: return 45;
    case XK_Insert: case XK_KP_Insert: return 46;
    default:
      if (k >= XK_F1 && k <= XK_F12) return 48 + (int)(k - XK_F1);
      return 0;
  }
}

// A key press as news: a character or a special key; false for a key that
// gives neither (a modifier alone).
bool key_news(XKeyEvent& e, WindowNews& n) {
  char buf[8];
  KeySym ks = 0;
  int len = XLookupString(&e, buf, sizeof buf, &ks, nullptr);
  n.kind = WN_KEY;
  n.x = e.x, n.y = e.y;
  n.mods = mods_of(e.state);
  if (ks == XK_Delete || ks == XK_KP_Delete) {
    n.chr = 127;
  } else if (ks == XK_ISO_Left_Tab) {
    // Shift+Tab comes as its own keysym with no text: a tab, shifted.
    n.chr = 9;
    n.mods |= EVM_SHIFT;
  } else if (int k = special_key(ks)) {
    n.key = k;
  } else if (len == 1) {
    // The typed character 127 arrives as backspace, as the view expects.
    n.chr = (unsigned char)buf[0] == 127 ? 8 : (unsigned char)buf[0];
  } else {
    return false;
  }
  return true;
}

void pointer_in(XWin* xw, int* x, int* y, int* mods) {
  Window root, child;
  int rx, ry;
  unsigned state = 0;
  *x = *y = 0;
  XQueryPointer(dpy, xw->win, &root, &child, &rx, &ry, x, y, &state);
  *mods = mods_of(state);
}

void send(XWin* xw, WindowNews& n) {
  n.time = (uint32_t)wait_tick_ms();
  if (xw->news) xw->news(xw->id, n);
}

// A new size or place, from the server: the view hears of what changed.
void configured(XWin* xw, const XConfigureEvent& c) {
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(dpy, xw->win, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child);
  if (c.width != xw->width || c.height != xw->height) {
    xw->width = c.width;
    xw->height = c.height;
    WindowNews n{};
    n.kind = WN_SIZE;
    n.width = xw->width;
    n.height = xw->height;
    pointer_in(xw, &n.x, &n.y, &n.mods);
    send(xw, n);
  }
  if (rx != xw->x || ry != xw->y) {
    xw->x = rx;
    xw->y = ry;
    WindowNews m{};
    m.kind = WN_MOVE;
    m.x = rx, m.y = ry;
    send(xw, m);
  }
}

void x_pump() {
  if (!dpy) return;
  while (XPending(dpy)) {
    XEvent e;
    XNextEvent(dpy, &e);
    XWin* xw = xwin_of(e.xany.window);
    if (!xw) continue;
    WindowNews n{};
    switch (e.type) {
      case Expose:
      case GraphicsExpose:
        n.kind = WN_EXPOSE;
        if (e.type == Expose) {
          n.x = e.xexpose.x, n.y = e.xexpose.y, n.width = e.xexpose.width, n.height = e.xexpose.height;
        } else {
          n.x = e.xgraphicsexpose.x, n.y = e.xgraphicsexpose.y;
          n.width = e.xgraphicsexpose.width, n.height = e.xgraphicsexpose.height;
        }
        send(xw, n);
        break;
      case ButtonPress: {
        unsigned b = e.xbutton.button;
        n.mods = mods_of(e.xbutton.state);
        n.x = e.xbutton.x, n.y = e.xbutton.y;
        if (b == Button4 || b == Button5) {
          n.kind = WN_WHEEL;
          n.wheel = b == Button4 ? 120 : -120;
          send(xw, n);
          break;
        }
        if (b != Button1 && b != Button3) break;
        n.kind = WN_BUTTON_DOWN;
        n.button = b == Button1 ? 1 : 3;
        if (b == Button1) {
          if (xw->last_press && e.xbutton.time - xw->last_press <= 500 &&
              std::abs(e.xbutton.x - xw->last_press_x) <= 2 && std::abs(e.xbutton.y - xw->last_press_y) <= 2) {
            n.mods |= EVM_DOUBLE;
            xw->last_press = 0;  // a third press starts anew
          } else {
            xw->last_press = e.xbutton.time ? e.xbutton.time : 1;
            xw->last_press_x = e.xbutton.x;
            xw->last_press_y = e.xbutton.y;
          }
        }
        send(xw, n);
        break;
      }
      case ButtonRelease:
        if (e.xbutton.button != Button1 && e.xbutton.button != Button3) break;
        n.kind = WN_BUTTON_UP;
        n.button = e.xbutton.button == Button1 ? 1 : 3;
        n.x = e.xbutton.x, n.y = e.xbutton.y;
        n.mods = mods_of(e.xbutton.state);
        send(xw, n);
        break;
      case MotionNotify:
        n.kind = WN_MOTION;
        n.x = e.xmotion.x, n.y = e.xmotion.y;
        n.mods = mods_of(e.xmotion.state);
        send(xw, n);
        break;
      case LeaveNotify:
        if (e.xcrossing.mode != NotifyNormal) break;
        n.kind = WN_LEAVE;
        n.x = e.xcrossing.x, n.y = e.xcrossing.y;
        n.mods = mods_of(e.xcrossing.state);
        send(xw, n);
        break;
      case KeyPress:
        if (key_news(e.xkey, n)) send(xw, n);
        break;
      case ConfigureNotify:
        configured(xw, e.xconfigure);
        break;
      case PropertyNotify: {
        long ext[4];
        if (xw->place_on_frame && e.xproperty.atom == net_frame_extents && frame_extents_set(xw->win, ext)) {
          xw->place_on_frame = false;
          move_inside_frame(xw, ext);
        }
        break;
      }
      case FocusIn:
      case FocusOut:
        if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) break;
        if (e.xfocus.detail == NotifyPointer || e.xfocus.detail == NotifyInferior) break;
        n.kind = e.type == FocusIn ? WN_FOCUS_IN : WN_FOCUS_OUT;
        pointer_in(xw, &n.x, &n.y, &n.mods);
        send(xw, n);
        break;
      case UnmapNotify:
        xw->mapped = false;
        n.kind = WN_MINIMIZE;
        send(xw, n);
        break;
      case MapNotify:
        xw->mapped = true;
        break;
      case ClientMessage:
        if (e.xclient.message_type == wm_protocols && (Atom)e.xclient.data.l[0] == wm_delete) {
          n.kind = WN_CLOSE;
          pointer_in(xw, &n.x, &n.y, &n.mods);
          send(xw, n);
        }
        break;
      case DestroyNotify:
        // Destroyed by someone else (our own destroy forgets the window
        // first): the window is gone, so it is closed.
        if (e.xdestroywindow.window == xw->win) {
          XDeleteContext(dpy, xw->win, ctx);
          n.kind = WN_CLOSE;
          send(xw, n);
        }
        break;
      default:
        break;
    }
  }
}

// ---- the security requester --------------------------------------------------------
// A small window of its own: the question, four buttons, and the keys
// y, a, n, q.  Only its own events are taken while it waits; those of the
// view's windows stay queued for the view.

struct DialogButton {
  const char* label;
  int answer, x, y, w, h;
};

Bool dialog_event(Display*, XEvent* e, XPointer arg) { return e->xany.window == *reinterpret_cast<Window*>(arg); }

void dialog_lines(const char* text, std::vector<std::string>* out) {
  std::string t = text ? text : "", line;
  for (size_t i = 0; i <= t.size(); i++) {
    char c = i < t.size() ? t[i] : '\n';
    if (c == '\n' || line.size() >= 60) {
      out->push_back(line);
      line.clear();
      if (c == '\n') continue;
    }
    line += c;
  }
}

}  // namespace

int x11_security_dialog(const char* text) {
  if (!connect()) return -1;
  std::vector<std::string> lines;
  lines.push_back("Tovra - Security Check");
  dialog_lines(text, &lines);
  XFontStruct* font = XLoadQueryFont(dpy, "fixed");
  int lh = font ? font->ascent + font->descent + 2 : 15, cw = font ? font->max_bounds.width : 7;
  int width = 64 * cw + 20, text_h = (int)lines.size() * lh + 16, height = text_h + 40;
  DialogButton buttons[4] = {{"Yes", 0, 0, 0, 0, 0}, {"Allow all", 1, 0, 0, 0, 0}, {"No", 2, 0, 0, 0, 0},
                             {"Quit", 3, 0, 0, 0, 0}};
  int bw = (width - 50) / 4;
  for (int i = 0; i < 4; i++) buttons[i] = {buttons[i].label, buttons[i].answer, 10 + i * (bw + 10), text_h, bw, 26};
  int scr = DefaultScreen(dpy);
  XSetWindowAttributes a{};
  a.background_pixel = WhitePixel(dpy, scr);
  a.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask;
  Window win = XCreateWindow(dpy, DefaultRootWindow(dpy), (DisplayWidth(dpy, scr) - width) / 2,
                             (DisplayHeight(dpy, scr) - height) / 2, (unsigned)width, (unsigned)height, 1,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  XStoreName(dpy, win, "Tovra - Security Check");
  set_class(win);
  XSetWMProtocols(dpy, win, &wm_delete, 1);
  GC dgc = XCreateGC(dpy, win, 0, nullptr);
  if (font) XSetFont(dpy, dgc, font->fid);
  XMapRaised(dpy, win);
  flush();
  int answer = -1;
  while (answer < 0) {
    XEvent e;
    XIfEvent(dpy, &e, dialog_event, reinterpret_cast<XPointer>(&win));
    switch (e.type) {
      case Expose:
        if (e.xexpose.count) break;
        XSetForeground(dpy, dgc, BlackPixel(dpy, scr));
        for (size_t i = 0; i < lines.size(); i++)
          XDrawString(dpy, win, dgc, 10, 8 + (int)(i + 1) * lh - 2, lines[i].data(), (int)lines[i].size());
        for (const DialogButton& b : buttons) {
          XDrawRectangle(dpy, win, dgc, b.x, b.y, (unsigned)b.w, (unsigned)b.h);
          int tw = (int)std::strlen(b.label) * cw;
          XDrawString(dpy, win, dgc, b.x + (b.w - tw) / 2, b.y + b.h / 2 + lh / 3, b.label, (int)std::strlen(b.label));
        }
        break;
      case ButtonPress:
        for (const DialogButton& b : buttons)
          if (e.xbutton.x >= b.x && e.xbutton.x < b.x + b.w && e.xbutton.y >= b.y && e.xbutton.y < b.y + b.h)
            answer = b.answer;
        break;
      case KeyPress: {
        char buf[8];
        KeySym ks;
        if (XLookupString(&e.xkey, buf, sizeof buf, &ks, nullptr) == 1) {
          switch (buf[0] | 0x20) {
            case 'y': answer = 0; break;
            case 'a': answer = 1; break;
            case 'n': answer = 2; break;
            case 'q': answer = 3; break;
            default: break;
          }
        }
        break;
      }
      case ClientMessage:
        // Closing the requester refuses, as No does.
        if ((Atom)e.xclient.data.l[0] == wm_delete) answer = 2;
        break;
      default:
        break;
    }
  }
  XFreeGC(dpy, dgc);
  if (font) XFreeFont(dpy, font);
  XDestroyWindow(dpy, win);
  flush();
  return answer;
}

namespace {

const WindowBackend x11_backend = {
    "x11",      x_create,  x_destroy,      x_set_title, x_move,     x_resize,
    x_set_state, x_put_pixels, x_scroll, x_screen_size, x_event_fd, x_pump,
};

}  // namespace

const WindowBackend* window_backend_x11() { return connect() ? &x11_backend : nullptr; }

bool x11_display_reachable() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}
