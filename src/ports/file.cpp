// The file and directory schemes: resolving and cleaning file paths, the
// handlers on the POSIX layer (src/platform/fs.h), file modes, and the
// ports on the process's standard streams.
//
// Whole-file writes never empty the old file first: a port opened /new (or a
// buffered port whose modified buffer is written back) writes into a
// temporary file beside the target, which replaces the target only when
// everything was written and synced.  A failed write leaves the old file.
// Only a regular file with one link, whose owner and mode the new file can
// keep, is replaced so; anything else (a device, a FIFO, a file with other
// names, another user's file, a directory that takes no new file) is written
// in place, since replacing it would lose what it is.  A temporary file that
// cannot be made for want of room or of an inode is a write error, never a
// reason to write in place.  A regular file written in place (and one that
// write/append adds to) gets its new bytes at close, all at once, after room
// for them was reserved: a full disk leaves it as it was.  A symbolic link is
// followed: the file it names is written.
#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "boot_args.h"
#include "boot_consts.h"
#include "port.h"
#include "kernel/core.h"
#include "platform/fs.h"
#include "platform/signals.h"
#include "ports/security.h"
#include "ports/subsystem.h"
#include "ports/wait.h"

namespace {

// Cells of a file port's misc block.
// M_PENDING: the bytes of a regular file written in place, kept until close
// (a binary; none when the file is written as the bytes come).
enum { M_FD = 0, M_FLAGS, M_PATH, M_TEMP_FD, M_TEMP_PATH, M_FAILED, M_WHOLE, M_SIZE, M_PENDING, M_COUNT };

std::string text_of(const Cell* v) { return std::string((const char*)VAL_BIN(v), count_remaining_units(v)); }

Cell* new_file_value(Cell* out, const std::string& s, uint8_t type = T_FILE) {
  set_series(out, type, make_string(s.data(), (uint32_t)s.size()));
  return out;
}

[[noreturn]] void bad_path(const Cell* v) { raise_error_arg(ERR_ACCESS_INVALID_PATH, v); }

Cell* misc_cell(const Cell* port, int i) {
  Cell* m = port_state_field(port, PS_MISC);
  if (m->type != T_BLOCK || SER_TAIL(VAL_SERIES(m)) < M_COUNT) raise_error_arg(ERR_INVALID_SPEC, port);
  return BLK_AT(VAL_SERIES(m), (uint32_t)i);
}
int misc_int(const Cell* port, int i) {
  Cell* c = misc_cell(port, i);
  return c->type == T_INTEGER ? VAL_INT(c) : -1;
}
void set_misc_int(const Cell* port, int i, int v) { set_integer(misc_cell(port, i), v); }

std::string full_path(const Cell* port) { return text_of(misc_cell(port, M_PATH)); }

// The full path as a file value (error arguments, security targets).
Cell* full_path_value(const Cell* port, Cell* out) { return new_file_value(out, full_path(port)); }

std::string local_of(const std::string& file_text) {
  Cell v;
  new_file_value(&v, file_text);
  save_value(&v);
  return file_to_local_path((const uint8_t*)file_text.data(), file_text.size(), &v);
}

[[noreturn]] void write_error(const Cell* port) {
  Cell v = *port_field(port, PF_TARGET);
  raise_error_arg(ERR_WRITE_ERROR, &v);
}

[[noreturn]] void cannot_open(const Cell* port) {
  Cell v;
  full_path_value(port, &v);
  save_value(&v);
  raise_error_arg(ERR_CANNOT_OPEN, &v);
}

// Ctrl+C or SIGTERM while blocked (standard input, a FIFO): the evaluation
// stops as it would anywhere else.
[[noreturn]] void halt_for_escape() {
  if (termination_requested()) do_halt();   // ends the interpreter
  print_escape_and_halt();
}

void security(const Cell* port, int action) {
  Cell v;
  full_path_value(port, &v);
  save_value(&v);
  check_security(action, SEC_FILE, &v);
}

void set_size_field(Cell* field, int64_t size) {
  // An integer holds sizes below 2 GiB; larger ones stay exact as a decimal.
  if (size <= 0x7fffffff) set_integer(field, (int32_t)size);
  else set_decimal(field, (double)size);
}

void set_file_info(const Cell* port, const FsInfo& info) {
  set_size_field(port_field(port, PF_SIZE), info.size);
  *misc_cell(port, M_SIZE) = *port_field(port, PF_SIZE);
  date_from_time_t((time_t)info.mtime_sec, 0, port_field(port, PF_DATE));
  init_word(port_field(port, PF_STATUS), intern_word(info.is_dir ? "directory" : "file"));
}

uint32_t allow_mode(uint32_t flags) {
  // /allow makes a file read-only unless write access is named.
  uint32_t mode = 0444;
  if (flags & PORT_ACCESS_WRITE) mode |= 0222;
  if (flags & PORT_ACCESS_EXECUTE) mode |= 0111;
  return mode & ~fs_umask();
}

// ---- whole-file replacement -------------------------------------------------------------

bool replacing(const Cell* port) { return misc_int(port, M_TEMP_FD) >= 0; }

int write_fd(const Cell* port) {
  int t = misc_int(port, M_TEMP_FD);
  return t >= 0 ? t : misc_int(port, M_FD);
}

// Starts writing the file's new content into a temporary file with `mode`
// (-1: the old file's); false when the file is to be written in place.  No
// room for the temporary file is a write error: the old file stays.
bool start_replacement(const Cell* port, int64_t mode) {
  std::string target = fs_replace_target(local_of(full_path(port)));
  std::string temp;
  int fd = fs_start_replacement(target, mode, &temp);
  if (fd == FS_IN_PLACE) return false;
  if (fd < 0) write_error(port);
  // The path value is made before the port records the file: with no room
  // for it the port must not be left holding a descriptor without its path.
  Cell t;
  try {
    new_file_value(&t, temp, T_STRING);
  } catch (RaiseSignal&) {
    fs_close(fd);
    fs_unlink(temp);
    throw;
  }
  set_misc_int(port, M_TEMP_FD, fd);
  *misc_cell(port, M_TEMP_PATH) = t;
  set_logic(misc_cell(port, M_FAILED), false);
  return true;
}

void drop_replacement(const Cell* port) {
  int t = misc_int(port, M_TEMP_FD);
  if (t < 0) return;
  fs_close(t);
  if (t == misc_int(port, M_FD)) set_misc_int(port, M_FD, -1);
  fs_unlink(text_of(misc_cell(port, M_TEMP_PATH)));
  set_misc_int(port, M_TEMP_FD, -1);
  set_none(misc_cell(port, M_TEMP_PATH));
}

// ---- in place, all at once ---------------------------------------------------------------

bool pending(const Cell* port) { return misc_cell(port, M_PENDING)->type == T_BINARY; }

// A regular file written in place keeps its old bytes until close.
void start_pending(const Cell* port) {
  Cell b;
  set_series(&b, T_BINARY, make_string(nullptr, 0));
  *misc_cell(port, M_PENDING) = b;
}

// Writes the kept bytes: at the end of the file for write/append, else as
// its whole content.  Nothing is written after a failure.
void commit_pending(const Cell* port) {
  if (!pending(port)) return;
  Cell b = *misc_cell(port, M_PENDING);
  save_value(&b);
  set_none(misc_cell(port, M_PENDING));
  if (is_true(misc_cell(port, M_FAILED))) return;
  bool append = misc_int(port, M_FLAGS) & PORT_APPEND;
  set_misc_int(port, M_FLAGS, misc_int(port, M_FLAGS) & ~(int)PORT_APPEND);
  if (fs_write_reserved(misc_int(port, M_FD), VAL_BIN(&b), SER_TAIL(VAL_SERIES(&b)), append ? -1 : 0, !append) != 0)
    write_error(port);
}

// Makes the temporary file the file: synced, then renamed over the target.
void commit_replacement(const Cell* port) {
  commit_pending(port);
  int t = misc_int(port, M_TEMP_FD);
  if (t < 0) return;
  if (is_true(misc_cell(port, M_FAILED))) {
    drop_replacement(port);
    return;
  }
  std::string target = fs_replace_target(local_of(full_path(port)));
  int rc = fs_fsync(t);
  if (rc == 0) rc = fs_rename_over(text_of(misc_cell(port, M_TEMP_PATH)), target);
  if (rc != 0) {
    drop_replacement(port);
    write_error(port);
  }
  int fd = misc_int(port, M_FD);
  if (fd >= 0 && fd != t) fs_close(fd);
  set_misc_int(port, M_FD, t);
  set_misc_int(port, M_TEMP_FD, -1);
  set_none(misc_cell(port, M_TEMP_PATH));
}

// ---- init, open, read, write ---------------------------------------------------------------

void file_port_init(Cell* frame) {
  Cell* port = &frame[PSLOT_PORT];
  Cell* spec = &frame[PSLOT_ARG];
  if (spec->type == T_FILE) {
    set_none(port_field(port, PF_PATH));
    *port_field(port, PF_TARGET) = *spec;
  }
  Cell base = *port_field(port, PF_PATH);
  Cell target = *port_field(port, PF_TARGET);
  save_value(&base);
  save_value(&target);
  std::string full = resolve_file_path(&base, &target);
  SerH misc = make_block(nullptr, M_COUNT);
  Cell mv;
  set_series(&mv, T_BLOCK, misc);
  save_value(&mv);
  set_integer(append_value(misc), -1);
  set_integer(append_value(misc), 0);
  new_file_value(append_value(misc), full, T_STRING);
  set_integer(append_value(misc), -1);
  set_none(append_value(misc));
  set_logic(append_value(misc), false);
  set_logic(append_value(misc), false);
  set_none(append_value(misc));
  set_none(append_value(misc));
  *port_state_field(port, PS_MISC) = mv;
  size_t slash = full.rfind('/');
  std::string dir = full.substr(0, slash + 1), name = full.substr(slash + 1);
  if (name.empty() && dir.size() > 1 && port_state_int(port, PS_FUNC) == find_scheme_row(canonical_word("file"))) {
    // A file port on "x/": its target is the last segment.
    size_t s2 = dir.rfind('/', dir.size() - 2);
    name = dir.substr(s2 + 1);
    dir = dir.substr(0, s2 + 1);
  }
  Cell t;
  new_file_value(&t, name);
  *port_field(port, PF_TARGET) = t;
  new_file_value(&t, dir);
  *port_field(port, PF_PATH) = t;
}

int32_t file_read(const Cell* port, uint8_t* dest, int64_t count);

void file_open(const Cell* port) {
  uint32_t flags = port_flags(port);
  Cell* custom = port_state_field(port, PS_CUSTOM);
  if (custom->type == T_BLOCK) {
    Cell* c = VAL_BLK(custom);
    uint32_t n = count_remaining_units(custom);
    for (uint32_t i = 0; i + 1 < n; i++)
      if (is_word_kind(c[i].type) && VAL_CANON(&c[i]) == canonical_word("fork") &&
          is_any_string(c[i + 1].type) && text_of(&c[i + 1]) != "data")
        cannot_open(port);
  }
  bool rd = flags & PORT_READ, wr = flags & (PORT_WRITE | PORT_APPEND);
  security(port, rd && !wr ? SEC_ACT_READ : SEC_ACT_WRITE);
  if (!rd && !wr) cannot_open(port);
  std::string local = local_of(full_path(port));

  int fd = -1;
  bool replaced = false;
  if (wr && (flags & PORT_NEW) && !(flags & (PORT_SEEK | PORT_APPEND)) && is_true(misc_cell(port, M_WHOLE))) {
    // The new content goes to a temporary file until close.
    std::string target = fs_replace_target(local);
    FsInfo info;
    bool exists = fs_stat(target, &info) == 0;
    if (exists && (info.is_dir || access(target.c_str(), W_OK) != 0)) cannot_open(port);
    if (start_replacement(port, (flags & PORT_ALLOW) ? (int64_t)allow_mode(flags) : -1)) {
      fd = misc_int(port, M_TEMP_FD);
      set_misc_int(port, M_FD, fd);
      replaced = true;
    }
  }
  // A whole-file write in place: a regular file is cut only when its new
  // bytes are written, at close.
  bool whole = wr && !(flags & PORT_SEEK) && ((flags & (PORT_NEW | PORT_APPEND))) && is_true(misc_cell(port, M_WHOLE));
  if (!replaced) {
    int of = (rd ? FS_READ : 0) | (wr ? FS_WRITE | FS_CREATE : 0) | ((flags & PORT_SEEK) ? FS_RANDOM : FS_SEQUENTIAL);
    if (wr && (flags & PORT_NEW) && !whole) of |= FS_TRUNCATE;
    FsInfo before;
    bool existed = fs_stat(local, &before) == 0;
    // An open or a write may block (a FIFO, a full pipe), and a signal that
    // came before it would not interrupt it: a pending one halts first.
    if (escape_pending) halt_for_escape();
    fd = fs_open(local, of, (flags & PORT_ALLOW) ? allow_mode(flags) : 0666u);
    if (fd == -EINTR) halt_for_escape();
    if (fd < 0) cannot_open(port);
    set_misc_int(port, M_FD, fd);
    FsInfo now;
    if (whole && fs_fstat(fd, &now) == 0 && now.is_regular && !now.is_dir) start_pending(port);
    else if (whole && (flags & PORT_NEW) && fs_cut_in_place(fd) != 0) write_error(port);
    // Modes change only once the open has succeeded.
    if ((flags & PORT_ALLOW) && existed) fs_fchmod(fd, allow_mode(flags));
  }
  // A size the script set before opening limits the read; one this layer
  // set at an earlier open is replaced by the file's size now.
  Cell asked = *port_field(port, PF_SIZE);
  bool keep_size = asked.type == T_INTEGER && VAL_INT(&asked) >= 0 &&
                   !(misc_cell(port, M_SIZE)->type == T_INTEGER && VAL_INT(misc_cell(port, M_SIZE)) == VAL_INT(&asked));
  FsInfo info;
  bool known = fs_fstat(fd, &info) == 0;
  if (known) {
    if ((flags & PORT_SEEK) && !info.is_regular) {
      fs_close(fd);
      set_misc_int(port, M_FD, -1);
      drop_replacement(port);
      cannot_open(port);
    }
    set_file_info(port, info);
    if (keep_size && (int64_t)VAL_INT(&asked) < info.size) *port_field(port, PF_SIZE) = asked;
  } else {
    set_integer(port_field(port, PF_SIZE), 0);
  }
  set_misc_int(port, M_FLAGS, (int)flags);
  // /skip: reading starts that many bytes into the file.
  int32_t skip = port_state_int(port, PS_INDEX);
  if ((flags & PORT_SKIP) && !(flags & PORT_SEEK) && skip > 0 && info.is_regular) {
    if (fs_seek_set(fd, skip) < 0) cannot_open(port);
    Cell* sz = port_field(port, PF_SIZE);
    if (sz->type == T_INTEGER) set_integer(sz, VAL_INT(sz) > skip ? VAL_INT(sz) - skip : 0);
    else if (sz->type == T_DECIMAL) set_size_field(sz, info.size > skip ? info.size - skip : 0);
    *misc_cell(port, M_SIZE) = *sz;
    set_port_state_int(port, PS_INDEX, 0);
  } else if ((flags & PORT_SKIP) && !(flags & PORT_SEEK) && (flags & PORT_READ) && skip > 0 && known &&
             !info.is_dir) {
    // A device or FIFO cannot be positioned: the bytes skipped are read
    // and dropped.
    uint8_t drop[4096];
    for (int64_t left = skip; left > 0;) {
      int32_t r = file_read(port, drop, left < (int64_t)sizeof drop ? left : (int64_t)sizeof drop);
      if (r <= 0) break;
      left -= r;
    }
    set_port_state_int(port, PS_INDEX, 0);
  }
  if (flags & PORT_SEEK) {
    if (info.size > 0x7fffffff) {
      Cell* sz = port_field(port, PF_SIZE);
      fs_close(fd);
      set_misc_int(port, M_FD, -1);
      raise_error_arg(ERR_OUT_OF_RANGE, sz);
    }
    set_port_state_int(port, PS_TAIL, (int32_t)info.size);
    set_misc_int(port, M_FLAGS, (int)(flags & ~PORT_APPEND));
  }
}

int32_t file_read(const Cell* port, uint8_t* dest, int64_t count) {
  if (count <= 0) return 0;   // never hand read() a count below 1
  int fd = misc_int(port, M_FD);
  if (fd < 0) return -1;
  int64_t off = (port_flags(port) & PORT_SEEK) ? port_state_int(port, PS_INDEX) : -1;
  int64_t r = fs_read(fd, dest, (size_t)count, off);
  if (r == -EINTR) halt_for_escape();
  // Only a count of 0 is the end of a file: a failed read (an I/O error, a
  // /proc file that refuses) is data not had, never a shorter file.  The
  // process's standard input keeps ending there, as it always has.
  if (r < 0 && !(port_flags(port) & PORT_STD_HANDLE)) {
    Cell v;
    full_path_value(port, &v);
    save_value(&v);
    raise_error_arg(ERR_READ_ERROR, &v);
  }
  return r < 0 ? -1 : (int32_t)r;
}

int32_t file_write(const Cell* port, const uint8_t* src, int64_t count) {
  if (count <= 0) return 0;
  if (pending(port) && !replacing(port)) {
    Cell b = *misc_cell(port, M_PENDING);
    append_series(VAL_SERIES(&b), src, (uint32_t)count);
    return (int32_t)count;
  }
  int fd = write_fd(port);
  if (fd < 0) return -1;
  int mflags = misc_int(port, M_FLAGS);
  if (mflags & PORT_APPEND) {
    if (fs_seek_end(fd) < 0) return -1;
    set_misc_int(port, M_FLAGS, mflags & ~(int)PORT_APPEND);
  }
  bool seek = port_flags(port) & PORT_SEEK;
  int64_t off = seek ? port_state_int(port, PS_INDEX) : -1;
  if (escape_pending) halt_for_escape();   // see file_open
  int64_t w = fs_write(fd, src, (size_t)count, off);
  if (w < 0) {
    set_logic(misc_cell(port, M_FAILED), true);
    if (w == -EINTR) halt_for_escape();
    return -1;
  }
  if (seek && off + w > port_state_int(port, PS_TAIL)) set_port_state_int(port, PS_TAIL, (int32_t)(off + w));
  return (int32_t)w;
}

// ---- query and modes -------------------------------------------------------------------------

Cell* file_query(const Cell* port) {
  // What a file is, how big and how old, is read from it like its bytes.
  security(port, SEC_ACT_READ);
  std::string full = full_path(port);
  FsInfo info;
  if (fs_stat(local_of(full), &info) != 0) return FALSE_CELL;
  set_file_info(port, info);
  Cell* target = port_field(port, PF_TARGET);
  if (target->type == T_FILE) {
    std::string t = text_of(target);
    if (info.is_dir && !t.empty() && t.back() != '/') t += '/';
    if (!info.is_dir && !t.empty() && t.back() == '/') t.pop_back();
    Cell v;
    new_file_value(&v, t);
    *port_field(port, PF_TARGET) = v;
  }
  if (info.is_dir) {
    Cell* in = port_state_field(port, PS_IN);
    set_integer(port_field(port, PF_SIZE), in->type == T_BLOCK ? (int32_t)SER_TAIL(VAL_SERIES(in)) : 0);
  }
  return NONE_CELL;
}

// The modes a file answers, in the order file-modes lists them (full-path,
// last, is answered but not listed).
#define FILE_MODE_ROWS(X)                                                                   \
  X(FM_CREATION_DATE, "creation-date")                                                      \
  X(FM_ACCESS_DATE, "access-date")                                                          \
  X(FM_MODIFICATION_DATE, "modification-date")                                              \
  X(FM_OWNER_WRITE, "owner-write")                                                          \
  X(FM_ARCHIVED, "archived")                                                                \
  X(FM_HIDDEN, "hidden")                                                                    \
  X(FM_SYSTEM, "system")                                                                    \
  X(FM_FULL_PATH, "full-path")
#define FILE_MODE_ENUM(row, word) row,
#define FILE_MODE_WORD(row, word) word,
enum FileModeRow { FILE_MODE_ROWS(FILE_MODE_ENUM) FM_COUNT };
const char* const file_mode_words[] = {FILE_MODE_ROWS(FILE_MODE_WORD)};
#undef FILE_MODE_ENUM
#undef FILE_MODE_WORD

int file_mode_row(const Cell* w) {
  for (int i = 0; i < FM_COUNT; i++)
    if (VAL_CANON(w) == canonical_word(file_mode_words[i])) return i;
  return -1;
}

bool is_hidden_name(const std::string& full) {
  std::string f = full;
  if (!f.empty() && f.back() == '/') f.pop_back();
  size_t s = f.rfind('/');
  return s != std::string::npos && s + 1 < f.size() && f[s + 1] == '.';
}

void get_file_modes(const Cell* port, Cell* pairs_cell) {
  SerH pairs = VAL_SERIES(pairs_cell);
  bool looked = false;
  FsInfo info;
  std::string full = full_path(port);
  for (uint32_t i = 0; i + 1 < SER_TAIL(pairs); i += 2) {
    Cell* w = BLK_AT(pairs, i);
    if (BLK_AT(pairs, i + 1)->type != T_UNSET) continue;
    Cell v;
    int row = file_mode_row(w);
    Sym canon = VAL_CANON(w);
    if (row >= 0 && row != FM_FULL_PATH && !looked) {
      security(port, SEC_ACT_READ);
      if (fs_stat(local_of(full), &info) != 0) cannot_open(port);
      looked = true;
    }
    switch (row) {
      case FM_CREATION_DATE: date_from_time_t((time_t)info.ctime_sec, 0, &v); break;
      case FM_ACCESS_DATE: date_from_time_t((time_t)info.atime_sec, 0, &v); break;
      case FM_MODIFICATION_DATE: date_from_time_t((time_t)info.mtime_sec, 0, &v); break;
      case FM_OWNER_WRITE: set_logic(&v, (info.mode & 0200) != 0); break;
      case FM_ARCHIVED: case FM_SYSTEM: set_logic(&v, false); break;
      case FM_HIDDEN: set_logic(&v, is_hidden_name(full)); break;
      case FM_FULL_PATH: new_file_value(&v, full); break;
      default:
        if (canon == canonical_word("file-modes") || canon == canonical_word("copy-modes")) {
          SerH b = make_block(nullptr, FM_FULL_PATH);
          set_series(&v, T_BLOCK, b);
          save_value(&v);
          for (int k = 0; k < FM_FULL_PATH; k++) init_word(append_value(b), intern_word(file_mode_words[k]));
        } else if (canon == canonical_word("forks")) {
          SerH b = make_block(nullptr, 1);
          set_series(&v, T_BLOCK, b);
          save_value(&v);
          new_file_value(append_value(b), "data", T_STRING);
        } else {
          raise_error_arg(ERR_INVALID_ARG, w);
        }
    }
    *BLK_AT(pairs, i + 1) = v;
  }
}

void set_file_modes(const Cell* port, const Cell* pairs_cell) {
  security(port, SEC_ACT_WRITE);
  SerH pairs = VAL_SERIES(pairs_cell);
  std::string local = local_of(full_path(port));
  FsInfo info;
  bool looked = false;
  int64_t atime = -1, mtime = -1;
  bool chmod_needed = false;
  uint32_t mode = 0;
  for (uint32_t i = 0; i + 1 < SER_TAIL(pairs); i += 2) {
    Cell* w = BLK_AT(pairs, i);
    Cell* v = BLK_AT(pairs, i + 1);
    int row = file_mode_row(w);
    if (row < 0 || row == FM_FULL_PATH) raise_error_arg(ERR_INVALID_ARG, w);
    if (row <= FM_MODIFICATION_DATE) {
      if (v->type != T_DATE) raise_error_arg(ERR_INVALID_ARG, v);
      int64_t t = (int64_t)date_to_time_t(v);
      if (row == FM_ACCESS_DATE) atime = t;
      else if (row == FM_MODIFICATION_DATE) mtime = t;
      // creation-date: Linux keeps no settable creation time; it stays.
      continue;
    }
    if (v->type != T_LOGIC) raise_error_arg(ERR_INVALID_ARG, v);
    if (!looked) {
      if (fs_stat(local, &info) != 0) cannot_open(port);
      mode = info.mode;
      looked = true;
    }
    if (row == FM_OWNER_WRITE) {
      uint32_t w_bits = 0222 & ~fs_umask();
      if (!w_bits) w_bits = 0200;
      mode = VAL_LOGIC(v) ? (mode | (0200 | w_bits)) : (mode & ~0222u);
      chmod_needed = true;
    } else {
      // Archive, hidden and system attributes do not exist here: only their
      // current value can be "set".
      bool current = row == FM_HIDDEN ? is_hidden_name(full_path(port)) : false;
      if (VAL_LOGIC(v) != current) raise_error_arg(ERR_INVALID_ARG, w);
    }
  }
  if (chmod_needed && fs_chmod(local, mode) != 0) cannot_open(port);
  if ((atime >= 0 || mtime >= 0) && fs_set_times(local, atime, mtime) != 0) cannot_open(port);
}

// ---- directories ---------------------------------------------------------------------------------

void read_directory(const Cell* port) {
  security(port, SEC_ACT_READ);
  std::vector<FsDirEntry> entries;
  if (fs_list_dir(local_of(full_path(port)), &entries) != 0) cannot_open(port);
  SerH blk = make_block(nullptr, (uint32_t)entries.size());
  Cell bv;
  set_series(&bv, T_BLOCK, blk);
  save_value(&bv);
  for (auto& e : entries) new_file_value(append_value(blk), e.is_dir ? e.name + "/" : e.name);
  *port_state_field(port, PS_IN) = bv;
}

std::string join_dir(const Cell* port, const std::string& name) {
  std::string full = full_path(port);
  if (full.empty() || full.back() != '/') full += '/';
  return full + name;
}

std::string strip_slash(std::string s) {
  if (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// A rename or delete acts on the entry, a link itself rather than what it
// names: the security check looks at the entry.
void file_rename(const Cell* port, const Cell* old_name, const std::string& new_name) {
  std::string from = join_dir(port, text_of(old_name));
  std::string to = join_dir(port, new_name);
  check_entry_security(SECURITY_ACT_RENAME, from);
  Cell v2;
  new_file_value(&v2, to);
  save_value(&v2);
  check_security(SECURITY_ACT_RENAME, SEC_FILE, &v2);
  if (fs_rename_noreplace(strip_slash(local_of(from)), strip_slash(local_of(to))) != 0)
    raise_error_arg(ERR_NO_RENAME, old_name);
}

void file_delete(const Cell* port, const Cell* name) {
  std::string n = text_of(name);
  std::string full = join_dir(port, n);
  check_entry_security(SECURITY_ACT_DELETE, full);
  std::string local = local_of(full);
  int rc = !n.empty() && n.back() == '/' ? fs_rmdir(strip_slash(local)) : fs_unlink(local);
  if (rc != 0) raise_error_arg(ERR_NO_DELETE, name);
}

void make_directory(const Cell* port) {
  security(port, SECURITY_ACT_MAKE_DIR);
  if (fs_mkdir(strip_slash(local_of(full_path(port)))) != 0) {
    Cell v;
    full_path_value(port, &v);
    save_value(&v);
    raise_error_arg(ERR_NO_MAKE_DIR, &v);
  }
}

Cell* entries_of(const Cell* port) {
  Cell* in = port_state_field(port, PS_IN);
  if (in->type != T_BLOCK) raise_error(ERR_PAST_END);
  return in;
}

uint32_t dir_position(const Cell* port) {
  Cell* in = entries_of(port);
  return VAL_INDEX(in) + (uint32_t)port_state_int(port, PS_INDEX);
}

std::string name_from(const Cell* v) {
  if (is_any_string(v->type)) return text_of(v);
  if (is_word_kind(v->type)) return symbol_name(VAL_SYM(v));
  raise_error_arg(ERR_INVALID_ARG, v);
}

}  // namespace

// ---- paths ------------------------------------------------------------------------------------------

std::string clean_file_path(const std::string& path_in, const Cell* value) {
  if (path_in.find('\0') != std::string::npos) bad_path(value);
  std::string path = path_in;
  if (path.compare(0, 2, "//") == 0) {
    // Each extra leading "/" takes one more leading segment of the script
    // directory.
    size_t extra = 0;
    while (extra + 1 < path.size() && path[extra + 1] == '/') extra++;
    Cell* script = get_system_object_field(SYS_SCRIPT);
    Cell* dir = script->type == T_OBJECT ? CTX_VALUE(VAL_CTX(script), SYS_SCRIPT_PATH) : nullptr;
    std::string base = dir && dir->type == T_FILE ? text_of(dir) : "/";
    if (base == "/" || base.empty()) bad_path(value);
    size_t pos = 0;
    for (size_t k = 0; k < extra; k++) {
      size_t next = base.find('/', pos + 1);
      if (next == std::string::npos) bad_path(value);
      pos = next;
    }
    path = base.substr(0, pos) + path.substr(extra);
  }
  std::vector<std::string> kept;
  size_t i = 1;
  bool dir_end = path.size() > 1 && path.back() == '/';
  if (path.empty() || path[0] != '/') bad_path(value);
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string seg = path.substr(i, j - i);
    bool last = j >= path.size() || (j + 1 == path.size());
    if (seg.empty()) {
      if (j < path.size() || i < path.size()) bad_path(value);
      break;
    }
    if (seg == ".") {
      if (last) dir_end = true;
    } else if (seg == "..") {
      if (kept.empty()) bad_path(value);
      kept.pop_back();
      if (last) dir_end = true;
    } else {
      kept.push_back(seg);
    }
    if (j + 1 == path.size()) break;
    i = j + 1;
  }
  std::string out = "/";
  for (size_t k = 0; k < kept.size(); k++) {
    out += kept[k];
    if (k + 1 < kept.size() || dir_end) out += '/';
  }
  return out;
}

std::string file_to_local_path(const uint8_t* text, size_t len, const Cell* value) {
  std::string s;
  if (!fs_local_path(text, len, &s)) raise_error_arg(ERR_ACCESS_INVALID_PATH, value);
  return s;
}

std::string local_to_file_path(const uint8_t* text, size_t len) { return fs_file_path(text, len); }

std::string resolve_file_path(const Cell* base, const Cell* file) {
  if (file->type != T_FILE) bad_path(file);
  std::string t = text_of(file);
  if (!t.empty() && t[0] == '/') {
    if (base->type != T_NONE) bad_path(file);
    return clean_file_path(t, file);
  }
  std::string b;
  if (base->type == T_NONE) {
    Cell* script = get_system_object_field(SYS_SCRIPT);
    Cell* dir = script->type == T_OBJECT ? CTX_VALUE(VAL_CTX(script), SYS_SCRIPT_PATH) : nullptr;
    if (dir && dir->type == T_PORT) dir = port_field(dir, PF_PATH);
    if (!dir || !is_any_string(dir->type)) {
      b = fs_getcwd();
    } else {
      b = text_of(dir);
    }
  } else if (base->type == T_PORT) {
    Cell* p = port_field(base, PF_PATH);
    if (!is_any_string(p->type)) bad_path(file);
    b = text_of(p);
  } else if (base->type == T_FILE) {
    b = text_of(base);
  } else {
    bad_path(file);
  }
  if (b.empty() || b[0] != '/' || b.back() != '/') bad_path(file);
  return clean_file_path(b + t, file);
}

namespace {
// Sets a flag cell of a file port's misc block; other values are left alone.
void mark_file_port(const Cell* port, int which) {
  if (port->type != T_PORT || port_scheme_of(port) != &file_scheme_ops) return;
  Cell* m = port_state_field(port, PS_MISC);
  if (m->type == T_BLOCK && SER_TAIL(VAL_SERIES(m)) >= M_COUNT) set_logic(misc_cell(port, which), true);
}
}  // namespace

void file_port_whole_write(const Cell* port) { mark_file_port(port, M_WHOLE); }

void file_port_abort(const Cell* port) { mark_file_port(port, M_FAILED); }

// ---- handlers ----------------------------------------------------------------------------------------

namespace {

Cell* file_on_init(Cell* frame, Cell& port) {
  file_port_init(frame);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* file_on_open(Cell*, Cell& port) {
  if (!(port_flags(&port) & PORT_WITH))
    set_series(port_state_field(&port, PS_WITH), T_STRING, make_line_terminator_string());
  set_port_state_int(&port, PS_TAIL, 0);
  file_open(&port);
  return UNSET_CELL;
}

Cell* file_on_read(Cell* frame, Cell& port) {
  Cell buf = frame[PSLOT_ARG];
  check_handler_buffer(&buf);
  int32_t num = port_state_int(&port, PS_NUM);
  if (num < 1) return result_int(0);
  SerH s = VAL_SERIES(&buf);
  uint32_t want = (uint32_t)num;
  if (want > (1u << 30)) want = 1u << 30;
  int32_t r = file_read(&port, reserve_at_tail(s, want), want);
  if (r < 1) return result_int(r);
  advance_tail(s, (uint32_t)r);
  return result_int(r);
}

Cell* file_on_write(Cell* frame, Cell& port) {
  Cell buf = frame[PSLOT_ARG];
  check_handler_buffer(&buf);
  // Never past the buffer's own data, whatever length was asked for.
  int64_t have = count_remaining_units(&buf);
  int64_t n = (port_flags(&port) & PORT_SEEK) ? have : port_state_int(&port, PS_NUM);
  if (n > have) n = have;
  if (n < 0) n = 0;
  return result_int(file_write(&port, VAL_BIN(&buf), n));
}

Cell* file_on_clear(Cell*, Cell& port) {
  uint32_t f = port_flags(&port);
  if ((f & PORT_SEEK) && (f & PORT_WRITE)) {
    int32_t at = (int32_t)VAL_INDEX(&port);
    if (fs_truncate(misc_int(&port, M_FD), at) != 0) write_error(&port);
    set_port_state_int(&port, PS_TAIL, at);
  }
  return UNSET_CELL;
}

Cell* file_on_truncate(Cell*, Cell& port) {
  if (port_flags(&port) & PORT_STD_HANDLE) return UNSET_CELL;
  if (replacing(&port)) {
    fs_truncate(write_fd(&port), 0);
    set_logic(misc_cell(&port, M_FAILED), false);
  } else if (pending(&port)) {
    set_series_tail(VAL_SERIES(misc_cell(&port, M_PENDING)), 0);
    set_logic(misc_cell(&port, M_FAILED), false);
  } else if (port_flags(&port) & PORT_SEEK) {
    if (fs_truncate(misc_int(&port, M_FD), 0) != 0) write_error(&port);
  } else {
    // The old content stays until the new one is complete: the file is
    // replaced, or its new bytes go in place all at once at close; a
    // device is written as the bytes come.
    if (!start_replacement(&port, -1)) {
      FsInfo info;
      int fd = misc_int(&port, M_FD);
      if (fs_fstat(fd, &info) == 0 && info.is_regular && !info.is_dir) start_pending(&port);
      else if (fs_cut_in_place(fd) != 0) write_error(&port);
    }
  }
  return UNSET_CELL;
}

Cell* file_on_update(Cell*, Cell& port) {
  commit_replacement(&port);
  return UNSET_CELL;
}

Cell* file_on_close(Cell*, Cell& port) {
  uint32_t f = port_flags(&port);
  if (f & PORT_STD_HANDLE) return UNSET_CELL;
  Cell* m = port_state_field(&port, PS_MISC);
  if (m->type != T_BLOCK) return UNSET_CELL;
  struct CloseFd {
    Cell* port;
    ~CloseFd() {
      drop_replacement(port);
      set_none(misc_cell(port, M_PENDING));
      int fd = misc_int(port, M_FD);
      if (fd >= 0) fs_close(fd);
      set_misc_int(port, M_FD, -1);
    }
  } closer{&port};
  commit_replacement(&port);
  return UNSET_CELL;
}

Cell* file_on_query(Cell*, Cell& port) {
  return file_query(&port);
}

Cell* file_on_get_modes(Cell* frame, Cell& port) {
  get_file_modes(&port, &frame[PSLOT_ARG]);
  return UNSET_CELL;
}

Cell* file_on_set_modes(Cell* frame, Cell& port) {
  set_file_modes(&port, &frame[PSLOT_ARG]);
  return UNSET_CELL;
}

}  // namespace

const SchemeOps file_scheme_ops = {
    .init = file_on_init,
    .open = file_on_open,
    .read = file_on_read,
    .write = file_on_write,
    .close = file_on_close,
    .query = file_on_query,
    .update = file_on_update,
    .clear = file_on_clear,
    .truncate = file_on_truncate,
    .get_modes = file_on_get_modes,
    .set_modes = file_on_set_modes,
};

namespace {

Cell* directory_on_open(Cell*, Cell& port) {
  if (port_flags(&port) & PORT_NEW) make_directory(&port);
  if (port_state_field(&port, PS_IN)->type != T_BLOCK) read_directory(&port);
  set_port_flags(&port, port_flags(&port) | PORT_PASS_THRU);
  set_port_state_int(&port, PS_TAIL, (int32_t)SER_TAIL(VAL_SERIES(port_state_field(&port, PS_IN))));
  return UNSET_CELL;
}

Cell* directory_on_pick(Cell*, Cell& port) {
  Cell* in = entries_of(&port);
  uint32_t pos = (uint32_t)port_state_int(&port, PS_INDEX) + VAL_INDEX(in);
  if (pos >= SER_TAIL(VAL_SERIES(in))) return NONE_CELL;
  return BLK_AT(VAL_SERIES(in), pos);
}

Cell* directory_on_find(Cell* frame, Cell& port) {
  Cell f[ARG_find::COUNT + 1];
  for (int i = 0; i < ARG_find::COUNT; i++) f[i] = frame[i];
  Cell blk = *entries_of(&port);
  save_value(&blk);
  set_val_index(&blk, VAL_INDEX(&port));
  f[0] = blk;
  if (f[ARG_find::range].type == T_PORT && VAL_CTX(&f[ARG_find::range]) == VAL_CTX(&port)) {
    uint32_t i = VAL_INDEX(&f[ARG_find::range]);
    f[ARG_find::range] = blk;
    set_val_index(&f[ARG_find::range], i);
  }
  Cell* r = type_action_table[T_BLOCK](f, A_FIND);
  if (is_any_block(r->type) && VAL_SERIES(r) == VAL_SERIES(&blk)) {
    uint32_t idx = VAL_INDEX(r);
    set_port_state_int(&port, PS_TAIL, (int32_t)SER_TAIL(VAL_SERIES(&blk)));
    *RESULT_CELL = port;
    set_val_index(RESULT_CELL, idx);
    return RESULT_CELL;
  }
  return r;
}

Cell* directory_on_copy(Cell*, Cell& port) {
  Cell* in = entries_of(&port);
  uint32_t pos = dir_position(&port);
  uint32_t tail = SER_TAIL(VAL_SERIES(in));
  int32_t num = port_state_int(&port, PS_NUM);
  uint32_t n = pos >= tail || num <= 0 ? 0 : ((uint32_t)num < tail - pos ? (uint32_t)num : tail - pos);
  set_series(RESULT_CELL, T_BLOCK, copy_block_part(VAL_SERIES(in), pos, n, false));
  return RESULT_CELL;
}

Cell* directory_on_remove(Cell*, Cell& port) {
  int32_t num = port_state_int(&port, PS_NUM);
  for (int32_t k = 0; k < num; k++) {
    Cell* in = entries_of(&port);
    uint32_t pos = dir_position(&port);
    if (pos >= SER_TAIL(VAL_SERIES(in))) break;
    Cell name = *BLK_AT(VAL_SERIES(in), pos);
    save_value(&name);
    file_delete(&port, &name);
    in = entries_of(&port);
    remove_series(VAL_SERIES(in), pos, 1);
    set_port_state_int(&port, PS_TAIL, (int32_t)SER_TAIL(VAL_SERIES(in)));
  }
  *RESULT_CELL = port;
  return RESULT_CELL;
}

Cell* directory_on_change(Cell* frame, Cell& port) {
  Cell* in = entries_of(&port);
  uint32_t pos = dir_position(&port);
  if (pos >= SER_TAIL(VAL_SERIES(in))) raise_error(ERR_PAST_END);
  Cell old = *BLK_AT(VAL_SERIES(in), pos);
  save_value(&old);
  std::string to = name_from(&frame[PSLOT_ARG]);
  file_rename(&port, &old, to);
  std::string oldt = text_of(&old);
  bool was_dir = !oldt.empty() && oldt.back() == '/';
  if (was_dir && (to.empty() || to.back() != '/')) to += '/';
  Cell nv;
  new_file_value(&nv, to);
  in = entries_of(&port);
  *BLK_AT(VAL_SERIES(in), pos) = nv;
  *RESULT_CELL = port;
  set_val_index(RESULT_CELL, pos + 1);
  return RESULT_CELL;
}

Cell* directory_on_close(Cell*, Cell& port) {
  set_unset(port_state_field(&port, PS_IN));
  return UNSET_CELL;
}

}  // namespace

const SchemeOps directory_scheme_ops = {
    .init = file_on_init,
    .open = directory_on_open,
    .close = directory_on_close,
    .query = file_on_query,
    .pick = directory_on_pick,
    .copy = directory_on_copy,
    .change = directory_on_change,
    .remove = directory_on_remove,
    .find = directory_on_find,
    .get_modes = file_on_get_modes,
    .set_modes = file_on_set_modes,
};

// ---- standard streams ------------------------------------------------------------------------------

Cell* make_std_file_port(bool output) {
  Cell spec;
  new_file_value(&spec, "input");
  save_value(&spec);
  Cell port = *port_from_spec(&spec, 0);
  save_value(&port);
  set_port_flags(&port, PORT_STD_HANDLE | PORT_DIRECT | PORT_OPEN |
                            (output ? PORT_WRITE : (PORT_LINES | PORT_READ)));
  set_misc_int(&port, M_FD, output ? 1 : 0);
  set_port_state_int(&port, PS_TAIL, 0);
  set_series(port_state_field(&port, PS_WITH), T_STRING, make_line_terminator_string());
  add_open_port(&port);
  *RESULT_CELL = port;
  return RESULT_CELL;
}

// ---- the subsystem ---------------------------------------------------------------

namespace {
const SchemeEntry file_schemes[] = {
    {"file", &file_scheme_ops},
    {"directory", &directory_scheme_ops},
    {},
};
}  // namespace

const Subsystem files_subsystem = {
    .name = "files",
    .schemes = file_schemes,
};
