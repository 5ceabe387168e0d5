// The clipboard scheme and the clipboard text.
//
// With a display, writing takes the X11 CLIPBOARD selection with a hidden
// window that a thread of its own serves (its own display connection, so
// the interpreter thread never has to pump for it); reading asks the
// selection's owner for UTF-8 text, or answers our own text when we own it.
// Without a display the text simply stays in the process.  Text inside the
// interpreter ends lines with LF, and so does the text we hand out.
#include "ports/event_port.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <mutex>
#include <poll.h>
#include <thread>

#include "ports/port.h"
#include "kernel/words.h"

namespace {

std::mutex clip_lock;
std::string clip_text;          // our text (the fallback and what we serve)
bool clip_owner_running = false;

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
      std::string text;
      {
        std::lock_guard<std::mutex> g(clip_lock);
        text = clip_text;
      }
      XChangeProperty(dpy, r.requestor, prop, r.target, 8, PropModeReplace,
                      (const unsigned char*)text.data(), (int)text.size());
      reply.property = prop;
    }
    XSendEvent(dpy, r.requestor, False, 0, (XEvent*)&reply);
    XFlush(dpy);
  }
  std::lock_guard<std::mutex> g(clip_lock);
  clip_owner_running = false;
  XDestroyWindow(dpy, win);
  XCloseDisplay(dpy);
}

void take_x_clipboard() {
  std::lock_guard<std::mutex> g(clip_lock);
  if (clip_owner_running) return;   // still ours: the thread serves the new text
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return;
  Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  XSetSelectionOwner(dpy, clipboard, win, CurrentTime);
  XFlush(dpy);
  if (XGetSelectionOwner(dpy, clipboard) != win) {
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return;
  }
  clip_owner_running = true;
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
  if (XGetSelectionOwner(dpy, clipboard) != None) {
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

std::string read_clipboard_text() {
  if (display_present()) {
    {
      std::lock_guard<std::mutex> g(clip_lock);
      if (clip_owner_running) return clip_text;
    }
    std::string text;
    if (read_x_clipboard(text)) return to_lf(text);
  }
  std::lock_guard<std::mutex> g(clip_lock);
  return clip_text;
}

void write_clipboard_text(const std::string& text) {
  {
    std::lock_guard<std::mutex> g(clip_lock);
    clip_text = to_lf(text);
  }
  if (display_present()) take_x_clipboard();
}

Cell* clipboard_port_handler(Cell* frame, int action) {
  Cell port = frame[0];
  SaveMark keep;
  save_value(&port);
  switch (action) {
    case A_INIT:
      *RESULT_CELL = port;
      return RESULT_CELL;
    case A_OPEN:
      set_port_flags(&port, port_flags(&port) | PORT_DIRECT | PORT_PASS_THRU);
      set_port_state_int(&port, PS_TAIL, 0);
      return UNSET_CELL;
    case A_COPY: {
      std::string text = read_clipboard_text();
      set_series(RESULT_CELL, T_STRING, make_string(text.data(), (uint32_t)text.size()));
      return RESULT_CELL;
    }
    case A_INSERT: {
      const Cell* v = &frame[1];
      // Strings of every kind; anything else leaves the clipboard alone.
      if (is_any_string(v->type) && SER_WIDTH(VAL_SERIES(v)) == 1)
        write_clipboard_text(std::string((const char*)VAL_BIN(v), count_remaining_units(v)));
      return UNSET_CELL;
    }
    case A_CLOSE:
      return UNSET_CELL;
    default:
      raise_bad_port_action(action);
  }
}
