// Tray icons on the desktop's notification area: the X11 system-tray
// protocol in the graphical editions (tray_x11.cpp), nothing in the console
// editions (tray_none.cpp), so those need not map X11.
//
// Clicks come back as host messages HOST_MSG_TRAY (platform/oswait.h) with
// the icon id as wparam and 513 (left button) or 516 (right button) as
// lparam, handled on the interpreter thread by the system port.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t { TRAY_LEFT_DOWN = 513, TRAY_RIGHT_DOWN = 516 };

// Shows icon id (or updates its tip); false when no tray is there to show
// it, which is no error: the icon simply does not show.
bool tray_icon_show(int32_t id, const std::string& tip);
void tray_icon_hide(int32_t id);
// A pop-up menu of the texts ("" is a separator) at the pointer, tracked
// until an item is chosen or the menu is dismissed: the item's index, or -1.
int tray_menu(const std::vector<std::string>& texts);
