// The console window's menus and dialogs on X11: the menu bar (File and
// Edit, with keyboard mnemonics), the right button's pop-up, the terminal
// settings, the font chooser and the about box.
//
// X11 has no menus or dialogs of its own, so each is a small window of ours
// with its own event loop, run while the console window waits: modal, like
// the system's would be.  A menu grabs the pointer and the keyboard so a
// click elsewhere or Escape closes it.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "boot_consts.h"
#include "host/console.h"
#include "host/console_window_x11.h"
#include "kernel/core.h"
#include "platform/process.h"
#include "ports/event_port.h"

namespace conwin {

namespace {

enum Command {
  CMD_EXIT = 101, CMD_ABOUT = 102, CMD_FONT = 103, CMD_SETTINGS = 104,
  CMD_COPY = 202, CMD_PASTE = 203, CMD_SELECT_ALL = 205,
  MENU_PREVIOUS = -1, MENU_NEXT = -2,
};

// A menu row; a null label is a separator.  "&" marks the mnemonic.
struct MenuItem {
  int command;
  const char* label;
  const char* keys;
  bool enabled;
};

struct MenuTitle {
  const char* label;
};
const MenuTitle MENU_BAR[] = {{"&File"}, {"&Edit"}};
const int MENU_BAR_COUNT = 2;
const int BAR_PAD = 8;

std::string plain_label(const char* label, int* mnemonic) {
  std::string out;
  *mnemonic = -1;
  for (const char* p = label; *p; p++) {
    if (*p == '&' && p[1]) {
      *mnemonic = (int)out.size();
      continue;
    }
    out += *p;
  }
  return out;
}

int text_width(XftFont* f, const std::string& s) {
  XGlyphInfo gi;
  XftTextExtentsUtf8(W.dpy, f, (const FcChar8*)s.data(), (int)s.size(), &gi);
  return gi.xOff;
}

int ui_line() { return W.ui_font->ascent + W.ui_font->descent; }

// Text with its mnemonic underlined.
void draw_label(XftDraw* d, XftColor* c, int x, int y, const char* label) {
  int m;
  std::string text = plain_label(label, &m);
  XftDrawStringUtf8(d, c, W.ui_font, x, y, (const FcChar8*)text.data(), (int)text.size());
  if (m < 0) return;
  int from = x + text_width(W.ui_font, text.substr(0, (size_t)m));
  int w = text_width(W.ui_font, text.substr((size_t)m, 1));
  XftDrawRect(d, c, from, y + 2, (unsigned)std::max(1, w), 1);
}

int title_x(int i) {
  int x = BAR_PAD / 2;
  for (int k = 0; k < i; k++) {
    int m;
    x += text_width(W.ui_font, plain_label(MENU_BAR[k].label, &m)) + 2 * BAR_PAD;
  }
  return x;
}

// From the key or click that opens a menu to the end of the command chosen
// (a dialog, perhaps), Escape is the menu's and the dialog's: the escape
// watcher leaves it alone, also in the moment between the two.
struct ModalScope {
  ModalScope() { W.modal++; }
  ~ModalScope() { W.modal--; }
};

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// ---- the menu window ------------------------------------------------------------------------

struct MenuWindow {
  const MenuItem* items;
  int n;
  int item_h, sep_h, w, h;
  Window win;
  XftDraw* draw;
};

int item_top(const MenuWindow& m, int i) {
  int y = 2;
  for (int k = 0; k < i; k++) y += m.items[k].label ? m.item_h : m.sep_h;
  return y;
}

int item_at(const MenuWindow& m, int x, int y) {
  if (x < 0 || x >= m.w) return -1;
  for (int i = 0; i < m.n; i++) {
    int top = item_top(m, i), bottom = top + (m.items[i].label ? m.item_h : m.sep_h);
    if (y >= top && y < bottom) return m.items[i].label ? i : -1;
  }
  return -1;
}

void paint_menu(const MenuWindow& m, int hot) {
  XftDrawRect(m.draw, &W.face, 0, 0, (unsigned)m.w, (unsigned)m.h);
  for (int i = 0; i < m.n; i++) {
    const MenuItem& it = m.items[i];
    int top = item_top(m, i);
    if (!it.label) {
      XftDrawRect(m.draw, &W.shadow, 4, top + m.sep_h / 2, (unsigned)(m.w - 8), 1);
      continue;
    }
    bool lit = i == hot;
    if (lit) XftDrawRect(m.draw, &W.fg, 2, top, (unsigned)(m.w - 4), (unsigned)m.item_h);
    XftColor* c = !it.enabled ? &W.grey : lit ? &W.bg : &W.fg;
    int base = top + 3 + W.ui_font->ascent;
    draw_label(m.draw, c, 20, base, it.label);
    if (it.keys) {
      std::string k = it.keys;
      XftDrawStringUtf8(m.draw, c, W.ui_font, m.w - 12 - text_width(W.ui_font, k), base,
                        (const FcChar8*)k.data(), (int)k.size());
    }
  }
  XFlush(W.dpy);
}

int step_item(const MenuWindow& m, int from, int dir) {
  for (int k = 1; k <= m.n; k++) {
    int i = ((from < 0 && dir < 0 ? 0 : from) + dir * k + m.n * 2) % m.n;
    if (m.items[i].label) return i;
  }
  return -1;
}

// The command a key chooses: 0 nothing yet, -100 close, or an answer.
int menu_key(const MenuWindow& m, XKeyEvent& e, int* hot, bool in_bar) {
  char buf[8];
  KeySym ks = 0;
  int n = XLookupString(&e, buf, sizeof buf, &ks, nullptr);
  switch (ks) {
    case XK_Escape: return -100;
    case XK_Up: *hot = step_item(m, *hot, -1); return 0;
    case XK_Down: *hot = step_item(m, *hot, 1); return 0;
    case XK_Left: return in_bar ? MENU_PREVIOUS : 0;
    case XK_Right: return in_bar ? MENU_NEXT : 0;
    case XK_Return: case XK_KP_Enter: case XK_space:
      return *hot >= 0 && m.items[*hot].enabled ? m.items[*hot].command : 0;
    default: break;
  }
  if (n != 1) return 0;
  for (int i = 0; i < m.n; i++) {
    int k;
    if (!m.items[i].label) continue;
    std::string t = plain_label(m.items[i].label, &k);
    if (k >= 0 && lower_ascii(t[(size_t)k]) == lower_ascii(buf[0]))
      return m.items[i].enabled ? m.items[i].command : 0;
  }
  return 0;
}

// The pointer and the keyboard go to the menu; a grab fails until the
// server has mapped the window, so it is tried again for a moment.
void grab_input(Window w) {
  bool pointer = false, keyboard = false;
  for (int i = 0; i < 200 && !(pointer && keyboard); i++) {
    if (i) usleep(2000);
    if (!pointer)
      pointer = XGrabPointer(W.dpy, w, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                             GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    if (!keyboard) keyboard = XGrabKeyboard(W.dpy, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  }
}

// Shows the menu at a place on the screen until a command is chosen (its
// number), the menu is left (0), or Left/Right asks for the bar's next menu.
int run_menu(const MenuItem* items, int n, int root_x, int root_y, bool in_bar, bool keyboard) {
  MenuWindow m{items, n, ui_line() + 6, 7, 0, 0, 0, nullptr};
  for (int i = 0; i < n; i++) {
    if (!items[i].label) continue;
    int k;
    int w = text_width(W.ui_font, plain_label(items[i].label, &k)) + 40;
    if (items[i].keys) w += text_width(W.ui_font, items[i].keys) + 24;
    m.w = std::max(m.w, w);
  }
  m.h = item_top(m, n) + 2;
  int scr = DefaultScreen(W.dpy);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.border_pixel = BlackPixel(W.dpy, scr);
  m.win = XCreateWindow(W.dpy, RootWindow(W.dpy, scr), root_x, root_y, (unsigned)m.w, (unsigned)m.h, 1,
                        CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBorderPixel, &a);
  XSelectInput(W.dpy, m.win, ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                 KeyPressMask);
  XStoreName(W.dpy, m.win, "Tovra Menu");   // for tools that look for it
  XMapRaised(W.dpy, m.win);
  grab_input(m.win);
  m.draw = XftDrawCreate(W.dpy, m.win, DefaultVisual(W.dpy, scr), DefaultColormap(W.dpy, scr));
  int hot = keyboard ? step_item(m, -1, 1) : -1, chosen = 0;
  for (bool open = true; open;) {
    paint_menu(m, hot);
    XEvent e;
    next_event(&e);
    if (e.type == MotionNotify) {
      hot = item_at(m, e.xmotion.x, e.xmotion.y);
    } else if (e.type == ButtonRelease || e.type == ButtonPress) {
      int i = e.xbutton.window == m.win ? item_at(m, e.xbutton.x, e.xbutton.y) : -1;
      bool inside = e.xbutton.x >= 0 && e.xbutton.x < m.w && e.xbutton.y >= 0 && e.xbutton.y < m.h;
      if (e.type == ButtonRelease && i >= 0 && items[i].enabled) chosen = items[i].command, open = false;
      if (e.type == ButtonPress && !inside) open = false;
    } else if (e.type == KeyPress) {
      int r = menu_key(m, e.xkey, &hot, in_bar);
      if (r == -100) open = false;
      else if (r != 0) chosen = r, open = false;
    }
  }
  XUngrabPointer(W.dpy, CurrentTime);
  XUngrabKeyboard(W.dpy, CurrentTime);
  XftDrawDestroy(m.draw);
  XDestroyWindow(W.dpy, m.win);
  XSync(W.dpy, False);
  W.term.dirty = true;
  return chosen;
}

bool clipboard_has_text() { return !read_clipboard_text().empty(); }

// ---- dialogs --------------------------------------------------------------------------------

struct Dialog {
  Window win;
  XftDraw* draw;
  int w, h;
};

Dialog open_dialog(const char* title, int w, int h) {
  int scr = DefaultScreen(W.dpy);
  Dialog d{};
  d.w = w, d.h = h;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(W.dpy, W.win, RootWindow(W.dpy, scr), 40, 40, &x, &y, &child);
  d.win = XCreateSimpleWindow(W.dpy, RootWindow(W.dpy, scr), x, y, (unsigned)w, (unsigned)h, 1,
                              BlackPixel(W.dpy, scr), WhitePixel(W.dpy, scr));
  XStoreName(W.dpy, d.win, title);
  XSetTransientForHint(W.dpy, d.win, W.win);
  XSelectInput(W.dpy, d.win, ExposureMask | KeyPressMask | ButtonPressMask);
  Atom del = W.wm_delete;
  XSetWMProtocols(W.dpy, d.win, &del, 1);
  XMapRaised(W.dpy, d.win);
  d.draw = XftDrawCreate(W.dpy, d.win, DefaultVisual(W.dpy, scr), DefaultColormap(W.dpy, scr));
  return d;
}

void close_dialog(Dialog& d) {
  XftDrawDestroy(d.draw);
  XDestroyWindow(W.dpy, d.win);
  XSetInputFocus(W.dpy, W.win, RevertToParent, CurrentTime);
  W.term.dirty = true;
}

// The next event of the dialog: its keys and clicks, a close from the
// window manager (as Escape).  Focus follows once the dialog is mapped.
// Keys typed before that went to the console window or to the menu that
// opened the dialog; they are the dialog's, as on a desktop that hands
// typed-ahead keys to the window that has the focus when they are read.
bool next_dialog_event(Dialog& d, XEvent* e) {
  next_event(e);
  if (e->type == MapNotify || (e->type == Expose && e->xexpose.window == d.win))
    XSetInputFocus(W.dpy, d.win, RevertToParent, CurrentTime);
  if (e->type == KeyPress) e->xkey.window = d.win;
  if (e->type == ClientMessage && e->xclient.window == d.win) {
    e->type = KeyPress;
    e->xkey.window = d.win;
    e->xkey.state = 0;
    e->xkey.keycode = XKeysymToKeycode(W.dpy, XK_Escape);
  }
  return (e->type == KeyPress || e->type == ButtonPress) && e->xany.window == d.win;
}

void draw_text(Dialog& d, XftColor* c, int x, int y, const std::string& s) {
  XftDrawStringUtf8(d.draw, c, W.ui_font, x, y, (const FcChar8*)s.data(), (int)s.size());
}

// A push button; its rectangle is kept for the click test.
struct Button {
  int x, y, w, h;
  bool hit(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

void draw_button(Dialog& d, const Button& b, const char* label, bool is_default) {
  XftDrawRect(d.draw, &W.face, b.x, b.y, (unsigned)b.w, (unsigned)b.h);
  XftDrawRect(d.draw, &W.shadow, b.x, b.y + b.h - 1, (unsigned)b.w, 1);
  XftDrawRect(d.draw, &W.shadow, b.x + b.w - 1, b.y, 1, (unsigned)b.h);
  if (is_default) XftDrawRect(d.draw, &W.fg, b.x, b.y, (unsigned)b.w, 1);
  int tw = text_width(W.ui_font, label);
  draw_text(d, &W.fg, b.x + (b.w - tw) / 2, b.y + (b.h + W.ui_font->ascent - W.ui_font->descent) / 2,
            label);
}

KeySym key_of(XKeyEvent& e, char* ch) {
  char buf[8];
  KeySym ks = 0;
  int n = XLookupString(&e, buf, sizeof buf, &ks, nullptr);
  *ch = n == 1 ? buf[0] : 0;
  return ks;
}

// ---- About ----------------------------------------------------------------------------------

// Formed from the tuple's bytes: the box may open while a script runs,
// when making values of the interpreter is not safe.
std::string version_text() {
  std::string v;
  Cell* ver = get_system_field(SYS_VERSION);
  if (ver && ver->type == T_TUPLE)
    for (int i = 0; i < tuple_len(ver); i++) v += (i ? "." : "") + std::to_string(tuple_bytes(ver)[i]);
  if (v.empty()) v = "?";
  return "Tovra/" + std::string(tovra_edition.product) + " Version " + v + " (Linux x86-64)";
}

void about_box() {
  const std::string rows[] = {version_text(), "Copyright the Tovra developers.",
                              "Provided as is, without warranty: type license for the terms."};
  int lh = ui_line() + 4, w = 40;
  for (const std::string& r : rows) w = std::max(w, text_width(W.ui_font, r) + 40);
  Dialog d = open_dialog("About Tovra", w, lh * 6);
  Button ok{w / 2 - 40, lh * 4 + 4, 80, lh + 4};
  for (bool open = true; open;) {
    XftDrawRect(d.draw, &W.bg, 0, 0, (unsigned)d.w, (unsigned)d.h);
    for (int i = 0; i < 3; i++) draw_text(d, &W.fg, 20, lh * (i + 1), rows[i]);
    draw_button(d, ok, "OK", true);
    XFlush(W.dpy);
    XEvent e;
    if (!next_dialog_event(d, &e)) continue;
    char c;
    if (e.type == ButtonPress) open = !ok.hit(e.xbutton.x, e.xbutton.y);
    else if (KeySym k = key_of(e.xkey, &c); k == XK_Escape || k == XK_Return || k == XK_KP_Enter || c == ' ')
      open = false;
  }
  close_dialog(d);
}

// ---- Choose Font ----------------------------------------------------------------------------

const int FONT_SIZES[] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 28, 32, 36};
const int FONT_SIZE_COUNT = (int)(sizeof FONT_SIZES / sizeof FONT_SIZES[0]);

// The family of an open font, as fontconfig matched it.
std::string family_of_font(XftFont* f) {
  FcChar8* fam = nullptr;
  if (FcPatternGetString(f->pattern, FC_FAMILY, 0, &fam) == FcResultMatch && fam) return (const char*)fam;
  return "";
}

// The families the chooser offers, sorted, each once: those that can show
// the console's text when opened the way the console opens its font, with
// cells that measure alike and every printable Latin-1 character.
// fontconfig's spacing class decides neither: it leaves some monospaced
// families unclassed (Noto Sans Mono), and a symbol or CJK font whose few
// Latin glyphs measure alike would show boxes for the rest.  A family whose
// list entries lack those characters is not opened at all.
std::vector<std::string> fixed_pitch_families(int pixels) {
  std::vector<std::string> candidates, out;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
  if (FcFontSet* set = FcFontList(nullptr, pat, os)) {
    for (int i = 0; i < set->nfont; i++) {
      FcChar8* fam = nullptr;
      FcCharSet* chars = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch || !fam || !*fam) continue;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch || !chars) continue;
      if (has_printable_latin1([&](FcChar32 c) { return FcCharSetHasChar(chars, c) != 0; }))
        candidates.push_back((const char*)fam);
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  for (const std::string& fam : candidates) {
    CellFont cf;
    if (!open_cell_font(fam, pixels, &cf)) continue;
    // A family fontconfig answers with another one's font is not there.
    if (cf.shows_text() && family_of_font(cf.font) == fam) out.push_back(fam);
    XftFontClose(W.dpy, cf.font);
  }
  return out;
}

// The family the console's font name stands for, as the console opens it.
std::string family_of_face(const std::string& face, int pixels) {
  CellFont cf;
  if (!open_cell_font(console_family(face), pixels, &cf)) return face;
  std::string fam = family_of_font(cf.font);
  XftFontClose(W.dpy, cf.font);
  return fam.empty() ? face : fam;
}

// A list box of the font chooser: its rows, the selection and the first row
// shown.
struct ListBox {
  int x, y, w, rows;
  int selected = 0, top = 0;
  void keep_visible() {
    if (selected < top) top = selected;
    if (selected >= top + rows) top = selected - rows + 1;
  }
};

void draw_list(Dialog& d, ListBox& l, const std::vector<std::string>& items, bool focused, int lh) {
  l.keep_visible();
  XftDrawRect(d.draw, &W.shadow, l.x - 1, l.y - 1, (unsigned)l.w + 2, (unsigned)(l.rows * lh) + 2);
  XftDrawRect(d.draw, &W.bg, l.x, l.y, (unsigned)l.w, (unsigned)(l.rows * lh));
  for (int i = 0; i < l.rows && l.top + i < (int)items.size(); i++) {
    int row = l.top + i;
    bool sel = row == l.selected;
    if (sel) XftDrawRect(d.draw, focused ? &W.fg : &W.grey, l.x, l.y + i * lh, (unsigned)l.w, (unsigned)lh);
    draw_text(d, sel ? &W.bg : &W.fg, l.x + 4, l.y + i * lh + W.ui_font->ascent + 2, items[(size_t)row]);
  }
}

bool list_key(ListBox& l, int count, KeySym k) {
  int s = l.selected;
  if (k == XK_Up) s--;
  else if (k == XK_Down) s++;
  else if (k == XK_Prior) s -= l.rows;
  else if (k == XK_Next) s += l.rows;
  else if (k == XK_Home) s = 0;
  else if (k == XK_End) s = count - 1;
  else return false;
  l.selected = std::clamp(s, 0, std::max(0, count - 1));
  return true;
}

// Keys: arrows and paging in the list that has the focus, Tab between the
// lists, a letter to the first family starting with it, Enter OK, Escape
// Cancel.  A click picks a row or presses a button.
bool font_dialog(std::string* family, int* size) {
  std::vector<std::string> fams = fixed_pitch_families(*size);
  std::string cur = family_of_face(*family, *size);
  // The family the console shows is offered, whatever fontconfig says.
  if (std::find(fams.begin(), fams.end(), cur) == fams.end()) {
    fams.push_back(cur);
    std::sort(fams.begin(), fams.end());
  }
  std::vector<std::string> sizes;
  for (int s : FONT_SIZES) sizes.push_back(std::to_string(s));
  int lh = ui_line() + 4;
  ListBox fl{16, lh * 2, 260, 12}, sl{292, lh * 2, 60, 12};
  for (size_t i = 0; i < fams.size(); i++)
    if (fams[i] == cur) fl.selected = (int)i;
  sl.selected = 6;
  for (int i = 0; i < FONT_SIZE_COUNT; i++)
    if (FONT_SIZES[i] == *size) sl.selected = i;
  int w = 368, h = lh * 16;
  Dialog d = open_dialog("Font", w, h);
  Button ok{w - 200, lh * 14 + 4, 80, lh + 4}, cancel{w - 100, lh * 14 + 4, 80, lh + 4};
  int focus = 0, result = -1;
  while (result < 0) {
    XftDrawRect(d.draw, &W.bg, 0, 0, (unsigned)d.w, (unsigned)d.h);
    draw_text(d, &W.fg, 16, lh + W.ui_font->ascent / 2, "Font (fixed pitch):");
    draw_text(d, &W.fg, 292, lh + W.ui_font->ascent / 2, "Size:");
    draw_list(d, fl, fams, focus == 0, lh);
    draw_list(d, sl, sizes, focus == 1, lh);
    draw_button(d, ok, "OK", true);
    draw_button(d, cancel, "Cancel", false);
    XFlush(W.dpy);
    XEvent e;
    if (!next_dialog_event(d, &e)) continue;
    if (e.type == ButtonPress) {
      int x = e.xbutton.x, y = e.xbutton.y;
      if (ok.hit(x, y)) result = 1;
      else if (cancel.hit(x, y)) result = 0;
      for (int k = 0; k < 2; k++) {
        ListBox& l = k == 0 ? fl : sl;
        int count = k == 0 ? (int)fams.size() : FONT_SIZE_COUNT;
        if (x >= l.x && x < l.x + l.w && y >= l.y && y < l.y + l.rows * lh) {
          focus = k;
          l.selected = std::min(count - 1, l.top + (y - l.y) / lh);
        }
      }
      continue;
    }
    char c;
    KeySym k = key_of(e.xkey, &c);
    if (k == XK_Escape) result = 0;
    else if (k == XK_Return || k == XK_KP_Enter) result = 1;
    else if (k == XK_Tab || k == XK_ISO_Left_Tab) focus = 1 - focus;
    else if (list_key(focus == 0 ? fl : sl, focus == 0 ? (int)fams.size() : FONT_SIZE_COUNT, k)) {
    } else if (focus == 0 && c > ' ') {
      for (size_t i = 0; i < fams.size(); i++)
        if (lower_ascii(fams[i][0]) == lower_ascii(c)) {
          fl.selected = (int)i;
          break;
        }
    }
  }
  close_dialog(d);
  if (result != 1) return false;
  *family = fams[(size_t)fl.selected];
  *size = FONT_SIZES[sl.selected];
  return true;
}

void choose_font() {
  std::string family = W.settings.font_face;
  int size = W.settings.font_height;
  if (!font_dialog(&family, &size)) return;
  ConsoleSettings before = W.settings;
  W.settings.font_face = family;
  W.settings.font_height = size;
  sanitize_console_settings(W.settings);
  if (!open_console_font()) {
    W.settings = before;
    open_console_font();
    return;
  }
  save_console_settings(W.settings);
  relayout();
}

// ---- Settings -------------------------------------------------------------------------------

// The terminal settings: scroll-back lines, terminal width, and whether the
// width follows the window.  Digits and Backspace edit, Tab and the arrows
// move, Space toggles, Enter accepts, Escape cancels; a click on a row
// focuses it (and toggles the box), a click on a button presses it.
bool settings_form(std::string field[2], bool* wide) {
  int lh = ui_line() + 6, w = 300;
  Dialog d = open_dialog("Terminal Settings", w, lh * 7);
  Button ok{w - 190, lh * 5, 80, lh}, cancel{w - 100, lh * 5, 80, lh};
  int focus = 0, result = -1;
  while (result < 0) {
    XftDrawRect(d.draw, &W.bg, 0, 0, (unsigned)d.w, (unsigned)d.h);
    std::string rows[3] = {"Scroll Buffer  Lines: " + field[0],
                           "[" + std::string(*wide ? "x" : " ") + "] Use window width",
                           "Terminal       Width: " + field[1]};
    for (int i = 0; i < 3; i++) {
      int y = (i + 1) * lh;
      bool hot = (i == 0 && focus == 0) || (i == 1 && focus == 2) || (i == 2 && focus == 1);
      if (hot) XftDrawRect(d.draw, &W.fg, 0, y - W.ui_font->ascent - 2, (unsigned)w, (unsigned)lh);
      draw_text(d, hot ? &W.bg : &W.fg, 12, y, rows[i]);
    }
    draw_button(d, ok, "OK", true);
    draw_button(d, cancel, "Cancel", false);
    XFlush(W.dpy);
    XEvent e;
    if (!next_dialog_event(d, &e)) continue;
    if (e.type == ButtonPress) {
      int row = (e.xbutton.y + W.ui_font->ascent + 2) / lh - 1;
      if (ok.hit(e.xbutton.x, e.xbutton.y)) result = 1;
      else if (cancel.hit(e.xbutton.x, e.xbutton.y)) result = 0;
      else if (row == 0) focus = 0;
      else if (row == 2) focus = 1;
      else if (row == 1) focus = 2, *wide = !*wide;
      continue;
    }
    char c;
    KeySym ks = key_of(e.xkey, &c);
    if (ks == XK_Escape) result = 0;
    else if (ks == XK_Return || ks == XK_KP_Enter) result = 1;
    else if (ks == XK_Tab || ks == XK_Down) focus = (focus + 1) % 3;
    else if (ks == XK_Up || ks == XK_ISO_Left_Tab) focus = (focus + 2) % 3;
    else if (focus == 2 && c == ' ') *wide = !*wide;
    else if (focus < 2 && ks == XK_BackSpace && !field[focus].empty()) field[focus].pop_back();
    else if (focus < 2 && c >= '0' && c <= '9' && field[focus].size() < 5) field[focus] += c;
  }
  close_dialog(d);
  return result == 1;
}

void run_command(int command, ConsoleEditor& ed) {
  switch (command) {
    case CMD_EXIT: request_close(ed); break;
    case CMD_ABOUT: about_box(); break;
    case CMD_FONT: choose_font(); break;
    case CMD_SETTINGS: settings_dialog(); break;
    case CMD_COPY: copy_selection(); break;
    case CMD_PASTE: paste(ed); break;
    case CMD_SELECT_ALL: W.term.select_all(); break;
    default: break;
  }
  W.term.dirty = true;
}

}  // namespace

void settings_dialog() {
  ModalScope modal;
  std::string field[2] = {std::to_string(W.term.lines), std::to_string(W.term.width)};
  bool wide = W.settings.wide_as_window != 0;
  if (!settings_form(field, &wide)) return;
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
  relayout();
  save_console_settings(W.settings);
}

int menu_bar_height() { return W.ui_font ? ui_line() + 8 : 0; }

void draw_menu_bar() {
  int h = menu_bar_height();
  XftDrawRect(W.draw, &W.face, 0, 0, (unsigned)W.client_w, (unsigned)h);
  XftDrawRect(W.draw, &W.shadow, 0, h - 1, (unsigned)W.client_w, 1);
  for (int i = 0; i < MENU_BAR_COUNT; i++)
    draw_label(W.draw, &W.fg, title_x(i) + BAR_PAD, 4 + W.ui_font->ascent, MENU_BAR[i].label);
}

int menu_bar_hit(int x) {
  for (int i = 0; i < MENU_BAR_COUNT; i++)
    if (x >= title_x(i) && x < title_x(i + 1)) return i;
  return -1;
}

void menu_bar_menu(int which, bool keyboard, ConsoleEditor& ed) {
  ModalScope modal;
  for (int guard = 0; guard < 64; guard++) {
    bool has_sel = W.term.has_selection(), has_clip = which == 1 && clipboard_has_text();
    const MenuItem file[] = {{CMD_FONT, "Choose &Font...", nullptr, true},
                             {CMD_SETTINGS, "&Settings...", nullptr, true},
                             {0, nullptr, nullptr, false},
                             {CMD_ABOUT, "&About...", nullptr, true},
                             {0, nullptr, nullptr, false},
                             {CMD_EXIT, "E&xit", nullptr, true}};
    const MenuItem edit[] = {{CMD_COPY, "&Copy", "Ctrl+C", has_sel},
                             {CMD_PASTE, "&Paste", "Ctrl+V", has_clip},
                             {CMD_SELECT_ALL, "Select &All", "Ctrl+A", true}};
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(W.dpy, W.win, DefaultRootWindow(W.dpy), title_x(which), menu_bar_height(), &x, &y,
                          &child);
    int r = which == 0 ? run_menu(file, 6, x, y, true, keyboard) : run_menu(edit, 3, x, y, true, keyboard);
    if (r == MENU_PREVIOUS || r == MENU_NEXT) {
      which = (which + (r == MENU_NEXT ? 1 : MENU_BAR_COUNT - 1)) % MENU_BAR_COUNT;
      keyboard = true;
      continue;
    }
    run_command(r, ed);
    return;
  }
}

// The right button's pop-up: Copy and Paste, each greyed when it has
// nothing to do.
void popup_menu(int root_x, int root_y, ConsoleEditor& ed) {
  ModalScope modal;
  const MenuItem items[] = {{CMD_COPY, "&Copy", "Ctrl+C", W.term.has_selection()},
                            {CMD_PASTE, "&Paste", "Ctrl+V", clipboard_has_text()}};
  run_command(run_menu(items, 2, root_x, root_y, false, false), ed);
}

}  // namespace conwin
