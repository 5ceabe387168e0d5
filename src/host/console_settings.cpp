// The console window's settings in the registry store (the user's root,
// key Software\Tovra\Console): read with defaults and checked, and written
// back.  Kept apart from the window itself, which only the graphical
// editions link, so the reading and writing can be tested anywhere.
//
// The values keep the byte layout older saved settings have: little-endian
// binary, the font as its 60-byte description record.
#include "host/console_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/regstore.h"

namespace {

const char* const SETTINGS_KEY = "Software\\Tovra\\Console";

// The font description record: five int32, eight bytes, a 32-byte face.
enum { FONT_HEIGHT = 0, FONT_WIDTH = 4, FONT_WEIGHT = 16, FONT_PITCH = 27, FONT_FACE = 28,
       FONT_FACE_LEN = 32 };

bool get(const char* name, void* out, size_t len) {
  uint32_t type = 0;
  std::string data;
  if (!reg_get_value(REG_ROOT_USER, SETTINGS_KEY, name, &type, &data) || data.size() != len) return false;
  memcpy(out, data.data(), len);
  return true;
}

bool set(const char* name, const void* data, size_t len) {
  return reg_set_value(REG_ROOT_USER, SETTINGS_KEY, name, REG_TYPE_BINARY,
                       std::string((const char*)data, len));
}

int32_t int_at(const uint8_t* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return v;
}

void font_from_record(ConsoleSettings& s, const uint8_t* rec) {
  int32_t h = int_at(rec + FONT_HEIGHT);
  s.font_height = h < 0 ? -h : h;
  char face[FONT_FACE_LEN + 1] = {};
  memcpy(face, rec + FONT_FACE, FONT_FACE_LEN);
  s.font_face = face;
}

void font_record(const ConsoleSettings& s, uint8_t* rec) {
  memset(rec, 0, CONSOLE_FONT_RECORD);
  int32_t h = s.font_height, w = (s.font_height * 9 + 7) / 14, weight = 400;
  memcpy(rec + FONT_HEIGHT, &h, 4);
  memcpy(rec + FONT_WIDTH, &w, 4);
  memcpy(rec + FONT_WEIGHT, &weight, 4);
  rec[FONT_PITCH] = 1;   // fixed pitch
  memcpy(rec + FONT_FACE, s.font_face.data(), std::min(s.font_face.size(), (size_t)FONT_FACE_LEN - 1));
}

}  // namespace

void sanitize_console_settings(ConsoleSettings& s) {
  if (s.x < 0) s.x = 30;
  if (s.y < 0) s.y = 30;
  if (s.w < 100 || s.w > 10000) s.w = 0;
  if (s.h < 50 || s.h > 10000) s.h = 0;
  if (s.buffer_lines < 1 || s.buffer_lines > 10000) s.buffer_lines = 400;
  if (s.term_width < 1 || s.term_width > 1000) s.term_width = 80;
  s.wide_as_window = s.wide_as_window ? 1 : 0;
  if (s.show == SHOW_MINIMISED) s.show = SHOW_NORMAL;   // minimised is stored as normal
  if (s.font_height < 6 || s.font_height > 72) s.font_height = 14;
  if (s.font_face.empty() || s.font_face.find_first_of("\\:=,") != std::string::npos)
    s.font_face = "Fixedsys";
}

void load_console_settings(ConsoleSettings& s) {
  s = ConsoleSettings();
  // A key made just now holds nothing to read.
  bool existed = reg_key_exists(REG_ROOT_USER, SETTINGS_KEY);
  if (!existed) reg_create_key(REG_ROOT_USER, SETTINGS_KEY);
  int32_t v[2];
  uint8_t font[CONSOLE_FONT_RECORD];
  // The first value that cannot be read ends the reading.
  if (!existed || !get("Version", v, 8)) return sanitize_console_settings(s);
  if (!get("Font", font, sizeof font)) return sanitize_console_settings(s);
  font_from_record(s, font);
  if (!get("Window Position", v, 8)) return sanitize_console_settings(s);
  s.x = v[0] < 0 ? 30 : v[0];
  s.y = v[1] < 0 ? 30 : v[1];
  if (!get("Window Size", v, 8)) return sanitize_console_settings(s);
  s.w = v[0];
  s.h = v[1];
  if (get("Buffer Lines", &s.buffer_lines, 4) && get("Window Width", &s.term_width, 4) &&
      get("Window Show", &s.show, 2))
    get("Wide As Window", &s.wide_as_window, 4);
  sanitize_console_settings(s);
}

void save_console_settings(const ConsoleSettings& s) {
  reg_create_key(REG_ROOT_USER, SETTINGS_KEY);
  int32_t version[2] = {2, 7};
  uint8_t font[CONSOLE_FONT_RECORD];
  font_record(s, font);
  int32_t pos[2] = {s.x, s.y}, size[2] = {s.w, s.h};
  int16_t show = s.show == SHOW_MINIMISED ? (int16_t)SHOW_NORMAL : s.show;
  // A write that fails ends the save.
  set("Version", version, 8) && set("Font", font, sizeof font) && set("Window Position", pos, 8) &&
      set("Window Size", size, 8) && set("Window Show", &show, 2) &&
      set("Buffer Lines", &s.buffer_lines, 4) && set("Window Width", &s.term_width, 4) &&
      set("Wide As Window", &s.wide_as_window, 4);
}
