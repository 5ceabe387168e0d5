// The display side of programs without one: no X11 window backend, so the
// view falls back to windows that exist only as records.
#include "platform/window.h"

const WindowBackend* window_backend_x11() { return nullptr; }
int x11_security_dialog(const char*) { return -1; }
bool x11_display_reachable() { return false; }
