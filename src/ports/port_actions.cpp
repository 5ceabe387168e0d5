// The port datatype: every action on a port value.  Buffered ports hold all
// their data in the port state's inBuffer and the series actions work on
// it; /direct and /seek ports read from and write to the scheme handler on
// demand; pass-thru ports leave the series actions to the handler.  Also the
// line-end conversions, the output buffer and the generic port modes.
//
// port_action_handler, at the end, checks what every action needs (a port,
// open unless the action works closed) and hands each action group to a
// routine of its own; the position actions share their arithmetic with the
// series kinds (types/position.cpp).
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "boot_args.h"
#include "port.h"
#include "kernel/core.h"

#include "platform/fs.h"
#include "platform/oswait.h"

namespace {

inline bool is_buffered(uint32_t f) { return !(f & (PORT_DIRECT | PORT_SEEK | PORT_PASS_THRU)); }

Cell* port_at(const Cell* port, int64_t index) {
  *RESULT_CELL = *port;
  set_val_index(RESULT_CELL, (uint32_t)(index < 0 ? 0 : index));
  return RESULT_CELL;
}

int32_t tail_of(const Cell* port) {
  int32_t t = port_state_int(port, PS_TAIL);
  return t < 0 ? 0 : t;
}

Cell* in_buffer(const Cell* port) { return port_state_field(port, PS_IN); }

[[noreturn]] void raise_not_open(const Cell* port) {
  std::string text;
  Cell* scheme = port_field(port, PF_SCHEME);
  if (is_word_kind(scheme->type)) text = symbol_name(VAL_SYM(scheme));
  text += "://";
  Cell* host = port_field(port, PF_HOST);
  if (host->type != T_STRING) host = port_field(port, PF_TARGET);
  if (is_any_string(host->type)) text.append((const char*)VAL_BIN(host), count_remaining_units(host));
  Cell* id = port_field(port, PF_PORT_ID);
  if (id->type == T_INTEGER) text += ":" + std::to_string(VAL_INT(id));
  Cell a1, a2;
  set_series(&a1, T_STRING, make_string_c("port"));
  save_value(&a1);
  set_series(&a2, T_STRING, make_string(text.data(), (uint32_t)text.size()));
  save_value(&a2);
  raise_error_args(ERR_NOT_OPEN, &a1, &a2);
}

// A /part count: an integer, or the distance to a position in the same data.
int64_t part_count(const Cell* port, const Cell* range, int64_t index) {
  switch (range->type) {
    case T_INTEGER: return VAL_INT(range);
    case T_DECIMAL: return (int64_t)get_double(range);
    case T_PORT:
      if (VAL_CTX(range) != VAL_CTX(port)) raise_error_arg(ERR_INVALID_PART, range);
      return (int64_t)VAL_INDEX(range) - index;
    default:
      if (is_series_type(range->type)) {
        Cell* buf = in_buffer(port);
        if (!is_series_type(buf->type) || VAL_SERIES(buf) != VAL_SERIES(range))
          raise_error_arg(ERR_INVALID_PART, range);
        return (int64_t)VAL_INDEX(range) - index;
      }
      raise_error_arg(ERR_INVALID_PART, range);
  }
}

Cell* handler_call(Cell* frame, int action) { return scheme_call(frame, action); }

// The same on a frame of its own: the port and one argument (null: unset).
Cell* handler_call_with(const Cell* port, const Cell* arg, int action) {
  Cell f[PSLOT_COUNT];
  f[PSLOT_PORT] = *port;
  for (int i = PSLOT_ARG; i < PSLOT_COUNT; i++) set_unset(&f[i]);
  if (arg) f[PSLOT_ARG] = *arg;
  return handler_call(f, action);
}

// Runs read-io through the action layer: reads into buf with num = n.
int32_t read_io(const Cell* port, const Cell* buf, int32_t n) {
  set_port_state_int(port, PS_NUM, n);
  Cell* r = call_port_action(port, A_READ, buf, nullptr, nullptr);
  return r->type == T_INTEGER ? VAL_INT(r) : 0;
}

// Runs write-io of n bytes from the value's position; a failed write raises.
void write_io(const Cell* port, const Cell* value, uint32_t n) {
  if (n == 0) return;
  set_port_state_int(port, PS_NUM, (int32_t)n);
  Cell* r = call_port_action(port, A_WRITE, value, nullptr, nullptr);
  // A count short of what was handed over is data lost: an error.  Handlers
  // that answer no count at all are taken at their word.
  if (r->type == T_INTEGER && (VAL_INT(r) < 0 || (uint32_t)VAL_INT(r) < n)) {
    Cell target = *port_field(port, PF_TARGET);
    raise_error_arg(ERR_WRITE_ERROR, &target);
  }
}

// ---- line ends -----------------------------------------------------------------------

// CR LF, LF CR, a lone CR and a lone LF each become one LF, in place.
uint32_t convert_crlf_to_lf(uint8_t* p, uint32_t n) {
  uint8_t* cr = (uint8_t*)memchr(p, '\r', n);
  if (!cr) {
    // Only LF CR pairs could change, and there is no CR at all.
    return n;
  }
  uint32_t o = 0;
  for (uint32_t i = 0; i < n; i++) {
    uint8_t c = p[i];
    if (c == '\r') {
      p[o++] = '\n';
      if (i + 1 < n && p[i + 1] == '\n') i++;
    } else if (c == '\n') {
      p[o++] = '\n';
      if (i + 1 < n && p[i + 1] == '\r') i++;
    } else {
      p[o++] = c;
    }
  }
  return o;
}

// Each whole occurrence of the terminator becomes one LF, in place.
uint32_t replace_line_terminator(uint8_t* p, uint32_t n, const uint8_t* term, uint32_t tn) {
  if (tn == 0) return n;
  uint32_t o = 0;
  for (uint32_t i = 0; i < n;) {
    if (i + tn <= n && memcmp(p + i, term, tn) == 0) {
      p[o++] = '\n';
      i += tn;
    } else {
      p[o++] = p[i++];
    }
  }
  return o;
}

// A block of strings, split at LF; a final LF adds no empty line.
SerH split_lines(const uint8_t* p, uint32_t n) {
  uint32_t lines = 0;
  for (uint32_t i = 0; i < n; i++) lines += p[i] == '\n';
  SerH blk = make_block(nullptr, lines + 1);
  Cell keep;
  set_series(&keep, T_BLOCK, blk);
  save_value(&keep);
  // Every line is reachable from the block at once; one collection after
  // the split, not one per ballast's worth of lines.
  GcBlock hold;
  uint32_t start = 0;
  while (start < n) {
    const uint8_t* lf = (const uint8_t*)memchr(p + start, '\n', n - start);
    uint32_t end = lf ? (uint32_t)(lf - p) : n;
    SerH s = make_string(p + start, end - start);
    set_series(append_value(blk), T_STRING, s);
    start = end + 1;
  }
  return blk;
}

// ---- output ----------------------------------------------------------------------------

struct OutBuf {
  const Cell* port;
  Cell* out;          // the outBuffer field
  uint32_t size;
};

void out_flush(OutBuf& ob) {
  uint32_t n = SER_TAIL(VAL_SERIES(ob.out));
  if (n == 0) return;
  Cell v = *ob.out;
  set_val_index(&v, 0);
  write_io(ob.port, &v, n);
  ob.out = port_state_field(ob.port, PS_OUT);
  set_series_tail(VAL_SERIES(ob.out), 0);
}

void append_port_out_buffer(OutBuf& ob, const uint8_t* bytes, uint32_t n) {
  while (n > 0) {
    SerH s = VAL_SERIES(ob.out);
    uint32_t room = ob.size - SER_TAIL(s);
    uint32_t k = n < room ? n : room;
    append_series(s, bytes, k);
    bytes += k;
    n -= k;
    if (SER_TAIL(s) >= ob.size) out_flush(ob);
  }
}

// Copies text into the out buffer with each LF replaced by the terminator.
void write_text_converted(OutBuf& ob, const uint8_t* p, uint32_t n, const uint8_t* term, uint32_t tn) {
  while (n > 0) {
    const uint8_t* lf = (const uint8_t*)memchr(p, '\n', n);
    uint32_t k = lf ? (uint32_t)(lf - p) : n;
    append_port_out_buffer(ob, p, k);
    if (!lf) break;
    append_port_out_buffer(ob, term, tn);
    p += k + 1;
    n -= k + 1;
  }
}

std::string with_text(const Cell* port) {
  Cell* w = port_state_field(port, PS_WITH);
  if (!is_any_string(w->type)) return "\n";
  return std::string((const char*)VAL_BIN(w), count_remaining_units(w));
}

// ---- unbuffered reading -----------------------------------------------------------------

Cell* ensure_in_string(const Cell* port) {
  Cell* in = in_buffer(port);
  if (in->type != T_STRING) {
    SerH s = make_string(nullptr, (uint32_t)port_buffer_size(port));
    set_series(port_state_field(port, PS_IN), T_STRING, s);
    in = in_buffer(port);
  }
  return in;
}

void set_flag(const Cell* port, uint32_t bits, bool on) {
  uint32_t f = port_flags(port);
  set_port_flags(port, on ? (f | bits) : (f & ~bits));
}

// Makes the n-byte line end at i one LF.  The line's own bytes move forward
// over the extra ones (and the index with them), never the data after it,
// so a buffer full of short lines costs no more than its length.
void fold_line_end(Cell* in, uint32_t i, uint32_t n) {
  uint32_t idx = VAL_INDEX(in);
  uint8_t* p = STR_HEAD(VAL_SERIES(in));
  if (n > 1) {
    memmove(p + idx + n - 1, p + idx, i - idx);
    set_val_index(in, idx + n - 1);
  }
  p[i + n - 1] = '\n';
}

// The longest line a network peer may send, line end excluded: a peer that
// never ends its line must not take all memory.
constexpr uint32_t NET_LINE_MAX = 1u << 20;

// The milliseconds a network line may take to arrive whole: the port's
// time-out (30 s unless set), which otherwise bounds only each read.
int64_t net_line_time_ms(const Cell* port) {
  Cell* t = port_field(port, PF_TIMEOUT);
  int64_t secs = t->type == T_INTEGER ? VAL_INT(t) : 30;
  return secs > 0 ? secs * 1000 : 0;
}

[[noreturn]] void raise_line_too_long() {
  Cell t;
  set_series(&t, T_STRING, make_string_c("line from the peer too long"));
  raise_error_arg(ERR_PROTOCOL, &t);
}

// Looks for the first line end at or after `from`; answers true when one
// was found (and made one LF, at *end).  With a terminator set (/with) only
// that ends a line, and an LF before it is data; otherwise CR LF, a lone CR
// and a lone LF each do.
bool scan_line_end(const Cell* port, Cell* in, uint32_t from, uint32_t flags, uint32_t* end) {
  SerH s = VAL_SERIES(in);
  uint32_t idx = VAL_INDEX(in), tail = SER_TAIL(s);
  uint8_t* p = STR_HEAD(s);
  if (flags & PORT_WITH) {
    std::string t = with_text(port);
    uint32_t tn = (uint32_t)t.size();
    if (tn == 0) return false;
    // A terminator may straddle the bytes scanned before and the new ones.
    uint32_t start = from >= idx + tn - 1 ? from - (tn - 1) : idx;
    if (tail - start < tn) return false;
    uint8_t* hit = (uint8_t*)memmem(p + start, tail - start, t.data(), tn);
    if (!hit) return false;
    fold_line_end(in, (uint32_t)(hit - p), tn);
    *end = (uint32_t)(hit - p) + tn - 1;
    return true;
  }
  for (uint32_t i = from; i < tail; i++) {
    *end = i;
    if (p[i] == '\n') return true;
    if (p[i] != '\r') continue;
    // CR LF is one line end; a CR last in the buffer may yet be followed
    // by an LF, which the next read then drops.
    if (i + 1 < tail && p[i + 1] == '\n') {
      fold_line_end(in, i, 2);
      *end = i + 1;
    } else {
      p[i] = '\n';
      if (i + 1 == tail) set_flag(port, PORT_CR_PENDING, true);
    }
    return true;
  }
  return false;
}

// Reads more data into inBuffer for text reading; answers true at the end
// of the data.  The first line end after its index is made one LF, and *end
// (when given) is where that LF is, or the tail when none was found.  Bytes
// once scanned are not scanned again, so a long line costs time in
// proportion to its length.
bool fill_text_buffer(const Cell* port, int64_t wanted, uint32_t* end = nullptr) {
  uint32_t scanned = 0;   // bytes after the index known to hold no line end
  uint32_t found = 0;
  int64_t started = -1;   // when a bounded network line began to be waited for
  for (;;) {
    uint32_t flags = port_flags(port);
    Cell* in = ensure_in_string(port);
    SerH s = VAL_SERIES(in);
    uint32_t idx = VAL_INDEX(in), tail = SER_TAIL(s);
    if (end) *end = tail;
    if (scan_line_end(port, in, idx + scanned, flags, &found)) {
      if (end) *end = found;
      return false;
    }
    if (flags & PORT_AT_END) return true;
    scanned = tail - idx;
    bool bounded = (flags & (PORT_LINES | PORT_NET_LINES)) == (PORT_LINES | PORT_NET_LINES);
    if (bounded) {
      if (scanned > NET_LINE_MAX) raise_line_too_long();
      int64_t limit = net_line_time_ms(port);
      if (started < 0) started = wait_tick_ms();
      else if (limit > 0 && wait_tick_ms() - started > limit) raise_error(ERR_TIMEOUT);
    }
    if (flags & PORT_NO_DATA) {
      set_flag(port, PORT_NO_DATA, false);
      return true;
    }
    if (wanted > 0 && (int64_t)(tail - idx) >= wanted) return false;
    // Drop what was consumed, then read more after the rest.
    if (idx > 0) {
      remove_series(s, 0, idx);
      set_val_index(in, 0);
    }
    uint32_t bs = (uint32_t)port_buffer_size(port);
    uint32_t free_room = SER_ROOM_BYTES(s) - SER_TAIL(s);
    if (free_room < bs + 2) {
      reserve_series(s, SER_TAIL(s) > bs ? SER_TAIL(s) : bs);
      free_room = SER_ROOM_BYTES(s) - SER_TAIL(s);
    }
    Cell buf = *in;
    set_val_index(&buf, SER_TAIL(s));
    save_value(&buf);
    int32_t r = read_io(port, &buf, (int32_t)(free_room - 2));
    if (r <= 0) {
      uint32_t f = port_flags(port) | PORT_NO_DATA;
      if (r >= -1) f |= PORT_AT_END;
      set_port_flags(port, f);
    }
  }
}

// Takes one line from inBuffer (LF dropped); false when no data is left.
bool take_line(const Cell* port, Cell* out) {
  uint32_t end;
  bool at_end = fill_text_buffer(port, -1, &end);
  Cell* in = in_buffer(port);
  SerH s = VAL_SERIES(in);
  uint32_t idx = VAL_INDEX(in), tail = SER_TAIL(s);
  if (idx >= tail) return false;
  bool found = end < tail;
  if (!found && !at_end) return false;
  set_series(out, T_STRING, make_string(STR_HEAD(s) + idx, end - idx));
  in = in_buffer(port);
  set_val_index(in, found ? end + 1 : tail);
  return true;
}

// Takes up to `count` characters (all when negative), up to the true end of
// the data, with line ends converted.
SerH take_text(const Cell* port, int64_t count) {
  SerH out = make_string(nullptr, count > 0 && count < (1 << 20) ? (uint32_t)count : 256);
  Cell keep;
  set_series(&keep, T_STRING, out);
  save_value(&keep);
  int64_t got = 0;
  while (count < 0 || got < count) {
    uint32_t end;
    bool at_end = fill_text_buffer(port, count < 0 ? -1 : count - got, &end);
    Cell* in = in_buffer(port);
    SerH s = VAL_SERIES(in);
    uint32_t idx = VAL_INDEX(in), tail = SER_TAIL(s);
    if (idx >= tail) {
      if (at_end) break;
      continue;
    }
    const uint8_t* p = STR_HEAD(s);
    uint32_t k = end < tail ? end + 1 - idx : tail - idx;
    if (count >= 0 && (int64_t)k > count - got) k = (uint32_t)(count - got);
    append_series(out, p + idx, k);
    in = in_buffer(port);
    set_val_index(in, idx + k);
    got += k;
  }
  return out;
}

Cell* read_unbuffered(const Cell* port, int64_t count, int action) {
  ensure_in_string(port);
  uint32_t flags = port_flags(port);
  if (flags & (PORT_BINARY | PORT_SEEK)) {
    int32_t bs = port_buffer_size(port);
    Cell out;
    if (action == A_SKIP) {
      out = *in_buffer(port);
      set_series_tail(VAL_SERIES(&out), 0);
      set_val_index(&out, 0);
    } else {
      set_series(&out, T_STRING, make_string(nullptr, count > 0 && count < (1 << 24) ? (uint32_t)count : (uint32_t)bs));
    }
    save_value(&out);
    int64_t got = 0;
    while (count < 0 || got < count) {
      int64_t want = count < 0 || action == A_SKIP ? bs : count - got;
      if (action == A_SKIP && count >= 0 && want > count - got) want = count - got;
      if (want > (1 << 30)) want = 1 << 30;
      SerH s = VAL_SERIES(&out);
      if (action == A_SKIP) set_series_tail(s, 0);
      reserve_series(s, (uint32_t)want);
      Cell at = out;
      set_val_index(&at, SER_TAIL(s));
      int32_t r = read_io(port, &at, (int32_t)want);
      if (r <= 0) break;
      got += r;
      if (flags & PORT_SEEK) set_port_state_int(port, PS_INDEX, port_state_int(port, PS_INDEX) + r);
    }
    if (action == A_SKIP) {
      set_series_tail(VAL_SERIES(&out), 0);
      return NONE_CELL;
    }
    SerH s = VAL_SERIES(&out);
    if (SER_TAIL(s) == 0) return NONE_CELL;
    if (action == A_PICK) {
      uint8_t b = STR_HEAD(s)[0];
      if (flags & PORT_BINARY) return result_int(b);
      set_char(RESULT_CELL, b);
      return RESULT_CELL;
    }
    set_series(RESULT_CELL, (flags & PORT_BINARY) ? T_BINARY : T_STRING, s);
    return RESULT_CELL;
  }

  if (flags & PORT_LINES) {
    if (action == A_SKIP) {
      Cell line;
      for (int64_t i = 0; i < count; i++)
        if (!take_line(port, &line)) break;
      return NONE_CELL;
    }
    if (action == A_PICK) {
      Cell line;
      if (!take_line(port, &line)) return NONE_CELL;
      *RESULT_CELL = line;
      return RESULT_CELL;
    }
    SerH blk = make_block(nullptr, count > 0 && count < 4096 ? (uint32_t)count : 16);
    Cell keep;
    set_series(&keep, T_BLOCK, blk);
    save_value(&keep);
    for (int64_t i = 0; count < 0 || i < count; i++) {
      Cell line;
      if (!take_line(port, &line)) break;
      *append_value(blk) = line;
    }
    if (SER_TAIL(blk) == 0 && (port_flags(port) & PORT_AT_END)) return NONE_CELL;
    *RESULT_CELL = keep;
    return RESULT_CELL;
  }

  if (action == A_SKIP) {
    take_text(port, count);
    return NONE_CELL;
  }
  Cell text;
  set_series(&text, T_STRING, take_text(port, action == A_PICK ? 1 : count));
  if (SER_TAIL(VAL_SERIES(&text)) == 0) return NONE_CELL;
  if (action == A_PICK) {
    set_char(RESULT_CELL, STR_HEAD(VAL_SERIES(&text))[0]);
    return RESULT_CELL;
  }
  *RESULT_CELL = text;
  return RESULT_CELL;
}

// ---- series helpers on the buffer ----------------------------------------------------------

// Reads one item at a position.
Cell* read_item(Cell* frame, int64_t pos, int action) {
  const Cell* port = &frame[PSLOT_PORT];
  uint32_t flags = port_flags(port);
  set_port_state_int(port, PS_NUM, 1);
  set_port_state_int(port, PS_INDEX, (int32_t)pos);
  if (flags & PORT_PASS_THRU) {
    Cell f[PORT_FRAME_ROOM];
    for (int i = 0; i < PORT_FRAME_ROOM; i++) set_none(&f[i]);
    f[ARG_pick::series] = *port;
    set_integer(&f[ARG_pick::index], (int32_t)pos + 1);
    uint32_t scheme_flags = port_scheme_of(port)->flags;
    Cell* r = scheme_call(f, A_PICK);
    if (action != A_PICK && r->type == T_NONE && !(scheme_flags & SCHEME_ROWS_END_IN_NONE)) raise_error(ERR_PAST_END);
    return r;
  }
  if (flags & (PORT_DIRECT | PORT_SEEK)) return read_unbuffered(port, 1, A_PICK);
  Cell* buf = in_buffer(port);
  if (!is_series_type(buf->type) || pos >= SER_TAIL(VAL_SERIES(buf))) return NONE_CELL;
  SerH s = VAL_SERIES(buf);
  if (is_any_block(buf->type)) return BLK_AT(s, (uint32_t)pos);
  uint8_t b = STR_HEAD(s)[pos];
  if (buf->type == T_BINARY) return result_int(b);
  set_char(RESULT_CELL, b);
  return RESULT_CELL;
}

// Number of cells in the frames of the series actions handed to the buffer.
int series_frame_size(int action) {
  switch (action) {
    case A_FIND: return ARG_find::COUNT;
    case A_SELECT: return ARG_select::COUNT;
    case A_INSERT: return ARG_insert::COUNT;
    case A_CHANGE: return ARG_change::COUNT;
    case A_COPY: return ARG_copy::COUNT;
    case A_REMOVE: return ARG_remove::COUNT;
    default: return 2;
  }
}

// Room for the largest of those frames and its end cell.
constexpr int SERIES_FRAME_ROOM = ARG_find::COUNT + 1;
static_assert(ARG_select::COUNT < SERIES_FRAME_ROOM && ARG_insert::COUNT < SERIES_FRAME_ROOM &&
              ARG_change::COUNT < SERIES_FRAME_ROOM);
// The frames longer than copy's hold /part's range in the same slot.
static_assert(ARG_select::range == ARG_find::range && ARG_insert::range == ARG_find::range &&
              ARG_change::range == ARG_find::range && ARG_copy::COUNT == ARG_find::range + 1);

// Runs a series action on inBuffer at the port's index; a series result
// becomes the port at that index.
Cell* buffer_series_action(Cell* frame, int action) {
  const Cell* port = &frame[PSLOT_PORT];
  Cell f[SERIES_FRAME_ROOM];
  int n = series_frame_size(action);
  for (int i = 0; i < n; i++) f[i] = frame[i];
  // Frames of call_port_action leave unused refinements unset.
  for (int i = PSLOT_ARG2; i < n; i++)
    if (f[i].type == T_UNSET) set_none(&f[i]);
  Cell buf = *in_buffer(port);
  if (!is_series_type(buf.type)) raise_error(ERR_PAST_END);
  set_val_index(&buf, VAL_INDEX(port));
  f[PSLOT_PORT] = buf;
  // A /part position given as this port is the buffer at that index.
  constexpr int range = ARG_find::range;
  if (n > ARG_copy::COUNT && f[range].type == T_PORT && VAL_CTX(&f[range]) == VAL_CTX(port)) {
    uint32_t i = VAL_INDEX(&f[range]);
    f[range] = buf;
    set_val_index(&f[range], i);
  }
  Cell p = *port;
  save_value(&p);
  Cell* r = type_action_table[buf.type](f, action);
  if (is_series_type(r->type) && VAL_SERIES(r) == VAL_SERIES(&buf)) {
    uint32_t idx = VAL_INDEX(r);
    set_port_state_int(&p, PS_TAIL, (int32_t)SER_TAIL(VAL_SERIES(&buf)));
    return port_at(&p, idx);
  }
  return r;
}

// ---- modes ------------------------------------------------------------------------------

struct ModeRow {
  const char* word;
  uint32_t flag, opposite;
  bool settable;
};
const ModeRow mode_table[] = {
    {"read", PORT_READ, 0, false},     {"write", PORT_WRITE, 0, false},
    {"binary", PORT_BINARY, 0, true},  {"lines", PORT_LINES, PORT_BINARY, true},
    {"no-wait", PORT_NO_WAIT, 0, true}, {"direct", PORT_DIRECT, 0, false},
};

const ModeRow* find_mode(const Cell* word) {
  for (const ModeRow& m : mode_table)
    if (VAL_CANON(word) == canonical_word(m.word)) return &m;
  return nullptr;
}

Cell* get_modes(Cell* frame) {
  Cell port = frame[PSLOT_PORT];
  Cell arg = frame[PSLOT_ARG];
  save_value(&port);
  save_value(&arg);
  SerH pairs = make_block(nullptr, 8);
  Cell pv;
  set_series(&pv, T_BLOCK, pairs);
  save_value(&pv);
  auto add = [&](const Cell* w) {
    if (!is_word_kind(w->type)) raise_error_arg(ERR_INVALID_ARG, w);
    Cell* k = append_value(pairs);
    init_word(k, VAL_SYM(w), T_SET_WORD);
    set_unset(append_value(pairs));
  };
  if (arg.type == T_BLOCK) {
    Cell* c = VAL_BLK(&arg);
    uint32_t n = count_remaining_units(&arg);
    bool set_form = n > 0 && c[0].type == T_SET_WORD;
    for (uint32_t i = 0; i < n; i += set_form ? 2 : 1) add(&VAL_BLK(&arg)[i]);
  } else {
    add(&arg);
  }
  uint32_t flags = port_flags(&port);
  bool left = false;
  Sym pm = canonical_word("port-modes");
  for (uint32_t i = 0; i < SER_TAIL(pairs); i += 2) {
    Cell* w = BLK_AT(pairs, i);
    const ModeRow* m = find_mode(w);
    if (m) {
      set_logic(BLK_AT(pairs, i + 1), (flags & m->flag) != 0);
    } else if (VAL_CANON(w) == pm) {
      SerH words = make_block(nullptr, 6);
      Cell wv;
      set_series(&wv, T_BLOCK, words);
      save_value(&wv);
      for (const ModeRow& r : mode_table) init_word(append_value(words), intern_word(r.word));
      *BLK_AT(pairs, i + 1) = wv;
    } else {
      left = true;
    }
  }
  if (left) {
    handler_call_with(&port, &pv, A_GET_MODES);
  }
  if (arg.type == T_BLOCK) {
    *RESULT_CELL = pv;
    return RESULT_CELL;
  }
  *RESULT_CELL = *BLK_AT(pairs, 1);
  return RESULT_CELL;
}

Cell* set_modes(Cell* frame) {
  Cell port = frame[PSLOT_PORT];
  Cell arg = frame[PSLOT_ARG];
  save_value(&port);
  save_value(&arg);
  if (arg.type != T_BLOCK) raise_error_arg(ERR_INVALID_ARG, &arg);
  SerH pairs = make_block(nullptr, 8);
  Cell pv;
  set_series(&pv, T_BLOCK, pairs);
  save_value(&pv);
  // Walk set-words; consecutive ones share the value after them.
  Pos pos{VAL_SERIES(&arg), VAL_INDEX(&arg)};
  std::vector<Cell> words;
  while (!pos_at_end(pos)) {
    Cell* c = pos_cell(pos);
    if (c->type == T_SET_WORD) {
      words.push_back(*c);
      pos.idx++;
      continue;
    }
    if (words.empty()) raise_error_arg(ERR_INVALID_ARG, c);
    Cell v = *do_next_value(pos, false);
    if (is_throw_value(&v)) {
      *RESULT_CELL = v;
      return RESULT_CELL;
    }
    save_value(&v);
    for (const Cell& w : words) {
      *append_value(pairs) = w;
      *append_value(pairs) = v;
    }
    words.clear();
  }
  if (!words.empty()) raise_error(ERR_PAST_END);

  uint32_t flags = port_flags(&port);
  bool left = false;
  for (uint32_t i = 0; i < SER_TAIL(pairs); i += 2) {
    Cell* w = BLK_AT(pairs, i);
    const ModeRow* m = find_mode(w);
    if (!m) {
      left = true;
      continue;
    }
    Cell* v = BLK_AT(pairs, i + 1);
    if (v->type != T_LOGIC) raise_error_arg(ERR_INVALID_ARG, v);
    if (!m->settable) raise_error_arg(ERR_INVALID_ARG, w);
    if (VAL_LOGIC(v)) {
      flags = (flags | m->flag) & ~m->opposite;
      if (m->flag == PORT_BINARY) flags &= ~PORT_LINES;
    } else {
      flags = (flags & ~m->flag) | m->opposite;
    }
    set_unset(w);   // done
  }
  set_port_flags(&port, flags);
  if (left) {
    // Hand on only the pairs not taken here.
    SerH rest = make_block(nullptr, SER_TAIL(pairs));
    Cell rv;
    set_series(&rv, T_BLOCK, rest);
    save_value(&rv);
    for (uint32_t i = 0; i < SER_TAIL(pairs); i += 2)
      if (BLK_AT(pairs, i)->type == T_SET_WORD) {
        *append_value(rest) = *BLK_AT(pairs, i);
        *append_value(rest) = *BLK_AT(pairs, i + 1);
      }
    handler_call_with(&port, &rv, A_SET_MODES);
  }
  return UNSET_CELL;
}

// ---- the write-back of buffered ports --------------------------------------------------------

// Truncates the target and writes the whole buffer.
void write_back(const Cell* port) {
  Cell p = *port;
  save_value(&p);
  call_port_action(&p, A_TRUNCATE, nullptr, nullptr, nullptr);
  Cell buf = *in_buffer(&p);
  if (!is_series_type(buf.type)) return;
  set_val_index(&buf, 0);
  save_value(&buf);
  buffered_port_write(&p, &buf);
}

Cell* close_port(Cell* frame) {
  Cell port = frame[PSLOT_PORT];
  save_value(&port);
  uint32_t flags = port_flags(&port);
  if (flags & PORT_CLOSED) return UNSET_CELL;
  bool failed = false;
  Cell err;
  if ((flags & PORT_MODIFIED) && !(flags & (PORT_DIRECT | PORT_PASS_THRU))) {
    // A failing write-back still closes the port; the error is raised after.
    // A handler without truncate is written to as it is; any other failure
    // to cut leaves the old content, which the buffer must not be laid over.
    CatchScope scope;
    try {
      Cell* cut = call_port_action_caught(&port, A_TRUNCATE, nullptr, nullptr, nullptr);
      if (cut->type == T_ERROR && VAL_ERR_CODE(cut) != ERR_BAD_PORT_ACTION) throw_to_catch(cut);
      Cell buf = *in_buffer(&port);
      if (is_series_type(buf.type)) {
        set_val_index(&buf, 0);
        save_value(&buf);
        buffered_port_write(&port, &buf);
      }
    } catch (const RaiseSignal&) {
      err = *THROWN_CELL;
      scope.restore();
      failed = true;
      save_value(&err);
      file_port_abort(&port);
    }
  }
  struct Finish {
    Cell* port;
    ~Finish() {
      set_port_flags(port, PORT_CLOSED);
      remove_open_port(port);
      set_unset(port_state_field(port, PS_IN));
    }
  } finish{&port};
  handler_call_with(&port, nullptr, A_CLOSE);
  if (failed) throw_to_catch(&err);
  return UNSET_CELL;
}

}  // namespace

// Lines mode without a custom terminator: the data is read in chunks and
// split as it comes, so no buffer of the whole data is ever made.  Line ends
// are CR LF, LF CR, CR or LF, as in convert_crlf_to_lf, also across chunks.
// With `max_lines` (>= 0) reading stops once that many lines are complete.
// A source of unknown size (a device, a FIFO) is held to the bound a whole
// read stops at, so endless input is an error, not a heap that grows until
// memory runs out.  What the lines keep is held too, to twice that: each
// line costs its cell, its node and a rounded data area besides its bytes,
// so endless short lines would make a heap many times the bytes read.
static const int64_t UNSIZED_LINES_LIMIT = (int64_t)1 << 29;
static const int64_t UNSIZED_KEPT_LIMIT = 2 * UNSIZED_LINES_LIMIT;
static void read_lines_streaming(const Cell* port, int64_t size, int64_t max_lines) {
  SerH blk = make_block(nullptr, 64);
  Cell bv;
  set_series(&bv, T_BLOCK, blk);
  save_value(&bv);
  const uint32_t chunk = 1u << 20;
  Cell scratch;
  set_series(&scratch, T_STRING, make_string(nullptr, chunk));
  save_value(&scratch);
  Cell partial;
  set_series(&partial, T_STRING, make_string(nullptr, 64));
  save_value(&partial);
  // Everything made here stays reachable from the block, so collecting while
  // the lines pile up would only mark them again and again: the collection
  // waits until the block is complete.  Script handlers run with the
  // collector as usual.
  std::optional<GcBlock> whole;
  if (port_scheme_of(port) != &object_scheme_ops) whole.emplace();
  int64_t got = 0;
  int64_t kept = 0;         // bytes the lines take: cells, nodes, data areas
  uint8_t prev_break = 0;   // a CR or LF that ended the last chunk
  bool have_partial = false;
  auto emit = [&](const uint8_t* p, uint32_t n) {
    SerH ps = VAL_SERIES(&partial);
    SerH line;
    if (have_partial) {
      if (n) append_series(ps, p, n);
      line = make_string(STR_HEAD(ps), SER_TAIL(ps));
      set_series_tail(ps, 0);
      have_partial = false;
    } else {
      line = make_string(p, n);
    }
    kept += sizeof(Cell) + SERIES_NODE_BYTES + SER_ROOM_BYTES(line);
    if (size <= 0 && kept > UNSIZED_KEPT_LIMIT) raise_error(ERR_PAST_END);
    // Room doubles, so a long file costs no repeated copying of the block.
    if (SER_TAIL(blk) + 1 >= SER_ROOM(blk)) reserve_series(blk, SER_TAIL(blk) + 16);
    set_series(append_value(blk), T_STRING, line);
  };
  for (;;) {
    if (size > 0 && got >= size) break;
    if (max_lines >= 0 && (int64_t)SER_TAIL(blk) >= max_lines) break;
    SerH cs = VAL_SERIES(&scratch);
    set_series_tail(cs, 0);
    uint32_t want = chunk;
    if (size > 0 && size - got < want) want = (uint32_t)(size - got);
    reserve_series(cs, want);
    Cell at = scratch;
    set_val_index(&at, 0);
    int32_t r = read_io(port, &at, (int32_t)want);
    if (r <= 0) break;
    got += r;
    if (size <= 0 && got > UNSIZED_LINES_LIMIT) raise_error(ERR_PAST_END);
    cs = VAL_SERIES(&scratch);
    const uint8_t* p = STR_HEAD(cs);
    uint32_t n = SER_TAIL(cs);
    GcBlock hold;   // p stays valid while the lines of this chunk are made
    uint32_t i = 0;
    if (prev_break && n > 0) {
      if ((prev_break == '\r' && p[0] == '\n') || (prev_break == '\n' && p[0] == '\r')) i = 1;
      prev_break = 0;
    }
    bool any_cr = memchr(p + i, '\r', n - i) != nullptr;
    while (i < n) {
      const uint8_t* q;
      if (any_cr) {
        q = p + i;
        while (q < p + n && *q != '\n' && *q != '\r') q++;
        if (q == p + n) q = nullptr;
      } else {
        q = (const uint8_t*)memchr(p + i, '\n', n - i);
      }
      if (!q) {
        append_series(VAL_SERIES(&partial), p + i, n - i);
        have_partial = true;
        break;
      }
      uint32_t j = (uint32_t)(q - p);
      emit(p + i, j - i);
      uint8_t c = p[j++];
      if (j < n) {
        if ((c == '\r' && p[j] == '\n') || (c == '\n' && p[j] == '\r')) j++;
      } else {
        prev_break = c;
      }
      i = j;
    }
  }
  if (have_partial) emit(nullptr, 0);
  *port_state_field(port, PS_IN) = bv;
  set_port_state_int(port, PS_TAIL, (int32_t)SER_TAIL(blk));
}

namespace {

// Counts the characters that the bytes of a text read give once its line
// ends are converted, as far as they are settled.
struct TextCount {
  uint32_t done = 0;   // bytes counted
  int64_t chars = 0;
  int64_t lines = 0;   // whole /with terminators among them
  bool pending = false;   // bytes after `done` that give at least one character
};

// Counts on from tc.done to n.  A CR or LF last may pair with the next byte
// but is one LF either way, so it counts; a piece of the /with terminator
// last may yet become one LF or stay what it is, so it waits.
void count_text(TextCount& tc, const uint8_t* p, uint32_t n, const std::string* with) {
  tc.pending = false;
  while (tc.done < n) {
    uint8_t c = p[tc.done];
    if (with) {
      uint32_t tn = (uint32_t)with->size(), left = n - tc.done;
      if (tn > 0 && (uint8_t)(*with)[0] == c) {
        if (left < tn && memcmp(p + tc.done, with->data(), left) == 0) return;
        if (left >= tn && memcmp(p + tc.done, with->data(), tn) == 0) {
          tc.chars++;
          tc.lines++;
          tc.done += tn;
          continue;
        }
      }
      tc.chars++;
      tc.done++;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (tc.done + 1 == n) {
        tc.pending = true;
        return;
      }
      uint8_t pair = c == '\r' ? '\n' : '\r';
      tc.done += p[tc.done + 1] == pair ? 2 : 1;
    } else {
      tc.done++;
    }
    tc.chars++;
  }
}

// read/part of a file: at most what was asked is read, whatever size the
// file reports (devices, /proc files and FIFOs report 0, a file may be
// larger than a series): bytes of binary data, characters of text once its
// line ends are converted, lines split at the /with terminator (read a
// piece at a time, so no more than the last line's piece past them).
void read_part_into(const Cell* port, const Cell* in, int64_t size, int64_t part, uint32_t flags) {
  SerH s = VAL_SERIES(in);
  bool binary = flags & PORT_BINARY;
  bool lines = !binary && (flags & PORT_LINES);
  std::string with;
  if (flags & PORT_WITH) with = with_text(port);
  TextCount tc;
  for (;;) {
    int64_t have = binary ? (int64_t)SER_TAIL(s) : lines ? tc.lines : tc.chars + (tc.pending ? 1 : 0);
    int64_t want = part - have;
    if (want <= 0) break;
    if (lines) want = SER_TAIL(s) < 4096 ? 4096 : SER_TAIL(s) < (1u << 20) ? SER_TAIL(s) : (1 << 20);
    if (size > 0 && (int64_t)SER_TAIL(s) + want > size) want = size - SER_TAIL(s);
    if (want <= 0) break;
    if ((int64_t)SER_TAIL(s) + want > 0x7ffffffe) raise_error(ERR_NO_MEMORY);
    reserve_series(s, (uint32_t)want);
    Cell at = *in;
    set_val_index(&at, SER_TAIL(s));
    if (read_io(port, &at, (int32_t)want) <= 0) break;
    if (!binary) count_text(tc, STR_HEAD(s), SER_TAIL(s), (flags & PORT_WITH) ? &with : nullptr);
  }
}

}  // namespace

// ---- exported steps ---------------------------------------------------------------------------

void read_all_into_buffer(const Cell* port_in) {
  Cell port = *port_in;
  save_value(&port);
  Cell* size_field = port_field(&port, PF_SIZE);
  int64_t size = 0;
  if (size_field->type == T_INTEGER) size = VAL_INT(size_field);
  else if (size_field->type == T_DECIMAL) size = (int64_t)get_double(size_field);
  uint32_t flags = port_flags(&port);
  // read/part of a file reads no more than it takes.
  int64_t part = -1;
  if ((flags & PORT_PART) && (flags & PORT_READ) && port_scheme_of(&port) == &file_scheme_ops) {
    part = port_state_int(&port, PS_NUM);
    if (part < 0) part = 0;
  }
  // A series holds at most 2^31 - 1 bytes here: a larger file is refused,
  // never read in part.
  if (size > 0x7fffffff && part < 0) raise_error_arg(ERR_OUT_OF_RANGE, size_field);
  int64_t room = size;
  if (part >= 0 && (room <= 0 || room > part)) room = part < (1 << 20) ? part : (1 << 20);
  // Lines without a terminator of their own are split as they come: the
  // whole-file buffer would never be filled.
  bool streaming = (flags & PORT_READ) && (flags & PORT_LINES) && !(flags & (PORT_BINARY | PORT_WITH));
  if (streaming) room = 0;
  Cell in;
  set_series(&in, T_STRING, make_string(nullptr, room > 0 ? (uint32_t)room : 0));
  save_value(&in);
  *port_state_field(&port, PS_IN) = in;
  if (!(flags & PORT_READ)) {
    set_port_state_int(&port, PS_TAIL, 0);
    return;
  }
  SerH s = VAL_SERIES(&in);
  if (streaming) {
    read_lines_streaming(&port, size, part);
    return;
  }
  if (room > 0) fs_hint_large_buffer(STR_HEAD(s), (size_t)room);
  if (part >= 0) {
    read_part_into(&port, &in, size, part, flags);
  } else if (size > 0) {
    while ((int64_t)SER_TAIL(s) < size) {
      reserve_series(s, (uint32_t)(size - SER_TAIL(s)));
      Cell at = in;
      set_val_index(&at, SER_TAIL(s));
      if (read_io(&port, &at, (int32_t)(size - SER_TAIL(s))) <= 0) break;
    }
  } else {
    uint32_t chunk = 2048;
    for (;;) {
      reserve_series(s, chunk);
      Cell at = in;
      set_val_index(&at, SER_TAIL(s));
      uint32_t room = SER_ROOM_BYTES(s) - SER_TAIL(s) - 1;
      if (read_io(&port, &at, (int32_t)room) <= 0) break;
      if (chunk < (1u << 24)) chunk *= 2;
    }
  }
  uint8_t* p = STR_HEAD(s);
  uint32_t n = SER_TAIL(s);
  if (flags & PORT_BINARY) {
    in.type = T_BINARY;
  } else {
    if (flags & PORT_WITH) {
      std::string t = with_text(&port);
      n = replace_line_terminator(p, n, (const uint8_t*)t.data(), (uint32_t)t.size());
    } else {
      n = convert_crlf_to_lf(p, n);
    }
    set_series_tail(s, n);
    p[n] = 0;
    if (flags & PORT_LINES) set_series(&in, T_BLOCK, split_lines(STR_HEAD(s), n));
  }
  *port_state_field(&port, PS_IN) = in;
  set_port_state_int(&port, PS_TAIL, (int32_t)SER_TAIL(VAL_SERIES(&in)));
}

void buffered_port_write(const Cell* port_in, const Cell* value_in) {
  Cell port = *port_in;
  Cell value = *value_in;
  save_value(&port);
  save_value(&value);
  uint32_t flags = port_flags(&port);
  if (!(flags & (PORT_WRITE | PORT_APPEND))) return;
  uint32_t size = (uint32_t)port_buffer_size(&port);
  Cell* out = port_state_field(&port, PS_OUT);
  if (out->type != T_STRING) {
    set_series(out, T_STRING, make_string(nullptr, size));
    out = port_state_field(&port, PS_OUT);
  }
  set_series_tail(VAL_SERIES(out), 0);
  OutBuf ob{&port, out, size};
  std::string term = with_text(&port);
  const uint8_t* tp = (const uint8_t*)term.data();
  uint32_t tn = (uint32_t)term.size();

  if (flags & PORT_LINES) {
    auto one = [&](const Cell* v) {
      if (!is_any_string(v->type)) raise_error(ERR_BLOCK_LINES);
      write_text_converted(ob, VAL_BIN(v), count_remaining_units(v), tp, tn);
      append_port_out_buffer(ob, tp, tn);
    };
    if (is_any_block(value.type)) {
      uint32_t n = count_remaining_units(&value);
      for (uint32_t i = 0; i < n; i++) {
        Cell v = VAL_BLK(&value)[i];
        one(&v);
      }
    } else {
      one(&value);
    }
  } else if (!is_any_string(value.type)) {
    raise_error_arg(ERR_INVALID_ARG, &value);
  } else if ((flags & PORT_BINARY) || term == "\n") {
    write_io(&port, &value, count_remaining_units(&value));
  } else {
    write_text_converted(ob, VAL_BIN(&value), count_remaining_units(&value), tp, tn);
  }
  out_flush(ob);
  set_port_flags(&port, port_flags(&port) | PORT_WRITTEN);
}

// ---- the handler, by action group ----------------------------------------------------------

namespace {

// One port action under way.  The handler's copy of the port stays on the
// save stack for the whole action, since a handler or a script scheme may
// run the collector while the frame's cell is overwritten.
struct PortCall {
  Cell* frame;
  int action;
  Cell* port;      // the frame's port cell
  Cell pcopy;      // the port as it came, kept
  uint32_t flags;  // the port flags as they came
  int64_t index, tail;
};

// same?, equal? and their negations: a port is only ever equal to itself.
Cell* port_compare(Cell* frame, int action) {
  bool same = frame[PSLOT_ARG].type == T_PORT && VAL_CTX(&frame[PSLOT_ARG]) == VAL_CTX(&frame[PSLOT_PORT]);
  if (action == A_NOT_EQUALQ || action == A_STRICT_NOT_EQUALQ) same = !same;
  return result_logic(same);
}

// head ... last.  A port's positions count from its index as stored; a port
// read on demand (direct) also reaches one element at its tail.
Cell* port_position(PortCall& c, int action) {
  bool direct = c.flags & PORT_DIRECT;
  const Cell* arg = &c.frame[PSLOT_ARG];
  if (action == A_SKIP && direct) {
    int64_t n = series_offset(arg) - (arg->type == T_LOGIC ? 1 : 0);
    read_unbuffered(c.port, n, A_SKIP);
    *RESULT_CELL = c.pcopy;
    return RESULT_CELL;
  }
  uint32_t index = VAL_INDEX(c.port), tail = (uint32_t)c.tail;
  PositionSpan span{index, index, tail, direct ? tail + 1 : tail};
  PositionStep step = position_step(action, span, arg);
  switch (step.what) {
    case POS_MOVE: return port_at(c.port, step.at);
    case POS_ANSWER: return step.answer;
    case POS_NONE: return NONE_CELL;
    case POS_PAST_END: raise_error(ERR_PAST_END);
    case POS_ELEMENT:
      if (action == A_PICK) return (c.flags & PORT_READ) ? read_item(c.frame, step.at, A_PICK) : NONE_CELL;
      // Reading on demand, the last item is whatever comes next.
      return read_item(c.frame, action == A_LAST && direct ? 0 : step.at, action);
    case POS_NOT_POSITION: break;
  }
  return handler_call(c.frame, action);
}

// A word selects a field of the port object; a number picks an item.
Cell* port_path(PortCall& c) {
  Cell* sel = &c.frame[ARG_path::selector];
  if (sel->type == T_INTEGER || sel->type == T_DECIMAL) {
    if (!(c.flags & PORT_OPEN)) raise_not_open(c.port);
    return port_position(c, A_PICK);
  }
  if (!is_word_kind(sel->type)) raise_error_arg(ERR_INVALID_PATH, sel);
  int i = find_canon_index(VAL_CTX(c.port), VAL_CANON(sel));
  if (i < 0) raise_error_arg(ERR_INVALID_PATH, sel);
  Cell* field = CTX_VALUE(VAL_CTX(c.port), (uint32_t)i);
  if (c.frame[ACT_PATH_STORE].type == T_UNSET) return field;
  *field = c.frame[ACT_PATH_STORE];
  return &c.frame[ACT_PATH_STORE];
}

Cell* port_find(PortCall& c) {
  if (c.flags & PORT_PASS_THRU) return handler_call(c.frame, c.action);
  if (c.flags & (PORT_DIRECT | PORT_SEEK)) raise_bad_port_action(c.action);
  return buffer_series_action(c.frame, c.action);
}

Cell* port_copy(PortCall& c) {
  Cell* frame = c.frame;
  int64_t index = c.index, tail = c.tail;
  if (ref_on(frame, ARG_copy::deep)) {
    Cell w;
    init_word(&w, intern_word("deep"), T_REFINEMENT);
    raise_error_arg(ERR_INVALID_PATH, &w);
  }
  bool part = ref_on(frame, ARG_copy::part);
  int64_t count = part ? part_count(c.port, &frame[ARG_copy::range], index) : -1;
  if (part && count < 0) count = 0;
  if (c.flags & PORT_PASS_THRU) {
    set_port_state_int(c.port, PS_NUM, (int32_t)(count < 0 ? tail - index : count));
    set_port_state_int(c.port, PS_INDEX, (int32_t)index);
    return handler_call(frame, c.action);
  }
  if (c.flags & PORT_DIRECT) {
    if (index != 0) raise_error(ERR_PAST_END);
    return read_unbuffered(c.port, count, A_COPY);
  }
  if (c.flags & PORT_SEEK) {
    set_port_state_int(c.port, PS_NUM, (int32_t)(count < 0 ? tail - index : count));
    set_port_state_int(c.port, PS_INDEX, (int32_t)index);
    return read_unbuffered(c.port, count < 0 ? (tail > index ? tail - index : 0) : count, A_COPY);
  }
  if (index > tail) raise_error(ERR_PAST_END);
  Cell buf = *in_buffer(c.port);
  if (!is_series_type(buf.type)) raise_error(ERR_PAST_END);
  SerH s = VAL_SERIES(&buf);
  int64_t have = (int64_t)SER_TAIL(s) - index;
  if (have < 0) have = 0;
  int64_t n = count < 0 || count > have ? have : count;
  if (is_any_block(buf.type)) {
    set_series(RESULT_CELL, T_BLOCK, copy_block_part(s, (uint32_t)index, (uint32_t)n, false));
  } else {
    SerH copy = make_string(STR_HEAD(s) + index, (uint32_t)n);
    set_series(RESULT_CELL, buf.type, copy);
  }
  return RESULT_CELL;
}

// Insert or change on a seek port writes at the index through the handler.
Cell* seek_port_write(PortCall& c) {
  if (c.action == A_INSERT && c.index < c.tail) raise_error(ERR_PAST_END);
  Cell v = c.frame[PSLOT_ARG];
  if (!is_any_string(v.type)) {
    set_series(&v, T_STRING, mold_to_string(&v, MOLD_FORM));
  }
  save_value(&v);
  uint32_t n = count_remaining_units(&v);
  set_port_state_int(c.port, PS_NUM, (int32_t)n);
  Cell* r = call_port_action(c.port, A_WRITE, &v, nullptr, nullptr);
  if (r->type == T_INTEGER && VAL_INT(r) < 0) {
    Cell target = *port_field(c.port, PF_TARGET);
    raise_error_arg(ERR_WRITE_ERROR, &target);
  }
  return port_at(&c.pcopy, c.index + (r->type == T_INTEGER ? VAL_INT(r) : (int32_t)n));
}

// Insert on a direct port writes the value out at once.
Cell* direct_port_insert(PortCall& c) {
  Cell* frame = c.frame;
  Cell v = frame[PSLOT_ARG];
  if (!(c.flags & PORT_LINES)) {
    // Formed exactly as inserting into an empty string would form it.
    Cell f[ARG_insert::COUNT + 1];
    for (int i = 0; i < ARG_insert::COUNT; i++) f[i] = frame[i];
    for (int i = ARG_insert::part; i < ARG_insert::COUNT; i++)
      if (f[i].type == T_UNSET) set_none(&f[i]);
    set_series(&f[ARG_insert::series], T_STRING, make_string(nullptr, 64));
    Cell s0 = f[ARG_insert::series];
    save_value(&s0);
    type_action_table[T_STRING](f, A_INSERT);
    v = s0;
    set_val_index(&v, 0);
    if (frame[PSLOT_ARG].type == T_BINARY) v.type = T_BINARY;
  }
  save_value(&v);
  buffered_port_write(c.port, &v);
  *RESULT_CELL = c.pcopy;
  return RESULT_CELL;
}

Cell* port_insert_change(PortCall& c) {
  if (c.action == A_CHANGE && (c.flags & PORT_DIRECT) && !(c.flags & PORT_PASS_THRU))
    raise_bad_port_action(c.action);
  set_port_state_int(c.port, PS_INDEX, (int32_t)c.index);
  if (c.flags & PORT_PASS_THRU) return handler_call(c.frame, c.action);
  if (c.flags & PORT_SEEK) return seek_port_write(c);
  if (c.flags & PORT_DIRECT) return direct_port_insert(c);
  set_port_flags(c.port, c.flags | PORT_MODIFIED);
  return buffer_series_action(c.frame, c.action);
}

Cell* port_remove_clear(PortCall& c) {
  Cell* frame = c.frame;
  int action = c.action;
  uint32_t flags = c.flags;
  int64_t index = c.index, tail = c.tail;
  if (action == A_CLEAR && (flags & (PORT_SEEK | PORT_FLAG_10))) {
    handler_call(frame, action);
    *RESULT_CELL = c.pcopy;
    return RESULT_CELL;
  }
  if (flags & (PORT_DIRECT | PORT_SEEK)) raise_bad_port_action(action);
  int64_t count = 1;
  if (action == A_CLEAR) count = tail - index;
  else if (ref_on(frame, ARG_remove::part)) count = part_count(c.port, &frame[ARG_remove::range], index);
  if (index < tail && count != 0) {
    set_port_state_int(c.port, PS_NUM, (int32_t)count);
    set_port_state_int(c.port, PS_INDEX, (int32_t)index);
    if (flags & PORT_PASS_THRU) {
      handler_call(frame, action);
    } else {
      set_port_flags(c.port, flags | PORT_MODIFIED);
      Cell* buf = in_buffer(c.port);
      if (is_series_type(buf->type)) {
        if (count < 0) {   // a position before the index removes backwards
          index += count;
          if (index < 0) index = 0;
          count = -count;
        }
        remove_series(VAL_SERIES(buf), (uint32_t)index, count);
        set_port_state_int(c.port, PS_TAIL, (int32_t)SER_TAIL(VAL_SERIES(buf)));
      }
    }
  }
  return port_at(&c.pcopy, index);
}

Cell* port_open(PortCall& c) {
  if (c.flags & PORT_OPEN) {
    Cell target = *port_field(c.port, PF_TARGET);
    raise_error_arg(ERR_ALREADY_OPEN, &target);
  }
  handler_call(c.frame, A_OPEN);
  Cell* pcopy = &c.pcopy;
  if (!is_any_string(port_state_field(pcopy, PS_WITH)->type))
    set_series(port_state_field(pcopy, PS_WITH), T_STRING, make_string_c("\n"));
  uint32_t flags = port_flags(pcopy);
  set_port_flags(pcopy, (flags & ~PORT_CLOSED) | PORT_OPEN);
  add_open_port(pcopy);
  if (is_buffered(flags)) {
    // A port whose filling fails is closed again at once: its connection
    // or file is not left open until the collector happens to find it.
    try {
      CatchScope scope;
      try {
        read_all_into_buffer(pcopy);
      } catch (const RaiseSignal&) {
        Cell err = *THROWN_CELL;
        scope.restore();
        save_value(&err);
        call_port_action_caught(pcopy, A_CLOSE, nullptr, nullptr, nullptr);
        throw_to_catch(&err);
      }
    } catch (const HaltSignal&) {
      call_port_action_caught(pcopy, A_CLOSE, nullptr, nullptr, nullptr);
      throw;
    }
  }
  *RESULT_CELL = *pcopy;
  return RESULT_CELL;
}

// Reads into the frame's buffer through the handler.  A direct port first
// hands over what its own text reading left in inBuffer, and the LF of a
// CR LF split between two reads is dropped.
Cell* port_read(PortCall& c) {
  Cell* frame = c.frame;
  Cell* port = c.port;
  Cell buf = frame[PSLOT_ARG];
  save_value(&buf);
  if (!is_any_string(buf.type)) raise_error_arg(ERR_INVALID_ARG, &buf);
  uint32_t at = SER_TAIL(VAL_SERIES(&buf));
  int32_t result = 0;
  Cell* in = in_buffer(port);
  bool served = false;
  if ((c.flags & PORT_DIRECT) && in->type == T_STRING && VAL_SERIES(in) != VAL_SERIES(&buf) &&
      count_remaining_units(in) > 0) {
    int32_t num = port_state_int(port, PS_NUM);
    uint32_t have = count_remaining_units(in);
    uint32_t n = num < 0 ? 0 : ((uint32_t)num < have ? (uint32_t)num : have);
    append_series(VAL_SERIES(&buf), VAL_BIN(in), n);
    in = in_buffer(port);
    remove_series(VAL_SERIES(in), 0, VAL_INDEX(in) + n);
    set_val_index(in, 0);
    num -= (int32_t)n;
    set_port_state_int(port, PS_NUM, num);
    result = (int32_t)n;
    served = true;
    if (num > 0) {
      Cell* r = handler_call(frame, A_READ);
      int32_t more = r->type == T_INTEGER ? VAL_INT(r) : 0;
      result = more < 0 ? more : result + more;
    }
  }
  if (!served) {
    Cell* r = handler_call(frame, A_READ);
    result = r->type == T_INTEGER ? VAL_INT(r) : 0;
  }
  if (port_flags(port) & PORT_CR_PENDING) {
    set_port_flags(port, port_flags(port) & ~PORT_CR_PENDING);
    SerH s = VAL_SERIES(&buf);
    if (result > 0 && at < SER_TAIL(s) && STR_HEAD(s)[at] == '\n') {
      remove_series(s, at, 1);
      result--;
      if (result == 0) {
        Cell* r = handler_call(frame, A_READ);
        result = r->type == T_INTEGER ? VAL_INT(r) : 0;
      }
    }
  }
  return result_int(result);
}

Cell* port_update(PortCall& c) {
  if (c.flags & PORT_PASS_THRU) return handler_call(c.frame, c.action);
  if (!is_buffered(c.flags)) {
    handler_call(c.frame, c.action);
    return UNSET_CELL;
  }
  if (c.flags & PORT_MODIFIED) {
    write_back(&c.pcopy);
    set_port_flags(&c.pcopy, port_flags(&c.pcopy) & ~PORT_MODIFIED);
    // The file scheme makes the written data the file's content now.
    if (port_scheme_of(&c.pcopy) == &file_scheme_ops) handler_call(c.frame, A_UPDATE);
  }
  return UNSET_CELL;
}

Cell* port_awake(PortCall& c) {
  Cell* r = handler_call(c.frame, c.action);
  if (r->type == T_NONE) return call_port_awake(&c.pcopy);
  return r;
}

// Actions a closed port still answers.
bool works_closed(int action) {
  switch (action) {
    case A_PATH: case A_INIT: case A_OPEN: case A_CLOSE: case A_QUERY: case A_AWAKE:
    case A_GET_MODES: case A_SET_MODES:
      return true;
    default:
      return false;
  }
}

}  // namespace

Cell* port_action_handler(Cell* frame, int action) {
  if (action == A_MAKE || action == A_TO) return port_from_spec(&frame[PSLOT_ARG], 0);
  Cell* port = &frame[PSLOT_PORT];
  if (port->type != T_PORT) raise_cannot_use(T_PORT, action);
  if (action >= A_SAMEQ && action <= A_STRICT_NOT_EQUALQ) return port_compare(frame, action);
  SaveMark keep;
  PortCall c{frame, action, port, *port, port_flags(port), 0, 0};
  save_value(&c.pcopy);
  if (!works_closed(action) && !(c.flags & PORT_OPEN)) {
    const SchemeOps* ops = port_scheme_of(port);
    if (ops && ops->closed) ops->closed(port, action);
    raise_not_open(port);
  }
  c.index = VAL_INDEX(port);
  c.tail = tail_of(port);

  switch (action) {
    case A_PATH: return port_path(c);
    case A_FIND: case A_SELECT: return port_find(c);
    case A_COPY: return port_copy(c);
    case A_INSERT: case A_CHANGE: return port_insert_change(c);
    case A_REMOVE: case A_CLEAR: return port_remove_clear(c);
    case A_OPEN: return port_open(c);
    case A_READ: return port_read(c);
    case A_UPDATE: return port_update(c);
    case A_CLOSE: return close_port(frame);
    case A_AWAKE: return port_awake(c);
    case A_GET_MODES: return get_modes(frame);
    case A_SET_MODES: return set_modes(frame);
    default:
      if (is_position_action(action)) return port_position(c, action);
      return handler_call(frame, action);
  }
}

Cell* T_Port(Cell* args, int action) {
  return passing_handler_throws([&] { return port_action_handler(args, action); });
}
