// Tray icons on X11 (see tray.h): the freedesktop.org system-tray protocol.
//
// The tray is the owner of the selection _NET_SYSTEM_TRAY_S<screen>; an
// icon is a small window of ours that we ask the tray to dock (a client
// message with SYSTEM_TRAY_REQUEST_DOCK).  Without a display or without an
// owner of that selection nothing is made.  The icons use a display
// connection of their own, whose descriptor is in the OS wait's poll set,
// so their clicks are read on the interpreter thread and posted as host
// messages.  The pop-up menu is a plain override-redirect window drawn
// with the core font, tracked with a pointer grab until an item is
// released on or a click falls outside.
#include "ports/tray.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/oswait.h"

namespace {

constexpr int ICON_SIZE = 22;
constexpr long SYSTEM_TRAY_REQUEST_DOCK = 0;

Display* dpy = nullptr;
bool tried = false;
std::map<Window, int32_t> icon_ids;
std::map<int32_t, Window> icon_windows;

void draw_icon(Window w) {
  GC gc = XCreateGC(dpy, w, 0, nullptr);
  int s = DefaultScreen(dpy);
  XSetForeground(dpy, gc, 0x2050A0);
  XFillRectangle(dpy, w, gc, 2, 2, ICON_SIZE - 4, ICON_SIZE - 4);
  XSetForeground(dpy, gc, WhitePixel(dpy, s));
  XDrawString(dpy, w, gc, ICON_SIZE / 2 - 3, ICON_SIZE / 2 + 4, "T", 1);
  XFreeGC(dpy, gc);
}

void on_x_events(int, short, void*) {
  while (dpy && XPending(dpy)) {
    XEvent e;
    XNextEvent(dpy, &e);
    auto it = icon_ids.find(e.xany.window);
    if (it == icon_ids.end()) continue;
    if (e.type == Expose && e.xexpose.count == 0) {
      draw_icon(it->first);
    } else if (e.type == ButtonPress) {
      if (e.xbutton.button == Button1) post_host_message(HOST_MSG_TRAY, (uint64_t)it->second, TRAY_LEFT_DOWN);
      if (e.xbutton.button == Button3) post_host_message(HOST_MSG_TRAY, (uint64_t)it->second, TRAY_RIGHT_DOWN);
    } else if (e.type == DestroyNotify) {
      icon_windows.erase(it->second);
      icon_ids.erase(it);
    }
  }
}

// Ignores errors of requests on windows the tray destroyed under us.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

bool open_display() {
  if (dpy) return true;
  if (tried) return false;
  tried = true;
  const char* d = getenv("DISPLAY");
  if (!d || !*d) return false;
  dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  XSetErrorHandler(ignore_x_error);
  add_wait_fd(ConnectionNumber(dpy), POLLIN, on_x_events, nullptr);
  return true;
}

Window tray_owner() {
  std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy));
  return XGetSelectionOwner(dpy, XInternAtom(dpy, name.c_str(), False));
}

void set_tip(Window w, const std::string& tip) {
  XStoreName(dpy, w, tip.c_str());
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  (const unsigned char*)tip.data(), (int)tip.size());
}

}  // namespace

bool tray_icon_show(int32_t id, const std::string& tip) {
  if (!open_display()) return false;
  auto it = icon_windows.find(id);
  if (it != icon_windows.end()) {
    set_tip(it->second, tip);
    XFlush(dpy);
    return true;
  }
  Window owner = tray_owner();
  if (owner == None) return false;
  int s = DefaultScreen(dpy);
  Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, s), 0, 0, ICON_SIZE, ICON_SIZE, 0, BlackPixel(dpy, s),
                                 WhitePixel(dpy, s));
  XSelectInput(dpy, w, ButtonPressMask | ExposureMask | StructureNotifyMask);
  XSizeHints hints{};
  hints.flags = PMinSize;
  hints.min_width = hints.min_height = ICON_SIZE;
  XSetWMNormalHints(dpy, w, &hints);
  set_tip(w, tip);
  XEvent m{};
  m.xclient.type = ClientMessage;
  m.xclient.window = owner;
  m.xclient.message_type = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
  m.xclient.format = 32;
  m.xclient.data.l[0] = CurrentTime;
  m.xclient.data.l[1] = SYSTEM_TRAY_REQUEST_DOCK;
  m.xclient.data.l[2] = (long)w;
  XSendEvent(dpy, owner, False, NoEventMask, &m);
  XSync(dpy, False);
  icon_ids[w] = id;
  icon_windows[id] = w;
  return true;
}

void tray_icon_hide(int32_t id) {
  auto it = icon_windows.find(id);
  if (it == icon_windows.end() || !dpy) return;
  icon_ids.erase(it->second);
  XDestroyWindow(dpy, it->second);
  icon_windows.erase(it);
  XFlush(dpy);
}

int tray_menu(const std::vector<std::string>& texts) {
  if (!dpy || texts.empty()) return -1;
  int s = DefaultScreen(dpy);
  Window root = RootWindow(dpy, s);
  XFontStruct* font = XLoadQueryFont(dpy, "fixed");
  int line = font ? font->ascent + font->descent + 6 : 19;
  int ascent = font ? font->ascent : 12;
  int width = 80;
  for (const std::string& t : texts) {
    int w = font ? XTextWidth(font, t.data(), (int)t.size()) : (int)t.size() * 7;
    if (w + 24 > width) width = w + 24;
  }
  int height = 0;
  for (const std::string& t : texts) height += t.empty() ? 7 : line;
  Window rw, cw;
  int rx = 0, ry = 0, wx, wy;
  unsigned mask;
  XQueryPointer(dpy, root, &rw, &cw, &rx, &ry, &wx, &wy, &mask);
  // Just beside the pointer, so the release of the button that opened it
  // falls on no item.
  int x = rx + 2, y = ry + 2;
  if (x + width > DisplayWidth(dpy, s)) x = rx - width - 2;
  if (y + height > DisplayHeight(dpy, s)) y = ry - height - 2;
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = WhitePixel(dpy, s);
  a.border_pixel = BlackPixel(dpy, s);
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask;
  Window menu = XCreateWindow(dpy, root, x, y, (unsigned)width, (unsigned)height, 1, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &a);
  XStoreName(dpy, menu, "Tovra tray menu");
  XMapRaised(dpy, menu);
  XGrabPointer(dpy, menu, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync, None, None,
               CurrentTime);
  GC gc = XCreateGC(dpy, menu, 0, nullptr);
  if (font) XSetFont(dpy, gc, font->fid);
  auto item_at = [&](int py) {
    int top = 0;
    for (size_t i = 0; i < texts.size(); i++) {
      int h = texts[i].empty() ? 7 : line;
      if (py >= top && py < top + h) return texts[i].empty() ? -2 : (int)i;
      top += h;
    }
    return -1;
  };
  int chosen = -1;
  for (bool open = true; open;) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.xany.window != menu) {
      // Icon events meanwhile are handled as usual.
      if (icon_ids.count(e.xany.window) && e.type == Expose) draw_icon(e.xany.window);
      continue;
    }
    if (e.type == Expose) {
      int top = 0;
      for (const std::string& t : texts) {
        XSetForeground(dpy, gc, BlackPixel(dpy, s));
        if (t.empty()) {
          XDrawLine(dpy, menu, gc, 4, top + 3, width - 4, top + 3);
          top += 7;
        } else {
          XDrawString(dpy, menu, gc, 12, top + 3 + ascent, t.data(), (int)t.size());
          top += line;
        }
      }
    } else if (e.type == ButtonPress || e.type == ButtonRelease) {
      bool inside = e.xbutton.x >= 0 && e.xbutton.y >= 0 && e.xbutton.x < width && e.xbutton.y < height;
      if (!inside) {
        if (e.type == ButtonPress) open = false;   // a click elsewhere dismisses it
        continue;
      }
      if (e.type == ButtonRelease) {
        int i = item_at(e.xbutton.y);
        if (i >= 0) {
          chosen = i;
          open = false;
        }
      }
    }
  }
  XUngrabPointer(dpy, CurrentTime);
  XFreeGC(dpy, gc);
  if (font) XFreeFont(dpy, font);
  XDestroyWindow(dpy, menu);
  XFlush(dpy);
  return chosen;
}
