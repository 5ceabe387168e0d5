// Binary data as text in base 2, 16 and 64: the encoders used by mold (with
// line breaks) and `enbase` (without), the decoders used by binary literals
// and `debase`.
#include "boot_args.h"
#include "scan.h"
#include "binenc.h"
#include <string>

static const char hex_upper[] = "0123456789ABCDEF";
static const char b64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static bool ends_with_lf(const std::string& s) { return !s.empty() && s.back() == '\n'; }

// Breaks only apply from 32 bytes up, a full line of 64 digits: text then opens with a newline and
// breaks after every 32 bytes. With 40 bytes, for example, the 32-byte line ends with a newline,
// then the 8-byte tail gets one from the final check.
static void encode_base16(std::string& out, const uint8_t* b, size_t n, bool breaks) {
  size_t start = out.size();
  breaks = breaks && n >= 32;
  if (breaks) out += '\n';
  for (size_t i = 0; i < n; i++) {
    out += hex_upper[b[i] >> 4];
    out += hex_upper[b[i] & 15];
    if (breaks && (i + 1) % 32 == 0) out += '\n';
  }
  if (breaks && out.size() > start && !ends_with_lf(out)) out += '\n';
}

static void encode_base2(std::string& out, const uint8_t* b, size_t n, bool breaks) {
  // Base 2 puts 8 bytes (64 digits) on each line. The leading newline is added only when there are
  // more than 8 bytes.
  if (breaks && n > 8) out += '\n';
  for (size_t i = 0; i < n; i++) {
    for (int bit = 7; bit >= 0; bit--) out += (b[i] >> bit) & 1 ? '1' : '0';
    if (breaks && (i + 1) % 8 == 0) out += '\n';
  }
  if (breaks && n > 9 && !ends_with_lf(out)) out += '\n';
}

// Each group of 3 bytes becomes 4 characters, and lines hold 48 bytes. With breaks, text opens
// with a newline only from 18 whole groups (54 bytes) up.
static void encode_base64(std::string& out, const uint8_t* b, size_t n, bool breaks) {
  size_t groups = n / 3;
  if (breaks && groups >= 18) out += '\n';
  size_t i = 0;
  for (size_t g = 0; g < groups; g++, i += 3) {
    uint32_t v = (uint32_t)b[i] << 16 | (uint32_t)b[i + 1] << 8 | b[i + 2];
    out += b64_alphabet[v >> 18];
    out += b64_alphabet[(v >> 12) & 63];
    out += b64_alphabet[(v >> 6) & 63];
    out += b64_alphabet[v & 63];
    // i is the offset of the group just written, so i + 3 bytes are done: a newline follows every
    // 16th group.
    if (breaks && (i + 3) % 48 == 0) out += '\n';
  }
  // A leftover byte gives two characters and "==". For 0x4D, v >> 18 is 19 ('T') and (v >> 12) &
  // 63 is 16 ('Q'), giving "TQ==".
  if (n - i == 1) {
    uint32_t v = (uint32_t)b[i] << 16;
    out += b64_alphabet[v >> 18];
    out += b64_alphabet[(v >> 12) & 63];
    out += "==";
  } else if (n - i == 2) {
    uint32_t v = (uint32_t)b[i] << 16 | (uint32_t)b[i + 1] << 8;
    out += b64_alphabet[v >> 18];
    out += b64_alphabet[(v >> 12) & 63];
    out += b64_alphabet[(v >> 6) & 63];
    out += '=';
  }
  if (breaks && groups * 3 >= 51 && !ends_with_lf(out)) out += '\n';
}

// Any base other than 2 or 64 is encoded as 16.
void encode_binary_text(std::string& out, const uint8_t* bytes, size_t n, int base, bool breaks) {
  switch (base) {
    case 2: encode_base2(out, bytes, n, breaks); break;
    case 64: encode_base64(out, bytes, n, breaks); break;
    default: encode_base16(out, bytes, n, breaks); break;
  }
}

// enbase's form: no line breaks.
SerH encode_binary(const uint8_t* bytes, size_t n, int base) {
  std::string s;
  encode_binary_text(s, bytes, n, base, false);
  return make_string(s.data(), (uint32_t)s.size());
}

// ---- decoders ------------------------------------------------------------

static int b64_value(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// These bytes may appear anywhere between base-64 digits and are ignored.
static bool b64_skip(uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\b' || c == '\'' || c == 160;
}

// A zero byte is never blank, so it fails as a digit.
static bool blank16(uint8_t c) { return c != 0 && (is_scan_space(c) || c == '\n' || c == '\r'); }

// Decodes up to the stop character (or to end when stop is 0); answers false
// for any invalid input, including a missing stop character.
static bool decode_text(const uint8_t* p, const uint8_t* end, int base, int stop, std::string& out) {
  // The text ends at end, or at the first stop byte when stop is nonzero.
  auto at_stop = [&](const uint8_t* q) { return q >= end || (stop && *q == stop); };
  if (base == 16) {
    // half holds a pending high digit, or -1. "4D" yields 0x4D; an odd digit count fails below.
    int half = -1;
    for (; !at_stop(p); p++) {
      if (blank16(*p)) continue;
      int v = hex_digit_value(*p);
      if (v < 0) return false;
      if (half < 0) half = v;
      else { out += (char)(half * 16 + v); half = -1; }
    }
    if (half >= 0) return false;
  } else if (base == 2) {
    // Bits are taken high bit first, 8 to a byte; a partial byte at the end fails.
    int bits = 0, acc = 0;
    for (; !at_stop(p); p++) {
      if (blank16(*p)) continue;
      if (*p != '0' && *p != '1') return false;
      acc = acc * 2 + (*p - '0');
      if (++bits == 8) { out += (char)acc; bits = 0; acc = 0; }
    }
    if (bits) return false;
  } else if (base == 64) {
    uint32_t acc = 0;
    int n = 0;
    bool padded = false;
    for (; !at_stop(p); p++) {
      if (b64_skip(*p)) continue;
      if (padded) return false;
      // Padding is allowed only after 2 or 3 digits in a group. With 2 digits (12 bits), one byte
      // comes out and a second '=' must follow, blanks allowed between. With 3 digits (18 bits),
      // two bytes come out, and the char casts drop the higher bits. For "TQ==", acc is 19 << 6 |
      // 16 = 1232, and 1232 >> 4 = 0x4D. After padding, any further digit fails.
      if (*p == '=') {
        if (n == 2) {
          const uint8_t* q = p + 1;
          while (!at_stop(q) && b64_skip(*q)) q++;
          if (at_stop(q) || *q != '=') return false;
          out += (char)(acc >> 4);
          p = q;
        } else if (n == 3) {
          out += (char)(acc >> 10);
          out += (char)(acc >> 2);
        } else {
          return false;
        }
        padded = true;
        n = 0;
        continue;
      }
      int v = b64_value(*p);
      if (v < 0) return false;
      acc = acc << 6 | (uint32_t)v;
      if (++n == 4) {
        out += (char)(acc >> 16);
        out += (char)(acc >> 8);
        out += (char)acc;
        acc = 0;
        n = 0;
      }
    }
    // A group cut short without padding fails.
    if (n) return false;
  } else {
    return false;
  }
  // With a stop byte, the loop must have ended on it, not at end.
  if (stop && (p >= end || *p != stop)) return false;
  return true;
}

// Bytes are gathered first, so failed input makes no series.
bool decode_binary_text(const uint8_t* p, const uint8_t* end, int base, int stop, SerH* out) {
  std::string bytes;
  if (!decode_text(p, end, base, stop, bytes)) return false;
  *out = make_string(bytes.data(), (uint32_t)bytes.size());
  return true;
}

bool decode_binary(const uint8_t* text, size_t n, int base, SerH* out) {
  return decode_binary_text(text, text + n, base, 0, out);
}

// ---- natives ---------------------------------------------------------------

// enbase value /base base-value
Cell* N_enbase(Cell* args, Pos*) {
  // The /base value is used only when it is an integer; otherwise base 64.
  int base = 64;
  if (is_true(&args[ARG_enbase::base]) && args[ARG_enbase::base_value].type == T_INTEGER) base = VAL_INT(&args[ARG_enbase::base_value]);
  // Bases other than 2, 16 and 64 answer none here, not the encoder's base-16 fallback.
  if (base != 2 && base != 16 && base != 64) return NONE_CELL;
  SerH s = encode_binary(VAL_BIN(&args[ARG_enbase::value]), count_remaining_units(&args[ARG_enbase::value]), base);
  set_series(RESULT_CELL, T_STRING, s, 0);
  return RESULT_CELL;
}

// debase value /base base-value
Cell* N_debase(Cell* args, Pos*) {
  // An unsupported base fails in decode_text, so debase answers none.
  int base = 64;
  if (is_true(&args[ARG_debase::base]) && args[ARG_debase::base_value].type == T_INTEGER) base = VAL_INT(&args[ARG_debase::base_value]);
  SerH s;
  if (!decode_binary(VAL_BIN(&args[ARG_debase::value]), count_remaining_units(&args[ARG_debase::value]), base, &s)) return NONE_CELL;
  set_series(RESULT_CELL, T_BINARY, s, 0);
  return RESULT_CELL;
}
