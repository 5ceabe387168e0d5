// The console window's settings in the registry store: read with defaults
// and checked, and written back.  Kept apart from the window itself, which
// only the graphical editions link, so the checks can be tested anywhere.
#include "host/console_window.h"

#include <cstring>

// The registry store (file-backed), when it is linked in.
bool registry_get_binary(const char* key, const char* name, void* out, size_t len)
    __attribute__((weak));
bool registry_set_binary(const char* key, const char* name, const void* data, size_t len)
    __attribute__((weak));

namespace {
const char* const SETTINGS_KEY = "Software\\Tovra\\Console";
}  // namespace

void sanitize_console_settings(ConsoleSettings& s) {
  if (s.x < 0) s.x = 30;
  if (s.y < 0) s.y = 30;
  if (s.w < 100 || s.w > 10000) s.w = 0;
  if (s.h < 50 || s.h > 10000) s.h = 0;
  if (s.buffer_lines < 1 || s.buffer_lines > 10000) s.buffer_lines = 400;
  if (s.term_width < 1 || s.term_width > 1000) s.term_width = 80;
  s.wide_as_window = s.wide_as_window ? 1 : 0;
  if (s.show == 2) s.show = 1;   // minimised is stored as normal
  if (s.font_height < 6 || s.font_height > 72) s.font_height = 14;
}

void load_console_settings(ConsoleSettings& s, SettingsGet get) {
  s = ConsoleSettings();
  if (!get) get = registry_get_binary;
  if (!get) return;
  int32_t v[2];
  uint8_t font[60];
  // The first value that cannot be read ends the reading.
  if (!get(SETTINGS_KEY, "Version", v, 8)) return;
  if (!get(SETTINGS_KEY, "Font", font, 60)) goto done;
  {
    int32_t h;
    memcpy(&h, font, 4);
    s.font_height = h < 0 ? -h : h;
  }
  if (!get(SETTINGS_KEY, "Window Position", v, 8)) goto done;
  s.x = v[0] < 0 ? 30 : v[0];
  s.y = v[1] < 0 ? 30 : v[1];
  if (!get(SETTINGS_KEY, "Window Size", v, 8)) goto done;
  s.w = v[0];
  s.h = v[1];
  if (!get(SETTINGS_KEY, "Buffer Lines", &s.buffer_lines, 4)) goto done;
  if (!get(SETTINGS_KEY, "Window Width", &s.term_width, 4)) goto done;
  if (!get(SETTINGS_KEY, "Window Show", &s.show, 2)) goto done;
  get(SETTINGS_KEY, "Wide As Window", &s.wide_as_window, 4);
done:
  sanitize_console_settings(s);
}

void save_console_settings(const ConsoleSettings& s, SettingsSet set) {
  if (!set) set = registry_set_binary;
  if (!set) return;
  int32_t version[2] = {2, 7};
  uint8_t font[60] = {};
  int32_t h = s.font_height;
  memcpy(font, &h, 4);
  font[27] = 1;   // fixed pitch
  memcpy(font + 28, "Fixedsys", 8);
  int32_t pos[2] = {s.x, s.y}, size[2] = {s.w, s.h};
  int16_t show = s.show == 2 ? 1 : s.show;
  if (!set(SETTINGS_KEY, "Version", version, 8)) return;
  if (!set(SETTINGS_KEY, "Font", font, 60)) return;
  if (!set(SETTINGS_KEY, "Window Position", pos, 8)) return;
  if (!set(SETTINGS_KEY, "Window Size", size, 8)) return;
  if (!set(SETTINGS_KEY, "Window Show", &show, 2)) return;
  if (!set(SETTINGS_KEY, "Buffer Lines", &s.buffer_lines, 4)) return;
  if (!set(SETTINGS_KEY, "Window Width", &s.term_width, 4)) return;
  set(SETTINGS_KEY, "Wide As Window", &s.wide_as_window, 4);
}
