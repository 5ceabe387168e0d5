// The display's side of the clipboard in the console editions: there is no
// display to share it with, so the text stays in the process.  Linked in
// place of clipboard_x11.cpp, so these editions need not map X11.
#include "ports/event_port.h"

bool read_display_clipboard(std::string&) { return false; }
void offer_display_clipboard() {}
