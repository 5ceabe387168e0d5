// The clipboard on X11, for the graphical editions (see clipboard.cpp).
//
// Offering takes the CLIPBOARD selection with a hidden window that a thread
// of its own serves (its own display connection, so the interpreter thread
// never has to pump for it); reading asks the selection's owner for UTF-8
// text.  Without a display both do nothing.
#include "ports/event_port.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <mutex>
#include <poll.h>
#include <thread>

namespace {

std::mutex owner_lock;
// The window whose thread serves our text, None when no thread does.  Whether
// it still owns CLIPBOARD is asked of the server: a thread that has lost it
// to another program may not have heard yet.
Window owner_win = None;

bool display_present() {
  const char* d = getenv("DISPLAY");
  return d && *d;
}

// Serves selection requests for as long as we own CLIPBOARD.
void serve_clipboard(Display* dpy, Window win) {
  Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom targets = XInternAtom(dpy, "TARGETS", False);
  for (;;) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == SelectionClear && e.xselectionclear.selection == clipboard) break;
    if (e.type != SelectionRequest) continue;
    XSelectionRequestEvent& r = e.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = r.display;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    Atom prop = r.property != None ? r.property : r.target;
    if (r.target == targets) {
      Atom list[3] = {targets, utf8, XA_STRING};
      XChangeProperty(dpy, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                      (unsigned char*)list, 3);
      reply.property = prop;
    } else if (r.target == utf8 || r.target == XA_STRING) {
      std::string text = clipboard_own_text();
      XChangeProperty(dpy, r.requestor, prop, r.target, 8, PropModeReplace,
                      (const unsigned char*)text.data(), (int)text.size());
      reply.property = prop;
    }
    XSendEvent(dpy, r.requestor, False, 0, (XEvent*)&reply);
    XFlush(dpy);
  }
  std::lock_guard<std::mutex> g(owner_lock);
  if (owner_win == win) owner_win = None;
  XDestroyWindow(dpy, win);
  XCloseDisplay(dpy);
}

void take_x_clipboard() {
  std::lock_guard<std::mutex> g(owner_lock);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return;
  Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  if (owner_win != None && XGetSelectionOwner(dpy, clipboard) == owner_win) {
    XCloseDisplay(dpy);   // still ours: the thread serves the new text
    return;
  }
  Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, clipboard, win, CurrentTime);
  XFlush(dpy);
  if (XGetSelectionOwner(dpy, clipboard) != win) {
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return;
  }
  owner_win = win;
  std::thread(serve_clipboard, dpy, win).detach();
}

// Asks the owner of CLIPBOARD for its text; false when there is none.
bool read_x_clipboard(std::string& out) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom prop = XInternAtom(dpy, "TOVRA_CLIP", False);
  bool ok = false;
  Window owner = XGetSelectionOwner(dpy, clipboard);
  {
    std::lock_guard<std::mutex> g(owner_lock);
    if (owner != None && owner == owner_win) owner = None;   // ours: the caller has the text
  }
  if (owner != None) {
    Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(dpy, clipboard, utf8, prop, win, CurrentTime);
    XFlush(dpy);
    // The owner has a second to answer.
    for (int waited = 0; waited < 1000 && !ok;) {
      while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type != SelectionNotify || e.xselection.requestor != win) continue;
        waited = 1000;
        if (e.xselection.property == None) break;
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, win, prop, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                               &items, &after, &data) == Success && data) {
          if (format == 8) {
            out.assign((const char*)data, items);
            ok = true;
          }
          XFree(data);
        }
        break;
      }
      if (waited >= 1000) break;
      struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
      poll(&p, 1, 50);
      waited += 50;
    }
    XDestroyWindow(dpy, win);
  }
  XCloseDisplay(dpy);
  return ok;
}

}  // namespace

bool read_display_clipboard(std::string& out) {
  return display_present() && read_x_clipboard(out);
}

void offer_display_clipboard() {
  if (display_present()) take_x_clipboard();
}
