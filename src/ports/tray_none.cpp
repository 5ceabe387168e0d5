// Tray icons in the console editions: there is no notification area, so an
// icon never shows and no click ever comes (see tray.h).  Linked in place
// of tray_x11.cpp, so these editions need not map X11.
#include "ports/tray.h"

bool tray_icon_show(int32_t, const std::string&) { return false; }
void tray_icon_hide(int32_t) {}
int tray_menu(const std::vector<std::string>&) { return -1; }
