// The clipboard on X11, for the graphical editions (see clipboard.cpp).
//
// Offering takes the CLIPBOARD selection with a hidden window that a thread
// of its own serves (its own display connection, so the interpreter thread
// never has to pump for it); reading asks the selection's owner for UTF-8
// text, or Latin-1 when it has no UTF-8.  Without a display both do nothing.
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

// Our text is Latin-1.  Other programs' UTF8_STRING is UTF-8: a character
// outside Latin-1, or a byte that starts no character, comes in as '?'.
std::string latin1_to_utf8(const std::string& s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += (char)c;
    } else {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string utf8_to_latin1(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = (unsigned char)s[i];
    if (c < 0x80) {
      out += (char)c;
      i++;
      continue;
    }
    int more = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (more < 0) {
      out += '?';
      i++;
      continue;
    }
    uint32_t code = c & (0x3F >> more);
    size_t j = i + 1;
    for (; j < n && j <= i + (size_t)more && ((unsigned char)s[j] & 0xC0) == 0x80; j++)
      code = code << 6 | ((unsigned char)s[j] & 0x3F);
    if (j != i + 1 + (size_t)more) {   // cut short: what follows is read anew
      out += '?';
      i = j;
      continue;
    }
    bool overlong = (more == 2 && code < 0x800) || (more == 3 && code < 0x10000);
    out += code < 0x100 && !overlong ? (char)code : '?';
    i = j;
  }
  return out;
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
      if (r.target == utf8) text = latin1_to_utf8(text);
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

enum Conversion { CONVERTED, REFUSED, NO_ANSWER };

// Asks the owner to convert CLIPBOARD to target into win; it has a second
// to answer.  *type is the type of what it gave.
Conversion convert_selection(Display* dpy, Window win, Atom target, std::string& out, Atom* type) {
  Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  Atom prop = XInternAtom(dpy, "TOVRA_CLIP", False);
  XConvertSelection(dpy, clipboard, target, prop, win, CurrentTime);
  XFlush(dpy);
  for (int waited = 0; waited < 1000; waited += 50) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type != SelectionNotify || e.xselection.requestor != win) continue;
      if (e.xselection.property == None) return REFUSED;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      Conversion got = REFUSED;
      if (XGetWindowProperty(dpy, win, prop, 0, 1 << 24, True, AnyPropertyType, type, &format, &items, &after,
                             &data) == Success && data) {
        if (format == 8) {
          out.assign((const char*)data, items);
          got = CONVERTED;
        }
        XFree(data);
      }
      return got;
    }
    struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, 50);
  }
  return NO_ANSWER;
}

// Asks the owner of CLIPBOARD for its text, as UTF-8 and else as Latin-1
// (STRING); false when there is none.
bool read_x_clipboard(std::string& out) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  Window owner = XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False));
  {
    std::lock_guard<std::mutex> g(owner_lock);
    if (owner != None && owner == owner_win) owner = None;   // ours: the caller has the text
  }
  bool ok = false;
  if (owner != None) {
    Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    std::string text;
    Atom type = None;
    Conversion got = convert_selection(dpy, win, XInternAtom(dpy, "UTF8_STRING", False), text, &type);
    if (got == REFUSED) got = convert_selection(dpy, win, XA_STRING, text, &type);
    // Some owners answer every target with the one type they hold.
    if (got == CONVERTED) {
      out = type == XA_STRING ? text : utf8_to_latin1(text);
      ok = true;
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
